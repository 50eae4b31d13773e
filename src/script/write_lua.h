#pragma once
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>

namespace util {
class AbstractFile;
}
namespace math {
class Vec2;
class Vec3;
class Vec4;
class Spline2D;
}  // namespace math

namespace script {

// Writes Lua source that assigns nested tables; everything the engine saves
// as Lua data goes through it. Construct on the stack, Open, BeginTable with
// the global's name, values and nested tables, EndTable(false), and let the
// destructor close the file.
//
// The text always loads back to the values written: strings escape quotes,
// line breaks and control characters, names that are not plain Lua names are
// written as ["name"], NaN and infinities as 0/0, 1/0 and -1/0, and no value
// is cut however long it is. A backslash is written as "/" (saved paths rely
// on it), so a Windows path reads back with forward slashes.
class WriteLua {
public:
    WriteLua();
    ~WriteLua();

    // Saves go to a sibling temporary file that replaces the target only
    // when every write and the close succeeded, so a failing disk never
    // leaves a half-written file in place of a good one.
    bool Open(const std::string& path);
    void OpenMemory();
    // Finishes the file now and tells whether it was written whole; the
    // destructor does the same silently.
    bool Close();

    void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void WriteLine(const char* format, ...) __attribute__((format(printf, 2, 3)));

    void PushIndent() { ++m_Depth; }
    void PopIndent() { if (m_Depth > 0) --m_Depth; }
    std::string GetIndent() const { return std::string(3 * static_cast<size_t>(m_Depth), ' '); }
    int32_t GetDepth() const { return m_Depth; }

    static std::string Escape(const std::string& text);
    // The key as written before " = ": a plain name as it is, anything else
    // as ["escaped"].
    static std::string FormatKey(const std::string& name);
    // "%f" of the value, except where that loses the value: NaN and the
    // infinities as 0/0, 1/0, -1/0, and values that six decimals cannot hold
    // with enough significant digits to read back the same float.
    static std::string FormatFloat(float value);

    void BeginTable(const std::string& name);
    void EndTable(bool moreFollows);
    void WriteString(const std::string& name, const std::string& text);
    void WriteWString(const std::string& name, const std::u16string& text);
    void WriteInt(const std::string& name, int32_t value);
    void WriteFloat(const std::string& name, float value);
    void WriteVec2(const std::string& name, const math::Vec2& value);
    void WriteVec3(const std::string& name, const math::Vec3& value);
    void WriteVec4(const std::string& name, const math::Vec4& value);
    // name = { then one "{ x, y }, " line per control point, then },
    void WriteSpline(const std::string& name, const math::Spline2D& spline);
    // An item of a list without keys: the escaped string and a comma.
    void WriteListString(const std::string& text);
    // A list of floats as one value: name = { a, b, ... },
    void WriteFloats(const std::string& name, const float* values, int count);

    // The text written so far by a memory writer; empty for a file writer.
    std::string GetMemoryText() const;

private:
    WriteLua(const WriteLua&) = delete;
    WriteLua& operator=(const WriteLua&) = delete;

    bool CanWrite() const;
    void WriteText(const std::string& text);
    std::string FormatVA(const char* format, va_list args);
    std::string KeyLine(const std::string& name, const std::string& value) const;

    std::unique_ptr<util::AbstractFile> m_pFile;
    int32_t m_Depth = 0;
    std::string m_TargetPath;  // empty for memory writers
};

}  // namespace script
