// Panels and widgets deleted under the screens and popups that hold them, in
// a running game: whatever held them holds none at once, and the game goes
// on, the screen, its popups and the dimming working. Scripts typed into the
// console delete widgets of a panel (Widget:DeleteChild is their one way to
// delete); a whole panel no script call deletes, so the game's own call,
// the UI manager's DeleteWidget, does. Run these under AddressSanitizer.
#include "shell_fixture.h"

#include "gameflow/ui_state.h"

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

}  // namespace
}  // namespace shelltest
