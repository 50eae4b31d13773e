#pragma once
#include <unordered_map>

namespace ui {

class UIWidget;

// A pointer to a widget of the UI manager's panels for code above the UI
// that keeps one across frames: screens, popups, the dimming behind them,
// the loading screen, editor pickers. Scripts and RefreshActive delete
// panels and widgets under such holders, so a raw pointer would dangle;
// this one turns null when its widget leaves for deletion
// (UIManager::ForgetWidget), and when RefreshActive loads a panel again it
// moves to the widget that stands in the same place of the new panel (the
// same names from the panel down), or turns null where there is none.
//
// Every reference is linked into one list, which those two walk; the list
// needs no storage of its own, so references may live anywhere, statics
// included.
class WidgetRef {
public:
    // Old widgets of reloaded panels and what stands in for each (null
    // where the new panel has nothing in its place).
    typedef std::unordered_map<const UIWidget*, UIWidget*> Renewal;

    WidgetRef(UIWidget* widget = nullptr);
    WidgetRef(const WidgetRef& other);
    WidgetRef& operator=(const WidgetRef& other);
    WidgetRef& operator=(UIWidget* widget);
    ~WidgetRef();

    UIWidget* Get() const { return m_pWidget; }
    operator UIWidget*() const { return m_pWidget; }
    UIWidget* operator->() const { return m_pWidget; }

    // Every reference to the widget turns null.
    static void ForgetAll(const UIWidget* widget);
    // Every reference to an old widget of the renewal moves to its successor.
    static void RenewAll(const Renewal& renewal);

private:
    void Link();
    void Unlink();

    UIWidget* m_pWidget;
    WidgetRef* m_pPrev = nullptr;
    WidgetRef* m_pNext = nullptr;
};

}  // namespace ui
