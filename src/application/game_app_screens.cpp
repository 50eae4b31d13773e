// The ready screens a game gets from SetupStates: the main menu with its
// settings, change-user and quit buttons, bound by widget name.
#include "application/game_app.h"
#include "application/game_rms.h"
#include "application/window_handler.h"
#include "gameflow/game_flow_manager.h"
#include "gameflow/ui_popup_manager.h"
#include "gameflow/ui_state.h"
#include "ui/ui_widget.h"

namespace {

// Widget event 14: the left button released over the widget.
const int CLICK = ui::WE_LMB_RELEASE;

// The yes/no box answers with the event and the button.
void OnQuitAnswered(int, ui::UIWidget*)
{
    if (g_pApp) g_pApp->OnQuitConfirmed();
}

}  // namespace

void GameApp::SetupStates()
{
    if (!UseDefaultMainMenu()) return;
    gameflow::GameFlowManager& flow = gameflow::GameFlowManager::Instance();
    gameflow::UIState* menu = new gameflow::UIState(m_pCamera, "ui/main_menu.ui", "", "");
    if (!flow.AddState("MainMenu", menu)) return;
    // Popup names ignore letter case: this is the profile-creation popup.
    menu->AddWidgetPopup("HIGHSCORE", "createprofile", gameflow::PopupCallback(), gameflow::PopupCallback());
    menu->SetWidgetCallback("SETTINGS", ui::WidgetEventCallback(this, &GameApp::OnSettingsClicked), CLICK);
    menu->SetWidgetCallback("CHANGE_USER", ui::WidgetEventCallback(this, &GameApp::OnChangeUserClicked), CLICK);
    menu->SetWidgetCallback("QUIT_GAME", ui::WidgetEventCallback(this, &GameApp::OnQuitClicked), CLICK);
}

void GameApp::OnSettingsClicked(int, ui::UIWidget*)
{
    gameflow::UIPopupManager::Instance().ShowPopup("Settings", gameflow::PopupCallback(), false);
}

void GameApp::ShowSettings(int, ui::UIWidget*)
{
    gameflow::UIPopupManager::Instance().ShowPopup("Settings", gameflow::PopupCallback(), false);
}

void GameApp::OnChangeUserClicked(int, ui::UIWidget*)
{
    gameflow::UIPopupManager& popups = gameflow::UIPopupManager::Instance();
    if (m_pRMS && m_pRMS->GetProfileC() > 0) {
        popups.ShowPopup("Profile", gameflow::PopupCallback(), false);
    } else {
        popups.ShowPopup("CreateProfile", gameflow::PopupCallback(), false);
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

void GameApp::ReturnToMainMenu(int, ui::UIWidget*) { gameflow::GameFlowManager::Instance().GoState("MainMenu", 0.0f); }
