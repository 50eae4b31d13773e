// The calendar on a day the test fixes, loaded from a panel and drawn on the
// headless device: its grid, month images, today's highlight, scrolling and
// the font manager's queue left to the frame.
#include <gtest/gtest.h>

#include <string>

#include "font/bitmap_font.h"
#include "font/font_manager.h"
#include "support/log_capture.h"
#include "ui/ui_calendar.h"
#include "ui/ui_manager.h"
#include "support/files.h"
#include "support/ui_image_fixture.h"
#include "util/timeanddate.h"

namespace {

using ui::UICalendar;
using ui::UIWidget;

const uint32_t RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF, YELLOW = 0xFFFF00, WHITE = 0xFFFFFF;
const int W = 140, H = 100;
// Wednesday 15 January 2025, and the Monday of its week.
const int32_t WEDNESDAY = 20103;
const int32_t MONDAY = 20101;

class Calendar : public uitest::UIImageTest {
protected:
    void SetUp() override
    {
        UIImageTest::SetUp();
        logcap::Start();
        TimeAndDate::FixToday(true, WEDNESDAY);
        StartDevice(W, H);
        ui::GetUIMan().ClearPanels();
        testfiles::WriteSolidPng("cal/red.png", 4, 4, 0xFF000000 | RED);
        testfiles::WriteSolidPng("cal/green.png", 4, 4, 0xFF000000 | GREEN);
        testfiles::WriteSolidPng("cal/blue.png", 4, 4, 0xFF000000 | BLUE);
        testfiles::WriteSolidPng("cal/yellow.png", 4, 4, 0xFF000000 | YELLOW);
        Font* font = uitest::AddBlockFont("cal", "SmallFont");
        ASSERT_NE(font, nullptr);
        FontManager::Instance().SetDefaultFont(font);
    }
    void TearDown() override
    {
        ui::GetUIMan().ClearPanels();
        FontManager::Instance().RenderQueue();
        FontManager::Instance().SetDefaultFont(nullptr);
        FontManager::Instance().RemoveFont("SmallFont", true);
        TimeAndDate::FixToday(false);
        logcap::Stop();
        UIImageTest::TearDown();
    }
    UICalendar* LoadCalendar(const std::string& weeks)
    {
        ui::GetUIMan().ClearPanels();
        testfiles::WriteText("cal/cal.ui",
                             "Panel = { Name = 'Cal', Type = 'Calendar', Pos = { 0, 0 }, Size = { 1, 1 }, " + weeks +
                                 " WeekDayCellImage = 'cal/yellow.png', EvenMonthCellImage = "
                                 "'cal/red.png', OddMonthCellImage = 'cal/blue.png', "
                                 "CurDayHightlightImage = 'cal/green.png' }");
        return dynamic_cast<UICalendar*>(ui::GetUIMan().AddPanel("cal/cal.ui"));
    }
    // One frame as the UI state draws it: the UI, then the queued texts.
    void DrawFrame()
    {
        ASSERT_TRUE(Gfx()->BeginFrame());
        Gfx()->SetDefaultRenderStates();
        Gfx()->SetDefaultTextureStages();
        Gfx()->Clear(uitest::CLEAR, 1.0f, 0, true, false, false);
        ui::GetUIMan().Render();
        m_QueuedAfterUI = FontManager::Instance().GetQueue().size();
        FontManager::Instance().RenderQueue();
        EndAndRead();
    }
    // A pixel near the top-left corner of a cell, clear of its number.
    uint32_t CellCorner(const UICalendar& cal, int c, int r) const
    {
        math::Vec2 pos, size;
        cal.GetCell(c, r, pos, size);
        return Pixel(static_cast<int>(pos.x * W) + 1, static_cast<int>(pos.y * H) + 1);
    }
    size_t m_QueuedAfterUI = 0;
};

// Four weeks on a Wednesday: this week is the bottom row, the top-left day
// the Monday three weeks earlier (23 December, an odd month's image).
TEST_F(Calendar, FourWeeksShowTodayInTheBottomRowHighlighted)
{
    UICalendar* cal = LoadCalendar("");
    ASSERT_NE(cal, nullptr);
    EXPECT_EQ(cal->GetWidgetType(), ui::WT_CALENDAR);
    EXPECT_EQ(cal->GetFirstShownDay(), MONDAY - 21);
    EXPECT_EQ(cal->GetLastShownDay(), MONDAY + 6);
    DrawFrame();
    EXPECT_EQ(CellCorner(*cal, 0, 0), YELLOW);
    EXPECT_EQ(CellCorner(*cal, 0, 1), BLUE);   // 23 December
    EXPECT_EQ(CellCorner(*cal, 1, 2), BLUE);   // 31 December
    EXPECT_EQ(CellCorner(*cal, 2, 2), RED);    // 1 January
    EXPECT_EQ(CellCorner(*cal, 2, 4), GREEN);  // today
    EXPECT_EQ(CellCorner(*cal, 1, 4), RED);
    // The day number printed over its cell: "23" in the top-left day.
    math::Vec2 pos, size;
    cal->GetCell(0, 1, pos, size);
    const uint32_t number = Pixel(static_cast<int>((pos.x + size.x * 0.5f) * W) - 3,
                                  static_cast<int>((pos.y + size.y * 0.5f) * H));
    EXPECT_GT((number >> 16) & 0xFF, 150u);
}

TEST_F(Calendar, WeeksCountChangesTheRowsNotTheOffset)
{
    struct Case {
        const char* key;
        int weeks;
        int todayRow;  // 0: not shown
    } cases[] = {{"WeeksCount = 2,", 2, 0}, {"WeeksCount = 6,", 6, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        UICalendar* cal = LoadCalendar(c.key);
        ASSERT_NE(cal, nullptr);
        EXPECT_EQ(cal->GetWeeksCount(), c.weeks);
        EXPECT_EQ(cal->GetFirstShownDay(), MONDAY - 21);
        DrawFrame();
        EXPECT_EQ(CountOf(GREEN) > 0, c.todayRow != 0);
        if (c.todayRow) {
            EXPECT_EQ(CellCorner(*cal, 2, c.todayRow), GREEN);
        }
    }
}

TEST_F(Calendar, WeeksCountOutsideItsRangeIsClampedWithALogLine)
{
    struct Case {
        const char* key;
        int weeks;
    } cases[] = {{"WeeksCount = 0,", 1}, {"WeeksCount = -3,", 1}, {"WeeksCount = 500,", 52}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        logcap::Clear();
        UICalendar* cal = LoadCalendar(c.key);
        ASSERT_NE(cal, nullptr);
        EXPECT_EQ(cal->GetWeeksCount(), c.weeks);
        EXPECT_TRUE(logcap::Has("WeeksCount"));
        DrawFrame();
    }
}

TEST_F(Calendar, ScrollingStopsAtTheEndsOfTheRange)
{
    UICalendar* cal = LoadCalendar("");
    ASSERT_NE(cal, nullptr);
    // The range runs from the week of 60 days ago to the week of 30 days on.
    EXPECT_EQ(cal->GetLastDay(), TimeAndDate::FirstDayOfWeek(WEDNESDAY + 30, false));
    int forward = 0;
    while (cal->CanScrollForward() && forward < 100) {
        cal->ScrollForward();
        ++forward;
    }
    EXPECT_EQ(forward, 4);
    EXPECT_EQ(cal->GetLastShownDay() - 6, cal->GetLastDay());
    cal->ScrollForward();
    EXPECT_EQ(cal->GetLastShownDay() - 6, cal->GetLastDay());
    while (cal->CanScrollBack()) cal->ScrollBack();
    EXPECT_EQ(cal->GetOffset(), 0);
    EXPECT_EQ(cal->GetFirstShownDay(), cal->GetFirstDay());
    cal->ScrollBack();
    EXPECT_EQ(cal->GetOffset(), 0);
    // The first row: the week of 60 days before today; no highlight.
    DrawFrame();
    EXPECT_EQ(CountOf(GREEN), 0);
}

TEST_F(Calendar, RangeStartingAfterTodayShowsNoHighlight)
{
    UICalendar* cal = LoadCalendar("");
    ASSERT_NE(cal, nullptr);
    cal->SetRange(WEDNESDAY + 14, WEDNESDAY + 100, false);
    EXPECT_EQ(cal->GetOffset(), 0);
    EXPECT_EQ(cal->GetFirstShownDay(), MONDAY + 14);
    DrawFrame();
    EXPECT_EQ(CountOf(GREEN), 0);
}

// A text queued before the UI draws stays queued through the calendar and is
// drawn after the whole UI, over a panel lying above the calendar.
TEST_F(Calendar, TextQueuedBeforeTheCalendarIsDrawnAfterTheUI)
{
    UICalendar* cal = LoadCalendar("");
    ASSERT_NE(cal, nullptr);
    testfiles::WriteText("cal/cover.ui",
                         "Panel = { Name = 'Cover', Pos = { 0, 0.6 }, Size = { 1, 0.4 }, MouseOff = 'cal/blue.png' }");
    ASSERT_NE(ui::GetUIMan().AddPanel("cal/cover.ui"), nullptr);
    FontManager::Instance().Printf(math::Vec2(0.5f, 0.8f), "QQ");
    DrawFrame();
    EXPECT_EQ(m_QueuedAfterUI, 1u);
    EXPECT_EQ(Pixel(72, 82), WHITE);  // the text's top-left at (70, 80)
    EXPECT_EQ(Pixel(130, 95), BLUE);
}

}  // namespace
