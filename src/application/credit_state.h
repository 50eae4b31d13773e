#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gameflow/ui_state.h"
#include "math/counter.h"
#include "math/vector.h"
#include "ui/widget_ref.h"

namespace camera {
class FbCamera;
}
namespace ui {
class UIWidget;
}

// The credits screen: the rows "Credits0" to "Credits16" of "ui/credits.ui"
// scroll up the screen without end, each taking the next line of
// "scripts/credits.lua" whenever it leaves the top. Lines starting with "*"
// are highlighted.
class CreditState : public gameflow::UIState {
public:
    static constexpr int ROW_COUNT = 17;
    // The seconds a row takes from the bottom to the top.
    static constexpr float ROW_TIME = 7.0f;
    static constexpr const char* PANEL_FILE = "ui/credits.ui";
    static constexpr const char* CREDITS_FILE = "scripts/credits.lua";

    struct CreditRow {
        ui::WidgetRef m_pWidget;
        math::Counter m_Timer;
    };
    struct CreditLine {
        std::string m_Text;
        bool m_Highlighted = false;
    };

    explicit CreditState(camera::FbCamera* camera);

    // Reads the credits file afresh and starts every row from the bottom,
    // spread evenly; false, with a log line, when the file does not load.
    bool OnEnter() override;
    bool OnExit() override;
    bool Tick(float dt) override;

    const CreditRow& GetRow(int index) const { return m_Rows[static_cast<size_t>(index)]; }
    const std::vector<CreditLine>& GetLines() const { return m_Lines; }
    int32_t GetLineIndex() const { return m_LineIndex; }
    // First: the y of the top; second: the y of the bottom.
    const math::Vec2& GetScrollRange() const { return m_ScrollRange; }

private:
    // The row's widget takes the next line, and the lines start over after
    // the last one.
    void AssignNextLine(int row);

    CreditRow m_Rows[ROW_COUNT];
    std::vector<CreditLine> m_Lines;
    int32_t m_LineIndex = 0;
    math::Vec2 m_ScrollRange;
};
