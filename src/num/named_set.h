#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "num/crc32.h"

namespace num {

// Objects keyed by the hash of their names. The set never keeps a name, so two
// names with the same hash are one name to it. T is a pointer type; an owning
// set deletes its elements when cleared, destroyed or asked to on removal.
//
// Iteration keeps the order of insertion (a removal closes the gap), which
// makes saved archives and every walk over a set reproducible.
template <class T>
class NamedSet {
public:
    typedef void (*ForEachFunc)(T element, void* userData);

    NamedSet(bool ownsElements = true, bool caseInsensitive = true)
        : m_OwnsElements(ownsElements), m_CaseInsensitive(caseInsensitive)
    {
    }
    virtual ~NamedSet()
    {
        if (m_OwnsElements) ClearSet();
    }
    NamedSet(const NamedSet&) = delete;
    NamedSet& operator=(const NamedSet&) = delete;

    void ClearSet()
    {
        if (m_OwnsElements) {
            // Taken out first so an element's destructor that looks at the
            // set finds it empty rather than half-deleted.
            std::vector<std::pair<uint32_t, T>> entries;
            entries.swap(m_Entries);
            m_Index.clear();
            for (auto& entry : entries) DeleteElement(entry.second);
        }
        m_Entries.clear();
        m_Index.clear();
    }

    bool AddElement(const std::string& name, T element) { return AddElementByKey(GetKey(name), element); }
    bool AddElementByKey(uint32_t key, T element)
    {
        if (!element || ElementExistsByKey(key)) return false;
        m_Index[key] = m_Entries.size();
        m_Entries.emplace_back(key, element);
        return true;
    }

    T GetElement(const std::string& name) const { return GetElementByKey(GetKey(name)); }
    T GetElementByKey(uint32_t key) const
    {
        auto it = m_Index.find(key);
        return it == m_Index.end() ? T() : m_Entries[it->second].second;
    }
    bool ElementExists(const std::string& name) const { return GetElement(name) != T(); }
    bool ElementExistsByKey(uint32_t key) const { return GetElementByKey(key) != T(); }

    void RemoveElement(const std::string& name, bool deleteElement) { RemoveElementByKey(GetKey(name), deleteElement); }
    void RemoveElementByKey(uint32_t key, bool deleteElement)
    {
        auto it = m_Index.find(key);
        if (it == m_Index.end()) return;
        const size_t position = it->second;
        T element = m_Entries[position].second;
        m_Index.erase(it);
        m_Entries.erase(m_Entries.begin() + static_cast<std::ptrdiff_t>(position));
        for (size_t i = position; i < m_Entries.size(); ++i) m_Index[m_Entries[i].first] = i;
        if (deleteElement && m_OwnsElements) DeleteElement(element);
    }

    T GetElementByIndex(int index) const
    {
        if (index < 0 || index >= GetElementCount()) return T();
        return m_Entries[static_cast<size_t>(index)].second;
    }
    uint32_t GetKeyByIndex(int index) const
    {
        if (index < 0 || index >= GetElementCount()) return 0;
        return m_Entries[static_cast<size_t>(index)].first;
    }
    int GetElementCount() const { return static_cast<int>(m_Entries.size()); }

    // The function must not add or remove entries of this set.
    void ForEach(ForEachFunc function, void* userData) const
    {
        for (const auto& entry : m_Entries) function(entry.second, userData);
    }
    template <class F>
    void ForEach(F&& function) const
    {
        for (const auto& entry : m_Entries) function(entry.second);
    }

    uint32_t GetKey(const std::string& name) const { return HashString(name.c_str(), m_CaseInsensitive); }
    bool IsCaseInsensitive() const { return m_CaseInsensitive; }
    bool OwnsElements() const { return m_OwnsElements; }

protected:
    bool m_OwnsElements;

private:
    // An owning set of a type only declared where the set is destroyed would
    // free the memory without running the destructor: refuse to compile.
    static void DeleteElement(T element)
    {
        typedef typename std::remove_pointer<T>::type Element;
        static_assert(sizeof(Element) > 0, "an owning NamedSet needs the complete element type");
        delete element;
    }

    bool m_CaseInsensitive;
    std::vector<std::pair<uint32_t, T>> m_Entries;
    std::unordered_map<uint32_t, size_t> m_Index;
};

}  // namespace num
