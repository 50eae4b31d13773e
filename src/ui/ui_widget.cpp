#include "ui/ui_widget.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "graphics/graphics_util.h"
#include "ui/ui_manager.h"
#include "ui/ui_mover.h"
#include "ui/ui_skin.h"
#include "util/log.h"
#include "util/text_case.h"

namespace ui {

int UIWidget::s_NonameCounter = 1;
int UIWidget::s_CloneCounter = 0;

namespace {

const char* const s_TypeNames[WT_COUNT] = {"widget",  "progress", "slider",   "verslider",  "dropdown", "multiline",
                                           "checkbox", "flash",   "movie",    "partsys",    "part2d",   "calendar",
                                           "graph",   "polyline", "flexeffect", "list",     "biped",    "drag"};

const char* const s_ImageNames[WI_COUNT] = {"mouse_off", "mouse_over", "mouse_click", "full",     "empty",
                                            "button",    "background", "checked",     "unchecked"};

// Widgets taken out of their lists for deletion, destroyed once a frame. The
// vector is never freed, so it outlives every widget at program exit.
std::vector<UIWidget*>& PendingDeletes()
{
    static std::vector<UIWidget*>* s_pPending = new std::vector<UIWidget*>;
    return *s_pPending;
}

}  // namespace

uint32_t PackColor(float r, float g, float b, float a)
{
    return PackColorARGB(static_cast<uint32_t>(static_cast<int>(r * 255.0f)),
                         static_cast<uint32_t>(static_cast<int>(g * 255.0f)),
                         static_cast<uint32_t>(static_cast<int>(b * 255.0f)),
                         static_cast<uint32_t>(static_cast<int>(a * 255.0f)));
}

UIWidget::UIWidget(UIWidget* parent, const std::string& name)
    : num::NamedList<UIWidget*>(true, true),
      util::LiveObject("widget", &m_Name),
      m_pParent(nullptr),
      m_pText(CreateTextObject(this)),
      m_Name(name)
{
    m_pUIMan = &GetUIMan();
    SetParent(parent);
}

UIWidget::~UIWidget()
{
    // A widget deleted directly while still listed must not stay behind as
    // a dangling entry of its parent's list.
    if (m_pContainer) m_pContainer->RemoveElementByKey(m_pContainer->GetKey(m_Name), false);
    // Likewise a queued widget deleted by someone else before the end of the frame.
    std::vector<UIWidget*>& pending = PendingDeletes();
    pending.erase(std::remove(pending.begin(), pending.end(), this), pending.end());
    if (m_pUIMan) m_pUIMan->ForgetWidget(this);
    // Those that name this one as parent outside its list keep no pointer
    // to it; the listed children go with the list (each one's leaving finds
    // the record empty, so a long list goes in linear time).
    std::vector<UIWidget*> named;
    named.swap(m_ParentOf);
    for (UIWidget* widget : named)
        if (widget->m_pContainer != this) widget->m_pParent = nullptr;
    ClearList();
    for (UIWidget* widget : m_ParentOf) widget->m_pParent = nullptr;
    m_ParentOf.clear();
    for (UIMover* mover : m_Movers) delete mover;
    m_Movers.clear();
    delete m_pSkinElement;
    m_pSkinElement = nullptr;
    SetParent(nullptr);
}

void UIWidget::SetParent(UIWidget* parent)
{
    if (parent == m_pParent) return;
    if (m_pParent) {
        std::vector<UIWidget*>& named = m_pParent->m_ParentOf;
        named.erase(std::remove(named.begin(), named.end(), this), named.end());
    }
    m_pParent = parent;
    if (parent) parent->m_ParentOf.push_back(this);
}

bool UIWidget::Init(const std::string& name, const math::Vec2& pos, const math::Vec2& size)
{
    SetPosition(pos);
    SetSize(size);
    m_UV1 = math::Vec2(0, 0);
    m_UV2 = math::Vec2(1, 1);
    SetColor(1, 1, 1, 1);
    m_Rotation = 0;
    m_Name = name;
    SetFont(m_pUIMan ? m_pUIMan->GetDefaultFontName() : std::string());
    SetWideText(std::u16string());
    m_IsActive = true;
    for (int state = 0; state < WS_COUNT; ++state) m_Images[state].SetUV(m_UV1, m_UV2);
    m_SourceFile = "unknown";
    return true;
}

// Each link is looked up in one index of the tree's names, made by one walk
// in the order GetWidgetByName searches (a widget before its children, the
// first of a name kept), so a panel of thousands of linked widgets resolves
// in time linear in its widgets. The links are set children first, each
// list front to back: where several name one target, the last of them wins.
void UIWidget::ResolveLinks()
{
    std::unordered_map<std::string, UIWidget*> byName;
    std::vector<UIWidget*> stack{GetRoot()};
    while (!stack.empty()) {
        UIWidget* widget = stack.back();
        stack.pop_back();
        byName.emplace(util::ToLower(widget->m_Name), widget);
        for (auto it = widget->m_List.rbegin(); it != widget->m_List.rend(); ++it) stack.push_back(it->element);
    }
    // A walk of the widget before its children, the last child first, read
    // backwards: children first, the first child first.
    std::vector<UIWidget*> order;
    stack.push_back(this);
    while (!stack.empty()) {
        UIWidget* widget = stack.back();
        stack.pop_back();
        order.push_back(widget);
        for (const Entry& entry : widget->m_List) stack.push_back(entry.element);
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        UIWidget* widget = *it;
        if (widget->m_Next.empty()) continue;
        auto target = byName.find(util::ToLower(widget->m_Next));
        if (target != byName.end()) target->second->m_Prev = widget->m_Name;
    }
}

// ---- tree ----

bool UIWidget::AddChild(UIWidget* child) { return InsertChildByName(child, false, std::string()); }

bool UIWidget::InsertChild(UIWidget* child, bool front, UIWidget* before)
{
    return InsertChildByName(child, front, before ? before->m_Name : std::string());
}

bool UIWidget::InsertChildByName(UIWidget* child, bool front, const std::string& before)
{
    if (!child || child->m_Name.empty()) return false;
    if (child->m_pContainer) {
        LOG_MSG(util::MSG_WARNING) << "Widget " << child->m_Name << " is a child of "
                                   << child->m_pContainer->m_Name << " already; not added to " << m_Name;
        return false;
    }
    if (ElementExists(child->m_Name)) {
        LOG_MSG(util::MSG_WARNING) << "Widget " << m_Name << " already has a child named " << child->m_Name;
        return false;
    }
    if (!before.empty())
        InsertElementBefore(child->m_Name, child, before);
    else if (front)
        AddElementFront(child->m_Name, child);
    else
        AddElement(child->m_Name, child);
    child->SetParent(this);
    child->m_pContainer = this;
    return true;
}

bool UIWidget::DeleteChild(UIWidget* child, bool deleteChild)
{
    if (!child || child->m_Name.empty() || !IsChildListed(child)) return false;
    RemoveElementByKey(GetKey(child->m_Name), false);
    child->m_pContainer = nullptr;
    // A script may have taken it out before and put it back; whoever takes
    // it out now owns it, not the manager's list of what scripts took out.
    if (child->m_pUIMan) child->m_pUIMan->DropDetached(child);
    if (deleteChild) {
        // Its parent may go before the end of the frame; nothing may reach it through the child.
        child->SetParent(nullptr);
        DeleteLater(child);
    }
    return true;
}

bool UIWidget::RenameWidget(const std::string& name)
{
    if (m_pParent) {
        // Every refusal comes before the widget leaves its parent's list:
        // a rename that answers false changes nothing.
        if (name.empty()) {
            LOG_MSG(util::MSG_WARNING) << "Unable to rename widget " << m_Name << ": a child needs a name";
            return false;
        }
        UIWidget* sibling = m_pParent->GetElement(name);
        if (sibling && sibling != this) {
            LOG_MSG(util::MSG_WARNING) << "Unable to rename widget " << m_Name << " to " << name << ": "
                                       << m_pParent->m_Name << " has a child of that name";
            return false;
        }
        UIWidget* parent = m_pParent;
        if (m_pContainer == parent) {
            parent->RemoveElementByKey(parent->GetKey(m_Name), false);
            m_pContainer = nullptr;
        }
        m_Name = name;
        return parent->AddChild(this);
    }
    // Only a panel of the manager goes back into its list; a free widget
    // without a parent must not become a panel by being renamed.
    const bool wasPanel = m_pUIMan && m_pUIMan->RemovePanel(this, false);
    m_Name = name;
    if (wasPanel) m_pUIMan->AddPanelWidget(this);
    return true;
}

void UIWidget::SetName(const std::string& name)
{
    if (m_pParent)
        RenameWidget(name);
    else
        m_Name = name;
}

UIWidget* UIWidget::GetRoot()
{
    UIWidget* widget = this;
    while (widget->m_pParent) widget = widget->m_pParent;
    return widget;
}

void UIWidget::GetListedChildren(WidgetList& out) const
{
    out.clear();
    out.reserve(m_List.size());
    for (const Entry& entry : m_List) out.push_back(entry.element);
}

void UIWidget::DeleteLater(UIWidget* widget)
{
    if (!widget) return;
    std::vector<UIWidget*>& pending = PendingDeletes();
    if (std::find(pending.begin(), pending.end(), widget) != pending.end()) return;
    // The manager lets go of the whole subtree now, so nothing it does later
    // this frame reaches a widget that is about to go.
    if (widget->m_pUIMan) {
        std::vector<UIWidget*> stack{widget};
        while (!stack.empty()) {
            UIWidget* w = stack.back();
            stack.pop_back();
            widget->m_pUIMan->ForgetWidget(w);
            for (Entry& entry : w->m_List) stack.push_back(entry.element);
        }
    }
    pending.push_back(widget);
}

void UIWidget::DestroyPendingWidgets()
{
    std::vector<UIWidget*>& pending = PendingDeletes();
    while (!pending.empty()) {
        std::vector<UIWidget*> batch;
        batch.swap(pending);
        for (UIWidget* widget : batch) delete widget;
    }
}

size_t UIWidget::GetPendingDeleteCount() { return PendingDeletes().size(); }

// ---- lookups ----

UIWidget* UIWidget::GetWidgetByName(const std::string& name)
{
    if (util::EqualNoCase(m_Name, name)) return this;
    for (Entry& entry : m_List)
        if (UIWidget* found = entry.element->GetWidgetByName(name)) return found;
    return nullptr;
}

UIWidget* UIWidget::GetWidgetByNameAndType(const std::string& name, int type)
{
    UIWidget* widget = GetWidgetByName(name);
    return widget && widget->m_WidgetType == type ? widget : nullptr;
}

UIWidget* UIWidget::FindWidgetByFormat(const char* format, ...)
{
    if (!format) return nullptr;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    // A cut name would find some other widget.
    if (length < 0 || length >= static_cast<int>(sizeof(buffer))) {
        LOG_MSG(util::MSG_WARNING) << "FindWidgetByFormat: the name does not fit into 1024 bytes";
        return nullptr;
    }
    return GetWidgetByName(buffer);
}

void UIWidget::GetChildList(WidgetList& list) { GetListedChildren(list); }

void UIWidget::CollectWidgetsByName(const std::string& text, WidgetList& list)
{
    if (m_Name.find(text) != std::string::npos) list.push_back(this);
    for (Entry& entry : m_List) entry.element->CollectWidgetsByName(text, list);
}

bool UIWidget::HasEventScripts() const
{
    for (const std::string& script : m_EventScripts)
        if (!script.empty()) return true;
    return false;
}

void UIWidget::CollectScriptedWidgets(WidgetList& list)
{
    if (HasEventScripts()) list.push_back(this);
    for (Entry& entry : m_List) entry.element->CollectScriptedWidgets(list);
}

UIWidget* UIWidget::GetWidgetAt(const math::Vec2& pos)
{
    if (!m_IsVisible) return nullptr;
    for (auto it = m_List.rbegin(); it != m_List.rend(); ++it)
        if (UIWidget* found = it->element->GetWidgetAt(pos)) return found;
    return IsInside(pos) ? this : nullptr;
}

UIWidget* UIWidget::FindLinkedWidget()
{
    if (!GetIsActive()) return nullptr;
    if (!m_Next.empty()) return this;
    for (auto it = m_List.rbegin(); it != m_List.rend(); ++it)
        if (UIWidget* found = it->element->FindLinkedWidget()) return found;
    return nullptr;
}

bool UIWidget::GetIsActive() const
{
    return m_IsActive && m_IsVisible && (!m_pParent || m_pParent->GetIsActive());
}

bool UIWidget::IsVisibleInTree() const { return m_IsVisible && (!m_pParent || m_pParent->IsVisibleInTree()); }

// ---- movers ----

void UIWidget::AddMover(UIMover* mover)
{
    if (mover) m_Movers.push_back(mover);
}

void UIWidget::DeleteMover(UIMover* mover)
{
    auto it = std::find(m_Movers.begin(), m_Movers.end(), mover);
    if (it == m_Movers.end()) {
        assert(!"Trying to delete invalid mover!");
        LOG_MSG(util::MSG_ERROR) << "Trying to delete invalid mover!";
        return;
    }
    // A mover whose finish script is running is still on the stack: it is
    // stopped now and Tick deletes it once the script has returned.
    if (mover->IsInScript()) {
        mover->Stop();
        return;
    }
    m_Movers.erase(it);
    delete mover;
}

void UIWidget::ClearMovers()
{
    for (UIMover* mover : m_Movers) mover->Stop();
}

void UIWidget::DeleteMovers()
{
    std::vector<UIMover*> running;
    for (UIMover* mover : m_Movers) {
        if (mover->IsInScript()) {
            mover->Stop();
            running.push_back(mover);
        } else {
            delete mover;
        }
    }
    m_Movers.swap(running);
}

bool UIWidget::HasAnimation() const
{
    if (!m_IsVisible) return false;
    if (!m_Movers.empty()) return true;
    for (const Entry& entry : m_List)
        if (entry.element->HasAnimation()) return true;
    return false;
}

// ---- per frame ----

bool UIWidget::Tick(float dt)
{
    for (size_t i = m_Movers.size(); i-- > 0;) {
        UIMover* mover = m_Movers[i];
        if (mover->IsFinished() && !mover->IsInScript()) {
            m_Movers.erase(m_Movers.begin() + static_cast<std::ptrdiff_t>(i));
            delete mover;
        }
    }
    if (!m_Movers.empty()) {
        UIMover* first = m_Movers.front();
        if (!first->IsFinished()) {
            first->Tick(dt);
            if (first->IsFinished()) first->Stop();
        }
    }
    if (!m_IsVisible) return false;
    m_JustEntered = false;
    m_JustLeft = false;
    UISprite& image = m_Images[m_CurrentState];
    if (image.IsLoaded())
        image.Tick(dt);
    else
        m_Images[WS_MOUSE_OFF].Tick(dt);
    WidgetList children;
    GetListedChildren(children);
    for (UIWidget* child : children)
        if (IsChildListed(child)) child->Tick(dt);
    return true;
}

bool UIWidget::Render(bool force)
{
    if (!force && (!m_IsVisible || (m_pUIMan && m_pUIMan->GetDragTarget() == this))) return false;
    if (m_pUIMan) m_pUIMan->CountRenderedWidget();
    UIMover* first = m_Movers.empty() ? nullptr : m_Movers.front();
    if (first) first->PreRender();
    if (!first || first->DrawsImage()) {
        if (m_pSkinElement) {
            m_pSkinElement->Render(m_CurrentState, m_Pos, m_Size, m_Color);
        } else {
            assert(m_CurrentState < WS_COUNT && "Current state is illegal!");
            UISprite& image = m_Images[m_CurrentState];
            if (image.IsLoaded()) {
                image.SetRect(m_Pos, m_Size, m_Rotation, m_Scale, m_Color);
                image.Render();
            } else if (m_Images[WS_MOUSE_OFF].IsLoaded()) {
                UISprite& off = m_Images[WS_MOUSE_OFF];
                off.BindTexture();
                off.SetRect(m_Pos, m_Size, m_Rotation, m_Scale, m_Color);
                off.Render();
            }
        }
    }
    if (!first || first->DrawsText()) {
        RenderTextObject();
        WidgetList children;
        GetListedChildren(children);
        for (UIWidget* child : children)
            if (IsChildListed(child)) child->Render(force);
    }
    if (first) first->PostRender();
    return true;
}

void UIWidget::RenderOverlay()
{
    if (!m_IsVisible || !m_IsActive) return;
    WidgetList children;
    GetListedChildren(children);
    for (UIWidget* child : children)
        if (IsChildListed(child)) child->RenderOverlay();
    UISprite& image = m_Images[WS_MOUSE_OFF];
    if (m_CurrentState != WS_MOUSE_OVER || m_OverMode <= 0 || !image.IsLoaded()) return;
    Graphics* graphics = Graphics::Instance();
    if (!graphics || !graphics->GetWidth() || !graphics->GetHeight()) return;
    const math::Vec2 margin(5.0f / graphics->GetWidth(), 5.0f / graphics->GetHeight());
    math::Vec2 size;
    image.GetImageSize(size);
    math::Vec2 p = m_Pos;
    if (m_OverMode == 1)
        p = math::Vec2(0.0025f - size.x * 0.5f, 0.0033333f - size.y * 0.5f);
    else if (m_OverMode == 2)
        p = math::Vec2(m_Pos.x + m_Size.x * 0.5f - size.x * 0.5f, m_Pos.y + m_Size.y * 0.5f - size.y * 0.5f);
    if (p.x + size.x > 1.0f) p.x = 1.0f - size.x - margin.x;
    if (p.y + size.y > 1.0f) p.y = 1.0f - size.y - margin.y;
    if (p.x < 0.0f) p.x = margin.x;
    if (p.y < 0.0f) p.y = margin.y;

    ScreenVertex* vertices = GraphicsUtil::GetTempVertices();
    GraphicsUtil::BuildQuad(math::Vec2(p.x - margin.x, p.y - margin.y),
                            math::Vec2(size.x + 2 * margin.x, size.y + 2 * margin.y), math::Vec2(0, 0),
                            math::Vec2(0, 0), 0xAA88AA88u, vertices);
    graphics->SetTexture(0, nullptr);
    graphics->DrawArray(vertices, 6, Graphics::PRIM_TRIANGLELIST);
    image.SetRect(math::Vec2(p.x + margin.x, p.y + margin.y), size, 0.0f, 1.0f, m_Color);
    image.Render();
}

// ---- copies ----

UIWidget* UIWidget::Clone()
{
    UIWidget* clone = new UIWidget(m_pParent, MakeCloneName());
    CopyFrom(clone);
    return clone;
}

void UIWidget::CopyFrom(UIWidget* target)
{
    if (!target || target == this) return;
    target->m_pUIMan = m_pUIMan;
    target->SetParent(m_pParent);
    target->m_CurrentState = m_CurrentState;
    // The whole text object, its underline, edit flags and input limit
    // included; the target's keeps its owner and its own caret image.
    CopyTextObject(*m_pText, *target->m_pText, target);
    target->m_WidgetType = m_WidgetType;
    target->m_Tip = m_Tip;
    target->m_SourceFile = m_SourceFile;

    target->m_IsHovered = m_IsHovered;
    target->m_IsActive = m_IsActive;
    target->m_CanDrag = m_CanDrag;
    target->m_Pos = m_Pos;
    target->m_Size = m_Size;
    target->m_UV1 = m_UV1;
    target->m_UV2 = m_UV2;
    target->m_Rotation = m_Rotation;
    target->m_Scale = m_Scale;
    target->m_Color = m_Color;

    target->SetAdditive(GetAdditive());
    target->m_JustEntered = m_JustEntered;
    target->m_JustLeft = m_JustLeft;
    target->m_BlockAll = m_BlockAll;
    target->m_Next = m_Next;
    target->SetIsPassword(m_IsPassword);
    target->m_UseMask = m_UseMask;

    for (int slot = 0; slot < WI_COUNT; ++slot) {
        const UISprite& from = m_Images[slot];
        UISprite& to = target->m_Images[slot];
        to.Create(from.GetName(), from.GetUV1(), from.GetUV2(), from.IsAdditive());
        if (m_UseMask && to.IsLoaded()) to.CreateMask();
    }

    for (int event = 0; event < WE_COUNT; ++event) {
        target->m_EventScripts[event] = m_EventScripts[event];
        target->m_EventCallbacks[event] = m_EventCallbacks[event];
    }

    if (m_pSkinElement) target->SetSkinElement(m_pSkinElement->GetName());
}

// ---- recursive services ----

void UIWidget::UnloadTextures()
{
    for (UISprite& image : m_Images) image.UnloadTexture();
    for (Entry& entry : m_List) entry.element->UnloadTextures();
}

void UIWidget::PreloadImages()
{
    // The textures are made now rather than at the first frame that shows
    // them; binding does that, and unlike a draw it is accepted outside a
    // frame.
    for (UISprite& image : m_Images) {
        if (!image.IsLoaded()) continue;
        image.Tick(0.0f);
        image.Preload(false);
    }
    for (Entry& entry : m_List) entry.element->PreloadImages();
}

void UIWidget::ReloadLocalizedImages()
{
    for (UISprite& image : m_Images) image.ReloadLocalized();
    for (Entry& entry : m_List) entry.element->ReloadLocalizedImages();
}

void UIWidget::OnDeviceReset()
{
    for (Entry& entry : m_List) entry.element->OnDeviceReset();
}

// ---- names and tables ----

const char* UIWidget::GetTypeName(int type)
{
    return type >= 0 && type < WT_COUNT ? s_TypeNames[type] : s_TypeNames[WT_WIDGET];
}

int UIWidget::GetTypeFromName(const std::string& name)
{
    const std::string lower = util::ToLower(name);
    for (int type = 0; type < WT_COUNT; ++type)
        if (lower == s_TypeNames[type]) return type;
    return WT_WIDGET;
}

const char* UIWidget::GetImageName(int slot)
{
    return slot >= 0 && slot < WI_COUNT ? s_ImageNames[slot] : s_ImageNames[WI_MOUSE_OFF];
}

int UIWidget::GetImageFromName(const std::string& name)
{
    const std::string lower = util::ToLower(name);
    for (int slot = 0; slot < WI_COUNT; ++slot)
        if (lower == s_ImageNames[slot]) return slot;
    return WI_MOUSE_OFF;
}

std::string UIWidget::MakeCloneName()
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "Clone_%i", s_CloneCounter++);
    return buffer;
}

int UIWidget::NextNonameNumber() { return s_NonameCounter++; }

}  // namespace ui
