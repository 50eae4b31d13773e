#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace util {

class FileIO;

enum LogLevel {
    MSG_FATAL = 0,
    MSG_ERROR = 1,
    MSG_WARNING = 2,
    MSG_INIT = 3,
    MSG_LOAD = 4,
    MSG_COMMENT = 5,
    MSG_SCRIPT = 6,
    MSG_LEVEL_COUNT = 7,
    MSG_NONE = 8  // current level while no message is open
};

// Output mask bits of a level.
enum LogOutput : uint32_t {
    LOG_TO_FILE = 2,
    LOG_TO_CALLBACK = 4,
    LOG_TO_DEBUGGER = 8,
    LOG_RESERVED = 16
};

// The engine's one logger. A message is opened with SetLocation, built from
// pieces and closed with EndLine; all text passes through one 4096-byte buffer.
// A line whose text does not fit the buffer is written cut, on a character,
// and ends with " ... [cut: <n> bytes in all]" (n the message's full length,
// without the location prefix) before its tag, so the whole line goes out
// in one piece.
class Log {
public:
    typedef void (*TextCallback)(const char* text);
    static const uint32_t BUFFER_SIZE = 4096;

    static Log& Instance();
    // False once the logger has been destroyed at exit: messages from the
    // destructors of objects that outlive it are dropped, not written into
    // freed memory.
    static bool IsUsable();
    ~Log();

    // True when the file is open; otherwise the run goes on without it,
    // standard error says why and GetOpenFailure() gives the reason.
    bool Open(const std::string& name, bool flag = false);
    // Why the last Open left no file ("Tarvik.log is a link: ..."); empty
    // after an Open that succeeded.
    const std::string& GetOpenFailure() const { return m_OpenFailure; }
    void Close();
    Log& SetLocation(int level, const char* file, int line);
    Log& operator<<(const char* text);
    Log& operator<<(const std::string& text);
    Log& operator<<(int32_t v);
    Log& operator<<(uint32_t v);
    Log& operator<<(int16_t v);
    Log& operator<<(uint16_t v);
    Log& operator<<(double v);
    Log& operator<<(int64_t v);
    Log& operator<<(uint64_t v);
    // long long is 64 bits too; written as the 64-bit pieces.
    Log& operator<<(long long v) { return *this << static_cast<int64_t>(v); }
    Log& operator<<(unsigned long long v) { return *this << static_cast<uint64_t>(v); }
    Log& operator<<(float v) { return *this << static_cast<double>(v); }
    Log& operator<<(bool v) { return *this << static_cast<int32_t>(v); }
    Log& operator<<(char c);
    void Write(const char* text);
    void EndLine();
    void Flush();

    Log& SetShowLocation(bool on) { m_ShowLocation = on; return *this; }
    Log& SetAutoFlush(bool on) { m_AutoFlush = on; return *this; }
    Log& SetEchoStdout(bool on) { m_EchoStdout = on; return *this; }
    Log& SetCallback(TextCallback cb) { m_Callback = cb; return *this; }
    TextCallback GetCallback() const { return m_Callback; }
    Log& SetLevelMask(int level, uint32_t mask);
    uint32_t GetLevelMask(int level) const;
    int GetCurrentLevel() const { return m_CurrentLevel; }
    const std::string& GetFileName() const { return m_FileName; }
    bool IsOpen() const;

private:
    Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    uint32_t Held() const { return m_Used != 0 ? m_Used - 1 : 0; }
    void Append(const char* text, size_t n);
    void Put(const char* text, size_t n);
    void Cut(const char* text, size_t n);
    void SendHeldLines();
    void Send(const char* text);
    void StartLine();

    std::unique_ptr<FileIO> m_pFile;
    uint32_t m_Masks[MSG_LEVEL_COUNT];
    bool m_ShowLocation = true;
    bool m_AutoFlush = true;
    int m_CurrentLevel = MSG_NONE;
    std::unique_ptr<char[]> m_pBuffer;
    uint32_t m_Capacity = BUFFER_SIZE;
    uint32_t m_Used = 0;  // bytes held, with the terminating NUL; 0 when empty
    // The open line: where its text starts in the buffer (earlier lines wait
    // ahead of it while flushing after every line is off), how many bytes
    // its message has had, and whether it has been cut.
    uint32_t m_LineStart = 0;
    uint64_t m_LineBytes = 0;
    bool m_LineCut = false;
    std::string m_FileName;
    std::string m_OpenFailure;
    TextCallback m_Callback = nullptr;
    bool m_EchoStdout = false;
};

// One message: opened on construction, closed when the statement ends.
class LogMessage {
public:
    LogMessage(int level, const char* file, int line) : m_Usable(Log::IsUsable())
    {
        if (m_Usable) Log::Instance().SetLocation(level, file, line);
    }
    ~LogMessage()
    {
        if (m_Usable) Log::Instance().EndLine();
    }
    template <class T>
    LogMessage& operator<<(const T& piece)
    {
        if (m_Usable) Log::Instance() << piece;
        return *this;
    }
    LogMessage& operator<<(const char* piece)
    {
        if (m_Usable) Log::Instance() << piece;
        return *this;
    }

private:
    bool m_Usable;
};

}  // namespace util

// LOG_MSG(util::MSG_ERROR) << "Unable to load archive " << name;
#define LOG_MSG(level) ::util::LogMessage((level), __FILE__, __LINE__)
