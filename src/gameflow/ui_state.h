#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "background/bg_scene.h"
#include "gameflow/game_state.h"
#include "gameflow/game_transition.h"
#include "gameflow/ui_popup_manager.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "ui/ui_widget.h"
#include "ui/widget_ref.h"

namespace camera {
class FbCamera;
}

namespace gameflow {

// The general screen of the game flow: UI panels over a background scene,
// an enter and an exit script run in the console's Lua state, an audio
// theme, and keyboard or pad navigation over a list of widgets. It draws
// the whole device frame itself through its camera. While it is not the
// current state its panels are hidden and its input listeners off, so only
// the current screen's scene hears the mouse and the keys.
class UIState : public GameState, public input::MouseListener, public input::KeyboardListener {
public:
    // A panel file that is not empty is loaded with its scene.
    UIState(camera::FbCamera* camera, const std::string& panelFile, const std::string& enterScript,
            const std::string& exitScript);
    ~UIState() override;

    bool OnEnter() override;
    bool OnExit() override;
    bool Tick(float dt) override;
    bool TickInTransition(float dt) override { return true; }
    // False when the camera could not begin or present the frame.
    bool Render() override;
    void Reset() override;
    void OnFocusGained() override {}
    void OnFocusLost() override {}
    std::string GetTypeName() const override { return "ui_state"; }
    void Navigate(int32_t dx, int32_t dy, int32_t action) override;
    // Between the scene's back layer and the UI.
    virtual bool PreRenderUI() { return true; }
    // After the scene's front layer, beneath the popups that show.
    virtual bool PostRenderUI() { return true; }
    // Just before the enter script.
    virtual bool PreEnterScript() { return true; }

    // The scene hears the mouse and the keys of the current screen.
    void OnButtonDown(input::MouseButton* button, const math::Vec2* pos) override;
    void OnButtonUp(input::MouseButton* button, const math::Vec2* pos) override;
    void OnButtonHeld(input::MouseButton* button, const math::Vec2* pos) override {}
    void OnMove(const math::Vec2* from, const math::Vec2* to) override;
    void OnWheel(int direction, const math::Vec2* pos) override;
    void OnKeyDown(input::KeyRecord* key) override;
    void OnKeyHeld(input::KeyRecord* key) override;

    // Loads a panel (hidden until the state is entered) and the level file
    // beside it: the panel's path with ".lua" for its extension.
    void LoadPanel(const std::string& panelFile, bool clearFirst);
    // A further panel, visible as loaded, without a scene.
    bool AddPanel(const std::string& panelFile);
    // The first widget of that name in the panels, in their order; null,
    // with an error, when no panel has one.
    ui::UIWidget* FindWidget(const std::string& name);
    void SetWidgetText(const std::string& widgetName, const std::string& text);
    void SetWidgetCallback(const std::string& widgetName, const ui::WidgetEventCallback& callback, int event);
    void AddWidgetPopup(const std::string& widgetName, const std::string& popupName,
                        const PopupCallback& clickCallback, const PopupCallback& popupCallback);
    void AddWidgetTransition(const std::string& widgetName, const std::string& targetState,
                             const std::string& secondText, const TransitionCallback& clickCallback,
                             const TransitionCallback& transitionCallback);
    void SetPanelVisible(const std::string& panelName, bool visible);
    // The audio theme started on entering; none while empty.
    void SetTheme(const std::string& theme) { m_Theme = theme; }
    const std::string& GetTheme() const { return m_Theme; }
    // Draws a running screen transition over the frame.
    void RenderTransition();

    // Navigation moves along these widgets in the order they were added.
    void AddFocusWidget(ui::UIWidget* widget) { m_FocusList.push_back(widget); }
    void ClearFocusList() { m_FocusList.clear(); }
    std::vector<ui::UIWidget*> GetFocusList() const { return std::vector<ui::UIWidget*>(m_FocusList.begin(), m_FocusList.end()); }
    int32_t GetFocusIndex() const { return m_FocusIndex; }

    camera::FbCamera* GetCamera() const { return m_pCamera; }
    // Null where a panel was deleted; RefreshActive leads each to its reload.
    const std::vector<ui::WidgetRef>& GetPanels() const { return m_Panels; }
    background::BGScene& GetScene() { return m_Scene; }
    const std::string& GetEnterScript() const { return m_EnterScript; }
    const std::string& GetExitScript() const { return m_ExitScript; }

private:
    camera::FbCamera* m_pCamera;
    std::vector<ui::WidgetRef> m_Panels;
    std::string m_EnterScript;
    std::string m_ExitScript;
    std::string m_Theme;
    background::BGScene m_Scene;
    std::vector<ui::WidgetRef> m_FocusList;
    int32_t m_FocusIndex = 0;
    // A screen without a camera says so once, not every frame.
    bool m_ReportedNoCamera = false;
};

}  // namespace gameflow
