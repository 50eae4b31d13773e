// The script classes BGScene and BGWaypoint, for games that register them.
#include "script/lua_handles.h"

#include "background/bg_path.h"
#include "bg_fixture.h"
#include "script/scripthelper.h"

namespace {

using background::BGScene;
using bgtest::SceneTest;

// Registers the classes in a fresh Lua state, hands it C++ objects as globals and lets a script
// save, load and read them. Registration comes first because luabind can only pass objects of
// classes it knows. A failed assert in the script makes DoString return nonzero.
TEST_F(SceneTest, ScriptsSaveAndLoadScenesAndReadWaypoints)
{
    LuaPlus::LuaState* state = script::CreateState();
    ASSERT_NE(state, nullptr);
    lua_State* L = state->GetCState();
    // Nothing registers them by itself.
    EXPECT_EQ(state->DoString("assert(BGScene == nil and BGWaypoint == nil)"), 0);
    // The script reads x and y of what GetPos returns, so Vec2 must be registered too.
    math::Vec2::RegisterLua(L);
    BGScene::RegisterLua(L);
    background::BGWaypoint::RegisterLua(L);
    BGScene scene;
    background::BGWaypoint* waypoint = scene.AddWaypoint(math::Vec2(0.25f, 0.75f), 12);
    luabind::globals(L)["scene"] = &scene;
    luabind::globals(L)["wp"] = waypoint;
    luabind::globals(L)["path"] = Path("scripted.lua");
    const int result = state->DoString(R"(
        assert(wp:GetID() == 12)
        local p = wp:GetPos()
        assert(p.x == 0.25 and p.y == 0.75)
        assert(scene:Save(path))
        assert(not scene:Load(path .. ".missing"))
        assert(scene:Load(path))
        scene:SetBackground("missing.tga")
    )");
    EXPECT_EQ(result, 0) << state->GetLastError();
    EXPECT_EQ(scene.GetWaypoints().size(), 1u);
    // The background image does not exist, which leaves the scene without tiles.
    EXPECT_FALSE(scene.HasTiles());
    // Scripts cannot construct a scene, only use one they are given.
    EXPECT_NE(state->DoString("local s = BGScene()"), 0);
    LuaPlus::LuaState::Destroy(state);
}

}  // namespace
