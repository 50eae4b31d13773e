#include "util/log.h"

#include <cstdio>
#include <cstring>

#include "util/engine_globals.h"
#include "util/file_io.h"
#include "win32/windows.h"

namespace util {

namespace {
const char* const LEVEL_TAGS[MSG_LEVEL_COUNT] = {
    "  [MSG_FATAL]\n", "  [MSG_ERROR]\n", "  [MSG_WARNING]\n", "  [MSG_INIT]\n",
    "  [MSG_LOAD]\n",  "  [MSG_COMMENT]\n", "  [MSG_SCRIPT]\n"};
const char* const UNKNOWN_TAG = "  [MSG_UNKNOWN]\n";
const uint32_t DEFAULT_MASK = LOG_TO_FILE | LOG_TO_CALLBACK | LOG_TO_DEBUGGER;

bool ValidLevel(int level) { return level >= 0 && level < MSG_LEVEL_COUNT; }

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

void Log::Open(const std::string& name, bool /*flag*/)
{
    // A file that could not be created does not count: the next Open may
    // try another name instead of being told the log is already open.
    if (IsOpen()) {
        SetLocation(MSG_WARNING, __FILE__, __LINE__);
        Write("Log already open.. why are you trying to open again?");
        EndLine();
        return;
    }
    m_pFile.reset(new FileIO());
    if (!m_pFile->Open(name, FILE_WRITE | FILE_TEXT)) {
        // The log is what failed, so standard error says it; the run goes
        // on and loses nothing but the file. A link at the name is refused
        // rather than written through (it may point at anybody's file), and
        // a FIFO, device or socket is not opened at all (a FIFO nobody reads
        // would hold the run at its first line).
        if (crt::IsLink(name.c_str()))
            std::fprintf(stderr, "The log %s is a link: it is not written through, and this run keeps no log file\n",
                         name.c_str());
        else if (crt::IsSpecialFile(name.c_str()))
            std::fprintf(stderr,
                         "The log %s is not a regular file: it is not written to, and this run keeps no log file\n",
                         name.c_str());
        else
            std::fprintf(stderr, "Unable to open the log %s: this run keeps no log file\n", name.c_str());
    }
    m_FileName = name;

    SetLocation(MSG_INIT, __FILE__, __LINE__);
    Write("--------------------------- SESSION STARTING -------------------------\n");
    EndLine();
    SetLocation(MSG_INIT, __FILE__, __LINE__);
    *this << " Date : " << __DATE__ << ", Time : " << __TIME__;
    EndLine();
}

void Log::Close()
{
    Flush();
    m_pFile.reset();
}

Log& Log::SetLocation(int level, const char* file, int line)
{
    m_CurrentLevel = level;
    if (m_ShowLocation && level != MSG_SCRIPT) {
        char prefix[512];
        std::snprintf(prefix, sizeof(prefix), "%s(%i)> ", file ? file : "", line);
        Write(prefix);
    }
    return *this;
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
    const size_t n = std::strlen(text) + 1;
    if (n > m_Capacity) return;  // a piece of 4096 characters or more is dropped
    if (m_Used + n >= m_Capacity) Flush();
    if (m_Used != 0) --m_Used;  // overwrite the previous terminating NUL
    std::memcpy(m_pBuffer.get() + m_Used, text, n);
    m_Used += static_cast<uint32_t>(n);
}

void Log::EndLine()
{
    if (m_ShowLocation)
        Write(ValidLevel(m_CurrentLevel) ? LEVEL_TAGS[m_CurrentLevel] : UNKNOWN_TAG);
    else
        Write(" \n");
    if (m_AutoFlush) Flush();
    m_CurrentLevel = MSG_NONE;
}

void Log::Flush()
{
    // Text flushed while no message is open (or under a level outside 0..6)
    // goes to every output, so nothing written is lost at Close.
    const uint32_t mask = ValidLevel(m_CurrentLevel) ? m_Masks[m_CurrentLevel] : DEFAULT_MASK;
    if (m_Used > 0) {
        const char* text = m_pBuffer.get();
        if ((mask & LOG_TO_FILE) && m_pFile) {
            m_pFile->WriteString(text);
            m_pFile->FlushStream();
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
    std::memset(m_pBuffer.get(), 0, m_Capacity);
    m_Used = 0;
}

Log& Log::SetLevelMask(int level, uint32_t mask)
{
    if (ValidLevel(level) && mask <= 255) m_Masks[level] = mask;
    return *this;
}

uint32_t Log::GetLevelMask(int level) const { return ValidLevel(level) ? m_Masks[level] : 0; }

}  // namespace util
