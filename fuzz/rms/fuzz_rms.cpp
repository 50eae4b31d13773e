// The save image from outside. A store writes its fresh image with three
// profiles once; each input then either is a whole file (first byte odd) or
// patches that image byte by byte, cuts it short and, unless asked not to,
// gives it a matching check value, so the mutations reach the profile data
// behind the check and not only the check itself.
// The raw file alone would need the whole image (285 542 bytes) in one
// input; the field mode changes the image's own fields instead, each with a
// value (a text field is filled with a byte, without its terminator when
// the length reaches the end).
//   input: flags, then (flags odd) the file, or (flags even) a cut length
//   byte and patches: of a 32-bit offset and a byte, or (flag 16) of a field
//   byte (high three bits the profile, 7 the header; low five the field), a
//   16-bit index into the field's records and a 32-bit value.
//   flags: 1 raw file, 2 cut the file, 4 keep the check value as patched,
//   8 the store appends and expects 8 bytes of its own, 16 field patches.
#include <algorithm>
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

struct Field {
    uint32_t offset;
    uint32_t width;   // bytes a record: 1 or 4 for numbers, TEXT_SIZE for a text
    uint32_t records;
    uint32_t stride;
};

const Field HEADER_FIELDS[] = {
    {GameRMS::OFFSET_MAGIC, 4, 1, 4},          {GameRMS::OFFSET_VERSION, 4, 1, 4},
    {GameRMS::OFFSET_CHECK, 4, 1, 4},          {GameRMS::OFFSET_FULLSCREEN, 1, 1, 1},
    {GameRMS::OFFSET_HINTS, 1, 1, 1},          {GameRMS::OFFSET_SOUND_VOLUME, 4, 1, 4},
    {GameRMS::OFFSET_MUSIC_VOLUME, 4, 1, 4},   {GameRMS::OFFSET_LANGUAGE, GameRMS::TEXT_SIZE, 1, 0},
    {GameRMS::OFFSET_PROFILE_COUNT, 4, 1, 4},  {GameRMS::OFFSET_CURRENT_PROFILE, 4, 1, 4},
};
const Field PROFILE_FIELDS[] = {
    {GameRMS::PROFILE_NAME, GameRMS::TEXT_SIZE, 1, 0},
    {GameRMS::PROFILE_LANGUAGE, GameRMS::TEXT_SIZE, 1, 0},
    {GameRMS::PROFILE_LOCATION, GameRMS::TEXT_SIZE, 1, 0},
    {GameRMS::PROFILE_PROGRESS, 4, GameRMS::PROGRESS_COUNT, GameRMS::PROGRESS_RECORD_SIZE},
    {GameRMS::PROFILE_PROGRESS + 4, 4, GameRMS::PROGRESS_COUNT, GameRMS::PROGRESS_RECORD_SIZE},
    {GameRMS::PROFILE_PROGRESS + 8, 4, GameRMS::PROGRESS_COUNT, GameRMS::PROGRESS_RECORD_SIZE},
    {GameRMS::PROFILE_INTS, 4, GameRMS::INT_COUNT, 4},
    {GameRMS::PROFILE_TROPHIES, 4, GameRMS::TROPHY_COUNT, 4},
    {GameRMS::PROFILE_CHEAT, 1, 1, 1},
};

// Sets one field of the image: a number written little-endian, or a text
// of (value >> 8) bytes of (value & 0xFF), terminated when it fits.
void PatchField(std::vector<uint8_t>& image, uint8_t which, uint16_t index, uint32_t value)
{
    const uint32_t profile = which >> 5;
    Field field;
    uint32_t base = 0;
    if (profile == 7) {
        field = HEADER_FIELDS[(which & 31) % (sizeof(HEADER_FIELDS) / sizeof(HEADER_FIELDS[0]))];
    } else {
        field = PROFILE_FIELDS[(which & 31) % (sizeof(PROFILE_FIELDS) / sizeof(PROFILE_FIELDS[0]))];
        base = GameRMS::OFFSET_PROFILES + profile * GameRMS::PROFILE_SIZE;
    }
    const uint32_t at = base + field.offset + (index % field.records) * field.stride;
    if (field.width == GameRMS::TEXT_SIZE) {
        const uint32_t length = std::min<uint32_t>(value >> 8, GameRMS::TEXT_SIZE);
        for (uint32_t i = 0; i < length && at + i < image.size(); ++i) image[at + i] = static_cast<uint8_t>(value);
        if (length < GameRMS::TEXT_SIZE && at + length < image.size()) image[at + length] = 0;
        return;
    }
    for (uint32_t i = 0; i < field.width && at + i < image.size(); ++i)
        image[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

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
        if (flags & 16) {
            for (; at + 7 <= size; at += 7) {
                uint16_t index;
                uint32_t value;
                std::memcpy(&index, data + at + 1, 2);
                std::memcpy(&value, data + at + 3, 4);
                PatchField(file, data[at], index, value);
            }
        } else {
            for (; at + 5 <= size; at += 5) {
                uint32_t offset;
                std::memcpy(&offset, data + at, 4);
                file[offset % file.size()] = data[at + 4];
            }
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
    // A count read from the file may be any number, the lowest too.
    store->DeleteProfile(count > 0 ? count - 1 : count);
    store->DeleteProfile(0);
    store->AddProfile("Dora", "english", "ely");
    store->SetLanguage(store->GetLanguage() + "x");
    store->Save();
    return 0;
}
