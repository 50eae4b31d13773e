#pragma once
// Our stand-in for the LuaPlus kit: a state object, value objects and the
// argument view of C functions over Lua 5.2, with the kit's language
// extensions translated before every load.
#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace LuaPlus {

// The kit's one error type. It is thrown only from C++ code, after the Lua
// operation that failed has returned from its protected call.
class LuaException : public std::exception {
public:
    explicit LuaException(std::string message) : m_Message(std::move(message)) {}
    const char* what() const noexcept override { return m_Message.c_str(); }
    const char* GetErrorMessage() const { return m_Message.c_str(); }

private:
    std::string m_Message;
};

class LuaState;

// A Lua value held through the registry. An empty object has no state; it
// reads as nil. Objects must be released before their state is destroyed.
class LuaObject {
public:
    LuaObject() = default;
    // Takes the value at the stack index of the state.
    LuaObject(LuaState* state, int stackIndex);
    LuaObject(lua_State* L, int stackIndex);
    LuaObject(const LuaObject& other);
    LuaObject(LuaObject&& other) noexcept;
    LuaObject& operator=(const LuaObject& other);
    LuaObject& operator=(LuaObject&& other) noexcept;
    ~LuaObject();

    void Reset();
    bool IsEmpty() const { return m_L == nullptr; }
    lua_State* GetCState() const { return m_L; }
    LuaState* GetState() const;

    int Type() const;  // LUA_TNONE when empty
    const char* TypeName() const;
    bool IsNil() const { int t = Type(); return t == LUA_TNIL || t == LUA_TNONE; }
    bool IsTable() const { return Type() == LUA_TTABLE; }
    bool IsNumber() const { return Type() == LUA_TNUMBER; }
    bool IsString() const { return Type() == LUA_TSTRING; }
    bool IsBoolean() const { return Type() == LUA_TBOOLEAN; }
    bool IsFunction() const { return Type() == LUA_TFUNCTION; }
    bool IsUserData() const { int t = Type(); return t == LUA_TUSERDATA || t == LUA_TLIGHTUSERDATA; }

    // Values of the wrong type read as 0, false or null; nothing converts.
    double GetNumber() const;
    float GetFloat() const { return static_cast<float>(GetNumber()); }
    int GetInteger() const { return static_cast<int>(GetNumber()); }
    bool GetBoolean() const;
    // Valid while this object holds the string. Its bytes are taken from the
    // state's read budget; past it a string reads as empty (never null).
    const char* GetString() const;
    size_t GetStrLen() const;  // 0 past the read budget
    // Whether the owning state's reads have gone past its read budget: a
    // value read since is cut (false for a raw state's objects).
    bool IsOverReadBudget() const;

    // Raw lookups (no metamethods); anything but a table gives the empty
    // object, and so does every lookup past the state's read budget.
    LuaObject GetByName(const char* key) const;
    LuaObject GetByIndex(int index) const;
    LuaObject operator[](const char* key) const { return GetByName(key); }
    LuaObject operator[](int index) const { return GetByIndex(index); }
    // Number of entries of a table, every key counted; 0 for anything else,
    // and 0 when visiting them goes past the state's read budget.
    int GetTableCount() const;

    // Raw stores into a table; they throw LuaException when this is no table
    // or Lua runs out of memory.
    void SetNil(const char* key);
    void SetNumber(const char* key, double value);
    void SetInteger(const char* key, int value) { SetNumber(key, value); }
    void SetBoolean(const char* key, bool value);
    void SetString(const char* key, const char* value);
    void SetObject(const char* key, const LuaObject& value);
    void SetObject(int index, const LuaObject& value);
    LuaObject CreateTable(const char* key, int arraySize = 0, int hashSize = 0);
    // Stores a C function without upvalues under the name.
    void Register(const char* name, lua_CFunction function);

    // Pushes the value (nil when empty) onto the given state's stack.
    void Push(lua_State* L) const;
    void Push() const { Push(m_L); }

private:
    friend class LuaState;
    void Assign(lua_State* L, int ref, LuaState* state);
    // Takes the units from the owning state's read budget (none for a raw state).
    bool SpendRead(uint64_t units) const;
    void SetTop(lua_State* L, int keyKind, const char* key, int index, int valueKind,
                double number, const char* text, const LuaObject* object, lua_CFunction function);

    lua_State* m_L = nullptr;
    int m_Ref = LUA_NOREF;
    // The state owning m_L, found once and handed on to every value looked
    // up from this one, so a read's budget costs no lookup of its own.
    LuaState* m_State = nullptr;
};

// The state object. Create opens the standard libraries (base with
// coroutine, package, table, io, os, string, math, debug), the kit's globals
// and the 5.1 compatibility functions, and routes every Lua loader through the
// translator of the extended syntax.
class LuaState {
public:
    // Allocation function for every state created afterwards (kit-wide).
    static void SetDefaultAllocator(lua_Alloc function, void* userData);
    static LuaState* Create(bool initStandardLibrary = true);
    static void Destroy(LuaState* state);
    // The state object owning a raw state (or one of its threads); null if none.
    static LuaState* CastState(lua_State* L);

    lua_State* GetCState() const { return m_L; }
    LuaObject GetGlobals();
    LuaObject GetGlobal(const char* name);

    // The read budget: how much the engine may copy out of the state's
    // values, counted in elements (each value a lookup hands out, each entry
    // a count or walk visits) and string bytes (each string handed out). One
    // table or string may be named from many places, so a few lines of data
    // can otherwise make a reader copy gigabytes. Past the budget every read
    // gives nothing and the state stays over it; the handler (kit-wide, set
    // like the allocator) hears of it once. A new state has no budget.
    typedef void (*ReadBudgetHandler)(LuaState* state);
    static void SetReadBudgetHandler(ReadBudgetHandler handler);
    // Where the kit's own messages go (a file its Lua-table writer could not
    // write, say), kit-wide like the allocator; standard error while none
    // is set. The handler may throw, as an allocation may.
    typedef void (*MessageHandler)(const char* text);
    static void SetMessageHandler(MessageHandler handler);
    void SetReadBudget(uint64_t units);
    uint64_t GetReadBudget() const { return m_ReadBudget; }
    uint64_t GetReadSpent() const { return m_ReadSpent; }
    bool IsOverReadBudget() const { return m_OverReadBudget; }
    // Takes the units; false, for this and every later read, when they do
    // not fit.
    bool SpendRead(uint64_t units);
    // What a walk may still visit.
    uint64_t GetReadRoom() const { return m_OverReadBudget ? 0 : m_ReadBudget - m_ReadSpent; }
    // The largest file, in bytes, that the state's file loaders (loadfile,
    // require's searcher of Lua files) read whole: a larger one is refused
    // before it is read, with its size and the budget in the message. A new
    // state has no budget.
    void SetFileBudget(uint64_t bytes) { m_FileBudget = bytes; }
    uint64_t GetFileBudget() const { return m_FileBudget; }
    // The name of what the state's data came from (a file), for messages.
    void SetSourceName(const std::string& name) { m_SourceName = name; }
    const std::string& GetSourceName() const { return m_SourceName; }

    // Compiles the data as one chunk and calls it with no arguments, protected.
    // name null means no chunk name. 0 on success, else the Lua status; the
    // message is kept in GetLastError.
    int DoBuffer(const char* data, size_t size, const char* name = nullptr);
    // The same with the text as its own chunk name; results are dropped.
    int DoString(const char* text);
    const std::string& GetLastError() const { return m_LastError; }

    int GetTop() const { return lua_gettop(m_L); }
    void SetTop(int top) { lua_settop(m_L, top); }

private:
    explicit LuaState(lua_State* L) : m_L(L) {}
    ~LuaState() = default;
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    lua_State* m_L;
    std::string m_LastError;
    uint64_t m_ReadBudget = UINT64_MAX;
    uint64_t m_ReadSpent = 0;
    bool m_OverReadBudget = false;
    uint64_t m_FileBudget = UINT64_MAX;
    std::string m_SourceName;
};

// Finalizers (see collector.h). A userdata whose finalizer is script code
// (a script class instance's __finalize) has a __gc of the embedder's that
// hands it with that function to DeferFinalizer, which queues both and
// raises nothing but out of memory, as the allocation that ran the
// collector could. The queue calls the function with the object and then
// frees the object (discard), whatever that function did; at close, what is
// left is only freed. KeepForClose marks a live object to be finalized at
// close, in its turn, if it is still alive then: the close asks the state's
// userdata finalizers for the function to call (pushFinalizer: pushes it
// and answers true, or pushes nothing). Neither callback may raise. Once
// the state is closing (IsClosing), a __gc frees and runs nothing, and an
// object kept for close from then on is only counted.
// kind and name are the embedder's own, kept beside its functions where no
// script reaches them (what its objects are told by, say, and a registry
// reference), and handed back by GetUserdataFinalizers (null when none was
// set).
struct UserdataFinalizers {
    bool (*pushFinalizer)(lua_State* L, int index);
    void (*discard)(lua_State* L, int index);
    const void* kind;
    int name;
};
void SetUserdataFinalizers(lua_State* L, const UserdataFinalizers& finalizers);
const UserdataFinalizers* GetUserdataFinalizers(lua_State* L);
void DeferFinalizer(lua_State* L, int index, int finalizer);
void KeepForClose(lua_State* L, int index);
bool IsClosing(lua_State* L);
// Runs the queued finalizers now, each error to the kit's messages; for the
// engine, where it called into the state and the call has returned.
void RunPendingFinalizers(lua_State* L);
// The same from a C function that Lua called, before it does its work: the
// first error is raised in the calling script. Does nothing while a
// finalizer runs.
void RunQueuedFinalizers(lua_State* L);
// The allocator under the kit's own, for an embedder that counts or bounds
// what a state allocates.
lua_Alloc GetAllocator(lua_State* L, void** userData);
void SetAllocator(lua_State* L, lua_Alloc function, void* userData);

// Compiles text (translated first) and leaves the function on the stack, or
// the message; returns the Lua status, as luaL_loadbufferx does.
int LoadBuffer(lua_State* L, const char* data, size_t size, const char* chunkName, const char* mode = nullptr);
// Compiles and calls a chunk, protected, no results kept. On failure the
// message is copied to error (when given) and popped.
int DoBuffer(lua_State* L, const char* data, size_t size, const char* chunkName, std::string* error);

// The arguments of a C function.
class LuaStackObject {
public:
    LuaStackObject(lua_State* L, int index) : m_L(L), m_Index(index) {}
    int Type() const { return lua_type(m_L, m_Index); }
    bool IsString() const { return Type() == LUA_TSTRING; }
    bool IsNumber() const { return Type() == LUA_TNUMBER; }
    bool IsNil() const { return Type() <= LUA_TNIL; }
    double GetNumber() const { return lua_tonumber(m_L, m_Index); }
    // The text of a string, or of a number with 14 significant digits; null
    // for any other type. The stack slot itself is left as it is.
    const char* GetString();

private:
    lua_State* m_L;
    int m_Index;
    char m_Number[40];
};

class LuaStack {
public:
    explicit LuaStack(lua_State* L) : m_L(L) {}
    int Count() const { return lua_gettop(m_L); }
    LuaStackObject operator[](int index) const { return LuaStackObject(m_L, index); }
    lua_State* GetCState() const { return m_L; }

private:
    lua_State* m_L;
};

}  // namespace LuaPlus
