#pragma once
// The engine's font: a table of glyphs by character code, the layout that
// breaks a UTF-16 text into lines inside a box, and the renderer that turns
// the lines into textured quads. Bitmap fonts and system fonts derive from it.
#include <cstdint>
#include <string>

#include "math/vector.h"
#include "num/named_set.h"

class Font {
public:
    // A text is shorter than MAX_CHAR units; a line number stays below
    // MAX_LINES, so a text has at most 99 lines.
    static const int MAX_CHAR = 1024;
    static const int MAX_LINES = 100;

    // Flags of printing and measuring; other bits pass unread.
    enum TextFlag : uint32_t {
        TEXT_CENTER_H = 0x04,
        TEXT_RIGHT = 0x08,
        TEXT_CENTER_V = 0x10,
        TEXT_BOTTOM = 0x20
    };
    // Control characters inside every text, whatever the font holds.
    enum ControlChar : uint16_t {
        CHAR_TAB = 9,
        CHAR_LINE_FEED = 10,
        CHAR_COLOR_TOGGLE = 163,
        CHAR_SPACE_ADVANCE = 183
    };
    static const int TAB_WIDTH = 30;

    struct GlyphData {
        uint16_t Code = 0;
        bool Pending = true;
        bool ControlMarker = false;
        float Stamp = 0.0f;
        int32_t x = 0, y = 0, w = 0, h = 0;
        int32_t Offset = 0;
        int32_t PreOffset = 0;
        // Kind-specific: a bitmap font keeps its description's u1, v1, u2 - u1
        // and v2 - v1; a system font its cell position and nominal size.
        int32_t Extra[4] = {0, 0, 0, 0};
        math::Vec2 UVOrigin;
        math::Vec2 UVSize;
        // The layout that last asked for the glyph; a cache never recycles
        // a glyph of the text it is laying out.
        uint32_t LayoutSerial = 0;
    };

    struct Line {
        int32_t From = 0;
        int32_t To = 0;
        float Width = 0.0f;
        int32_t Reserved = 0;
        float X = 0.0f;
        float Y = 0.0f;

        void Clear() { From = To = Reserved = 0; Width = 0.0f; }
    };

    explicit Font(const std::string& name);
    virtual ~Font();

    virtual bool Init(const std::string& face, int width, uint32_t height, bool dropShadow, bool reserved, int weight);
    // Rebuilds only when face, width, height or weight differ from the stored ones.
    virtual bool Create(const std::string& face, int width, uint32_t height, int weight, uint32_t charSet,
                        bool dropShadow);
    virtual void PrintW(const std::u16string& text, const math::Vec2& position, const math::Vec2& box,
                        uint32_t flags, uint32_t color, bool trailing = false) = 0;
    virtual void Print(const std::string& text, const math::Vec2& position, const math::Vec2& box, uint32_t flags,
                       uint32_t color, bool trailing = false);
    virtual void PrintCenteredW(const std::u16string& text, const math::Vec2& position, const math::Vec2& box,
                                uint32_t flags, uint32_t color, bool trailing = false);
    virtual void PrintCentered(const std::string& text, const math::Vec2& position, const math::Vec2& box,
                               uint32_t flags, uint32_t color, bool trailing = false);
    // Leaves position, size and line count untouched for an empty text.
    virtual void GetTextExtentW(const std::u16string& text, const math::Vec2& box, math::Vec2& position,
                                math::Vec2& size, uint32_t flags, int* lineCount);
    virtual void GetTextExtent(const std::string& text, const math::Vec2& box, math::Vec2& position,
                               math::Vec2& size, uint32_t flags, int* lineCount);
    virtual bool GetGlyphOffsets(uint16_t code, int32_t* offset, int32_t* preOffset);
    // In screen units.
    virtual float GetHeight();
    virtual void OnDeviceLost() {}
    virtual void OnQueueDrawn() {}
    virtual void Recreate();
    virtual void RenderLines(const math::Vec2& position, const math::Vec2& box, uint32_t color, Line* lines,
                             GlyphData** glyphs, int lineCount, int glyphCount, uint32_t flags, bool draw);
    virtual bool Rebuild() { return true; }
    virtual void FlushGlyphs(bool) {}
    virtual GlyphData* GetGlyph(uint16_t code);
    virtual void BindTexture() = 0;

    static bool IsControlChar(uint16_t code)
    {
        return code == CHAR_TAB || code == CHAR_LINE_FEED || code == CHAR_COLOR_TOGGLE || code == CHAR_SPACE_ADVANCE;
    }
    // The new entry, or null when the code has one already.
    GlyphData* AddEmptyGlyph(uint16_t code);
    // Lays the text out in a box of boxWidth pixels; false (0 lines, length 0)
    // when a glyph is wider than the box or the text needs 100 lines or more.
    // A text of MAX_CHAR units or more is cut to MAX_CHAR - 1.
    bool BreakLines(const std::u16string& text, int boxWidth, int boxHeight, Line* lines, GlyphData** glyphs,
                    int& lineCount, int& length);
    void MeasureLine(const std::u16string& text, GlyphData** glyphs, Line& line);

    const std::string& GetName() const { return m_Name; }
    const std::string& GetFace() const { return m_Face; }
    uint32_t GetPixelHeight() const { return m_Height; }
    int GetWidth() const { return m_Width; }
    int GetWeight() const { return m_Weight; }
    int GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(int spacing) { m_LineSpacing = spacing; }
    bool GetBorder() const { return m_Border; }
    void SetBorder(bool border) { m_Border = border; }
    bool GetUnderline() const { return m_Underline; }
    void SetUnderline(bool underline) { m_Underline = underline; }
    bool GetDropShadow() const { return m_DropShadow; }
    void SetDropShadow(bool shadow) { m_DropShadow = shadow; }
    const math::Vec4& GetColorMask() const { return m_ColorMask; }
    void SetColorMask(const math::Vec4& mask) { m_ColorMask = mask; }
    uint32_t GetHighlightColor() const { return m_HighlightColor; }
    void SetHighlightColor(uint32_t color) { m_HighlightColor = color; }
    int32_t GetTextureWidth() const { return m_TextureWidth; }
    int32_t GetTextureHeight() const { return m_TextureHeight; }
    const math::Vec2& GetExtentMin() const { return m_ExtentMin; }
    const math::Vec2& GetExtentMax() const { return m_ExtentMax; }
    int GetGlyphCount() const { return m_Glyphs.GetElementCount(); }

protected:
    num::NamedSet<GlyphData*> m_Glyphs;
    math::Vec2 m_ExtentMin;
    math::Vec2 m_ExtentMax;
    int32_t m_TextureWidth = 1;
    int32_t m_TextureHeight = 1;
    uint32_t m_HighlightColor = 0xFFFFFF00;
    math::Vec4 m_ColorMask;
    std::string m_Name;
    std::string m_Face;
    int32_t m_Width = 0;
    uint32_t m_Height = 0;
    int32_t m_Weight = 0;
    int32_t m_LineSpacing = 0;
    bool m_Reserved = false;
    bool m_Border = false;
    bool m_Underline = false;
    bool m_DropShadow = false;
    // Counts layouts; the glyphs of the text in hand carry the current value.
    uint32_t m_LayoutSerial = 0;

    static uint32_t GlyphKey(uint16_t code) { return code; }

private:
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
};
