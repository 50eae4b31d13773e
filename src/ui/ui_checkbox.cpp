/*
 * Keeps one checked flag and draws the image that matches it. Load fills the flag and both images,
 * OnMouseUp flips the flag, and Render picks the image from it on each call, so SetChecked needs
 * no further refresh.
 */
#include "ui/ui_checkbox.h"

#include "audio/audio.h"
#include "luaplus/luaplus.h"
#include "script/scripthelper.h"
#include "script/write_lua.h"
#include "ui/ui_kind_helpers.h"
#include "ui/ui_manager.h"

namespace ui {

UICheckBox::UICheckBox(UIWidget* parent, const std::string& name) : UIWidget(parent, name)
{
    m_WidgetType = WT_CHECKBOX;
}

UICheckBox::~UICheckBox() = default;

bool UICheckBox::Init(const std::string& name, const math::Vec2& pos, const math::Vec2& size)
{
    UIWidget::Init(name, pos, size);
    return true;
}

bool UICheckBox::Load(LuaPlus::LuaObject& table)
{
    if (!UIWidget::Load(table)) return false;
    m_Checked = ReadFlag(table, "IsChecked", false);
    const std::string unchecked = script::GetString(table, "UncheckedImg", "");
    const std::string checked = script::GetString(table, "CheckedImg", "");
    // The whole texture, whatever the widget's own corners.
    const math::Vec2 uv1(0.0f, 0.0f), uv2(1.0f, 1.0f);
    m_Images[WI_CHECKED].Create(checked, uv1, uv2, false);
    m_Images[WI_UNCHECKED].Create(unchecked, uv1, uv2, false);
    return true;
}

bool UICheckBox::Tick(float dt)
{
    UIWidget::Tick(dt);
    m_Images[WI_UNCHECKED].Tick(dt);
    m_Images[WI_CHECKED].Tick(dt);
    return true;
}

bool UICheckBox::Render(bool force)
{
    // A forced render skips both tests, so it draws the box even while it is hidden or is the
    // manager's drag target.
    if (!force && (!m_IsVisible || (m_pUIMan && m_pUIMan->GetDragTarget() == this))) return false;
    ClearMouseOver();
    if (m_pUIMan) m_pUIMan->CountRenderedWidget();
    UISprite& image = m_Images[m_Checked ? WI_CHECKED : WI_UNCHECKED];
    // Without a loaded image the box itself draws nothing, but its children are still rendered.
    if (image.IsLoaded()) {
        image.SetRect(m_Pos, m_Size, m_Rotation, m_Scale, m_Color);
        image.Render();
    }
    // The lambda answers false so that no child counts as having taken the offer and the walk goes
    // on to the next one.
    kinds::OfferToChildren(*this, [](UIWidget& child) {
        child.Render(false);
        return false;
    });
    return true;
}

// Any button toggles; a child that takes the release keeps the event from
// firing but not the toggle or the sound.
bool UICheckBox::OnMouseUp(const math::Vec2& pos, int button)
{
    if (!m_IsActive || !m_IsVisible || !IsInside(pos)) return false;
    // Flipped before the children and the event, so their handlers already see the new state.
    m_Checked = !m_Checked;
    audio::Audio::Instance().PlaySound("button_press", 1.0f);
    if (kinds::OfferToChildren(*this, [&](UIWidget& child) { return child.OnMouseUp(pos, button); })) return true;
    FireEvent(WE_LMB_RELEASE);
    // The release is reported as not taken even though the box has toggled; only a child taking it
    // gives true.
    return false;
}

UIWidget* UICheckBox::Clone()
{
    UICheckBox* clone = new UICheckBox(m_pParent, MakeCloneName());
    CopyFrom(clone);
    // The flag belongs to this class, not the base, so it has to be copied here.
    clone->m_Checked = m_Checked;
    return clone;
}

bool UICheckBox::SaveProperties(script::WriteLua& writer)
{
    // Written as 1 or 0, which Load reads back through ReadFlag.
    writer.WriteInt("IsChecked", m_Checked ? 1 : 0);
    writer.WriteString("UncheckedImg", m_Images[WI_UNCHECKED].GetGivenName());
    writer.WriteString("CheckedImg", m_Images[WI_CHECKED].GetGivenName());
    return true;
}

}  // namespace ui
