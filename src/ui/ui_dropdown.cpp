/*
 * Shows the current option in a closed box and, when open, a list of option rows below it. The
 * options are UIText objects owned here rather than child widgets, so this class lays them out,
 * refreshes them and tests them for hits itself. Render places the rows and OnMouseUp later tests
 * against those same rectangles. m_Open and the manager's open drop-down are two separate records,
 * and the methods that open or close the list have to keep them in step.
 */
#include "ui/ui_dropdown.h"

#include "lang/lang_util.h"
#include "luaplus/luaplus.h"
#include "script/scripthelper.h"
#include "script/write_lua.h"
#include "ui/ui_kind_helpers.h"
#include "ui/ui_manager.h"
#include "ui/ui_text.h"

namespace ui {

namespace {

// The edges count as inside, so two adjacent rows share a border; the caller's loop gives it to
// the upper one.
bool Within(const math::Vec2& p, const math::Vec2& pos, const math::Vec2& size)
{
    return p.x >= pos.x && p.x <= pos.x + size.x && p.y >= pos.y && p.y <= pos.y + size.y;
}

}  // namespace

UIDropDown::UIDropDown(UIWidget* parent, const std::string& name) : UIWidget(parent, name)
{
    m_WidgetType = WT_DROPDOWN;
}

UIDropDown::~UIDropDown()
{
    // The base lets the manager forget this widget too; the list must not
    // stay the open drop-down a moment longer than the options live.
    ReleaseFromManager();
    m_Options.clear();
}

bool UIDropDown::Init(const std::string& name, const math::Vec2& pos, const math::Vec2& size)
{
    UIWidget::Init(name, pos, size);
    return true;
}

bool UIDropDown::Load(LuaPlus::LuaObject& table)
{
    if (!UIWidget::Load(table)) return false;
    const LuaPlus::LuaObject options = script::GetTable(table, "Options");
    if (options.IsTable()) {
        const int count = options.GetTableCount();
        // Lua lists count from 1. An entry that is not a text is noted and skipped, so the options
        // after it move up by one.
        for (int i = 1; i <= count; ++i) {
            const LuaPlus::LuaObject option = options.GetByIndex(i);
            if (option.IsString())
                AddOption(option.GetString());
            else
                script::NoteWrongKind(option, "an entry of its Options", "a text");
        }
    }
    // Read after the options, because SetWideText ignores its text once this flag is set, and the
    // first option could then not become the shown text.
    m_CoversCompletely = ReadFlag(table, "CoversCompletely", false);
    const std::string button = script::GetString(table, "DropButton", "");
    const std::string background = script::GetString(table, "DropBG", "");
    if (!button.empty()) m_Images[WI_BUTTON].Create(button, m_UV1, m_UV2, false);
    // With an image the button is a square as high as the widget, at its right end: x 0.2, width
    // 0.3 and height 0.05 put it at x 0.45. Without one the whole widget acts as the button.
    if (m_Images[WI_BUTTON].IsLoaded()) {
        m_ButtonSize = math::Vec2(m_Size.y, m_Size.y);
        m_ButtonPos = math::Vec2(m_Pos.x + m_Size.x - m_Size.y, m_Pos.y);
    } else {
        m_ButtonPos = m_Pos;
        m_ButtonSize = m_Size;
    }
    if (!background.empty()) m_Images[WI_BACKGROUND].Create(background, m_UV1, m_UV2, false);
    return true;
}

bool UIDropDown::Tick(float dt)
{
    m_Images[WI_BUTTON].Tick(dt);
    m_Images[WI_BACKGROUND].Tick(dt);
    UIWidget::Tick(dt);
    return true;
}

bool UIDropDown::AddOption(const std::string& text)
{
    std::unique_ptr<UIText> option(new UIText);
    option->SetOwner(this);
    option->SetCanEdit(false);
    option->SetFont(GetFont());
    option->SetHJust(UIText::HJUST_LEFT);
    option->SetColor(GetTextColor());
    option->SetRect(m_Pos, m_Size);
    // Bounded like every text the engine converts.
    option->SetText(lang::ToUnicode(text));
    // With nothing current, the first option added is selected and shown. This must come before
    // the move below, which empties the pointer.
    if (m_Current < 0) {
        m_Current = 0;
        SetWideText(option->GetText());
    }
    m_Options.push_back(std::move(option));
    return true;
}

void UIDropDown::SetCurrentOption(int index, bool fireEvent)
{
    // An index that names no option is stored as well, so the getters check the range before they
    // use it.
    m_Current = index;
    if (index >= 0 && index < GetOptionCount() && !m_CoversCompletely)
        UIWidget::SetWideText(m_Options[static_cast<size_t>(index)]->GetText());
    ReleaseFromManager();
    if (fireEvent) FireEvent(WE_SELECTED);
}

void UIDropDown::SetCurrentOptionFromText(const std::string& text)
{
    // Compares against the source text, the one AddOption was given; without a match the selection
    // stays as it is.
    const std::u16string wide = lang::ToUnicode(text);
    for (size_t i = 0; i < m_Options.size(); ++i) {
        if (m_Options[i]->GetSourceText() == wide) {
            SetCurrentOption(static_cast<int>(i), false);
            return;
        }
    }
}

std::string UIDropDown::GetSelectedText() const
{
    if (m_Current < 0 || m_Current >= GetOptionCount()) return std::string();
    // Uses the option's GetText, while GetOriginalSelectedText uses the source text, the one that
    // matching, cloning and saving rely on.
    return lang::FromUnicode(m_Options[static_cast<size_t>(m_Current)]->GetText());
}

std::string UIDropDown::GetOriginalSelectedText() const
{
    if (m_Current < 0 || m_Current >= GetOptionCount()) return std::string();
    return lang::FromUnicode(m_Options[static_cast<size_t>(m_Current)]->GetSourceText());
}

void UIDropDown::SetOpen(bool open)
{
    m_Open = open;
    if (!open) ReleaseFromManager();
}

void UIDropDown::Clear()
{
    m_Options.clear();
    // Back to -1 so that the next AddOption selects and shows its option.
    m_Current = -1;
}

void UIDropDown::ReleaseFromManager()
{
    // Another drop-down may be the open one by now, and it must not be let go on behalf of this
    // one.
    if (m_pUIMan && m_pUIMan->GetOpenDropDown() == this) m_pUIMan->SetOpenDropDown(nullptr);
}

bool UIDropDown::IsInside(const math::Vec2& pos)
{
    if (!m_Open) return UIWidget::IsInside(pos);
    // The open list counts as part of the widget: one row for the box and one for each option, so
    // 3 options at height 0.05 reach 0.20 down.
    const float rows = static_cast<float>(GetOptionCount() + 1);
    return Within(pos, m_Pos, math::Vec2(m_Size.x, m_Size.y * rows));
}

void UIDropDown::SetPosition(const math::Vec2& offset)
{
    // Read before the base call changes it. The button's position is absolute and is not worked
    // out again in Render, so it has to shift by the same amount: moving from 0.1 to 0.3 adds 0.2.
    const math::Vec2 before = GetRelativePosition();
    m_ButtonPos = m_ButtonPos + (offset - before);
    UIWidget::SetPosition(offset);
}

bool UIDropDown::HasVisual() { return m_Images[WI_BACKGROUND].IsLoaded(); }

void UIDropDown::SetText(const std::string& text)
{
    // When the drop-down covers completely, the text is left alone, here and in SetWideText.
    if (!m_CoversCompletely) UIWidget::SetText(text);
}

void UIDropDown::SetWideText(const std::u16string& text)
{
    if (!m_CoversCompletely) UIWidget::SetWideText(text);
}

void UIDropDown::RefreshText()
{
    UIWidget::RefreshText();
    // The base refresh does not know the options, so they are laid out again here.
    for (auto& option : m_Options) option->Layout();
}

void UIDropDown::RefreshFont()
{
    UIWidget::RefreshFont();
    for (auto& option : m_Options) option->SetFont(option->GetFontName());
}

bool UIDropDown::Render(bool force)
{
    if (!UIWidget::Render(force)) return false;
    UISprite& button = m_Images[WI_BUTTON];
    if (button.IsLoaded()) {
        button.SetRect(m_ButtonPos, m_ButtonSize, m_Rotation, m_Scale, m_Color);
        button.Render();
    }
    if (m_Open) {
        const float n = static_cast<float>(GetOptionCount());
        UISprite& background = m_Images[WI_BACKGROUND];
        if (background.IsLoaded()) {
            // The background starts just below the box and is as high as all the rows together.
            background.SetRect(math::Vec2(m_Pos.x, m_Pos.y + m_Size.y), math::Vec2(m_Size.x, n * m_Size.y),
                               m_Rotation, m_Scale, m_Color);
            background.Render();
        }
        for (size_t i = 0; i < m_Options.size(); ++i) {
            const float row = static_cast<float>(i + 1);
            // Option i sits i + 1 heights below the top, since the box takes the first. The text
            // is indented by 5% of the width, and the rectangle set here is the one OnMouseUp
            // tests.
            m_Options[i]->SetRect(math::Vec2(m_Pos.x + 0.05f * m_Size.x, m_Pos.y + row * m_Size.y), m_Size);
            m_Options[i]->Render();
        }
    }
    return true;
}

bool UIDropDown::OnMouseHeld(const math::Vec2& pos, int)
{
    // Takes a held button over the box or the open list, but changes nothing; the work is done on
    // release.
    return m_IsActive && m_IsVisible && IsInside(pos);
}

bool UIDropDown::OnMouseUp(const math::Vec2& pos, int button)
{
    if (!m_IsActive || !m_IsVisible || !IsInside(pos)) return false;
    if (m_Open) {
        // A row answers over the rectangle the last render gave its text,
        // not from where its glyphs start: a row's text is centred in its
        // height, and from there the upper part of each row would choose
        // the row above.
        for (size_t i = 0; i < m_Options.size(); ++i) {
            if (Within(pos, m_Options[i]->GetAreaPos(), m_Size)) {
                // Cleared before the call because SetCurrentOption releases the manager but leaves
                // m_Open alone; handlers of the event thus find the list closed.
                m_Open = false;
                SetCurrentOption(static_cast<int>(i), true);
                return true;
            }
        }
    }
    // When covering completely, the box together with one button width beyond its right edge
    // answers as the button does.
    const bool hit = Within(pos, m_ButtonPos, m_ButtonSize) ||
                     (m_CoversCompletely &&
                      Within(pos, m_Pos, math::Vec2(m_Size.x + m_ButtonSize.x, m_ButtonSize.y)));
    if (hit) {
        if (!m_Open) {
            m_Open = true;
            if (m_pUIMan) {
                // SetOpen(true) would not tell the manager, so opening registers the list here;
                // closing goes through SetOpen, which does let go.
                m_pUIMan->SetOpenDropDown(this);
                m_pUIMan->PushPanelToFront(this);
            }
        } else {
            SetOpen(false);
        }
        return true;
    }
    // Reached when the release is inside the widget but on neither a row nor the button.
    return kinds::OfferToChildren(*this, [&](UIWidget& child) { return child.OnMouseUp(pos, button); });
}

UIWidget* UIDropDown::Clone()
{
    UIDropDown* clone = new UIDropDown(m_pParent, MakeCloneName());
    CopyFrom(clone);
    // Copied before the options are added: with an index of 0 or more already in place, AddOption
    // does not select its first option instead.
    clone->m_Current = m_Current;
    clone->m_Open = m_Open;
    clone->m_ButtonPos = m_ButtonPos;
    clone->m_ButtonSize = m_ButtonSize;
    for (const auto& option : m_Options) clone->AddOption(lang::FromUnicode(option->GetSourceText()));
    return clone;
}

bool UIDropDown::SaveProperties(script::WriteLua& writer)
{
    const std::string& button = m_Images[WI_BUTTON].GetGivenName();
    const std::string& background = m_Images[WI_BACKGROUND].GetGivenName();
    if (!button.empty()) writer.WriteString("DropButton", button);
    if (!background.empty()) writer.WriteString("DropBG", background);
    writer.WriteInt("CoversCompletely", m_CoversCompletely ? 1 : 0);
    writer.BeginTable("Options");
    // Saves the source texts, the form in which Load hands them to AddOption.
    for (const auto& option : m_Options) writer.WriteListString(lang::FromUnicode(option->GetSourceText()));
    writer.EndTable(true);
    return true;
}

}  // namespace ui
