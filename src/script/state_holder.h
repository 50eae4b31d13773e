#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "luaplus/luaplus.h"
#include "num/named_set.h"

namespace script {

// Keeps one Lua state alive for one settings script, so its global tables can
// be read at any time after loading; can index the entries of one global
// array table by a name field. Every value taken from the holder must be
// released before it unloads.
class StateHolder {
public:
    struct NodeData {
        int32_t m_Index;  // position of the entry in the indexed table, from 1
        std::string m_Name;
    };

    // Holders registered here can all be released at once with ReleaseAll.
    class HolderList {
    public:
        void Add(StateHolder* holder);
        void Remove(StateHolder* holder);
        const std::vector<StateHolder*>& GetHolders() const { return m_Holders; }

    private:
        std::vector<StateHolder*> m_Holders;
    };

    StateHolder();
    // Virtual so a derived holder deleted through this type is destroyed whole.
    virtual ~StateHolder();
    StateHolder(const StateHolder&) = delete;
    StateHolder& operator=(const StateHolder&) = delete;

    // A derived holder releases here what it took from the state.
    virtual void OnUnload() {}

    // False when the file did not load; `error` then says why, as
    // LoadScriptFile gives it.
    bool Load(const std::string& fileName, std::string* error = nullptr);
    void Unload();
    bool IsLoaded() const { return m_pState != nullptr; }
    LuaPlus::LuaState* GetState() const { return m_pState; }

    LuaPlus::LuaObject GetObject(const std::string& name);
    std::string GetString(const std::string& table, const std::string& key, const std::string& defaultValue);
    float GetFloat(const std::string& table, const std::string& key, float defaultValue);
    int GetInt(const std::string& table, const std::string& key, int defaultValue);
    bool GetBool(const std::string& table, const std::string& key, bool defaultValue);

    void BuildIndex(const std::string& table, const std::string& keyField);
    int32_t FindIndex(const std::string& name) const;
    LuaPlus::LuaObject GetEntry(const std::string& name);

    static HolderList& GetHolderList();
    static void ReleaseAll();

private:
    LuaPlus::LuaObject Ask(const std::string& name);

    LuaPlus::LuaState* m_pState = nullptr;
    num::NamedSet<NodeData*> m_Index;
    std::string m_TableName;
    std::string m_KeyField;
};

}  // namespace script
