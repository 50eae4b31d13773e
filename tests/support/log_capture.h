#pragma once
// Capture of the log's output for tests: the raw text as the log wrote it,
// and the same output cut into message lines without location prefix or
// level tag, for comparing whole lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/log.h"

namespace logcap {

inline std::string& Text()
{
    static std::string text;
    return text;
}

inline std::vector<std::string>& Lines()
{
    static std::vector<std::string> lines;
    return lines;
}

// The message of one log line: "file(line)> " and "  [MSG_...]" go.
inline std::string MessageOf(const char* text)
{
    std::string line(text);
    const size_t tag = line.rfind("  [MSG_");
    if (tag != std::string::npos) line.erase(tag);
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
    const size_t prefix = line.find(")> ");
    if (prefix != std::string::npos && line.find('(') < prefix) line.erase(0, prefix + 3);
    return line;
}

inline void Capture(const char* text)
{
    Text() += text;
    Lines().push_back(MessageOf(text));
}

inline void Clear()
{
    Text().clear();
    Lines().clear();
}

// Routes the log here from now on, starting empty.
inline void Start()
{
    Clear();
    util::Log::Instance().SetCallback(&Capture);
}
inline void Stop() { util::Log::Instance().SetCallback(nullptr); }

// True when some line's message is exactly `message`.
inline bool Logged(const std::string& message)
{
    for (const std::string& line : Lines())
        if (line == message) return true;
    return false;
}
inline bool Has(const std::string& text) { return Text().find(text) != std::string::npos; }
// How often `text` occurs in the output (a level tag such as "[MSG_ERROR]" counts lines).
inline int Count(const std::string& text)
{
    int n = 0;
    for (size_t at = Text().find(text); at != std::string::npos; at = Text().find(text, at + 1)) ++n;
    return n;
}

// The messages logged at a level ("MSG_ERROR"), in order, one a line; only
// those holding the text, when one is given.
inline std::string MessagesAt(const std::string& level, const std::string& holding = "")
{
    std::string messages;
    const std::string tag = "  [" + level + "]";
    size_t start = 0;
    for (size_t end = Text().find('\n'); end != std::string::npos; start = end + 1, end = Text().find('\n', start)) {
        const std::string line = Text().substr(start, end - start);
        if (line.find(tag) != std::string::npos && line.find(holding) != std::string::npos)
            messages += MessageOf(line.c_str()) + "\n";
    }
    return messages;
}

// A test whose log output is captured from SetUp to TearDown.
class Test : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
    void TearDown() override { Stop(); }

    static const std::string& Log() { return Text(); }
    static void ClearLog() { Clear(); }
    static bool LogHas(const std::string& text) { return Has(text); }
    static int LinesAt(const char* tag) { return Count(tag); }
};

}  // namespace logcap
