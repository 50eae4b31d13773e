#include "gameflow/ui_popup_manager.h"

#include <utility>

#include "ui/ui_manager.h"
#include "ui/ui_movers.h"
#include "ui/ui_widget.h"
#include "util/log.h"
#include "win32/crt.h"

namespace gameflow {

namespace {

bool SameName(const std::string& a, const std::string& b) { return _stricmp(a.c_str(), b.c_str()) == 0; }

}  // namespace

UIPopupManager& UIPopupManager::Instance()
{
    static UIPopupManager s_Manager;
    return s_Manager;
}

UIPopupManager::~UIPopupManager() { Clear(); }

void UIPopupManager::Clear()
{
    for (UIPopup* popup : m_Popups) delete popup;
    m_Popups.clear();
    m_WidgetPopups.clear();
    m_pYesWidget = nullptr;
    m_pNoWidget = nullptr;
    m_YesCallback.Clear();
    m_NoCallback.Clear();
    m_PromptCallback.Clear();
    m_pBackground = nullptr;
}

UIPopup* UIPopupManager::AddPopup(const std::string& panelFile, const std::string& closeWidget)
{
    if (UIPopup* existing = FindPopup(panelFile, false)) {
        LOG_MSG(util::MSG_WARNING) << "unable to double-add popup " << panelFile;
        return existing;
    }
    UIPopup* popup = new UIPopup(panelFile, closeWidget);
    m_Popups.push_back(popup);
    return popup;
}

UIPopup* UIPopupManager::FindPopup(const std::string& name, bool bringToFront)
{
    for (size_t i = 0; i < m_Popups.size(); ++i) {
        UIPopup* popup = m_Popups[i];
        if (!SameName(popup->GetName(), name) && !SameName(popup->GetFile(), name)) continue;
        // A swap, not a move: the former head takes the popup's old place.
        if (bringToFront && m_Popups.size() > 1) std::swap(m_Popups[0], m_Popups[i]);
        return popup;
    }
    return nullptr;
}

UIPopup* UIPopupManager::ShowPopup(const std::string& name, const PopupCallback& callback, bool instant)
{
    UIPopup* popup = FindPopup(name, true);
    if (!popup) return nullptr;
    // A popup without a panel (its file did not load, or the panel was
    // deleted) shows nothing: a dimming shown for it would stay on the
    // screen with no popup whose close takes it away.
    if (!popup->GetPanel()) return popup;
    if (m_pBackground) {
        if (!m_pBackground->GetIsVisible() || IsBackgroundFadingOut()) {
            // A background on its way out turns back from where its fade
            // has got to; its hide at the end must not come.
            const float alpha = m_pBackground->GetIsVisible() ? ui::UnpackColor(m_pBackground->GetColor()).w : 0.0f;
            m_pBackground->DeleteMovers();
            m_pBackground->SetIsVisible(true);
            if (instant) {
                m_pBackground->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
            } else {
                m_pBackground->SetColor(1.0f, 1.0f, 1.0f, alpha);
                AddUIXFade(m_pBackground, 0.0f, BACKGROUND_FADE, math::Vec2(alpha, 1.0f), "");
            }
        }
        // The background goes directly beneath the newest popup, which
        // Show pushes in front of it.
        ui::GetUIMan().PushPanelToFront(m_pBackground);
    }
    popup->Show(callback, instant);
    return popup;
}

void UIPopupManager::HidePopup(const std::string& name, const PopupCallback& callback)
{
    UIPopup* popup = FindPopup(name, false);
    // A hide asked for while the popup still animates in or out is ignored.
    if (!popup || !popup->IsPanelVisible() || popup->IsAnimating()) return;
    if (m_pBackground && m_pBackground->GetIsVisible()) {
        UIPopup* firstVisible = nullptr;
        UIPopup* nextVisible = nullptr;
        int visible = 0;
        // A popup already on its way out does not count: were it to, the
        // last one hidden after it would leave the background on screen.
        for (UIPopup* other : m_Popups) {
            if (!other->IsPanelVisible() || other->IsHiding()) continue;
            ++visible;
            if (!firstVisible)
                firstVisible = other;
            else if (firstVisible == popup && !nextVisible)
                nextVisible = other;
        }
        if (visible > 1) {
            // The popup leaves on top while the one behind it comes back
            // above the background.
            if (nextVisible) {
                ui::UIManager& manager = ui::GetUIMan();
                manager.PushPanelToFront(m_pBackground);
                manager.PushPanelToFront(nextVisible->GetPanel());
                manager.PushPanelToFront(popup->GetPanel());
            }
        } else {
            FadeOutBackground();
        }
    }
    popup->Hide(callback);
}

bool UIPopupManager::IsBackgroundFadingOut() const { return HasUIHide(m_pBackground); }

void UIPopupManager::FadeOutBackground()
{
    // The background's movers are dropped rather than stopped throughout:
    // a stopped hide of the UI would still hide it at its turn.
    m_pBackground->DeleteMovers();
    m_pBackground->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    AddUIXFade(m_pBackground, 0.0f, BACKGROUND_FADE, math::Vec2(1.0f, 0.0f), "");
    AddUIHide(m_pBackground);
}

void UIPopupManager::HideAll(bool animated, const PopupCallback& callback)
{
    // A copy: a popup's hide may show or add popups.
    const std::vector<UIPopup*> popups = m_Popups;
    if (animated) {
        // Only what is on screen plays its way out: a hide shows the panel
        // for its animation, and dialogs the player never opened must not
        // fly across the screen.
        for (UIPopup* popup : popups)
            if (popup->IsPanelVisible()) popup->Hide(callback);
        if (m_pBackground && m_pBackground->GetIsVisible()) FadeOutBackground();
        return;
    }
    for (UIPopup* popup : popups) popup->Close();
    if (m_pBackground) {
        m_pBackground->DeleteMovers();
        m_pBackground->SetIsVisible(false);
    }
}

void UIPopupManager::Navigate(int32_t dx, int32_t dy, int32_t action)
{
    for (UIPopup* popup : m_Popups) {
        if (!popup->IsPanelVisible()) continue;
        popup->Navigate(dx, dy, action);
        return;
    }
}

void UIPopupManager::SetBackground(const std::string& panelFile)
{
    if (m_pBackground) return;
    ui::UIManager& manager = ui::GetUIMan();
    m_pBackground = manager.AddPanel(panelFile);
    if (!m_pBackground) return;
    m_pBackground->SetIsVisible(false);
    // What comes to the front while popups show goes beneath the dimming
    // as well, not between it and the popups.
    manager.SetPanelModal(m_pBackground, true);
}

ui::UIWidget* UIPopupManager::GetLowestShownPanel() const
{
    for (ui::UIWidget* panel : ui::GetUIMan().GetPanels()) {
        if (!panel->GetIsVisible()) continue;
        if (panel == m_pBackground) return panel;
        for (const UIPopup* popup : m_Popups)
            if (popup->GetPanel() == panel) return panel;
    }
    return nullptr;
}

void UIPopupManager::RegisterWidgetPopup(ui::UIWidget* widget, const std::string& popupName,
                                         const PopupCallback& clickCallback, const PopupCallback& popupCallback)
{
    if (!widget) return;
    for (const WidgetPopup& registered : m_WidgetPopups) {
        if (registered.m_pWidget == widget) {
            LOG_MSG(util::MSG_ERROR) << "There's already a popup registered for " << widget->GetName();
            return;
        }
    }
    WidgetPopup registration;
    registration.m_PopupName = popupName;
    registration.m_pWidget = widget;
    registration.m_ClickCallback = clickCallback;
    registration.m_PopupCallback = popupCallback;
    m_WidgetPopups.push_back(registration);
    widget->SetClickCallback(ui::WidgetEventCallback(this, &UIPopupManager::OnWidgetPopupClicked));
}

void UIPopupManager::OnWidgetPopupClicked(int, ui::UIWidget* widget)
{
    for (const WidgetPopup& registered : m_WidgetPopups) {
        if (registered.m_pWidget != widget) continue;
        // A copy: the click callback may register further widgets.
        const WidgetPopup registration = registered;
        if (registration.m_ClickCallback.IsBound()) registration.m_ClickCallback(nullptr);
        ShowPopup(registration.m_PopupName, registration.m_PopupCallback, false);
        return;
    }
}

void UIPopupManager::UnregisterWidget(ui::UIWidget* widget)
{
    for (size_t i = 0; i < m_WidgetPopups.size(); ++i) {
        if (m_WidgetPopups[i].m_pWidget == widget) {
            m_WidgetPopups.erase(m_WidgetPopups.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

bool UIPopupManager::ShowYesNo(const std::string& message, const AnswerCallback& yes, const AnswerCallback& no,
                               bool instant, const std::string& yesText, const std::string& noText)
{
    UIPopup* popup = FindPopup("Yesno", false);
    if (!popup || !popup->GetPanel()) {
        LOG_MSG(util::MSG_ERROR) << "No valid yes/no box created!";
        return false;
    }
    ui::UIWidget* noWidget = popup->GetWidget("NoWidget");
    ui::UIWidget* yesWidget = popup->GetWidget("YesWidget");
    ui::UIWidget* text = popup->GetWidget("YesNoText");
    if (!noWidget || !yesWidget || !text) {
        LOG_MSG(util::MSG_ERROR) << "The Yes/No box is missing required widgets!";
        return false;
    }
    m_pNoWidget = noWidget;
    m_pYesWidget = yesWidget;
    noWidget->SetText(noText);
    yesWidget->SetText(yesText);
    noWidget->SetClickCallback(ui::WidgetEventCallback(this, &UIPopupManager::OnYesNoClicked));
    yesWidget->SetClickCallback(ui::WidgetEventCallback(this, &UIPopupManager::OnYesNoClicked));
    m_YesCallback = yes;
    m_NoCallback = no;
    text->SetText(message);
    popup->ClearFocusList();
    popup->AddFocusWidget("YesWidget");
    popup->AddFocusWidget("NoWidget");
    ShowPopup("YesNo", PopupCallback(), instant);
    return true;
}

bool UIPopupManager::IsAnswerTaken(const std::string& popupName)
{
    UIPopup* popup = FindPopup(popupName, false);
    return popup && popup->IsAnimating();
}

void UIPopupManager::OnYesNoClicked(int event, ui::UIWidget* widget)
{
    // A yes clicked while the box still slides in would otherwise answer
    // now and again once the ignored hide let the box stay.
    if (IsAnswerTaken("YesNo")) return;
    // Copies: the answer may ask the next question, which replaces them.
    const AnswerCallback yes = m_YesCallback;
    const AnswerCallback no = m_NoCallback;
    if (widget && widget == m_pYesWidget && yes.IsBound())
        yes(event, widget);
    else if (widget && widget == m_pNoWidget && no.IsBound())
        no(event, widget);
    HidePopup("YesNo", PopupCallback());
}

bool UIPopupManager::ShowPrompt(const std::string& title, const std::string& message, const std::string& buttonText,
                                const AnswerCallback& ok)
{
    UIPopup* popup = FindPopup("Prompt", false);
    if (!popup || !popup->GetPanel()) {
        LOG_MSG(util::MSG_ERROR) << "No valid prompt box created!";
        return false;
    }
    popup->SetWidgetText("namebox", title);
    popup->SetWidgetText("messagebox", message);
    popup->SetWidgetText("btn_ok", buttonText);
    popup->SetWidgetCallback("btn_ok", ui::WidgetEventCallback(this, &UIPopupManager::OnPromptOk), ui::WE_LMB_RELEASE);
    popup->ClearFocusList();
    popup->AddFocusWidget("btn_ok");
    ShowPopup("Prompt", PopupCallback(), false);
    m_PromptCallback = ok;
    return true;
}

void UIPopupManager::OnPromptOk(int event, ui::UIWidget* widget)
{
    if (IsAnswerTaken("Prompt")) return;
    const AnswerCallback ok = m_PromptCallback;
    if (ok.IsBound()) ok(event, widget);
    HidePopup("Prompt", PopupCallback());
}

}  // namespace gameflow
