// tarvik <lua_file.lua> <LuaFunctionToRun(Parameters)>
// Runs Lua as one step of a game's data build: loads the script
// file into a state that carries the engine's script interface, then runs
// the second argument as a chunk in that state.
#include <cstdio>
#include <string>

#include "luaplus/luaplus.h"
#include "script/scripthelper.h"
#include "tarvik/tool_state.h"
#include "util/log.h"
#include "win32/crt.h"

namespace {
// The state lives until the process ends, so objects the scripts made are
// never finalised by it.
LuaPlus::LuaState* s_pState = nullptr;

// A script file that fails to load leaves objects whose finalizers run as
// its state closes.
void CloseState()
{
    tarvik::CloseToolState(s_pState);
    s_pState = nullptr;
}
}  // namespace

int main(int argc, char** argv)
{
    // Scripts build and drop strings of every size; the process keeps what
    // they free for the next ones instead of faulting it in again each time.
    crt::SetProcessHeapPolicy();
    util::Log& log = util::Log::Instance();
    const bool logged = log.Open("Tarvik.log", false);
    log.SetAutoFlush(true);
    log.SetShowLocation(true);
    log.SetEchoStdout(true);
    // The echo tells what became of the file: a refused one is never
    // announced as created.
    if (logged)
        LOG_MSG(util::MSG_INIT) << "Logfile created";
    else
        LOG_MSG(util::MSG_WARNING) << "Logfile refused: " << log.GetOpenFailure();

    if (argc < 3) {
        std::printf("--------------------------------------\n");
        std::printf(" Format: tarvik <lua_file.lua> <LuaFunctionToRun(Parameters)>\n");
        std::printf(" Quick command-line tool for running lua-scripts as part of the build process\n");
        return 0;
    }
    const std::string scriptFile = argv[1];
    const std::string functionText = argv[2];

    s_pState = tarvik::CreateToolState();
    if (!s_pState) {
        LOG_MSG(util::MSG_ERROR) << "Unable to create the Lua state";
        return 1;
    }

    // A build step that fails must not look like success: load and run
    // failures end the run with status 1, with the Lua error text logged.
    if (!script::LoadScriptFile(s_pState, scriptFile)) {
        std::printf(" Unable to load lua-file %s\n", scriptFile.c_str());
        std::fflush(stdout);
        CloseState();
        return 1;
    }
    if (s_pState->DoString(functionText.c_str()) != 0) {
        const std::string& error = s_pState->GetLastError();
        LOG_MSG(util::MSG_ERROR) << "Unable to run " << functionText << ": "
                                 << (error.empty() ? std::string("unknown error") : error);
        return 1;
    }
    return 0;
}
