#pragma once
// The live widgets of one kind that hold pointers to other widgets, so the
// destruction of any widget (UIManager::ForgetWidget) can clear every link
// to it. A kind adds itself on construction and leaves on destruction.
#include <algorithm>
#include <vector>

namespace ui {

template <class Kind>
class LiveWidgets {
public:
    static void Add(Kind* widget) { All().push_back(widget); }
    static void Remove(Kind* widget)
    {
        std::vector<Kind*>& all = All();
        all.erase(std::remove(all.begin(), all.end(), widget), all.end());
    }
    // Never freed, so widgets destroyed during program exit still find it.
    static std::vector<Kind*>& All()
    {
        static std::vector<Kind*>* s_pAll = new std::vector<Kind*>;
        return *s_pAll;
    }
};

}  // namespace ui
