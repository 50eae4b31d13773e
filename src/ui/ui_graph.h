#pragma once
// A line graph of a list of values: a filled area under the curve, a dotted
// curve, columns at chosen nodes, level lines and marks, grown out of a base
// line and sunk back into it by an accelerating animation.
#include <string>
#include <vector>

#include "math/vector.h"
#include "ui/tr_sprite.h"
#include "ui/ui_widget.h"

namespace ui {

class UIGraph : public UIWidget {
public:
    enum State { STATE_RISING = 0, STATE_DROPPING = 1, STATE_RISEN = 2, STATE_DROPPED = 3 };

    // More nodes than this in a panel are cut off with a log line.
    static constexpr size_t MAX_NODES = 1024;

    struct Level {
        float m_Value = 0.0f;
        float m_Y = 0.0f;
        math::Vec4 m_Color = math::Vec4(1.0f, 1.0f, 1.0f, 1.0f);
        bool m_Additive = false;
    };
    struct Mark {
        int m_Node = 0;
        math::Vec4 m_Color = math::Vec4(1.0f, 1.0f, 1.0f, 1.0f);
        bool m_Additive = false;
    };

    UIGraph(UIWidget* parent, const std::string& name);
    ~UIGraph() override;

    bool Init(const std::string& name, const math::Vec2& pos, const math::Vec2& size) override;
    bool Load(LuaPlus::LuaObject& table) override;
    bool Tick(float dt) override;
    bool Render(bool force) override;
    // Every key Load reads, so a saved graph loads back the same.
    bool SaveProperties(script::WriteLua& writer) override;

    // The script class "GraphWidget" (ui_graph_lua.cpp).
    static void RegisterLua(lua_State* L);

    void SetGraphFillImage(const std::string& image);
    void SetGraphFillColor(uint32_t color);
    void RiseGraph();
    void DropGraph();

    void SetNodes(const std::vector<float>& nodes);
    void SetTLOffset(const math::Vec2& offset);
    void SetBROffset(const math::Vec2& offset);
    void SetZeroHeight(float height);
    // One shared value, overwritten by every call.
    const math::Vec2& GetNodePosition(int index);

    // Hosts fill these; the graph only draws them.
    std::vector<Level>& GetLevels() { return m_Levels; }
    std::vector<Mark>& GetMarks() { return m_Marks; }

    int GetState() const { return m_State; }
    float GetRise() const { return m_Rise; }
    bool IsValid() const { return m_Valid; }
    const std::vector<float>& GetHeights() const { return m_Heights; }
    const math::Vec2& GetGraphPos() const { return m_GraphPos; }
    const math::Vec2& GetGraphSize() const { return m_GraphSize; }
    // Whether node i of n gets a column.
    bool HasColumn(int i, int n) const;

private:
    void ComputeLayout();
    void ComputeHeights();

    float m_HeightSpeed = 1.0f;
    float m_HeightAcceleration = 1.0f;
    bool m_RangeAuto = true;
    math::Vec2 m_Range = math::Vec2(0.0f, 100.0f);
    math::Vec2 m_TLOffset = math::Vec2(0.0f, 0.0f);
    math::Vec2 m_BROffset = math::Vec2(0.0f, 0.0f);
    std::vector<float> m_Nodes = std::vector<float>(2, 0.0f);
    float m_ZeroHeight = 0.0f;
    math::Vec2 m_PointSize;
    float m_ColumnWidth = 0.0f;
    math::Vec4 m_ColumnColor = math::Vec4(1.0f, 1.0f, 1.0f, 1.0f);
    int m_ColumnEvery = 1000;
    float m_LevelHeight = 0.0f;
    float m_LevelYShift = 0.0f;
    math::Vec2 m_MarkSize;
    TrSprite m_Fill;
    TrSprite m_Point;
    TrSprite m_Column;
    TrSprite m_Level;
    TrSprite m_Mark;
    math::Vec2 m_GraphPos = math::Vec2(0.0f, 0.0f);
    math::Vec2 m_GraphSize = math::Vec2(0.0f, 0.0f);
    bool m_Valid = false;
    std::vector<float> m_Heights = std::vector<float>(2, 0.0f);
    float m_Rise = 0.0f;
    float m_Speed = 1.0f;
    int m_State = STATE_DROPPED;
    std::vector<Level> m_Levels;
    std::vector<Mark> m_Marks;
};

}  // namespace ui
