#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "luaplus/luaplus.h"
#include "math/vector.h"
#include "vfs/file_faults.h"

namespace vfs {
class FileBuffer;
}

namespace script {

// A function list for RegisterFunctions, ended by an entry whose name is null.
struct FunctionEntry {
    const char* m_Name;
    lua_CFunction m_Function;
};

// What the engine may copy out of one state's data, in elements and string
// bytes (LuaPlus::LuaState's read budget): 4,194,304. The largest file the
// sample game ships (its editor panel, 6 KB) reads 3,606, the largest the
// tests load whole (a panel with a 20,000-byte tip) 20,066, and a panel of
// the 20,000 widgets a load may make some 1.4 million; while one table or
// string named from many slots asks a loader for billions from a few
// hundred bytes. Past the budget, reached within a second or two and some
// dozens of MiB, every read gives nothing, one error line names the file
// and the budget, and the loader fails as it does for a malformed file
// (ReadWithinBudget), keeping nothing it read.
const uint64_t READ_BUDGET = uint64_t{1} << 22;

// Every Lua state of the engine comes from here: standard libraries, luabind,
// the engine's LOG, _ALERT, print and dofile, and the read budget. Null when
// none can be made.
LuaPlus::LuaState* CreateState();
// Closes a state: the finalizers still waiting run first while the whole
// state stands (newest first, each error logged), then Lua frees it and
// runs no script code (see luaplus/collector.h). A null state is nothing.
void CloseState(LuaPlus::LuaState* state);
// Whether what was read out of the state stayed within its budget; a loader
// that reads past it fails whole, never keeping the cut values (the line
// naming the file and the budget was logged when the budget ran out). True
// for no state.
bool ReadWithinBudget(const LuaPlus::LuaState* state);
// "read budget of 4,194,304 elements and string bytes": the state's budget
// (READ_BUDGET for no state) as messages name it.
std::string DescribeReadBudget(const LuaPlus::LuaState* state);
// The allocation function handed to the kit: realloc and free, as Lua's own.
void* Allocate(void* userData, void* block, size_t oldSize, size_t newSize);
// LOG, _ALERT and print: the string and number arguments as one log line.
int LuaPrint(lua_State* L);
// dofile through the virtual file system; never raises into the caller.
int LuaDoFile(lua_State* L);

// Loads a file through the virtual file system and runs it in `state`; a
// failure is logged. When `error` is given, it receives why the file did not
// load: Lua's message (which names the file and the line) for a file that
// does not compile or fails as it runs, "it is a folder, not a file" (a link
// to nothing, a FIFO, not a file) for what stands at the name in place of a
// file, else what kept it from being read.
bool LoadScriptFile(LuaPlus::LuaState* state, const std::string& fileName, std::string* error = nullptr);
bool RunScriptBuffer(LuaPlus::LuaState* state, vfs::FileBuffer& buffer, std::string* error = nullptr);

// The file faults (vfs/file_faults.h), reached from here by the loaders of
// scripts and data tables as they always were.
using vfs::FileFaultHandler;
using vfs::NothingAt;
using vfs::ReportAbsentFileFault;
using vfs::ReportFileFault;
using vfs::ReportNamedFileFault;
using vfs::ReportPresentFileFault;
using vfs::SetFileFaultHandler;
using vfs::WhyNotReadable;
// "did not load: reading it ran out of its read budget of 4,194,304 elements
// and string bytes": the fault said of a file whose reads the state's budget
// cut.
std::string DescribeBudgetFault(const LuaPlus::LuaState* state);
// The fault of a file that loaded but gave no table `table` (a read the
// budget cut gives none either): "did not load: it holds no table Sprites",
// or the budget's fault.
std::string DescribeNoTable(const LuaPlus::LuaState* state, const std::string& table);
// Values of the wrong kind. The typed readers below answer their default
// for a value that is there but of another kind than they read (a text
// where a number belongs, a number where a table of two does), and note it
// on the value's state: how many, and the first as "its Pos is a string,
// not 2 numbers". A loader that has read its file says them once with
// ReportWrongKinds; each loader reads a state of its own, made by
// CreateState, which starts with none noted.
std::string DescribeWrongKinds(const LuaPlus::LuaState* state);
// Logs the file's values of the wrong kind and hands them to the fault
// handler ("is not used whole: its Pos is ..."), then forgets them. Nothing
// when none was noted.
void ReportWrongKinds(const LuaPlus::LuaState* state, const std::string& file);
// What a loader says once it has read its file: the read budget's fault when
// the reads ran past it (the file then fails whole; `instead` says what the
// game does without it), else the file's values of the wrong kind
// (ReportWrongKinds). Answers whether the reads stayed within the budget.
bool ReportReadFaults(const LuaPlus::LuaState* state, const std::string& file, const std::string& instead);
// Notes `value` as of the wrong kind unless it is nil: `what` names it
// ("its Children", "an entry of Children"), `wanted` the kind it should be
// ("a table"). A reader that checks a kind itself calls it.
void NoteWrongKind(const LuaPlus::LuaObject& value, const std::string& what, const std::string& wanted);
// The field `key` of `table` when it is a table; an empty object otherwise,
// noting a field that is there but no table.
LuaPlus::LuaObject GetTable(const LuaPlus::LuaObject& table, const std::string& key);
// Whether `value`, an entry of the file's list `list` ("Children"), is a
// table, noting one that is neither a table nor nil as "an entry of its
// Children".
bool IsTableEntry(const LuaPlus::LuaObject& value, const std::string& list);
bool RegisterFunctions(LuaPlus::LuaState* state, const char* tableName, const FunctionEntry* functions);
void EnsureGlobalTable(LuaPlus::LuaState* state, const char* name);

// Typed readers: the value when it has exactly the wanted Lua type, the
// default otherwise. They never convert strings and numbers, never raise and
// never log, so every key of a data file is optional. A read the state's
// budget cuts answers the default too, never an empty or partly read value;
// the cut itself is the error (logged once by the state, and
// ReadWithinBudget false from then on), on which the loader fails.
LuaPlus::LuaObject GetGlobal(LuaPlus::LuaState* state, const std::string& name);
LuaPlus::LuaObject GetField(const LuaPlus::LuaObject& value, const std::string& key);
// The indices from 1 to the table's border (Lua's #) that hold a value,
// ascending: what a walk from 1 to # meets, found by visiting the entries
// that exist. A sparse table of a few entries can report a border of
// hundreds of millions; its cost stays with its entries. Empty for a
// value that is no table, and past the read budget.
std::vector<int> SequenceIndices(const LuaPlus::LuaObject& table);

int ToInt(const LuaPlus::LuaObject& value, int defaultValue);
bool ToBool(const LuaPlus::LuaObject& value, bool defaultValue);
float ToFloat(const LuaPlus::LuaObject& value, float defaultValue);
std::string ToString(const LuaPlus::LuaObject& value, const std::string& defaultValue);
math::Vec2 ToVec2(const LuaPlus::LuaObject& value, const math::Vec2& defaultValue);
math::Vec3 ToVec3(const LuaPlus::LuaObject& value, const math::Vec3& defaultValue);
math::Vec4 ToVec4(const LuaPlus::LuaObject& value, const math::Vec4& defaultValue);

int GetInt(const LuaPlus::LuaObject& table, const std::string& key, int defaultValue);
bool GetBool(const LuaPlus::LuaObject& table, const std::string& key, bool defaultValue);
float GetFloat(const LuaPlus::LuaObject& table, const std::string& key, float defaultValue);
std::string GetString(const LuaPlus::LuaObject& table, const std::string& key, const std::string& defaultValue);
math::Vec2 GetVec2(const LuaPlus::LuaObject& table, const std::string& key, const math::Vec2& defaultValue);
math::Vec3 GetVec3(const LuaPlus::LuaObject& table, const std::string& key, const math::Vec3& defaultValue);
math::Vec4 GetVec4(const LuaPlus::LuaObject& table, const std::string& key, const math::Vec4& defaultValue);

int GetGlobalInt(LuaPlus::LuaState* state, const std::string& table, const std::string& key, int defaultValue);
bool GetGlobalBool(LuaPlus::LuaState* state, const std::string& table, const std::string& key, bool defaultValue);
float GetGlobalFloat(LuaPlus::LuaState* state, const std::string& table, const std::string& key, float defaultValue);
std::string GetGlobalString(LuaPlus::LuaState* state, const std::string& table, const std::string& key,
                            const std::string& defaultValue);

math::Vec2 GetSubVec2(const LuaPlus::LuaObject& table, const std::string& sub, const std::string& key,
                      const math::Vec2& defaultValue);
math::Vec3 GetSubVec3(const LuaPlus::LuaObject& table, const std::string& sub, const std::string& key,
                      const math::Vec3& defaultValue);
math::Vec4 GetSubVec4(const LuaPlus::LuaObject& table, const std::string& sub, const std::string& key,
                      const math::Vec4& defaultValue);

}  // namespace script
