/*
 * Turns names and values into Lua source text and sends it to a file or a memory buffer. Open or
 * OpenMemory sets up m_pFile, the value writers build their text with FormatKey, Escape and
 * FormatFloat, and WriteText passes it on. Without an open file the writers write nothing and
 * report nothing. m_Depth, moved by BeginTable and EndTable, sets the indentation and also decides
 * whether a key is written as a global, so the two calls must be paired.
 */
#include "script/write_lua.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lang/lang_util.h"
#include "math/spline.h"
#include "math/vector.h"
#include "util/file_io.h"
#include "util/log.h"
#include "win32/windows.h"

namespace script {

namespace {
const size_t FORMAT_BUFFER = 1024;

// Tells whether a name can stand in Lua source without brackets and quotes: hp_2 can, while 2hp,
// end and the empty string cannot.
bool IsPlainName(const std::string& name)
{
    static const char* const reserved[] = {
        "and", "break", "do", "else", "elseif", "end", "false", "for", "function", "goto", "if", "in",
        "local", "nil", "not", "or", "repeat", "return", "then", "true", "until", "while", "continue"};
    if (name.empty()) {
        return false;
    }
    const unsigned char first = static_cast<unsigned char>(name[0]);
    if (!(std::isalpha(first) || first == '_')) {
        return false;
    }
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        // The bound of 127 keeps out letters beyond ASCII that the current C locale may accept.
        // The loop takes the first character again, so that one is held to the same bound.
        if (!(std::isalnum(u) || u == '_') || u > 127) {
            return false;
        }
    }
    for (const char* word : reserved) {
        if (name == word) {
            return false;
        }
    }
    return true;
}
}  // namespace

WriteLua::WriteLua() = default;

WriteLua::~WriteLua() { Close(); }

bool WriteLua::Open(const std::string& path)
{
    if (m_pFile) {
        LOG_MSG(util::MSG_WARNING) << "WriteLua file already open: unable to open at " << path;
        return false;
    }
    util::FileIO* pFile = new util::FileIO();
    m_pFile.reset(pFile);
    m_TargetPath = path;
    // A new file of its own beside the target, moved over it at Close: a
    // file or link already at any name there is never written through.
    if (pFile->OpenTempBeside(path, util::FILE_WRITE | util::FILE_TEXT)) return true;
    // The unopened file stays held: later writes write nothing and a further
    // Open reports "already open".
    LOG_MSG(util::MSG_WARNING) << "Unable to open WriteLua file at " << path << ": " << pFile->GetFailure();
    // With the target empty, the later Close, the destructor's included, skips the commit of a
    // file that did not open.
    m_TargetPath.clear();
    return false;
}

void WriteLua::OpenMemory()
{
    if (m_pFile) {
        LOG_MSG(util::MSG_WARNING) << "WriteLua file already open: unable to open at memory";
        return;
    }
    m_pFile.reset(new util::MemoryFile());
    m_pFile->Open("memory", util::FILE_WRITE | util::FILE_TEXT);
}

bool WriteLua::Close()
{
    // Only a successful Open leaves a target path, so a memory writer, a failed Open and a second
    // Close end here. A memory writer is not closed by this, and its text can still be read with
    // GetMemoryText.
    if (m_TargetPath.empty()) {
        return m_pFile && m_pFile->IsOpen();
    }
    util::FileIO* pFile = static_cast<util::FileIO*>(m_pFile.get());
    const std::string target = m_TargetPath;
    // Cleared before the commit, so the destructor does not try again, whether the commit succeeds
    // or fails.
    m_TargetPath.clear();
    if (!pFile->CommitTempTo(target)) {
        LOG_MSG(util::MSG_ERROR) << "Unable to write WriteLua file at " << target << ": " << pFile->GetFailure()
                                 << "; the old file is kept";
        return false;
    }
    return true;
}

bool WriteLua::CanWrite() const { return m_pFile && m_pFile->IsOpen(); }

void WriteLua::WriteText(const std::string& text)
{
    if (CanWrite() && !text.empty()) {
        m_pFile->Write(text.data(), static_cast<uint32_t>(text.size()));
    }
}

std::string WriteLua::FormatVA(const char* format, va_list args)
{
    // One fixed buffer serves every ordinary line; a longer text is formatted
    // again whole rather than cut.
    char buffer[FORMAT_BUFFER];
    va_list copy;
    // The first vsnprintf uses up args, so a second pass needs its own copy, taken beforehand.
    // Every return path from here on must end that copy.
    va_copy(copy, args);
    const int needed = std::vsnprintf(buffer, sizeof(buffer), format, args);
    if (needed < 0) {
        va_end(copy);
        return std::string();
    }
    // The count in needed leaves out the terminating zero: 1023 characters still fit the buffer of
    // 1024, while 1024 characters take the second pass.
    if (static_cast<size_t>(needed) < sizeof(buffer)) {
        va_end(copy);
        return std::string(buffer, static_cast<size_t>(needed));
    }
    std::string text(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), format, copy);
    va_end(copy);
    text.resize(static_cast<size_t>(needed));
    return text;
}

void WriteLua::Write(const char* format, ...)
{
    if (!CanWrite()) {
        return;
    }
    va_list args;
    va_start(args, format);
    const std::string text = FormatVA(format, args);
    va_end(args);
    WriteText(text);
}

void WriteLua::WriteLine(const char* format, ...)
{
    if (!CanWrite()) {
        return;
    }
    va_list args;
    va_start(args, format);
    const std::string text = FormatVA(format, args);
    va_end(args);
    WriteText(GetIndent());
    WriteText(text);
    WriteText("\n");
}

// Gives the inside of a quoted Lua string, without the quotes. C:\a becomes C:/a, and a byte of
// value 1 followed by the digit 2 becomes \0012, which Lua reads as those two characters. Bytes
// from 0x80 up pass unchanged, so multibyte text stays intact.
std::string WriteLua::Escape(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += '/'; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20 || u == 0x7F) {
                // Three digits always, so a digit that follows is not taken in.
                char code[5];
                std::snprintf(code, sizeof(code), "\\%03u", static_cast<unsigned>(u));
                out += code;
            } else {
                out += c;
            }
            break;
        }
    }
    return out;
}

std::string WriteLua::FormatKey(const std::string& name)
{
    if (IsPlainName(name)) {
        return name;
    }
    return "[\"" + Escape(name) + "\"]";
}

std::string WriteLua::FormatFloat(float value)
{
    // NaN and the infinities must be caught before printing, as %f would give words such as nan or
    // inf, which Lua reads as variable names.
    if (std::isnan(value)) {
        return "0/0";
    }
    if (std::isinf(value)) {
        return value > 0 ? "1/0" : "-1/0";
    }
    char text[512];
    std::snprintf(text, sizeof(text), "%f", static_cast<double>(value));
    // Reads the text back to see whether six decimals were enough: 0.1f gives 0.100000 and is
    // kept, while 1e-7f gives 0.000000, fails the test and is printed as 1.00000001e-07. Nine
    // significant digits are enough for any finite float.
    if (static_cast<float>(std::strtod(text, nullptr)) == value) {
        return text;
    }
    std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
    return text;
}

std::string WriteLua::KeyLine(const std::string& name, const std::string& value) const
{
    // A top-level name that is not a plain name cannot stand before "=" as a
    // statement; it is assigned through the globals table instead.
    std::string key = FormatKey(name);
    if (m_Depth == 0 && key[0] == '[') {
        key = "_G" + key;
    }
    return GetIndent() + key + " = " + value + ",\n";
}

void WriteLua::BeginTable(const std::string& name)
{
    if (!name.empty()) {
        std::string key = FormatKey(name);
        if (m_Depth == 0 && key[0] == '[') {
            key = "_G" + key;
        }
        WriteText(GetIndent() + key + " = \n");
    }
    WriteText(GetIndent() + "{ \n");
    // Raised only after the brace is written, so the brace lines up with its key and the contents
    // sit three spaces deeper.
    PushIndent();
}

void WriteLua::EndTable(bool moreFollows)
{
    // Lowered first, so the closing brace lines up with the opening one. The comma form separates
    // a nested table from its next sibling; the other form ends a global's assignment with a blank
    // line.
    PopIndent();
    WriteText(GetIndent() + (moreFollows ? "}, \n" : "}\n\n"));
}

void WriteLua::WriteString(const std::string& name, const std::string& text)
{
    WriteText(KeyLine(name, "\"" + Escape(text) + "\""));
}

void WriteLua::WriteWString(const std::string& name, const std::u16string& text)
{
    WriteString(name, lang::FromUnicode(text));
}

void WriteLua::WriteInt(const std::string& name, int32_t value)
{
    WriteText(KeyLine(name, std::to_string(value)));
}

void WriteLua::WriteFloat(const std::string& name, float value)
{
    WriteText(KeyLine(name, FormatFloat(value)));
}

void WriteLua::WriteListString(const std::string& text)
{
    WriteText(GetIndent() + "\"" + Escape(text) + "\",\n");
}

// A count of zero or less gives an empty list, { }, and does not touch values.
void WriteLua::WriteFloats(const std::string& name, const float* values, int count)
{
    std::string list = "{ ";
    for (int i = 0; i < count; ++i) {
        list += FormatFloat(values[i]);
        list += i + 1 < count ? ", " : " ";
    }
    list += "}";
    WriteText(KeyLine(name, list));
}

void WriteLua::WriteVec2(const std::string& name, const math::Vec2& value)
{
    const float values[2] = {value.x, value.y};
    WriteFloats(name, values, 2);
}

void WriteLua::WriteVec3(const std::string& name, const math::Vec3& value)
{
    const float values[3] = {value.x, value.y, value.z};
    WriteFloats(name, values, 3);
}

void WriteLua::WriteVec4(const std::string& name, const math::Vec4& value)
{
    const float values[4] = {value.x, value.y, value.z, value.w};
    WriteFloats(name, values, 4);
}

void WriteLua::WriteSpline(const std::string& name, const math::Spline2D& spline)
{
    std::string key = FormatKey(name);
    if (m_Depth == 0 && key[0] == '[') {
        key = "_G" + key;
    }
    WriteText(GetIndent() + key + " = { \n");
    // The points are set deeper by the three spaces in the text itself, with m_Depth unchanged. A
    // node for which GetPointPos answers false is left out, so the list can be shorter than
    // GetNodeC.
    for (int i = 0; i < spline.GetNodeC(); ++i) {
        math::Vec2 point;
        if (spline.GetPointPos(i, point)) {
            WriteText(GetIndent() + "   { " + FormatFloat(point.x) + ", " + FormatFloat(point.y) + " }, \n");
        }
    }
    WriteText(GetIndent() + "},\n");
}

std::string WriteLua::GetMemoryText() const
{
    // The cast gives null for a file writer and for a writer not opened yet, so both answer an
    // empty string.
    const util::MemoryFile* pMemory = dynamic_cast<const util::MemoryFile*>(m_pFile.get());
    if (!pMemory || !pMemory->GetData()) {
        return std::string();
    }
    return std::string(reinterpret_cast<const char*>(pMemory->GetData()),
                       const_cast<util::MemoryFile*>(pMemory)->GetSize());
}

}  // namespace script
