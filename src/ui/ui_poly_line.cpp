/*
 * Draws a chain of points as axis-aligned strips, one stretched image per pair of neighbouring
 * points. Load reads the width, points, image and colour from the panel table, Render turns the
 * stored points into rectangles on each draw, and SaveProperties writes the same keys back. Points
 * are held relative to the widget, so moving it moves the line without touching them.
 */
#include "ui/ui_poly_line.h"

#include <algorithm>

#include "graphics/graphics_util.h"
#include "luaplus/luaplus.h"
#include "script/scripthelper.h"
#include "script/write_lua.h"
#include "ui/ui_manager.h"
#include "util/log.h"

namespace ui {

namespace {

// One pixel as a fraction of the screen, for example 1/800 by 1/600 at 800 x 600. Without a
// device, or with a zero dimension, it answers zero and so avoids the division.
math::Vec2 OnePixel()
{
    Graphics* graphics = Graphics::Instance();
    if (!graphics || !graphics->GetWidth() || !graphics->GetHeight()) return math::Vec2(0.0f, 0.0f);
    return math::Vec2(1.0f / graphics->GetWidth(), 1.0f / graphics->GetHeight());
}

}  // namespace

UIPolyLine::UIPolyLine(UIWidget* parent, const std::string& name)
    : UIWidget(parent, name), m_LineWidth(OnePixel()), m_SegmentColor(0.0f, 0.0f, 0.0f, 0.0f)
{
    m_WidgetType = WT_POLYLINE;
}

UIPolyLine::~UIPolyLine() = default;

bool UIPolyLine::Init(const std::string& name, const math::Vec2& pos, const math::Vec2& size)
{
    UIWidget::Init(name, pos, size);
    return true;
}

bool UIPolyLine::Load(LuaPlus::LuaObject& table)
{
    UIWidget::Load(table);
    m_LineWidth = script::GetVec2(table, "LineWidth", OnePixel());
    LuaPlus::LuaObject points = script::GetTable(table, "Points");
    if (points.IsTable()) {
        int count = points.GetTableCount();
        if (count > static_cast<int>(MAX_POINTS)) {
            LOG_MSG(util::MSG_WARNING) << "Poly-line " << GetName() << " has " << count << " points; only the first "
                                       << MAX_POINTS << " are used!";
            count = static_cast<int>(MAX_POINTS);
        }
        // A single point makes no piece, so it is not kept either.
        if (count > 1) {
            // Lua arrays count from 1, hence the inclusive upper bound.
            for (int i = 1; i <= count; ++i)
                m_Points.push_back(script::ToVec2(points.GetByIndex(i), math::Vec2(0.0f, 0.0f)));
        }
    }
    const std::string image = script::GetString(table, "SegmentImage", "");
    if (!image.empty()) m_Segment.Load(image);
    m_SegmentColor = script::GetVec4(table, "SegmentColor", math::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    m_Segment.SetAdditive(ReadFlag(table, "SegmentAdditive", false));
    m_Segment.SetUV(math::Vec2(0.0f, 0.0f), math::Vec2(1.0f, 1.0f));
    return true;
}

bool UIPolyLine::SaveProperties(script::WriteLua& writer)
{
    writer.WriteVec2("LineWidth", m_LineWidth);
    if (!m_Points.empty()) {
        // One { x, y } line per point, as the panel gives them.
        writer.BeginTable("Points");
        for (const math::Vec2& point : m_Points)
            writer.WriteLine("{ %s, %s }, ", script::WriteLua::FormatFloat(point.x).c_str(),
                             script::WriteLua::FormatFloat(point.y).c_str());
        writer.EndTable(true);
    }
    if (!m_Segment.GetGivenName().empty()) writer.WriteString("SegmentImage", m_Segment.GetGivenName());
    writer.WriteVec4("SegmentColor", m_SegmentColor);
    writer.WriteInt("SegmentAdditive", m_Segment.IsAdditive() ? 1 : 0);
    return true;
}

bool UIPolyLine::Tick(float dt)
{
    UIWidget::Tick(dt);
    return true;
}

bool UIPolyLine::Render(bool force)
{
    UIWidget::Render(force);
    if (!force && (!IsVisible() || (m_pUIMan && m_pUIMan->GetDragTarget() == this))) return false;
    m_Segment.SetVisible(true);
    m_Segment.SetColor(PackColor(m_SegmentColor.x, m_SegmentColor.y, m_SegmentColor.z, m_SegmentColor.w));
    const math::Vec2 half = m_LineWidth * 0.5f;
    // Comparing i + 1 keeps an empty list from wrapping the unsigned size below zero.
    for (size_t i = 0; i + 1 < m_Points.size(); ++i) {
        const math::Vec2 a = m_Points[i] + GetPosition();
        const math::Vec2 b = m_Points[i + 1] + GetPosition();
        // Exact comparison works because both ends get the same offset: coordinates equal in the
        // table stay equal here. Slanted pieces and repeated points fail both tests and are
        // skipped.
        const bool vertical = a.x == b.x && a.y != b.y;
        const bool horizontal = a.y == b.y && a.x != b.x;
        if (!vertical && !horizontal) continue;
        // Sorting the corners lets a piece run in either direction. Half the width is added beyond
        // the ends too, so neighbours overlap at a corner: (0.1, 0.1) to (0.3, 0.1) with width
        // 0.02 on both axes covers (0.09, 0.09) to (0.31, 0.11).
        const math::Vec2 low(std::min(a.x, b.x), std::min(a.y, b.y));
        const math::Vec2 high(std::max(a.x, b.x), std::max(a.y, b.y));
        m_Segment.SetRectCorners(low - half, high + half);
        m_Segment.Render();
    }
    return true;
}

}  // namespace ui
