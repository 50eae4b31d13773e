/*
 * Keeps the live references in a doubly linked list, so that a widget's deletion or replacement
 * can be carried to each holder. Constructors link and the destructor unlinks, while assignment
 * changes only the target. The list has no lock, so references must stay on one thread.
 */
#include "ui/widget_ref.h"

namespace ui {

namespace {

// The first reference of the list; a plain pointer, so that references
// destroyed during program exit still find a valid list.
WidgetRef* s_pFirst = nullptr;

}  // namespace

WidgetRef::WidgetRef(UIWidget* widget) : m_pWidget(widget) { Link(); }

WidgetRef::WidgetRef(const WidgetRef& other) : m_pWidget(other.m_pWidget) { Link(); }

WidgetRef& WidgetRef::operator=(const WidgetRef& other)
{
    m_pWidget = other.m_pWidget;
    return *this;
}

WidgetRef& WidgetRef::operator=(UIWidget* widget)
{
    m_pWidget = widget;
    return *this;
}

WidgetRef::~WidgetRef() { Unlink(); }

void WidgetRef::Link()
{
    // m_pPrev stays null from its initializer; Unlink recognises the first reference by that.
    m_pNext = s_pFirst;
    if (s_pFirst) s_pFirst->m_pPrev = this;
    s_pFirst = this;
}

void WidgetRef::Unlink()
{
    if (m_pPrev)
        m_pPrev->m_pNext = m_pNext;
    else
        s_pFirst = m_pNext;
    if (m_pNext) m_pNext->m_pPrev = m_pPrev;
    m_pPrev = m_pNext = nullptr;
}

void WidgetRef::ForgetAll(const UIWidget* widget)
{
    if (!widget) return;
    for (WidgetRef* ref = s_pFirst; ref; ref = ref->m_pNext)
        if (ref->m_pWidget == widget) ref->m_pWidget = nullptr;
}

void WidgetRef::RenewAll(const Renewal& renewal)
{
    if (renewal.empty()) return;
    for (WidgetRef* ref = s_pFirst; ref; ref = ref->m_pNext) {
        if (!ref->m_pWidget) continue;
        // Looked up once per reference: with A to B and B to C in the map, a reference to A ends
        // at B.
        auto it = renewal.find(ref->m_pWidget);
        if (it != renewal.end()) ref->m_pWidget = it->second;
    }
}

}  // namespace ui
