#pragma once
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>

#include "num/crc32.h"

namespace num {

// An ordered list of elements, each kept with the hash of its name; keys are
// unique. The owner walks the list front to back (widget children tick and
// render in this order).
//
// An index from key to place in the list answers every lookup, so adding,
// finding and removing by name cost the same with 20,000 elements as with
// ten (a panel's children are added one by one, each checked for its name).
// The list and the index change together, and only through the functions
// below: an owner reads m_List, it never inserts into it or erases from it.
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
        // Taken out first, so an element's destructor that looks at the list
        // finds it empty rather than half-deleted.
        EntryList entries;
        entries.swap(m_List);
        m_Index.clear();
        if (m_OwnsElements)
            for (Entry& entry : entries) delete entry.element;
    }

    bool AddElement(const std::string& name, T element) { return Insert(GetKey(name), element, m_List.end()); }
    bool AddElementFront(const std::string& name, T element) { return Insert(GetKey(name), element, m_List.begin()); }
    // Before the element named "before", or last when there is none.
    bool InsertElementBefore(const std::string& name, T element, const std::string& before)
    {
        auto place = m_Index.find(GetKey(before));
        return Insert(GetKey(name), element, place == m_Index.end() ? m_List.end() : place->second);
    }

    T GetElementByKey(uint32_t key) const
    {
        auto it = m_Index.find(key);
        return it == m_Index.end() ? T() : it->second->element;
    }
    T GetElement(const std::string& name) const { return GetElementByKey(GetKey(name)); }
    bool ElementExists(const std::string& name) const { return GetElement(name) != T(); }

    void RemoveElementByKey(uint32_t key, bool deleteElement)
    {
        auto it = m_Index.find(key);
        if (it == m_Index.end()) return;
        T element = it->second->element;
        m_List.erase(it->second);
        m_Index.erase(it);
        if (deleteElement && m_OwnsElements) delete element;
    }
    void RemoveElement(const std::string& name, bool deleteElement) { RemoveElementByKey(GetKey(name), deleteElement); }

    uint32_t GetKey(const std::string& name) const { return HashString(name.c_str(), m_CaseInsensitive); }
    int GetElementCount() const { return static_cast<int>(m_List.size()); }

    const EntryList& GetList() const { return m_List; }

protected:
    bool m_OwnsElements;
    EntryList m_List;

private:
    typedef typename EntryList::iterator Place;

    // A null element or a key already listed is refused.
    bool Insert(uint32_t key, T element, Place before)
    {
        if (!element || m_Index.count(key)) return false;
        m_Index.emplace(key, m_List.insert(before, Entry{element, key}));
        return true;
    }

    bool m_CaseInsensitive;
    std::unordered_map<uint32_t, Place> m_Index;
};

}  // namespace num
