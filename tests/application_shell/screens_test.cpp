// The default screens driven as a player drives them: clicks fed through the
// window, the popups they open, and what they change in the save store, the
// audio volumes and the display.
#include "shell_fixture.h"

#include "audio/audio.h"
#include "ui/ui_checkbox.h"
#include "ui/ui_slider.h"

namespace shelltest {
namespace {

class Screens : public ShellTest {
protected:
    void AddProfiles(int count)
    {
        for (int i = 0; i < count; ++i) ASSERT_TRUE(m_pGame->GetRMS()->AddProfile(Name(i), "english", "here"));
    }
    static std::string Name(int i) { return std::string("Player") + static_cast<char>('A' + i); }
    std::string Entry(int n) { return PopupText("Profile", "ProfileEntry" + std::to_string(n)); }
    ui::UICheckBox* SettingsCheckBox(const std::string& name)
    {
        ui::UIWidget* widget = Popup("Settings")->GetWidget(name);
        return widget && widget->GetWidgetType() == ui::WT_CHECKBOX ? static_cast<ui::UICheckBox*>(widget) : nullptr;
    }
    ui::UISlider* SettingsSlider(const std::string& name)
    {
        ui::UIWidget* widget = Popup("Settings")->GetWidget(name);
        return widget && widget->GetWidgetType() == ui::WT_SLIDER ? static_cast<ui::UISlider*>(widget) : nullptr;
    }
};

TEST_F(Screens, WithoutAProfileChangingThePlayerAsksForOneAndCancelKeepsAsking)
{
    ASSERT_TRUE(StartWithScreens());
    ASSERT_EQ(m_pGame->GetRMS()->GetProfileC(), 0);
    ASSERT_TRUE(ClickWidget("CHANGE_USER"));
    EXPECT_TRUE(Shown("CreateProfile"));
    EXPECT_FALSE(Shown("Profile"));
    EXPECT_EQ(PopupText("CreateProfile", "LOC"), "Somewhere");

    ASSERT_TRUE(ClickWidget("CancelButton"));
    EXPECT_TRUE(Shown("CreateProfile")) << "a first profile must be made";

    // No name is no profile: the panel stays for another try.
    ASSERT_TRUE(ClickWidget("OKWidget"));
    EXPECT_TRUE(Shown("CreateProfile"));
    EXPECT_EQ(m_pGame->GetRMS()->GetProfileC(), 0);

    ASSERT_TRUE(ClickWidget("NAME"));
    win32::testing::FeedText(m_pWindow->GetHandle(), "Ada");
    ASSERT_TRUE(ClickWidget("OKWidget"));
    EXPECT_FALSE(Shown("CreateProfile"));
    ASSERT_EQ(m_pGame->GetRMS()->GetProfileC(), 1);
    EXPECT_EQ(m_pGame->GetRMS()->GetName(), "Ada");
    EXPECT_EQ(m_pGame->GetRMS()->GetLocation(), "Somewhere");
}

TEST_F(Screens, DeletingTheOnlyProfileAsksForANewOne)
{
    ASSERT_TRUE(StartWithScreens());
    AddProfiles(1);
    ASSERT_TRUE(ClickWidget("CHANGE_USER"));
    ASSERT_TRUE(Shown("Profile"));
    EXPECT_EQ(Entry(1), Name(0));
    EXPECT_EQ(Entry(2), "");

    ASSERT_TRUE(ClickWidget("DeleteProfile"));
    ASSERT_TRUE(Shown("Yesno"));
    EXPECT_EQ(PopupText("Yesno", "YesNoText"), "Delete this player?");
    ASSERT_TRUE(ClickWidget("YesWidget"));
    EXPECT_EQ(m_pGame->GetRMS()->GetProfileC(), 0);
    EXPECT_TRUE(Shown("CreateProfile"));
    EXPECT_FALSE(Shown("Profile"));
    EXPECT_FALSE(Shown("Yesno"));
}

TEST_F(Screens, DeletingAProfileSelectsTheNextOrTheLast)
{
    ASSERT_TRUE(StartWithScreens());
    AddProfiles(3);
    GameRMS* store = m_pGame->GetRMS();
    ASSERT_TRUE(ClickWidget("CHANGE_USER"));
    ASSERT_TRUE(ClickWidget("ProfileEntry2"));
    ASSERT_EQ(store->GetCurrentProfile(), 1);

    ASSERT_TRUE(ClickWidget("DeleteProfile"));
    ASSERT_TRUE(ClickWidget("YesWidget"));
    EXPECT_EQ(store->GetProfileC(), 2);
    EXPECT_EQ(store->GetName(), Name(2)) << "the next profile takes the deleted one's place";
    EXPECT_EQ(Entry(2), Name(2));

    ASSERT_TRUE(ClickWidget("DeleteProfile"));
    ASSERT_TRUE(ClickWidget("NoWidget"));
    EXPECT_EQ(store->GetProfileC(), 2) << "no keeps the profile";

    ASSERT_TRUE(ClickWidget("DeleteProfile"));
    ASSERT_TRUE(ClickWidget("YesWidget"));
    EXPECT_EQ(store->GetProfileC(), 1);
    EXPECT_EQ(store->GetName(), Name(0)) << "after the last one, the new last is chosen";
    EXPECT_TRUE(Shown("Profile"));

    ASSERT_TRUE(ClickWidget("OkBtn"));
    EXPECT_FALSE(Shown("Profile"));
}

// Room for one more profile opens the creation panel; a full store shows the
// prompt instead.
class NewProfile : public Screens, public ::testing::WithParamInterface<int> {};

TEST_P(NewProfile, OpensTheCreationPanelOrSaysThereAreTooMany)
{
    ASSERT_TRUE(StartWithScreens());
    AddProfiles(GetParam());
    ASSERT_TRUE(ClickWidget("CHANGE_USER"));
    ASSERT_TRUE(ClickWidget("NewProfile"));
    const bool full = GetParam() == GameRMS::MAX_PROFILES;
    EXPECT_EQ(Shown("Prompt"), full);
    EXPECT_EQ(Shown("CreateProfile"), !full);
    EXPECT_EQ(Shown("Profile"), full);
    if (full) {
        EXPECT_EQ(PopupText("Prompt", "namebox"), "Too many players");
        EXPECT_EQ(PopupText("Prompt", "messagebox"), "Delete a player before making a new one.");
        ASSERT_TRUE(ClickWidget("btn_ok"));
        EXPECT_FALSE(Shown("Prompt"));
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, NewProfile, ::testing::Values(6, 7));

TEST_F(Screens, TheProfileListScrollsAndComesBackWithinItsProfiles)
{
    ASSERT_TRUE(StartWithScreens());
    AddProfiles(5);
    GameRMS* store = m_pGame->GetRMS();
    ASSERT_TRUE(ClickWidget("CHANGE_USER"));
    EXPECT_EQ(Entry(1), Name(0));
    EXPECT_EQ(Entry(3), Name(2));
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(ClickWidget("arrowdown"));
    EXPECT_EQ(m_pGame->GetProfileListOffset(), 4) << "the last profile stays at the top";
    EXPECT_EQ(Entry(1), Name(4));
    EXPECT_EQ(Entry(2), "");

    // Two profiles go while the list is closed; the next look shows the last
    // of the three left at the top.
    ASSERT_TRUE(ClickWidget("OkBtn"));
    store->DeleteProfile(0);
    store->DeleteProfile(0);
    store->SetProfile(0);
    ASSERT_TRUE(ClickWidget("CHANGE_USER"));
    EXPECT_EQ(m_pGame->GetProfileListOffset(), 2);
    EXPECT_EQ(Entry(1), Name(4));

    ASSERT_TRUE(ClickWidget("arrowup"));
    ASSERT_TRUE(ClickWidget("arrowup"));
    ASSERT_TRUE(ClickWidget("arrowup"));
    EXPECT_EQ(m_pGame->GetProfileListOffset(), 0);
    EXPECT_EQ(Entry(1), Name(2));
}

TEST_F(Screens, AnEntrySelectsItsProfileWhateverTheCaseAndAnEmptyOneMakesANewOne)
{
    ASSERT_TRUE(StartWithScreens());
    AddProfiles(2);
    GameRMS* store = m_pGame->GetRMS();
    ASSERT_TRUE(ClickWidget("CHANGE_USER"));
    ASSERT_EQ(store->GetCurrentProfile(), 1);
    gameflow::UIPopup* list = Popup("Profile");
    ui::UIWidget* first = list->GetWidget("ProfileEntry1");
    first->SetText("PLAYERA");
    ASSERT_TRUE(ClickWidget("ProfileEntry1"));
    EXPECT_EQ(store->GetCurrentProfile(), 0);
    // The refresh shows the current profile white and the others grey.
    EXPECT_EQ(first->GetText(), Name(0));
    EXPECT_EQ(first->GetTextColor(), ui::PackColor(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(list->GetWidget("ProfileEntry2")->GetTextColor(), ui::PackColor(0.5f, 0.5f, 0.5f, 1.0f));

    ASSERT_TRUE(ClickWidget("ProfileEntry3"));
    EXPECT_TRUE(Shown("CreateProfile"));
    EXPECT_FALSE(Shown("Profile"));
}

// Two players made under one name are both in the list, and each entry
// chooses its own, scrolled or not.
TEST_F(Screens, TwoPlayersOfOneNameCanEachBeChosen)
{
    ASSERT_TRUE(StartWithScreens());
    GameRMS* store = m_pGame->GetRMS();
    for (int made = 0; made < 2; ++made) {
        ASSERT_TRUE(ClickWidget("CHANGE_USER"));
        // With a player made, the list shows first; its button makes another.
        if (made > 0) {
            ASSERT_TRUE(ClickWidget("NewProfile"));
        }
        ASSERT_TRUE(Shown("CreateProfile"));
        ASSERT_TRUE(ClickWidget("NAME"));
        win32::testing::FeedText(m_pWindow->GetHandle(), "Ali");
        ASSERT_TRUE(ClickWidget("OKWidget"));
        ASSERT_FALSE(Shown("CreateProfile"));
    }
    ASSERT_EQ(store->GetProfileC(), 2);
    ASSERT_TRUE(ClickWidget("CHANGE_USER"));
    ASSERT_EQ(Entry(1), "Ali");
    ASSERT_EQ(Entry(2), "Ali");

    ASSERT_TRUE(ClickWidget("ProfileEntry1"));
    EXPECT_EQ(store->GetCurrentProfile(), 0);
    ASSERT_TRUE(ClickWidget("ProfileEntry2"));
    EXPECT_EQ(store->GetCurrentProfile(), 1);
    gameflow::UIPopup* list = Popup("Profile");
    EXPECT_EQ(list->GetWidget("ProfileEntry2")->GetTextColor(), ui::PackColor(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(list->GetWidget("ProfileEntry1")->GetTextColor(), ui::PackColor(0.5f, 0.5f, 0.5f, 1.0f));

    // Scrolled by one, the first entry shows the second player.
    ASSERT_TRUE(ClickWidget("ProfileEntry1"));
    ASSERT_EQ(store->GetCurrentProfile(), 0);
    ASSERT_TRUE(ClickWidget("arrowdown"));
    ASSERT_TRUE(ClickWidget("ProfileEntry1"));
    EXPECT_EQ(store->GetCurrentProfile(), 1);
}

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
