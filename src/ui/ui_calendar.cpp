/*
 * Draws a grid of days as a window of m_WeeksCount week rows sliding over a range of whole weeks.
 * SetRange fixes the range, the weekday labels and the starting offset; the scroll methods move
 * m_Offset by seven days, and Render adds it to m_FirstDay to find the first day shown. GetCell
 * supplies the geometry for the sprites, the numbers, the labels and the cell callback alike. Days
 * are plain integers, so a day becomes a cell index by subtraction.
 */
#include "ui/ui_calendar.h"

#include "font/font.h"
#include "font/font_manager.h"
#include "lang/lang_util.h"
#include "luaplus/luaplus.h"
#include "script/scripthelper.h"
#include "script/write_lua.h"
#include "util/log.h"
#include "util/timeanddate.h"

namespace ui {

namespace {

const char* const MONDAY_FIRST[7] = {"WEEKDAY_MONDAY",   "WEEKDAY_TUESDAY", "WEEKDAY_WEDNESDAY", "WEEKDAY_THURSDAY",
                                     "WEEKDAY_FRIDAY",   "WEEKDAY_SATURDAY", "WEEKDAY_SUNDAY"};
const char* const SUNDAY_FIRST[7] = {"WEEKDAY_SUNDAY",   "WEEKDAY_MONDAY", "WEEKDAY_TUESDAY", "WEEKDAY_WEDNESDAY",
                                     "WEEKDAY_THURSDAY", "WEEKDAY_FRIDAY", "WEEKDAY_SATURDAY"};

// The day numbers: white, a little transparent.
const uint32_t DAY_NUMBER_COLOR = 0xAFFFFFFF;

// The image keys, in the order of the sprites they fill.
const char* const CELL_KEYS[4] = {"WeekDayCellImage", "EvenMonthCellImage", "OddMonthCellImage",
                                  "CurDayHightlightImage"};

}  // namespace

UICalendar::UICalendar(UIWidget* parent, const std::string& name) : UIWidget(parent, name)
{
    m_WidgetType = WT_CALENDAR;
    m_WeeksCount = 4;
    const int32_t today = TimeAndDate::Today();
    // SetRange reads m_WeeksCount, so the count has to be set before this call.
    SetRange(today - 60, today + 30, false);
}

UICalendar::~UICalendar() = default;

bool UICalendar::Init(const std::string& name, const math::Vec2& pos, const math::Vec2& size)
{
    UIWidget::Init(name, pos, size);
    return true;
}

bool UICalendar::Load(LuaPlus::LuaObject& table)
{
    UIWidget::Load(table);
    int weeks = script::GetInt(table, "WeeksCount", 4);
    if (weeks < 1 || weeks > MAX_WEEKS) {
        // Clamps to the nearer bound: 0 becomes 1, 60 becomes 52.
        const int clamped = weeks < 1 ? 1 : MAX_WEEKS;
        LOG_MSG(util::MSG_WARNING) << "Calendar " << GetName() << ": WeeksCount " << weeks << " is out of 1.."
                                   << MAX_WEEKS << "; " << clamped << " is used.";
        weeks = clamped;
    }
    m_WeeksCount = weeks;
    // Same order as CELL_KEYS, since the loop pairs them by index; SaveProperties relies on the
    // same pairing.
    TrSprite* const cells[4] = {&m_WeekDayCell, &m_EvenMonthCell, &m_OddMonthCell, &m_CurDayHighlight};
    for (int i = 0; i < 4; ++i) {
        const std::string image = script::GetString(table, CELL_KEYS[i], "");
        // A missing key leaves the sprite as it was.
        if (image.empty()) continue;
        cells[i]->Create(image, false, false, true, 0, 0xFFFFFFFF, math::Vec2(0.0f, 0.0f),
                         math::Vec2(1.0f, 1.0f));
    }
    return true;
}

bool UICalendar::SaveProperties(script::WriteLua& writer)
{
    writer.WriteInt("WeeksCount", m_WeeksCount);
    const TrSprite* const cells[4] = {&m_WeekDayCell, &m_EvenMonthCell, &m_OddMonthCell, &m_CurDayHighlight};
    for (int i = 0; i < 4; ++i)
        if (!cells[i]->GetGivenName().empty()) writer.WriteString(CELL_KEYS[i], cells[i]->GetGivenName());
    return true;
}

bool UICalendar::Tick(float dt)
{
    UIWidget::Tick(dt);
    return true;
}

void UICalendar::RefreshFont()
{
    UIWidget::RefreshFont();
    // The labels keep their own font names, copied from the widget's text in SetRange, so the base
    // refresh alone would not reach them.
    for (UIText& label : m_DayNames) label.SetFont(label.GetFontName());
}

void UICalendar::SetRange(int32_t first, int32_t last, bool sundayFirst)
{
    // Both ends are snapped to the start of their weeks, so m_LastDay is the first day of the last
    // week, not the last day of the range.
    m_FirstDay = TimeAndDate::FirstDayOfWeek(first, sundayFirst);
    m_LastDay = TimeAndDate::FirstDayOfWeek(last, sundayFirst);
    // A range shorter than the grid is stretched to fill it: with 4 rows and a first week starting
    // at day 700, m_LastDay becomes at least 721.
    if ((m_LastDay - m_FirstDay) / 7 + 1 < m_WeeksCount) m_LastDay = m_WeeksCount * 7 + m_FirstDay - 7;
    // Puts the current week on the bottom row. If it starts 56 days after m_FirstDay and 4 rows
    // are shown, the offset is 56 + 7 - 28 = 35, and the rows start at 35, 42, 49 and 56. A
    // negative result means too few weeks lie before today, and the grid then starts at
    // m_FirstDay.
    m_Offset = TimeAndDate::FirstDayOfWeek(TimeAndDate::Today(), sundayFirst) - m_FirstDay + 7 - 7 * m_WeeksCount;
    if (m_Offset < 0) m_Offset = 0;
    const UIText& own = GetTextObject();
    const char* const* keys = sundayFirst ? SUNDAY_FIRST : MONDAY_FIRST;
    for (int c = 0; c < 7; ++c) {
        UIText& label = m_DayNames[c];
        label.SetColor(own.GetColor());
        label.SetFont(own.GetFontName());
        label.SetHJust(UIText::HJUST_CENTER);
        label.SetVJust(UIText::VJUST_CENTER);
        label.SetCanEdit(false);
        label.SetOwner(this);
        label.SetText(lang::ToUnicode(keys[c]));
    }
}

void UICalendar::ScrollBack()
{
    // The check needs at least 7 days of offset, so m_Offset cannot drop below zero here.
    if (CanScrollBack()) m_Offset -= 7;
}

void UICalendar::ScrollForward()
{
    // Allowed while the bottom row starts before m_LastDay, so the last week of the range can
    // reach the bottom row but not pass it.
    if (CanScrollForward()) m_Offset += 7;
}

void UICalendar::GetCell(int c, int r, math::Vec2& pos, math::Vec2& size) const
{
    // The extra row is the header: 4 weeks split the height into 5 equal rows.
    size = math::Vec2(GetSize().x / 7.0f, GetSize().y / static_cast<float>(m_WeeksCount + 1));
    pos = math::Vec2(GetPosition().x + static_cast<float>(c) * size.x, GetPosition().y + static_cast<float>(r) * size.y);
}

void UICalendar::PlaceSprite(TrSprite& sprite, int c, int r)
{
    math::Vec2 pos, size;
    GetCell(c, r, pos, size);
    sprite.SetVisible(true);
    // The sprite takes a centre and half extents, hence both halvings.
    sprite.SetCenterRect(pos + size * 0.5f, size * 0.5f);
    sprite.SetColor(GetColor());
    sprite.Render();
}

// The day numbers and the labels are printed here, not queued: draining the
// font manager's queue would draw, under the cells, texts that others queued
// earlier in the frame for the frame's own text pass.
bool UICalendar::Render(bool force)
{
    if (!UIWidget::Render(force)) return false;
    Font* font = GetTextObject().GetFont();
    // Without a font of its own the widget uses the default one; if that is null too, only the day
    // numbers are left out.
    if (!font) font = FontManager::Instance().GetDefaultFont();
    const int cells = 7 * m_WeeksCount;
    const int32_t first = m_FirstDay + m_Offset;
    for (int i = 0; i < cells; ++i) {
        const int32_t day = first + i;
        m_EvenMonthCell.SetVisible(false);
        m_OddMonthCell.SetVisible(false);
        // The parity of the month picks the image, so neighbouring months differ. Both sprites are
        // hidden first, and PlaceSprite shows the chosen one again.
        TrSprite& cell = TimeAndDate::GetMonth(day) % 2 == 0 ? m_EvenMonthCell : m_OddMonthCell;
        // Row 0 belongs to the header, hence the + 1: cell 9 lands in column 2, row 2.
        PlaceSprite(cell, i % 7, i / 7 + 1);
    }
    const int32_t today = TimeAndDate::Today() - first;
    m_CurDayHighlight.SetVisible(false);
    // Outside 0..cells-1 today is scrolled out of view and nothing is highlighted.
    if (today >= 0 && today < cells) PlaceSprite(m_CurDayHighlight, today % 7, today / 7 + 1);
    // Runs after the cells and the highlight but before the numbers, so the numbers stay on top of
    // whatever the callback draws.
    if (m_pCellCallback) {
        for (int i = 0; i < cells; ++i) {
            math::Vec2 pos, size;
            GetCell(i % 7, i / 7 + 1, pos, size);
            m_pCellCallback(pos, size, first + i);
        }
    }
    if (font) {
        for (int i = 0; i < cells; ++i) {
            math::Vec2 pos, size;
            GetCell(i % 7, i / 7 + 1, pos, size);
            const std::string number = lang::FormatNumber(TimeAndDate::GetDayOfMonth(first + i), false);
            font->PrintCentered(number, pos + size * 0.5f, math::Vec2(1.0f, 1.0f), 0, DAY_NUMBER_COLOR);
        }
        font->OnQueueDrawn();
    }
    for (int c = 0; c < 7; ++c) {
        PlaceSprite(m_WeekDayCell, c, 0);
        math::Vec2 pos, size;
        GetCell(c, 0, pos, size);
        m_DayNames[c].SetRect(pos, size);
        m_DayNames[c].Render();
    }
    return true;
}

}  // namespace ui
