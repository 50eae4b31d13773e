#include "ui/sprite_set.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "graphics/graphics_util.h"
#include "graphics/image.h"
#include "resman/resman.h"
#include "script/scripthelper.h"
#include "ui/ui_manager.h"
#include "util/file_io.h"
#include "util/log.h"
#include "vfs/vfs.h"
#include "win32/files.h"

namespace ui {

namespace {

// Offsets inside a cache record.
const uint32_t REC_NAME = 0;
const uint32_t REC_FILE = 64;
const uint32_t REC_IMAGE = 128;
const uint32_t REC_UV0 = 132;
const uint32_t REC_UV1 = 140;
const uint32_t REC_FRAMES = 148;
const uint32_t REC_RATE = 152;
const uint32_t REC_CLIP_X = 156;
const uint32_t REC_CLIP_Y = 160;
const uint32_t REC_FLAGS = 164;
const uint32_t REC_SET = 168;

void PutU32(uint8_t* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}
uint32_t GetU32(const uint8_t* in)
{
    return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) | (static_cast<uint32_t>(in[2]) << 16) |
           (static_cast<uint32_t>(in[3]) << 24);
}
void PutFloat(uint8_t* out, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    PutU32(out, bits);
}
float GetFloat(const uint8_t* in)
{
    const uint32_t bits = GetU32(in);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}
int32_t GetI32(const uint8_t* in) { return static_cast<int32_t>(GetU32(in)); }

// |value| without overflowing at the most negative integer.
int32_t Magnitude(int value)
{
    if (value == std::numeric_limits<int>::min()) return std::numeric_limits<int32_t>::max();
    return value < 0 ? -value : value;
}

// A frame number from rate x time; values no integer holds count as frame 0.
int FrameOf(float rate, float time)
{
    const float frame = rate * time;
    if (!(frame > -2147483520.0f && frame < 2147483520.0f)) return 0;
    return static_cast<int>(frame);
}

bool FieldTerminated(const uint8_t* field) { return std::memchr(field, 0, SpriteInstance::NAME_SIZE) != nullptr; }

}  // namespace

// ---- SpriteInstance --------------------------------------------------------

SpriteInstance::~SpriteInstance() { delete m_pImage; }

void SpriteInstance::SetName(char (&field)[NAME_SIZE], const std::string& text)
{
    const size_t length = std::min<size_t>(text.size(), NAME_SIZE - 1);
    std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, NAME_SIZE - length);
}

bool SpriteInstance::LoadTexture()
{
    if (m_pImage || IsImageMissing()) return true;
    std::string path = m_ImageFile;
    if (IsLocalized()) path = GetUIMan().GetLanguage() + "/" + path;
    Graphics* graphics = Graphics::Instance();
    Image* image = graphics ? graphics->LoadImage(path) : nullptr;
    if (!image || image->GetWidth() <= 0 || image->GetHeight() <= 0) {
        delete image;
        SetFlag(SF_IMAGE_MISSING, true);
        return true;
    }
    m_pImage = image;
    const float w = static_cast<float>(image->GetWidth());
    const float h = static_cast<float>(image->GetHeight());
    m_UV0 = math::Vec2(0, 0);
    m_UV1 = math::Vec2((w - m_ClipX) / w, (h - m_ClipY) / h);
    if (IsFlipU()) std::swap(m_UV0.x, m_UV1.x);
    if (IsFlipV()) std::swap(m_UV0.y, m_UV1.y);
    return true;
}

void SpriteInstance::UnloadTexture()
{
    if (!m_pImage || IsForced()) return;
    res::ResMan::Instance().ReleaseResource(m_pImage->GetName());
}

float SpriteInstance::GetDuration() const
{
    if (m_FrameRate == 0) return std::numeric_limits<float>::infinity();
    return (1.0f / static_cast<float>(m_FrameRate)) * static_cast<float>(m_FrameCount);
}

void SpriteInstance::GetFrameSize(math::Vec2& out) const
{
    if (!m_pImage) return;
    const float w = static_cast<float>(m_pImage->GetWidth());
    const float h = static_cast<float>(m_pImage->GetHeight());
    const float W = static_cast<float>(g_ScreenW), H = static_cast<float>(g_ScreenH);
    const float n = static_cast<float>(m_FrameCount > 1 ? m_FrameCount : 1);
    if (IsVertical())
        out = math::Vec2(w * (m_UV1.x - m_UV0.x) / W, h * (m_UV1.y - m_UV0.y) / (n * H));
    else
        out = math::Vec2(w * (m_UV1.x - m_UV0.x) / (n * W), h * (m_UV1.y - m_UV0.y) / H);
    out.x = std::fabs(out.x);
    out.y = std::fabs(out.y);
}

void SpriteInstance::GetFrameUV(float time, math::Vec2& uv1, math::Vec2& uv2) const
{
    GetFrameUVByIndex(FrameOf(static_cast<float>(m_FrameRate), time), uv1, uv2);
}

void SpriteInstance::GetFrameUVByIndex(int index, math::Vec2& uv1, math::Vec2& uv2) const
{
    if (!m_pImage) return;
    if (m_FrameCount <= 1) {
        uv1 = m_UV0;
        uv2 = m_UV1;
        return;
    }
    const uint32_t n = static_cast<uint32_t>(m_FrameCount);
    const uint32_t k = static_cast<uint32_t>(index) % n;
    const float a = static_cast<float>(k) / static_cast<float>(n);
    const float b = static_cast<float>(k + 1) / static_cast<float>(n);
    if (IsVertical()) {
        uv1 = math::Vec2(m_UV0.x, m_UV0.y + a * (m_UV1.y - m_UV0.y));
        uv2 = math::Vec2(m_UV1.x, m_UV0.y + b * (m_UV1.y - m_UV0.y));
    } else {
        uv1 = math::Vec2(m_UV0.x + a * (m_UV1.x - m_UV0.x), m_UV0.y);
        uv2 = math::Vec2(m_UV0.x + b * (m_UV1.x - m_UV0.x), m_UV1.y);
    }
}

bool SpriteInstance::AdvanceTime(int& loopCount, float& time, float dt, bool loop) const
{
    const float duration = GetDuration();
    if (loop) {
        time += dt;
        if (time < duration) return true;
        // The overshoot is dropped: every cycle starts on frame 0.
        time = 0;
        ++loopCount;
        return false;
    }
    if (time >= duration) return true;
    time += dt;
    if (time < duration) return true;
    time = duration;
    ++loopCount;
    return m_FrameCount <= 1;
}

void SpriteInstance::WriteRecord(uint8_t* out) const
{
    std::memcpy(out + REC_NAME, m_Name, NAME_SIZE);
    std::memcpy(out + REC_FILE, m_ImageFile, NAME_SIZE);
    PutU32(out + REC_IMAGE, 0);
    PutFloat(out + REC_UV0, m_UV0.x);
    PutFloat(out + REC_UV0 + 4, m_UV0.y);
    PutFloat(out + REC_UV1, m_UV1.x);
    PutFloat(out + REC_UV1 + 4, m_UV1.y);
    PutU32(out + REC_FRAMES, static_cast<uint32_t>(m_FrameCount));
    PutU32(out + REC_RATE, static_cast<uint32_t>(m_FrameRate));
    PutU32(out + REC_CLIP_X, static_cast<uint32_t>(m_ClipX));
    PutU32(out + REC_CLIP_Y, static_cast<uint32_t>(m_ClipY));
    PutU32(out + REC_FLAGS, m_Flags);
    PutU32(out + REC_SET, static_cast<uint32_t>(m_SetIndex));
}

void SpriteInstance::ReadRecord(const uint8_t* in)
{
    std::memcpy(m_Name, in + REC_NAME, NAME_SIZE);
    std::memcpy(m_ImageFile, in + REC_FILE, NAME_SIZE);
    m_Name[NAME_SIZE - 1] = 0;
    m_ImageFile[NAME_SIZE - 1] = 0;
    m_UV0 = math::Vec2(GetFloat(in + REC_UV0), GetFloat(in + REC_UV0 + 4));
    m_UV1 = math::Vec2(GetFloat(in + REC_UV1), GetFloat(in + REC_UV1 + 4));
    m_FrameCount = GetI32(in + REC_FRAMES);
    m_FrameRate = GetI32(in + REC_RATE);
    m_ClipX = GetI32(in + REC_CLIP_X);
    m_ClipY = GetI32(in + REC_CLIP_Y);
    m_Flags = GetU32(in + REC_FLAGS);
    m_SetIndex = GetI32(in + REC_SET);
}

// ---- SpriteSet -------------------------------------------------------------

SpriteSet& SpriteSet::Instance()
{
    static SpriteSet s_Set;
    return s_Set;
}

SpriteSet::SpriteSet() : num::NamedSet<SpriteInstance*>(true, true) {}

SpriteSet::~SpriteSet()
{
    ClearSet();
    for (SpriteInstance* sprite : m_RetiredSprites) delete sprite;
    for (Image* image : m_RetiredImages) delete image;
}

const char* SpriteSet::GetSpriteName(int index) const
{
    SpriteInstance* sprite = GetElementByIndex(index);
    return sprite ? sprite->m_Name : nullptr;
}

SpriteInstance* SpriteSet::CreateSprite(const std::string& name, const std::string& imageFile, int frameCount,
                                        int frameRate, bool flipU, bool flipV, int clipX, int clipY, bool force,
                                        int setIndex)
{
    if (GetSprite(name)) return nullptr;
    std::unique_ptr<SpriteInstance> sprite(new SpriteInstance);
    SpriteInstance::SetName(sprite->m_Name, name);
    sprite->m_FrameCount = Magnitude(frameCount);
    sprite->m_FrameRate = Magnitude(frameRate);
    sprite->m_SetIndex = setIndex;
    sprite->SetFlag(SpriteInstance::SF_FORCE, force);
    sprite->SetFlag(SpriteInstance::SF_FLIP_U, flipU);
    sprite->SetFlag(SpriteInstance::SF_FLIP_V, flipV);
    sprite->SetFlag(SpriteInstance::SF_VERTICAL, frameCount < 0);
    SpriteInstance::SetName(sprite->m_ImageFile, imageFile);
    sprite->m_ClipX = clipX;
    sprite->m_ClipY = clipY;
    sprite->LoadTexture();
    if (!sprite->m_pImage) return nullptr;
    if (!AddElement(name, sprite.get())) return nullptr;
    return sprite.release();
}

void SpriteSet::LoadSet(const std::string& file, bool remember)
{
    // What the game does without the set.
    const char* const withoutSet = "the game shows none of its sprites";
    LuaPlus::LuaState* state = script::CreateState();
    std::string error = "no Lua state to run it in";
    if (!state || !script::LoadScriptFile(state, file, &error)) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load Sprite set " << file << "!";
        script::ReportPresentFileFault(file, "did not load: " + error, withoutSet);
        if (state) LuaPlus::LuaState::Destroy(state);
        return;
    }
    if (remember) m_SetFiles.push_back(file);
    const int setIndex = static_cast<int>(m_SetFiles.size()) - 1;
    // The entries are read whole before any sprite is made: read past its
    // budget the set is a cut one, and it fails whole (the line naming the
    // file and the budget is logged), making no sprite.
    struct Entry {
        std::string name, imageFile;
        int frames, rate, clipX, clipY;
        bool flipU, flipV, force;
    };
    std::vector<Entry> entries;
    {
        LuaPlus::LuaObject sprites = script::GetGlobal(state, "Sprites");
        if (!sprites.IsTable()) {
            LOG_MSG(util::MSG_ERROR) << "Unable to load Sprite set " << file << "! It holds no table Sprites";
            script::ReportFileFault(file, script::DescribeNoTable(state, "Sprites"), withoutSet);
        }
        const int count = sprites.IsTable() ? sprites.GetTableCount() : 0;
        for (int i = 1; i <= count && script::ReadWithinBudget(state); ++i) {
            LuaPlus::LuaObject entry = sprites.GetByIndex(i);
            if (!script::IsTableEntry(entry, "Sprites")) continue;
            Entry e;
            e.name = script::GetString(entry, "Name", "");
            e.imageFile = script::GetString(entry, "ImageFile", "");
            e.frames = script::GetInt(entry, "SpriteC", 0);
            e.rate = script::GetInt(entry, "FrameTime", 10);
            e.flipU = script::GetBool(entry, "FlipU", false);
            e.flipV = script::GetBool(entry, "FlipV", false);
            e.force = script::GetBool(entry, "Force", false);
            e.clipX = script::GetInt(entry, "ClipX", 0);
            e.clipY = script::GetInt(entry, "ClipY", 0);
            // Sprites of set files are never localised; the key is read for
            // the files that carry it and has no effect.
            script::GetBool(entry, "Localized", false);
            entries.push_back(std::move(e));
        }
    }
    const bool withinBudget = script::ReportReadFaults(state, file, withoutSet);
    LuaPlus::LuaState::Destroy(state);
    if (!withinBudget) return;
    std::vector<std::string> missing;
    for (const Entry& e : entries) {
        if (SpriteInstance* existing = GetSprite(e.name)) {
            // The text has never had a closing bracket; log readers match it as it is.
            LOG_MSG(util::MSG_ERROR) << "Duplicate sprite found " << e.name << "(" << e.imageFile
                                     << "). Already exists as (" << existing->m_ImageFile;
            continue;
        }
        if (e.frames == 0 || e.name.empty() || e.imageFile.empty()) continue;
        SpriteInstance* sprite = CreateSprite(e.name, e.imageFile, e.frames, e.rate, e.flipU, e.flipV, e.clipX,
                                              e.clipY, e.force, setIndex);
        if (!sprite) {
            missing.push_back("Missing Sprite " + e.name + " : " + e.imageFile);
            continue;
        }
        GetUIMan().RunLoadingCallback();
        if (e.force && sprite->m_pImage->GetSurface()) sprite->m_pImage->GetSurface()->SetForced(true);
    }
    for (const std::string& line : missing) LOG_MSG(util::MSG_COMMENT) << line;
}

int SpriteSet::ReloadAll()
{
    res::ResMan::Instance().ReloadAll();
    // Copied: LoadSet does not remember here, but the list must not move under the walk.
    const std::vector<std::string> files = m_SetFiles;
    for (const std::string& file : files) LoadSet(file, false);
    return static_cast<int>(files.size());
}

void SpriteSet::DropLocalizedTextures()
{
    ForEach([this](SpriteInstance* sprite) {
        if (!sprite->IsLocalized()) return;
        sprite->SetFlag(SpriteInstance::SF_IMAGE_MISSING, false);
        if (sprite->m_pImage) m_RetiredImages.push_back(sprite->m_pImage);
        sprite->m_pImage = nullptr;
    });
}

bool SpriteSet::SaveCache(const std::string& file) const
{
    // A record holds 63 characters of a name, while the set finds a sprite
    // by its whole name: a longer name would be lost to every lookup after
    // the cache is read. Such a set is not cached at all, and an older cache
    // of it is removed, so the next start reads the set files instead.
    for (int i = 0; i < GetElementCount(); ++i) {
        const SpriteInstance* sprite = GetElementByIndex(i);
        if (GetKey(sprite->m_Name) == GetKeyByIndex(i)) continue;
        LOG_MSG(util::MSG_WARNING) << "Sprite cache " << file << " not written: the name of sprite " << sprite->m_Name
                                   << "... is longer than " << (SpriteInstance::NAME_SIZE - 1)
                                   << " characters; the set is read from its set files";
        util::DeleteFile(file);
        return false;
    }
    std::vector<uint8_t> bytes(CACHE_HEADER_SIZE + SpriteInstance::RECORD_SIZE * static_cast<size_t>(GetElementCount()));
    PutU32(&bytes[0], CACHE_MAGIC);
    PutU32(&bytes[4], CACHE_VERSION);
    PutU32(&bytes[8], static_cast<uint32_t>(GetElementCount()));
    size_t at = CACHE_HEADER_SIZE;
    ForEach([&](SpriteInstance* sprite) {
        sprite->WriteRecord(&bytes[at]);
        at += SpriteInstance::RECORD_SIZE;
    });
    // Written to a new file beside the target and moved over it only when
    // complete, so a failed write never replaces a good cache and nothing
    // already in the folder (a link included) is written through.
    std::string reason;
    if (util::WriteWholeFile(file, bytes.data(), static_cast<uint32_t>(bytes.size()), &reason) ==
        util::WHOLE_FILE_WRITTEN)
        return true;
    LOG_MSG(util::MSG_ERROR) << "Unable to write sprite cache " << file << ": " << reason;
    return false;
}

bool SpriteSet::LoadCache(const std::string& file)
{
    // The set is emptied first whatever the file holds. Sprites it held may
    // still be shown by widgets or particle groups, so they are retired.
    ForEach([this](SpriteInstance* sprite) { Retire(sprite); });
    const bool owns = m_OwnsElements;
    m_OwnsElements = false;
    ClearSet();
    m_OwnsElements = owns;

    // Read within the budget of a file read whole: a cache is a few records
    // of each sprite, and one of a gigabyte is refused by its size.
    vfs::FileBuffer memory;
    if (!vfs::VFS::Instance().LoadLooseFile(file, memory, 0)) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load sprite cache " << file;
        return false;
    }
    const uint8_t* bytes = memory.GetData();
    const uint32_t size = memory.GetSize();
    // The whole file is checked before one record is taken, so a refused
    // file never leaves half a set behind.
    auto refuse = [&file](const char* why) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load sprite cache " << file << ": " << why;
        return false;
    };
    if (size < CACHE_HEADER_SIZE) return refuse("the file is shorter than its header");
    if (GetU32(bytes) != CACHE_MAGIC) return refuse("wrong magic");
    if (GetU32(bytes + 4) != CACHE_VERSION) return refuse("wrong version");
    const int32_t count = GetI32(bytes + 8);
    if (count < 0 || static_cast<uint64_t>(count) * SpriteInstance::RECORD_SIZE != size - CACHE_HEADER_SIZE)
        return refuse("the record count does not match the file size");
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* record = bytes + CACHE_HEADER_SIZE + static_cast<size_t>(i) * SpriteInstance::RECORD_SIZE;
        if (!FieldTerminated(record + REC_NAME) || !FieldTerminated(record + REC_FILE))
            return refuse("a name is not terminated");
        if (GetI32(record + REC_FRAMES) < 1) return refuse("a sprite has no frames");
        if (GetI32(record + REC_RATE) < 0) return refuse("a sprite has a negative frame rate");
    }

    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<SpriteInstance> sprite(new SpriteInstance);
        sprite->ReadRecord(bytes + CACHE_HEADER_SIZE + static_cast<size_t>(i) * SpriteInstance::RECORD_SIZE);
        sprite->SetFlag(SpriteInstance::SF_IMAGE_MISSING, false);
        // A second record of a name stays outside the set, as the first one wins.
        if (!AddElement(sprite->m_Name, sprite.get())) continue;
        SpriteInstance* added = sprite.release();
        if (added->IsForced()) added->LoadTexture();
    }
    return true;
}

}  // namespace ui
