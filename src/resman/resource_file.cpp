/*
 * Takes a resource from a name to bytes in memory and then to a device object. Open works out
 * path, extension and hash, and Load reads the whole file into m_FileBuffer and calls the
 * subclass's Restore. m_State records how far this got, and Open judges success by it.
 * LoadFromMemory fills the same fields without a file.
 */
#include "resman/resource_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "num/crc32.h"
#include "util/log.h"
#include "vfs/file_faults.h"
#include "vfs/vfs.h"

namespace res {

namespace {

std::string ToLower(std::string text)
{
    // The parameter is unsigned char because tolower is undefined for negative values, which a
    // plain char above 127 can be.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

ResourceFile::~ResourceFile() { m_FileBuffer.Free(); }

void ResourceFile::Reload()
{
    Release();
    Load();
}

bool ResourceFile::Open(const std::string& name)
{
    m_Name = ToLower(name);
    m_Path = vfs::VFS::Instance().ResolvePath(name);
    const size_t dot = name.find_last_of('.');
    m_Extension = ToLower(dot == std::string::npos ? name : name.substr(dot + 1));
    if (m_Path.empty()) {
        LOG_MSG(util::MSG_WARNING) << "Unable to find resource " << name;
        return false;
    }
    m_NameHash = num::HashString(name.c_str(), true);
    Load();
    // A Restore that sets STATE_FAILED makes Open fail too, even though the file was read.
    return m_State != STATE_FAILED;
}

void ResourceFile::Load()
{
    m_State = STATE_LOADING;
    m_FileBuffer.Reset();
    std::string why;
    const bool read = vfs::VFS::Instance().LoadFile(m_Path, m_FileBuffer, &why);
    if (read && m_FileBuffer.GetSize() > 0) {
        // Set before Restore, so that the state Restore leaves is the one that stands.
        m_State = STATE_LOADED;
        Restore();
        return;
    }
    m_FileBuffer.Reset();
    LOG_MSG(util::MSG_ERROR) << "Unable to load surface " << m_Name;
    m_State = STATE_FAILED;
    if (read) why = "it is empty";
    else if (why.empty()) why = "it cannot be read";
    vfs::ReportNamedFileFault(m_Path, "did not load: " + why, "the game draws nothing in its place");
}

void ResourceFile::LoadFromMemory(const void* data, uint32_t length)
{
    m_Name = "FROM_MEMORY";
    m_Path = "MEMORY";
    m_Extension.clear();
    m_NameHash = 0;
    m_FileBuffer.Reset();
    if (length > 0 && data && m_FileBuffer.Allocate(length)) std::memcpy(m_FileBuffer.GetData(), data, length);
    m_FileBuffer.m_Position = 0;
    m_FileBuffer.m_Name = "FROM_MEMORY";
    m_State = STATE_LOADED;
}

}  // namespace res
