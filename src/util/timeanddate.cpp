/*
 * Turns time stamps into local day numbers and day numbers into calendar fields, and also
 * implements a masked integer and path helpers. The time zone matters once, in
 * LocalDayFromTimeStamp; after that CalendarOf reads a day's fields as UTC, so no zone can shift
 * them. The path functions all work on the parts that SplitPath cuts.
 */
#include "util/timeanddate.h"

#include <cassert>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "util/log.h"

namespace {
// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t year, int month, int dayOfMonth)
{
    // Years are counted from March here, so the leap day falls at the end of a year and moves no
    // later month. January and February belong to the year before.
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + dayOfMonth - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 1970-01-01 the year becomes 1969, era 4, year of era 369 and day of year 306, so 584388
    // + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

bool CalendarOf(int32_t day, std::tm& out)
{
    const std::time_t stamp = static_cast<std::time_t>(TimeAndDate::DayToTimeStamp(day));
    const std::tm* fields = std::gmtime(&stamp);
    // On failure out stays unset, so each caller supplies its own default.
    if (!fields) return false;
    out = *fields;
    return true;
}

struct PathParts {
    std::string drive, folder, name, extension;
};

// "C:/data/save01.dat" splits into "C:", "/data/", "save01" and ".dat". Joined in that order, the
// parts give the path back.
PathParts SplitPath(const std::string& path)
{
    PathParts parts;
    size_t start = 0;
    if (path.size() >= 2 && path[1] == ':') {
        parts.drive = path.substr(0, 2);
        start = 2;
    }
    const size_t last = path.find_last_of("/\\");
    size_t nameStart = start;
    if (last != std::string::npos && last >= start) {
        parts.folder = path.substr(start, last + 1 - start);
        nameStart = last + 1;
    }
    const size_t dot = path.rfind('.');
    // A dot ahead of the name belongs to a folder, so "a.b/c" has no extension. The last dot
    // decides: "a.tar.gz" has the extension ".gz".
    if (dot != std::string::npos && dot >= nameStart) {
        parts.name = path.substr(nameStart, dot - nameStart);
        parts.extension = path.substr(dot);
    } else {
        parts.name = path.substr(nameStart);
    }
    return parts;
}
}  // namespace

int32_t TimeAndDate::LocalDayFromTimeStamp(int64_t timeStamp)
{
    const std::time_t stamp = static_cast<std::time_t>(timeStamp);
    std::tm local, utc;
    const std::tm* fields = std::localtime(&stamp);
    // localtime and gmtime may share one static buffer, so the local fields are copied before
    // gmtime is called.
    if (fields) local = *fields;
    const std::tm* utcFields = fields ? std::gmtime(&stamp) : nullptr;
    if (!fields || !utcFields) {
        LOG_MSG(util::MSG_WARNING) << "Invalid timestamp in TimeAndDate::LocalDayFromTimeStamp";
        // 0 is also the valid day 1970-01-01, so only the warning tells a failure apart.
        return 0;
    }
    utc = *utcFields;
    (void)utc;
    // The local calendar date itself gives the day; the distance of two
    // mktime results would misread the UTC fields as standard time and be an
    // hour off while daylight saving time is in force.
    return static_cast<int32_t>(DaysFromCivil(local.tm_year + 1900LL, local.tm_mon + 1, local.tm_mday));
}

namespace {
bool g_TodayFixed = false;
int32_t g_FixedToday = 0;
}  // namespace

int32_t TimeAndDate::Today()
{
    if (g_TodayFixed) return g_FixedToday;
    return LocalDayFromTimeStamp(static_cast<int64_t>(std::time(nullptr)));
}

void TimeAndDate::FixToday(bool fixed, int32_t day)
{
    // While the flag is false, the stored day has no effect on Today.
    g_TodayFixed = fixed;
    g_FixedToday = day;
}

void TimeAndDate::PrevWeekDay(int& weekDay)
{
    assert(weekDay >= 0 && "WeekDay >= 0");
    assert(weekDay < 7 && "WeekDay < 7");
    weekDay = weekDay == 0 ? 6 : weekDay - 1;
}

void TimeAndDate::NextWeekDay(int& weekDay)
{
    assert(weekDay >= 0 && "WeekDay >= 0");
    assert(weekDay < 7 && "WeekDay < 7");
    weekDay = weekDay == 6 ? 0 : weekDay + 1;
}

int TimeAndDate::GetWeekDay(int32_t day, bool sundayFirst)
{
    std::tm fields;
    int weekDay = CalendarOf(day, fields) ? fields.tm_wday : 0;
    // tm_wday counts from Sunday, and one step back makes Monday 0 and Sunday 6. Day 0, a
    // Thursday, gives 4 from Sunday and 3 from Monday.
    if (!sundayFirst) PrevWeekDay(weekDay);
    return weekDay;
}

int TimeAndDate::GetYear(int32_t day)
{
    std::tm fields;
    return CalendarOf(day, fields) ? fields.tm_year + 1900 : 1970;
}

int TimeAndDate::GetMonth(int32_t day)
{
    std::tm fields;
    return CalendarOf(day, fields) ? fields.tm_mon : 0;
}

int TimeAndDate::GetDayOfMonth(int32_t day)
{
    std::tm fields;
    return CalendarOf(day, fields) ? fields.tm_mday : 1;
}

void TimeAndDate::FormatDate(int32_t day, std::string& out, int monthFirst)
{
    char text[64];
    const int month = GetMonth(day) + 1;
    const int dayOfMonth = GetDayOfMonth(day);
    const int year = GetYear(day);
    // Any flag other than 1 puts the day first, and nothing is padded: day 31 is "2.1.1970" with
    // the flag at 1, else "1.2.1970".
    if (monthFirst == 1)
        std::snprintf(text, sizeof(text), "%i.%i.%i", month, dayOfMonth, year);
    else
        std::snprintf(text, sizeof(text), "%i.%i.%i", dayOfMonth, month, year);
    out = text;
}

namespace util {

// The value starts at 0, and 0 ^ key is the key itself, so a new object is already intact. m_Key
// must stay declared before m_Masked, which is initialised from it.
MaskedInt::MaskedInt() : m_Value(0), m_Key(std::rand()), m_Masked(m_Key) {}

void MaskedInt::Set(int32_t value)
{
    m_Value = value;
    m_Masked = value ^ m_Key;
}

// Steps the number at the end of the name, ahead of the extension. When it returns false, out is
// left as it was.
bool IncrementFileNumber(const std::string& path, std::string& out, bool up)
{
    const PathParts parts = SplitPath(path);
    size_t digitsStart = parts.name.size();
    while (digitsStart > 0 && std::isdigit(static_cast<unsigned char>(parts.name[digitsStart - 1]))) --digitsStart;
    const size_t digits = parts.name.size() - digitsStart;
    // Eighteen digits plus one still fit a long long, so neither the parse nor the step can
    // overflow.
    if (digits == 0 || digits > 18) return false;
    const long long number = std::atoll(parts.name.c_str() + digitsStart) + (up ? 1 : -1);
    if (number < 0) return false;
    char text[32];
    // Padding to the old width keeps leading zeros: "save09.dat" becomes "save10.dat". The width
    // is a minimum, so "save99.dat" grows to "save100.dat".
    std::snprintf(text, sizeof(text), "%0*lld", static_cast<int>(digits), number);
    out = parts.drive + parts.folder + parts.name.substr(0, digitsStart) + text + parts.extension;
    return true;
}

std::string GetFileName(const std::string& path, bool withExtension)
{
    const PathParts parts = SplitPath(path);
    return withExtension ? parts.name + parts.extension : parts.name;
}

std::string GetFileExtension(const std::string& path) { return SplitPath(path).extension; }

std::string GetFilePath(const std::string& path, bool withDrive)
{
    const PathParts parts = SplitPath(path);
    return withDrive ? parts.drive + parts.folder : parts.folder;
}

}  // namespace util
