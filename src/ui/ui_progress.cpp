/*
 * Shows a value from 0 to 1 by laying a full image over an empty one and cutting the full image to
 * part of the rectangle, fading its alpha, or both. Load picks the type, colours and images,
 * SetProgress stores the value, and Render derives the cut and the fade from it on each draw. The
 * images are tinted with their own copies of the widget's colour, which Load and SetColor refresh.
 */
#include "ui/ui_progress.h"

#include "luaplus/luaplus.h"
#include "script/scripthelper.h"
#include "script/write_lua.h"
#include "ui/ui_kind_helpers.h"
#include "ui/ui_manager.h"
#include "util/text_case.h"

namespace ui {

namespace {

// Indexed by the progress type, so the order must match the enum values.
const char* const s_TypeNames[UIProgress::PT_COUNT] = {"horz", "vert", "fade", "fade_horz", "fade_vert"};

bool IsFade(int type) { return type == UIProgress::PT_FADE || type == UIProgress::PT_FADE_HORZ || type == UIProgress::PT_FADE_VERT; }

}  // namespace

UIProgress::UIProgress(UIWidget* parent, const std::string& name) : UIWidget(parent, name)
{
    m_WidgetType = WT_PROGRESS;
}

UIProgress::~UIProgress() = default;

const char* UIProgress::GetProgressTypeName(int type)
{
    return type >= 1 && type < PT_COUNT ? s_TypeNames[type] : s_TypeNames[PT_HORZ];
}

int UIProgress::GetProgressTypeFromName(const std::string& name)
{
    // Case does not matter; an unknown name falls back to the horizontal type.
    for (int type = 0; type < PT_COUNT; ++type)
        if (util::EqualNoCase(name, s_TypeNames[type])) return type;
    return PT_HORZ;
}

bool UIProgress::Init(const std::string& name, const math::Vec2& pos, const math::Vec2& size)
{
    UIWidget::Init(name, pos, size);
    return true;
}

bool UIProgress::Load(LuaPlus::LuaObject& table)
{
    if (!UIWidget::Load(table)) return false;
    const std::string full = script::GetString(table, "ProgressFull", "");
    const std::string empty = script::GetString(table, "ProgressEmpty", "");
    m_FullColor = m_EmptyColor = m_Color;
    SetProgress(script::GetFloat(table, "Progress", 0.0f));
    const std::string type = script::GetString(table, "ProgressType", "");
    // A named type wins; HorizProgress counts only when ProgressType is absent or empty, and then
    // chooses between the two plain cuts.
    if (!type.empty())
        m_ProgressType = GetProgressTypeFromName(type);
    else
        m_ProgressType = ReadFlag(table, "HorizProgress", false) ? PT_HORZ : PT_VERT;
    m_Flipped = ReadFlag(table, "Flipped", false);
    // The fade follows the cut's direction unless the table says otherwise.
    m_FlipFade = ReadFlag(table, "FlipFade", m_Flipped);
    if (!full.empty()) m_Images[WI_FULL].Create(full, m_UV1, m_UV2, false);
    if (!empty.empty()) m_Images[WI_EMPTY].Create(empty, m_UV1, m_UV2, false);
    return true;
}

bool UIProgress::Tick(float dt)
{
    m_Images[WI_FULL].Tick(dt);
    m_Images[WI_EMPTY].Tick(dt);
    UIWidget::Tick(dt);
    return true;
}

void UIProgress::SetProgress(float value)
{
    m_Progress = kinds::Clamp01(value);
}

void UIProgress::SetColor(float r, float g, float b, float a)
{
    UIWidget::SetColor(r, g, b, a);
    m_FullColor = m_EmptyColor = m_Color;
}

bool UIProgress::Render(bool force)
{
    if (!force && (!m_IsVisible || (m_pUIMan && m_pUIMan->GetDragTarget() == this))) return false;
    // Horizontal types keep the low-x part, vertical ones the high-y part. With m_Pos.x 0.2, width
    // 0.4 and progress 0.25 a horizontal cut ends at x = 0.3; flipped, t is 0.75 and it ends at
    // 0.5.
    const float t = m_Flipped ? 1.0f - m_Progress : m_Progress;
    math::Vec2 clipMin = m_Pos, clipMax = m_Pos + m_Size;
    switch (m_ProgressType) {
    case PT_HORZ:
    case PT_FADE_HORZ: clipMax = math::Vec2(m_Pos.x + t * m_Size.x, m_Pos.y + m_Size.y); break;
    case PT_VERT:
    case PT_FADE_VERT: clipMin = math::Vec2(m_Pos.x, m_Pos.y + t * m_Size.y); break;
    default: break;
    }
    uint32_t fill = m_FullColor;
    // Only the top byte, the alpha, is scaled, and the fraction is dropped: alpha 255 at progress
    // 0.5 gives 127. With m_FlipFade the image fades out as progress grows.
    if (IsFade(m_ProgressType)) {
        const float f = m_FlipFade ? 1.0f - m_Progress : m_Progress;
        const uint32_t alpha = static_cast<uint32_t>(static_cast<float>(m_FullColor >> 24) * f);
        fill = (m_FullColor & 0x00FFFFFFu) | (alpha << 24);
    }
    UISprite& empty = m_Images[WI_EMPTY];
    if (empty.IsLoaded()) {
        empty.SetRect(m_Pos, m_Size, m_Rotation, m_Scale, m_EmptyColor);
        empty.Render();
    }
    UISprite& full = m_Images[WI_FULL];
    if (full.IsLoaded()) {
        full.SetRect(m_Pos, m_Size, m_Rotation, m_Scale, fill);
        // A pure fade draws the whole image; for the other types a cut without width or height is
        // skipped, such as an unflipped horizontal bar at 0.
        if (m_ProgressType == PT_FADE)
            full.Render();
        else if (clipMax.x - clipMin.x > 0.0f && clipMax.y - clipMin.y > 0.0f)
            full.RenderClipped(clipMin, clipMax);
    }
    kinds::RenderTextAndChildren(*this);
    if (m_pUIMan) m_pUIMan->CountRenderedWidget();
    return true;
}

UIWidget* UIProgress::Clone()
{
    UIProgress* clone = new UIProgress(m_pParent, MakeCloneName());
    CopyFrom(clone);
    clone->m_ProgressType = m_ProgressType;
    clone->m_Progress = m_Progress;
    clone->m_FullColor = m_FullColor;
    clone->m_EmptyColor = m_EmptyColor;
    clone->m_Flipped = m_Flipped;
    clone->m_FlipFade = m_FlipFade;
    return clone;
}

bool UIProgress::SaveProperties(script::WriteLua& writer)
{
    const std::string& empty = m_Images[WI_EMPTY].GetGivenName();
    const std::string& full = m_Images[WI_FULL].GetGivenName();
    if (!empty.empty()) writer.WriteString("ProgressEmpty", empty);
    if (!full.empty()) writer.WriteString("ProgressFull", full);
    writer.WriteFloat("Progress", m_Progress);
    // This is 0 for the horizontal fade as well; its type survives because Load prefers
    // ProgressType.
    writer.WriteInt("HorizProgress", m_ProgressType == PT_HORZ ? 1 : 0);
    writer.WriteString("ProgressType", GetProgressTypeName(m_ProgressType));
    writer.WriteInt("Flipped", m_Flipped ? 1 : 0);
    if (IsFade(m_ProgressType)) writer.WriteInt("FlipFade", m_FlipFade ? 1 : 0);
    return true;
}

}  // namespace ui
