#pragma once
// The live widgets of one kind that hold pointers to other widgets, indexed
// by the widgets they point to, so the destruction of any widget
// (UIManager::ForgetWidget) clears every link to it in time of the links to
// it alone: a panel of thousands of such widgets goes in linear time. A kind
// records its links after each change and leaves on destruction.
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ui {

class UIWidget;

template <class Kind>
class LiveWidgets {
public:
    // What "holder" points to now (a null is no link).
    static void Links(Kind* holder, const UIWidget* first, const UIWidget* second)
    {
        Drop(holder);
        if (!first && !second) return;
        Held()[holder] = {first, second};
        if (first) Holders()[first].insert(holder);
        if (second) Holders()[second].insert(holder);
    }
    static void Remove(Kind* holder) { Drop(holder); }
    // Those that point to the widget; a copy, so each may record new links.
    static std::vector<Kind*> HoldersOf(const UIWidget* widget)
    {
        auto it = Holders().find(widget);
        if (it == Holders().end()) return std::vector<Kind*>();
        return std::vector<Kind*>(it->second.begin(), it->second.end());
    }

private:
    typedef std::pair<const UIWidget*, const UIWidget*> Targets;

    static void Drop(Kind* holder)
    {
        auto held = Held().find(holder);
        if (held == Held().end()) return;
        for (const UIWidget* target : {held->second.first, held->second.second}) {
            auto it = target ? Holders().find(target) : Holders().end();
            if (it == Holders().end()) continue;
            it->second.erase(holder);
            if (it->second.empty()) Holders().erase(it);
        }
        Held().erase(held);
    }
    // Never freed, so widgets destroyed during program exit still find them.
    static std::unordered_map<Kind*, Targets>& Held()
    {
        static auto* s_pHeld = new std::unordered_map<Kind*, Targets>;
        return *s_pHeld;
    }
    static std::unordered_map<const UIWidget*, std::unordered_set<Kind*>>& Holders()
    {
        static auto* s_pHolders = new std::unordered_map<const UIWidget*, std::unordered_set<Kind*>>;
        return *s_pHolders;
    }
};

}  // namespace ui
