#pragma once
// The tests' font: every printable ASCII glyph one fixed cell, made in memory
// with no device. It records what it is asked to print and, when laying out,
// breaks lines and queues its glyphs the way the real fonts do.
#include <cstdint>
#include <string>
#include <vector>

#include "font/font.h"
#include "math/vector.h"

namespace testfont {

class FixedFont : public Font {
public:
    // Glyph cells of `advance` x `height` pixels, 16 to a row of the texture.
    FixedFont(const std::string& name, int advance, int height);

    // One glyph of its own width (a wide one makes line breaks visible).
    void SetGlyphWidth(uint16_t code, int width);
    // Printing only records; the text is neither broken nor queued.
    void RecordOnly() { m_Layout = false; }
    // Every non-empty text measures `size` (screen fractions) on one line, so
    // what is fitted to a text has a known size whatever the text.
    void MeasureAs(const math::Vec2& size)
    {
        m_Measured = size;
        m_FixedMeasure = true;
    }

    void PrintW(const std::u16string& text, const math::Vec2& position, const math::Vec2& box, uint32_t flags,
                uint32_t color, bool = false) override;
    void GetTextExtentW(const std::u16string& text, const math::Vec2& box, math::Vec2& position, math::Vec2& size,
                        uint32_t flags, int* lineCount) override;
    void BindTexture() override { ++binds; }
    void OnQueueDrawn() override { ++queueDrawn; }

    std::vector<std::u16string> printed;
    std::vector<uint32_t> colors;
    int binds = 0;
    int queueDrawn = 0;

private:
    Line m_Lines[MAX_LINES];
    GlyphData* m_LineGlyphs[MAX_CHAR];
    bool m_Layout = true;
    bool m_FixedMeasure = false;
    math::Vec2 m_Measured;
};

}  // namespace testfont
