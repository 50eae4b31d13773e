// The save image from outside. A store writes its fresh image with three
// profiles once; each input then either is a whole file (first byte odd) or
// patches that image byte by byte, cuts it short and, unless asked not to,
// gives it a matching check value, so the mutations reach the profile data
// behind the check and not only the check itself.
//   input: flags, then (flags odd) the file, or (flags even) a cut length
//   byte and patches of a 32-bit offset and a byte.
//   flags: 1 raw file, 2 cut the file, 4 keep the check value as patched,
//   8 the store appends and expects 8 bytes of its own.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "application/game_app.h"
#include "application/game_rms.h"
#include "application/window_handler_win32.h"
#include "fuzz_common.h"
#include "num/crc32.h"
#include "util/file_io.h"
#include "vfs/vfs.h"
#include "win32/testing.h"

namespace {

class FuzzApp : public GameApp {
public:
    explicit FuzzApp(WindowHandler* handler) : GameApp(handler) {}
    std::string GetSaveFileName() const override { return "fuzz.sav"; }
    // The fuzzer keeps its two stores for the whole run: a store is as big
    // as its image, and making one per input would cost more than the input.
    void Use(GameRMS* store) { m_pRMS = store; }
};

class ExtraRMS : public GameRMS {
public:
    bool SaveExtra(util::MemoryFile& file) override { return file.Write("extra..", 8); }
    bool LoadExtra(vfs::FileBuffer& buffer) override
    {
        char bytes[8];
        return buffer.Read(bytes, sizeof(bytes));
    }
};

struct Setup {
    Setup()
    {
        fuzz::QuietLog();
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        folder = fuzz::ScratchFolder() + "/tarvik_fuzz_rms_" + std::to_string(::getpid());
        ::mkdir(folder.c_str(), 0777);
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        win32::testing::SetMessageBoxHook([](HWND, const std::string&, const std::string&, UINT) { return 1; });
        handler = new WindowHandlerWin32(nullptr);
        app = new FuzzApp(handler);
        plain = new GameRMS;
        extra = new ExtraRMS;
        GameRMS* store = plain;
        app->Use(store);
        path = store->GetPath();
        store->Load();
        store->AddProfile("Anna", "english", "york");
        store->AddProfile("we_play_unfair", "german", "bonn");
        store->AddProfile("Cleo", "french", "lyon");
        store->SetProfile(1);
        store->SetOpen(3, 2);
        store->Save();
        vfs::FileBuffer buffer;
        vfs::VFS::Instance().LoadLooseFile(path, buffer, 0);
        base.assign(buffer.GetData(), buffer.GetData() + buffer.GetSize());
    }
    std::string folder;
    std::string path;
    std::vector<uint8_t> base;
    WindowHandlerWin32* handler;
    FuzzApp* app;
    GameRMS* plain;
    GameRMS* extra;
};

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    util::FileIO file;
    if (!file.Open(path, util::FILE_WRITE | util::FILE_BINARY)) return;
    if (!bytes.empty()) file.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    file.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size == 0) return 0;
    const uint8_t flags = data[0];
    std::vector<uint8_t> file;
    if (flags & 1) {
        file.assign(data + 1, data + size);
    } else {
        file = setup.base;
        size_t at = 1;
        uint8_t cut = 0;
        if (at < size) cut = data[at++];
        for (; at + 5 <= size; at += 5) {
            uint32_t offset;
            std::memcpy(&offset, data + at, 4);
            file[offset % file.size()] = data[at + 4];
        }
        if (flags & 2) file.resize(file.size() - cut);
        if (!(flags & 4) && file.size() >= GameRMS::IMAGE_SIZE) {
            std::memset(file.data() + GameRMS::OFFSET_CHECK, 0, 4);
            const uint32_t check = num::HashBytes(file.data(), file.size());
            for (int i = 0; i < 4; ++i) file[GameRMS::OFFSET_CHECK + i] = static_cast<uint8_t>(check >> (8 * i));
        }
    }
    WriteFile(setup.path, file);

    GameRMS* store = (flags & 8) ? setup.extra : setup.plain;
    setup.app->Use(store);
    store->Load();
    const int count = store->GetProfileC();
    for (int i = -1; i <= 8; ++i) {
        store->GetNameFromID(i);
        store->GetLanguageFromID(i);
        store->GetLocationFromID(i);
    }
    store->GetName();
    store->GetLocation();
    store->GetLanguage();
    store->IsCheating();
    store->ProfileNameExists("anna", false);
    for (int i : {-1, 0, 3, 999, 1999, 2000, 2999}) {
        store->IsOpen(i);
        store->GetRank(i);
        store->GetScore(i);
        store->GetTrophyValue(i);
        store->GetInt(i);
        store->SetInt(i, 1);
        store->SetOpen(i, 1);
    }
    store->SetProfile(store->GetCurrentProfile());
    store->DeleteProfile(count - 1);
    store->DeleteProfile(0);
    store->AddProfile("Dora", "english", "ely");
    store->SetLanguage(store->GetLanguage() + "x");
    store->Save();
    return 0;
}
