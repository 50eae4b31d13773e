#include "script/lua_handles.h"

#include "math/vector.h"
#include "ui/ui_checkbox.h"
#include "ui/ui_dropdown.h"
#include "ui/ui_flashwidget.h"
#include "ui/ui_list_widget.h"
#include "ui/ui_manager.h"
#include "ui/ui_moviewidget.h"
#include "ui/ui_multiline.h"
#include "ui/ui_progress.h"
#include "ui/ui_slider.h"
#include "ui/ui_text.h"
#include "ui/ui_widget.h"

namespace ui {

namespace {

// Getters hand scripts copies: a script keeping a position must not see the
// widget move under it, nor write into it.
math::Vec2 PositionOf(const UIWidget& widget) { return widget.GetPosition(); }
math::Vec2 SizeOf(const UIWidget& widget) { return widget.GetSize(); }

std::string FontOf(const UIWidget& widget) { return widget.GetFont(); }

// Each event setter stores its own fixed event's script.
template <int Event>
void SetEvent(UIWidget& widget, const std::string& script)
{
    widget.SetEventScript(Event, script);
}

// The typed lookups hand a widget out as its kind, or nil when the widget of
// that name is of another kind.
template <class Kind, int Type>
Kind* KindByName(UIWidget& widget, const std::string& name)
{
    return dynamic_cast<Kind*>(widget.GetWidgetByNameAndType(name, Type));
}

// Kinds whose classes live in modules above the UI leave as widgets; the
// binding hands scripts the object of the class their module registered.
template <int Type>
UIWidget* OtherKindByName(UIWidget& widget, const std::string& name)
{
    return widget.GetWidgetByNameAndType(name, Type);
}

// A drag widget as its kind; typed as a plain widget because the system's
// states do not register "DragWidget", and a script still gets the drag
// widget's class wherever it is registered.
UIWidget* DragWidgetByName(UIWidget& widget, const std::string& name)
{
    return widget.GetWidgetByNameAndType(name, WT_DRAG);
}

// What a script takes out and keeps out belongs to the UI manager, which
// frees it at the latest when the UI shuts down; engine code that takes a
// child out keeps it itself.
bool DeleteChildFromScript(UIWidget& parent, UIWidget* child, bool deleteChild)
{
    if (!parent.DeleteChild(child, deleteChild)) return false;
    UIManager& manager = GetUIMan();
    if (!deleteChild) manager.AdoptDetached(child);
    manager.ScriptCallReturns();
    return true;
}

}  // namespace

// The class "Widget": 75 methods in their order; the typed lookups (36 to 46)
// join, in their places, with the kinds they hand out. The virtual
// operations are bound through their slots so a kind's override applies.
void UIWidget::RegisterLua(lua_State* L)
{
    using namespace luabind;

    module(L)
    [
        class_<UIWidget>("Widget")
            .def("GetName", &UIWidget::GetName)
            .def("GetType", &UIWidget::GetType)
            .def("SetPosition", &UIWidget::SetPosition)
            .def("GetPosition", &PositionOf)
            .def("SetPositionRelativeToParent", &UIWidget::SetPositionRelativeToParent)
            .def("SetSize", &UIWidget::SetSize)
            .def("GetSize", &SizeOf)
            .def("SetColor", &UIWidget::SetColor)
            .def("GetColor", &UIWidget::GetColor)
            .def("SetScale", &UIWidget::SetScale)
            .def("GetScale", &UIWidget::GetScale)
            .def("SetRotation", &UIWidget::SetRotation)
            .def("GetRotation", &UIWidget::GetRotation)
            .def("SetCanDrag", &UIWidget::SetCanDrag)
            .def("GetCanDrag", &UIWidget::GetCanDrag)
            .def("SetIsActive", &UIWidget::SetIsActive)
            .def("GetIsActive", &UIWidget::GetIsActive)
            .def("SetIsVisible", &UIWidget::SetIsVisible)
            .def("GetIsVisible", &UIWidget::GetIsVisible)
            .def("Tick", &UIWidget::Tick)
            .def("SetFont", &UIWidget::SetFont)
            .def("GetFont", &FontOf)
            .def("SetText", &UIWidget::SetText)
            .def("AppendText", &UIWidget::AppendText)
            .def("TrimSpaces", &UIWidget::TrimSpaces)
            .def("GetText", &UIWidget::GetText)
            .def("SetTextColor", &UIWidget::SetTextColor)
            .def("GetTextColor", &UIWidget::GetTextColor)
            .def("SelectAllText", &UIWidget::SelectAllText)
            .def("SetCanEdit", &UIWidget::SetCanEdit)
            .def("GetCanEdit", &UIWidget::GetCanEdit)
            .def("DeleteChild", &DeleteChildFromScript)
            .def("RenameWidget", &UIWidget::RenameWidget)
            .def("GetParent", &UIWidget::GetParent)
            .def("GetWidgetByName", &UIWidget::GetWidgetByName)
            .def("GetSliderByName", &KindByName<UISlider, WT_SLIDER>)
            .def("GetProgressByName", &KindByName<UIProgress, WT_PROGRESS>)
            .def("GetMultiLineByName", &KindByName<UIMultiLine, WT_MULTILINE>)
            .def("GetDropDownByName", &KindByName<UIDropDown, WT_DROPDOWN>)
            .def("GetCheckBoxByName", &KindByName<UICheckBox, WT_CHECKBOX>)
            .def("GetFlashWidgetByName", &UIWidget::GetFlashWidgetByName)
            .def("GetPartWidgetByName", &OtherKindByName<WT_PART2D>)
            .def("GetMovieWidgetByName", &UIWidget::GetMovieWidgetByName)
            .def("GetListWidgetByName", &KindByName<UIListWidget, WT_LIST>)
            .def("GetBipedWidgetByName", &OtherKindByName<WT_BIPED>)
            .def("GetDragWidgetByName", &DragWidgetByName)
            .def("SetOffImage", &UIWidget::SetOffImage)
            .def("SetOverImage", &UIWidget::SetOverImage)
            .def("SetClickImage", &UIWidget::SetClickImage)
            .def("SetAllImage", &UIWidget::SetAllImage)
            .def("SetGainFocusEvent", &SetEvent<WE_GAIN_FOCUS>)
            .def("SetLooseFocusEvent", &SetEvent<WE_LOOSE_FOCUS>)
            .def("SetOnDragEvent", &SetEvent<WE_DRAG>)
            .def("SetOnDropEvent", &SetEvent<WE_DROP>)
            .def("SetMouseOverEvent", &SetEvent<WE_MOUSE_OVER>)
            .def("SetMouseOffEvent", &SetEvent<WE_MOUSE_OFF>)
            .def("SetMouseHooverEvent", &SetEvent<WE_HOOVER>)
            .def("SetClickLMBEvent", &SetEvent<WE_LMB_CLICK>)
            .def("SetClickRMBEvent", &SetEvent<WE_RMB_CLICK>)
            .def("SetRepeatLMBEvent", &SetEvent<WE_LMB_REPEAT>)
            .def("SetRepeatRMBEvent", &SetEvent<WE_RMB_REPEAT>)
            .def("SetDblClickLMBEvent", &SetEvent<WE_LMB_DBL_CLICK>)
            .def("SetDblClickRMBEvent", &SetEvent<WE_RMB_DBL_CLICK>)
            .def("SetReleaseLMBEvent", &SetEvent<WE_LMB_RELEASE>)
            .def("SetReleaseRMBEvent", &SetEvent<WE_RMB_RELEASE>)
            .def("SetClipEndedEvent", &SetEvent<WE_CLIP_ENDED>)
            .def("SetTextEnterEvent", &SetEvent<WE_TEXT_ENTER>)
            .def("SetTextSelectedEvent", &SetEvent<WE_SELECTED>)
            .def("ClearMovers", &UIWidget::ClearMovers)
            .def("DeleteMovers", &UIWidget::DeleteMovers)
            .def("FitToRect", &UIWidget::FitToRect)
            .def("SetOverMode", &UIWidget::SetOverMode)
            .def("GetOverMode", &UIWidget::GetOverMode)
            .def("SetBlockAllEvents", &UIWidget::SetBlockAllEvents)
            .def("HasAnimation", &UIWidget::HasAnimation)
    ];
}

}  // namespace ui
