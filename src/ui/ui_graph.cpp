/*
 * Draws a list of values as an animated line graph. Load and the setters fill the nodes and
 * offsets; ComputeLayout turns the offsets into a drawing rectangle, and ComputeHeights turns the
 * nodes into one y per node, blended with the base line by m_Rise. RiseGraph and DropGraph only
 * switch the state; Tick then moves m_Rise between 0 and 1 and fires an event at either end.
 * Render draws from the cached heights, so a change to nodes or range needs ComputeHeights, and a
 * change to the rectangle needs ComputeLayout before it.
 */
#include "ui/ui_graph.h"

#include <algorithm>
#include <cmath>

#include "graphics/graphics_util.h"
#include "luaplus/luaplus.h"
#include "script/scripthelper.h"
#include "script/write_lua.h"
#include "ui/ui_manager.h"
#include "util/log.h"

namespace ui {

namespace {

// The size of one pixel as a fraction of the screen: a width of 1000 gives x 0.001. Without
// graphics or with a zero size it answers zeros instead of dividing by zero.
math::Vec2 OnePixel()
{
    Graphics* graphics = Graphics::Instance();
    if (!graphics || !graphics->GetWidth() || !graphics->GetHeight()) return math::Vec2(0.0f, 0.0f);
    return math::Vec2(1.0f / graphics->GetWidth(), 1.0f / graphics->GetHeight());
}

void LoadSprite(TrSprite& sprite, LuaPlus::LuaObject& table, const char* key)
{
    const std::string image = script::GetString(table, key, "");
    // Without a name the sprite stays as it is; Render skips each part whose sprite has no image.
    if (!image.empty()) sprite.Load(image);
}

void SaveSprite(script::WriteLua& writer, const char* key, const TrSprite& sprite)
{
    if (!sprite.GetGivenName().empty()) writer.WriteString(key, sprite.GetGivenName());
}

// The scale fades a colour with the animation: alpha 0.8 at m_Rise 0.5 is packed as 0.4.
uint32_t Pack(const math::Vec4& c, float alphaScale)
{
    return PackColor(c.x, c.y, c.z, c.w * alphaScale);
}

}  // namespace

UIGraph::UIGraph(UIWidget* parent, const std::string& name) : UIWidget(parent, name)
{
    m_WidgetType = WT_GRAPH;
    // These defaults depend on the screen, so they come out as zero while there are no graphics.
    // Load works the pixel out anew for its own defaults.
    const math::Vec2 pixel = OnePixel();
    m_PointSize = pixel * 4.0f;
    m_ColumnWidth = pixel.x;
    m_LevelHeight = pixel.y;
    m_MarkSize = pixel * 8.0f;
    m_Speed = m_HeightSpeed;
}

UIGraph::~UIGraph() = default;

bool UIGraph::Init(const std::string& name, const math::Vec2& pos, const math::Vec2& size)
{
    UIWidget::Init(name, pos, size);
    return true;
}

bool UIGraph::Load(LuaPlus::LuaObject& table)
{
    UIWidget::Load(table);
    const math::Vec2 pixel = OnePixel();
    m_HeightSpeed = script::GetFloat(table, "HeightSpeed", 1.0f);
    // The spelling of this key is part of the panel format; SaveProperties writes the same one,
    // and the two must change together.
    m_HeightAcceleration = script::GetFloat(table, "HeightAxeleration", 1.0f);
    m_Speed = m_HeightSpeed;
    m_TLOffset = script::GetVec2(table, "TLOffset", math::Vec2(0.0f, 0.0f));
    m_BROffset = script::GetVec2(table, "BROffset", math::Vec2(0.0f, 0.0f));
    m_RangeAuto = ReadFlag(table, "RangeAuto", true);
    m_Range = script::GetVec2(table, "Range", math::Vec2(0.0f, 100.0f));
    LuaPlus::LuaObject nodes = script::GetTable(table, "Nodes");
    if (nodes.IsTable()) {
        int count = nodes.GetTableCount();
        if (count > static_cast<int>(MAX_NODES)) {
            LOG_MSG(util::MSG_WARNING) << "Graph " << GetName() << " has " << count << " nodes; only the first "
                                       << MAX_NODES << " are used!";
            count = static_cast<int>(MAX_NODES);
        }
        // A line needs two nodes, so a table with none or one leaves m_Nodes as they were.
        if (count > 1) {
            m_Nodes.assign(static_cast<size_t>(count), 0.0f);
            for (int i = 0; i < count; ++i) m_Nodes[static_cast<size_t>(i)] = script::ToFloat(nodes.GetByIndex(i + 1), 0.0f);
        }
    }
    m_ZeroHeight = script::GetFloat(table, "ZeroHeight", 0.0f);

    const math::Vec4 white(1.0f, 1.0f, 1.0f, 1.0f);
    LoadSprite(m_Fill, table, "GraphFillImage");
    m_Fill.SetColor(Pack(script::GetVec4(table, "GraphFillColor", white), 1.0f));
    m_Fill.SetAdditive(ReadFlag(table, "GraphFillAdditive", false));
    LoadSprite(m_Point, table, "GraphPointImage");
    m_Point.SetColor(Pack(script::GetVec4(table, "GraphPointColor", white), 1.0f));
    m_Point.SetAdditive(ReadFlag(table, "GraphPointAdditive", false));
    m_PointSize = script::GetVec2(table, "GraphPointSize", pixel * 4.0f);
    LoadSprite(m_Column, table, "GraphColumnImage");
    // Kept as a vector and not put into the sprite here, because Render packs it anew with the
    // alpha scaled by m_Rise.
    m_ColumnColor = script::GetVec4(table, "GraphColumnColor", white);
    m_ColumnWidth = script::GetFloat(table, "GraphColumnWidth", pixel.x);
    m_ColumnEvery = script::GetInt(table, "GraphColumnEvery", 1000);
    if (m_ColumnEvery < 1)
        LOG_MSG(util::MSG_WARNING) << "Graph " << GetName() << ": GraphColumnEvery " << m_ColumnEvery
                                   << " is below 1; columns stand at the first and last node only.";
    m_Column.SetAdditive(ReadFlag(table, "GraphColumnAdditive", false));
    LoadSprite(m_Level, table, "GraphLevelImage");
    m_LevelHeight = script::GetFloat(table, "GraphLevelHeight", pixel.y);
    m_LevelYShift = script::GetFloat(table, "GraphLevelYShift", 0.0f);
    LoadSprite(m_Mark, table, "GraphMarkImage");
    m_MarkSize = script::GetVec2(table, "GraphMarkSize", pixel * 8.0f);

    // Last, and in this order: the rectangle needs the offsets and ZeroHeight read above, and the
    // heights need the rectangle.
    ComputeLayout();
    ComputeHeights();
    return true;
}

bool UIGraph::SaveProperties(script::WriteLua& writer)
{
    writer.WriteFloat("HeightSpeed", m_HeightSpeed);
    writer.WriteFloat("HeightAxeleration", m_HeightAcceleration);
    writer.WriteVec2("TLOffset", m_TLOffset);
    writer.WriteVec2("BROffset", m_BROffset);
    writer.WriteInt("RangeAuto", m_RangeAuto ? 1 : 0);
    // With RangeAuto on this is the smallest and largest node found by ComputeHeights, not the
    // range the panel gave.
    writer.WriteVec2("Range", m_Range);
    writer.WriteFloats("Nodes", m_Nodes.data(), static_cast<int>(m_Nodes.size()));
    writer.WriteFloat("ZeroHeight", m_ZeroHeight);
    SaveSprite(writer, "GraphFillImage", m_Fill);
    writer.WriteVec4("GraphFillColor", UnpackColor(m_Fill.GetColor(0)));
    writer.WriteInt("GraphFillAdditive", m_Fill.IsAdditive() ? 1 : 0);
    SaveSprite(writer, "GraphPointImage", m_Point);
    writer.WriteVec4("GraphPointColor", UnpackColor(m_Point.GetColor(0)));
    writer.WriteInt("GraphPointAdditive", m_Point.IsAdditive() ? 1 : 0);
    writer.WriteVec2("GraphPointSize", m_PointSize);
    SaveSprite(writer, "GraphColumnImage", m_Column);
    writer.WriteVec4("GraphColumnColor", m_ColumnColor);
    writer.WriteFloat("GraphColumnWidth", m_ColumnWidth);
    writer.WriteInt("GraphColumnEvery", m_ColumnEvery);
    writer.WriteInt("GraphColumnAdditive", m_Column.IsAdditive() ? 1 : 0);
    SaveSprite(writer, "GraphLevelImage", m_Level);
    writer.WriteFloat("GraphLevelHeight", m_LevelHeight);
    writer.WriteFloat("GraphLevelYShift", m_LevelYShift);
    SaveSprite(writer, "GraphMarkImage", m_Mark);
    writer.WriteVec2("GraphMarkSize", m_MarkSize);
    return true;
}

void UIGraph::ComputeLayout()
{
    // Both offsets are insets. A widget 0.5 high with offsets of 0.05 at top and bottom and a
    // ZeroHeight of 0.1 leaves 0.3 for the values; the base line lies ZeroHeight below that area.
    m_GraphPos = GetRelativePosition() + m_TLOffset;
    m_GraphSize = GetSize() - m_TLOffset - m_BROffset;
    m_GraphSize.y -= m_ZeroHeight;
    m_Valid = m_GraphSize.x > 0.0f && m_GraphSize.y - m_ZeroHeight > 0.0f;
}

void UIGraph::ComputeHeights()
{
    // Leaves the earlier heights in place when there is no room or no line to draw.
    if (!m_Valid || m_Nodes.size() < 2) return;
    m_Heights.assign(m_Nodes.size(), 0.0f);
    if (m_RangeAuto) {
        const auto range = std::minmax_element(m_Nodes.begin(), m_Nodes.end());
        m_Range = math::Vec2(*range.first, *range.second);
    }
    float span = m_Range.y - m_Range.x;
    // Equal nodes give a span of 0; dividing by 1 instead puts them all at the bottom of the value
    // area.
    if (span <= 0.0f) span = 1.0f;
    const float top = m_GraphPos.y;
    const float h = m_GraphSize.y;
    const float base = top + h + m_ZeroHeight;
    for (size_t i = 0; i < m_Nodes.size(); ++i) {
        // With range 0 to 100, top 0.2 and h 0.4, a node of 75 aims at 0.25 * 0.4 + 0.2 = 0.3. If
        // the base is 0.7 and m_Rise 0.5, the height is 0.5. Values outside a fixed range are not
        // clamped and land outside the area.
        const float target = (1.0f - (m_Nodes[i] - m_Range.x) / span) * h + top;
        m_Heights[i] = target * m_Rise + (1.0f - m_Rise) * base;
    }
    // Levels do not grow with m_Rise; Render fades them in at their final place. This is where m_Y
    // is set, so a level added through GetLevels keeps its own m_Y until the heights are next
    // computed.
    for (Level& level : m_Levels) level.m_Y = (1.0f - (level.m_Value - m_Range.x) / span) * h + top;
}

bool UIGraph::Tick(float dt)
{
    // The animation runs on while the graph is hidden, so it shows settled.
    UIWidget::Tick(dt);
    if (m_State == STATE_RISING) {
        if (m_Rise < 1.0f) {
            // The speed grows before it is used: from speed 1 with acceleration 1 and dt 0.1,
            // m_Rise gains 0.11 in the first tick and 0.12 in the second.
            m_Speed += dt * m_HeightAcceleration;
            m_Rise += dt * m_Speed;
        }
        if (m_Rise >= 1.0f) {
            m_Rise = 1.0f;
            // The state changes before the event, so a handler that calls DropGraph is not
            // overruled, and the event fires once per rise.
            m_State = STATE_RISEN;
            FireEvent(WE_GRAPH_RISEN);
        }
        ComputeHeights();
    } else if (m_State == STATE_DROPPING) {
        if (m_Rise > 0.0f) {
            m_Speed += dt * m_HeightAcceleration;
            m_Rise -= dt * m_Speed;
        }
        if (m_Rise <= 0.0f) {
            m_Rise = 0.0f;
            m_State = STATE_DROPPED;
            FireEvent(WE_GRAPH_DROPPED);
        }
        ComputeHeights();
    }
    return true;
}

// With m_ColumnEvery 3 and 8 nodes, columns stand at 0, 3, 6 and 7. The test for 1 or more comes
// before the remainder, which would otherwise divide by zero.
bool UIGraph::HasColumn(int i, int n) const
{
    if (i == 0 || i == n - 1) return true;
    // Below 1 there is nothing to count by; only the ends get columns.
    return m_ColumnEvery >= 1 && i % m_ColumnEvery == 0;
}

bool UIGraph::Render(bool force)
{
    UIWidget::Render(force);
    if (!force && (!IsVisible() || (m_pUIMan && m_pUIMan->GetDragTarget() == this))) return false;
    if (!m_Valid || m_Heights.size() < 2) return true;
    const int n = static_cast<int>(m_Heights.size());
    const float x0 = m_GraphPos.x;
    // There is one gap fewer than nodes: 5 nodes across 0.4 stand 0.1 apart.
    const float step = m_GraphSize.x / static_cast<float>(n - 1);
    const float base = m_GraphPos.y + m_GraphSize.y + m_ZeroHeight;
    auto x = [&](int i) { return x0 + static_cast<float>(i) * step; };
    auto h = [&](int i) { return m_Heights[static_cast<size_t>(i)]; };

    if (m_Fill.HasImage()) {
        for (int i = 0; i + 1 < n; ++i) {
            // One quad per pair of neighbours: its upper edge follows the curve and its lower edge
            // lies on the base line.
            m_Fill.SetCorners(math::Vec2(x(i), h(i)), math::Vec2(x(i + 1), h(i + 1)), math::Vec2(x(i + 1), base),
                              math::Vec2(x(i), base));
            m_Fill.RenderPerspective(m_GraphSize.y);
        }
        // Columns stand on the fill; without it they have nothing to rise from.
        if (m_Column.HasImage() && m_Rise > 0.0f) {
            m_Column.SetColor(Pack(m_ColumnColor, m_Rise));
            for (int i = 0; i < n; ++i) {
                if (!HasColumn(i, n)) continue;
                m_Column.SetRect(math::Vec2(x(i) - m_ColumnWidth * 0.5f, h(i)), math::Vec2(m_ColumnWidth, base - h(i)));
                m_Column.Render();
            }
        }
    }
    if (!m_Levels.empty() && m_Level.HasImage() && m_Rise > 0.0f) {
        for (const Level& level : m_Levels) {
            // One sprite draws all levels, so its colour, rectangle and blending are set again for
            // each of them.
            m_Level.SetColor(Pack(level.m_Color, m_Rise));
            m_Level.SetRect(math::Vec2(x0, level.m_Y), math::Vec2(m_GraphSize.x, m_LevelHeight));
            m_Level.MoveY(m_LevelYShift);
            m_Level.SetAdditive(level.m_Additive);
            m_Level.Render();
        }
    }
    if (m_Point.HasImage()) {
        Graphics* graphics = Graphics::Instance();
        const float width = graphics ? static_cast<float>(graphics->GetWidth()) : 0.0f;
        const float height = graphics ? static_cast<float>(graphics->GetHeight()) : 0.0f;
        const math::Vec2 halfPixel = OnePixel() * 0.5f;
        for (int i = 0; i + 1 < n; ++i) {
            // Enough dots that neighbours lie about a pixel apart along the longer direction. On a
            // 1000 by 800 screen, a step of 0.125 and a rise of 0.25 ask for 127 and 202, so 202
            // are drawn.
            const int across = static_cast<int>(width * step) + 2;
            const int down = static_cast<int>(height * std::fabs(h(i + 1) - h(i))) + 2;
            const int count = std::max(2, std::max(across, down));
            for (int j = 0; j < count; ++j) {
                // Stays below 1, so the node at the right end is left to the next segment and is
                // not drawn twice.
                const float t = static_cast<float>(j) / static_cast<float>(count);
                const math::Vec2 centre(x(i) + (x(i + 1) - x(i)) * t - halfPixel.x,
                                        h(i) + (h(i + 1) - h(i)) * t - halfPixel.y);
                m_Point.SetCenterRect(centre, m_PointSize);
                m_Point.Render();
            }
        }
    }
    if (m_Mark.HasImage() && !m_Marks.empty()) {
        for (const Mark& mark : m_Marks) {
            // Hosts fill the marks, and the node count can change under them; a mark whose node
            // does not exist is passed over.
            if (mark.m_Node < 0 || mark.m_Node >= n) continue;
            m_Mark.SetColor(Pack(mark.m_Color, m_Rise));
            m_Mark.SetAdditive(mark.m_Additive);
            m_Mark.SetCenterRect(math::Vec2(x(mark.m_Node), h(mark.m_Node)), m_MarkSize * 0.5f);
            m_Mark.Render();
        }
    }
    return true;
}

void UIGraph::SetGraphFillImage(const std::string& image) { m_Fill.Load(image); }

// Takes a packed colour with its alpha; the fill is not faded by m_Rise as columns, levels and
// marks are.
void UIGraph::SetGraphFillColor(uint32_t color) { m_Fill.SetColor(color); }

// Starts from the present m_Rise, so a graph caught while dropping turns round without a jump, at
// its starting speed again. On a graph that is fully up, the next tick fires the risen event once
// more.
void UIGraph::RiseGraph()
{
    m_State = STATE_RISING;
    m_Speed = m_HeightSpeed;
}

// The mirror of RiseGraph: m_Rise is kept and the speed starts over.
void UIGraph::DropGraph()
{
    m_State = STATE_DROPPING;
    m_Speed = m_HeightSpeed;
}

void UIGraph::SetNodes(const std::vector<float>& nodes)
{
    if (nodes.size() > 1) {
        m_Nodes = nodes;
        // The new curve shows at the present m_Rise at once; the animation is not started again.
        ComputeHeights();
    } else {
        m_Nodes.assign(2, 0.0f);
    }
}

void UIGraph::SetTLOffset(const math::Vec2& offset)
{
    m_TLOffset = offset;
    // The layout has to come first, since the heights are measured from its rectangle.
    ComputeLayout();
    ComputeHeights();
}

void UIGraph::SetBROffset(const math::Vec2& offset)
{
    m_BROffset = offset;
    ComputeLayout();
    ComputeHeights();
}

void UIGraph::SetZeroHeight(float height)
{
    m_ZeroHeight = height;
    ComputeHeights();
}

const math::Vec2& UIGraph::GetNodePosition(int index)
{
    static math::Vec2 s_Position;
    const int n = static_cast<int>(m_Heights.size());
    if (index < 0 || index >= n || n < 2) {
        s_Position = math::Vec2(0.0f, 0.0f);
    } else {
        s_Position = math::Vec2(static_cast<float>(index) * m_GraphSize.x / static_cast<float>(n - 1) + m_GraphPos.x,
                                m_Heights[static_cast<size_t>(index)]);
    }
    return s_Position;
}

}  // namespace ui
