#include "util/log.h"

#include <cstdio>
#include <cstring>

#include "util/engine_globals.h"
#include "util/file_io.h"
#include "win32/file_names.h"
#include "win32/windows.h"

namespace util {

namespace {
constexpr const char* LEVEL_TAGS[MSG_LEVEL_COUNT] = {
    "  [MSG_FATAL]\n", "  [MSG_ERROR]\n", "  [MSG_WARNING]\n", "  [MSG_INIT]\n",
    "  [MSG_LOAD]\n",  "  [MSG_COMMENT]\n", "  [MSG_SCRIPT]\n"};
constexpr const char* UNKNOWN_TAG = "  [MSG_UNKNOWN]\n";
constexpr const char* PLAIN_END = " \n";  // the closing text without the location
const uint32_t DEFAULT_MASK = LOG_TO_FILE | LOG_TO_CALLBACK | LOG_TO_DEBUGGER;

bool ValidLevel(int level) { return level >= 0 && level < MSG_LEVEL_COUNT; }

constexpr uint32_t Length(const char* text)
{
    uint32_t n = 0;
    while (text[n] != '\0') ++n;
    return n;
}

constexpr uint32_t LongestClosingText()
{
    uint32_t longest = Length(UNKNOWN_TAG) > Length(PLAIN_END) ? Length(UNKNOWN_TAG) : Length(PLAIN_END);
    for (const char* tag : LEVEL_TAGS) longest = Length(tag) > longest ? Length(tag) : longest;
    return longest;
}

// A cut line ends with this note of its message's full length, then its
// closing text. Behind the cut, room for both stays free (the length at its
// 20 digits, the longest closing text), so the line leaves in one piece.
const char* const CUT_NOTE = " ... [cut: %llu bytes in all]";
constexpr uint32_t NOTE_ROOM = Length(" ... [cut:  bytes in all]") + 20;
constexpr uint32_t CUT_ROOM = NOTE_ROOM + LongestClosingText();
static_assert(CUT_ROOM < Log::BUFFER_SIZE / 8, "a cut line keeps most of the buffer");

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
bool IsLeadByte(char c) { return static_cast<unsigned char>(c) >= 0xC0; }

// Constant-initialised, so it is valid before and after every constructor
// and destructor of the program.
bool g_LogDestroyed = false;
}  // namespace

bool Log::IsUsable() { return !g_LogDestroyed; }

Log& Log::Instance()
{
    static Log log;
    return log;
}

Log::Log() : m_pBuffer(new char[BUFFER_SIZE])
{
    LinkEngineGlobals();
    for (uint32_t& mask : m_Masks) mask = DEFAULT_MASK;
    std::memset(m_pBuffer.get(), 0, BUFFER_SIZE);
}

Log::~Log()
{
    Close();
    g_LogDestroyed = true;
}

bool Log::IsOpen() const { return m_pFile && m_pFile->IsOpen(); }

bool Log::Open(const std::string& name, bool /*flag*/)
{
    // A file that could not be created does not count: the next Open may
    // try another name instead of being told the log is already open.
    if (IsOpen()) {
        SetLocation(MSG_WARNING, __FILE__, __LINE__);
        Write("Log already open.. why are you trying to open again?");
        EndLine();
        return true;
    }
    m_OpenFailure.clear();
    m_pFile.reset(new FileIO());
    if (!m_pFile->Open(name, FILE_WRITE | FILE_TEXT)) {
        // The log is what failed, so standard error says it; the run goes
        // on and loses nothing but the file. A link at the name is refused
        // rather than written through (it may point at anybody's file), and
        // a FIFO, device or socket is not opened at all (a FIFO nobody reads
        // would hold the run at its first line). A file with other names
        // (hard links) is left as it is: the log would replace what each of
        // them holds.
        if (crt::IsLink(name.c_str()))
            m_OpenFailure = name + " is a link: it is not written through";
        else if (crt::HasOtherNames(name.c_str()))
            m_OpenFailure = name + " has other names (hard links): it is not written through";
        else if (crt::IsSpecialFile(name.c_str()))
            m_OpenFailure = name + " is not a regular file: it is not written to";
        else
            m_OpenFailure = name + " cannot be opened: " + m_pFile->GetFailure();
        std::fprintf(stderr, "The log %s, and this run keeps no log file\n", m_OpenFailure.c_str());
    }
    m_FileName = name;

    SetLocation(MSG_INIT, __FILE__, __LINE__);
    Write("--------------------------- SESSION STARTING -------------------------\n");
    EndLine();
    SetLocation(MSG_INIT, __FILE__, __LINE__);
    *this << " Date : " << __DATE__ << ", Time : " << __TIME__;
    EndLine();
    return IsOpen();
}

void Log::Close()
{
    Flush();
    m_pFile.reset();
}

Log& Log::SetLocation(int level, const char* file, int line)
{
    m_CurrentLevel = level;
    StartLine();
    if (m_ShowLocation && level != MSG_SCRIPT) {
        char prefix[512];
        std::snprintf(prefix, sizeof(prefix), "%s(%i)> ", file ? file : "", line);
        Write(prefix);
        m_LineBytes = 0;  // a cut line's note counts its message, not the prefix
    }
    return *this;
}

void Log::StartLine()
{
    m_LineStart = Held();
    m_LineBytes = 0;
    m_LineCut = false;
}

Log& Log::operator<<(const char* text)
{
    Write(text ? text : "");
    return *this;
}

Log& Log::operator<<(const std::string& text) { return *this << text.c_str(); }

Log& Log::operator<<(char c)
{
    const char text[2] = {c, 0};
    Write(text);
    return *this;
}

Log& Log::operator<<(int32_t v)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%i", v);
    Write(text);
    return *this;
}

// The unsigned pieces go through "%i" like the signed ones, so 4294967295
// reads -1 in the log.
Log& Log::operator<<(uint32_t v) { return *this << static_cast<int32_t>(v); }
Log& Log::operator<<(int16_t v) { return *this << static_cast<int32_t>(v); }
Log& Log::operator<<(uint16_t v) { return *this << static_cast<int32_t>(v); }

Log& Log::operator<<(double v)
{
    char text[512];
    std::snprintf(text, sizeof(text), "%f", v);
    Write(text);
    return *this;
}

Log& Log::operator<<(int64_t v)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(v));
    Write(text);
    return *this;
}

Log& Log::operator<<(uint64_t v)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(v));
    Write(text);
    return *this;
}

void Log::Write(const char* text)
{
    if (!text) return;
    const size_t n = std::strlen(text);
    m_LineBytes += n;
    if (!m_LineCut) Append(text, n);  // behind a cut, the rest only counts
}

void Log::Append(const char* text, size_t n)
{
    // Text that does not fit behind what is held sends the lines ahead of
    // the open one first; only a line too long for the buffer on its own is
    // cut.
    if (Held() + n >= m_Capacity && m_LineStart > 0) SendHeldLines();
    if (Held() + n >= m_Capacity) {
        Cut(text, n);
        return;
    }
    Put(text, n);
}

void Log::Put(const char* text, size_t n)
{
    const uint32_t held = Held();
    std::memcpy(m_pBuffer.get() + held, text, n);
    m_pBuffer[held + n] = '\0';
    m_Used = held + static_cast<uint32_t>(n) + 1;
}

void Log::Cut(const char* text, size_t n)
{
    char* buffer = m_pBuffer.get();
    const uint32_t held = Held();
    uint32_t end = m_Capacity - 1 - CUT_ROOM;
    char next;  // the first byte that goes
    if (held > end) {
        next = buffer[end];
    } else {
        const size_t taken = end - held;  // less than n: the piece did not fit
        std::memcpy(buffer + held, text, taken);
        next = taken < n ? text[taken] : '\0';
    }
    // A cut inside a UTF-8 character moves back to its first byte, so the
    // line never ends in half a character.
    if (IsContinuationByte(next)) {
        for (int i = 0; i < 3 && end > 0 && IsContinuationByte(buffer[end - 1]); ++i) --end;
        if (end > 0 && IsLeadByte(buffer[end - 1])) --end;
    }
    buffer[end] = '\0';
    m_Used = end + 1;
    m_LineCut = true;
}

void Log::EndLine()
{
    if (m_LineCut) {
        char note[NOTE_ROOM + 1];
        std::snprintf(note, sizeof(note), CUT_NOTE, static_cast<unsigned long long>(m_LineBytes));
        Put(note, std::strlen(note));
    }
    const char* closing =
        m_ShowLocation ? (ValidLevel(m_CurrentLevel) ? LEVEL_TAGS[m_CurrentLevel] : UNKNOWN_TAG) : PLAIN_END;
    const size_t n = std::strlen(closing);
    // A line that fits only without its closing text leaves first, and the
    // closing text follows it.
    if (Held() + n >= m_Capacity) Flush();
    Put(closing, n);
    if (m_AutoFlush) Flush();
    m_CurrentLevel = MSG_NONE;
    StartLine();
}

void Log::Flush()
{
    if (m_Used > 0) Send(m_pBuffer.get());
    std::memset(m_pBuffer.get(), 0, m_Capacity);
    m_Used = 0;
    m_LineStart = 0;
}

void Log::SendHeldLines()
{
    char* buffer = m_pBuffer.get();
    const uint32_t line = Held() - m_LineStart;
    const char first = buffer[m_LineStart];
    buffer[m_LineStart] = '\0';
    Send(buffer);
    buffer[m_LineStart] = first;
    std::memmove(buffer, buffer + m_LineStart, line);
    std::memset(buffer + line, 0, m_Capacity - line);
    m_Used = line != 0 ? line + 1 : 0;
    m_LineStart = 0;
}

void Log::Send(const char* text)
{
    // Text sent while no message is open (or under a level outside 0..6)
    // goes to every output, so nothing written is lost at Close.
    const uint32_t mask = ValidLevel(m_CurrentLevel) ? m_Masks[m_CurrentLevel] : DEFAULT_MASK;
    if ((mask & LOG_TO_FILE) && m_pFile && m_pFile->IsOpen()) {
        m_pFile->WriteString(text);
        m_pFile->FlushStream();
        if (!m_pFile->Good()) {
            // A full disk or a limit on the file's size: the log is what
            // failed, so standard error says it, once, and the file keeps
            // what it got rather than taking pieces of later lines.
            std::fprintf(stderr,
                         "The log %s could not be written on: %s; it ends where the write failed, and the rest of "
                         "this run keeps no log file\n",
                         m_FileName.c_str(), m_pFile->GetFailure().c_str());
            m_pFile.reset();
        }
    }
    if ((mask & LOG_TO_CALLBACK) && m_Callback) m_Callback(text);
    if (mask & LOG_TO_DEBUGGER) {
        OutputDebugStringA(text);
        if (m_EchoStdout) {
            std::fputs(text, stdout);
            std::fflush(stdout);
        }
    }
}

Log& Log::SetLevelMask(int level, uint32_t mask)
{
    if (ValidLevel(level) && mask <= 255) m_Masks[level] = mask;
    return *this;
}

uint32_t Log::GetLevelMask(int level) const { return ValidLevel(level) ? m_Masks[level] : 0; }

}  // namespace util
