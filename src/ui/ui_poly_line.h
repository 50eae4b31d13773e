#pragma once
// A line through points given in the panel table, each straight piece one
// stretched segment image. Only horizontal and vertical pieces are drawn.
#include <string>
#include <vector>

#include "math/vector.h"
#include "ui/tr_sprite.h"
#include "ui/ui_widget.h"

namespace ui {

class UIPolyLine : public UIWidget {
public:
    // More points than this in a panel are cut off with a log line.
    static constexpr size_t MAX_POINTS = 1024;

    UIPolyLine(UIWidget* parent, const std::string& name);
    ~UIPolyLine() override;

    bool Init(const std::string& name, const math::Vec2& pos, const math::Vec2& size) override;
    bool Load(LuaPlus::LuaObject& table) override;
    bool Tick(float dt) override;
    bool Render(bool force) override;
    // Every key Load reads, so a saved poly-line loads back the same.
    bool SaveProperties(script::WriteLua& writer) override;

    const std::vector<math::Vec2>& GetPoints() const { return m_Points; }
    const math::Vec2& GetLineWidth() const { return m_LineWidth; }

private:
    math::Vec2 m_LineWidth;
    std::vector<math::Vec2> m_Points;
    TrSprite m_Segment;
    math::Vec4 m_SegmentColor;
};

}  // namespace ui
