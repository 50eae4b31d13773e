#include "script/lua_handles.h"

#include "part2d/particle_system.h"
#include "part2d/ui_particle_widget.h"

namespace ui {

// Scripts reach the widget's system and its groups through the particle
// classes, which come right after the widget's own.
void UIPart2DWidget::RegisterLua(lua_State* L)
{
    using namespace luabind;

    module(L)
    [
        class_<UIPart2DWidget, UIWidget>("Part2DWidget")
            .def("SetPartFile", &UIPart2DWidget::SetPartFile)
            .def("SavePartFile", &UIPart2DWidget::SavePartFile)
            .def("IsPaused", &UIPart2DWidget::IsPaused)
            .def("SetPaused", &UIPart2DWidget::SetPaused)
            .def("GetPartsys", &UIPart2DWidget::GetPartsys)
            .def("TriggerParticles", &UIPart2DWidget::TriggerParticles)
            .def("ClearParticles", &UIPart2DWidget::ClearParticles)
    ];
    part2d::Part2D::RegisterLua(L);
}

}  // namespace ui
