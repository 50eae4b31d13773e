#include "ui/ui_multiline.h"

#include "graphics/graphics_util.h"
#include "lang/lang_util.h"
#include "lang/tables/strman.h"
#include "luaplus/luaplus.h"
#include "script/write_lua.h"
#include "ui/ui_kind_helpers.h"
#include "ui/ui_manager.h"

namespace ui {

UIMultiLine::UIMultiLine(UIWidget* parent, const std::string& name) : UIWidget(parent, name)
{
    m_WidgetType = WT_MULTILINE;
}

UIMultiLine::~UIMultiLine() = default;

bool UIMultiLine::Init(const std::string& name, const math::Vec2& pos, const math::Vec2& size)
{
    UIWidget::Init(name, pos, size);
    return true;
}

bool UIMultiLine::Load(LuaPlus::LuaObject& table)
{
    UIWidget::Load(table);
    return true;
}

bool UIMultiLine::Tick(float dt)
{
    UIWidget::Tick(dt);
    return true;
}

void UIMultiLine::ResetLines()
{
    m_LineCount = 0;
    m_GlyphCount = 0;
}

void UIMultiLine::SetText(const std::string& text) { SetWideText(lang::ToUnicode(text)); }

void UIMultiLine::SetWideText(const std::u16string& text)
{
    m_StoredText = text;
    std::u16string shown = lang::StrMan::Instance().GetString(text);
    if (shown.empty()) shown = text;
    ResetLines();
    Font* font = GetTextObject().GetFont();
    Graphics* graphics = Graphics::Instance();
    if (!font || !graphics) return;
    const float w = static_cast<float>(graphics->GetWidth()), h = static_cast<float>(graphics->GetHeight());
    const math::Vec2 area = m_Size - GetTextObject().GetBorderSize() * 2.0f;
    // The pitch the lines are drawn at, so a scroll step is one drawn line.
    const float pitch = static_cast<float>(static_cast<int>(font->GetPixelHeight()) + font->GetLineSpacing());
    m_LineSize = math::Vec2(area.x, h > 0.0f ? pitch / h : 0.0f);
    font->BreakLines(shown, static_cast<int>(w * area.x), static_cast<int>(h * area.y), m_Lines, m_Glyphs,
                     m_LineCount, m_GlyphCount);
}

void UIMultiLine::RefreshText()
{
    SetWideText(m_StoredText);
    kinds::OfferToChildren(*this, [](UIWidget& child) {
        child.RefreshText();
        return false;
    });
}

bool UIMultiLine::Render(bool force)
{
    if (!UIWidget::Render(force)) return false;
    Font* font = GetTextObject().GetFont();
    if (!font) return false;
    // Centred unless the game forces every multi-line text to the left.
    const uint32_t flags = UIManager::IsLeftAlignForced() ? 0u : static_cast<uint32_t>(Font::TEXT_CENTER_H);
    const math::Vec2 area = m_Size - GetTextObject().GetBorderSize() * 2.0f;
    // A scroll position beyond the lines of a shorter text draws nothing.
    const int first = m_FirstLine < m_LineCount ? m_FirstLine : m_LineCount;
    font->RenderLines(m_Pos, area, m_Color, m_Lines + first, m_Glyphs, m_LineCount - first, m_GlyphCount, flags,
                      true);
    return true;
}

void UIMultiLine::ScrollUp()
{
    if (m_FirstLine > 0) --m_FirstLine;
}

void UIMultiLine::ScrollDown()
{
    // Without a font there is no line height, and nothing to scroll.
    if (!(m_LineSize.y > 0.0f)) return;
    const int visible = static_cast<int>(m_Size.y / m_LineSize.y);
    if (m_FirstLine <= m_LineCount + 1 - visible) ++m_FirstLine;
}

UIWidget* UIMultiLine::Clone()
{
    UIMultiLine* clone = new UIMultiLine(m_pParent, MakeCloneName());
    CopyFrom(clone);
    clone->m_FirstLine = m_FirstLine;
    clone->SetWideText(m_StoredText);
    return clone;
}

// The text object stays empty, so the base writes an empty "Text"; the
// stored text follows it under the same key, and the later entry is the one
// a loaded table keeps.
bool UIMultiLine::SaveProperties(script::WriteLua& writer)
{
    if (!m_StoredText.empty()) writer.WriteWString("Text", m_StoredText);
    return true;
}

}  // namespace ui
