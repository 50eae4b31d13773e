#include "examples.h"

#include <filesystem>
#include <system_error>

#include <lua.hpp>

#include "console/console.h"
#include "luaplus/luaplus.h"
#include "tarvik/tool_state.h"
#include "ui/ui_manager.h"
#include "util/frame_scope.h"

namespace reference {

namespace {

// The registry key the stand-in for os.exit marks its call under.
const char* const kExitCalled = "reference.os.exit called";

// os.exit would end the test program itself, with the status the block
// gives: 0 passes the whole run. While a block runs, the stand-in raises
// instead and marks the call, so a block that catches the error (pcall)
// fails all the same.
int RefuseExit(lua_State* L)
{
    lua_pushboolean(L, 1);
    lua_setfield(L, LUA_REGISTRYINDEX, kExitCalled);
    return luaL_error(L, "os.exit called: it would end the program that runs the page");
}

std::string Run(LuaPlus::LuaState* state, const Page& page, const Block& block)
{
    lua_State* L = state->GetCState();
    // The os table and its exit as they were, to put back whatever the block
    // does to the global os: the game's state outlives the block.
    lua_getglobal(L, "os");
    const bool hasOs = lua_istable(L, -1);
    int osTable = LUA_NOREF, exitFunction = LUA_NOREF;
    if (hasOs) {
        lua_getfield(L, -1, "exit");
        exitFunction = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_pushcfunction(L, RefuseExit);
        lua_setfield(L, -2, "exit");
        osTable = luaL_ref(L, LUA_REGISTRYINDEX);
    } else {
        lua_pop(L, 1);
    }
    lua_pushnil(L);
    lua_setfield(L, LUA_REGISTRYINDEX, kExitCalled);

    // The block's first line is the line after its fence.
    const std::string chunk = std::string(static_cast<size_t>(block.line), '\n') + block.text;
    const std::string name = "@" + page.name;
    std::string message;
    if (state->DoBuffer(chunk.data(), chunk.size(), name.c_str()) != 0) {
        const std::string& error = state->GetLastError();
        message = error.empty() ? "(no message)" : error;
    }

    lua_getfield(L, LUA_REGISTRYINDEX, kExitCalled);
    const bool exited = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    lua_pushnil(L);
    lua_setfield(L, LUA_REGISTRYINDEX, kExitCalled);
    if (hasOs) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, osTable);
        lua_rawgeti(L, LUA_REGISTRYINDEX, exitFunction);
        lua_setfield(L, -2, "exit");
        lua_pop(L, 1);
        luaL_unref(L, LUA_REGISTRYINDEX, osTable);
        luaL_unref(L, LUA_REGISTRYINDEX, exitFunction);
    }
    if (exited && message.find("os.exit called") == std::string::npos) {
        message = "os.exit called: it would end the program that runs the page" +
                  (message.empty() ? std::string(" (the block caught the error)") : "; then " + message);
    }
    return message;
}

std::string Failure(const Page& page, const Block& block, const std::string& message)
{
    return page.Where(block.line) + "the ```lua " + block.state + " block fails: " + message;
}

}  // namespace

std::string RunToolBlock(const Page& page, const Block& block, const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::remove_all(folder, error);
    fs::create_directories(folder, error);
    if (error) return Failure(page, block, "cannot make the folder " + folder + ": " + error.message());
    const fs::path home = fs::current_path();
    fs::current_path(folder);
    std::string message;
    LuaPlus::LuaState* state = tarvik::CreateToolState();
    if (!state) {
        message = "the tool's state cannot be made";
    } else {
        message = Run(state, page, block);
        tarvik::CloseToolState(state);
    }
    fs::current_path(home);
    return message.empty() ? "" : Failure(page, block, message);
}

std::string RunGameBlock(const Page& page, const Block& block)
{
    LuaPlus::LuaState* state = console::GetConsole().GetState();
    if (!state) return Failure(page, block, "the game's console state is not there");
    std::string message;
    {
        util::FrameScope frame;
        message = Run(state, page, block);
    }
    // What the block deleted goes, as at the end of the frame.
    ui::GetUIMan().DestroyPendingWidgets();
    return message.empty() ? "" : Failure(page, block, message);
}

}  // namespace reference
