/*
 * Keeps Lua values reachable from C++ by storing them in the Lua registry and holding the
 * reference number, so a value can be read after it has left the stack. Reads push the registered
 * value onto the stack of m_L, inspect it and pop it again. Lookups and stores can raise, so they
 * run inside Protect, and a failure comes back as an empty object or a LuaException. Lookups,
 * string reads and table counts are charged to the owning LuaState's read budget, and a lookup
 * hands that state on to its result. LuaStackObject reads a stack slot directly, without registry
 * or budget.
 */
#include "luaplus/luaplus.h"
#include "luaplus/protect.h"

#include <climits>
#include <cstdio>

namespace LuaPlus {

namespace {

// Takes a reference to the value at idx; LUA_NOREF when Lua is out of memory.
int TakeRef(lua_State* L, int idx)
{
    lua_pushvalue(L, idx);
    // luaL_ref may have to grow the registry and so can raise; the reference travels back as an
    // integer on the stack because a protected call returns only Lua values.
    auto f = [](lua_State* S) -> int {
        lua_pushinteger(S, luaL_ref(S, LUA_REGISTRYINDEX));
        return 1;
    };
    if (Protect(L, 1, 1, f) != LUA_OK) {
        lua_pop(L, 1);
        return LUA_NOREF;
    }
    int ref = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    return ref;
}

}  // namespace

LuaObject::LuaObject(LuaState* state, int stackIndex) : LuaObject(state->GetCState(), stackIndex) {}

LuaObject::LuaObject(lua_State* L, int stackIndex)
{
    int ref = TakeRef(L, stackIndex);
    // When no reference could be taken the object simply stays empty; nothing is thrown.
    if (ref != LUA_NOREF) Assign(L, ref, LuaState::CastState(L));
}

LuaObject::LuaObject(const LuaObject& other)
{
    *this = other;
}

LuaObject::LuaObject(LuaObject&& other) noexcept : m_L(other.m_L), m_Ref(other.m_Ref), m_State(other.m_State)
{
    other.m_L = nullptr;
    other.m_Ref = LUA_NOREF;
}

// The copy takes a registry reference of its own to the same Lua value, so either object can be
// reset without affecting the other. If that reference can't be taken, this object ends up empty.
LuaObject& LuaObject::operator=(const LuaObject& other)
{
    if (this == &other) return *this;
    Reset();
    if (other.m_L) {
        other.Push();
        int ref = TakeRef(other.m_L, -1);
        lua_pop(other.m_L, 1);
        if (ref != LUA_NOREF) Assign(other.m_L, ref, other.m_State);
    }
    return *this;
}

LuaObject& LuaObject::operator=(LuaObject&& other) noexcept
{
    if (this == &other) return *this;
    Reset();
    m_L = other.m_L;
    m_Ref = other.m_Ref;
    m_State = other.m_State;
    other.m_L = nullptr;
    other.m_Ref = LUA_NOREF;
    return *this;
}

LuaObject::~LuaObject()
{
    Reset();
}

// Overwrites the fields without releasing an earlier reference, so it may only be called on an
// empty object.
void LuaObject::Assign(lua_State* L, int ref, LuaState* state)
{
    m_L = L;
    m_Ref = ref;
    m_State = state;
}

bool LuaObject::SpendRead(uint64_t units) const
{
    return !m_State || m_State->SpendRead(units);
}

void LuaObject::Reset()
{
    // LUA_REFNIL and LUA_NOREF are negative, and luaL_unref ignores those.
    if (m_L) luaL_unref(m_L, LUA_REGISTRYINDEX, m_Ref);  // never raises
    m_L = nullptr;
    m_Ref = LUA_NOREF;
    m_State = nullptr;
}

LuaState* LuaObject::GetState() const
{
    return m_L ? LuaState::CastState(m_L) : nullptr;
}

void LuaObject::Push(lua_State* L) const
{
    // A nil value has no registry slot, only the marker LUA_REFNIL, so nil is pushed directly.
    if (!m_L || m_Ref == LUA_NOREF || m_Ref == LUA_REFNIL) {
        lua_pushnil(L);
        return;
    }
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, m_Ref);
    // lua_xmove works only between threads of one Lua state, so L must belong to the same state as
    // m_L.
    if (L != m_L) lua_xmove(m_L, L, 1);
}

int LuaObject::Type() const
{
    if (!m_L) return LUA_TNONE;
    if (m_Ref == LUA_REFNIL || m_Ref == LUA_NOREF) return LUA_TNIL;
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, m_Ref);
    int t = lua_type(m_L, -1);
    lua_pop(m_L, 1);
    return t;
}

const char* LuaObject::TypeName() const
{
    int t = Type();
    return t == LUA_TNONE ? "no value" : lua_typename(m_L, t);
}

double LuaObject::GetNumber() const
{
    if (!m_L) return 0.0;
    Push();
    // The type is checked first because lua_tonumber would convert: the string "10" has to read as
    // 0.0, not 10.
    double v = lua_type(m_L, -1) == LUA_TNUMBER ? lua_tonumber(m_L, -1) : 0.0;
    lua_pop(m_L, 1);
    return v;
}

bool LuaObject::GetBoolean() const
{
    if (!m_L) return false;
    Push();
    bool v = lua_type(m_L, -1) == LUA_TBOOLEAN && lua_toboolean(m_L, -1);
    lua_pop(m_L, 1);
    return v;
}

const char* LuaObject::GetString() const
{
    if (!m_L) return nullptr;
    Push();
    // The registry keeps the string alive, so the pointer outlives the pop.
    size_t n = 0;
    const char* s = lua_type(m_L, -1) == LUA_TSTRING ? lua_tolstring(m_L, -1, &n) : nullptr;
    lua_pop(m_L, 1);
    // Callers that checked the type copy the text without a second look.
    if (s && !SpendRead(n)) return "";
    return s;
}

bool LuaObject::IsOverReadBudget() const
{
    return m_State && m_State->IsOverReadBudget();
}

size_t LuaObject::GetStrLen() const
{
    if (!m_L) return 0;
    // Asking for the length costs no units, but past the budget it answers 0 to agree with the
    // empty text from GetString.
    if (IsOverReadBudget()) return 0;
    Push();
    size_t n = 0;
    if (lua_type(m_L, -1) == LUA_TSTRING) lua_tolstring(m_L, -1, &n);
    lua_pop(m_L, 1);
    return n;
}

// Costs one unit whether or not the key exists. A missing key gives an object holding nil
// (LUA_REFNIL), while a value that is no table gives the empty object, so Type tells them apart.
LuaObject LuaObject::GetByName(const char* key) const
{
    LuaObject result;
    if (!m_L || !key || !SpendRead(1)) return result;
    int ref = m_Ref;
    auto f = [ref, key](lua_State* S) -> int {
        lua_rawgeti(S, LUA_REGISTRYINDEX, ref);
        if (!lua_istable(S, -1)) return 0;
        lua_pushstring(S, key);
        lua_rawget(S, -2);
        lua_pushinteger(S, luaL_ref(S, LUA_REGISTRYINDEX));
        return 1;
    };
    int top = lua_gettop(m_L);
    // The function returns nothing for a non-table, so only a stack that has grown carries a
    // reference. The lua_settop below also drops the error message of a failed call.
    if (Protect(m_L, 0, LUA_MULTRET, f) == LUA_OK && lua_gettop(m_L) > top)
        result.Assign(m_L, static_cast<int>(lua_tointeger(m_L, -1)), m_State);
    lua_settop(m_L, top);
    return result;
}

LuaObject LuaObject::GetByIndex(int index) const
{
    LuaObject result;
    if (!m_L || !SpendRead(1)) return result;
    int ref = m_Ref;
    auto f = [ref, index](lua_State* S) -> int {
        lua_rawgeti(S, LUA_REGISTRYINDEX, ref);
        if (!lua_istable(S, -1)) return 0;
        lua_rawgeti(S, -1, index);
        lua_pushinteger(S, luaL_ref(S, LUA_REGISTRYINDEX));
        return 1;
    };
    int top = lua_gettop(m_L);
    if (Protect(m_L, 0, LUA_MULTRET, f) == LUA_OK && lua_gettop(m_L) > top)
        result.Assign(m_L, static_cast<int>(lua_tointeger(m_L, -1)), m_State);
    lua_settop(m_L, top);
    return result;
}

int LuaObject::GetTableCount() const
{
    if (!m_L) return 0;
    // Every entry visited is read: the walk stops one past the budget's room.
    const uint64_t room = m_State ? m_State->GetReadRoom() : UINT64_MAX;
    Push();
    uint64_t count = 0;
    if (lua_istable(m_L, -1)) {
        lua_pushnil(m_L);
        // lua_next on a live key of an unchanged table does not raise.
        while (lua_next(m_L, -2)) {
            lua_pop(m_L, 1);
            // With room for 3 and a table of 10 entries, the walk stops at 4; SpendRead(4) then
            // fails, marks the state as over budget, and the result is 0. Exactly 3 entries still
            // fit.
            if (++count > room) {
                // Leaving early keeps the current key on the stack; a walk that runs to its end
                // has it popped by lua_next.
                lua_pop(m_L, 1);
                break;
            }
        }
    }
    lua_pop(m_L, 1);
    if (!SpendRead(count)) return 0;
    return count > INT_MAX ? INT_MAX : static_cast<int>(count);
}

enum { KEY_NAME, KEY_INDEX };
// Tells SetTop which of its parameters carries the value; the others are ignored.
enum { VALUE_NIL, VALUE_NUMBER, VALUE_BOOLEAN, VALUE_STRING, VALUE_OBJECT, VALUE_TABLE, VALUE_FUNCTION };

// The shared path of the setters. For VALUE_BOOLEAN, number holds 1 or 0; for VALUE_TABLE, index
// and number hold the array and hash sizes, which works because new tables are stored by name
// only.
void LuaObject::SetTop(lua_State* L, int keyKind, const char* key, int index, int valueKind,
                       double number, const char* text, const LuaObject* object, lua_CFunction function)
{
    if (!m_L) throw LuaException("attempt to store into an empty object");
    int ref = m_Ref;
    lua_State* S0 = m_L;
    // Captures only plain values and pointers, so an error that jumps out of it skips no
    // destructor.
    auto f = [=](lua_State* S) -> int {
        lua_rawgeti(S, LUA_REGISTRYINDEX, ref);
        if (!lua_istable(S, -1)) {
            lua_pushliteral(S, "attempt to store into a value that is no table");
            return lua_error(S);
        }
        if (keyKind == KEY_NAME) lua_pushstring(S, key);
        else lua_pushinteger(S, index);
        switch (valueKind) {
        case VALUE_NUMBER: lua_pushnumber(S, number); break;
        case VALUE_BOOLEAN: lua_pushboolean(S, number != 0.0); break;
        case VALUE_STRING: lua_pushstring(S, text); break;
        case VALUE_OBJECT: object->Push(S); break;
        case VALUE_TABLE: lua_createtable(S, index, static_cast<int>(number)); break;
        case VALUE_FUNCTION: lua_pushcfunction(S, function); break;
        default: lua_pushnil(S); break;
        }
        // The stack goes from parent, key, new to new, parent, key, new. lua_rawset takes the top
        // two and the pop removes the parent, leaving the new table as the result.
        if (valueKind == VALUE_TABLE) {
            lua_pushvalue(S, -1);
            lua_insert(S, -4);  // keep the new table below the parent
        }
        lua_rawset(S, -3);
        lua_pop(S, 1);
        return valueKind == VALUE_TABLE ? 1 : 0;
    };
    int results = valueKind == VALUE_TABLE ? 1 : 0;
    if (Protect(S0, 0, results, f) != LUA_OK) {
        // The text is copied before the pop, after which Lua may collect the string.
        std::string message = lua_tostring(S0, -1) ? lua_tostring(S0, -1) : "error";
        lua_pop(S0, 1);
        throw LuaException(message);
    }
    (void)L;
}

void LuaObject::SetNil(const char* key) { SetTop(m_L, KEY_NAME, key, 0, VALUE_NIL, 0, nullptr, nullptr, nullptr); }
void LuaObject::SetNumber(const char* key, double value) { SetTop(m_L, KEY_NAME, key, 0, VALUE_NUMBER, value, nullptr, nullptr, nullptr); }
void LuaObject::SetBoolean(const char* key, bool value) { SetTop(m_L, KEY_NAME, key, 0, VALUE_BOOLEAN, value ? 1 : 0, nullptr, nullptr, nullptr); }
// A null value stores nil, which removes the key.
void LuaObject::SetString(const char* key, const char* value) { SetTop(m_L, KEY_NAME, key, 0, value ? VALUE_STRING : VALUE_NIL, 0, value, nullptr, nullptr); }
void LuaObject::SetObject(const char* key, const LuaObject& value) { SetTop(m_L, KEY_NAME, key, 0, VALUE_OBJECT, 0, nullptr, &value, nullptr); }
void LuaObject::SetObject(int index, const LuaObject& value) { SetTop(m_L, KEY_INDEX, nullptr, index, VALUE_OBJECT, 0, nullptr, &value, nullptr); }
void LuaObject::Register(const char* name, lua_CFunction function) { SetTop(m_L, KEY_NAME, name, 0, VALUE_FUNCTION, 0, nullptr, nullptr, function); }

// CreateTable("t", 4, 2) reaches lua_createtable with 4 array and 2 hash slots. SetTop leaves the
// new table on the stack of m_L, where it is referenced and then popped.
LuaObject LuaObject::CreateTable(const char* key, int arraySize, int hashSize)
{
    SetTop(m_L, KEY_NAME, key, arraySize, VALUE_TABLE, hashSize, nullptr, nullptr, nullptr);
    LuaObject table(m_L, -1);
    lua_pop(m_L, 1);
    return table;
}

const char* LuaStackObject::GetString()
{
    int t = lua_type(m_L, m_Index);
    if (t == LUA_TSTRING) return lua_tostring(m_L, m_Index);
    if (t == LUA_TNUMBER) {
        // lua_tostring would turn the number in the slot into a string, so it is formatted into
        // m_Number instead. That text lasts only as long as this LuaStackObject and is overwritten
        // by the next such call, so keep the object in a variable while using it.
        std::snprintf(m_Number, sizeof(m_Number), "%.14g", lua_tonumber(m_L, m_Index));
        return m_Number;
    }
    return nullptr;
}

}  // namespace LuaPlus
