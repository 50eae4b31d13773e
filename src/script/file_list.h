#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "util/live_object.h"

struct lua_State;

namespace script {

// The directory entries matching a wildcard pattern, with their last-write
// date and attribute bits. Engine code keeps one on the stack; scripts get
// theirs from SearchDir.
class FileList : public util::LiveObject {
public:
    enum Attribute : uint32_t {
        ATTR_DIRECTORY = 1,
        ATTR_HIDDEN = 2,
        ATTR_SYSTEM = 4,
        ATTR_READONLY = 8,
        ATTR_ARCHIVE = 16
    };

    struct Entry {
        std::string path;
        std::string date;
        uint32_t attributes = 0;
    };

    FileList() : util::LiveObject("file list") {}

    // Appends one entry per match of the pattern; existing entries stay.
    // A pattern that matches nothing, or whose folder does not exist, adds
    // nothing. A folder that is there but cannot be listed whole (it cannot
    // be read, or its entries cannot be looked at) adds nothing either, and
    // answers false: the log says which folder and why, as GetFailure does.
    bool Build(const std::string& pattern);
    // Why the last Build answered false ("the folder data/locked/ cannot be
    // listed: Access is denied."); empty after one that answered true.
    const std::string& GetFailure() const { return m_Failure; }
    int GetFileC() const { return static_cast<int>(m_Entries.size()); }
    std::string GetFileName(int index) const;
    std::string GetBaseFileName(int index) const;
    std::string GetExtension(int index) const;
    std::string GetDate(int index) const;
    bool IsDirectory(int index) const { return HasAttribute(index, ATTR_DIRECTORY); }
    bool IsHidden(int index) const { return HasAttribute(index, ATTR_HIDDEN); }
    bool IsSystem(int index) const { return HasAttribute(index, ATTR_SYSTEM); }
    bool IsArchive(int index) const { return HasAttribute(index, ATTR_ARCHIVE); }
    bool IsReadOnly(int index) const { return HasAttribute(index, ATTR_READONLY); }
    bool HasAttribute(int index, uint32_t mask) const;
    // The entry's absolute path with every link along it resolved: the one
    // name of a folder however many links lead to it, so a script walking
    // folders can tell one it has walked already, and whether a folder lies
    // inside the tree it walks. "" when the index is not valid or the path
    // leads nowhere.
    std::string GetRealPath(int index) const;
    const Entry* GetEntry(int index) const;
    void Reset() { m_Entries.clear(); }
    // Orders the entries by the first number in their paths; paths without
    // a number go last.
    void SortNumber();
    static bool CompareNumbers(const Entry& a, const Entry& b);

    // Registers the class "FileList" and the function "SearchDir".
    static void RegisterLua(lua_State* L);
    // Deletes every list that SearchDir made.
    static void ClearStaticList();

    // The folder part of a pattern: up to and including its last separator,
    // unless that separator is the pattern's first character.
    static std::string FolderOf(const std::string& pattern);
    // The date text of a last-write time given in 100 ns ticks since 1601
    // (UTC, no time-zone conversion): "%2i:%2i:%4i-%2i%2i" of day, month,
    // year, hour, minute.
    static std::string FormatDate(uint64_t fileTime);

private:
    bool IsValid(int index) const { return index >= 0 && index < GetFileC(); }

    std::vector<Entry> m_Entries;
    std::string m_Failure;
};

// A new list built from the pattern, kept until program exit; the caller
// does not own it. Its GetFailure says when the pattern's folder could not
// be listed (the list is then empty).
FileList* SearchDir(const std::string& pattern);

// One file looked up by name.
struct FileInfoRecord {
    std::string name;
    bool found = false;
    uint32_t size = 0;
    uint32_t attributes = 0;
    uint32_t crc = 0;
};
bool FileInfo(const std::string& path, FileInfoRecord& record, bool withCrc);

}  // namespace script
