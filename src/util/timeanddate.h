#pragma once
#include <cstdint>
#include <string>

#include "util/file_io.h"

// Day numbers count days since 1970-01-01 in local calendar terms: day n is
// the local date whose midnight lies n * 86400 seconds after the epoch read
// as UTC. Calendar fields of a day number are the same in every time zone.
class TimeAndDate {
public:
    static int32_t LocalDayFromTimeStamp(int64_t timeStamp);
    static int64_t DayToTimeStamp(int32_t day) { return static_cast<int64_t>(day) * 86400 + 10; }
    static int32_t Today();
    // Holds Today at a given day (tests, replays); false returns it to the clock.
    static void FixToday(bool fixed, int32_t day = 0);

    // Week-day indices run 0..6, from Sunday or from Monday by the flag.
    static void PrevWeekDay(int& weekDay);
    static void NextWeekDay(int& weekDay);
    static int GetWeekDay(int32_t day, bool sundayFirst);
    static int32_t FirstDayOfWeek(int32_t day, bool sundayFirst) { return day - GetWeekDay(day, sundayFirst); }
    static int32_t LastDayOfWeek(int32_t day, bool sundayFirst) { return FirstDayOfWeek(day, sundayFirst) + 6; }

    static int GetYear(int32_t day);
    static int GetMonth(int32_t day);       // 0..11
    static int GetDayOfMonth(int32_t day);  // 1..31
    // "month.day.year" when the flag is 1, else "day.month.year"; month 1..12.
    static void FormatDate(int32_t day, std::string& out, int monthFirst);
};

namespace util {

// A value kept beside a random key and its exclusive or with the key.
class MaskedInt {
public:
    MaskedInt();
    void Set(int32_t value);
    int32_t Get() const { return m_Value; }
    bool IsIntact() const { return (m_Value ^ m_Key) == m_Masked; }

private:
    int32_t m_Value;
    int32_t m_Key;
    int32_t m_Masked;
};

// Path helpers over the drive / folder / name / extension split; the
// extension keeps its point and the folder its trailing separator.
bool IncrementFileNumber(const std::string& path, std::string& out, bool up);
std::string GetFileName(const std::string& path, bool withExtension);
std::string GetFileExtension(const std::string& path);
std::string GetFilePath(const std::string& path, bool withDrive);

}  // namespace util
