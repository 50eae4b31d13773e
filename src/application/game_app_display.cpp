// Display start-up (full screen or a window, the game area centred in the
// back buffer) and the loading screen, which draws whole frames of its own
// while content loads before the game flow runs.
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "application/game_app.h"
#include "application/window_handler.h"
#include "audio/audio.h"
#include "dd/dd_man.h"
#include "font/font.h"
#include "font/font_manager.h"
#include "graphics/graphics_util.h"
#include "ui/ui_progress.h"
#include "ui/ui_widget.h"
#include "util/log.h"
#include "win32/windows.h"

namespace {

// Half the difference, signed and clamped: a game area larger than the back
// buffer starts at 0 instead of wrapping to a huge unsigned offset.
int32_t CentreOffset(uint32_t outer, uint32_t inner)
{
    // Both sizes are widened to signed 64 bits before the subtraction, as unsigned ones would
    // wrap. An outer 1920 with an inner 1280 gives 320; an outer 800 with an inner 1024 gives
    // -112, returned as 0.
    const int64_t offset = (static_cast<int64_t>(outer) - static_cast<int64_t>(inner)) / 2;
    return offset < 0 ? 0 : static_cast<int32_t>(offset);
}

// The offset is held by the graphics object and again in two globals, so changes go through here
// to keep them equal.
void SetDrawOffsets(Graphics* graphics, int32_t x, int32_t y)
{
    graphics->SetDrawOffset(x, y);
    g_DrawOffsetX = x;
    g_DrawOffsetY = y;
}

}  // namespace

// OnStartUp calls this after the handler's own InitGraphics, and a false result ends start-up. The
// display mode is settled first, then the draw offsets, then the device is created.
bool GameApp::InitGraphics()
{
    Graphics* graphics = Graphics::Instance();
    if (!graphics || !m_pHandler) return false;
    WindowHandler& window = *m_pHandler;

    if (!m_Fullscreen) {
        uint32_t desktopW = 0, desktopH = 0, bits = 0, frameW = 0, frameH = 0;
        window.GetDesktopMode(desktopW, desktopH, bits);
        window.GetFrameSize(frameW, frameH);
        // The frame counts as well as the picture, and one side too large is enough: a 1024 wide
        // back buffer with an 8 wide frame needs 1032, which a 1024 wide desktop cannot hold.
        if (window.GetBackBufferWidth() + frameW > desktopW || window.GetBackBufferHeight() + frameH > desktopH) {
            LOG_MSG(util::MSG_WARNING)
                << "Computer unable to support windowed mode, resolution too low! Changing to fullscreen";
            m_Fullscreen = true;
        }
    }
    if (ForceFullscreen()) m_Fullscreen = true;
    // Tested last, so a refusal of full screen overrules the saved setting, the small desktop and
    // ForceFullscreen alike.
    if (!AllowFullscreen()) m_Fullscreen = false;

    if (m_Fullscreen && window.IsResolutionSwitchEnabled()) {
        unsigned w = window.GetBackBufferWidth(), h = window.GetBackBufferHeight();
        graphics->GetWidescreenSize(w, h, true);
        window.SetWidth(w);
        window.SetHeight(h);
    }
    SetDrawOffsets(graphics, CentreOffset(window.GetBackBufferWidth(), window.GetWidth()),
                   CentreOffset(window.GetBackBufferHeight(), window.GetHeight()));

    bool created = graphics->CreateDevice(window.GetBackBufferWidth(), window.GetBackBufferHeight(), m_Fullscreen,
                                          false);
    // A failed full screen gets one more try in a window, with the resolution restored and the
    // centring offsets back at 0. A failed window gets no second try.
    if (!created && m_Fullscreen) {
        LOG_MSG(util::MSG_ERROR) << "**** UNABLE TO START FULLSCREEN ****";
        LOG_MSG(util::MSG_ERROR) << "**** Forcing windowed mode ****";
        m_Fullscreen = false;
        if (window.IsResolutionChanged()) window.RestoreResolution();
        SetDrawOffsets(graphics, 0, 0);
        window.SetWidth(window.GetWidth());
        window.SetHeight(window.GetHeight());
        created = graphics->CreateDevice(window.GetBackBufferWidth(), window.GetBackBufferHeight(), false, false);
    }
    if (!created) {
        MessageBoxA(nullptr,
                    "We had a problem initializing the window. It looks like we won't be able to start the game. ",
                    "Unable to init DX8", MB_OK);
        return false;
    }

    graphics->RegisterImageFormats();
    graphics->SetBilinearFilter(graphics->GetCardClass() >= 1);
    // Passed on only now, since the checks and the fallback above may have changed the mode first
    // asked for.
    window.SetFullscreenFlag(m_Fullscreen);
    return true;
}

// On false the callers return at once without EndLoadingFrame, so nothing is drawn or presented
// while the window is inactive.
bool GameApp::BeginLoadingFrame()
{
    Graphics* graphics = Graphics::Instance();
    if (!graphics || !m_pHandler || !m_pHandler->IsActive()) return false;
    graphics->SetBilinearFilter(true);
    graphics->SetDefaultRenderStates();
    graphics->Clear(0xFFFFFFFFu, 1.0f, 0, true, true, true);
    return graphics->BeginFrame();
}

bool GameApp::EndLoadingFrame()
{
    // Queued text and 2D drawing must go out before EndFrame and Present, or they would miss this
    // frame.
    FontManager::Instance().RenderQueue();
    dd::DDMan::Instance().Render2D();
    audio::Audio::Instance().Tick(0.1f);
    if (Graphics* graphics = Graphics::Instance()) {
        graphics->EndFrame();
        graphics->Present();
        graphics->SetBilinearFilter(true);
    }
    // Loading holds up the normal tick, so window messages are pumped here; false tells the caller
    // that a quit arrived.
    if (m_pHandler) {
        m_pHandler->Idle();
        m_pHandler->PumpLoadingMessages();
        if (m_pHandler->IsQuitting()) {
            m_pHandler->Shutdown();
            return false;
        }
    }
    return true;
}

// Null when the widget is gone or is no progress bar; LoadingCallback then draws the panel without
// moving a bar.
ui::UIProgress* GameApp::GetLoadingProgress() const
{
    return dynamic_cast<ui::UIProgress*>(m_pLoadingProgress.Get());
}

bool GameApp::LoadingCallback(GameApp* app)
{
    if (!app || !app->BeginLoadingFrame()) return false;
    // Counted only once a frame has begun, so steps reported while the window is inactive do not
    // advance the bar. Step 3 of 12 sets it to 0.25.
    ++app->m_LoadingStep;
    if (ui::UIProgress* bar = app->GetLoadingProgress())
        bar->SetProgress(static_cast<float>(app->m_LoadingStep) / static_cast<float>(app->m_LoadingSteps));
    // Hidden for the UI manager's own drawing and drawn here by force, so
    // the panel only ever shows in loading frames.
    if (app->m_pLoadingPanel) {
        app->m_pLoadingPanel->SetIsVisible(false);
        app->m_pLoadingPanel->Render(true);
    }
    return app->EndLoadingFrame();
}

bool GameApp::DrawLoadingText(GameApp* app, const char* format, ...)
{
    if (!app || !app->BeginLoadingFrame()) return false;
    char text[1024];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 1023 characters plus the terminator.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);

    FontManager& fonts = FontManager::Instance();
    Font* font = fonts.GetFont("BigFont");
    if (!font) font = fonts.GetDefaultFont();
    if (font) {
        font->PrintCentered(text, math::Vec2(0.5f, 0.5f), math::Vec2(0.6f, 1.0f), 64, 0xFFFFFFFFu, false);
    }
    // Reached even when no font was found, because the frame begun above must still be ended.
    return app->EndLoadingFrame();
}
