#pragma once
#include <string>
#include <vector>

#include "util/delegate.h"

namespace ui {
class UIWidget;
}

namespace gameflow {

class UIPopup;

// Called with a popup, or with none for a widget's click.
typedef Delegate<void(UIPopup*)> PopupCallback;

// The registry of the game's popups, looked up by name without regard to case.
class UIPopupManager {
public:
    // A widget whose click opens a popup.
    struct WidgetPopup {
        std::string m_PopupName;
        ui::UIWidget* m_pWidget = nullptr;
        PopupCallback m_ClickCallback;
        PopupCallback m_PopupCallback;
    };

    static UIPopupManager& Instance();

    // The popup of that name shown; null, and nothing changes, for a name
    // no popup has.
    UIPopup* ShowPopup(const std::string& name, const PopupCallback& callback, bool instant);
    // A click on the widget calls the click callback (with no popup) and
    // shows the popup. A null widget registers nothing; a widget registered
    // already keeps its first registration.
    void RegisterWidgetPopup(ui::UIWidget* widget, const std::string& popupName, const PopupCallback& clickCallback,
                             const PopupCallback& popupCallback);
    // The click callback given to registered widgets.
    void OnWidgetPopupClicked(int event, ui::UIWidget* widget);
    // Forgets the widget's registration; for a widget about to be deleted.
    void UnregisterWidget(ui::UIWidget* widget);
    const std::vector<WidgetPopup>& GetWidgetPopups() const { return m_WidgetPopups; }

    // Null when no popup of that name is registered; the miss is logged
    // only when asked.
    UIPopup* FindPopup(const std::string& name, bool logMiss) const;
    // The "Yesno" popup with the text and button texts; false when it or one
    // of its widgets is missing.
    bool ShowYesNo(const std::string& textKey, const Delegate<void()>& yes, const Delegate<void()>& no, bool flag,
                   const std::string& yesText, const std::string& noText);

private:
    UIPopupManager() = default;
    UIPopupManager(const UIPopupManager&) = delete;
    UIPopupManager& operator=(const UIPopupManager&) = delete;

    std::vector<WidgetPopup> m_WidgetPopups;
};

}  // namespace gameflow
