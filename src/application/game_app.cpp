#include "application/game_app.h"

#include "application/window_handler.h"

// Set by the constructor; cleared when that application is destroyed, so a
// late caller finds no application instead of a freed one.
GameApp* g_pApp = nullptr;

bool GameApp::IsPaused() const { return m_pHandler && m_pHandler->IsPaused(); }
