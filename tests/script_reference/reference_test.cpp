// docs/scripting.md holds one entry per name a script sees, beside stock
// Lua's own: every global the tool's state and the game's console state hold,
// and every method of every class registered there. An entry is a level-3
// heading in one of four forms, followed by the states it is in:
//   ### class `Archive` (tool, game)
//   ### `CreateArchive(...)` (tool, game)
//   ### `Archive:AddFile(...)` (tool, game)     a method
//   ### `Vec2.x` (tool, game)                   a property
// The page is read strictly: any other level-3 heading fails the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <lua.hpp>
#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/class_rep.hpp>
#include <luabind/luabind.hpp>

#include "application/game_script.h"
#include "console/console.h"
#include "luaplus/luaplus.h"
#include "script/scripthelper.h"
#include "support/game_scratch.h"
#include "ui/ui_manager.h"
#include "sample_host.h"

namespace {

namespace fs = std::filesystem;

// What a state offers beside stock Lua: "Name" for a global, "class Name"
// for a class, "Class:Method" for a method, "Class.name" for a property.
using Names = std::set<std::string>;

std::set<std::string> StockGlobals()
{
    std::set<std::string> names;
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_pushglobaltable(L);
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING) names.insert(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    lua_close(L);
    return names;
}

// The string keys of the table on top of the stack, which stays there.
std::set<std::string> Keys(lua_State* L)
{
    std::set<std::string> keys;
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING) keys.insert(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    return keys;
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

struct Entry {
    bool tool = false;
    bool game = false;
};

// The page's entries by name; a heading of another form is a failure.
std::map<std::string, Entry> ReadReference(const std::string& path)
{
    std::map<std::string, Entry> entries;
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    static const std::regex form(
        R"(### (?:class `([A-Za-z_]\w*)`|`([A-Za-z_]\w*(?::[A-Za-z_]\w*)?)\([^`]*\)`|`([A-Za-z_]\w*\.[A-Za-z_]\w*)`) \((tool, game|tool|game)\))");
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.compare(0, 4, "### ") != 0) continue;
        std::smatch match;
        if (!std::regex_match(line, match, form)) {
            ADD_FAILURE() << path << ":" << number << ": not an entry heading: " << line;
            continue;
        }
        const std::string name = match[1].matched ? "class " + match[1].str()
                                 : match[2].matched ? match[2].str()
                                                    : match[3].str();
        if (entries.count(name)) ADD_FAILURE() << path << ":" << number << ": a second entry for " << name;
        Entry& entry = entries[name];
        entry.tool = match[4].str().find("tool") != std::string::npos;
        entry.game = match[4].str().find("game") != std::string::npos;
    }
    return entries;
}

std::string Describe(bool tool, bool game)
{
    return tool && game ? "(tool, game)" : tool ? "(tool)" : game ? "(game)" : "(neither)";
}

class ScriptReference : public scratch::GameTest {};

// The tool's state is made as the tool makes it; the game's console state is
// the one the sample game holds once it has started.
TEST_F(ScriptReference, NamesEveryRegisteredNameAndNothingElse)
{
    Names tool;
    {
        LuaPlus::LuaState* state = script::CreateState();
        ASSERT_NE(state, nullptr);
        GameScript::RegisterLua(state->GetCState());
        tool = Offered(state->GetCState());
        script::CloseState(state);
    }
    Names game;
    {
        fs::current_path(scratch::SampleGameFolder(m_Dir) + "/data");
        sample::HostOptions options;
        options.width = 320;
        options.height = 240;
        options.fixedStep = 1.0f / 60.0f;
        options.logFile = m_Dir + "/samplegame.log";
        sample::SampleHost host(options);
        ASSERT_TRUE(host.Start());
        LuaPlus::LuaState* state = console::GetConsole().GetState();
        ASSERT_NE(state, nullptr);
        game = Offered(state->GetCState());
        host.Finish();
    }
    ASSERT_FALSE(tool.empty());
    ASSERT_FALSE(game.empty());

    const std::string page = std::string(TARVIK_SOURCE_DIR) + "/docs/scripting.md";
    const std::map<std::string, Entry> entries = ReadReference(page);
    std::set<std::string> all = tool;
    all.insert(game.begin(), game.end());
    for (const std::string& name : all) {
        const bool inTool = tool.count(name) != 0;
        const bool inGame = game.count(name) != 0;
        const auto found = entries.find(name);
        if (found == entries.end()) {
            ADD_FAILURE() << "docs/scripting.md has no entry for " << name << ", registered " << Describe(inTool, inGame);
        } else if (found->second.tool != inTool || found->second.game != inGame) {
            ADD_FAILURE() << "docs/scripting.md gives " << name << " as " << Describe(found->second.tool, found->second.game)
                          << ", registered " << Describe(inTool, inGame);
        }
    }
    for (const auto& entry : entries) {
        if (!all.count(entry.first)) {
            ADD_FAILURE() << "docs/scripting.md has an entry for " << entry.first << ", which neither state registers";
        }
    }
}

}  // namespace
