#include "application/game_app.h"

#include "application/game_rms.h"
#include "application/window_handler.h"

GameApp* g_pApp = nullptr;

GameApp::GameApp(WindowHandler* windowHandler) : m_pWindowHandler(windowHandler) { g_pApp = this; }

GameApp::~GameApp()
{
    if (g_pApp == this) g_pApp = nullptr;
}

bool GameApp::IsPaused() const { return m_pWindowHandler && m_pWindowHandler->IsPaused(); }

bool GameApp::ResetDevice()
{
    if (m_pWindowHandler) m_pWindowHandler->ResetDevice();
    return true;
}

std::string GameApp::GetLocalizationPath(const std::string& language) const
{
    return "localization/" + language + ".bin";
}

std::string GameApp::GetDefaultLanguage() const { return "english"; }

GameRMS* GameApp::CreateRMS() { return new GameRMS(); }
