/*
 * Places and draws an animated biped inside a UI widget, working the placement out lazily. A new
 * animation, scale or centring, or a move or resize noticed by Tick, only raises m_NeedsLayout;
 * the next visible Render runs Layout, which writes scale and position into the biped, and then
 * draws. Everything goes through m_pBiped, which points at the widget's own instance or at one
 * lent through SetBipedInstance.
 */
#include "bones/biped_widget.h"

#include <algorithm>

#include "luaplus/luaplus.h"
#include "script/scripthelper.h"
#include "script/write_lua.h"
#include "ui/ui_manager.h"

namespace ui {

namespace {
// Grows extent and never shrinks it, so the caller must start it at zero. Width and height may
// come from different boxes: 0.3 x 0.5 followed by 0.2 x 0.6 gives 0.3 x 0.6.
void Extent(const math::Vec2& min, const math::Vec2& max, math::Vec2& extent)
{
    extent.x = std::max(extent.x, max.x - min.x);
    extent.y = std::max(extent.y, max.y - min.y);
}

// The larger width and height of the animation's box and the parts' box.
math::Vec2 LargerExtent(const bones::BipedInstance& biped)
{
    math::Vec2 min(0.0f, 0.0f), max(0.0f, 0.0f), extent(0.0f, 0.0f);
    biped.GetBounds(min, max);
    Extent(min, max, extent);
    biped.ComputeBounds(min, max);
    Extent(min, max, extent);
    return extent;
}
}  // namespace

namespace {
UIWidget* MakeBipedWidget(UIWidget* parent) { return new UIBipedWidget(parent, ""); }
}  // namespace

void UIBipedWidget::AddToUIManager()
{
    GetUIMan().AddWidgetKind("biped", &MakeBipedWidget, &UIBipedWidget::RegisterLua);
}

// m_pBiped starts at the widget's own instance and is never null afterwards, so the methods use it
// unchecked.
UIBipedWidget::UIBipedWidget(UIWidget* parent, const std::string& name) : UIWidget(parent, name), m_pBiped(&m_Biped)
{
    m_WidgetType = WT_BIPED;
}

UIBipedWidget::~UIBipedWidget() = default;

bool UIBipedWidget::Load(LuaPlus::LuaObject& table)
{
    if (!UIWidget::Load(table)) return false;
    m_BipedOffset = script::GetVec2(table, "BipedOffset", math::Vec2(0.0f, 0.0f));
    m_BipedScale = script::GetFloat(table, "BipedScale", 1.0f);
    // Read as a number: a boolean counts as absent, so only a number centres.
    m_CenterBiped = script::GetInt(table, "CenterBiped", 0) != 0;
    SetBiped(script::GetString(table, "Biped", ""));
    return true;
}

void UIBipedWidget::SetBiped(const std::string& name)
{
    if (name.empty()) return;
    m_pBiped->SetAnimation(name, false);
    // LoadSprites takes the image names from the bones of the parts, so the animation has to be
    // set first.
    m_pBiped->LoadSprites();
    m_NeedsLayout = true;
}

void UIBipedWidget::SetBipedInstance(bones::BipedInstance* pInstance)
{
    // Read before the pointer moves, since the name belongs to the instance being left.
    const std::string name = m_pBiped->GetAnimationName();
    m_pBiped = pInstance ? pInstance : &m_Biped;
    m_pBiped->SetAnimation(name, false);
}

bool UIBipedWidget::Tick(float dt)
{
    if (!UIWidget::Tick(dt)) return false;
    if (!m_Paused) m_pBiped->Tick(dt);
    // With a layout already pending there is nothing to detect. While hidden, the comparison waits
    // until the biped shows again; m_LastPosition and m_LastSize still hold the values of the last
    // layout.
    if (m_Hidden || m_NeedsLayout) return true;
    if (m_Pos.x != m_LastPosition.x || m_Pos.y != m_LastPosition.y || m_Size.x != m_LastSize.x ||
        m_Size.y != m_LastSize.y)
        m_NeedsLayout = true;
    return true;
}

void UIBipedWidget::Layout()
{
    const math::Vec2 p = m_Pos, s = m_Size;
    const bool sized = s.x > 0.0f && s.y > 0.0f;
    if (m_BipedScale > 0.0f) {
        m_pBiped->m_Scale = m_BipedScale;
    } else {
        m_pBiped->m_Scale = 1.0f;
        if (sized) {
            // The extent over the widget's size: a character as large as the
            // widget keeps scale 1.
            const math::Vec2 extent = LargerExtent(*m_pBiped);
            m_pBiped->m_Scale = std::min(extent.x / s.x, extent.y / s.y);
        }
    }
    if (!m_CenterBiped) {
        // The biped stands at the middle of the bottom edge: a widget at (0.2, 0.1) sized 0.4 x
        // 0.6 puts it at (0.4, 0.7).
        m_pBiped->SetPosition(p + math::Vec2(s.x * 0.5f, s.y));
    } else if (sized) {
        const float height = LargerExtent(*m_pBiped).y;
        // Leaves equal room above and below: with a widget height of 0.6 and a biped height of 0.4
        // the feet go 0.5 below the top edge, 0.1 above the bottom.
        m_pBiped->SetPosition(p + math::Vec2(s.x * 0.5f, (s.y + height) * 0.5f));
    }
    m_NeedsLayout = false;
    m_LastPosition = p;
    m_LastSize = s;
}

bool UIBipedWidget::Render(bool force)
{
    if (!UIWidget::Render(force)) return false;
    // Returning before Layout keeps the request pending until the biped is shown.
    if (m_Hidden) return true;
    if (m_NeedsLayout) Layout();
    // The offset is applied at drawing time, so changing it needs no new layout.
    m_pBiped->Render(m_BipedOffset);
    return true;
}

UIWidget* UIBipedWidget::Clone()
{
    UIBipedWidget* clone = new UIBipedWidget(GetParent(), MakeCloneName());
    CopyFrom(clone);
    clone->m_BipedOffset = m_BipedOffset;
    clone->m_BipedScale = m_BipedScale;
    clone->m_CenterBiped = m_CenterBiped;
    clone->m_Hidden = m_Hidden;
    clone->m_Paused = m_Paused;
    // The clone plays the animation on its own instance, even when this widget drives a lent one.
    clone->SetBiped(m_pBiped->GetAnimationName());
    return clone;
}

bool UIBipedWidget::SaveProperties(script::WriteLua& writer)
{
    writer.WriteString("Biped", m_pBiped->GetAnimationName());
    writer.WriteVec2("BipedOffset", m_BipedOffset);
    writer.WriteFloat("BipedScale", m_BipedScale);
    // Written as a number because Load ignores a boolean here.
    writer.WriteInt("CenterBiped", m_CenterBiped ? 1 : 0);
    return true;
}

}  // namespace ui
