#include <luabind/discard_result_policy.hpp>
#include "script/lua_handles.h"

#include "ui/ui_movers.h"
#include "ui/ui_widget.h"

namespace ui {

namespace {
UIMover::LuaBuilder s_ParticleLuaBuilder = nullptr;
}  // namespace

void UIMover::SetParticleLuaBuilder(LuaBuilder builder) { s_ParticleLuaBuilder = builder; }

// Scripts never hold a mover: every function discards its result. A nil
// widget arrives as null, which the factories refuse quietly. The particle
// kinds register "AddUIPartFade" and "AddUIPartZoom" between "AddUIHide" and
// "AddNumCounter".
void UIMover::RegisterLua(lua_State* L)
{
    using namespace luabind;
    module(L)
    [
        class_<UIMover>("UIMover"),
        def("AddUIMove", &::AddUIMove, discard_result),
        def("AddUIPan", &::AddUIPan, discard_result),
        def("AddUISine", &::AddUISine, discard_result),
        def("AddUIXFade", &::AddUIXFade, discard_result),
        def("UIMoveProgress", &::AddUIMoveProgress, discard_result),
        def("UISetImage", &::AddUISetImage, discard_result),
        def("AddUIScript", &::AddUIScript, discard_result),
        def("AddUIHide", &::AddUIHide, discard_result)
    ];
    if (s_ParticleLuaBuilder) s_ParticleLuaBuilder(L);
    module(L)
    [
        def("AddNumCounter", &::AddNumCounter, discard_result),
        def("AddUIDelayScript", &::AddUIDelayScript, discard_result)
    ];
}

}  // namespace ui
