// The default screens' settings and menus driven as a player drives them:
// clicks fed through the window, the popups they open, and what they change
// in the save store, the audio volumes and the display.
#include "screens_fixture.h"

#include "audio/audio.h"

namespace shelltest {
namespace {

TEST_F(Screens, VolumeSlidersSetTheDeviceInWholeStepsAndStoreTheFraction)
{
    ASSERT_TRUE(StartWithScreens());
    ASSERT_TRUE(ClickWidget("SETTINGS"));
    ASSERT_TRUE(Shown("Settings"));
    struct Case {
        const char* slider;
        float value;
        int device;
        float stored;
    };
    const Case cases[] = {{"Music_volume2", 0.999f, 99, 99.9f}, {"Sound_volume2", 0.5f, 50, 50.0f},
                          {"Music_volume2", 0.0f, 0, 0.0f}};
    GameRMS* store = m_pGame->GetRMS();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slider);
        ui::UISlider* slider = SettingsSlider(c.slider);
        ASSERT_NE(slider, nullptr);
        // What the slider does for a drag of the player's.
        slider->SetSlider(c.value);
        slider->FireEvent(ui::WE_SLIDER_CHANGE);
        const bool music = std::string(c.slider) == "Music_volume2";
        EXPECT_EQ(music ? audio::Audio::Instance().GetMusicVolume() : audio::Audio::Instance().GetSFXVolume(),
                  c.device);
        EXPECT_NEAR(music ? store->GetMusicVolume() : store->GetSoundVolume(), c.stored, 1e-4f);
    }
}

// The volume check boxes show whether a volume is above 5.
struct VolumeCase {
    float stored;
    bool checked;
};
class VolumeBoxes : public Screens, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(VolumeBoxes, ShowAVolumeAboveFive)
{
    ASSERT_TRUE(StartWithScreens());
    m_pGame->GetRMS()->SetMusicVolume(GetParam().stored);
    m_pGame->GetRMS()->SetSoundVolume(GetParam().stored);
    ASSERT_TRUE(ClickWidget("SETTINGS"));
    EXPECT_EQ(SettingsCheckBox("Music_volume1")->IsChecked(), GetParam().checked);
    EXPECT_EQ(SettingsCheckBox("Sound_volume1")->IsChecked(), GetParam().checked);
    EXPECT_FLOAT_EQ(SettingsSlider("Music_volume2")->GetSlider(), GetParam().stored / 100.0f);
}

INSTANTIATE_TEST_SUITE_P(Volumes, VolumeBoxes,
                         ::testing::Values(VolumeCase{0.0f, false}, VolumeCase{5.0f, false}, VolumeCase{5.5f, true},
                                           VolumeCase{100.0f, true}));

TEST_F(Screens, TheFullScreenBoxSwitchesTheDisplayAndShowsItsRealState)
{
    ASSERT_TRUE(StartWithScreens());
    GameRMS* store = m_pGame->GetRMS();
    ASSERT_FALSE(m_pGame->GetFullscreen());
    ASSERT_TRUE(ClickWidget("SETTINGS"));
    EXPECT_FALSE(SettingsCheckBox("FULLSCREEN_ON")->IsChecked());

    ASSERT_TRUE(ClickWidget("FULLSCREEN_ON"));
    EXPECT_TRUE(m_pWindow->IsFullscreen());
    EXPECT_TRUE(store->IsUseFullscreenEnabled());
    EXPECT_TRUE(m_pGame->GetFullscreen());
    ASSERT_TRUE(ClickWidget("Resume"));
    ASSERT_FALSE(Shown("Settings"));
    SettingsCheckBox("FULLSCREEN_ON")->SetChecked(false);
    ASSERT_TRUE(ClickWidget("SETTINGS"));
    EXPECT_TRUE(SettingsCheckBox("FULLSCREEN_ON")->IsChecked()) << "the box shows the display as it runs";

    ASSERT_TRUE(ClickWidget("FULLSCREEN_ON"));
    EXPECT_FALSE(m_pWindow->IsFullscreen());
    EXPECT_FALSE(store->IsUseFullscreenEnabled());
    EXPECT_FALSE(m_pGame->GetFullscreen());
}

// A fresh save asks for full screen while the game keeps a window: the box
// follows the window, and every click switches the display.
TEST_F(Screens, TheFullScreenBoxFollowsTheDisplayWhenTheSaveAsksForAnotherMode)
{
    Make()->m_WithScreens = true;
    m_pGame->m_FullscreenPreference = true;
    m_pGame->m_Allow = false;
    ASSERT_TRUE(m_Initialised = m_pGame->Init());
    Settle();
    GameRMS* store = m_pGame->GetRMS();
    ASSERT_FALSE(m_pWindow->IsFullscreen());
    ASSERT_TRUE(store->IsUseFullscreenEnabled());
    ASSERT_TRUE(ClickWidget("SETTINGS"));
    EXPECT_FALSE(SettingsCheckBox("FULLSCREEN_ON")->IsChecked());

    for (const bool full : {true, false}) {
        ASSERT_TRUE(ClickWidget("FULLSCREEN_ON"));
        EXPECT_EQ(m_pWindow->IsFullscreen(), full);
        EXPECT_EQ(SettingsCheckBox("FULLSCREEN_ON")->IsChecked(), full);
        EXPECT_EQ(store->IsUseFullscreenEnabled(), full);
    }
}

TEST_F(Screens, TheHintsBoxFlipsTheStoredFlag)
{
    ASSERT_TRUE(StartWithScreens());
    GameRMS* store = m_pGame->GetRMS();
    const bool hints = store->IsHintsOn();
    ASSERT_TRUE(ClickWidget("SETTINGS"));
    EXPECT_EQ(SettingsCheckBox("HintsOn")->IsChecked(), hints);
    ASSERT_TRUE(ClickWidget("HintsOn"));
    EXPECT_EQ(store->IsHintsOn(), !hints);
    EXPECT_EQ(SettingsCheckBox("HintsOn")->IsChecked(), !hints);
}

TEST_F(Screens, CreditsComeFromTheSettingsAndGoBackToThem)
{
    ASSERT_TRUE(StartWithScreens());
    ASSERT_TRUE(ClickWidget("SETTINGS"));
    ASSERT_TRUE(ClickWidget("Credits"));
    EXPECT_EQ(gameflow::GameFlowManager::Instance().GetCurrentStateName(), "credits");
    EXPECT_FALSE(Shown("Settings"));
    ASSERT_TRUE(ClickWidget("ReturnWidget"));
    EXPECT_EQ(gameflow::GameFlowManager::Instance().GetCurrentStateName(), "MainMenu");
    EXPECT_TRUE(Shown("Settings"));
}

TEST_F(Screens, TheNewPlayerAndLanguageButtonsOpenTheirPopups)
{
    ASSERT_TRUE(StartWithScreens());
    ASSERT_TRUE(ClickWidget("HIGHSCORE"));
    EXPECT_TRUE(Shown("CreateProfile"));
    Popup("CreateProfile")->Close();
    ASSERT_TRUE(ClickWidget("SETTINGS"));
    ASSERT_TRUE(ClickWidget("Language"));
    EXPECT_TRUE(Shown("Language"));
    EXPECT_TRUE(Shown("Settings")) << "the language popup opens over the settings";

    // Choosing a language keeps the popup; its Back button leaves it for
    // the settings, which take clicks again.
    ASSERT_TRUE(ClickWidget("english"));
    EXPECT_TRUE(Shown("Language"));
    ASSERT_TRUE(ClickWidget("Back"));
    EXPECT_FALSE(Shown("Language"));
    ASSERT_TRUE(Shown("Settings"));
    ASSERT_TRUE(ClickWidget("Resume"));
    EXPECT_FALSE(Shown("Settings"));
}

TEST_F(Screens, QuitAsksFirstAndYesEndsTheGame)
{
    ASSERT_TRUE(StartWithScreens());
    ASSERT_TRUE(ClickWidget("QUIT_GAME"));
    ASSERT_TRUE(Shown("Yesno"));
    EXPECT_EQ(PopupText("Yesno", "YesNoText"), "Do you really want to quit?");
    ASSERT_TRUE(ClickWidget("NoWidget"));
    EXPECT_FALSE(m_pGame->IsQuitting());
    ASSERT_TRUE(ClickWidget("QUIT_GAME"));
    const ui::UIWidget* yes = VisibleWidget("YesWidget");
    ASSERT_NE(yes, nullptr);
    const math::Vec2 at = yes->GetPosition() + yes->GetSize() * 0.5f;
    Click(at.x, at.y);
    EXPECT_TRUE(m_pGame->IsQuitting());
}

// Closing the window asks first, as the Quit button does; the system telling
// the program to end (a WM_QUIT in its queue: the session closing, Ctrl+C in
// its terminal) quits it at the next frame without asking, since nobody may
// be there to answer.
TEST_F(Screens, ClosingTheWindowAsksButTheSystemsQuitDoesNot)
{
    ASSERT_TRUE(StartWithScreens());
    SendMessageA(m_pWindow->GetHandle(), WM_CLOSE, 0, 0);
    Settle();
    ASSERT_TRUE(Shown("Yesno"));
    ASSERT_TRUE(ClickWidget("NoWidget"));
    EXPECT_FALSE(Shown("Yesno"));
    EXPECT_FALSE(m_pGame->IsQuitting());
    PostQuitMessage(0);
    EXPECT_FALSE(Frame());
    EXPECT_TRUE(m_pGame->IsQuitting());
    EXPECT_FALSE(Shown("Yesno"));
}

TEST_F(Screens, ReturningToTheMainMenuHidesEveryPopupAtOnce)
{
    ASSERT_TRUE(StartWithScreens());
    ASSERT_TRUE(ClickWidget("SETTINGS"));
    ui::UIWidget* resume = Popup("Settings")->GetWidget("Resume");
    m_pGame->BindReturnToMainMenu(resume);
    ASSERT_TRUE(ClickWidget("Resume"));
    EXPECT_FALSE(Shown("Settings"));
    EXPECT_FALSE(gameflow::UIPopupManager::Instance().GetBackground()->IsVisible());
    EXPECT_EQ(gameflow::GameFlowManager::Instance().GetCurrentStateName(), "MainMenu");
}

// A window that would not fit on the desktop is refused with the prompt, and
// the display stays full screen.
TEST_F(Screens, WindowedModeOnADesktopTheSizeOfTheScreenShowsThePrompt)
{
    ConfigureDesktop(320, 240);
    ASSERT_TRUE(StartWithScreens());
    ASSERT_TRUE(m_pWindow->IsFullscreen()) << "the window did not fit at start-up either";
    console::GetConsole().Execute("Windowed = WindowedMode()");
    Settle();
    LuaPlus::LuaState* state = console::GetConsole().GetState();
    EXPECT_FALSE(script::ToBool(script::GetGlobal(state, "Windowed"), true));
    EXPECT_TRUE(Shown("Prompt"));
    EXPECT_EQ(PopupText("Prompt", "namebox"), "Resolution too small");
    EXPECT_EQ(PopupText("Prompt", "messagebox"), "The desktop is too small for a window of this size.");
    EXPECT_TRUE(m_pWindow->IsFullscreen());
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

// The UI's shutdown deletes the panels; the popups on them and the widgets
// bound to popups and transitions go with them, so a second game in the same
// process builds its screens afresh instead of reaching freed panels.
TEST_F(Screens, ShutdownLeavesNoPopupOrBindingBehind)
{
    ASSERT_TRUE(StartWithScreens());
    ASSERT_TRUE(ClickWidget("SETTINGS"));
    Stop();
    EXPECT_TRUE(gameflow::UIPopupManager::Instance().GetPopups().empty());
    EXPECT_TRUE(gameflow::UIPopupManager::Instance().GetWidgetPopups().empty());
    EXPECT_TRUE(gameflow::GameFlowManager::Instance().GetTransitionManager().GetWidgetTransitions().empty());

    ASSERT_TRUE(StartWithScreens());
    EXPECT_FALSE(logcap::Has("unable to double-add popup"));
    ASSERT_TRUE(ClickWidget("SETTINGS"));
    EXPECT_TRUE(Shown("Settings"));
    ASSERT_TRUE(ClickWidget("Credits"));
    EXPECT_EQ(gameflow::GameFlowManager::Instance().GetCurrentStateName(), "credits");
}

}  // namespace
}  // namespace shelltest
