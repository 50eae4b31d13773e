/*
 * Drives one dialog panel of the UI manager through its life: loaded hidden, shown in front,
 * stepped through by keys and hidden again. Show and Hide hand the movement to UIPopupAnimations,
 * which queues movers on the panel. The queue itself is the popup's state, so IsAnimating and
 * IsHiding read it instead of a flag. Closing goes through UIPopupManager when it has a
 * background, since the manager must decide whether the dimming leaves too. Widget changes look
 * the widget up by name on each call, so they still work after Load has replaced the panel.
 */
#include "gameflow/ui_popup.h"

#include "audio/audio.h"
#include "gameflow/focus_list.h"
#include "gameflow/game_flow_manager.h"
#include "gameflow/transition_manager.h"
#include "gameflow/ui_popup_animations.h"
#include "gameflow/ui_popup_manager.h"
#include "ui/ui_manager.h"
#include "ui/ui_movers.h"
#include "util/log.h"

namespace gameflow {

// The name starts as the file path, so a popup whose panel fails to load can still be found by
// name.
UIPopup::UIPopup(const std::string& panelFile, const std::string& closeWidget)
    : m_Name(panelFile), m_File(panelFile), m_CloseWidget(closeWidget)
{
    Load(panelFile);
    if (m_pPanel) m_Name = m_pPanel->GetName();
}

UIPopup::~UIPopup() {}

// An empty argument reloads the file used last. The popup's name is not taken again from the new
// panel; only the constructor does that.
void UIPopup::Load(const std::string& panelFile)
{
    ui::UIManager& manager = ui::GetUIMan();
    if (m_pPanel) {
        manager.RemovePanel(m_pPanel, true);
        m_pPanel = nullptr;
    }
    // The focus list pointed into the old panel.
    m_FocusList.clear();
    m_FocusIndex = 0;
    if (!panelFile.empty()) m_File = panelFile;
    m_pPanel = manager.AddPanel(m_File);
    // Whatever the game adds or brings forward while the popup shows stays
    // beneath it.
    manager.SetPanelModal(m_pPanel, true);
    if (m_pPanel && !m_CloseWidget.empty()) {
        if (ui::UIWidget* close = m_pPanel->GetWidgetByName(m_CloseWidget)) {
            // The typed pointer selects the widget overload of OnCloseClicked; the bare name would
            // be ambiguous.
            void (UIPopup::*handler)(int, ui::UIWidget*) = &UIPopup::OnCloseClicked;
            close->SetClickCallback(ui::WidgetEventCallback(this, handler));
        }
    }
    // A popup waits hidden until it is shown.
    Close();
}

void UIPopup::Show(const PopupCallback&, bool instant)
{
    if (!m_pPanel) return;
    m_pPanel->SetIsVisible(true);
    m_pPanel->SetBlockAllEvents(true);
    ui::GetUIMan().PushPanelToFront(m_pPanel);
    if (instant) {
        // A hide still running would hide the panel again at its end.
        m_pPanel->DeleteMovers();
        // An earlier hide leaves the panel wherever its last move ended, possibly off screen, so
        // the position has to be reset.
        m_pPanel->SetPosition(math::Vec2(0.0f, 0.0f));
    } else {
        UIPopupAnimations& animations = UIPopupAnimations::Instance();
        animations.Play(m_pPanel, animations.GetRandomStartAnimation(), 0.0f, false, ui::MoverFinishCallback());
    }
    m_FocusIndex = 0;
}

void UIPopup::Hide(const PopupCallback&)
{
    if (!m_pPanel) return;
    // Visible, so that a popup hidden before it was ever shown still plays
    // its way out.
    m_pPanel->SetIsVisible(true);
    UIPopupAnimations& animations = UIPopupAnimations::Instance();
    // A name that names no animation hides at once as well: a typo in the
    // animation file must not leave a dialog stuck on the screen.
    if (!animations.Play(m_pPanel, animations.GetRandomEndAnimation(), 0.0f, true, ui::MoverFinishCallback()))
        m_pPanel->SetIsVisible(false);
}

// Touches neither queued movers nor the manager's background; HideAll hides the background itself.
void UIPopup::Close()
{
    if (m_pPanel) m_pPanel->SetIsVisible(false);
}

// Action and dx are handled independently, so (1, 0, 1) presses the focused widget and then sends
// it the right key. Without a focused widget nothing is sent or played.
void UIPopup::Navigate(int32_t dx, int32_t dy, int32_t action)
{
    ui::UIWidget* widget = StepFocus(m_FocusList, m_FocusIndex, dy);
    if (!widget) return;
    audio::Audio& audio = audio::Audio::Instance();
    // All entries are switched off first, so just the focused one ends up highlighted, even if the
    // mouse had lit another.
    for (ui::UIWidget* other : m_FocusList)
        if (other) other->SetCurrentState(ui::WS_MOUSE_OFF);
    widget->SetCurrentState(ui::WS_MOUSE_OVER);
    // This is the event a mouse click ends with, so handlers bound to it, such as the prompt's ok
    // button, also answer to keys.
    if (action == 1) {
        widget->FireEvent(ui::WE_LMB_RELEASE);
        audio.PlaySound("button_press", 1.0f);
    }
    if (dx == -1) {
        widget->FireEvent(ui::WE_LEFT_KEY);
        audio.PlaySound("button_rollover", 1.0f);
    } else if (dx == 1) {
        widget->FireEvent(ui::WE_RIGHT_KEY);
        audio.PlaySound("button_rollover", 1.0f);
    }
}

void UIPopup::OnCloseClicked(int, ui::UIWidget*)
{
    UIPopupManager& manager = UIPopupManager::Instance();
    if (manager.GetBackground())
        manager.HidePopup(m_Name, PopupCallback());
    else
        Hide(PopupCallback());
}

void UIPopup::OnCloseClicked(GameTransition*) { OnCloseClicked(ui::WE_LMB_RELEASE, nullptr); }

ui::UIWidget* UIPopup::GetWidget(const std::string& name) const
{
    return m_pPanel ? m_pPanel->GetWidgetByName(name) : nullptr;
}

void UIPopup::SetWidgetText(const std::string& name, const std::string& text)
{
    if (ui::UIWidget* widget = GetWidget(name)) widget->SetText(text);
}

void UIPopup::SetWidgetVisible(const std::string& name, bool visible)
{
    if (ui::UIWidget* widget = GetWidget(name)) widget->SetIsVisible(visible);
}

void UIPopup::SetWidgetActive(const std::string& name, bool active)
{
    if (ui::UIWidget* widget = GetWidget(name)) widget->SetIsActive(active);
}

// Restoring sets opaque white, not the colour the text had before. Whether the widget is active is
// left to SetWidgetActive.
void UIPopup::SetWidgetGreyed(const std::string& name, bool greyed)
{
    ui::UIWidget* widget = GetWidget(name);
    if (!widget) return;
    widget->SetIsVisible(true);
    if (greyed)
        widget->SetTextColor(0.5f, 0.5f, 0.5f, 0.5f);
    else
        widget->SetTextColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void UIPopup::SetWidgetCallback(const std::string& name, const ui::WidgetEventCallback& callback, int event)
{
    if (ui::UIWidget* widget = GetWidget(name)) widget->SetEventCallback(event, callback);
}

// A missing widget arrives at the manager as null and is dropped there without a log entry.
void UIPopup::AddWidgetPopup(const std::string& widgetName, const std::string& popupName,
                             const PopupCallback& clickCallback, const PopupCallback& popupCallback)
{
    UIPopupManager::Instance().RegisterWidgetPopup(GetWidget(widgetName), popupName, clickCallback, popupCallback);
}

void UIPopup::AddWidgetTransition(const std::string& widgetName, const std::string& targetState,
                                  const std::string& secondText, const TransitionCallback& transitionCallback)
{
    ui::UIWidget* widget = GetWidget(widgetName);
    if (!widget) {
        LOG_MSG(util::MSG_ERROR) << "No ui Widget " << widgetName << " exists in the pupup " << m_Name;
        return;
    }
    // The close handler goes in as the click callback, so the popup starts to hide before the run
    // begins; the caller's callback is left for the out transition.
    void (UIPopup::*close)(GameTransition*) = &UIPopup::OnCloseClicked;
    GameFlowManager::Instance().GetTransitionManager().RegisterWidgetTransition(
        widget, targetState, secondText, TransitionCallback(this, close), transitionCallback);
}

// A dialog that is set up anew for each use, like the yes/no box, calls this first, or its buttons
// would pile up in the list.
void UIPopup::ClearFocusList()
{
    m_FocusList.clear();
    m_FocusIndex = 0;
}

void UIPopup::AddFocusWidget(const std::string& name)
{
    if (ui::UIWidget* widget = GetWidget(name)) m_FocusList.push_back(widget);
}

bool UIPopup::IsPanelVisible() const { return m_pPanel && m_pPanel->GetIsVisible(); }

bool UIPopup::IsAnimating() const { return m_pPanel && m_pPanel->HasMovers(); }

// Play queues the hide together with the moves, so this holds from the start of the animation.
bool UIPopup::IsHiding() const { return HasUIHide(m_pPanel); }

}  // namespace gameflow
