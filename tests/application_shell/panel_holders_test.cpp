// Panels deleted under the screens, popups and the loading screen that hold
// them, in a running game: "GetUIMan():RefreshActive()" typed into the
// console with and without a popup open (run these under AddressSanitizer),
// and a script deleting the loading bar.
#include "shell_fixture.h"

#include "application/credit_state.h"
#include "gameflow/ui_state.h"
#include "ui/ui_progress.h"

namespace shelltest {
namespace {

struct RefreshCase {
    const char* name;
    const char* popup;     // the popup open at the refresh; empty for none
    const char* opener;    // the main menu's button that opens it
    const char* closer;    // the popup's button that closes it
    const char* box;       // the popup's box, where the game writes its texts
    bool closing;          // the refresh comes while the popup plays its way out
};

class Refresh : public ShellTest, public ::testing::WithParamInterface<RefreshCase> {
protected:
    static constexpr int W = 320;
    static constexpr int H = 240;

    static gameflow::UIPopupManager& Popups() { return gameflow::UIPopupManager::Instance(); }
    static bool Dimmed()
    {
        const ui::UIWidget* dim = Popups().GetBackground();
        return dim && dim->IsVisible();
    }
    // Inside the widget's rectangle, in pixels of the 320 x 240 game.
    static bool InBox(const ui::UIWidget* box, int x, int y)
    {
        if (!box) return false;
        const math::Vec2 p(static_cast<float>(x) / W, static_cast<float>(y) / H);
        const math::Vec2 a = box->GetPosition(), b = a + box->GetSize();
        return p.x >= a.x && p.x < b.x && p.y >= a.y && p.y < b.y;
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
    // The pointer rests where no widget of the menu or a popup lies, so no
    // button draws its hover image in the pictures.
    void ParkPointer()
    {
        win32::testing::FeedMouseMove(m_pWindow->GetHandle(), 2, 2);
        Settle();
    }
};

TEST_P(Refresh, LeavesTheScreenItsPopupsAndTheDimmingWorkingAsBefore)
{
    const RefreshCase& c = GetParam();
    ASSERT_TRUE(StartWithScreens());
    // With a player, the new-player popup may be left by its cancel button.
    ASSERT_TRUE(m_pGame->GetRMS()->AddProfile("Ada", "english", "here"));
    const std::string popup = c.popup;
    if (!popup.empty()) {
        // Opened by the button's click event rather than the pointer, which
        // would leave the button under the popup drawn as hovered.
        ui::UIWidget* opener = VisibleWidget(c.opener);
        ASSERT_NE(opener, nullptr);
        opener->FireEvent(ui::WE_LMB_RELEASE);
        Settle();
        ASSERT_TRUE(Shown(popup));
    }
    ParkPointer();
    const std::vector<uint32_t> before = Picture();
    if (c.closing) {
        // The close button's click, and the refresh while the popup and the
        // dimming are still on their way out.
        ClickOnce(c.closer);
        ASSERT_TRUE(Popup(popup)->IsHiding());
    }

    console::GetConsole().Execute("GetUIMan():RefreshActive()");
    Settle();
    ParkPointer();

    // The screen keeps its panel and drives the one loaded again.
    auto* menu = static_cast<gameflow::UIState*>(gameflow::GameFlowManager::Instance().GetCurrentState());
    ASSERT_NE(menu, nullptr);
    ASSERT_FALSE(menu->GetPanels().empty());
    const ui::UIWidget* front = menu->GetPanels().front();
    EXPECT_EQ(front, ui::GetUIMan().GetPanel("MainMenu"));
    EXPECT_EQ(Popups().GetBackground(), ui::GetUIMan().GetPanel("PopupBackground"));
    if (c.closing) {
        EXPECT_FALSE(Shown(popup));
        EXPECT_FALSE(Dimmed());
    } else {
        EXPECT_EQ(Shown(popup), !popup.empty());
        EXPECT_EQ(Dimmed(), !popup.empty());
        // What the game wrote into the popup's widgets (the question, the
        // check boxes) comes from the file again; the rest of the picture
        // is the same: the screen, the dimming over it and the popup's box.
        const ui::UIWidget* box = c.box[0] ? VisibleWidget(c.box) : nullptr;
        if (c.box[0]) {
            ASSERT_NE(box, nullptr);
        }
        const std::vector<uint32_t> after = Picture();
        ASSERT_EQ(after.size(), before.size());
        int differ = 0;
        for (size_t i = 0; i < after.size(); ++i) {
            const int x = static_cast<int>(i % W), y = static_cast<int>(i / W);
            if (InBox(box, x, y)) continue;
            differ += after[i] != before[i];
        }
        EXPECT_EQ(differ, 0) << "pixels outside the popup's box";
        if (box) {
            const math::Vec2 corner = box->GetPosition() + math::Vec2(0.01f, box->GetSize().y - 0.01f);
            const size_t at = static_cast<size_t>(corner.y * H) * W + static_cast<size_t>(corner.x * W);
            EXPECT_EQ(after[at], before[at]) << "the popup's box";
        }
    }

    // The popup still closes by its button and takes the dimming with it.
    if (!popup.empty() && !c.closing) {
        ASSERT_TRUE(ClickWidget(c.closer));
        EXPECT_FALSE(Shown(popup));
        EXPECT_FALSE(Dimmed());
        EXPECT_FALSE(m_pGame->IsQuitting());
    }
    // The menu's buttons open their popups over the dimmed screen again.
    ASSERT_TRUE(ClickWidget("SETTINGS"));
    EXPECT_TRUE(Shown("Settings"));
    EXPECT_TRUE(Dimmed());
    ASSERT_TRUE(ClickWidget("Resume"));
    EXPECT_FALSE(Shown("Settings"));
    EXPECT_FALSE(Dimmed());

    // The quit box answers through its buttons and its keys alike.
    ASSERT_TRUE(ClickWidget("QUIT_GAME"));
    ASSERT_TRUE(Shown("Yesno"));
    Popups().Navigate(0, 1, 1);  // down to "No", and press it
    Settle();
    EXPECT_FALSE(Shown("Yesno"));
    EXPECT_FALSE(m_pGame->IsQuitting());
    ASSERT_TRUE(ClickWidget("QUIT_GAME"));
    ClickOnce("YesWidget");
    EXPECT_TRUE(m_pGame->IsQuitting());
}

INSTANTIATE_TEST_SUITE_P(
    Popups, Refresh,
    ::testing::Values(RefreshCase{"NoPopup", "", "", "", "", false},
                      RefreshCase{"Settings", "Settings", "SETTINGS", "Resume", "SettingsBox", false},
                      RefreshCase{"QuitBox", "Yesno", "QUIT_GAME", "NoWidget", "YesnoBox", false},
                      RefreshCase{"NewPlayer", "CreateProfile", "HIGHSCORE", "CancelButton", "CreateProfileBox", false},
                      RefreshCase{"SettingsClosing", "Settings", "SETTINGS", "Resume", "", true}),
    [](const ::testing::TestParamInfo<RefreshCase>& info) { return std::string(info.param.name); });

// The credits screen scrolls its rows on: they are the rows of the panel
// loaded again.
TEST_F(ShellTest, RefreshOnTheCreditsScreen)
{
    ASSERT_TRUE(StartWithScreens());
    gameflow::GameFlowManager& flow = gameflow::GameFlowManager::Instance();
    flow.GoState("credits", 0.0f);
    Settle();
    ASSERT_EQ(flow.GetCurrentStateName(), "credits");
    Frames(10);
    console::GetConsole().Execute("GetUIMan():RefreshActive()");
    Frames(10);
    auto* credits = static_cast<CreditState*>(flow.GetCurrentState());
    ui::UIWidget* panel = ui::GetUIMan().GetPanel("Credits");
    ASSERT_NE(panel, nullptr);
    for (int k = 0; k < CreditState::ROW_COUNT; ++k) {
        const ui::UIWidget* row = credits->GetRow(k).m_pWidget;
        EXPECT_EQ(row, panel->FindWidgetByFormat("Credits%i", k)) << k;
    }
    const float y = panel->GetWidgetByName("Credits0")->GetPosition().y;
    Frames(10);
    EXPECT_LT(panel->GetWidgetByName("Credits0")->GetPosition().y, y) << "the rows move up";
}

// The frame in the back buffer: its pixels that differ from the backdrop
// where the bar was (x 0.2 to 0.8, y 0.55 to 0.6), or -1 when the backdrop
// itself is not there.
int BarPixels()
{
    std::vector<uint32_t> pixels;
    UINT w = 0, h = 0;
    EXPECT_TRUE(
        d3d8::ReadBackBuffer(static_cast<IDirect3DDevice8*>(Graphics::Instance()->GetDevice()), pixels, &w, &h));
    if (pixels.size() != size_t(w) * h || w == 0) return -1;
    const uint32_t backdrop = pixels[static_cast<size_t>(h * 0.575f) * w + w / 10];
    if ((backdrop & 0xFFFFFFu) != 0x0C1228u) return -1;
    int bar = 0;
    for (UINT y = h * 55 / 100; y < h * 60 / 100; ++y)
        for (UINT x = w * 2 / 10; x < w * 8 / 10; ++x) bar += pixels[size_t(y) * w + x] != backdrop;
    return bar;
}

// A script deletes the loading screen's bar (the game's ReloadGame, at
// start-up); the loading screen lets go of it at once, and every loading
// frame after it, at start-up and any time later, shows the panel's backdrop
// where the bar was.
TEST_F(ShellTest, ALoadingBarDeletedByAScriptIsNoLongerDrawn)
{
    AppendFile("scripts/console.lua",
               "function ReloadGame()\n"
               "   local loading = GetUIMan():GetPanel('Loading')\n"
               "   loading:DeleteChild(loading:GetWidgetByName('LoadingProgress'), true)\n"
               "end\n");
    Make()->m_WithScreens = true;
    const int32_t startFrames = Graphics::Instance() ? Graphics::Instance()->GetFrameCount() : 0;
    ASSERT_TRUE(m_pGame->Init());
    // The start-up's loads after the script drew their loading frames; the
    // last is still in the back buffer.
    ASSERT_GT(Graphics::Instance()->GetFrameCount(), startFrames);
    EXPECT_EQ(BarPixels(), 0) << "the start-up's last loading frame";
    // The bar is still waiting for the end of the frame to die; the loading
    // screen holds it no more.
    ASSERT_EQ(m_pGame->GetLoadingProgress(), nullptr);
    ASSERT_NE(m_pGame->GetLoadingPanel(), nullptr);

    // A second of play: the deleted bar is gone for good by its end.
    Frames(60);
    EXPECT_EQ(ui::UIWidget::GetPendingDeleteCount(), 0u);
    const int32_t step = m_pGame->GetLoadingStep();
    const int32_t frames = Graphics::Instance()->GetFrameCount();
    // Any load now reports a step: one loading frame, without the bar.
    console::GetConsole().Execute("GetUIMan():AddPanel('ui/pause.ui')");
    EXPECT_EQ(m_pGame->GetLoadingStep(), step + 1);
    ASSERT_EQ(Graphics::Instance()->GetFrameCount(), frames + 1);
    EXPECT_EQ(BarPixels(), 0) << "a loading frame after a second of play";
}

}  // namespace
}  // namespace shelltest
