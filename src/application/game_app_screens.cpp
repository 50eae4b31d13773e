// The ready screens a game gets from SetupStates: the popups of the default
// panels, the main menu with its settings, change-user and quit buttons, the
// credits screen, and the settings, profile-list and profile-creation panels
// bound to the save store by widget name.
#include <cassert>

#include "application/credit_state.h"
#include "application/game_app.h"
#include "application/game_rms.h"
#include "application/window_handler.h"
#include "audio/audio.h"
#include "gameflow/game_flow_manager.h"
#include "gameflow/ui_popup.h"
#include "gameflow/ui_popup_manager.h"
#include "gameflow/ui_state.h"
#include "ui/ui_checkbox.h"
#include "ui/ui_manager.h"
#include "ui/ui_slider.h"
#include "ui/ui_widget.h"

namespace {

// Widget event 14: the left button released over the widget.
const int CLICK = ui::WE_LMB_RELEASE;
// Widget event 16: a slider's value changed.
const int SLIDER_CHANGED = ui::WE_SLIDER_CHANGE;

// The panel of a popup that loaded one; null otherwise.
ui::UIWidget* PanelOf(gameflow::UIPopup* popup) { return popup ? popup->GetPanel() : nullptr; }

ui::UICheckBox* CheckBox(ui::UIWidget* panel, const char* name)
{
    return static_cast<ui::UICheckBox*>(panel->GetWidgetByNameAndType(name, ui::WT_CHECKBOX));
}

ui::UISlider* Slider(ui::UIWidget* panel, const char* name)
{
    return static_cast<ui::UISlider*>(panel->GetWidgetByNameAndType(name, ui::WT_SLIDER));
}

// A slider's value as a volume of 0..100, or a negative value for a widget
// that is no slider.
float SliderVolume(ui::UIWidget* widget)
{
    if (!widget || widget->GetWidgetType() != ui::WT_SLIDER) return -1.0f;
    return static_cast<ui::UISlider*>(widget)->GetSlider() * 100.0f;
}

gameflow::UIPopupManager& Popups() { return gameflow::UIPopupManager::Instance(); }

// The yes/no box answers with the event and the button.
void OnQuitAnswered(int, ui::UIWidget*)
{
    if (g_pApp) g_pApp->OnQuitConfirmed();
}

}  // namespace

void GameApp::SetupStates()
{
    gameflow::UIPopupManager& popups = Popups();
    gameflow::UIPopup* settings = popups.AddPopup("ui/settings.ui", "Resume");
    // Choosing a language leaves the popup open; a "Back" widget, when the
    // panel has one, is the way out.
    popups.AddPopup("ui/language.ui", "Back");
    gameflow::UIPopup* profiles = popups.AddPopup("ui/profile.ui", "");
    gameflow::UIPopup* createProfile = popups.AddPopup("ui/createprofile.ui", "");
    popups.AddPopup("ui/prompt.ui", "btn_ok");
    popups.AddPopup("ui/yesno.ui", "");
    popups.AddPopup("ui/pause.ui", "");
    if (ui::UIWidget* gameUI = ui::GetUIMan().AddPanel("ui/gameui.ui")) gameUI->SetIsVisible(false);

    SetupSettingsPanel(settings, true);
    RefreshProfileList(profiles, true);
    SetupCreateProfilePanel(createProfile, true);

    if (!UseDefaultMainMenu()) return;
    gameflow::GameFlowManager& flow = gameflow::GameFlowManager::Instance();
    gameflow::UIState* menu = new gameflow::UIState(m_pCamera, "ui/main_menu.ui", "", "");
    if (flow.AddState("MainMenu", menu)) {
        // Popup names ignore letter case: this is the profile-creation popup.
        menu->AddWidgetPopup("HIGHSCORE", "createprofile", gameflow::PopupCallback(), gameflow::PopupCallback());
        menu->SetWidgetCallback("SETTINGS", ui::WidgetEventCallback(this, &GameApp::OnSettingsClicked), CLICK);
        menu->SetWidgetCallback("CHANGE_USER", ui::WidgetEventCallback(this, &GameApp::OnChangeUserClicked), CLICK);
        menu->SetWidgetCallback("QUIT_GAME", ui::WidgetEventCallback(this, &GameApp::OnQuitClicked), CLICK);
    }
    CreditState* credits = new CreditState(m_pCamera);
    if (flow.AddState("credits", credits)) {
        credits->AddWidgetTransition("ReturnWidget", "MainMenu", "",
                                     gameflow::TransitionCallback(this, &GameApp::ShowSettings),
                                     gameflow::TransitionCallback());
    }
}

// ---------------------------------------------------------------- main menu

void GameApp::OnSettingsClicked(int, ui::UIWidget*)
{
    if (gameflow::UIPopup* popup = Popups().ShowPopup("Settings", gameflow::PopupCallback(), false))
        SetupSettingsPanel(popup, false);
}

void GameApp::ShowSettings(gameflow::GameTransition*) { Popups().ShowPopup("Settings", gameflow::PopupCallback(), false); }

void GameApp::OnChangeUserClicked(int, ui::UIWidget*)
{
    gameflow::UIPopupManager& popups = Popups();
    if (m_pRMS && m_pRMS->GetProfileC() > 0) {
        RefreshProfileList(popups.ShowPopup("Profile", gameflow::PopupCallback(), false), false);
    } else {
        SetupCreateProfilePanel(popups.ShowPopup("CreateProfile", gameflow::PopupCallback(), false), false);
    }
}

void GameApp::OnQuitClicked(int, ui::UIWidget*)
{
    gameflow::UIPopupManager::Instance().ShowYesNo("QUIT_YES_NO", gameflow::AnswerCallback(&OnQuitAnswered),
                                                   gameflow::AnswerCallback(), false, "YES", "NO");
}

void GameApp::OnQuitConfirmed()
{
    if (m_pHandler) m_pHandler->Quit();
}

void GameApp::BindReturnToMainMenu(ui::UIWidget* widget)
{
    if (widget) widget->SetClickCallback(ui::WidgetEventCallback(this, &GameApp::ReturnToMainMenu));
}

void GameApp::ReturnToMainMenu(int, ui::UIWidget*)
{
    Popups().HideAll(false, gameflow::PopupCallback());
    gameflow::GameFlowManager::Instance().GoState("MainMenu", 0.0f);
}

// ----------------------------------------------------------------- settings

void GameApp::SetupSettingsPanel(gameflow::UIPopup* popup, bool bind)
{
    ui::UIWidget* panel = PanelOf(popup);
    if (!panel) return;
    const float music = m_pRMS ? m_pRMS->GetMusicVolume() : static_cast<float>(audio::Audio::Instance().GetMusicVolume());
    const float sound = m_pRMS ? m_pRMS->GetSoundVolume() : static_cast<float>(audio::Audio::Instance().GetSFXVolume());

    if (ui::UICheckBox* hints = CheckBox(panel, "HintsOn")) hints->SetChecked(m_pRMS && m_pRMS->IsHintsOn());
    if (ui::UICheckBox* fullscreen = CheckBox(panel, "FULLSCREEN_ON"))
        fullscreen->SetChecked(m_pHandler ? m_pHandler->IsFullscreen() : m_Fullscreen);
    if (ui::UICheckBox* musicOn = CheckBox(panel, "Music_volume1")) musicOn->SetChecked(music > 5.0f);
    if (ui::UISlider* musicSlider = Slider(panel, "Music_volume2")) {
        musicSlider->SetSlider(music / 100.0f);
        if (bind)
            musicSlider->SetEventCallback(SLIDER_CHANGED, ui::WidgetEventCallback(this, &GameApp::OnMusicVolumeChanged));
    }
    if (ui::UICheckBox* soundOn = CheckBox(panel, "Sound_volume1")) soundOn->SetChecked(sound > 5.0f);
    if (ui::UISlider* soundSlider = Slider(panel, "Sound_volume2")) {
        soundSlider->SetSlider(sound / 100.0f);
        if (bind)
            soundSlider->SetEventCallback(SLIDER_CHANGED, ui::WidgetEventCallback(this, &GameApp::OnSoundVolumeChanged));
    }
    if (!bind) return;
    if (ui::UICheckBox* fullscreen = CheckBox(panel, "FULLSCREEN_ON"))
        fullscreen->SetEventCallback(CLICK, ui::WidgetEventCallback(this, &GameApp::OnFullscreenClicked));
    if (ui::UICheckBox* hints = CheckBox(panel, "HintsOn"))
        hints->SetEventCallback(CLICK, ui::WidgetEventCallback(this, &GameApp::OnHintsClicked));
    if (popup->GetWidget("Credits")) {
        popup->AddWidgetTransition("Credits", "credits", "", gameflow::TransitionCallback());
    }
    if (popup->GetWidget("Language")) {
        popup->AddWidgetPopup("Language", "Language", gameflow::PopupCallback(),
                              gameflow::PopupCallback(this, &GameApp::OnLanguageClicked));
    }
}

void GameApp::OnHintsClicked(int, ui::UIWidget*)
{
    if (m_pRMS) m_pRMS->SetHintsOn(!m_pRMS->IsHintsOn());
}

void GameApp::OnFullscreenClicked(int, ui::UIWidget* widget)
{
    if (!widget || !m_pHandler) return;
    // The display decides, not the saved preference: a save that asks for
    // full screen in a game kept windowed would otherwise make the first
    // click a switch to the mode already shown.
    if (!m_pHandler->IsFullscreen()) {
        m_pHandler->SetFullscreen(m_pHandler->GetBackBufferWidth(), m_pHandler->GetBackBufferHeight());
    } else {
        m_pHandler->SetWindowed(m_pHandler->GetBackBufferWidth(), m_pHandler->GetBackBufferHeight());
    }
    m_Fullscreen = m_pHandler->IsFullscreen();
    if (m_pRMS) m_pRMS->SetUseFullscreenEnabled(m_Fullscreen);
    // The click has flipped the box already; it shows the display as it now
    // runs, also when the switch did not happen.
    if (widget->GetWidgetType() == ui::WT_CHECKBOX) static_cast<ui::UICheckBox*>(widget)->SetChecked(m_Fullscreen);
}

void GameApp::OnMusicVolumeChanged(int, ui::UIWidget* slider)
{
    const float volume = SliderVolume(slider);
    if (volume < 0.0f) return;
    // The device takes whole steps (cut, not rounded); the store keeps the
    // fraction.
    audio::Audio::Instance().SetMusicVolume(static_cast<int>(volume));
    if (m_pRMS) m_pRMS->SetMusicVolume(volume);
}

void GameApp::OnSoundVolumeChanged(int, ui::UIWidget* slider)
{
    const float volume = SliderVolume(slider);
    if (volume < 0.0f) return;
    audio::Audio::Instance().SetSFXVolume(static_cast<int>(volume));
    if (m_pRMS) m_pRMS->SetSoundVolume(volume);
}

void GameApp::OnLanguageClicked(gameflow::UIPopup*) {}

// ------------------------------------------------------------- profile list

void GameApp::RefreshProfileList(gameflow::UIPopup* popup, bool bind)
{
    ui::UIWidget* panel = PanelOf(popup);
    if (!panel || !m_pRMS) return;
    const int count = m_pRMS->GetProfileC();
    const int current = m_pRMS->GetCurrentProfile();
    // Profiles deleted since the last look may leave the list scrolled past
    // its end: the last profile then shows at the top.
    if (m_ProfileListOffset > 0 && m_ProfileListOffset >= count) m_ProfileListOffset = count > 0 ? count - 1 : 0;

    for (int n = 1;; ++n) {
        ui::UIWidget* entry = panel->FindWidgetByFormat("ProfileEntry%i", n);
        if (!entry) break;
        const int index = n - 1 + m_ProfileListOffset;
        if (index < count) {
            entry->SetText(m_pRMS->GetNameFromID(index));
            if (index == current) {
                entry->SetTextColor(1.0f, 1.0f, 1.0f, 1.0f);
            } else {
                entry->SetTextColor(0.5f, 0.5f, 0.5f, 1.0f);
            }
        } else {
            entry->SetText("");
        }
        if (bind) entry->SetClickCallback(ui::WidgetEventCallback(this, &GameApp::OnProfileEntryClicked));
    }
    if (!bind) return;
    popup->SetWidgetCallback("OkBtn", ui::WidgetEventCallback(this, &GameApp::OnProfileOkClicked), CLICK);
    popup->SetWidgetCallback("NewProfile", ui::WidgetEventCallback(this, &GameApp::OnNewProfileClicked), CLICK);
    popup->SetWidgetCallback("DeleteProfile", ui::WidgetEventCallback(this, &GameApp::OnDeleteProfileClicked), CLICK);
    popup->SetWidgetCallback("arrowup", ui::WidgetEventCallback(this, &GameApp::OnProfileListUp), CLICK);
    popup->SetWidgetCallback("arrowdown", ui::WidgetEventCallback(this, &GameApp::OnProfileListDown), CLICK);
}

void GameApp::OnProfileEntryClicked(int, ui::UIWidget* widget)
{
    assert(widget && "pWidget");
    if (!widget || !m_pRMS) return;
    const std::string text = widget->GetText();
    if (text.empty()) {
        SetupProfilePanel();
        return;
    }
    // An entry stands for the profile at its place in the list, as the
    // refresh filled it: names may repeat (the store takes any name, from a
    // script or a save made before), and by name a second "Ali" could never
    // be chosen.
    gameflow::UIPopup* popup = Popups().FindPopup("Profile", false);
    ui::UIWidget* panel = PanelOf(popup);
    if (!panel) return;
    for (int n = 1;; ++n) {
        ui::UIWidget* entry = panel->FindWidgetByFormat("ProfileEntry%i", n);
        if (!entry) return;
        if (entry != widget) continue;
        const int index = n - 1 + m_ProfileListOffset;
        if (index >= m_pRMS->GetProfileC()) return;
        m_pRMS->SetProfile(index);
        RefreshProfileList(popup, false);
        return;
    }
}

void GameApp::OnProfileOkClicked(int, ui::UIWidget*)
{
    if (m_pRMS && m_pRMS->GetProfileC() > 0) Popups().HidePopup("Profile", gameflow::PopupCallback());
}

void GameApp::OnNewProfileClicked(int, ui::UIWidget*) { SetupProfilePanel(); }

void GameApp::OnDeleteProfileClicked(int, ui::UIWidget*)
{
    if (!m_pRMS || !m_pRMS->ProfileValid()) return;
    Popups().ShowYesNo("CONFIRM_DELETE_PROFILE", ui::WidgetEventCallback(this, &GameApp::OnDeleteProfileConfirmed),
                       ui::WidgetEventCallback(), false, "YES", "NO");
}

void GameApp::OnDeleteProfileConfirmed(int, ui::UIWidget*)
{
    if (!m_pRMS || !m_pRMS->ProfileValid()) return;
    const int index = m_pRMS->GetCurrentProfile();
    m_pRMS->DeleteProfile(index);
    const int count = m_pRMS->GetProfileC();
    if (index < count) {
        m_pRMS->SetProfile(index);
    } else if (count > 0) {
        m_pRMS->SetProfile(count - 1);
    } else {
        // The last profile is gone: a new one must be made before play.
        gameflow::UIPopupManager& popups = Popups();
        SetupCreateProfilePanel(popups.ShowPopup("CreateProfile", gameflow::PopupCallback(), false), false);
        popups.HidePopup("Profile", gameflow::PopupCallback());
        return;
    }
    RefreshProfileList(Popups().FindPopup("Profile", false), false);
}

void GameApp::OnProfileListUp(int, ui::UIWidget*)
{
    if (m_ProfileListOffset < 1) return;
    --m_ProfileListOffset;
    RefreshProfileList(Popups().FindPopup("Profile", false), false);
}

void GameApp::OnProfileListDown(int, ui::UIWidget*)
{
    if (!m_pRMS || m_ProfileListOffset >= m_pRMS->GetProfileC() - 1) return;
    ++m_ProfileListOffset;
    RefreshProfileList(Popups().FindPopup("Profile", false), false);
}

void GameApp::SetupProfilePanel()
{
    gameflow::UIPopupManager& popups = Popups();
    if (m_pRMS && m_pRMS->GetProfileC() < GameRMS::MAX_PROFILES) {
        if (gameflow::UIPopup* popup = popups.ShowPopup("CreateProfile", gameflow::PopupCallback(), false))
            SetupCreateProfilePanel(popup, false);
        popups.HidePopup("Profile", gameflow::PopupCallback());
    } else {
        popups.ShowPrompt("TOO_MANY_PROFILES", "TOO_MANY_PROFILES_TXT", "OK", ui::WidgetEventCallback());
    }
}

// --------------------------------------------------------- profile creation

void GameApp::SetupCreateProfilePanel(gameflow::UIPopup* popup, bool bind)
{
    ui::UIWidget* panel = PanelOf(popup);
    if (!panel) return;
    if (popup->IsPanelVisible()) {
        ui::UIManager& ui = ui::GetUIMan();
        if (ui::UIWidget* name = panel->GetWidgetByName("NAME")) {
            name->SetCanEdit(true);
            name->SetText("");
            ui.SetFocus(name);
            ui.SetEditWidget(name);
        }
        // Not editable while the text is set, so the key is shown as its
        // translation; editable again for the player.
        if (ui::UIWidget* location = panel->GetWidgetByName("LOC")) {
            location->SetCanEdit(false);
            location->SetText("DEFAULT_LOC");
            location->SetCanEdit(true);
        }
    }
    if (!bind) return;
    popup->SetWidgetCallback("OKWidget", ui::WidgetEventCallback(this, &GameApp::OnCreateProfileOk), CLICK);
    popup->SetWidgetCallback("CancelButton", ui::WidgetEventCallback(this, &GameApp::OnCreateProfileCancel), CLICK);
}

void GameApp::OnCreateProfileOk(int, ui::UIWidget*)
{
    gameflow::UIPopup* popup = Popups().FindPopup("CreateProfile", false);
    if (!popup || !m_pRMS || m_pRMS->GetProfileC() >= GameRMS::MAX_PROFILES) return;
    const ui::UIWidget* nameWidget = popup->GetWidget("NAME");
    const ui::UIWidget* locationWidget = popup->GetWidget("LOC");
    const std::string name = nameWidget ? nameWidget->GetText() : std::string();
    const std::string location = locationWidget ? locationWidget->GetText() : std::string();
    // An unusable name leaves the popup open for another try.
    if (!m_pRMS->IsValidProfileName(name)) return;
    if (m_pRMS->AddProfile(name, m_pRMS->GetLanguage(), location))
        Popups().HidePopup("CreateProfile", gameflow::PopupCallback());
}

void GameApp::OnCreateProfileCancel(int, ui::UIWidget*)
{
    // With no profile at all the popup stays: one must be made.
    if (m_pRMS && m_pRMS->GetProfileC() > 0) Popups().HidePopup("CreateProfile", gameflow::PopupCallback());
}
