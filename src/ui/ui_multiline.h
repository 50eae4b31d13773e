#pragma once
// A block of text broken into lines to fit the widget and drawn line by line
// with the font of the widget's text object, from the first line the scroll
// operations keep. The text object itself stays empty: it only lends its
// font and border.
#include <string>

#include "font/font.h"
#include "ui/ui_widget.h"

namespace ui {

class UIMultiLine : public UIWidget {
public:
    UIMultiLine(UIWidget* parent, const std::string& name);
    ~UIMultiLine() override;

    bool Init(const std::string& name, const math::Vec2& pos, const math::Vec2& size) override;
    bool Load(LuaPlus::LuaObject& table) override;
    bool Tick(float dt) override;
    bool Render(bool force) override;
    void SetText(const std::string& text) override;
    // Stores the text and breaks its localised form into lines for the
    // widget's area as it is now.
    void SetWideText(const std::u16string& text) override;
    void RefreshText() override;
    UIWidget* Clone() override;
    bool SaveProperties(script::WriteLua& writer) override;

    // One line of the font's line height at a time.
    void ScrollUp();
    void ScrollDown();
    void ResetLines();

    int GetLineCount() const { return m_LineCount; }
    int GetGlyphCount() const { return m_GlyphCount; }
    int GetFirstLine() const { return m_FirstLine; }
    const Font::Line& GetLine(int index) const { return m_Lines[index]; }
    const std::u16string& GetStoredText() const { return m_StoredText; }
    // The line height ScrollDown counts with, in screen units.
    const math::Vec2& GetLineSize() const { return m_LineSize; }

    // The script class "MultiLineWidget".
    static void RegisterLua(lua_State* L);

private:
    Font::GlyphData* m_Glyphs[Font::MAX_CHAR] = {};
    Font::Line m_Lines[Font::MAX_LINES];
    int m_LineCount = 0;
    int m_GlyphCount = 0;
    int m_FirstLine = 0;
    math::Vec2 m_LineSize{0.0f, 0.0f};
    std::u16string m_StoredText;
};

}  // namespace ui
