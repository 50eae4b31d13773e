#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gameflow/ui_popup.h"
#include "ui/ui_widget.h"
#include "ui/widget_ref.h"
#include "util/delegate.h"

namespace gameflow {

// The answer of a yes/no box or a prompt: the click's event and the button.
typedef ui::WidgetEventCallback AnswerCallback;

// Every popup of the game by name (letter case ignored), the dimming
// background behind them, the widgets that open popups when clicked, and the
// two ready dialogs: the yes/no box "Yesno" and the prompt "Prompt".
//
// The list order matters: showing a popup swaps it to the head, navigation
// goes to the first visible one, and hiding one of two visible popups brings
// the other back above the background.
class UIPopupManager {
public:
    // A widget whose click opens a popup.
    struct WidgetPopup {
        std::string m_PopupName;
        ui::WidgetRef m_pWidget;
        PopupCallback m_ClickCallback;
        PopupCallback m_PopupCallback;
    };

    // The background fades in and out over this many seconds.
    static constexpr float BACKGROUND_FADE = 0.5f;

    static UIPopupManager& Instance();
    ~UIPopupManager();

    // A new popup on the panel file, hidden; a panel file or name that some
    // popup has already gives that popup, with a warning.
    UIPopup* AddPopup(const std::string& panelFile, const std::string& closeWidget);
    // The first popup whose name or panel file is the given name, letter case
    // ignored; null, silently, when there is none. Brought to the front, it
    // swaps places with the head of the list.
    UIPopup* FindPopup(const std::string& name, bool bringToFront);

    // Shows the popup above the background (which fades in with the first
    // popup); null, and nothing changes, for a name no popup has. A popup
    // without a panel shows nothing and dims nothing.
    UIPopup* ShowPopup(const std::string& name, const PopupCallback& callback, bool instant);
    // Hides a visible popup; a popup still animating stays. The background
    // fades out with the last visible popup.
    void HidePopup(const std::string& name, const PopupCallback& callback);
    // Every popup: animated, each visible one plays its way out and the
    // background fades; otherwise all vanish at once.
    void HideAll(bool animated, const PopupCallback& callback);
    // Navigation goes to the first visible popup in list order.
    void Navigate(int32_t dx, int32_t dy, int32_t action);

    // The dimming panel behind popups; only the first call loads one.
    void SetBackground(const std::string& panelFile);
    ui::UIWidget* GetBackground() const { return m_pBackground; }
    // The lowest panel, in the UI manager's order, of the popups and the
    // dimming that show; null while none shows. A screen draws the whole
    // of its scene beneath it.
    ui::UIWidget* GetLowestShownPanel() const;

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

    // The yes/no box with the message and the button texts; each answer
    // calls its callback once and hides the box. A second question replaces
    // the callbacks of the first. False, with a log line, when the "Yesno"
    // popup or one of its widgets "YesWidget", "NoWidget", "YesNoText" is
    // missing.
    bool ShowYesNo(const std::string& message, const AnswerCallback& yes, const AnswerCallback& no, bool instant,
                   const std::string& yesText, const std::string& noText);
    // The prompt with its title, message and button text ("namebox",
    // "messagebox", "btn_ok"; a widget the panel lacks is skipped); the
    // button calls the callback and hides the prompt. False, with a log line,
    // without a "Prompt" popup.
    bool ShowPrompt(const std::string& title, const std::string& message, const std::string& buttonText,
                    const AnswerCallback& ok);
    void OnYesNoClicked(int event, ui::UIWidget* widget);
    void OnPromptOk(int event, ui::UIWidget* widget);

    const std::vector<UIPopup*>& GetPopups() const { return m_Popups; }
    // Deletes every popup and registration and forgets the background, as
    // at program exit; the panels stay with the UI manager.
    void Clear();

private:
    UIPopupManager() = default;
    UIPopupManager(const UIPopupManager&) = delete;
    UIPopupManager& operator=(const UIPopupManager&) = delete;

    // Stops the background's movers and fades it out, hiding it at the end.
    void FadeOutBackground();
    // True while the background's fade-out runs, with its hide to come.
    bool IsBackgroundFadingOut() const;
    // A click on an answer button of a box still animating in or out is not
    // taken: one answer per question.
    bool IsAnswerTaken(const std::string& popupName);

    std::vector<UIPopup*> m_Popups;
    std::vector<WidgetPopup> m_WidgetPopups;
    ui::WidgetRef m_pYesWidget;
    ui::WidgetRef m_pNoWidget;
    AnswerCallback m_YesCallback;
    AnswerCallback m_NoCallback;
    AnswerCallback m_PromptCallback;
    ui::WidgetRef m_pBackground;
};

}  // namespace gameflow
