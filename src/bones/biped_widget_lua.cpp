#include "script/lua_handles.h"

#include "bones/biped_widget.h"

namespace ui {

namespace {
// A copy: a script keeping the offset must not write into the widget.
math::Vec2 OffsetOf(const UIBipedWidget& widget) { return widget.GetBipedOffset(); }
}  // namespace

// No method sets the animation: it comes from the panel file.
void UIBipedWidget::RegisterLua(lua_State* L)
{
    using namespace luabind;

    module(L)
    [
        class_<UIBipedWidget, UIWidget>("BipedWidget")
            .def("GetBipedOffset", &OffsetOf)
            .def("SetBipedOffset", &UIBipedWidget::SetBipedOffset)
            .def("GetBipedScale", &UIBipedWidget::GetBipedScale)
            .def("SetBipedScale", &UIBipedWidget::SetBipedScale)
            .def("GetIsCentered", &UIBipedWidget::GetIsCentered)
            .def("SetIsCentered", &UIBipedWidget::SetIsCentered)
            .def("GetBipedHidden", &UIBipedWidget::GetBipedHidden)
            .def("SetBipedHidden", &UIBipedWidget::SetBipedHidden)
            .def("GetBipedPaused", &UIBipedWidget::GetBipedPaused)
            .def("SetBipedPaused", &UIBipedWidget::SetBipedPaused)
    ];
}

}  // namespace ui
