#include "ui/ui_manager.h"

#include <algorithm>
#include <unordered_set>

#include "audio/audio_set.h"
#include "console/console.h"
#include "flash/flash_driver.h"
#include "font/font_manager.h"
#include "ui/replace_word_table.h"
#include "ui/ui_drag_widget.h"
#include "ui/ui_list_widget.h"
#include "ui/ui_movers.h"
#include "ui/sprite_set.h"
#include "ui/ui_text.h"
#include "ui/ui_widget.h"
#include "ui/widget_ref.h"
#include "util/frame_scope.h"
#include "util/log.h"
#include "util/profiler.h"
#include "win32/crt.h"

namespace ui {

namespace {

// Multi-line text widgets read it; one switch for the whole program.
bool s_ForceLeftAlign = false;

void RunManagerLoading(void* pManager) { static_cast<UIManager*>(pManager)->RunLoadingCallback(); }

}  // namespace

UIManager& GetUIMan()
{
    static UIManager s_Manager;
    return s_Manager;
}

UIManager::UIManager()
{
    // No sprite named "Cursor" and no extension: the image stays empty,
    // silently, until a game's sprite set provides one.
    SetCursor("Cursor", math::Vec2(0.02f, 0.02f), math::Vec2(0.0f, 0.0f));
}

UIManager::~UIManager()
{
    if (m_pLoadingCallback) audio::AudioSet::SetLoadingHook(nullptr, nullptr);
    Shutdown();
}

void UIManager::Shutdown()
{
    // Those put back since are owned by their parents and go with them.
    std::unordered_set<UIWidget*> detached;
    detached.swap(m_Detached);
    for (UIWidget* widget : detached)
        if (!widget->IsListed()) UIWidget::DeleteLater(widget);
    ClearPanels();
    ShutdownFlash();
}

// ---------------------------------------------------------------------------
// Panel list

void UIManager::AddPanelWidget(UIWidget* widget)
{
    if (!widget || HasPanel(widget)) return;
    m_Panels.insert(FrontPlace(widget), widget);
}

std::vector<UIWidget*>::iterator UIManager::FrontPlace(const UIWidget* widget)
{
    if (IsPanelModal(widget)) return m_Panels.end();
    for (auto it = m_Panels.begin(); it != m_Panels.end(); ++it)
        if ((*it)->GetIsVisible() && IsPanelModal(*it)) return it;
    return m_Panels.end();
}

void UIManager::SetPanelModal(UIWidget* panel, bool modal)
{
    if (!panel) return;
    if (modal)
        m_ModalPanels.insert(panel);
    else
        m_ModalPanels.erase(panel);
}

bool UIManager::IsPanelModal(const UIWidget* panel) const { return m_ModalPanels.count(panel) != 0; }

UIWidget* UIManager::CreatePanel(const std::string& name)
{
    UIWidget* panel = new UIWidget(nullptr, name);
    AddPanelWidget(panel);
    return panel;
}

bool UIManager::HasPanel(const UIWidget* widget) const
{
    return widget && std::find(m_Panels.begin(), m_Panels.end(), widget) != m_Panels.end();
}

UIWidget* UIManager::GetPanel(const std::string& name) const
{
    for (UIWidget* panel : m_Panels) {
        if (_stricmp(panel->GetName().c_str(), name.c_str()) == 0) return panel;
    }
    return nullptr;
}

UIWidget* UIManager::GetWidget(const std::string& name) const
{
    for (UIWidget* panel : m_Panels) {
        if (UIWidget* found = panel->GetWidgetByName(name)) return found;
    }
    return nullptr;
}

bool UIManager::RemovePanel(UIWidget* widget, bool deleteIt)
{
    auto it = std::find(m_Panels.begin(), m_Panels.end(), widget);
    if (it == m_Panels.end()) return false;
    m_Panels.erase(it);
    if (deleteIt) UIWidget::DeleteLater(widget);
    return true;
}

bool UIManager::DeleteWidget(UIWidget* widget)
{
    if (!widget) return false;
    if (UIWidget* parent = widget->GetParent())
        parent->DeleteChild(widget, true);
    else
        RemovePanel(widget, true);
    return true;
}

void UIManager::ForgetWidget(UIWidget* widget)
{
    if (!widget) return;
    if (m_pFocus == widget) m_pFocus = nullptr;
    if (m_pKeyFocus == widget) m_pKeyFocus = nullptr;
    if (m_pDragTarget == widget) m_pDragTarget = nullptr;
    if (m_pOpenDropDown == widget) m_pOpenDropDown = nullptr;
    if (m_pCurTip == widget) m_pCurTip = nullptr;
    if (m_pTipsPanel == widget) m_pTipsPanel = nullptr;
    if (m_pEditText && m_pEditText == &widget->GetTextObject()) m_pEditText = nullptr;
    m_Panels.erase(std::remove(m_Panels.begin(), m_Panels.end(), widget), m_Panels.end());
    DropDetached(widget);
    m_ModalPanels.erase(widget);
    UIDragWidget::ForgetWidget(widget);
    UIListWidget::ForgetWidget(widget);
    WidgetRef::ForgetAll(widget);
}

void UIManager::AdoptDetached(UIWidget* widget)
{
    if (!widget || widget->IsListed() || HasPanel(widget)) return;
    m_Detached.insert(widget);
}

void UIManager::DropDetached(UIWidget* widget)
{
    m_Detached.erase(widget);
}

void UIManager::ScriptCallReturns()
{
    if (m_DestroyOnReturn) DestroyPendingWidgets();
}

void UIManager::ClearPanels()
{
    std::vector<UIWidget*> panels;
    panels.swap(m_Panels);
    for (UIWidget* panel : panels) UIWidget::DeleteLater(panel);
    if (m_pTipsPanel) UIWidget::DeleteLater(m_pTipsPanel);
    m_pTipsPanel = nullptr;
    m_pCurTip = nullptr;
    DestroyPendingWidgets();
}

void UIManager::SetTipsPanel(UIWidget* panel)
{
    if (m_pTipsPanel) {
        m_pCurTip = nullptr;
        UIWidget::DeleteLater(m_pTipsPanel);
    }
    m_pTipsPanel = panel;
}

void UIManager::PushPanelToFront(UIWidget* widget)
{
    auto it = std::find(m_Panels.begin(), m_Panels.end(), widget);
    if (!widget || it == m_Panels.end()) return;
    m_Panels.erase(it);
    m_Panels.insert(FrontPlace(widget), widget);
}

void UIManager::PushPanelToBack(UIWidget* widget)
{
    auto it = std::find(m_Panels.begin(), m_Panels.end(), widget);
    if (!widget || it == m_Panels.end()) return;
    m_Panels.erase(it);
    m_Panels.insert(m_Panels.begin(), widget);
}

namespace {

// Pairs the old widget and its subtree with what stands in the same place of
// the fresh panel (the same names from the panel down; nothing where the new
// file has no such widget), and hands the fresh widgets the event callbacks
// the game bound to the old ones: a panel file cannot bring them back.
void PairReloaded(UIWidget* old, UIWidget* fresh, WidgetRef::Renewal& renewal)
{
    renewal[old] = fresh;
    if (fresh) {
        for (int event = 0; event < WE_COUNT; ++event) {
            const WidgetEventCallback callback = old->GetEventCallback(event);
            if (callback.IsBound()) fresh->SetEventCallback(event, callback);
        }
    }
    UIWidget::WidgetList children;
    old->GetChildList(children);
    for (UIWidget* child : children)
        PairReloaded(child, fresh ? fresh->GetElement(child->GetName()) : nullptr, renewal);
}

}  // namespace

// The old panels leave the list before their files load again (a name is
// loaded once only) but are deleted only after the new ones are in, so that
// everything holding the old ones through a WidgetRef is led to the new ones
// first. What the game set on a panel at run time stays as it was: the event
// callbacks, the blocking of a shown popup, and the hide of a panel that was
// on its way out, which the new panel takes at once. A popup's panel stays
// modal; it is marked only once every new panel is in, so that each comes
// in on top in the order of the old ones.
//
// A refresh asked for by a script that this one runs (the on_load of a
// reloaded panel) is folded into it: this reload loads every shown panel
// already, and one run inside it would delete the new panels it is pairing.
void UIManager::RefreshActive()
{
    if (m_Refreshing) {
        LOG_MSG(util::MSG_WARNING) << "RefreshActive while the shown panels are reloaded: folded into that reload";
        return;
    }
    m_Refreshing = true;
    util::FrameScope reload;
    std::vector<UIWidget*> visible;
    for (UIWidget* panel : m_Panels)
        if (panel->GetIsVisible()) visible.push_back(panel);
    for (UIWidget* panel : visible) RemovePanel(panel, false);
    WidgetRef::Renewal renewal;
    for (UIWidget* old : visible) {
        UIWidget* fresh = AddPanel(old->GetSourceFile());
        PairReloaded(old, fresh, renewal);
        if (!fresh) continue;
        if (old->GetBlockAllEvents()) fresh->SetBlockAllEvents(true);
        if (HasUIHide(old)) fresh->SetIsVisible(false);
    }
    for (UIWidget* old : visible) {
        const auto paired = renewal.find(old);
        if (IsPanelModal(old) && paired != renewal.end()) SetPanelModal(paired->second, true);
    }
    WidgetRef::RenewAll(renewal);
    for (UIWidget* old : visible) UIWidget::DeleteLater(old);
    m_Refreshing = false;
}

void UIManager::HideAllPanels()
{
    for (UIWidget* panel : std::vector<UIWidget*>(m_Panels)) panel->SetIsVisible(false);
}

void UIManager::UnloadTextures()
{
    for (UIWidget* panel : std::vector<UIWidget*>(m_Panels)) panel->UnloadTextures();
}

bool UIManager::HasActiveAnimation() const
{
    for (UIWidget* panel : m_Panels) {
        if (panel->HasAnimation()) return true;
    }
    return false;
}

std::vector<UIWidget*> UIManager::TopDown() const { return std::vector<UIWidget*>(m_Panels.rbegin(), m_Panels.rend()); }

// ---------------------------------------------------------------------------
// Frame

void UIManager::Tick(float seconds)
{
    {
        util::FrameScope frame;
        util::ProfileScope scope("UI");
        if (m_pKeyFocus && !m_pKeyFocus->GetIsActive()) m_pKeyFocus = nullptr;
        if (!m_pKeyFocus) {
            for (UIWidget* panel : TopDown()) {
                if (UIWidget* linked = panel->FindLinkedWidget()) {
                    m_pKeyFocus = linked;
                    break;
                }
            }
        }
        for (UIWidget* panel : TopDown()) {
            if (StillPanel(panel)) panel->Tick(seconds);
        }
        TickTooltip(seconds);
        if (m_pDragTarget) {
            FontManager::Instance().Printf(math::Vec2(0.2f, 0.2f), "%.2f, %.2f", m_DragStart.x, m_DragStart.y);
        }
    }
    // Widgets deleted during the frame (by scripts among others) die now,
    // when no walk is running over them.
    DestroyPendingWidgets();
}

void UIManager::DestroyPendingWidgets()
{
    if (!util::FrameScope::IsOpen()) UIWidget::DestroyPendingWidgets();
}

void UIManager::Render()
{
    RenderBelow(nullptr);
    RenderFrom(nullptr);
}

void UIManager::RenderPanels(const UIWidget* split, bool below)
{
    util::ProfileScope scope("UI");
    bool above = false;
    for (UIWidget* panel : std::vector<UIWidget*>(m_Panels)) {
        above = above || panel == split;
        if (above == below) {
            if (below) return;
            continue;
        }
        if (!StillPanel(panel) || !panel->GetIsVisible()) continue;
        panel->Render(false);
        panel->RenderOverlay();
        ++m_RenderedPanels;
    }
}

void UIManager::RenderBelow(const UIWidget* split)
{
    if (!m_Enabled || !m_RenderEnabled) return;
    m_RenderedPanels = 0;
    m_RenderedWidgets = 0;
    RenderPanels(split, true);
}

void UIManager::RenderFrom(const UIWidget* split)
{
    if (!m_Enabled || !m_RenderEnabled) return;
    RenderPanels(split, false);
    if (m_pTipsPanel) {
        m_pTipsPanel->Render(false);
        m_pTipsPanel->RenderOverlay();
    }
    if (m_pDragTarget) m_pDragTarget->Render(true);
    if (m_ShowCursor) {
        m_Cursor.SetRect(m_MousePos + m_CursorOffset, m_CursorSize, 0.0f, 1.0f, 0xFFFFFFFF);
        m_Cursor.Render();
    }
}

// ---------------------------------------------------------------------------
// Focus, edit text, drag

void UIManager::SetFocus(UIWidget* widget)
{
    if (widget == m_pFocus) return;
    m_pEditText = nullptr;
    m_pFocus = widget;
}

void UIManager::SetEditWidget(UIWidget* widget)
{
    if (widget && widget->GetTextObject().IsEditable()) {
        m_pFocus = widget;
        m_pDragTarget = nullptr;
        m_pEditText = &widget->GetTextObject();
        m_pEditText->SelectAll();
    } else {
        m_pFocus = nullptr;
        m_pDragTarget = nullptr;
        m_pEditText = nullptr;
    }
}

void UIManager::SetDragTarget(UIWidget* widget)
{
    if (m_pDragTarget && widget == m_pDragTarget) return;
    m_pDragTarget = widget;
    if (widget) m_DragStart = widget->GetPosition();
}

// ---------------------------------------------------------------------------
// Settings and services

void UIManager::EnableInput(bool enable)
{
    if (enable) {
        input::KeyboardListener::Enable();
        input::MouseListener::Enable();
    } else {
        input::KeyboardListener::Disable();
        input::MouseListener::Disable();
    }
}

void UIManager::ForceLeftAlign(bool force) { s_ForceLeftAlign = force; }

bool UIManager::IsLeftAlignForced() { return s_ForceLeftAlign; }

void UIManager::SetCursor(const std::string& imageName, const math::Vec2& size, const math::Vec2& offset)
{
    m_Cursor.Create(imageName, math::Vec2(0.0f, 0.0f), math::Vec2(1.0f, 1.0f), false);
    m_CursorSize = size;
    m_CursorOffset = offset;
}

void UIManager::SetLoadingCallback(LoadingCallback pFunction, void* pUser)
{
    m_pLoadingCallback = pFunction;
    m_pLoadingUser = pUser;
    // Sound banks load below the UI; they report each entry through their
    // own hook, which leads here.
    audio::AudioSet::SetLoadingHook(pFunction ? RunManagerLoading : nullptr, this);
}

void UIManager::RunLoadingCallback()
{
    if (m_pLoadingCallback) m_pLoadingCallback(m_pLoadingUser);
}

void UIManager::ExecuteScript(const std::string& text)
{
    util::FrameScope script;
    console::GetConsole().Execute(text);
}

void UIManager::AddReplaceWord(const std::string& name, const std::string& value)
{
    ReplaceWordTable::Instance().AddReplaceWord(name, value);
}

void UIManager::RegisterText(UIText* text)
{
    if (text && std::find(m_Texts.begin(), m_Texts.end(), text) == m_Texts.end()) m_Texts.push_back(text);
}

void UIManager::UnregisterText(UIText* text)
{
    m_Texts.erase(std::remove(m_Texts.begin(), m_Texts.end(), text), m_Texts.end());
}

// ---------------------------------------------------------------------------
// Fan-outs

void UIManager::RefreshText()
{
    for (UIWidget* panel : std::vector<UIWidget*>(m_Panels)) panel->RefreshText();
    for (UIText* text : std::vector<UIText*>(m_Texts)) text->Layout();
    if (m_pTipsPanel) m_pTipsPanel->RefreshText();
}

void UIManager::RefreshFonts()
{
    for (UIWidget* panel : std::vector<UIWidget*>(m_Panels)) panel->RefreshFont();
    for (UIText* text : std::vector<UIText*>(m_Texts)) text->SetFont(text->GetFontName());
    if (m_pTipsPanel) m_pTipsPanel->RefreshFont();
}

// The sprite set drops its localised textures last, so the next load of
// each reads the new language folder.
void UIManager::ReloadLocalizedImages()
{
    for (UIWidget* panel : TopDown()) panel->ReloadLocalizedImages();
    if (m_pTipsPanel) m_pTipsPanel->ReloadLocalizedImages();
    SpriteSet::Instance().DropLocalizedTextures();
}

// ---------------------------------------------------------------------------
// Graphics device

// The flash widget enables flash use when it is made; until one exists there
// is no player to start.
void UIManager::InitFlash()
{
    if (!m_FlashEnabled || m_pFlashDriver) return;
    m_pFlashDriver = new flash::FlashDriver;
    m_pFlashDriver->Init();
}

void UIManager::ShutdownFlash()
{
    delete m_pFlashDriver;
    m_pFlashDriver = nullptr;
}

void UIManager::RestoreDevice()
{
    InitFlash();
    for (UIWidget* panel : std::vector<UIWidget*>(m_Panels)) panel->OnDeviceReset();
    ++m_DeviceRestores;
}

}  // namespace ui
