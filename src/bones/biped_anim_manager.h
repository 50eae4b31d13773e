#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bones/biped_anim.h"

struct lua_State;

namespace util {
class AbstractFile;
}
namespace vfs {
class FileBuffer;
}

namespace bones {

// Binary animation file (".bpp").
const uint32_t BPP_MAGIC = 0x62697062;  // "bpib"
const uint32_t BPP_VERSION = 5;
const uint32_t BPP_HEADER_SIZE = 36;
const uint32_t BPP_BONE_SIZE = 136;
const uint32_t BPP_KEY_SIZE = 8;
// The format's sizes are 32-bit signed, so no ".bpp" is larger than this.
const uint64_t BPP_MAX_FILE_SIZE = 0x7FFFFFFF;
// The most one ".sbp" description may make: its ".bpp" at most 16 MiB, some
// two million keys (40 bones of 52,000 frames, 29 minutes at 30 keys a
// second). Far below the format's own ceiling, since reading the keys from
// Lua and building the file cost several times its size in memory, and a few
// lines that name one long table from many bones would otherwise ask for
// tens of gigabytes. This weighs the keys before any is read; what reading
// them copies has its own bound, the script host's read budget
// (script::READ_BUDGET), which keys of position, rotation and visibility
// reach at some 470,000 (a ".bpp" under 4 MiB).
const uint64_t SBP_MAX_OUTPUT_SIZE = 16u << 20;

// The size of the ".bpp" of that many bones, each written with that many keys.
inline uint64_t BppFileSize(uint64_t bones, uint64_t frames)
{
    return BPP_HEADER_SIZE + bones * (BPP_BONE_SIZE + frames * BPP_KEY_SIZE);
}
// Animation pack ("anim/mega.pak").
const uint32_t PAK_MAGIC = 0x42494742;  // "BGIB"
const uint32_t PAK_VERSION = 2;
const uint32_t PAK_HEADER_SIZE = 12;
const uint32_t PAK_ENTRY_HEAD_SIZE = 68;

extern const char* const ANIM_PAK_NAME;  // "anim/mega.pak"

// Every biped animation of the game by name (letters case ignored). The manager
// owns the animations; biped instances point into them, so nothing may call
// Reload while instances play.
class BipedAnimManager {
public:
    typedef std::map<uint32_t, std::unique_ptr<BipedAnimation>> AnimationSet;

    // An empty manager. Instance() is the game's one manager, filled on first
    // use from the pack or from "anim" and "bganim".
    BipedAnimManager() = default;
    ~BipedAnimManager() = default;
    BipedAnimManager(const BipedAnimManager&) = delete;
    BipedAnimManager& operator=(const BipedAnimManager&) = delete;

    static BipedAnimManager& Instance();

    // The script function "ConvertAnimations" (no arguments, no results),
    // bound as a plain C function (bones/biped_anim_manager_lua.cpp): it
    // converts every ".sbp" of "anim" and "bganim" to its ".bpp", and when an
    // export failed it raises a Lua error naming how many, so a build step
    // that runs it fails instead of looking like success.
    static void RegisterLua(lua_State* L);
    // What the first use of Instance() does: the pack "anim/mega.pak" when it
    // loads, otherwise LoadAll.
    void LoadInitial();

    BipedAnimation* GetAnimation(const std::string& name) const;
    float GetLength(const std::string& name, float defaultLength) const;
    int32_t GetMemoryUsage() const;
    int32_t GetAnimationC() const { return static_cast<int32_t>(m_Set.size()); }
    // The animations in set order (the order of their name hashes).
    const AnimationSet& GetSet() const { return m_Set; }
    void ClearSet() { m_Set.clear(); }

    // Takes the animation when no animation of its name is present.
    bool AddAnimation(std::unique_ptr<BipedAnimation> pAnimation);

    // Loads one ".sbp" description; a name already present is skipped and
    // counts as loaded. False when the description cannot be run, defines no
    // animation or would make a ".bpp" larger than SBP_MAX_OUTPUT_SIZE.
    bool LoadScript(const std::string& path);
    void LoadAll();
    void Reload();

    // Reads one binary animation from the buffer's read position; the path
    // names it. False (with a log line) when nothing was added.
    bool LoadBinary(const std::string& path, vfs::FileBuffer& buffer);
    bool LoadBinary(const std::string& path, const uint8_t* pData, uint32_t size);
    // Writes one binary animation and returns its bone count, or -1 when the
    // animation cannot be stored or the file refused a write.
    int32_t WriteBinary(const BipedAnimation* pAnimation, util::AbstractFile* pFile);

    // Writes a ".bpp" next to the source of every animation; returns how many
    // could not be written.
    int32_t ExportBinaryAll();
    // The tool's conversion: every ".sbp" under "anim" and "bganim" on disk,
    // then ExportBinaryAll. Returns how many animations were not exported:
    // descriptions that did not load and writes that failed.
    int32_t ConvertAnimations();

    void SavePak(const std::string& path);
    bool LoadPak(const std::string& path);

    // The file a ".bpp" export of this source path goes to: the path without
    // its extension, lower-cased, with ".bpp"; empty when the path has none.
    static std::string GetExportName(const std::string& sourcePath);

private:
    bool LoadBinaryFrom(const std::string& path, const uint8_t* pData, uint32_t size, uint32_t& position,
                        bool fromPak);

    AnimationSet m_Set;
    uint32_t m_BinaryLoads = 0;
};

// The ".sbp" files of "anim" and then "bganim" on disk, each folder in
// sorted order.
std::vector<std::string> ListDiskScripts();

}  // namespace bones
