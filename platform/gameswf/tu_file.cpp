/*
 * Wraps a C stdio stream held as an untyped pointer. A failed open leaves it null, which the
 * reads, writes and seeks test before they touch the stream.
 */
#include "gameswf/tu_file.h"

#include <climits>
#include <cstdio>

#include "win32/crt.h"

namespace {
FILE* F(void* p) { return static_cast<FILE*>(p); }
}  // namespace

tu_file::tu_file(const char* name, const char* mode)
{
    m_data = name && mode ? crt::fopen(name, mode) : nullptr;
    if (!m_data) m_error = TU_FILE_OPEN_ERROR;
}

tu_file::~tu_file()
{
    if (m_data) std::fclose(F(m_data));
}

int tu_file::read_bytes(void* dst, int count)
{
    if (!m_data || !dst || count <= 0) return 0;
    const size_t n = std::fread(dst, 1, static_cast<size_t>(count), F(m_data));
    // A short count alone may just be the end of the file, so ferror decides.
    if (n < static_cast<size_t>(count) && std::ferror(F(m_data))) m_error = TU_FILE_READ_ERROR;
    return static_cast<int>(n);
}

int tu_file::write_bytes(const void* src, int count)
{
    if (!m_data || !src || count <= 0) return 0;
    return static_cast<int>(std::fwrite(src, 1, static_cast<size_t>(count), F(m_data)));
}

int tu_file::get_position() const
{
    if (!m_data) return 0;
    const long p = std::ftell(F(m_data));
    return p < 0 || p > INT_MAX ? 0 : static_cast<int>(p);
}

void tu_file::set_position(int position)
{
    if (m_data) std::fseek(F(m_data), position < 0 ? 0 : position, SEEK_SET);
}

int tu_file::get_size()
{
    if (!m_data) return -1;
    const long here = std::ftell(F(m_data));
    if (here < 0 || std::fseek(F(m_data), 0, SEEK_END) != 0) return -1;
    const long end = std::ftell(F(m_data));
    // Puts the caller's position back after the trip to the end; a successful seek also clears the
    // end-of-file flag.
    std::fseek(F(m_data), here, SEEK_SET);
    return end < 0 || end > INT_MAX ? -1 : static_cast<int>(end);
}

// Turns true once a read has hit the end, not merely on reaching the last byte.
bool tu_file::get_eof() { return !m_data || std::feof(F(m_data)); }
