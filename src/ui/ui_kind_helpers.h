#pragma once
// What the widget kinds share beyond the widget base: their children walked
// in child order over a copy of the list, so an event script that changes
// the tree leaves the walk on widgets that are still listed.
#include "ui/ui_text.h"
#include "ui/ui_widget.h"

namespace ui {
namespace kinds {

// True at the first child that answers true.
template <class Handler>
bool OfferToChildren(UIWidget& widget, Handler handler)
{
    UIWidget::WidgetList children;
    widget.GetChildList(children);
    for (UIWidget* child : children)
        if (child->IsListed() && child->GetParent() == &widget && handler(*child)) return true;
    return false;
}

// The widget's text, then every child, not forced.
inline void RenderTextAndChildren(UIWidget& widget)
{
    widget.GetTextObject().Render();
    OfferToChildren(widget, [](UIWidget& child) {
        child.Render(false);
        return false;
    });
}

inline float Clamp01(float value)
{
    if (!(value > 0.0f)) return 0.0f;  // NaN too
    return value > 1.0f ? 1.0f : value;
}

}  // namespace kinds
}  // namespace ui
