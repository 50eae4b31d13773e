#include "ui/ui_text.h"

#include "font/font.h"
#include "font/font_manager.h"
#include "lang/tables/strman.h"
#include "lang/tables/swear_filter.h"
#include "ui/replace_word_table.h"
#include "ui/ui_manager.h"
#include "ui/ui_sprite.h"
#include "ui/ui_widget.h"
#include "util/text_case.h"

namespace ui {

const char* const UIText::KEY_SOUND = "textbox_new_text";
const char* const UIText::CARET_IMAGE = "ui_img/cursor.png";

namespace {

const char* const H_NAMES[3] = {"center", "left", "right"};
const char* const V_NAMES[3] = {"center", "top", "bottom"};

int32_t JustFromString(const std::string& name, const char* const names[3])
{
    for (int32_t i = 0; i < 3; ++i)
        if (util::EqualNoCase(name, names[i])) return i;
    return 0;
}

// The caret image's colour as the box under a selection: half of it shows.
const uint32_t SELECTION_COLOR = 0x80FFFFFF;

// Flags the fonts pass unread; they keep the layout's own marks on a measure.
const uint32_t LAYOUT_FLAGS = 0x40 | 0x400;

}  // namespace

std::string HJustToString(int32_t value) { return H_NAMES[value == 1 || value == 2 ? value : 0]; }
std::string VJustToString(int32_t value) { return V_NAMES[value == 1 || value == 2 ? value : 0]; }
int32_t HJustFromString(const std::string& name) { return JustFromString(name, H_NAMES); }
int32_t VJustFromString(const std::string& name) { return JustFromString(name, V_NAMES); }

UIText::UIText() = default;

UIText::UIText(const UIText& other) { *this = other; }

UIText& UIText::operator=(const UIText& other)
{
    if (this == &other) return *this;
    // Every field but the caret image, which stays this object's own.
    UISprite* caret = m_pCaret;
    m_TextPos = other.m_TextPos;
    m_TextSize = other.m_TextSize;
    m_BorderSize = other.m_BorderSize;
    m_VJust = other.m_VJust;
    m_HJust = other.m_HJust;
    m_AreaPos = other.m_AreaPos;
    m_InnerSize = other.m_InnerSize;
    m_Text = other.m_Text;
    m_SourceText = other.m_SourceText;
    m_FontName = other.m_FontName;
    m_pFont = other.m_pFont;
    m_FontGeneration = other.m_FontGeneration;
    m_Color = other.m_Color;
    m_SelStart = other.m_SelStart;
    m_SelEnd = other.m_SelEnd;
    m_LaidSelStart = other.m_LaidSelStart;
    m_LaidSelEnd = other.m_LaidSelEnd;
    m_MaxInput = other.m_MaxInput;
    m_CaretSize = other.m_CaretSize;
    m_CaretOffset = other.m_CaretOffset;
    m_pCaret = caret;
    m_CanEdit = other.m_CanEdit;
    m_CanEditMultiline = other.m_CanEditMultiline;
    m_SwearFilter = other.m_SwearFilter;
    m_Underline = other.m_Underline;
    m_pOwner = other.m_pOwner;
    m_Password = other.m_Password;
    return *this;
}

UIText::~UIText() { delete m_pCaret; }

void UIText::SetRect(const math::Vec2& position, const math::Vec2& size)
{
    m_AreaPos = position;
    m_InnerSize = size - m_BorderSize * 2.0f;
    m_LaidSelStart = m_LaidSelEnd = -1;
    UpdatePosition();
}

void UIText::SetHJust(int32_t value)
{
    m_HJust = value;
    UpdatePosition();
}

void UIText::SetVJust(int32_t value)
{
    m_VJust = value;
    UpdatePosition();
}

void UIText::SetFont(const std::string& name)
{
    m_FontName = name;
    LookUpFont();
}

Font* UIText::GetFont() const
{
    // A text whose font was never set has none.
    if (m_FontGeneration != 0 && m_FontGeneration != FontManager::Instance().GetGeneration()) LookUpFont();
    return m_pFont;
}

// The caret was measured with the font held so far: unless that one is known
// to be live and is the font found now, the caret is laid out again.
void UIText::LookUpFont() const
{
    const FontManager& fonts = FontManager::Instance();
    Font* font = fonts.GetFont(m_FontName);
    if (!font) font = fonts.GetDefaultFont();
    if (m_FontGeneration != fonts.GetGeneration() || font != m_pFont) m_LaidSelStart = m_LaidSelEnd = -1;
    m_pFont = font;
    m_FontGeneration = fonts.GetGeneration();
}

void UIText::SetCanEdit(bool canEdit)
{
    m_CanEdit = canEdit;
    m_SwearFilter = canEdit;
}

void UIText::SetCanEditMultiline(bool multiline)
{
    m_CanEditMultiline = multiline;
    if (multiline) SetCanEdit(true);
}

void UIText::SetText(const std::u16string& text)
{
    if (m_SwearFilter)
        lang::SwearFilter::Instance().Filter(text, m_SourceText);
    else
        m_SourceText = text;
    Layout();
    if (m_CanEdit) {
        // Past the end; the caret layout brings both back to the last index.
        m_SelStart = m_SelEnd = static_cast<int32_t>(m_Text.size()) + 1;
        LayoutCaret();
    }
}

void UIText::AppendText(const std::u16string& text)
{
    const std::u16string looked = lang::StrMan::Instance().GetString(text);
    SetText(m_Text + (looked.empty() ? text : looked));
}

void UIText::TrimSpaces()
{
    std::u16string trimmed;
    trimmed.reserve(m_Text.size());
    for (size_t i = 0; i < m_Text.size(); ++i) {
        if (m_Text[i] == u' ' && (i == 0 || m_Text[i - 1] == u' ')) continue;
        trimmed += m_Text[i];
    }
    if (!trimmed.empty() && trimmed.back() == u' ') trimmed.pop_back();
    m_Text.swap(trimmed);
}

void UIText::Layout()
{
    // Again by name, so a font the manager replaced is picked up.
    SetFont(m_FontName);
    m_Text.clear();
    if (!m_SourceText.empty() && !m_CanEdit) m_Text = lang::StrMan::Instance().GetString(m_SourceText);
    if (m_Text.empty()) m_Text = m_SourceText;
    ReplaceWordTable::Instance().Apply(m_Text);
    Font* font = GetFont();
    if (!m_Text.empty() && font) {
        math::Vec2 origin(0.0f, 0.0f);
        font->GetTextExtentW(m_Text, m_InnerSize, origin, m_TextSize, 0x40, nullptr);
    }
    UpdatePosition();
}

void UIText::UpdatePosition()
{
    const math::Vec2& a = m_AreaPos;
    const math::Vec2& n = m_InnerSize;
    const math::Vec2& t = m_TextSize;
    const math::Vec2& b = m_BorderSize;
    float y = a.y + b.y;
    if (m_VJust == VJUST_CENTER)
        y = a.y + (n.y - t.y) * 0.5f;
    else if (m_VJust == VJUST_BOTTOM)
        y = a.y + n.y - t.y - b.y;
    float x = a.x + b.x;
    if (m_HJust == HJUST_CENTER)
        x = a.x + (n.x - t.x) * 0.5f;
    else if (m_HJust == HJUST_RIGHT)
        x = a.x + n.x - t.x - b.x;
    m_TextPos = math::Vec2(x, y);
}

uint32_t UIText::AlignFlags() const
{
    uint32_t flags = 0;
    if (m_HJust == HJUST_CENTER)
        flags |= Font::TEXT_CENTER_H;
    else if (m_HJust == HJUST_RIGHT)
        flags |= Font::TEXT_RIGHT;
    if (m_VJust == VJUST_CENTER)
        flags |= Font::TEXT_CENTER_V;
    else if (m_VJust == VJUST_BOTTOM)
        flags |= Font::TEXT_BOTTOM;
    return flags;
}

bool UIText::Render()
{
    Font* font = GetFont();
    if (!font || (m_Text.empty() && !m_CanEdit)) return false;
    // The fonts read only the centre, right and bottom bits; left (2) and
    // top (1) ride along for fonts that want them.
    uint32_t flags = LAYOUT_FLAGS | AlignFlags();
    if (m_HJust == HJUST_LEFT) flags |= 2;
    if (m_VJust == VJUST_TOP) flags |= 1;
    const bool editing = m_CanEdit && GetUIMan().GetEditText() == this;
    // A caret last measured with another font, or in another rectangle, is
    // measured again before it is drawn.
    if (editing && m_LaidSelStart < 0) LayoutCaret();
    // The box over a selection goes under the glyphs, half transparent, so
    // the selected text stays readable whatever the colours of the text and
    // the caret image; the caret bar stands in front of the text.
    const bool box =
        !m_Text.empty() && m_LaidSelStart != m_LaidSelEnd && m_LaidSelStart < static_cast<int32_t>(m_Text.size());
    if (editing && box) RenderCaret(SELECTION_COLOR);
    if (!m_Text.empty()) {
        font->SetUnderline(m_Underline);
        const std::u16string& shown = m_Password ? std::u16string(m_Text.size(), u'X') : m_Text;
        font->PrintW(shown, m_AreaPos + m_BorderSize, m_InnerSize, flags, m_Color, false);
        font->OnQueueDrawn();
        font->SetUnderline(false);
    }
    if (editing && !box) RenderCaret(0xFFFFFFFF);
    return true;
}

void UIText::RenderCaret(uint32_t color)
{
    if (!m_pCaret) {
        m_pCaret = new UISprite;
        m_pCaret->Create(CARET_IMAGE, math::Vec2(0.0f, 0.0f), math::Vec2(1.0f, 1.0f), false);
    }
    m_pCaret->SetRect(m_AreaPos + m_BorderSize + m_CaretOffset, m_CaretSize, 0.0f, 1.0f, color);
    m_pCaret->Render();
}

bool UIText::IsInside(const math::Vec2& point) const
{
    if (m_pOwner) return m_pOwner->IsInside(point);
    return point.x >= m_TextPos.x && point.y >= m_TextPos.y && point.x <= m_TextPos.x + m_TextSize.x &&
           point.y <= m_TextPos.y + m_TextSize.y;
}

}  // namespace ui
