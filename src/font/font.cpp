/*
 * Turns text into lines of positioned glyph quads, and measures text by the same route with
 * drawing switched off. BreakLines looks up one glyph per character, has new ones flushed so that
 * their widths are known, and splits the text into lines. RenderLines then places the glyphs,
 * draws them if asked and leaves the bounds in m_ExtentMin and m_ExtentMax, which GetTextExtentW
 * reads back. Callers give positions and boxes as fractions of the screen, while layout works in
 * pixels. RenderLines must run before another layout begins, since that may recycle glyphs the
 * array points to.
 */
#include "font/font.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "graphics/graphics_util.h"
#include "lang/lang_util.h"
#include "lang/rules.h"
#include "util/log.h"
#include "util/text_case.h"

namespace {

// Measuring shares one set of layout arrays; no call re-enters it.
Font::Line s_MeasureLines[Font::MAX_LINES];
Font::GlyphData* s_MeasureGlyphs[Font::MAX_CHAR];

// The first test also catches NaN, and the two limits keep the cast in range, as converting a
// negative or too large float to unsigned is undefined. 200 at factor 0.5 gives 100, at 2.0 it
// gives 255.
uint32_t MaskChannel(uint32_t channel, float factor)
{
    const float product = static_cast<float>(channel) * factor;
    if (!(product > 0.0f)) return 0;
    if (product >= 255.0f) return 255;
    return static_cast<uint32_t>(product);
}

// The quotient is not truncated, so this moves x on by one TAB_WIDTH wherever it stands. Measuring
// and drawing share it and therefore agree on tabs.
float TabStop(float x) { return (x / Font::TAB_WIDTH + 1.0f) * Font::TAB_WIDTH; }

}  // namespace

Font::Font(const std::string& name) : m_Glyphs(true, false), m_ColorMask(1.0f, 1.0f, 1.0f, 1.0f), m_Name(name)
{
    AddEmptyGlyph(CHAR_COLOR_TOGGLE);
}

Font::~Font() { m_Glyphs.ClearSet(); }

// Adds an entry that has a code but no picture. ControlMarker keeps it from being rasterised or
// recycled. If the table refuses the key, the new object is deleted here, as nothing else holds
// it.
Font::GlyphData* Font::AddEmptyGlyph(uint16_t code)
{
    GlyphData* glyph = new GlyphData;
    glyph->Code = code;
    glyph->Pending = false;
    glyph->ControlMarker = true;
    if (m_Glyphs.AddElementByKey(GlyphKey(code), glyph)) return glyph;
    delete glyph;
    return nullptr;
}

bool Font::Init(const std::string& face, int width, uint32_t height, bool dropShadow, bool reserved, int weight)
{
    m_Height = height;
    m_Width = width;
    m_DropShadow = dropShadow;
    m_Reserved = reserved;
    m_Face = face;
    m_Weight = weight;
    return Rebuild();
}

bool Font::Create(const std::string& face, int width, uint32_t height, int weight, uint32_t, bool dropShadow)
{
    if (util::EqualNoCase(face, m_Face) && width == m_Width && height == m_Height && weight == m_Weight) return true;
    return Init(face, width, height, dropShadow, m_Reserved, weight);
}

// Init receives references to the very members it assigns; assigning a string to itself leaves it
// unchanged.
void Font::Recreate() { Init(m_Face, m_Width, m_Height, m_DropShadow, m_Reserved, m_Weight); }

void Font::Print(const std::string& text, const math::Vec2& position, const math::Vec2& box, uint32_t flags,
                 uint32_t color, bool trailing)
{
    PrintW(lang::ToUnicode(text), position, box, flags, color, trailing);
}

// Measures the text from the origin in a full-screen box, then moves the position back by half the
// size. A text of 0.2 x 0.05 at (0.5, 0.5) is printed from (0.4, 0.475).
void Font::PrintCenteredW(const std::u16string& text, const math::Vec2& position, const math::Vec2& box,
                          uint32_t flags, uint32_t color, bool trailing)
{
    math::Vec2 origin(0.0f, 0.0f), size(0.0f, 0.0f);
    GetTextExtentW(text, math::Vec2(1.0f, 1.0f), origin, size, 0x40, nullptr);
    PrintW(text, math::Vec2(position.x - size.x * 0.5f, position.y - size.y * 0.5f), box, flags, color, trailing);
}

void Font::PrintCentered(const std::string& text, const math::Vec2& position, const math::Vec2& box, uint32_t flags,
                         uint32_t color, bool trailing)
{
    PrintCenteredW(lang::ToUnicode(text), position, box, flags, color, trailing);
}

// On entry, position is where the text would start; on return, it is the top left corner of what
// the glyphs cover. On an 800-pixel screen, glyphs from 100 to 300 give x = 0.125 and width 0.25.
// Empty text leaves all outputs untouched, while a failed layout sets them to zero.
void Font::GetTextExtentW(const std::u16string& text, const math::Vec2& box, math::Vec2& position, math::Vec2& size,
                          uint32_t flags, int* lineCount)
{
    if (text.empty()) return;
    const float sw = static_cast<float>(g_ScreenW), sh = static_cast<float>(g_ScreenH);
    float boxW = sw * box.x, boxH = sh * box.y;
    // A box of one pixel or less means no limit of its own: the text wraps at the screen edge.
    if (boxW <= 1.0f) boxW = sw;
    if (boxH <= 1.0f) boxH = sh;
    int lines = 0, length = 0;
    BreakLines(text, static_cast<int>(boxW), static_cast<int>(boxH), s_MeasureLines, s_MeasureGlyphs, lines, length);
    RenderLines(position, box, 0xFFFFFFFF, s_MeasureLines, s_MeasureGlyphs, lines, length, flags, false);
    position = math::Vec2(m_ExtentMin.x / sw, m_ExtentMin.y / sh);
    size = math::Vec2((m_ExtentMax.x - m_ExtentMin.x) / sw, (m_ExtentMax.y - m_ExtentMin.y) / sh);
    if (lineCount) *lineCount = lines;
}

void Font::GetTextExtent(const std::string& text, const math::Vec2& box, math::Vec2& position, math::Vec2& size,
                         uint32_t flags, int* lineCount)
{
    GetTextExtentW(lang::ToUnicode(text), box, position, size, flags, lineCount);
}

// Looks in the table directly, not through GetGlyph, so asking about an absent character returns
// false and caches nothing.
bool Font::GetGlyphOffsets(uint16_t code, int32_t* offset, int32_t* preOffset)
{
    assert((offset || preOffset) && "pOffsetX || pPreOffset");
    GlyphData* glyph = m_Glyphs.GetElementByKey(GlyphKey(code));
    if (!glyph) return false;
    if (offset) *offset = glyph->Offset;
    if (preOffset) *preOffset = glyph->PreOffset;
    return true;
}

float Font::GetHeight() { return static_cast<float>(m_Height) / static_cast<float>(g_ScreenH); }

Font::GlyphData* Font::GetGlyph(uint16_t code) { return m_Glyphs.GetElementByKey(GlyphKey(code)); }

// Fills one glyph pointer per character, null where there is none, and lines that cover From up to
// but not including To. Failure returns false with lineCount and length at 0. Empty text returns
// true without touching either, so callers set them to 0 first. The box height is not used.
bool Font::BreakLines(const std::u16string& fullText, int boxWidth, int, Line* lines, GlyphData** glyphs,
                      int& lineCount, int& length)
{
    if (fullText.empty()) return true;
    std::u16string cut;
    if (fullText.size() >= static_cast<size_t>(MAX_CHAR)) {
        LOG_MSG(util::MSG_WARNING) << "Text of " << static_cast<int>(fullText.size()) << " characters cut to "
                                   << (MAX_CHAR - 1) << " for font " << m_Name;
        cut = fullText.substr(0, MAX_CHAR - 1);
    }
    const std::u16string& text = cut.empty() ? fullText : cut;
    const int size = static_cast<int>(text.size());

    // A new serial frees the glyphs of earlier layouts for recycling and protects those looked up
    // from here on. 0 is skipped when the counter wraps, so no layout has it.
    if (++m_LayoutSerial == 0) m_LayoutSerial = 1;
    for (int i = 0; i < size; ++i) glyphs[i] = GetGlyph(text[i]);
    // Asked for before the flush, so a space cached now is measured with the rest.
    GlyphData* space = GetGlyph(' ');
    FlushGlyphs(true);

    int line = 0;
    lines[0].Clear();
    lineCount = 1;
    float x = 0.0f;
    int breakAt = 0, lineStart = 0;

    auto fail = [&]() {
        lines[line].To = 0;
        lines[line].Width = 0.0f;
        lineCount = 0;
        length = 0;
        return false;
    };
    // The 100th line would break the callers' limit: the layout gives up.
    auto openLine = [&](int from) {
        if (line + 2 >= MAX_LINES) return false;
        ++line;
        lines[line].Clear();
        lines[line].From = from;
        lineCount = line + 1;
        return true;
    };

    for (int i = 0; i < size; ++i) {
        GlyphData* glyph = glyphs[i];
        if (!glyph && !IsControlChar(text[i])) continue;
        const uint16_t code = glyph ? glyph->Code : text[i];
        if (code == CHAR_TAB) {
            x = TabStop(x);
            continue;
        }
        if (code == CHAR_LINE_FEED) {
            lines[line].To = i;
            lines[line].Width = x;
            if (!openLine(i + 1)) return fail();
            x = 0.0f;
            breakAt = lineStart = i + 1;
            continue;
        }
        if (code == CHAR_COLOR_TOGGLE) continue;
        if (code == CHAR_SPACE_ADVANCE) {
            if (space) x += static_cast<float>(space->w);
            continue;
        }
        if (code == ' ') breakAt = i;
        // A glyph wider than the box fails the whole layout, as no line could hold it.
        if (glyph->w > boxWidth) return fail();
        const float advance = static_cast<float>(glyph->w + glyph->Offset + glyph->PreOffset);
        if (x + advance <= static_cast<float>(boxWidth)) {
            x += advance;
            continue;
        }
        // The line is full: break at the last space, else inside the word
        // before the character that did not fit.
        const bool insideWord = breakAt == lineStart;
        // With 10-pixel glyphs, "abcd" in a 35-pixel box overflows at index 3, so 2 is proposed
        // and c would open the next line. "ab cd" in 45 pixels overflows at index 4 and proposes
        // the space at 2.
        int proposed = insideWord ? i - 1 : breakAt;
        if (proposed < lines[line].From) proposed = lines[line].From;
        const int found = lang::Rules::Instance().FindBreak(text, lines[line].From, proposed);
        lines[line].To = found;
        // Measured afresh, because x also counts characters between the break and the one that did
        // not fit.
        MeasureLine(text, glyphs, lines[line]);
        // The space is dropped only if the break stays on it. When FindBreak moves the break, the
        // character there is text and has to open the next line.
        const int next = (insideWord || found != breakAt) ? found : found + 1;
        if (!openLine(next)) return fail();
        x = 0.0f;
        breakAt = lineStart = next;
        // The first character of the new line is carried over unmeasured.
        i = next;
    }
    lines[line].To = size;
    MeasureLine(text, glyphs, lines[line]);
    length = size;
    return true;
}

// Sets the width that RenderLines uses for alignment and underlines. Line feeds, colour toggles
// and characters without a glyph add nothing, and both From and To must lie within the text.
void Font::MeasureLine(const std::u16string& text, GlyphData** glyphs, Line& line)
{
    assert((line.From <= static_cast<int>(text.size())) && (line.To <= static_cast<int>(text.size())) &&
           "(pLine->From <= (int)Text.size()) && (pLine->To <= (int)Text.size())");
    const GlyphData* space = m_Glyphs.GetElementByKey(GlyphKey(' '));
    float width = 0.0f;
    for (int i = std::max(line.From, 0); i < line.To; ++i) {
        const uint16_t c = text[i];
        if (c == CHAR_TAB) {
            width = TabStop(width);
        } else if (c == CHAR_SPACE_ADVANCE) {
            if (space) width += static_cast<float>(space->w);
        } else if (c != CHAR_LINE_FEED && c != CHAR_COLOR_TOGGLE && glyphs[i]) {
            width += static_cast<float>(glyphs[i]->w + glyphs[i]->Offset + glyphs[i]->PreOffset);
        }
    }
    line.Width = width;
}

// Without draw, or without a graphics object, no vertices are written but the pen and the bounds
// are worked out all the same. Alignment moves the block within the box: three lines of 22 pixels
// make 66, so centring in 600 adds 267 to y. Bottom wins over vertical centring, and horizontal
// centring over right.
void Font::RenderLines(const math::Vec2& position, const math::Vec2& box, uint32_t color, Line* lines,
                       GlyphData** glyphs, int lineCount, int glyphCount, uint32_t flags, bool draw)
{
    const float sw = static_cast<float>(g_ScreenW), sh = static_cast<float>(g_ScreenH);
    const float x0 = sw * position.x;
    float y0 = sh * position.y;
    const float bw = sw * box.x, bh = sh * box.y;
    const float lineHeight = static_cast<float>(static_cast<int32_t>(m_Height) + m_LineSpacing);
    const float block = static_cast<float>(lineCount) * lineHeight;

    // Starting inside out lets the first glyph set all four bounds through min and max.
    m_ExtentMin = math::Vec2(1000000.0f, 1000000.0f);
    m_ExtentMax = math::Vec2(-1000000.0f, -1000000.0f);
    if (flags & TEXT_BOTTOM)
        y0 += bh - block;
    else if (flags & TEXT_CENTER_V)
        y0 += (bh - block) * 0.5f;

    Graphics* graphics = draw ? Graphics::Instance() : nullptr;
    if (draw) BindTexture();
    ScreenVertex* vertices = graphics ? GraphicsUtil::GetTempVertices() : nullptr;
    unsigned count = 0;
    bool placed = false;
    const GlyphData* space = m_Glyphs.GetElementByKey(GlyphKey(' '));
    uint32_t current = color;
    bool highlighted = false;

    for (int j = 0; j < lineCount; ++j) {
        Line& line = lines[j];
        const float top = static_cast<float>(j) * lineHeight + y0;
        float left = x0;
        if (flags & TEXT_CENTER_H)
            left = x0 + (bw - line.Width) * 0.5f;
        else if (flags & TEXT_RIGHT)
            left = x0 + bw - line.Width;
        line.X = left;
        line.Y = top;
        float pen = left;
        for (int i = line.From; i < line.To; ++i) {
            if (i < 0 || i >= glyphCount) continue;
            const GlyphData* glyph = glyphs[i];
            if (!glyph) continue;
            switch (glyph->Code) {
            case CHAR_TAB: pen = TabStop(pen); continue;
            case CHAR_SPACE_ADVANCE:
                if (space) pen += static_cast<float>(space->w);
                continue;
            case CHAR_COLOR_TOGGLE:
                // The state is kept across lines, so a highlight opened on one line runs on into
                // the next.
                highlighted = !highlighted;
                current = highlighted ? m_HighlightColor : color;
                continue;
            case CHAR_LINE_FEED: continue;
            default: break;
            }
            // Only the drawn position is rounded down to whole pixels; the pen keeps its fraction,
            // so rounding does not add up along the line.
            const float gx = std::floor(pen + static_cast<float>(glyph->PreOffset));
            const float gy = std::floor(top);
            const float gw = std::floor(static_cast<float>(glyph->w));
            const float gh = std::floor(static_cast<float>(glyph->h));
            // Once the vertex buffer is full, further glyphs are not drawn but still count towards
            // the bounds.
            if (vertices && count + 6 <= GraphicsUtil::TEMP_VERTEX_COUNT) {
                const uint32_t c = PackColorARGB(MaskChannel(ColorRed(current), m_ColorMask.x),
                                                 MaskChannel(ColorGreen(current), m_ColorMask.y),
                                                 MaskChannel(ColorBlue(current), m_ColorMask.z),
                                                 MaskChannel(ColorAlpha(current), m_ColorMask.w));
                const float u0 = glyph->UVOrigin.x, v0 = glyph->UVOrigin.y;
                const float u1 = u0 + gw / static_cast<float>(m_TextureWidth);
                const float v1 = v0 + gh / static_cast<float>(m_TextureHeight);
                ScreenVertex* v = vertices + count;
                // Two triangles of three vertices, both clockwise on screen: bottom left, top
                // left, bottom right, then top right, bottom right, top left.
                v[0].Set(gx + 0.5f, gy + gh + 0.5f, c, u0, v1);
                v[1].Set(gx + 0.5f, gy + 0.5f, c, u0, v0);
                v[2].Set(gx + gw + 0.5f, gy + gh + 0.5f, c, u1, v1);
                v[3].Set(gx + gw + 0.5f, gy + 0.5f, c, u1, v0);
                v[4].Set(gx + gw + 0.5f, gy + gh + 0.5f, c, u1, v1);
                v[5].Set(gx + 0.5f, gy + 0.5f, c, u0, v0);
                count += 6;
            }
            placed = true;
            m_ExtentMin.x = std::min(m_ExtentMin.x, gx);
            m_ExtentMin.y = std::min(m_ExtentMin.y, gy);
            m_ExtentMax.x = std::max(m_ExtentMax.x, gx + gw);
            m_ExtentMax.y = std::max(m_ExtentMax.y, gy + gh);
            // The pen leaves PreOffset out, which the measured width counts.
            pen += static_cast<float>(glyph->Offset) + gw;
        }
    }
    if (graphics && count > 0) graphics->DrawArray(vertices, count, Graphics::PRIM_TRIANGLELIST);
    if (!placed) {
        m_ExtentMin = math::Vec2(0.0f, 0.0f);
        m_ExtentMax = math::Vec2(0.0f, 0.0f);
    }
    if (graphics && m_Underline && lineCount > 0) {
        // The bars overwrite the glyph vertices in the same buffer, so they can be built only
        // after the glyphs are drawn. With height 20 a bar lies 15 pixels below the top of its
        // line, and its thickness is 1/600 of the screen height.
        unsigned underline = 0;
        for (int j = 0; j < lineCount; ++j) {
            const Line& line = lines[j];
            underline += GraphicsUtil::BuildQuad(
                math::Vec2(line.X / sw, (static_cast<float>(m_Height) * 0.75f + line.Y) / sh),
                math::Vec2(line.Width / sw, 0.0016666667f), math::Vec2(0.0f, 0.0f), math::Vec2(1.0f, 1.0f),
                0xFF000000, vertices + underline);
        }
        // The bar is plain black: drawn through the glyph texture it would
        // show only where the atlas happens to be opaque. An empty stage
        // samples opaque white, so the vertex colour is what shows.
        graphics->SetTexture(0, nullptr);
        graphics->DrawArray(vertices, underline, Graphics::PRIM_TRIANGLELIST);
        // Callers find the font's texture set after a print, as without underline.
        BindTexture();
    }
}
