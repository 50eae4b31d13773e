#include <cstdio>

#include "util/log.h"

int main(int argc, char** argv)
{
    util::Log& log = util::Log::Instance();
    log.Open("Tarvik.log");
    log.SetShowLocation(true).SetAutoFlush(true).SetEchoStdout(true);
    LOG_MSG(util::MSG_INIT) << "Logfile created";

    if (argc < 3) {
        std::printf("--------------------------------------\n");
        std::printf(" Format: tarvik <lua_file.lua> <LuaFunctionToRun(Parameters)>\n");
        std::printf(" Quick command-line tool for running lua-scripts as part of the build process\n");
        return 0;
    }
    return 0;
}
