// The script face of the pack archive, driven from Lua.
#include <gtest/gtest.h>

#include <string>

#include <lua.hpp>
#include <luabind/luabind.hpp>

#include "run_tool.h"
#include "util/file_io.h"
#include "vfs/archive.h"

namespace {

// Gives each test a fresh Lua state with the archive binding registered. The checks are mostly Lua
// asserts inside chunks: a failed one raises an error, which RunLua hands back as text, so
// comparing with "" both passes the test and prints the cause.
class ArchiveScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_L = luaL_newstate();
        luaL_openlibs(m_L);
        // luabind has to be set up in the state before any class is registered there.
        luabind::open(m_L);
        vfs::Archive::RegisterLua(m_L);
    }
    void TearDown() override { lua_close(m_L); }

    // Runs a chunk; gives "" on success, else the Lua error text.
    std::string RunLua(const std::string& text)
    {
        if (luaL_loadstring(m_L, text.c_str()) != LUA_OK || lua_pcall(m_L, 0, 0, 0) != LUA_OK) {
            // Copied before the pop, as Lua keeps the text alive only while it is on the stack.
            std::string error = lua_tostring(m_L, -1);
            lua_pop(m_L, 1);
            return error;
        }
        return std::string();
    }

    lua_State* m_L = nullptr;
};

TEST_F(ArchiveScript, CreateAddSaveAndLoadBack)
{
    tooltest::WriteFile("one.txt", std::string(1000, 'a'));
    tooltest::WriteFile("two.txt", "two");
    ASSERT_EQ(RunLua(R"(
        local a = CreateArchive()
        assert(a:AddFile("one.txt") == true)
        assert(a:AddFile("two.txt") == true)
        assert(a:AddFile("TWO.TXT") == false)
        assert(a:AddFile("missing.txt") == false)
        assert(a:FileExists("One.Txt") == true)
        assert(a:SaveArchive("script.pak") == true)

        local b = CreateArchive()
        assert(b ~= a)
        assert(b:FileExists("one.txt") == false)
        assert(b:LoadArchive("script.pak") == true)
        assert(b:FileExists("two.txt") == true)
        assert(b:LoadArchive("nothere.pak") == false)
        assert(CreateArchive():SaveArchive("empty.pak") == false)
    )"), "");

    // Read back from C++ as well: of four AddFile calls the case variant and the missing file were
    // refused, leaving 2 entries.
    vfs::Archive check;
    ASSERT_TRUE(check.LoadArchive("script.pak"));
    EXPECT_EQ(check.GetFileCount(), 2);
}

// Lua strings may hold NUL bytes; a name is refused whole, never cut there.
TEST_F(ArchiveScript, NamesWithANulByteAreRefused)
{
    tooltest::WriteFile("ok.txt", "ok");
    // In the raw string \0 stays a backslash and a zero, so c_str() does not end there; Lua's own
    // parser makes the NUL.
    ASSERT_EQ(RunLua(R"(
        local a = CreateArchive()
        assert(a:AddFile('ok.txt\0junk') == false)
        assert(a:FileExists('ok.txt') == false)
        assert(a:AddFile('ok.txt') == true)
        assert(a:SaveArchive('n.pak\0.evil') == false)
        assert(a:LoadArchive('n.pak\0.evil') == false)
    )"), "");
    // A name cut at the NUL would have left this file behind.
    EXPECT_FALSE(util::FileExists("n.pak"));
}

TEST_F(ArchiveScript, NoConstructorAndWrongArgumentsAreScriptErrors)
{
    EXPECT_NE(RunLua("local a = Archive()"), "");
    EXPECT_NE(RunLua("CreateArchive():AddFile({})"), "");
    // The dot call passes nil as the object itself.
    EXPECT_NE(RunLua("CreateArchive().AddFile(nil, 'x')"), "");
}

}  // namespace
