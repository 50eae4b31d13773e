#include "luaplus/luaplus.h"
#include "luaplus/collector.h"
#include "luaplus/kit.h"
#include "luaplus/protect.h"
#include "luaplus/translate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace LuaPlus {

namespace {

lua_Alloc s_Alloc = nullptr;
void* s_AllocData = nullptr;
LuaState::ReadBudgetHandler s_ReadBudgetHandler = nullptr;
LuaState::MessageHandler s_MessageHandler = nullptr;

const char STATE_KEY = 0;  // its address keys the owning LuaState in the registry

void* DefaultAlloc(void*, void* block, size_t, size_t newSize)
{
    if (newSize == 0) {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, newSize);
}

int Panic(lua_State* L)
{
    std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n",
                 lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
    return 0;
}

}  // namespace

void LuaState::SetDefaultAllocator(lua_Alloc function, void* userData)
{
    s_Alloc = function;
    s_AllocData = userData;
}

void LuaState::SetReadBudgetHandler(ReadBudgetHandler handler)
{
    s_ReadBudgetHandler = handler;
}

void LuaState::SetMessageHandler(MessageHandler handler)
{
    s_MessageHandler = handler;
}

void ReportMessage(const char* text)
{
    if (s_MessageHandler) s_MessageHandler(text);
    else std::fprintf(stderr, "%s\n", text);
}

void LuaState::SetReadBudget(uint64_t units)
{
    m_ReadBudget = units;
    m_ReadSpent = 0;
    m_OverReadBudget = false;
}

bool LuaState::SpendRead(uint64_t units)
{
    if (m_OverReadBudget) return false;
    if (units <= m_ReadBudget - m_ReadSpent) {
        m_ReadSpent += units;
        return true;
    }
    m_OverReadBudget = true;
    if (s_ReadBudgetHandler) s_ReadBudgetHandler(this);
    return false;
}

LuaState* LuaState::Create(bool initStandardLibrary)
{
    Collector* collector = NewCollector(s_Alloc ? s_Alloc : DefaultAlloc, s_Alloc ? s_AllocData : nullptr);
    if (!collector) return nullptr;
    lua_State* L = lua_newstate(CollectorAlloc, collector);
    if (!L) {
        DeleteCollector(collector);
        return nullptr;
    }
    lua_atpanic(L, Panic);
    LuaState* state = new LuaState(L);
    auto f = [state, initStandardLibrary](lua_State* S) -> int {
        lua_pushlightuserdata(S, state);
        lua_rawsetp(S, LUA_REGISTRYINDEX, &STATE_KEY);
        if (initStandardLibrary) OpenKitLibraries(S);
        StartCollector(S, initStandardLibrary);
        return 0;
    };
    if (Protect(L, 0, 0, f) != LUA_OK) {
        std::fprintf(stderr, "LuaState::Create: %s\n", lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
        lua_close(L);
        DeleteCollector(collector);
        delete state;
        return nullptr;
    }
    return state;
}

namespace {

// Once a script has called os.exit the process is ending through exit(),
// whose handlers (an engine's singletons among them) may still destroy
// states. Those are left as they stand, their finalizers not run, as
// os.exit without close leaves its own; they stay reachable from here,
// as a state the tool keeps to its end does.
bool s_Exiting = false;
std::vector<LuaState*>& LeftAtExit()
{
    static std::vector<LuaState*>* left = new std::vector<LuaState*>();
    return *left;
}

// The state os.exit(code, true) closed: its object waits for its owner's
// Destroy, which only deletes it.
const LuaState* s_ClosedForExit = nullptr;

// The close itself: the finalizers, then Lua's close, then the kit's part.
// L may be any thread of the state.
void Close(lua_State* L)
{
    FinalizeAtClose(L);
    Collector* collector = FindCollector(L);
    lua_close(L);
    DeleteCollector(collector);
}

}  // namespace

void LuaState::Destroy(LuaState* state)
{
    if (!state) return;
    if (state == s_ClosedForExit) {
        delete state;
        return;
    }
    if (s_Exiting) {
        LeftAtExit().push_back(state);
        return;
    }
    lua_settop(state->m_L, 0);
    Close(state->m_L);
    delete state;
}

void EndingProcess() { s_Exiting = true; }

void CloseForExit(lua_State* L)
{
    // Lua's own os.exit closes the state under the running call as well:
    // nothing returns to that call, since exit() follows.
    s_ClosedForExit = LuaState::CastState(L);
    Close(L);
}

LuaState* LuaState::CastState(lua_State* L)
{
    if (!L) return nullptr;
    lua_rawgetp(L, LUA_REGISTRYINDEX, &STATE_KEY);
    LuaState* state = static_cast<LuaState*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return state;
}

LuaObject LuaState::GetGlobals()
{
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    LuaObject globals(m_L, -1);
    lua_pop(m_L, 1);
    return globals;
}

LuaObject LuaState::GetGlobal(const char* name)
{
    return GetGlobals().GetByName(name);
}

int LuaState::DoBuffer(const char* data, size_t size, const char* name)
{
    m_LastError.clear();
    return LuaPlus::DoBuffer(m_L, data, size, name, &m_LastError);
}

int LuaState::DoString(const char* text)
{
    m_LastError.clear();
    return LuaPlus::DoBuffer(m_L, text, std::strlen(text), text, &m_LastError);
}

int LoadBuffer(lua_State* L, const char* data, size_t size, const char* chunkName, const char* mode)
{
    int status;
    {
        std::string translated;
        const char* name = chunkName;
        switch (TranslateChunk(data, size, name, translated)) {
        case TRANSLATE_UNCHANGED:
            return luaL_loadbufferx(L, data, size, name, mode);
        case TRANSLATE_DONE:
            status = luaL_loadbufferx(L, translated.data(), translated.size(), name, mode);
            break;
        default:
            status = LUA_ERRSYNTAX;
            if (mode && !std::strchr(mode, 't')) {
                translated = "attempt to load a text chunk (mode is '" + std::string(mode) + "')";
            }
            auto push = [&translated](lua_State* S) -> int {
                lua_pushlstring(S, translated.data(), translated.size());
                return 1;
            };
            if (Protect(L, 0, 1, push) != LUA_OK) status = LUA_ERRMEM;
            break;
        }
    }
    return status;
}

namespace {

// The text of an error object that is neither a string nor a number, as
// stock Lua's interpreter shows it: what its __tostring answers, when that
// is text. The metamethod is script code that may allocate, raise or answer
// anything, so it runs protected; false when it gives no text.
bool DescribeErrorObject(lua_State* L, std::string& text)
{
    if (!luaL_getmetafield(L, -1, "__tostring")) return false;
    lua_pop(L, 1);
    auto describe = [](lua_State* S) -> int {
        // A number answered converts here, where its allocation is caught.
        if (!luaL_callmeta(S, 1, "__tostring") || !lua_isstring(S, -1)) lua_pushnil(S);
        lua_tostring(S, -1);
        return 1;
    };
    lua_pushvalue(L, -1);
    const bool described = Protect(L, 1, 1, describe) == LUA_OK && lua_type(L, -1) == LUA_TSTRING;
    if (described) text = lua_tostring(L, -1);
    lua_pop(L, 1);
    return described;
}

}  // namespace

int DoBuffer(lua_State* L, const char* data, size_t size, const char* chunkName, std::string* error)
{
    int top = lua_gettop(L);
    int status = LoadBuffer(L, data, size, chunkName);
    if (status == LUA_OK) status = lua_pcall(L, 0, 0, 0);
    // What the chunk left dead is finalized as the call returns, the chunk's
    // own error kept on the stack below.
    RunPendingFinalizers(L);
    if (status != LUA_OK && error) {
        // Read without converting: lua_tostring of a number would allocate,
        // and so could raise where nothing catches it.
        const char* message = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
        if (message) {
            *error = message;
        } else if (lua_type(L, -1) == LUA_TNUMBER) {
            char number[40];
            std::snprintf(number, sizeof(number), "%.14g", lua_tonumber(L, -1));
            *error = number;
        } else if (!DescribeErrorObject(L, *error)) {
            *error = "(error object is not a string)";
        }
    }
    lua_settop(L, top);
    return status;
}

}  // namespace LuaPlus
