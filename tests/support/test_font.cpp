/*
 * Gives tests a font whose layout can be worked out by hand: the constructor fills the glyph table
 * that the base class lays text out from, and printing and measuring can each skip that layout.
 */
#include "support/test_font.h"

#include "graphics/graphics_util.h"

namespace testfont {

FixedFont::FixedFont(const std::string& name, int advance, int height) : Font(name)
{
    m_Height = height;
    m_TextureWidth = 16 * advance;
    m_TextureHeight = 10 * height;
    for (uint16_t c = 32; c < 127; ++c) {
        GlyphData* glyph = new GlyphData;
        glyph->Code = c;
        glyph->Pending = false;
        glyph->w = advance;
        glyph->h = height;
        // The code picks the cell: 'A' (65) is column 1, row 4, so its origin is (0.0625, 0.4).
        glyph->UVOrigin = math::Vec2((c % 16) / 16.0f, (c / 16) / 10.0f);
        m_Glyphs.AddElementByKey(c, glyph);
    }
}

void FixedFont::SetGlyphWidth(uint16_t code, int width)
{
    if (GlyphData* glyph = GetGlyph(code)) glyph->w = width;
}

void FixedFont::PrintW(const std::u16string& text, const math::Vec2& position, const math::Vec2& box, uint32_t flags,
                       uint32_t color, bool)
{
    printed.push_back(text);
    colors.push_back(color);
    // Text and colour are already recorded here, so both lists grow even with layout off.
    if (!m_Layout) return;
    int count = 0, length = 0;
    BreakLines(text, static_cast<int>(g_ScreenW * box.x), static_cast<int>(g_ScreenH * box.y), m_Lines, m_LineGlyphs,
               count, length);
    RenderLines(position, box, color, m_Lines, m_LineGlyphs, count, length, flags, true);
}

void FixedFont::GetTextExtentW(const std::u16string& text, const math::Vec2& box, math::Vec2& position,
                               math::Vec2& size, uint32_t flags, int* lineCount)
{
    if (!m_FixedMeasure) {
        Font::GetTextExtentW(text, box, position, size, flags, lineCount);
        return;
    }
    // Empty text leaves position, size and lineCount as the caller set them.
    if (text.empty()) return;
    position = math::Vec2(0.0f, 0.0f);
    size = m_Measured;
    if (lineCount) *lineCount = 1;
}

}  // namespace testfont
