#pragma once
// The engine-wide catalogue of named sprites: rectangles of texture files,
// optionally cut into strips of animation frames, mirrored or trimmed.
// Sprites come from Lua sprite-set files (global table Sprites) or from the
// binary "HTP$" cache that SaveCache writes.
#include <cstdint>
#include <string>
#include <vector>

#include "math/vector.h"
#include "num/named_set.h"

class Image;

namespace ui {

// One sprite. The cache file holds the same fields, 172 bytes a record, with
// four meaningless bytes where memory keeps the image pointer.
struct SpriteInstance {
    enum Flags : uint32_t {
        SF_FORCE = 1,          // texture kept resident
        SF_FLIP_U = 2,         // mirrored horizontally
        SF_FLIP_V = 4,         // mirrored vertically
        SF_VERTICAL = 8,       // frames stacked along V
        SF_IMAGE_MISSING = 16, // the texture failed; not tried again until cleared
        SF_LOCALIZED = 32      // the texture comes from the language folder
    };
    static const uint32_t NAME_SIZE = 64;
    static const uint32_t RECORD_SIZE = 172;

    SpriteInstance() = default;
    ~SpriteInstance();
    SpriteInstance(const SpriteInstance&) = delete;
    SpriteInstance& operator=(const SpriteInstance&) = delete;

    // Texts of 64 characters or more keep their first 63.
    static void SetName(char (&field)[NAME_SIZE], const std::string& text);

    // Loads the texture unless one is there or it failed before; a failure
    // sets SF_IMAGE_MISSING. Always true.
    bool LoadTexture();
    // Releases the texture resource of a sprite that is not forced; the image
    // object stays and makes its texture again when next bound.
    void UnloadTexture();

    float GetDuration() const;
    // The size of one frame in screen units; unchanged without an image.
    void GetFrameSize(math::Vec2& out) const;
    void GetFrameUV(float time, math::Vec2& uv1, math::Vec2& uv2) const;
    void GetFrameUVByIndex(int index, math::Vec2& uv1, math::Vec2& uv2) const;
    // The animation clock: false exactly on the call that completes a cycle.
    bool AdvanceTime(int& loopCount, float& time, float dt, bool loop) const;

    bool IsForced() const { return (m_Flags & SF_FORCE) != 0; }
    bool IsFlipU() const { return (m_Flags & SF_FLIP_U) != 0; }
    bool IsFlipV() const { return (m_Flags & SF_FLIP_V) != 0; }
    bool IsVertical() const { return (m_Flags & SF_VERTICAL) != 0; }
    bool IsImageMissing() const { return (m_Flags & SF_IMAGE_MISSING) != 0; }
    bool IsLocalized() const { return (m_Flags & SF_LOCALIZED) != 0; }
    void SetFlag(uint32_t bits, bool on) { m_Flags = on ? (m_Flags | bits) : (m_Flags & ~bits); }

    Image* GetImage() const { return m_pImage; }
    const char* GetName() const { return m_Name; }
    const char* GetImageFile() const { return m_ImageFile; }

    // The record's 172 cache bytes, little-endian, with zeros in place of the
    // image pointer.
    void WriteRecord(uint8_t* out) const;
    // Fills the fields from 172 cache bytes; the image stays null.
    void ReadRecord(const uint8_t* in);

    char m_Name[NAME_SIZE] = {};
    char m_ImageFile[NAME_SIZE] = {};
    Image* m_pImage = nullptr;  // owned
    math::Vec2 m_UV0;
    math::Vec2 m_UV1;
    int32_t m_FrameCount = 0;
    int32_t m_FrameRate = 0;
    int32_t m_ClipX = 0;
    int32_t m_ClipY = 0;
    uint32_t m_Flags = 0;
    int32_t m_SetIndex = 0;  // position of the set file it came from; -1 for none
};

class SpriteSet : public num::NamedSet<SpriteInstance*> {
public:
    static const uint32_t CACHE_MAGIC = 0x24505448;  // "HTP$"
    static const uint32_t CACHE_VERSION = 1;
    static const uint32_t CACHE_HEADER_SIZE = 12;

    static SpriteSet& Instance();

    SpriteSet();
    ~SpriteSet() override;

    void LoadSet(const std::string& file, bool remember);
    SpriteInstance* CreateSprite(const std::string& name, const std::string& imageFile, int frameCount, int frameRate,
                                 bool flipU, bool flipV, int clipX, int clipY, bool force, int setIndex);
    SpriteInstance* GetSprite(const std::string& name) const { return GetElement(name); }
    int GetSpriteC() const { return GetElementCount(); }
    // The name of the sprite at a position of the set's order; null out of range.
    const char* GetSpriteName(int index) const;
    // Reloads every resource, then every remembered file; answers their number.
    int ReloadAll();
    // After a language change: localised sprites read their texture again
    // from the new language folder when next loaded.
    void DropLocalizedTextures();

    // False, with a warning, for a set holding a name longer than a record
    // keeps: such a set is never cached, and a cache already at the file is
    // removed so that it is not read in place of the set files.
    bool SaveCache(const std::string& file) const;
    // Replaces the whole set by the sprites of a cache file. A file that is
    // refused leaves the set empty.
    bool LoadCache(const std::string& file);

    const std::vector<std::string>& GetSetFiles() const { return m_SetFiles; }

private:
    // Sprites and images that something may still point at (widget images,
    // particle groups) are kept until the set dies instead of being freed
    // when the set lets go of them.
    void Retire(SpriteInstance* pSprite) { m_RetiredSprites.push_back(pSprite); }

    std::vector<std::string> m_SetFiles;
    std::vector<SpriteInstance*> m_RetiredSprites;
    std::vector<Image*> m_RetiredImages;
};

}  // namespace ui
