/*
 * Exposes particle systems and their groups to Lua scripts through luabind. A script takes a group
 * from a system by index, then tunes it with the bound setters and getters. Most entries bind the
 * C++ member directly; fetching a group goes through a small wrapper that handles signed indices
 * before the engine's own lookup sees them.
 */
#include "script/lua_handles.h"

#include "part2d/particle_system.h"

namespace part2d {

namespace {

// Script indices are unsigned on the engine side; a negative one from a
// script is simply out of range.
PartGroup* GetGroupFromScript(const Part2D& system, int index)
{
    // The sign test has to come before the cast: with 32-bit integers, -1 would turn into
    // 4294967295. The null returned instead reaches the script as nil. An index past the last
    // group is handed on unchanged, so its result is whatever GetGroup answers.
    return index < 0 ? nullptr : system.GetGroup(static_cast<unsigned>(index));
}

}  // namespace

// Expects a state on which luabind::open has already run, since module() and class_ rely on
// luabind's registry there. GetGroupFromScript is a free function bound like a member: luabind
// passes the object as its first argument, so a script writes system:GetGroup(0).
void Part2D::RegisterLua(lua_State* L)
{
    using namespace luabind;
    // Neither class has a constructor: systems come from engine objects and
    // groups from systems, which own them.
    module(L)
    [
        class_<PartGroup>("PartGroup")
            .def("SetMaxC", &PartGroup::SetMaxC)
            .def("GetMaxC", &PartGroup::GetMaxC)
            .def("SetFuzzyBirth", &PartGroup::SetFuzzyBirth)
            .def("GetFuzzyBirth", &PartGroup::GetFuzzyBirth)
            .def("SetSize", &PartGroup::SetSize)
            .def("GetSizeFromMin", &PartGroup::GetSizeFromMin)
            .def("GetSizeFromMax", &PartGroup::GetSizeFromMax)
            .def("GetSizeToMin", &PartGroup::GetSizeToMin)
            .def("GetSizeToMax", &PartGroup::GetSizeToMax)
            .def("GetMinSpeed", &PartGroup::GetMinSpeed)
            .def("GetMaxSpeed", &PartGroup::GetMaxSpeed)
            .def("GetMinSpeedMag", &PartGroup::GetMinSpeedMag)
            .def("SetInitialSpeed", &PartGroup::SetInitialSpeed)
            .def("GetLifespan", &PartGroup::GetLifespan)
            .def("SetLifespan", &PartGroup::SetLifespan)
            .def("SetAdditive", &PartGroup::SetAdditive)
            .def("GetAdditive", &PartGroup::GetAdditive)
            .def("SetLockRect", &PartGroup::SetLockRect)
            .def("GetLockRect", &PartGroup::GetLockRect)
            .def("SetLockSize", &PartGroup::SetLockSize)
            .def("GetLockSize", &PartGroup::GetLockSize)
            .def("GetStretchSpeed", &PartGroup::GetStretchSpeed)
            .def("SetStretchSpeed", &PartGroup::SetStretchSpeed)
            .def("AddColor", &PartGroup::AddColor)
            .def("ClearColors", &PartGroup::ClearColors)
            .def("ClearParticles", &PartGroup::ClearParticles)
            .def("RecalcColors", &PartGroup::RecalcColors)
            .def("SetImage", &PartGroup::SetImage)
            .def("GetImage", &PartGroup::GetImage)
            .def("IsActive", &PartGroup::IsActive)
            .def("SetActive", &PartGroup::SetActive)
            .def("SetGenRate", &PartGroup::SetGenRate)
            .def("GetGenRate", &PartGroup::GetGenRate),
        class_<Part2D>("Part2D")
            .def("Load", &Part2D::Load)
            .def("Save", &Part2D::Save)
            .def("GetGroup", &GetGroupFromScript)
            .def("GroupC", &Part2D::GroupC)
            .def("CreateGroup", &Part2D::CreateGroup)
    ];
}

}  // namespace part2d
