#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gameflow/game_transition.h"
#include "ui/ui_widget.h"
#include "ui/widget_ref.h"
#include "util/delegate.h"

namespace gameflow {

class UIPopup;

// Handed to a popup's Show and Hide; called with a popup, or with none for
// the click of a widget that opens a popup.
typedef Delegate<void(UIPopup*)> PopupCallback;

// One modal dialog on one panel of the UI manager: shown and hidden with the
// popup animations, closed by its close widget, navigated by keys or pad
// along its focus list. The panel belongs to the UI manager; a popup whose
// file did not load has none, and then shows, hides and changes nothing.
class UIPopup {
public:
    // Loads the panel hidden; the popup takes the panel's name when it loads.
    UIPopup(const std::string& panelFile, const std::string& closeWidget);
    virtual ~UIPopup();

    // Visible in front of every other panel, eating the clicks that fall on
    // it, with a show animation or, instant, at once at (0, 0). The
    // callback plays no part.
    virtual void Show(const PopupCallback& callback, bool instant);
    // Plays a hide animation that hides the panel at its end, or hides the
    // panel at once when there is none to play. The callback plays no part.
    virtual void Hide(const PopupCallback& callback);
    // Hidden at once, without animation.
    virtual void Close();
    // dy moves along the focus list (wrapping at both ends), action 1
    // presses the focused widget, dx -1 and 1 send it the left and right keys.
    virtual void Navigate(int32_t dx, int32_t dy, int32_t action);

    // Replaces the held panel by a fresh load, of the given file when it is
    // not empty; the new panel starts hidden.
    void Load(const std::string& panelFile);

    // The close widget's click: through the manager when it dims the screen
    // (which ignores a popup still animating), else straight to Hide.
    void OnCloseClicked(int event, ui::UIWidget* widget);
    // The same for a widget transition's click.
    void OnCloseClicked(GameTransition* transition);

    // The panel's widget of that name at any depth; null without a panel.
    ui::UIWidget* GetWidget(const std::string& name) const;
    // These do nothing for a widget the panel lacks.
    void SetWidgetText(const std::string& name, const std::string& text);
    void SetWidgetVisible(const std::string& name, bool visible);
    void SetWidgetActive(const std::string& name, bool active);
    // Visible either way; greyed widgets get a half-transparent grey text.
    void SetWidgetGreyed(const std::string& name, bool greyed);
    void SetWidgetCallback(const std::string& name, const ui::WidgetEventCallback& callback, int event);
    // A click on the widget shows the named popup.
    void AddWidgetPopup(const std::string& widgetName, const std::string& popupName, const PopupCallback& clickCallback,
                        const PopupCallback& popupCallback);
    // A click on the widget closes this popup and starts a screen transition
    // to the target state.
    void AddWidgetTransition(const std::string& widgetName, const std::string& targetState,
                             const std::string& secondText, const TransitionCallback& transitionCallback);

    void ClearFocusList();
    // Appends the panel's widget of that name; nothing when it is missing.
    void AddFocusWidget(const std::string& name);
    std::vector<ui::UIWidget*> GetFocusList() const { return std::vector<ui::UIWidget*>(m_FocusList.begin(), m_FocusList.end()); }
    int32_t GetFocusIndex() const { return m_FocusIndex; }

    const std::string& GetName() const { return m_Name; }
    const std::string& GetFile() const { return m_File; }
    const std::string& GetCloseWidget() const { return m_CloseWidget; }
    ui::UIWidget* GetPanel() const { return m_pPanel; }
    bool IsPanelVisible() const;
    // True while the panel has movers queued: a show or hide still running.
    bool IsAnimating() const;
    // True while a hide animation runs, with the panel's hide still to come.
    bool IsHiding() const;

private:
    UIPopup(const UIPopup&) = delete;
    UIPopup& operator=(const UIPopup&) = delete;

    std::string m_Name;
    std::string m_File;
    std::string m_CloseWidget;
    ui::WidgetRef m_pPanel;
    std::vector<ui::WidgetRef> m_FocusList;
    int32_t m_FocusIndex = 0;
};

}  // namespace gameflow
