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

}  // namespace
