/*
 * Carries one screen from construction to exit: built with its input off, it is shown and opened
 * to input by OnEnter, advanced by Tick, drawn by Render and closed again by OnExit. The panels
 * come from the shared UI manager and m_Panels holds only references that can turn null, so the
 * loops here test each one before use. The helpers that take a widget's name go through FindWidget
 * and change nothing when it finds none. Navigate keeps m_FocusIndex in step with the UI manager's
 * key focus, which event handlers may move too.
 */
#include "gameflow/ui_state.h"

#include "application/game_app.h"
#include "application/window_handler.h"
#include "audio/audio.h"
#include "audio/audio_manager.h"
#include "camera/abstract_camera.h"
#include "console/console.h"
#include "dd/dd_man.h"
#include "font/font_manager.h"
#include "gameflow/focus_list.h"
#include "gameflow/game_flow_manager.h"
#include "graphics/graphics_util.h"
#include "input/mouse.h"
#include "ui/ui_manager.h"
#include "util/frame_timer.h"
#include "util/log.h"
#include "vfs/vfs.h"

namespace gameflow {

UIState::UIState(camera::FbCamera* camera, const std::string& panelFile, const std::string& enterScript,
                 const std::string& exitScript)
    : m_pCamera(camera), m_EnterScript(enterScript), m_ExitScript(exitScript)
{
    // Both listeners stay off until OnEnter, so a screen built ahead of its turn takes no input
    // meant for the current one.
    input::MouseListener::Disable();
    input::KeyboardListener::Disable();
    if (!panelFile.empty()) LoadPanel(panelFile, false);
    // The scene takes one step here, with or without a panel, before the flow first calls Tick.
    m_Scene.Tick(0.1f);
}

UIState::~UIState() {}

void UIState::LoadPanel(const std::string& panelFile, bool clearFirst)
{
    // This empties only the screen's own list; no call here takes the old panels from the UI
    // manager.
    if (clearFirst) m_Panels.clear();
    ui::UIWidget* panel = ui::GetUIMan().AddPanel(panelFile);
    // Without a panel the scene is not loaded either, though the list may already have been
    // cleared.
    if (!panel) return;
    panel->SetIsVisible(false);
    m_Panels.push_back(panel);
    // For example, "ui/menu.xml" loads the level "ui/menu.lua".
    m_Scene.Load(vfs::StripExtension(panelFile) + ".lua");
}

bool UIState::AddPanel(const std::string& panelFile)
{
    // Once in m_Panels, the panel is shown by OnEnter, hidden by OnExit and searched by
    // FindWidget. The result is true even when the manager gave no panel.
    if (ui::UIWidget* panel = ui::GetUIMan().AddPanel(panelFile)) m_Panels.push_back(panel);
    return true;
}

ui::UIWidget* UIState::FindWidget(const std::string& name)
{
    for (ui::UIWidget* panel : m_Panels) {
        if (!panel) continue;
        if (ui::UIWidget* widget = panel->GetWidgetByName(name)) return widget;
    }
    LOG_MSG(util::MSG_ERROR) << "No ui Widget " << name << " exists in the panel/state " << m_Name;
    return nullptr;
}

void UIState::SetWidgetText(const std::string& widgetName, const std::string& text)
{
    if (ui::UIWidget* widget = FindWidget(widgetName)) widget->SetText(text);
}

void UIState::SetWidgetCallback(const std::string& widgetName, const ui::WidgetEventCallback& callback, int event)
{
    if (ui::UIWidget* widget = FindWidget(widgetName)) widget->SetEventCallback(event, callback);
}

void UIState::AddWidgetPopup(const std::string& widgetName, const std::string& popupName,
                             const PopupCallback& clickCallback, const PopupCallback& popupCallback)
{
    // A name not found passes null on, which the popup manager ignores, so no test is needed here.
    UIPopupManager::Instance().RegisterWidgetPopup(FindWidget(widgetName), popupName, clickCallback, popupCallback);
}

void UIState::AddWidgetTransition(const std::string& widgetName, const std::string& targetState,
                                  const std::string& secondText, const TransitionCallback& clickCallback,
                                  const TransitionCallback& transitionCallback)
{
    ui::UIWidget* widget = FindWidget(widgetName);
    if (!widget) return;
    GameFlowManager::Instance().GetTransitionManager().RegisterWidgetTransition(widget, targetState, secondText,
                                                                              clickCallback, transitionCallback);
}

void UIState::SetPanelVisible(const std::string& panelName, bool visible)
{
    // The panel is looked up in the UI manager, not in m_Panels, so this reaches panels of other
    // owners; OnExit will not hide one that this screen does not list.
    if (ui::UIWidget* panel = ui::GetUIMan().GetPanel(panelName)) panel->SetIsVisible(visible);
}

void UIState::RenderTransition() { GameFlowManager::Instance().GetTransitionManager().Render(); }

bool UIState::OnEnter()
{
    GameState::OnEnter();
    // The panels are shown before the enter script runs, so a panel the script hides stays hidden.
    for (ui::UIWidget* panel : m_Panels)
        if (panel) panel->SetIsVisible(true);
    // A screen without a theme leaves the current audio as it is.
    if (!m_Theme.empty()) audio::AudioManager::Instance().SetTheme(m_Theme, true);
    PreEnterScript();
    if (!m_EnterScript.empty()) ui::GetUIMan().ExecuteScript(m_EnterScript);
    if (m_pCamera) {
        ui::GetUIMan().SetCamera(m_pCamera);
        // Each entry puts the view back 20 units from the origin along negative z, looking at the
        // origin with y up.
        m_pCamera->LookAt(math::Vec3(0.0f, 0.0f, -20.0f), math::Vec3(0.0f, 0.0f, 0.0f), math::Vec3(0.0f, 1.0f, 0.0f));
    }
    // Input opens last, once the panels, script and camera are set up.
    input::KeyboardListener::Enable();
    input::MouseListener::Enable();
    return true;
}

bool UIState::OnExit()
{
    GameState::OnExit();
    // Input closes before the panels go and the script runs, so the scene hears nothing from a
    // screen half taken down.
    input::MouseListener::Disable();
    input::KeyboardListener::Disable();
    for (ui::UIWidget* panel : m_Panels)
        if (panel) panel->SetIsVisible(false);
    // The script runs after the panels are hidden, so a panel it shows remains visible.
    if (!m_ExitScript.empty()) ui::GetUIMan().ExecuteScript(m_ExitScript);
    return true;
}

void UIState::Reset()
{
    // With all zeros this neither goes back nor fires an event; it only gives the key focus to the
    // widget StepFocus picks.
    Navigate(0, 0, 0);
    m_Scene.Tick(0.1f);
    // Textures are made now rather than at the screen's first frame; bound,
    // not drawn, as this runs outside a frame, where the device refuses draws.
    m_Scene.PreloadTextures();
    for (ui::UIWidget* panel : m_Panels)
        if (panel) panel->PreloadImages();
}

bool UIState::Tick(float dt)
{
    GameState::Tick(dt);
    m_Scene.Tick(dt);
    // Asked after the scene's step, so an editor that opens or closes during that step counts in
    // this same frame.
    const bool editing = m_Scene.GetEditor() != nullptr;
    if (editing)
        m_Scene.ScrollWithMouse(input::Mouse::Instance().GetPosition(), util::FrameTimer::Instance().GetDelta());
    // The level editor takes the mouse from the screen's first panel.
    if (!m_Panels.empty() && m_Panels.front()) m_Panels.front()->SetIsActive(!editing);
    ui::GetUIMan().Tick(dt);
    if (m_pCamera) m_pCamera->Tick(dt);
    return true;
}

bool UIState::Render()
{
    if (!m_pCamera) {
        // Nothing to frame the device with: answering false would have the
        // flow sleep and reset the device every frame.
        if (!m_ReportedNoCamera) {
            LOG_MSG(util::MSG_ERROR) << "The screen " << m_Name << " has no camera and draws nothing";
            m_ReportedNoCamera = true;
        }
        return true;
    }
    // Leaving here is only possible before the frame has begun; past this line every path reaches
    // End and Present.
    if (!m_pCamera->Begin(true)) return false;
    Graphics* graphics = Graphics::Instance();
    if (graphics) graphics->SetDefaultRenderStates();
    m_Scene.RenderBackground(1.0f);
    PreRenderUI();
    // The old filter setting is kept so that it can be put back once the scene, panels, console
    // and queued text are drawn with filtering on.
    const bool filter = graphics && graphics->GetBilinearFilter();
    if (graphics) graphics->SetBilinearFilter(true);
    // The screen's panels lie between the layers of its scene; popups and
    // the dimming behind them cover the scene whole, its front layer too.
    ui::UIManager& ui = ui::GetUIMan();
    // Taken once and used by both UI passes, so they split the panels at the same place even if
    // PostRenderUI changes what shows.
    const ui::UIWidget* popups = UIPopupManager::Instance().GetLowestShownPanel();
    ui.RenderBelow(popups);
    m_Scene.RenderForeground(1.0f);
    PostRenderUI();
    ui.RenderFrom(popups);
    console::GetConsole().Render();
    FontManager::Instance().RenderQueue();
    if (graphics) graphics->SetBilinearFilter(filter);
    dd::DDMan::Instance().Render2D();
    // Drawn after the UI, console and text, so a transition covers them all.
    RenderTransition();
    if (g_pApp && g_pApp->GetWindowHandler()) g_pApp->GetWindowHandler()->OnRender(false);
    m_pCamera->End();
    return m_pCamera->Present();
}

void UIState::Navigate(int32_t dx, int32_t dy, int32_t action)
{
    // Going back comes first and needs no focus widget; without a back state, -1 fires no event
    // below.
    if (!m_BackState.empty() && action == -1) {
        GoBack();
        return;
    }
    ui::UIWidget* widget = StepFocus(m_FocusList, m_FocusIndex, dy);
    if (!widget) return;
    const int32_t count = static_cast<int32_t>(m_FocusList.size());
    ui::UIManager& manager = ui::GetUIMan();
    manager.SetKeyFocus(widget);
    bool moved = false;
    // Confirming acts as a mouse click on the widget; the sound plays only if FireEvent answers
    // true.
    if (action == 1 && widget->FireEvent(ui::WE_LMB_RELEASE)) audio::Audio::Instance().PlaySound("button_press", 1.0f);
    if (dx == -1 && widget->FireEvent(ui::WE_LEFT_KEY)) {
        // A handler may have passed the key focus to another widget; this notices it.
        moved = manager.GetKeyFocus() != widget;
        audio::Audio::Instance().PlaySound("button_press", 1.0f);
    }
    if (dx == 1 && widget->FireEvent(ui::WE_RIGHT_KEY)) {
        moved = manager.GetKeyFocus() != widget;
        audio::Audio::Instance().PlaySound("button_press", 1.0f);
    }
    if (!moved) return;
    ui::UIWidget* focus = manager.GetKeyFocus();
    // The index follows the focus. If a right key moves it to the widget at index 3, m_FocusIndex
    // becomes 3 and the next step up or down starts there.
    for (int32_t i = 0; focus && i < count; ++i) {
        if (m_FocusList[static_cast<size_t>(i)] == focus) {
            m_FocusIndex = i;
            return;
        }
    }
    // The focus went to nothing or to a widget outside the list, so it returns to the widget the
    // index still names.
    manager.SetKeyFocus(widget);
}

void UIState::OnButtonDown(input::MouseButton* button, const math::Vec2* pos)
{
    // Both pointers are used untested, so the caller must pass a real button and position.
    m_Scene.OnMouseDown(button->index, *pos);
}

void UIState::OnButtonUp(input::MouseButton* button, const math::Vec2* pos) { m_Scene.OnMouseUp(button->index, *pos); }

void UIState::OnMove(const math::Vec2* from, const math::Vec2* to) { m_Scene.OnMouseMove(*from, *to); }

void UIState::OnWheel(int direction, const math::Vec2* pos) { m_Scene.OnMouseWheel(direction, *pos); }

void UIState::OnKeyDown(input::KeyRecord* key) { m_Scene.OnKeyDown(key); }

void UIState::OnKeyHeld(input::KeyRecord* key) { m_Scene.OnKeyHeld(key); }

}  // namespace gameflow
