#pragma once
// A font whose glyphs are rectangles of one image, described by a Lua file:
// `Offset` (extra pixels between lines), `Img` (the image file) and the glyph
// table `Font` with "x", "y", "w", "h", "Offset", "PreOffset", "Glyph" or
// "GlyphID", and "u1", "v1", "u2", "v2".
#include <string>

#include "font/font.h"

class Image;

namespace LuaPlus {
class LuaState;
}

class BitmapFont : public Font {
public:
    explicit BitmapFont(const std::string& name);
    ~BitmapFont() override;

    // Loads the description named by face; the other arguments are not used.
    bool Init(const std::string& face, int width, uint32_t height, bool dropShadow, bool reserved,
              int weight) override;
    bool Create(const std::string&, int, uint32_t, int, uint32_t, bool) override { return true; }
    void PrintW(const std::u16string& text, const math::Vec2& position, const math::Vec2& box, uint32_t flags,
                uint32_t color, bool trailing = false) override;
    // The image is a resource of the resource manager: nothing to rebuild.
    void Recreate() override {}
    void BindTexture() override;
    virtual bool Load(const std::string& file);

    const std::string& GetImageFile() const { return m_ImageFile; }
    Image* GetImage() const { return m_pImage; }

private:
    // Reads a description run in `state`: false, said, for one that gives
    // no font.
    bool Read(LuaPlus::LuaState* state, const std::string& file);
    std::string m_ImageFile;
    std::string m_Reserved;
    Image* m_pImage = nullptr;
    Line m_Lines[MAX_LINES];
    GlyphData* m_LineGlyphs[MAX_CHAR];
};
