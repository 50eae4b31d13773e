#pragma once
// Watches the keys loaders ask of their tables. Every read of a field by
// name (script::GetField, through which every typed reader of a key and
// script::GetTable read) hands the table and the key to the watcher before
// it reads. The reads themselves are then the list of the keys a data file
// can hold, a key whose name a loader builds (an event's, a column's) as
// surely as one written out, so a page describing a file's keys can be held
// against what its loaders really read. Null, the default, watches nothing.
#include <string>

#include "luaplus/luaplus.h"

namespace script {

using KeyWatcher = void (*)(const LuaPlus::LuaObject& table, const std::string& key);
void SetKeyWatcher(KeyWatcher watcher);

}  // namespace script
