#include "script/scripthelper.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <system_error>

#include <luabind/open.hpp>

#include "lang/lang_util.h"
#include "luaplus/protect.h"
#include "script/instance_finalizers.h"
#include "script/key_watcher.h"
#include "script/lua_handles.h"
#include "util/log.h"
#include "vfs/vfs.h"
#include "win32/files.h"

namespace script {

namespace {

// Runs a loaded file in the calling state. The chunk is named after the file
// so that a failure can name the file and line.
bool RunBuffer(lua_State* L, const vfs::FileBuffer& buffer, std::string& error)
{
    std::string chunkName = "@" + buffer.GetName();
    const char* data = buffer.GetText() ? buffer.GetText() : "";
    return LuaPlus::DoBuffer(L, data, buffer.GetSize(), chunkName.c_str(), &error) == LUA_OK;
}

bool IsNumber(const LuaPlus::LuaObject& value) { return value.Type() == LUA_TNUMBER; }

// The values of the wrong kind each state's readers met (see
// NoteWrongKind). Loaders may read on worker threads.
struct WrongKinds {
    uint64_t m_Count = 0;
    std::string m_First;
};

std::mutex& WrongKindsLock()
{
    static std::mutex lock;
    return lock;
}

std::map<const LuaPlus::LuaState*, WrongKinds>& WrongKindsNoted()
{
    static std::map<const LuaPlus::LuaState*, WrongKinds> noted;
    return noted;
}

void ForgetWrongKinds(const LuaPlus::LuaState* state)
{
    const std::lock_guard<std::mutex> hold(WrongKindsLock());
    WrongKindsNoted().erase(state);
}

const char* KindOf(const LuaPlus::LuaObject& value)
{
    switch (value.Type()) {
    case LUA_TSTRING: return "a string";
    case LUA_TNUMBER: return "a number";
    case LUA_TBOOLEAN: return "true or false";
    case LUA_TTABLE: return "a table";
    case LUA_TFUNCTION: return "a function";
    default: return "neither a number, a string nor a table";
    }
}

// What a typed reader calls a value it read: its key, or a value of a list.
std::string ValueName(const std::string& key) { return key.empty() ? "one of its values" : "its " + key; }

// The one line of a state whose reads ran out of budget, naming its file
// and the budget: what was read of it is cut, and its loader fails.
void ReportReadBudget(LuaPlus::LuaState* state)
{
    const std::string& name = state->GetSourceName();
    LOG_MSG(util::MSG_ERROR) << "Unable to load " << (name.empty() ? std::string("a script") : name)
                             << "! Reading it ran out of its " << DescribeReadBudget(state);
}

// The kit's own messages, such as a Lua file its table writer could not
// write, go to the log as errors.
void ReportKitMessage(const char* text)
{
    LOG_MSG(util::MSG_ERROR) << text;
}

}  // namespace

void* Allocate(void* userData, void* block, size_t oldSize, size_t newSize)
{
    (void)userData;
    (void)oldSize;  // in Lua 5.2 it gives the kind of object for a fresh block
    if (newSize == 0) {
        std::free(block);
        return nullptr;
    }
    // Lua writes every block it takes before reading it, so a fresh block
    // is not cleared: clearing one that the heap kept from an earlier string
    // cost a fifth to a half of a loop that builds and drops big strings.
    return std::realloc(block, newSize);
}

LuaPlus::LuaState* CreateState()
{
    LuaPlus::LuaState::SetDefaultAllocator(Allocate, nullptr);
    LuaPlus::LuaState::SetReadBudgetHandler(ReportReadBudget);
    LuaPlus::LuaState::SetMessageHandler(ReportKitMessage);
    LuaPlus::LuaState* state = LuaPlus::LuaState::Create(true);
    if (!state) {
        LOG_MSG(util::MSG_ERROR) << "Unable to create state!";
        assert(state && "Unable to create state!");
        return nullptr;
    }
    state->SetReadBudget(READ_BUDGET);
    // loadfile and require read a file whole as dofile does: the same budget.
    state->SetFileBudget(vfs::WHOLE_FILE_BUDGET);
    // A state at the address of a closed one starts with nothing noted.
    ForgetWrongKinds(state);
    luabind::open(state->GetCState());
    auto takeOver = [](lua_State* S) -> int {
        TakeOverInstanceFinalizers(S);
        return 0;
    };
    if (LuaPlus::Protect(state->GetCState(), 0, 0, takeOver) != LUA_OK) {
        LOG_MSG(util::MSG_ERROR) << "Unable to create state! Out of memory";
        LuaPlus::LuaState::Destroy(state);
        return nullptr;
    }
    // Before any script runs: Lua's operators on every class instance, a
    // handle or not, end in an answer or a Lua error.
    handles::InstallOperators(state->GetCState());
    try {
        LuaPlus::LuaObject globals = state->GetGlobals();
        // Plain C functions with C++ strings inside.
        globals.Register("LOG", LuaPlus::Guarded<LuaPrint>);
        globals.Register("_ALERT", LuaPlus::Guarded<LuaPrint>);
        globals.Register("print", LuaPlus::Guarded<LuaPrint>);
        globals.Register("dofile", LuaPlus::Guarded<LuaDoFile>);
    } catch (const LuaPlus::LuaException& e) {
        LOG_MSG(util::MSG_ERROR) << "Unable to create state! " << e.what();
        LuaPlus::LuaState::Destroy(state);
        return nullptr;
    }
    return state;
}

void CloseState(LuaPlus::LuaState* state)
{
    ForgetWrongKinds(state);
    LuaPlus::LuaState::Destroy(state);
}

bool ReadWithinBudget(const LuaPlus::LuaState* state)
{
    return !state || !state->IsOverReadBudget();
}

std::string DescribeReadBudget(const LuaPlus::LuaState* state)
{
    // Grouped by thousands, as the README states the figure.
    const uint64_t budget = std::min<uint64_t>(state ? state->GetReadBudget() : READ_BUDGET, INT32_MAX);
    return "read budget of " + lang::FormatThousands(static_cast<int32_t>(budget)) + " elements and string bytes";
}

int LuaPrint(lua_State* L)
{
    LuaPlus::LuaStack args(L);
    std::string text;
    for (int i = 1; i <= args.Count(); ++i) {
        LuaPlus::LuaStackObject arg = args[i];
        if (arg.IsString() || arg.IsNumber()) text += arg.GetString();
    }
    if (!text.empty()) LOG_MSG(util::MSG_SCRIPT) << text;
    return 0;
}

int LuaDoFile(lua_State* L)
{
    LuaPlus::LuaStack args(L);
    if (args.Count() < 1 || !args[1].IsString()) {
        LOG_MSG(util::MSG_SCRIPT) << "Unable to load file!";
        return 0;
    }
    std::string name = lua_tostring(L, 1);
    vfs::FileBuffer buffer;
    if (!vfs::VFS::Instance().LoadFile(name, buffer)) {
        LOG_MSG(util::MSG_SCRIPT) << "Unable to load script file " << name;
        return 0;
    }
    std::string error;
    if (!RunBuffer(L, buffer, error)) {
        LOG_MSG(util::MSG_SCRIPT) << "Error executing block from " << name;
        LOG_MSG(util::MSG_SCRIPT) << error;
    }
    return 0;
}

bool LoadScriptFile(LuaPlus::LuaState* state, const std::string& fileName, std::string* error)
{
    if (fileName.empty()) {
        LOG_MSG(util::MSG_ERROR) << "Failed to load script file " << fileName << ". Program may become unstable.";
        if (error) *error = "no file name given";
        return false;
    }
    vfs::FileBuffer buffer;
    std::string notReadable;
    if (!vfs::VFS::Instance().LoadFile(fileName, buffer, &notReadable)) {
        // The archives do not hold it and the disk's file did not open (or
        // is past the budget of a file read whole): why.
        LOG_MSG(util::MSG_SCRIPT) << "Unable to load script file " << fileName
                                  << (notReadable.empty() ? std::string() : ": " + notReadable);
        if (error) *error = notReadable.empty() ? "unable to read " + fileName : notReadable;
        return false;
    }
    return RunScriptBuffer(state, buffer, error);
}

bool RunScriptBuffer(LuaPlus::LuaState* state, vfs::FileBuffer& buffer, std::string* error)
{
    if (!state) {
        LOG_MSG(util::MSG_SCRIPT) << "Unable to parse script file " << buffer.GetName();
        if (error) *error = "no Lua state to run " + buffer.GetName() + " in";
        return false;
    }
    // What is read out of the state afterwards came from this file.
    state->SetSourceName(buffer.GetName());
    std::string message;
    if (!RunBuffer(state->GetCState(), buffer, message)) {
        LOG_MSG(util::MSG_SCRIPT) << "Unable to parse script file " << buffer.GetName();
        LOG_MSG(util::MSG_SCRIPT) << message;
        if (error) *error = message.empty() ? "unable to run " + buffer.GetName() : message;
        return false;
    }
    LOG_MSG(util::MSG_INIT) << "LUA Script loaded from " << buffer.GetName();
    return true;
}

std::string DescribeBudgetFault(const LuaPlus::LuaState* state)
{
    return "did not load: reading it ran out of its " + DescribeReadBudget(state);
}

std::string DescribeNoTable(const LuaPlus::LuaState* state, const std::string& table)
{
    return ReadWithinBudget(state) ? "did not load: it holds no table " + table : DescribeBudgetFault(state);
}

bool RegisterFunctions(LuaPlus::LuaState* state, const char* tableName, const FunctionEntry* functions)
{
    if (!state || !tableName) return false;
    try {
        LuaPlus::LuaObject table = state->GetGlobal(tableName);
        if (table.IsNil()) {
            state->GetGlobals().CreateTable(tableName);
            table = state->GetGlobal(tableName);
            if (table.IsNil()) return false;
        }
        if (!table.IsTable()) {
            LOG_MSG(util::MSG_ERROR) << "Unable to register functions in " << tableName << " : it is no table";
            return false;
        }
        for (const FunctionEntry* f = functions; f && f->m_Name; ++f) table.Register(f->m_Name, f->m_Function);
    } catch (const LuaPlus::LuaException& e) {
        LOG_MSG(util::MSG_ERROR) << "Unable to register functions in " << tableName << " : " << e.what();
        return false;
    }
    return true;
}

void EnsureGlobalTable(LuaPlus::LuaState* state, const char* name)
{
    if (!state || !name) return;
    try {
        if (state->GetGlobal(name).IsNil()) state->GetGlobals().CreateTable(name);
    } catch (const LuaPlus::LuaException& e) {
        LOG_MSG(util::MSG_ERROR) << "Unable to create table " << name << " : " << e.what();
    }
}

LuaPlus::LuaObject GetGlobal(LuaPlus::LuaState* state, const std::string& name)
{
    if (!state) return LuaPlus::LuaObject();
    return state->GetGlobal(name.c_str());
}

namespace {
// Atomic, so that setting it never races a read on another thread.
std::atomic<KeyWatcher> s_KeyWatcher{nullptr};
}  // namespace

void SetKeyWatcher(KeyWatcher watcher) { s_KeyWatcher.store(watcher); }

LuaPlus::LuaObject GetField(const LuaPlus::LuaObject& value, const std::string& key)
{
    if (!value.IsTable()) return LuaPlus::LuaObject();
    if (const KeyWatcher watcher = s_KeyWatcher.load(std::memory_order_relaxed)) watcher(value, key);
    return value.GetByName(key.c_str());
}

std::string DescribeWrongKinds(const LuaPlus::LuaState* state)
{
    const std::lock_guard<std::mutex> hold(WrongKindsLock());
    const auto found = WrongKindsNoted().find(state);
    if (found == WrongKindsNoted().end() || found->second.m_Count == 0) return std::string();
    const uint64_t more = found->second.m_Count - 1;
    std::string text = found->second.m_First;
    if (more == 1) text += " (and 1 more value of the wrong kind)";
    if (more > 1) text += " (and " + std::to_string(more) + " more values of the wrong kind)";
    return text;
}

void ReportWrongKinds(const LuaPlus::LuaState* state, const std::string& file)
{
    const std::string kinds = DescribeWrongKinds(state);
    ForgetWrongKinds(state);
    if (kinds.empty()) return;
    LOG_MSG(util::MSG_WARNING) << file << " is not used whole: " << kinds << "; the defaults are used in their place";
    ReportFileFault(file, "is not used whole: " + kinds, "the game uses the default in its place");
}

bool ReportReadFaults(const LuaPlus::LuaState* state, const std::string& file, const std::string& instead)
{
    if (!ReadWithinBudget(state)) {
        ReportFileFault(file, DescribeBudgetFault(state), instead);
        return false;
    }
    ReportWrongKinds(state, file);
    return true;
}

void NoteWrongKind(const LuaPlus::LuaObject& value, const std::string& what, const std::string& wanted)
{
    if (value.IsNil()) return;
    // A read the budget cut is the budget's fault, said as such.
    const LuaPlus::LuaState* state = value.GetState();
    if (!state || state->IsOverReadBudget()) return;
    const std::lock_guard<std::mutex> hold(WrongKindsLock());
    WrongKinds& noted = WrongKindsNoted()[state];
    if (noted.m_Count++ == 0) noted.m_First = what + " is " + KindOf(value) + ", not " + wanted;
}

LuaPlus::LuaObject GetTable(const LuaPlus::LuaObject& table, const std::string& key)
{
    const LuaPlus::LuaObject field = GetField(table, key);
    if (field.IsTable()) return field;
    NoteWrongKind(field, "its " + key, "a table");
    return LuaPlus::LuaObject();
}

bool IsTableEntry(const LuaPlus::LuaObject& value, const std::string& list)
{
    if (value.IsTable()) return true;
    NoteWrongKind(value, "an entry of its " + list, "a table");
    return false;
}

namespace {

int ReadInt(const LuaPlus::LuaObject& value, int defaultValue, const std::string& key)
{
    if (!IsNumber(value)) {
        NoteWrongKind(value, ValueName(key), "a number");
        return defaultValue;
    }
    double d = value.GetNumber();
    if (!std::isfinite(d)) return defaultValue;
    // Outside the signed 32-bit range the value wraps, so colours such as
    // 0xFF336699 and results of the integer operators keep their bits.
    double r = std::fmod(std::trunc(d), 4294967296.0);
    if (r < 0) r += 4294967296.0;
    return static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(r)));
}

bool ReadBool(const LuaPlus::LuaObject& value, bool defaultValue, const std::string& key)
{
    int type = value.Type();
    if (type == LUA_TBOOLEAN) return value.GetBoolean();
    if (type == LUA_TNUMBER) return std::trunc(value.GetNumber()) == 1.0;
    NoteWrongKind(value, ValueName(key), "true or false");
    return defaultValue;
}

float ReadFloat(const LuaPlus::LuaObject& value, float defaultValue, const std::string& key)
{
    if (IsNumber(value)) return value.GetFloat();
    NoteWrongKind(value, ValueName(key), "a number");
    return defaultValue;
}

std::string ReadString(const LuaPlus::LuaObject& value, const std::string& defaultValue, const std::string& key)
{
    const char* text = value.IsString() ? value.GetString() : nullptr;
    if (!text) NoteWrongKind(value, ValueName(key), "a text");
    // A text the budget cut reads as empty in the kit: it is no text here.
    if (!text || value.IsOverReadBudget()) return defaultValue;
    return std::string(text);
}

// Reads the N components of a vector into `out`, which holds the defaults.
// A vector table holds exactly its N components: any other key makes it no
// vector (false, `out` kept), and a component of another kind keeps its
// default; either is noted. A vector some of whose components the budget
// cut is none either (false): it would mix the components read with
// defaults.
bool ReadVector(const LuaPlus::LuaObject& value, int n, const std::string& key, float* out)
{
    const bool shaped = value.IsTable() && value.GetTableCount() == n;
    bool numbers = shaped;
    float read[4];
    for (int i = 0; shaped && i < n; ++i) {
        const LuaPlus::LuaObject component = value[i + 1];
        numbers = numbers && IsNumber(component);
        read[i] = IsNumber(component) ? component.GetFloat() : out[i];
    }
    if (!numbers) NoteWrongKind(value, ValueName(key), std::to_string(n) + " numbers");
    if (!shaped || value.IsOverReadBudget()) return false;
    std::copy(read, read + n, out);
    return true;
}

math::Vec2 ReadVec2(const LuaPlus::LuaObject& value, const math::Vec2& d, const std::string& key)
{
    float v[2] = {d.x, d.y};
    ReadVector(value, 2, key, v);
    return math::Vec2(v[0], v[1]);
}

math::Vec3 ReadVec3(const LuaPlus::LuaObject& value, const math::Vec3& d, const std::string& key)
{
    float v[3] = {d.x, d.y, d.z};
    ReadVector(value, 3, key, v);
    return math::Vec3(v[0], v[1], v[2]);
}

math::Vec4 ReadVec4(const LuaPlus::LuaObject& value, const math::Vec4& d, const std::string& key)
{
    float v[4] = {d.x, d.y, d.z, d.w};
    ReadVector(value, 4, key, v);
    return math::Vec4(v[0], v[1], v[2], v[3]);
}

}  // namespace

int ToInt(const LuaPlus::LuaObject& value, int d) { return ReadInt(value, d, std::string()); }
bool ToBool(const LuaPlus::LuaObject& value, bool d) { return ReadBool(value, d, std::string()); }
float ToFloat(const LuaPlus::LuaObject& value, float d) { return ReadFloat(value, d, std::string()); }
std::string ToString(const LuaPlus::LuaObject& value, const std::string& d) { return ReadString(value, d, std::string()); }
math::Vec2 ToVec2(const LuaPlus::LuaObject& value, const math::Vec2& d) { return ReadVec2(value, d, std::string()); }
math::Vec3 ToVec3(const LuaPlus::LuaObject& value, const math::Vec3& d) { return ReadVec3(value, d, std::string()); }
math::Vec4 ToVec4(const LuaPlus::LuaObject& value, const math::Vec4& d) { return ReadVec4(value, d, std::string()); }

int GetInt(const LuaPlus::LuaObject& table, const std::string& key, int d) { return ReadInt(GetField(table, key), d, key); }
float GetFloat(const LuaPlus::LuaObject& table, const std::string& key, float d) { return ReadFloat(GetField(table, key), d, key); }
math::Vec2 GetVec2(const LuaPlus::LuaObject& table, const std::string& key, const math::Vec2& d) { return ReadVec2(GetField(table, key), d, key); }
math::Vec3 GetVec3(const LuaPlus::LuaObject& table, const std::string& key, const math::Vec3& d) { return ReadVec3(GetField(table, key), d, key); }
math::Vec4 GetVec4(const LuaPlus::LuaObject& table, const std::string& key, const math::Vec4& d) { return ReadVec4(GetField(table, key), d, key); }

bool GetBool(const LuaPlus::LuaObject& table, const std::string& key, bool d)
{
    LuaPlus::LuaObject field = GetField(table, key);
    if (!IsNumber(field)) return ReadBool(field, d, key);
    // A number field is true when its integer part is not 0.
    return ReadInt(field, d ? 1 : 0, key) != 0;
}

std::string GetString(const LuaPlus::LuaObject& table, const std::string& key, const std::string& d)
{
    if (!table.IsTable()) return d;
    LuaPlus::LuaObject field = GetField(table, key);
    if (field.IsNil()) return d;
    return ReadString(field, d, key);
}

int GetGlobalInt(LuaPlus::LuaState* state, const std::string& table, const std::string& key, int d)
{
    return state ? ReadInt(GetField(GetGlobal(state, table), key), d, table + "." + key) : d;
}

bool GetGlobalBool(LuaPlus::LuaState* state, const std::string& table, const std::string& key, bool d)
{
    return state ? ReadBool(GetField(GetGlobal(state, table), key), d, table + "." + key) : d;
}

float GetGlobalFloat(LuaPlus::LuaState* state, const std::string& table, const std::string& key, float d)
{
    return state ? ReadFloat(GetField(GetGlobal(state, table), key), d, table + "." + key) : d;
}

std::string GetGlobalString(LuaPlus::LuaState* state, const std::string& table, const std::string& key,
                            const std::string& d)
{
    return state ? ReadString(GetField(GetGlobal(state, table), key), d, table + "." + key) : d;
}

math::Vec2 GetSubVec2(const LuaPlus::LuaObject& table, const std::string& sub, const std::string& key, const math::Vec2& d)
{
    if (table.IsEmpty()) return d;
    return ReadVec2(GetField(GetField(table, sub), key), d, sub + "." + key);
}

math::Vec3 GetSubVec3(const LuaPlus::LuaObject& table, const std::string& sub, const std::string& key, const math::Vec3& d)
{
    if (table.IsEmpty()) return d;
    return ReadVec3(GetField(GetField(table, sub), key), d, sub + "." + key);
}

math::Vec4 GetSubVec4(const LuaPlus::LuaObject& table, const std::string& sub, const std::string& key, const math::Vec4& d)
{
    if (table.IsEmpty()) return d;
    return ReadVec4(GetField(GetField(table, sub), key), d, sub + "." + key);
}

std::vector<int> SequenceIndices(const LuaPlus::LuaObject& table)
{
    std::vector<int> indices;
    lua_State* L = table.GetCState();
    if (!L || !table.IsTable()) return indices;
    // Every entry visited is read: the walk stops one past the budget's room.
    LuaPlus::LuaState* state = table.GetState();
    const uint64_t room = state ? state->GetReadRoom() : UINT64_MAX;
    uint64_t visited = 0;
    table.Push(L);
    const double border = static_cast<double>(lua_rawlen(L, -1));
    lua_pushnil(L);
    // lua_next on a live key of an unchanged table does not raise.
    while (lua_next(L, -2)) {
        if (lua_type(L, -2) == LUA_TNUMBER) {
            const double key = lua_tonumber(L, -2);
            if (key >= 1 && key <= border && key <= INT_MAX && key == static_cast<double>(static_cast<int>(key)))
                indices.push_back(static_cast<int>(key));
        }
        lua_pop(L, 1);
        if (++visited > room) {
            lua_pop(L, 1);
            break;
        }
    }
    lua_pop(L, 1);
    if (state && !state->SpendRead(visited)) return std::vector<int>();
    std::sort(indices.begin(), indices.end());
    return indices;
}

}  // namespace script
