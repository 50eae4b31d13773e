/*
 * Lists the files that match a Windows search pattern and answers questions about them by index.
 * Build turns each match into an Entry with path, mapped attributes and formatted date, which the
 * getters read later without searching again; an invalid index gives an empty string, false or
 * null. SearchDir leaves its lists to a registry that owns them, so their pointers hold until
 * ClearStaticList or program exit. FileInfo stands apart and describes a single path, with a
 * checksum on request.
 */
#include "script/file_list.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "num/crc32.h"
#include "util/file_io.h"
#include "util/log.h"
#include "win32/windows.h"

namespace script {

namespace {

// Every list SearchDir made, kept until program exit.
class SearchDirRegistry {
public:
    ~SearchDirRegistry() { Clear(); }
    // Takes ownership; the caller gets the same pointer back to use but must not delete it.
    FileList* Add(FileList* pList)
    {
        m_Lists.push_back(pList);
        return pList;
    }
    void Clear()
    {
        for (FileList* pList : m_Lists) delete pList;
        m_Lists.clear();
    }

private:
    std::vector<FileList*> m_Lists;
};

SearchDirRegistry s_SearchDirRegistry;

// Translates the Windows bits one by one, so callers depend only on the ATTR_ values. Bits without
// a counterpart here are dropped.
uint32_t MapAttributes(DWORD found)
{
    uint32_t bits = 0;
    if (found & FILE_ATTRIBUTE_DIRECTORY) bits |= FileList::ATTR_DIRECTORY;
    if (found & FILE_ATTRIBUTE_HIDDEN) bits |= FileList::ATTR_HIDDEN;
    if (found & FILE_ATTRIBUTE_SYSTEM) bits |= FileList::ATTR_SYSTEM;
    if (found & FILE_ATTRIBUTE_READONLY) bits |= FileList::ATTR_READONLY;
    if (found & FILE_ATTRIBUTE_ARCHIVE) bits |= FileList::ATTR_ARCHIVE;
    return bits;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(int64_t days, int& year, int& month, int& day)
{
    // Moves day 0 to 0000-03-01. With years that start in March the leap day comes last and does
    // not disturb the month lengths before it.
    days += 719468;
    // An era is 400 years, or 146097 days. Division truncates toward zero, so negative days are
    // shifted first: -1 gives -146097 / 146097 = era -1, not 0.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    // The terms take out the leap days before dividing by 365, giving a year of 0 to 399. For
    // 1970-01-01, doe is 135080 and (135080 - 92 + 3 - 0) / 365 = 369.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, and (153 * mp + 2) / 5 is the number of days before month mp:
    // 0, 31, 61 and so on. For 1970-01-01, doy is 306, so mp is 10 and the day is 306 - 306 + 1 =
    // 1.
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year before, hence the added 1: 369 + 4 * 400
    // + 1 = 1970.
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace

std::string FileList::FolderOf(const std::string& pattern)
{
    const size_t sep = pattern.find_last_of("/\\");
    if (sep == std::string::npos || sep == 0) {
        return std::string();
    }
    return pattern.substr(0, sep + 1);
}

std::string FileList::FormatDate(uint64_t fileTime)
{
    // 100 ns ticks from 1601-01-01 to 1970-01-01.
    const int64_t EPOCH_DIFFERENCE = 11644473600LL;
    const int64_t seconds = static_cast<int64_t>(fileTime / 10000000ULL) - EPOCH_DIFFERENCE;
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    // Makes times before 1970 count back from midnight: -1 second gives day 0 and rest -1, which
    // become day -1 and 86399, or 23:59 on 31 December 1969.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int year = 0, month = 0, day = 0;
    CivilFromDays(days, year, month, day);
    char text[64];
    // Fields are padded with spaces, not zeros, and no time zone is applied: 9:07 on 5 March 2024
    // reads " 5: 3:2024- 9 7".
    std::snprintf(text, sizeof(text), "%2i:%2i:%4i-%2i%2i", day, month, year, static_cast<int>(rest / 3600),
                  static_cast<int>(rest % 3600 / 60));
    return text;
}

bool FileList::Build(const std::string& pattern)
{
    m_Failure.clear();
    const std::string folder = FolderOf(pattern);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        // Nothing to list is an answer; a folder that cannot be listed is
        // not, or a build would pack what it could read and call it done.
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
        m_Failure = "the folder " + (folder.empty() ? std::string(".") : folder) +
                    " cannot be listed: " + util::SystemMessage(error);
        LOG_MSG(util::MSG_ERROR) << "Unable to search " << pattern << ": " << m_Failure;
        return false;
    }
    do {
        Entry entry;
        // The search returns bare names, so the folder is put back in front. Nothing is filtered:
        // a pattern such as "*" also lists folders, "." and ".." among them.
        entry.path = folder + found.cFileName;
        entry.attributes = MapAttributes(found.dwFileAttributes);
        // The high half is widened before the shift, as shifting a 32-bit value by 32 is
        // undefined.
        entry.date = FormatDate((static_cast<uint64_t>(found.ftLastWriteTime.dwHighDateTime) << 32) |
                                found.ftLastWriteTime.dwLowDateTime);
        m_Entries.push_back(entry);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return true;
}

std::string FileList::GetFileName(int index) const
{
    return IsValid(index) ? m_Entries[static_cast<size_t>(index)].path : std::string();
}

std::string FileList::GetBaseFileName(int index) const
{
    if (!IsValid(index)) {
        return std::string();
    }
    const std::string& path = m_Entries[static_cast<size_t>(index)].path;
    const size_t sep = path.find_last_of("/\\");
    const size_t start = sep == std::string::npos ? 0 : sep + 1;
    const size_t dot = path.find_last_of('.');
    // A dot before the last separator belongs to a folder, so "v1.2/readme" gives "readme".
    // Otherwise only the last dot ends the name: "maps/level.01.lua" gives "level.01".
    if (dot == std::string::npos || dot < start) {
        return path.substr(start);
    }
    return path.substr(start, dot - start);
}

std::string FileList::GetExtension(int index) const
{
    if (!IsValid(index)) {
        return std::string();
    }
    const std::string& path = m_Entries[static_cast<size_t>(index)].path;
    const size_t dot = path.find_last_of('.');
    return dot == std::string::npos ? path : path.substr(dot + 1);
}

std::string FileList::GetDate(int index) const
{
    return IsValid(index) ? m_Entries[static_cast<size_t>(index)].date : std::string();
}

std::string FileList::GetRealPath(int index) const
{
    if (!IsValid(index)) {
        return std::string();
    }
    // Looked up as the search found it, letter case ignored where the
    // pattern's folder differs from the disk.
    const std::string& path = m_Entries[static_cast<size_t>(index)].path;
    std::error_code error;
    // Needs the file to exist still, and follows links. The error_code form reports a failure
    // without throwing.
    const std::filesystem::path real = std::filesystem::canonical(win32::HostPath(path.c_str()), error);
    if (error) {
        LOG_MSG(util::MSG_WARNING) << "Unable to resolve the real path of " << path << ": " << error.message();
        return std::string();
    }
    return real.generic_string();
}

// True when at least one bit of the mask is set, not only when all are.
bool FileList::HasAttribute(int index, uint32_t mask) const
{
    return IsValid(index) && (m_Entries[static_cast<size_t>(index)].attributes & mask) != 0;
}

// The pointer goes into the vector: a later Build may invalidate it, and SortNumber may put
// another entry behind it.
const FileList::Entry* FileList::GetEntry(int index) const
{
    return IsValid(index) ? &m_Entries[static_cast<size_t>(index)] : nullptr;
}

bool FileList::CompareNumbers(const Entry& a, const Entry& b)
{
    const size_t da = a.path.find_first_of("0123456789");
    const size_t db = b.path.find_first_of("0123456789");
    if (da == std::string::npos || db == std::string::npos) {
        // Numbered paths come before those without a digit, and two without one count as equal,
        // which keeps the strict ordering std::sort requires.
        return da != std::string::npos && db == std::string::npos;
    }
    // Read as atoi does, but in 64 bits so a long run of digits cannot
    // overflow; beyond that the comparison saturates.
    auto read = [](const std::string& path, size_t at) {
        int64_t value = 0;
        for (size_t i = at; i < path.size() && std::isdigit(static_cast<unsigned char>(path[i])); ++i) {
            // Once the value reaches 2^40 further digits are skipped, so it stays below 2^44.
            if (value < (int64_t(1) << 40)) value = value * 10 + (path[i] - '0');
        }
        return value;
    };
    return read(a.path, da) < read(b.path, db);
}

// Sorts "img2" before "img10". Entries with equal numbers may end up in either order, as std::sort
// is not stable.
void FileList::SortNumber() { std::sort(m_Entries.begin(), m_Entries.end(), CompareNumbers); }

void FileList::ClearStaticList() { s_SearchDirRegistry.Clear(); }

FileList* SearchDir(const std::string& pattern)
{
    FileList* pList = new FileList();
    // The result is not passed on: a failed search still returns a list, an empty one with
    // m_Failure set.
    pList->Build(pattern);
    return s_SearchDirRegistry.Add(pList);
}

bool FileInfo(const std::string& path, FileInfoRecord& record, bool withCrc)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        // Only this flag is written on failure; the other fields keep what the caller had in them.
        record.found = false;
        return false;
    }
    FindClose(search);
    record.name = found.cFileName;
    record.found = true;
    record.size = found.nFileSizeLow;
    record.attributes = MapAttributes(found.dwFileAttributes);
    // Stays 0 when no checksum is asked for or the file cannot be opened or read, and the function
    // still returns true.
    record.crc = 0;
    if (withCrc) {
        util::FileIO file;
        if (file.Open(path, util::FILE_READ | util::FILE_BINARY)) {
            const uint32_t size = file.GetSize();
            std::vector<uint8_t> bytes(size);
            if (size == 0 || file.Read(bytes.data(), size)) {
                record.crc = num::Crc32::Instance().Compute(bytes.data(), bytes.size());
            }
        }
    }
    return true;
}

}  // namespace script
