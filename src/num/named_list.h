#pragma once
#include <cstdint>
#include <list>
#include <string>

#include "num/crc32.h"

namespace num {

// An ordered list of elements, each kept with the hash of its name; keys are
// unique. The owner walks the list front to back (widget children tick and
// render in this order).
template <class T>
class NamedList {
public:
    struct Entry {
        T element;
        uint32_t key;
    };
    typedef std::list<Entry> EntryList;

    NamedList(bool ownsElements = true, bool caseInsensitive = true)
        : m_OwnsElements(ownsElements), m_CaseInsensitive(caseInsensitive)
    {
    }
    virtual ~NamedList()
    {
        if (m_OwnsElements) ClearList();
    }
    NamedList(const NamedList&) = delete;
    NamedList& operator=(const NamedList&) = delete;

    void ClearList()
    {
        EntryList entries;
        entries.swap(m_List);
        if (m_OwnsElements)
            for (Entry& entry : entries) delete entry.element;
    }

    bool AddElement(const std::string& name, T element)
    {
        const uint32_t key = GetKey(name);
        if (!element || GetElementByKey(key)) return false;
        m_List.push_back(Entry{element, key});
        return true;
    }
    bool AddElementFront(const std::string& name, T element)
    {
        const uint32_t key = GetKey(name);
        if (!element || GetElementByKey(key)) return false;
        m_List.push_front(Entry{element, key});
        return true;
    }
    bool InsertElementBefore(const std::string& name, T element, const std::string& before)
    {
        const uint32_t key = GetKey(name);
        if (!element || GetElementByKey(key)) return false;
        const uint32_t beforeKey = GetKey(before);
        for (auto it = m_List.begin(); it != m_List.end(); ++it) {
            if (it->key == beforeKey) {
                m_List.insert(it, Entry{element, key});
                return true;
            }
        }
        m_List.push_back(Entry{element, key});
        return true;
    }

    T GetElementByKey(uint32_t key) const
    {
        for (const Entry& entry : m_List)
            if (entry.key == key) return entry.element;
        return T();
    }
    T GetElement(const std::string& name) const { return GetElementByKey(GetKey(name)); }
    bool ElementExists(const std::string& name) const { return GetElement(name) != T(); }

    void RemoveElementByKey(uint32_t key, bool deleteElement)
    {
        for (auto it = m_List.begin(); it != m_List.end(); ++it) {
            if (it->key != key) continue;
            T element = it->element;
            m_List.erase(it);
            if (deleteElement && m_OwnsElements) delete element;
            return;
        }
    }
    void RemoveElement(const std::string& name, bool deleteElement) { RemoveElementByKey(GetKey(name), deleteElement); }

    uint32_t GetKey(const std::string& name) const { return HashString(name.c_str(), m_CaseInsensitive); }
    int GetElementCount() const { return static_cast<int>(m_List.size()); }

    EntryList& GetList() { return m_List; }
    const EntryList& GetList() const { return m_List; }

protected:
    bool m_OwnsElements;
    EntryList m_List;

private:
    bool m_CaseInsensitive;
};

}  // namespace num
