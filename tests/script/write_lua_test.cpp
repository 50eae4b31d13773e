/*
 * Writes Lua tables through WriteLua and checks them in three ways: as exact text in memory, as
 * files on disk, and as values that a real Lua state loads back. A test opens the writer, puts its
 * fields between BeginTable and EndTable, whose nesting sets the indentation, and then takes
 * GetMemoryText or calls Close to finish the file. The file tests use names relative to the
 * working directory, so they meet what an earlier run left there.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <lua.hpp>

#include "math/spline.h"
#include "math/vector.h"
#include "script/write_lua.h"
#include "util/file_io.h"

namespace {

std::string ReadAll(const std::string& path)
{
    // Binary mode keeps line ends as they were written, so the comparisons are exact to the byte.
    // A file that cannot be opened reads as an empty text.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(WriteLuaFormat, PanelWithAStringAndAVec2IsSixLines)
{
    script::WriteLua writer;
    writer.OpenMemory();
    writer.BeginTable("Panel");
    writer.WriteString("Name", "main");
    const float pos[2] = {0.0f, 1.0f};
    writer.WriteFloats("Pos", pos, 2);
    writer.EndTable(false);
    EXPECT_EQ(writer.GetMemoryText(),
              "Panel = \n"
              "{ \n"
              "   Name = \"main\",\n"
              "   Pos = { 0.000000, 1.000000 },\n"
              "}\n"
              "\n");
}

TEST(WriteLuaFormat, LineShapes)
{
    script::WriteLua writer;
    writer.OpenMemory();
    writer.EndTable(true);  // at depth 0: stays 0, no indent
    EXPECT_EQ(writer.GetDepth(), 0);
    // An empty name leaves out the "Name = " line and opens a bare brace, the form an entry of a
    // list needs.
    writer.BeginTable("");
    writer.WriteInt("Count", -42);
    writer.WriteFloat("Scale", 1.5f);
    writer.WriteString("Path", "data\\ui\\\"x\".ui");
    writer.WriteLine("\"%s\",", "item");
    // Write adds neither indent nor line end, unlike WriteLine, so the closing brace lands on the
    // same line as raw.
    writer.Write("raw");
    writer.EndTable(true);
    EXPECT_EQ(writer.GetMemoryText(),
              "}, \n"
              "{ \n"
              "   Count = -42,\n"
              "   Scale = 1.500000,\n"
              "   Path = \"data/ui/\\\"x\\\".ui\",\n"
              "   \"item\",\n"
              "raw}, \n");
}

TEST(WriteLuaFormat, VectorsAndSplines)
{
    math::Spline2D spline;
    spline.AddPoint(math::Vec2(0.0f, 1.0f));
    spline.AddPoint(math::Vec2(2.5f, -3.0f));
    script::WriteLua writer;
    writer.OpenMemory();
    writer.BeginTable("Shape");
    writer.WriteVec2("Pos", math::Vec2(0.0f, 1.0f));
    writer.WriteVec3("Dir", math::Vec3(1.0f, 2.0f, 3.0f));
    writer.WriteVec4("Color", math::Vec4(1.0f, 0.5f, 0.25f, 0.0f));
    writer.WriteSpline("Path", spline);
    writer.EndTable(false);
    EXPECT_EQ(writer.GetMemoryText(),
              "Shape = \n"
              "{ \n"
              "   Pos = { 0.000000, 1.000000 },\n"
              "   Dir = { 1.000000, 2.000000, 3.000000 },\n"
              "   Color = { 1.000000, 0.500000, 0.250000, 0.000000 },\n"
              "   Path = { \n"
              "      { 0.000000, 1.000000 }, \n"
              "      { 2.500000, -3.000000 }, \n"
              "   },\n"
              "}\n"
              "\n");
}

TEST(WriteLuaFormat, FailedOpenWritesNothingAndReportsAlreadyOpen)
{
    script::WriteLua writer;
    // A failed Open still counts as open: the calls after it are accepted but give no text, and
    // the second Open is refused before it can make other.lua.
    EXPECT_FALSE(writer.Open("no/such/folder/x.lua"));
    writer.BeginTable("T");
    writer.WriteInt("a", 1);
    EXPECT_FALSE(writer.Open("other.lua"));
    EXPECT_EQ(writer.GetMemoryText(), "");
    EXPECT_FALSE(util::FileExists("other.lua"));
}

TEST(WriteLuaFile, ReplacesTheTargetOnlyWhenFinished)
{
    const std::string path = "replace_me.lua";
    {
        // The unnamed stream closes at the end of this statement, so the old text is on disk
        // before the writer opens.
        std::ofstream(path) << "Old = 1\n";
    }
    {
        script::WriteLua writer;
        ASSERT_TRUE(writer.Open(path));
        writer.BeginTable("New");
        writer.WriteInt("a", 1);
        // Not finished yet: the good old file is still there.
        EXPECT_EQ(ReadAll(path), "Old = 1\n");
        writer.EndTable(false);
        EXPECT_TRUE(writer.Close());
    }
    EXPECT_EQ(ReadAll(path), "New = \n{ \n   a = 1,\n}\n\n");
    EXPECT_FALSE(util::FileExists(path + ".tmp"));
}

// A link or a file of the user's own at the old fixed temporary name
// "<target>.tmp" is neither written through nor consumed.
TEST(WriteLuaFile, NeverWritesThroughWhatIsAtTheOldTemporaryName)
{
    const std::string dir = "write_lua_temp_case";
    // A fresh folder keeps the count of entries at the end exact, and symlink would fail if its
    // name were still there from an earlier run.
    std::system(("rm -rf " + dir + " && mkdir " + dir).c_str());
    std::ofstream(dir + "/victim.txt") << "precious";
    // A relative link target is resolved from the link's own folder, so this one reaches
    // victim.txt beside it.
    ASSERT_EQ(symlink("victim.txt", (dir + "/linked.lua.tmp").c_str()), 0);
    std::ofstream(dir + "/own.lua.tmp") << "mine";
    for (const char* name : {"/linked.lua", "/own.lua"}) {
        script::WriteLua writer;
        ASSERT_TRUE(writer.Open(dir + name));
        writer.BeginTable("T");
        writer.WriteInt("a", 1);
        writer.EndTable(false);
        EXPECT_TRUE(writer.Close());
        struct stat st;
        // lstat looks at the name itself. stat would follow a link moved onto the target and
        // report the regular file behind it, hiding the mistake.
        ASSERT_EQ(lstat((dir + name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
        EXPECT_EQ(ReadAll(dir + name), "T = \n{ \n   a = 1,\n}\n\n");
    }
    EXPECT_EQ(ReadAll(dir + "/victim.txt"), "precious");
    EXPECT_EQ(ReadAll(dir + "/own.lua.tmp"), "mine");
    struct stat st;
    ASSERT_EQ(lstat((dir + "/linked.lua.tmp").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    int entries = 0;
    for (const auto& item : std::filesystem::directory_iterator(dir)) {
        (void)item;
        ++entries;
    }
    EXPECT_EQ(entries, 5);  // the two targets, the link, its victim and the user's file
}

TEST(WriteLuaFile, FolderNamesIgnoreLetterCase)
{
    ::mkdir("saves", 0755);
    {
        script::WriteLua writer;
        // The name must find the existing folder saves despite its capitals and its backslash,
        // also where the file system tells letter case apart.
        ASSERT_TRUE(writer.Open("SAVES\\level.lua"));
        writer.BeginTable("Level");
        writer.EndTable(false);
        EXPECT_TRUE(writer.Close());
    }
    EXPECT_EQ(ReadAll("saves/level.lua"), "Level = \n{ \n}\n\n");
}

// Runs text in a fresh Lua state and gives the state, or null with the error.
lua_State* Load(const std::string& text, std::string& error)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_loadbuffer(L, text.data(), text.size(), "written") != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK) {
        // The message belongs to the Lua state, so it is copied before lua_close frees it.
        error = lua_tostring(L, -1);
        lua_close(L);
        return nullptr;
    }
    // The caller owns the state and has to close it.
    return L;
}

TEST(WriteLuaRoundTrip, TrickyValuesLoadBackUnchanged)
{
    // Each pair is a key and its value: the first rows test escapes in values, the later ones keys
    // that cannot stand bare before an equals sign. In "controls" the literal is split so that 9
    // is not taken into the hex escape, and the length of 10 keeps the zero byte inside and the
    // literal's own terminator.
    const std::vector<std::pair<std::string, std::string>> strings = {
        {"plain", "hello"},
        {"quote", "say \"hi\""},
        {"lines", "one\ntwo\r\nthree"},
        {"controls", std::string("a\x01\x1f\x7f" "9\tb\0c", 10)},
        {"long", std::string(5000, 'x') + "\nend"},
        {"utf8", "\xc3\xa4\xe2\x82\xac"},
        {"with space", "key needs brackets"},
        {"end", "reserved word as key"},
        {"continue", "extended keyword as key"},
        {"1st", "starts with a digit"},
        {"quo\"te", "key with a quote"},
        {std::string(1500, 'k'), "long key"},
    };
    // Six decimals would turn 1e-7 into 0.000000 and cut 1/3 short, so these need more digits to
    // come back equal. Infinity and NaN have no numeral in Lua and must be written in some other
    // form that yields a number.
    const std::vector<std::pair<std::string, float>> floats = {
        {"zero", 0.0f}, {"half", 1.5f}, {"negative", -2.25f}, {"tiny", 1e-7f},
        {"big", 3.0e38f}, {"third", 1.0f / 3.0f},
        {"inf", std::numeric_limits<float>::infinity()},
        {"ninf", -std::numeric_limits<float>::infinity()},
        {"nan", std::numeric_limits<float>::quiet_NaN()},
    };
    const std::vector<std::string> list = {"first", "a \"q\"", "line\nbreak", ""};

    script::WriteLua writer;
    writer.OpenMemory();
    writer.BeginTable("Data");
    for (const auto& s : strings) writer.WriteString(s.first, s.second);
    for (const auto& f : floats) writer.WriteFloat(f.first, f.second);
    writer.WriteInt("min", std::numeric_limits<int32_t>::min());
    // The emoji is two UTF-16 units going in and four UTF-8 bytes coming out, so the pair has to
    // be joined before it is encoded.
    writer.WriteWString("wide", u"gr\u00fc\u00df \U0001F600\n");
    writer.BeginTable("List");
    for (const auto& item : list) writer.WriteListString(item);
    writer.EndTable(false);
    writer.EndTable(false);
    writer.BeginTable("odd global");
    writer.WriteInt("x", 5);
    writer.EndTable(false);

    const std::string text = writer.GetMemoryText();
    std::string error;
    lua_State* L = Load(text, error);
    ASSERT_NE(L, nullptr) << error << "\n" << text.substr(0, 2000);

    lua_getglobal(L, "Data");
    ASSERT_TRUE(lua_istable(L, -1));
    for (const auto& s : strings) {
        lua_getfield(L, -1, s.first.c_str());
        size_t len = 0;
        // The length is taken along because a value may contain zero bytes, where a plain C string
        // would end early.
        const char* got = lua_tolstring(L, -1, &len);
        ASSERT_NE(got, nullptr) << s.first;
        EXPECT_EQ(std::string(got, len), s.second) << s.first;
        lua_pop(L, 1);
    }
    for (const auto& f : floats) {
        lua_getfield(L, -1, f.first.c_str());
        ASSERT_TRUE(lua_isnumber(L, -1)) << f.first;
        const float got = static_cast<float>(lua_tonumber(L, -1));
        // NaN is unequal even to itself, so it cannot go through the exact comparison.
        if (std::isnan(f.second)) {
            EXPECT_TRUE(std::isnan(got)) << f.first;
        } else {
            EXPECT_EQ(got, f.second) << f.first;
        }
        lua_pop(L, 1);
    }
    lua_getfield(L, -1, "min");
    EXPECT_EQ(lua_tonumber(L, -1), static_cast<double>(std::numeric_limits<int32_t>::min()));
    lua_pop(L, 1);
    lua_getfield(L, -1, "wide");
    EXPECT_STREQ(lua_tostring(L, -1), "gr\xc3\xbc\xc3\x9f \xf0\x9f\x98\x80\n");
    lua_pop(L, 1);
    lua_getfield(L, -1, "List");
    ASSERT_TRUE(lua_istable(L, -1));
    EXPECT_EQ(lua_rawlen(L, -1), list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        lua_rawgeti(L, -1, static_cast<int>(i + 1));
        EXPECT_STREQ(lua_tostring(L, -1), list[i].c_str());
        lua_pop(L, 1);
    }
    // Takes off both List and Data, which stayed on the stack for the lookups above.
    lua_pop(L, 2);
    lua_getglobal(L, "odd global");
    ASSERT_TRUE(lua_istable(L, -1));
    lua_close(L);
}

TEST(WriteLuaRoundTrip, BackslashesComeBackAsSlashes)
{
    script::WriteLua writer;
    writer.OpenMemory();
    writer.BeginTable("T");
    // The last backslash is the hard one: written unchanged, it would escape the closing quote and
    // the text would not load.
    writer.WriteString("Path", "C:\\data\\ui\\");
    writer.EndTable(false);
    std::string error;
    lua_State* L = Load(writer.GetMemoryText(), error);
    ASSERT_NE(L, nullptr) << error;
    lua_getglobal(L, "T");
    lua_getfield(L, -1, "Path");
    EXPECT_STREQ(lua_tostring(L, -1), "C:/data/ui/");
    lua_close(L);
}

}  // namespace
