// Geometry, colours, images, hit masks and skins of the widget base.
#include "ui/ui_skin.h"
#include "ui/ui_widget.h"
#include "util/log.h"

namespace ui {

namespace {

// State and slot numbers reach these from scripts and panel files; one out of
// range is refused instead of indexing past the images.
bool ValidSlot(int slot, int count, const char* operation, const std::string& widget)
{
    // Returns true without logging for a valid slot. A refusal names the calling method and the
    // widget, so callers just return false. The count passed in also picks the wording of the
    // message.
    if (slot >= 0 && slot < count) return true;
    LOG_MSG(util::MSG_ERROR) << operation << ": image " << slot << " of widget " << widget
                             << (count == WS_COUNT ? " is out of range (State <WS_COUNT && \"Illegal state!\")"
                                                   : " is out of range (State <WI_COUNT && \"Illegal state!\")");
    return false;
}

}  // namespace

// ---- geometry ----

void UIWidget::SetPosition(const math::Vec2& offset)
{
    // m_Pos is absolute, while the argument is relative to the parent. The old position is kept
    // because the children's offsets are worked out from it after m_Pos has changed.
    const math::Vec2 old = m_Pos;
    m_Pos = m_pParent ? math::Vec2(m_pParent->m_Pos.x + offset.x, m_pParent->m_Pos.y + offset.y) : offset;
    SetTextRect();
    // Each child keeps its offset from this widget.
    WidgetList children;
    GetListedChildren(children);
    // m_Pos must already be new here, as each child adds its parent's m_Pos again. Moving from
    // (100,50) to (200,50) hands a child at (110,70) the offset (10,20), which puts it at
    // (210,70).
    for (UIWidget* child : children) child->SetPosition(math::Vec2(child->m_Pos.x - old.x, child->m_Pos.y - old.y));
}

// Takes an absolute position in spite of the name: the parent's position is subtracted here and
// added back by SetPosition. With the parent at (100,100), pos (130,120) becomes offset (30,20)
// and m_Pos ends as (130,120).
void UIWidget::SetPositionRelativeToParent(const math::Vec2& pos)
{
    if (m_pParent)
        SetPosition(math::Vec2(pos.x - m_pParent->m_Pos.x, pos.y - m_pParent->m_Pos.y));
    else
        SetPosition(pos);
}

// Inverse of SetPosition: passing the result back leaves the widget where it is.
math::Vec2 UIWidget::GetRelativePosition() const
{
    return m_pParent ? math::Vec2(m_Pos.x - m_pParent->m_Pos.x, m_Pos.y - m_pParent->m_Pos.y) : m_Pos;
}

void UIWidget::FitToRect(const math::Vec2& rect, bool force)
{
    const UISprite& image = m_Images[WI_MOUSE_OFF];
    if (!image.IsLoaded()) return;
    math::Vec2 frame;
    image.GetFrameSize(frame, 1.0f);
    // An image of no size has no aspect to keep.
    if (frame.x <= 0.0f || frame.y <= 0.0f) return;
    // The larger ratio is the side that limits the fit. A 200x100 frame in a 100x100 rect gives 2
    // and 1, so the size becomes 100x50. A 50x25 frame keeps its size, unless force enlarges it to
    // 100x50.
    const float bx = frame.x / rect.x, by = frame.y / rect.y;
    if (bx < 1.0f && by < 1.0f && !force)
        m_Size = frame;
    else if (bx > by)
        m_Size = math::Vec2(rect.x, rect.x / frame.x * frame.y);
    else
        m_Size = math::Vec2(rect.y / frame.y * frame.x, rect.y);
}

void UIWidget::FitToImage()
{
    const UISprite& image = m_Images[m_CurrentState];
    if (image.IsLoaded()) image.GetFrameSize(m_Size, 1.0f);
}

void UIWidget::GetStateUVs(math::Vec2& uv1, math::Vec2& uv2) const
{
    // Tries the current state's image, then the mouse-off image, then the widget's own UVs.
    const UISprite* image = &m_Images[m_CurrentState];
    if (!image->IsLoaded()) image = &m_Images[WS_MOUSE_OFF];
    if (image->IsLoaded()) {
        uv1 = image->GetUV1();
        uv2 = image->GetUV2();
        return;
    }
    uv1 = m_UV1;
    uv2 = m_UV2;
}

void UIWidget::SetStateUVs(const math::Vec2& uv1, const math::Vec2& uv2) { m_Images[m_CurrentState].SetUV(uv1, uv2); }

// ---- colour ----

void UIWidget::SetColor(float r, float g, float b, float a) { m_Color = PackColor(r, g, b, a); }

// ---- images ----

bool UIWidget::SetStateImage(int state, const std::string& name)
{
    // Checked against the state count here and against the slot count again in SetImage.
    if (!ValidSlot(state, WS_COUNT, "SetStateImage", m_Name)) return false;
    return SetImage(state, name);
}

bool UIWidget::SetImage(int slot, const std::string& name)
{
    if (!ValidSlot(slot, WI_COUNT, "SetImage", m_Name)) return false;
    m_Images[slot].SetImage(name);
    // A slot filled after masks were switched on needs its mask now, since SetUseMask only builds
    // them for images loaded at that moment. The true returned below means the slot was valid, not
    // that the image loaded.
    if (m_UseMask && m_Images[slot].IsLoaded()) m_Images[slot].CreateMask();
    return true;
}

bool UIWidget::SetStateImageFromMemory(int state, const void* data, int size)
{
    if (!ValidSlot(state, WS_COUNT, "SetStateImageFromMemory", m_Name)) return false;
    return SetImageFromMemory(state, data, size);
}

bool UIWidget::SetImageFromMemory(int slot, const void* data, int size)
{
    if (!ValidSlot(slot, WI_COUNT, "SetImageFromMemory", m_Name)) return false;
    m_Images[slot].LoadFromMemory(data, size);
    if (m_UseMask && m_Images[slot].IsLoaded()) m_Images[slot].CreateMask();
    return true;
}

void UIWidget::SetAllImage(const std::string& name)
{
    for (int state = 0; state < WS_COUNT; ++state) SetStateImage(state, name);
}

bool UIWidget::HasStateImage(int state) const
{
    if (state < 0 || state >= WS_COUNT) {
        LOG_MSG(util::MSG_ERROR) << "HasStateImage: state " << state << " of widget " << m_Name
                                 << " is out of range (state < WS_COUNT && state >= 0 && \"Illegal state!\")";
        return false;
    }
    return m_Images[state].IsLoaded();
}

// Gives null without logging when out of range, so callers must check. The pointer leads into the
// widget's own array and must not be deleted.
UISprite* UIWidget::GetImageSlot(int slot) { return slot >= 0 && slot < WI_COUNT ? &m_Images[slot] : nullptr; }

const UISprite* UIWidget::GetImageSlot(int slot) const
{
    return slot >= 0 && slot < WI_COUNT ? &m_Images[slot] : nullptr;
}

void UIWidget::SetUseMask(bool useMask)
{
    // Setting the same value again neither rebuilds masks nor calls OnMaskChanged.
    if (m_UseMask == useMask) return;
    m_UseMask = useMask;
    if (useMask)
        for (int state = 0; state < WS_COUNT; ++state)
            if (m_Images[state].IsLoaded()) m_Images[state].CreateMask();
    // Switching off keeps the built masks; the hit test ignores them.
    OnMaskChanged();
}

void UIWidget::OnMaskChanged() {}

void UIWidget::SetAdditive(bool additive)
{
    for (UISprite& image : m_Images) image.SetAdditive(additive);
}

bool UIWidget::GetAdditive() const
{
    // The lowest loaded slot answers for the whole widget, even if the slots differ.
    for (const UISprite& image : m_Images)
        if (image.IsLoaded()) return image.IsAdditive();
    // Nothing loaded (no device, or images yet to come): the flag SetAdditive
    // gave every slot, so a saved panel and a clone keep it.
    return m_Images[0].IsAdditive();
}

// ---- skin ----

void UIWidget::SetSkinElement(const std::string& name)
{
    // The widget owns its skin element, so pointers to the old one are invalid from here on. An
    // empty name just removes the skin.
    delete m_pSkinElement;
    m_pSkinElement = name.empty() ? nullptr : UISkinManager::Instance().CreateElement(name);
}

std::string UIWidget::GetSkinElementName() const { return m_pSkinElement ? m_pSkinElement->GetName() : std::string(); }

}  // namespace ui
