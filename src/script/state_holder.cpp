#include "script/state_holder.h"

#include <algorithm>

#include "script/scripthelper.h"
#include "util/log.h"

namespace script {

void StateHolder::HolderList::Add(StateHolder* holder)
{
    if (holder && std::find(m_Holders.begin(), m_Holders.end(), holder) == m_Holders.end())
        m_Holders.push_back(holder);
}

void StateHolder::HolderList::Remove(StateHolder* holder)
{
    m_Holders.erase(std::remove(m_Holders.begin(), m_Holders.end(), holder), m_Holders.end());
}

StateHolder::StateHolder() : m_Index(true, true) {}

StateHolder::~StateHolder()
{
    Unload();
    GetHolderList().Remove(this);
}

bool StateHolder::Load(const std::string& fileName, std::string* error)
{
    // A second Load replaces the state; what was taken from the old one goes first.
    if (m_pState) {
        OnUnload();
        Unload();
    }
    m_pState = CreateState();
    if (m_pState && LoadScriptFile(m_pState, fileName, error)) return true;
    if (!m_pState && error) *error = "no Lua state to run " + fileName + " in";
    LOG_MSG(util::MSG_ERROR) << "Unable to load Script from " << fileName << "!";
    Unload();
    return false;
}

void StateHolder::Unload()
{
    if (!m_pState) return;
    LuaPlus::LuaState::Destroy(m_pState);
    m_pState = nullptr;
}

LuaPlus::LuaObject StateHolder::GetObject(const std::string& name)
{
    if (!m_pState) {
        LOG_MSG(util::MSG_WARNING) << "Unable to find Object " << name << " : Invalid script file";
        return LuaPlus::LuaObject();
    }
    return m_pState->GetGlobal(name.c_str());
}

// A holder lives for the game and is asked again and again: each question
// (a setting, an entry) reads on a read budget of its own, so the questions
// of a long game never add up to one file's worth and start answering with
// defaults. A loader that walks the holder's tables spends one budget, and
// so does building the index. A question the budget cuts answers its
// default, the line naming the file and the budget logged.
LuaPlus::LuaObject StateHolder::Ask(const std::string& name)
{
    if (m_pState) m_pState->SetReadBudget(READ_BUDGET);
    return GetObject(name);
}

std::string StateHolder::GetString(const std::string& table, const std::string& key, const std::string& d)
{
    LuaPlus::LuaObject value = Ask(table);
    return value.IsEmpty() ? d : script::GetString(value, key, d);
}

float StateHolder::GetFloat(const std::string& table, const std::string& key, float d)
{
    LuaPlus::LuaObject value = Ask(table);
    return value.IsEmpty() ? d : script::GetFloat(value, key, d);
}

int StateHolder::GetInt(const std::string& table, const std::string& key, int d)
{
    LuaPlus::LuaObject value = Ask(table);
    return value.IsEmpty() ? d : script::GetInt(value, key, d);
}

bool StateHolder::GetBool(const std::string& table, const std::string& key, bool d)
{
    LuaPlus::LuaObject value = Ask(table);
    return value.IsEmpty() ? d : script::GetBool(value, key, d);
}

void StateHolder::BuildIndex(const std::string& table, const std::string& keyField)
{
    if (!m_pState) return;
    m_TableName = table;
    m_KeyField = keyField;
    // Positions from an earlier table (or an earlier state) would point at
    // the wrong entries, so the index starts over.
    m_Index.ClearSet();
    m_pState->SetReadBudget(READ_BUDGET);
    LuaPlus::LuaObject list = m_pState->GetGlobal(table.c_str());
    if (!list.IsTable()) return;
    const int count = list.GetTableCount();
    for (int i = 1; i <= count && ReadWithinBudget(m_pState); ++i) {
        LuaPlus::LuaObject entry = list[i];
        if (!entry.IsTable()) continue;
        std::string name = script::GetString(entry, keyField, "");
        if (name.empty() || m_Index.ElementExists(name)) continue;
        m_Index.AddElement(name, new NodeData{i, name});
    }
    // Read past its budget the index is a cut one: it fails whole, finding
    // no entry (the line naming the file and the budget is logged).
    if (!ReadWithinBudget(m_pState)) m_Index.ClearSet();
}

int32_t StateHolder::FindIndex(const std::string& name) const
{
    NodeData* node = m_Index.GetElement(name);
    return node ? node->m_Index : -1;
}

LuaPlus::LuaObject StateHolder::GetEntry(const std::string& name)
{
    if (!m_pState) {
        LOG_MSG(util::MSG_WARNING) << "Unable to find Object " << name << " : Invalid script file";
        return LuaPlus::LuaObject();
    }
    const int32_t position = FindIndex(name);
    if (position < 0) {
        LOG_MSG(util::MSG_WARNING) << "Unable to find Object " << name << " :  cannot find object ";
        return LuaPlus::LuaObject();
    }
    m_pState->SetReadBudget(READ_BUDGET);
    LuaPlus::LuaObject list = m_pState->GetGlobal(m_TableName.c_str());
    if (!list.IsTable()) {
        LOG_MSG(util::MSG_WARNING) << "Unable to find Object " << name << " :  Invalid Script Table : " << m_TableName;
        return LuaPlus::LuaObject();
    }
    LuaPlus::LuaObject entry = list[position];
    if (!entry.IsTable()) {
        LOG_MSG(util::MSG_WARNING) << "Unable to find Object " << name << " :  Invalid table entry";
        return LuaPlus::LuaObject();
    }
    return entry;
}

StateHolder::HolderList& StateHolder::GetHolderList()
{
    // Never destroyed: holders that outlive the other statics still reach it.
    static HolderList* list = new HolderList;
    return *list;
}

void StateHolder::ReleaseAll()
{
    // Copied: a holder's OnUnload may take itself off the list.
    std::vector<StateHolder*> holders = GetHolderList().GetHolders();
    for (StateHolder* holder : holders) {
        holder->OnUnload();
        holder->Unload();
    }
}

}  // namespace script
