// docs/scripting.md against the tool's state and the sample game's console
// state. It holds one entry per name a script sees, beside stock Lua's own:
// every global the two states hold and every method of every class
// registered there, each heading's arguments fitting what luabind registers
// for the name; its examples run in the state they name; its index lists
// its sections and classes. How the page reads is in reference_page.h.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <lua.hpp>
#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/class_rep.hpp>
#include <luabind/luabind.hpp>

#include "console/console.h"
#include "examples.h"
#include "luaplus/luaplus.h"
#include "reference_page.h"
#include "registered.h"
#include "sample_host.h"
#include "support/game_scratch.h"
#include "support/sample_window.h"
#include "support/scratch.h"
#include "tarvik/tool_state.h"
#include "tool_globals.h"

namespace {

namespace fs = std::filesystem;

// What a state offers beside stock Lua: "Name" for a global, "class Name"
// for a class, "Class:Method" for a method, "Class.name" for a property.
using Names = std::set<std::string>;

// The string keys of the table on top of the stack, which stays there.
std::set<std::string> Keys(lua_State* L)
{
    const std::vector<std::string> keys = reference::StringKeys(L);
    return std::set<std::string>(keys.begin(), keys.end());
}

std::set<std::string> StockGlobals()
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_pushglobaltable(L);
    const std::set<std::string> names = Keys(L);
    lua_close(L);
    return names;
}

Names Offered(lua_State* L)
{
    Names names;
    const std::set<std::string> stock = StockGlobals();
    std::set<std::string> classNames;
    for (const auto& entry : luabind::detail::class_registry::get_registry(L)->get_classes()) {
        classNames.insert(entry.second->name());
    }
    lua_pushglobaltable(L);
    for (const std::string& name : Keys(L)) {
        if (stock.count(name)) continue;
        // A function the game's own scripts define (the sample's
        // scripts/console.lua) is the game's, not the engine's: the Lua
        // functions of the engine's state all come from its kit, "=luaplus".
        lua_getfield(L, -1, name.c_str());
        bool scripted = false;
        if (lua_type(L, -1) == LUA_TFUNCTION) {
            lua_Debug info;
            lua_getinfo(L, ">S", &info);  // takes the function off the stack
            scripted = std::string(info.what) == "Lua" && std::string(info.source) != "=luaplus";
        } else {
            lua_pop(L, 1);
        }
        if (scripted) continue;
        names.insert(classNames.count(name) ? "class " + name : name);
    }
    lua_pop(L, 1);
    // A class's table holds its own methods and, copied in, its bases'; a
    // method is the class's own unless a base holds the very same function.
    // Keys starting with "__" are the operators and luabind's own.
    for (const auto& entry : luabind::detail::class_registry::get_registry(L)->get_classes()) {
        luabind::detail::class_rep* rep = entry.second;
        EXPECT_TRUE(classNames.count(rep->name())) << rep->name();
        if (!names.count(std::string("class ") + rep->name())) {
            ADD_FAILURE() << "class " << rep->name() << " is registered but no global holds it";
        }
        rep->get_table(L);
        for (const std::string& method : Keys(L)) {
            if (method.compare(0, 2, "__") == 0) continue;
            lua_getfield(L, -1, method.c_str());
            // A property (Vec2's x) is luabind's property closure, which
            // holds its getter and setter; anything else is a method.
            const char* separator = lua_tocfunction(L, -1) == &luabind::detail::property_tag ? "." : ":";
            bool inherited = false;
            for (luabind::detail::class_rep* base : rep->bases()) {
                base->get_table(L);
                lua_getfield(L, -1, method.c_str());
                inherited = inherited || lua_rawequal(L, -1, -3);
                lua_pop(L, 2);
            }
            lua_pop(L, 1);
            if (!inherited) names.insert(std::string(rep->name()) + separator + method);
        }
        lua_pop(L, 1);
    }
    return names;
}

std::string Describe(bool tool, bool game)
{
    return tool && game ? "(tool, game)" : tool ? "(tool)" : game ? "(game)" : "(neither)";
}

// The page as the checkout holds it, read once; no lines when it cannot be
// read.
const reference::Page& ThePage()
{
    static const reference::Page page = [] {
        std::ifstream in(std::string(TARVIK_SOURCE_DIR) + "/docs/scripting.md", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return reference::ParsePage("docs/scripting.md", text.str());
    }();
    return page;
}

std::vector<reference::Block> BlocksFor(const std::string& state)
{
    std::vector<reference::Block> blocks;
    for (const reference::Block& block : ThePage().blocks)
        if (block.state == state) blocks.push_back(block);
    return blocks;
}

void Fail(const std::vector<std::string>& failures)
{
    for (const std::string& failure : failures) ADD_FAILURE() << failure;
}

// The tool's state is made by the tool's own code; the game's console state
// is the one the sample game holds once it has started, headless, from a
// copy of its data folder, which is the current folder while it runs.
class ScriptReference : public scratch::GameTest {
protected:
    std::unique_ptr<sample::SampleHost> StartGame()
    {
        fs::current_path(scratch::SampleGameFolder(m_Dir) + "/data");
        const sample::HostOptions options = scratch::SmallSampleWindow(m_Dir + "/samplegame.log");
        auto host = std::make_unique<sample::SampleHost>(options);
        if (!host->Start()) return nullptr;
        if (!console::GetConsole().GetState()) {
            host->Finish();
            return nullptr;
        }
        return host;
    }
};

TEST_F(ScriptReference, NamesEveryRegisteredNameAndNothingElse)
{
    Names tool;
    {
        LuaPlus::LuaState* state = tarvik::CreateToolState();
        ASSERT_NE(state, nullptr);
        tool = Offered(state->GetCState());
        tarvik::CloseToolState(state);
    }
    Names game;
    {
        std::unique_ptr<sample::SampleHost> host = StartGame();
        ASSERT_TRUE(host);
        game = Offered(console::GetConsole().GetState()->GetCState());
        host->Finish();
    }
    ASSERT_FALSE(tool.empty());
    ASSERT_FALSE(game.empty());

    const reference::Page& page = ThePage();
    ASSERT_FALSE(page.lines.empty()) << "cannot read " << TARVIK_SOURCE_DIR << "/docs/scripting.md";
    Fail(page.headingFaults);
    std::map<std::string, const reference::Entry*> entries;
    for (const reference::Entry& entry : page.entries) entries[entry.name] = &entry;
    std::set<std::string> all = tool;
    all.insert(game.begin(), game.end());
    for (const std::string& name : all) {
        const bool inTool = tool.count(name) != 0;
        const bool inGame = game.count(name) != 0;
        const auto found = entries.find(name);
        if (found == entries.end()) {
            ADD_FAILURE() << "docs/scripting.md has no entry for " << name << ", registered " << Describe(inTool, inGame);
        } else if (found->second->tool != inTool || found->second->game != inGame) {
            ADD_FAILURE() << "docs/scripting.md gives " << name << " as "
                          << Describe(found->second->tool, found->second->game) << ", registered "
                          << Describe(inTool, inGame);
        }
    }
    for (const auto& entry : entries) {
        if (!all.count(entry.first)) {
            ADD_FAILURE() << "docs/scripting.md has an entry for " << entry.first << ", which neither state registers";
        }
    }
}

TEST_F(ScriptReference, EveryHeadingsArgumentsFitARegisteredForm)
{
    reference::Signatures tool;
    {
        LuaPlus::LuaState* state = tarvik::CreateToolState();
        ASSERT_NE(state, nullptr);
        tool = reference::ReadSignatures(state->GetCState());
        tarvik::CloseToolState(state);
    }
    reference::Signatures game;
    {
        std::unique_ptr<sample::SampleHost> host = StartGame();
        ASSERT_TRUE(host);
        game = reference::ReadSignatures(console::GetConsole().GetState()->GetCState());
        host->Finish();
    }
    ASSERT_FALSE(tool.callables.empty());
    ASSERT_FALSE(game.callables.empty());
    ASSERT_FALSE(ThePage().lines.empty()) << "cannot read " << TARVIK_SOURCE_DIR << "/docs/scripting.md";
    Fail(reference::CheckArguments(ThePage(), &tool, &game));
}

// The functions written in C have no record of what they take: each is
// called with its heading's arguments and with one of another kind, in the
// tool's state and in the game's, from a folder of this test's own.
TEST_F(ScriptReference, EveryCFunctionTakesItsHeadingsArgumentsAndRefusesOthers)
{
    ASSERT_FALSE(ThePage().lines.empty()) << "cannot read " << TARVIK_SOURCE_DIR << "/docs/scripting.md";
    {
        fs::create_directories(m_Dir + "/tool");
        fs::current_path(m_Dir + "/tool");
        LuaPlus::LuaState* state = tarvik::CreateToolState();
        ASSERT_NE(state, nullptr);
        Fail(reference::CheckCalls(ThePage(), state->GetCState(), "tool"));
        tarvik::CloseToolState(state);
    }
    std::unique_ptr<sample::SampleHost> host = StartGame();
    ASSERT_TRUE(host);
    Fail(reference::CheckCalls(ThePage(), console::GetConsole().GetState()->GetCState(), "game"));
    host->Finish();
}

// The checks read the state tarvik::CreateToolState makes; the tool's own
// run must hold the same globals, or a name its main sets has no entry.
TEST_F(ScriptReference, ToolRunsAStateWithTheSharedStatesGlobals)
{
    std::set<std::string> shared;
    {
        LuaPlus::LuaState* state = tarvik::CreateToolState();
        ASSERT_NE(state, nullptr);
        lua_State* L = state->GetCState();
        lua_pushglobaltable(L);
        shared = Keys(L);
        lua_pop(L, 1);
        tarvik::CloseToolState(state);
    }
    std::string failure;
    const std::set<std::string> process =
        reference::ToolProcessGlobals("-- sets nothing\n", m_Dir + "/tool", failure);
    ASSERT_TRUE(failure.empty()) << failure;
    ASSERT_FALSE(shared.empty());
    Fail(reference::CompareGlobals(process, shared));
}

TEST(ScriptReferencePage, HasAnExampleForEverySectionAndClassAndAWholeBuildScript)
{
    ASSERT_FALSE(ThePage().lines.empty()) << "cannot read " << TARVIK_SOURCE_DIR << "/docs/scripting.md";
    Fail(reference::CheckExampleCoverage(ThePage()));
}

TEST(ScriptReferencePage, NamesEveryEntryInARunnableBlock)
{
    ASSERT_FALSE(ThePage().lines.empty()) << "cannot read " << TARVIK_SOURCE_DIR << "/docs/scripting.md";
    Fail(reference::CheckEntriesNamed(ThePage()));
}

TEST(ScriptReferencePage, IndexListsEverySectionAndClassInPageOrder)
{
    ASSERT_FALSE(ThePage().lines.empty()) << "cannot read " << TARVIK_SOURCE_DIR << "/docs/scripting.md";
    Fail(reference::CheckIndex(ThePage()));
}

// One row a block, named after its line on the page.
class ToolExample : public scratch::Test, public ::testing::WithParamInterface<reference::Block> {};

TEST_P(ToolExample, RunsInAFreshToolState)
{
    const std::string failure = reference::RunToolBlock(ThePage(), GetParam(), fs::absolute(Path("current")).string());
    if (!failure.empty()) ADD_FAILURE() << failure;
}

INSTANTIATE_TEST_SUITE_P(Page, ToolExample, ::testing::ValuesIn(BlocksFor("tool")),
                         [](const ::testing::TestParamInfo<reference::Block>& info) {
                             return "Line" + std::to_string(info.param.line);
                         });
// A page without tool blocks fails the check of its examples, not here.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ToolExample);

// The game blocks share the one running game; each failure names its line.
TEST_F(ScriptReference, GameExamplesRunInTheConsoleState)
{
    const std::vector<reference::Block> blocks = BlocksFor("game");
    if (blocks.empty()) GTEST_SKIP() << "the page has no ```lua game block (its examples' check says whether it needs one)";
    std::unique_ptr<sample::SampleHost> host = StartGame();
    ASSERT_TRUE(host);
    for (const reference::Block& block : blocks) {
        const std::string failure = reference::RunGameBlock(ThePage(), block);
        if (!failure.empty()) ADD_FAILURE() << failure;
    }
    host->Finish();
}

}  // namespace
