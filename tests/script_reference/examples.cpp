#include "examples.h"

#include <filesystem>
#include <system_error>

#include "console/console.h"
#include "luaplus/luaplus.h"
#include "tarvik/tool_state.h"
#include "ui/ui_manager.h"
#include "util/frame_scope.h"

namespace reference {

namespace {

std::string Run(LuaPlus::LuaState* state, const Page& page, const Block& block)
{
    // The block's first line is the line after its fence.
    const std::string chunk = std::string(static_cast<size_t>(block.line), '\n') + block.text;
    const std::string name = "@" + page.name;
    if (state->DoBuffer(chunk.data(), chunk.size(), name.c_str()) == 0) return "";
    const std::string& error = state->GetLastError();
    return error.empty() ? "(no message)" : error;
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
