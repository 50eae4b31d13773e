// The script classes Part2D and PartGroup.
#include "script/lua_handles.h"

#include "particle_fixture.h"
#include "script/scripthelper.h"

namespace {

using part2d::Part2D;
using part2dtest::Part2DTest;

TEST_F(Part2DTest, ScriptsReachSystemsAndGroups)
{
    LuaPlus::LuaState* state = script::CreateState();
    ASSERT_NE(state, nullptr);
    lua_State* L = state->GetCState();
    // The script below builds Vec2 values and reads their x and y, so this class has to be known
    // to the state as well.
    math::Vec2::RegisterLua(L);
    Part2D::RegisterLua(L);
    Part2D system;
    // Lua gets a pointer to the local system, not a copy: what the script changes can be checked
    // from C++ afterwards.
    luabind::globals(L)["sys"] = &system;
    // A failed assert makes DoString return nonzero. Load appends to the groups already there: one
    // group is saved, a second is created, and loading brings the count to 3, with the saved group
    // and its MaxC of 12 at index 2.
    const int result = state->DoString(R"(
        assert(PartGroup ~= nil and Part2D ~= nil)
        local g = sys:CreateGroup()
        assert(sys:GroupC() == 1 and sys:GetGroup(1) == nil and sys:GetGroup(-1) == nil)
        assert(sys:GetGroup(0):GetMaxC() == 100)
        g:SetMaxC(1000000000)
        assert(g:GetMaxC() == 100000)
        g:SetMaxC(12)
        g:SetFuzzyBirth(Vec2(0.25, 0.5))
        assert(g:GetFuzzyBirth().y == 0.5)
        g:SetSize(Vec2(0.1, 0.1), Vec2(0.2, 0.2), Vec2(0.3, 0.3), Vec2(0.5, 0.25))
        assert(g:GetSizeToMax().y == 0.25 and g:GetSizeFromMax().x > 0.19)
        g:SetInitialSpeed(Vec2(-1, 0), Vec2(1, 0), 0.5)
        assert(g:GetMinSpeed().x == -1 and g:GetMinSpeedMag() == 0.5)
        g:SetLifespan(Vec2(2, 3))
        assert(g:GetLifespan().x == 2)
        g:SetAdditive(true)
        g:SetLockRect(false)
        g:SetLockSize(true)
        assert(g:GetAdditive() and not g:GetLockRect() and g:GetLockSize())
        g:SetStretchSpeed(0.5)
        assert(g:GetStretchSpeed() == 0.5)
        g:AddColor(1, 0, 0, 1)
        g:SetImage("spark.tga")
        assert(g:GetImage() == "spark.tga")
        g:SetActive(false)
        assert(not g:IsActive())
        g:SetGenRate(0.5)
        assert(g:GetGenRate() == 0.5)
        assert(sys:Save("scripted.p2d"))
        local other = sys:CreateGroup()
        assert(sys:Load("scripted.p2d") and sys:GroupC() == 3)
        assert(sys:GetGroup(2):GetMaxC() == 12)
    )");
    EXPECT_EQ(result, 0) << state->GetLastError();
    // Asking for 1000000000 particles is not refused but lowered to the limit, and the log says
    // so.
    EXPECT_TRUE(LogContains("cut to 100000"));
    // AddColor takes red, green, blue and alpha from 0 to 1; the stored entry has alpha in the top
    // byte, then red.
    EXPECT_EQ(system.GetGroup(0)->GetColorEntry(0), 0xFFFF0000u);
    // No constructors: systems come from engine objects.
    EXPECT_NE(state->DoString("local x = Part2D()"), 0);
    EXPECT_NE(state->DoString("local x = PartGroup()"), 0);
    // Destroyed while the system still exists, since the state's global points at it.
    LuaPlus::LuaState::Destroy(state);
}

}  // namespace
