// The widget's text object: its life inside the widget and the text
// operations the widget forwards to it.
#include <cstdarg>
#include <cstdio>

#include "lang/lang_util.h"
#include "ui/ui_text.h"
#include "ui/ui_widget.h"
#include "util/log.h"

namespace ui {

// Deleting needs the full definition of UIText, which is included here; with only a declaration
// its destructor would not run.
void UIWidget::TextDeleter::operator()(UIText* text) const { delete text; }

// The caller owns the returned object; the widget passed in is only recorded as the text's owner.
UIText* UIWidget::CreateTextObject(UIWidget* owner)
{
    UIText* text = new UIText;
    text->SetOwner(owner);
    return text;
}

void UIWidget::CopyTextObject(const UIText& from, UIText& to, UIWidget* owner)
{
    // The copy keeps its own caret image (UIText's assignment leaves it out).
    to = from;
    // Set after the assignment, so the copy ends up with the widget passed in as its owner,
    // whatever the assignment did.
    to.SetOwner(owner);
    to.SetUnderline(from.GetUnderline());
    to.SetCanEdit(from.IsEditable());
    to.SetCanEditMultiline(from.GetCanEditMultiline());
    to.SetMaxInput(from.GetMaxInput());
}

// Like the other forwarders here, this uses m_pText unchecked, so a widget must hold a text object
// before any of them is called.
void UIWidget::RenderTextObject() { m_pText->Render(); }

void UIWidget::SetTextRect() { m_pText->SetRect(m_Pos, m_Size); }

void UIWidget::PlaceCaret(const math::Vec2& pos) { m_pText->OnMouseDown(pos); }

// Works down the tree: a widget's own text is laid out before those of its children.
void UIWidget::RefreshText()
{
    m_pText->Layout();
    for (Entry& entry : m_List) entry.element->RefreshText();
}

void UIWidget::RefreshFont()
{
    // The name stays the same; passing it again makes SetFont run anew for it.
    m_pText->SetFont(m_pText->GetFontName());
    for (Entry& entry : m_List) entry.element->RefreshFont();
}

void UIWidget::SetText(const std::string& text) { SetWideText(lang::ToUnicode(text)); }

void UIWidget::SetWideText(const std::u16string& text)
{
    // Owner and rectangle go in before the string, so that SetText works with the widget's present
    // position and size.
    m_pText->SetOwner(this);
    m_pText->SetRect(m_Pos, m_Size);
    m_pText->SetText(text);
}

void UIWidget::AppendText(const std::string& text) { AppendWideText(lang::ToUnicode(text)); }

// Unlike SetWideText, this leaves the text's owner and rectangle as they were last set.
void UIWidget::AppendWideText(const std::u16string& text) { m_pText->AppendText(text); }

// A null format or a formatting error leaves the old text in place. vsnprintf returns the full
// length without the terminator, so 1023 bytes just fit, while 1024 lose one and are logged.
void UIWidget::FormatText(const char* format, ...)
{
    if (!format) return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (length < 0) return;
    // A longer text is shown cut to the buffer; the log says so once per call.
    if (length >= static_cast<int>(sizeof(buffer)))
        LOG_MSG(util::MSG_WARNING) << "FormatText: the text of widget " << m_Name << " was cut to 1023 bytes";
    SetText(buffer);
}

// Measures the text at the widget's present width with the height opened to 1.0, then takes the
// measured size plus 0.01 each way: a text of 0.2 by 0.05 gives a widget of 0.21 by 0.06. An empty
// text leaves the size alone.
void UIWidget::FitToText()
{
    if (m_pText->GetText().empty()) return;
    m_Size.y = 1.0f;
    m_pText->SetOwner(this);
    m_pText->SetRect(m_Pos, m_Size);
    m_pText->SetText(m_pText->GetSourceText());
    const math::Vec2& size = m_pText->GetTextSize();
    m_Size = math::Vec2(size.x + 0.01f, size.y + 0.01f);
}

std::string UIWidget::GetText() const { return lang::FromUnicode(m_pText->GetText()); }

const std::u16string& UIWidget::GetWideText() const { return m_pText->GetText(); }

// Save writes this form under "Text", not the one GetText returns.
std::string UIWidget::GetSourceText() const { return lang::FromUnicode(m_pText->GetSourceText()); }

void UIWidget::SetFont(const std::string& name) { m_pText->SetFont(name); }

const std::string& UIWidget::GetFont() const { return m_pText->GetFontName(); }

void UIWidget::SetTextColor(float r, float g, float b, float a) { m_pText->SetColor(PackColor(r, g, b, a)); }

uint32_t UIWidget::GetTextColor() const { return m_pText->GetColor(); }

// The flag is held twice, here for Save and in the text object, so both must change together.
void UIWidget::SetIsPassword(bool password)
{
    m_IsPassword = password;
    m_pText->SetPassword(password);
}

void UIWidget::SetCanEdit(bool canEdit) { m_pText->SetCanEdit(canEdit); }

bool UIWidget::GetCanEdit() const { return m_pText->IsEditable(); }

void UIWidget::SetCanEditMultiline(bool canEdit) { m_pText->SetCanEditMultiline(canEdit); }

bool UIWidget::GetCanEditMultiline() const { return m_pText->GetCanEditMultiline(); }

void UIWidget::SetUnderline(bool underline) { m_pText->SetUnderline(underline); }

bool UIWidget::GetUnderline() const { return m_pText->GetUnderline(); }

void UIWidget::SetBorderSize(const math::Vec2& border) { m_pText->SetBorderSize(border); }

math::Vec2 UIWidget::GetBorderSize() const { return m_pText->GetBorderSize(); }

void UIWidget::SetHJust(const std::string& name) { m_pText->SetHJustByName(name); }

std::string UIWidget::GetHJust() const { return m_pText->GetHJustName(); }

void UIWidget::SetVJust(const std::string& name) { m_pText->SetVJustByName(name); }

std::string UIWidget::GetVJust() const { return m_pText->GetVJustName(); }

void UIWidget::SelectAllText() { m_pText->SelectAll(); }

void UIWidget::TrimSpaces() { m_pText->TrimSpaces(); }

}  // namespace ui
