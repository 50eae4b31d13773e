#pragma once
// A month-style grid of days: a header row of weekday names over a number
// of week rows, cells backed by images alternating from month to month, the
// day of the month in each cell and today's cell highlighted.
#include <cstdint>
#include <string>

#include "math/vector.h"
#include "ui/tr_sprite.h"
#include "ui/ui_text.h"
#include "ui/ui_widget.h"

namespace ui {

class UICalendar : public UIWidget {
public:
    typedef void (*CellCallback)(const math::Vec2& position, const math::Vec2& size, int32_t day);

    // Rows beyond this would make cells thinner than any text.
    static constexpr int MAX_WEEKS = 52;

    UICalendar(UIWidget* parent, const std::string& name);
    ~UICalendar() override;

    bool Init(const std::string& name, const math::Vec2& pos, const math::Vec2& size) override;
    bool Load(LuaPlus::LuaObject& table) override;
    bool Tick(float dt) override;
    bool Render(bool force) override;
    void RefreshFont() override;
    // Every key Load reads, so a saved calendar loads back the same.
    bool SaveProperties(script::WriteLua& writer) override;

    void SetRange(int32_t first, int32_t last, bool sundayFirst);
    bool CanScrollBack() const { return m_Offset > 6; }
    void ScrollBack();
    bool CanScrollForward() const { return m_Offset + m_FirstDay + 7 * m_WeeksCount - 7 < m_LastDay; }
    void ScrollForward();
    int32_t GetFirstShownDay() const { return m_FirstDay + m_Offset; }
    int32_t GetLastShownDay() const { return m_FirstDay + m_Offset + 7 * m_WeeksCount - 1; }
    void SetCellCallback(CellCallback callback) { m_pCellCallback = callback; }

    int GetWeeksCount() const { return m_WeeksCount; }
    int32_t GetFirstDay() const { return m_FirstDay; }
    int32_t GetLastDay() const { return m_LastDay; }
    int32_t GetOffset() const { return m_Offset; }
    const UIText& GetDayName(int column) const { return m_DayNames[column]; }
    // The rectangle of column c (0..6) and row r (0 the header).
    void GetCell(int c, int r, math::Vec2& pos, math::Vec2& size) const;

private:
    void PlaceSprite(TrSprite& sprite, int c, int r);

    int m_WeeksCount = 4;
    int32_t m_FirstDay = 0;
    int32_t m_LastDay = 0;
    int32_t m_Offset = 0;
    UIText m_DayNames[7];
    CellCallback m_pCellCallback = nullptr;
    TrSprite m_WeekDayCell;
    TrSprite m_EvenMonthCell;
    TrSprite m_OddMonthCell;
    TrSprite m_CurDayHighlight;
};

}  // namespace ui
