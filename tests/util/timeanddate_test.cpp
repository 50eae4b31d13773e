/*
 * Checks the date helpers, the file name helpers and a masked integer against values worked out by
 * hand. Dates are int32_t day numbers counted from 1 January 1970, so 14610 is 1 January 2010 (40
 * × 365 days plus 10 leap days). Conversion from a time stamp depends on the process's time zone,
 * which LocalZone switches for one scope, while Utc builds stamps that ignore it. The remaining
 * tests are plain calls with expected results and share no state.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "util/log.h"
#include "util/timeanddate.h"

namespace {

// Sets TZ for the life of the object and puts the earlier setting back, telling an unset variable
// from a set one. The setting is process-wide, so two of these must be nested, not overlapped.
// POSIX zone strings count westwards: "EET-2" is two hours ahead of UTC.
class LocalZone {
public:
    explicit LocalZone(const char* zone)
    {
        const char* old = std::getenv("TZ");
        m_Had = old != nullptr;
        // Copied because the setenv below may invalidate the pointer getenv returned.
        if (old) m_Old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~LocalZone()
    {
        if (m_Had)
            setenv("TZ", m_Old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_Had;
    std::string m_Old;
};

int64_t Utc(int year, int month, int day, int hour, int minute)
{
    std::tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    // timegm reads the fields as UTC whatever TZ says, so the stamps do not move with the zone
    // under test.
    return static_cast<int64_t>(timegm(&t));
}

struct DayCase {
    const char* zone;
    int64_t stamp;
    int32_t day;
};

TEST(TimeAndDate, LocalDayFollowsTheLocalCalendarIncludingSummerTime)
{
    const DayCase cases[] = {
        {"EET-2", Utc(2009, 12, 31, 23, 30), 14610},  // local 01:30 on 1 January 2010
        {"UTC0", Utc(2009, 12, 31, 23, 30), 14609},
        {"EST5", Utc(2010, 1, 1, 3, 0), 14609},        // still 31 December in New York
        // Summer time: 22:30 UTC is 00:30 on the next day at UTC+2.
        {"CET-1CEST,M3.5.0,M10.5.0/3", Utc(2010, 7, 1, 22, 30), 14792},
        {"CET-1CEST,M3.5.0,M10.5.0/3", Utc(2010, 7, 1, 21, 30), 14791},
        {"CET-1CEST,M3.5.0,M10.5.0/3", Utc(2010, 1, 1, 22, 30), 14610},
        {"PST8PDT,M3.2.0,M11.1.0", Utc(2010, 7, 2, 6, 30), 14791},  // 23:30 on 1 July local
    };
    for (const DayCase& c : cases) {
        // Built anew for each case, so the previous zone is undone before the next is set.
        LocalZone zone(c.zone);
        EXPECT_EQ(TimeAndDate::LocalDayFromTimeStamp(c.stamp), c.day) << c.zone << " " << c.stamp;
    }
}

TEST(TimeAndDate, CalendarFieldsAreTheSameInEveryZone)
{
    LocalZone zone("NZST-12");
    // Day 0 gives stamp 10, not 0, even with local time twelve hours ahead of UTC.
    EXPECT_EQ(TimeAndDate::DayToTimeStamp(0), 10);
    EXPECT_EQ(TimeAndDate::GetYear(0), 1970);
    // Day 0 was a Thursday: 4 when Sunday counts as 0, 3 when Monday does.
    EXPECT_EQ(TimeAndDate::GetWeekDay(0, true), 4);
    EXPECT_EQ(TimeAndDate::GetWeekDay(0, false), 3);
    EXPECT_EQ(TimeAndDate::GetYear(14610), 2010);
    // Months count from 0 while days of the month count from 1.
    EXPECT_EQ(TimeAndDate::GetMonth(14610), 0);
    EXPECT_EQ(TimeAndDate::GetDayOfMonth(14610), 1);
    EXPECT_EQ(TimeAndDate::GetMonth(14792), 6);
    EXPECT_EQ(TimeAndDate::GetDayOfMonth(14792), 2);
}

TEST(TimeAndDate, WeeksStartOnSundayOrMonday)
{
    const int32_t sunday = 14612;  // 3 January 2010
    EXPECT_EQ(TimeAndDate::GetWeekDay(sunday, true), 0);
    EXPECT_EQ(TimeAndDate::GetWeekDay(sunday, false), 6);
    EXPECT_EQ(TimeAndDate::FirstDayOfWeek(sunday, true), sunday);
    // With Monday first, this Sunday closes its week, which began on 28 December 2009.
    EXPECT_EQ(TimeAndDate::FirstDayOfWeek(sunday, false), sunday - 6);
    EXPECT_EQ(TimeAndDate::LastDayOfWeek(sunday, false), sunday);
    int wd = 0;
    TimeAndDate::PrevWeekDay(wd);
    EXPECT_EQ(wd, 6);
    TimeAndDate::NextWeekDay(wd);
    EXPECT_EQ(wd, 0);
}

TEST(TimeAndDate, FormatAndToday)
{
    std::string text;
    TimeAndDate::FormatDate(14610, text, 1);
    EXPECT_EQ(text, "1.1.2010");
    TimeAndDate::FormatDate(14610, text, 0);
    EXPECT_EQ(text, "1.1.2010");
    // 14792 is 2 July, so unlike 1 January it shows the order: 1 puts the month first, 0 the day.
    TimeAndDate::FormatDate(14792, text, 1);
    EXPECT_EQ(text, "7.2.2010");
    TimeAndDate::FormatDate(14792, text, 0);
    EXPECT_EQ(text, "2.7.2010");
    const int32_t today = TimeAndDate::Today();
    EXPECT_GT(today, 14610);
}

struct NumberCase {
    const char* path;
    bool up;
    bool ok;
    const char* out;
};

TEST(PathHelpers, IncrementFileNumber)
{
    // Leading zeros survive (009 to 010), the number may grow a digit (99 to 100), counting below
    // zero fails, and a dot in a folder name does not start an extension.
    const NumberCase cases[] = {{"shot_009.bmp", true, true, "shot_010.bmp"},
                                {"shot_009.bmp", false, true, "shot_008.bmp"},
                                {"shot_000.bmp", false, false, ""},
                                {"shot.bmp", true, false, ""},
                                {"c:\\shots\\s99.bmp", true, true, "c:\\shots\\s100.bmp"},
                                {"dir.v2/name7", true, true, "dir.v2/name8"}};
    for (const NumberCase& c : cases) {
        std::string out;
        EXPECT_EQ(util::IncrementFileNumber(c.path, out, c.up), c.ok) << c.path;
        if (c.ok) {
            EXPECT_EQ(out, c.out);
        }
    }
}

TEST(PathHelpers, NamePartsOfAPath)
{
    EXPECT_EQ(util::GetFileName("c:\\a\\b.txt", true), "b.txt");
    EXPECT_EQ(util::GetFileName("c:\\a\\b.txt", false), "b");
    EXPECT_EQ(util::GetFileExtension("c:\\a\\b.txt"), ".txt");
    EXPECT_EQ(util::GetFileExtension("noext"), "");
    EXPECT_EQ(util::GetFilePath("c:\\a\\b.txt", true), "c:\\a\\");
    EXPECT_EQ(util::GetFilePath("c:\\a\\b.txt", false), "\\a\\");
    EXPECT_EQ(util::GetFilePath("b.txt", true), "");
}

TEST(MaskedInt, KeepsItsValueAndItsCheck)
{
    util::MaskedInt value;
    EXPECT_EQ(value.Get(), 0);
    EXPECT_TRUE(value.IsIntact());
    value.Set(-12345);
    EXPECT_EQ(value.Get(), -12345);
    EXPECT_TRUE(value.IsIntact());
}

}  // namespace
