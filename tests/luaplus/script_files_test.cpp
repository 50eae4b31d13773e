#include "luaplus/luaplus.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A script that names a file to load reads it only where a regular file
// stands: a FIFO at the name (nobody writes it, so an open to read would
// wait for ever) answers at once, as a file that cannot be opened does, in
// loadfile, dofile and require alike, and require still finds the module
// the path names next. Each run is a process of its own with an alarm at a
// minute, so a load that waits fails the test instead of holding it.
TEST(ScriptFiles, AFifoIsNeverWaitedOnAsAScript)
{
    ASSERT_EQ(::mkfifo("pipe.lua", 0644), 0);
    ASSERT_EQ(::mkdir("later", 0755), 0);
    if (FILE* f = std::fopen("later/pipe.lua", "wb")) {
        std::fputs("return 'found next'\n", f);
        std::fclose(f);
    }
    const char* chunk =
        "local f, e = loadfile('pipe.lua')\n"
        "assert(f == nil and e:find('cannot open pipe.lua: not a regular file', 1, true), e)\n"
        "local ok, d = pcall(dofile, 'pipe.lua')\n"
        "assert(not ok and d:find('not a regular file', 1, true), d)\n"
        "assert(package.searchpath('pipe', './?.lua') == nil)\n"
        "package.path = './?.lua;./later/?.lua'\n"
        "assert(require('pipe') == 'found next')\n";
    EXPECT_EXIT(
        {
            ::alarm(60);
            LuaPlus::LuaState* state = LuaPlus::LuaState::Create();
            const int status = state->DoString(chunk);
            if (status != 0) std::fprintf(stderr, "%s\n", state->GetLastError().c_str());
            std::_Exit(status == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A state's file budget bounds what loadfile, dofile and require read of a
// file whole: a larger file is refused by its size before it is read, one
// whose size says nothing (a file of /proc, sized 0) once it has given more,
// each with the sizes in the message; a file of the budget's size loads.
TEST(ScriptFiles, AFileLargerThanTheStateBudgetIsNotRead)
{
    auto write = [](const char* name, const std::string& text) {
        FILE* f = std::fopen(name, "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    };
    const std::string fits = "return 'fits' --";  // 16 bytes and padding to 32
    write("fits.lua", fits + std::string(32 - fits.size(), '-'));
    write("over.lua", fits + std::string(33 - fits.size(), '-'));
    struct Row {
        const char* chunk;
    };
    const Row rows[] = {
        {"assert(loadfile('fits.lua')() == 'fits')"},
        {"assert(dofile('fits.lua') == 'fits')"},
        {"package.path = './?.lua' assert(require('fits') == 'fits')"},
        {"local f, e = loadfile('over.lua')\n"
         "assert(f == nil and e == 'cannot read over.lua: it is 33 bytes, past the read budget of 32 bytes of a file "
         "read whole', e)"},
        {"local ok, e = pcall(dofile, 'over.lua')\n"
         "assert(not ok and e:find('cannot read over.lua: it is 33 bytes, past the read budget', 1, true), e)"},
        {"package.path = './?.lua' local ok, e = pcall(require, 'over')\n"
         "assert(not ok and e:find('cannot read ./over.lua: it is 33 bytes, past the read budget', 1, true), e)"},
        {"local f, e = loadfile('/proc/self/status')\n"
         "assert(f == nil and e == 'cannot read /proc/self/status: it is more than 32 bytes, past the read budget of "
         "32 bytes of a file read whole', e)"},
    };
    for (const Row& row : rows) {
        LuaPlus::LuaState* state = LuaPlus::LuaState::Create();
        ASSERT_NE(state, nullptr);
        state->SetFileBudget(32);
        EXPECT_EQ(state->DoString(row.chunk), 0) << row.chunk << "\n" << state->GetLastError();
        LuaPlus::LuaState::Destroy(state);
    }
    // Without a budget the larger file loads.
    LuaPlus::LuaState* state = LuaPlus::LuaState::Create();
    EXPECT_EQ(state->DoString("assert(loadfile('over.lua')() == 'fits')"), 0) << state->GetLastError();
    LuaPlus::LuaState::Destroy(state);
}

}  // namespace
