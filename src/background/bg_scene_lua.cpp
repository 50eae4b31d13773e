#include "script/lua_handles.h"

#include "background/bg_scene.h"

namespace background {

namespace {
// The script side names its files; the scene's slots take them by reference.
bool SaveScene(BGScene& scene, const std::string& path) { return scene.Save(path); }
bool LoadScene(BGScene& scene, const std::string& path) { return scene.Load(path); }
}  // namespace

void BGScene::RegisterLua(lua_State* L)
{
    using namespace luabind;
    // No constructor: scenes belong to their screens.
    module(L)
    [
        class_<BGScene>("BGScene")
            .def("SetBackground", &BGScene::SetBackground)
            .def("Save", &SaveScene)
            .def("Load", &LoadScene)
    ];
}

}  // namespace background
