// Panels and widgets deleted under the screens and popups that hold them, in
// a running game: whatever held them holds none at once, and the game goes
// on, the screen, its popups and the dimming working. Scripts typed into the
// console delete widgets of a panel (Widget:DeleteChild is their one way to
// delete); a whole panel no script call deletes, so the game's own call,
// the UI manager's DeleteWidget, does. Run these under AddressSanitizer.
#include "shell_fixture.h"

#include "font/font_manager.h"
#include "gameflow/ui_state.h"
#include "script/lua_handles.h"
#include "ui/ui_list_widget.h"

namespace shelltest {
namespace {

// Who held what was deleted.
enum class Holder {
    SCREEN,        // the main menu's screen, its panel
    POPUP,         // the settings popup, its panel
    DIMMING,       // the popup manager, the dimming behind popups
    POPUP_OPENER,  // the popup manager, the widget whose click opens a popup
};

struct DeletionCase {
    const char* name;
    const char* script;  // typed into the console; empty: the UI manager deletes `panel`
    const char* panel;
    Holder holder;
    const char* opens;  // for POPUP_OPENER, the popup the deleted widget opened
    bool menu;          // the main menu's buttons are still there
    bool settings;      // the settings popup still shows
    bool dimming;       // popups still dim the screen
};

void PrintTo(const DeletionCase& c, std::ostream* os) { *os << c.name; }

class Deleted : public ShellTest, public ::testing::WithParamInterface<DeletionCase> {
protected:
    static gameflow::UIPopupManager& Popups() { return gameflow::UIPopupManager::Instance(); }
    static bool Dimmed()
    {
        const ui::UIWidget* dim = Popups().GetBackground();
        return dim && dim->IsVisible();
    }
    // What the case's holder holds now.
    const ui::UIWidget* Held(const DeletionCase& c)
    {
        switch (c.holder) {
        case Holder::SCREEN: {
            auto* menu = static_cast<gameflow::UIState*>(gameflow::GameFlowManager::Instance().GetElement("MainMenu"));
            return menu && !menu->GetPanels().empty() ? menu->GetPanels().front().Get() : nullptr;
        }
        case Holder::POPUP: return Popup("Settings") ? Popup("Settings")->GetPanel() : nullptr;
        case Holder::DIMMING: return Popups().GetBackground();
        case Holder::POPUP_OPENER:
            for (const gameflow::UIPopupManager::WidgetPopup& entry : Popups().GetWidgetPopups())
                if (entry.m_PopupName == c.opens) return entry.m_pWidget.Get();
            return nullptr;
        }
        return nullptr;
    }
    // A click on the shown widget, without waiting for the screen to settle
    // (a game that quits never settles).
    void ClickOnce(const std::string& name)
    {
        const ui::UIWidget* widget = VisibleWidget(name);
        ASSERT_NE(widget, nullptr) << name;
        const math::Vec2 at = widget->GetPosition() + widget->GetSize() * 0.5f;
        Click(at.x, at.y);
    }
};

TEST_P(Deleted, LeavesItsHolderOnNoneAndTheGameGoing)
{
    const DeletionCase& c = GetParam();
    ASSERT_TRUE(StartWithScreens());
    ASSERT_TRUE(m_pGame->GetRMS()->AddProfile("Ada", "english", "here"));
    ASSERT_NE(Held(c), nullptr);

    if (c.script[0]) {
        console::GetConsole().Execute(c.script);
    } else {
        ui::UIWidget* panel = ui::GetUIMan().GetPanel(c.panel);
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(ui::GetUIMan().DeleteWidget(panel));
    }
    // At once, in the frame of the deletion: the widget dies at its end.
    ASSERT_EQ(Held(c), nullptr);
    // A second of play: the deleted widget is gone for good by its end.
    Frames(60);
    Settle();
    EXPECT_EQ(Held(c), nullptr);
    EXPECT_EQ(ui::UIWidget::GetPendingDeleteCount(), 0u);

    // The window's close asks through the quit box, over the dimmed screen;
    // its keys answer it, and the dimming goes with it.
    HWND hwnd = m_pWindow->GetHandle();
    win32::testing::FeedClose(hwnd);
    Settle();
    ASSERT_TRUE(Shown("Yesno"));
    EXPECT_EQ(Dimmed(), c.dimming);
    Popups().Navigate(0, 1, 1);  // down to "No", and press it
    Settle();
    EXPECT_FALSE(Shown("Yesno"));
    EXPECT_FALSE(Dimmed());
    EXPECT_FALSE(m_pGame->IsQuitting());

    // The menu's buttons open their popups; a popup without its panel shows
    // nothing and dims nothing.
    if (c.menu) {
        ASSERT_TRUE(ClickWidget("SETTINGS"));
        EXPECT_EQ(Shown("Settings"), c.settings);
        EXPECT_EQ(Dimmed(), c.settings && c.dimming);
        if (c.settings) {
            ASSERT_TRUE(ClickWidget("Resume"));
            EXPECT_FALSE(Shown("Settings"));
        }
        EXPECT_FALSE(Dimmed());
        ASSERT_TRUE(ClickWidget("CHANGE_USER"));
        EXPECT_TRUE(Shown("Profile"));
        EXPECT_EQ(Dimmed(), c.dimming);
        ASSERT_TRUE(ClickWidget("OkBtn"));
        EXPECT_FALSE(Shown("Profile"));
        EXPECT_FALSE(Dimmed());
    }

    // And the quit box's yes quits.
    win32::testing::FeedClose(hwnd);
    Settle();
    ASSERT_TRUE(Shown("Yesno"));
    ClickOnce("YesWidget");
    EXPECT_TRUE(m_pGame->IsQuitting());
}

INSTANTIATE_TEST_SUITE_P(
    Holders, Deleted,
    ::testing::Values(
        DeletionCase{"TheScreensPanel", "", "MainMenu", Holder::SCREEN, "", false, false, true},
        DeletionCase{"APopupsPanel", "", "Settings", Holder::POPUP, "", true, false, true},
        DeletionCase{"TheDimming", "", "PopupBackground", Holder::DIMMING, "", true, true, false},
        DeletionCase{"AButtonOfTheScreenByScript",
                     "local m = GetUIMan():GetPanel('MainMenu') m:DeleteChild(m:GetWidgetByName('HIGHSCORE'), true)",
                     "", Holder::POPUP_OPENER, "createprofile", true, true, true},
        DeletionCase{"AButtonOfAPopupByScript",
                     "local s = GetUIMan():GetPanel('Settings') s:DeleteChild(s:GetWidgetByName('Language'), true)", "",
                     Holder::POPUP_OPENER, "Language", true, true, true}),
    [](const ::testing::TestParamInfo<DeletionCase>& info) { return std::string(info.param.name); });

// The fonts made again while texts hold them (ResetFonts, as the sample's
// language choice runs it): wherever the text is - in its panel, taken out
// of it, a copy never added, a widget the game made and never added, a
// list's rows - every later use, and the put back and drawn text, works
// with the font its name stands for now. The widget is held by the console
// as `c`; the fonts are made again by a delayed script inside a frame, which
// goes on to use the text at once. Run these under AddressSanitizer.

// How the widget held as `c` came to be.
enum class Made {
    PANEL,  // loaded with its panel; the case's script takes it in hand
    CLONE,  // a copy of the main menu's title, never added
    LONE,   // made by the game's code under the main menu, never added
};

struct RefontCase {
    const char* name;
    Made made;
    const char* widget;   // the held widget's name, once it is (back) in its panel
    const char* prepare;  // at the console, before the fonts are made again
    const char* use;      // in the delayed script, right after ResetFonts
    const char* back;     // at the console afterwards: puts `c` back, and what else the case draws
};

void PrintTo(const RefontCase& c, std::ostream* os) { *os << c.name; }

// A panel with a list of BigFont rows, besides the main menu.
const char* const LIST_PANEL =
    "Panel = { Type = 'widget', Name = 'Rows', Pos = { 0, 0 }, Size = { 1, 1 }, Children = {\n"
    "  { Type = 'list', Name = 'List', Pos = { 0.1, 0.3 }, Size = { 0.8, 0.5 }, Font = 'BigFont',\n"
    "    DataFont = 'BigFont' } } }\n";

#define TAKE_OUT " c:GetParent():DeleteChild(c, false)"
#define HOLD_TITLE "c = GetUIMan():GetWidget('Title')"
#define HOLD_LIST \
    "c = GetUIMan():GetPanel('Rows'):GetListWidgetByName('List') c:InsertItem('one', 0) c:InsertItem('two', 1)"

class Refont : public ShellTest, public ::testing::WithParamInterface<RefontCase> {
protected:
    std::string Run(const std::string& text)
    {
        LuaPlus::LuaState* state = console::GetConsole().GetState();
        if (state->DoString(text.c_str()) != 0) return state->GetLastError().empty() ? "error" : state->GetLastError();
        return std::string();
    }
    // The widget's texts: its own, and a list's rows and cells.
    static std::vector<const ui::UIText*> TextsOf(ui::UIWidget* widget)
    {
        std::vector<const ui::UIText*> texts{&widget->GetTextObject()};
        if (auto* list = dynamic_cast<ui::UIListWidget*>(widget)) {
            for (int i = 0; i < list->GetListRowCount(); ++i) {
                const ui::UIListWidget::Row* row = list->GetRow(i);
                texts.push_back(&row->m_TextObject);
                for (const ui::UIListWidget::Item& cell : row->m_Cells) texts.push_back(&cell.m_TextObject);
            }
        }
        return texts;
    }
};

TEST_P(Refont, EveryTextUsesTheFontItsNameStandsForNow)
{
    const RefontCase& c = GetParam();
    WriteFile("ui/fontlist.ui", LIST_PANEL);
    ASSERT_TRUE(StartWithScreens());
    Frames(30);
    ASSERT_NE(ui::GetUIMan().AddPanel("ui/fontlist.ui"), nullptr);
    ui::UIWidget* title = ui::GetUIMan().GetWidget("Title");
    ASSERT_NE(title, nullptr);

    ui::UIWidget* held = nullptr;
    switch (c.made) {
    case Made::PANEL: held = ui::GetUIMan().GetWidget(c.widget); break;
    case Made::CLONE: held = title->Clone(); break;
    case Made::LONE:
        held = ui::GetUIMan().CreateWidgetOfType(title->GetParent(), "widget");
        held->SetPosition(math::Vec2(0.1f, 0.5f));
        held->SetSize(math::Vec2(0.8f, 0.1f));
        held->SetFont("BigFont");
        held->SetText("GAME_TITLE");
        break;
    }
    ASSERT_NE(held, nullptr);
    if (c.made != Made::PANEL) luabind::globals(console::GetConsole().GetState()->GetCState())["c"] = held;
    ASSERT_EQ(Run(c.prepare), "");

    ASSERT_EQ(Run(std::string("DelayScript(\"done = 'no' ResetFonts('scripts/fonts.lua', 'english') ") + c.use +
                  " done = 'yes'\", 0)"),
              "");
    Frames(2);
    ASSERT_EQ(ConsoleGlobal("done"), "yes");
    ASSERT_EQ(Run(c.back), "");
    // Drawn where it stands again.
    Frames(10);
    ASSERT_NE(held->GetParent(), nullptr);
    EXPECT_EQ(held->GetParent()->GetWidgetByName(c.widget), held);

    const FontManager& fonts = FontManager::Instance();
    for (const ui::UIText* text : TextsOf(held)) {
        Font* now = fonts.GetFont(text->GetFontName());
        EXPECT_EQ(text->GetFont(), now ? now : fonts.GetDefaultFont()) << text->GetFontName();
    }
    EXPECT_NE(fonts.GetFont("BigFont"), nullptr);
    EXPECT_EQ(held->GetFont(), "BigFont");
}

INSTANTIATE_TEST_SUITE_P(
    Holders, Refont,
    ::testing::Values(
        RefontCase{"ATextInItsPanel", Made::PANEL, "Title", HOLD_TITLE, "c:SelectAllText()", ""},
        // As a player's language choice can follow a script that took a text out.
        RefontCase{"ATextTakenOut", Made::PANEL, "Title", HOLD_TITLE TAKE_OUT, "c:SelectAllText()",
                   "c:RenameWidget('Title')"},
        // Put back untouched: its first use is its drawing.
        RefontCase{"ATextTakenOutThenDrawn", Made::PANEL, "Title", HOLD_TITLE TAKE_OUT, "",
                   "c:RenameWidget('Title')"},
        RefontCase{"AnEditedTextTakenOut", Made::PANEL, "Title", HOLD_TITLE " c:SetCanEdit(true)" TAKE_OUT,
                   "c:SelectAllText() c:AppendText('!')",
                   "c:RenameWidget('Title') GetUIMan():SetEditWidget(c) c:SelectAllText()"},
        RefontCase{"AListTakenOut", Made::PANEL, "List", HOLD_LIST TAKE_OUT, "c:InsertItem('three', 2)",
                   "c:RenameWidget('List')"},
        RefontCase{"ACopyNeverAdded", Made::CLONE, "TitleCopy", "", "c:SelectAllText()",
                   "c:RenameWidget('TitleCopy')"},
        RefontCase{"AWidgetNeverAdded", Made::LONE, "Made", "", "c:SelectAllText()", "c:RenameWidget('Made')"}),
    [](const ::testing::TestParamInfo<RefontCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace shelltest
