/*
 * Makes the three vector types usable from Lua scripts through luabind. Each RegisterLua adds one
 * class to the global scope of the given state, which luabind::open must have prepared beforehand.
 * Free functions taking the vector as their first argument serve as its properties and methods, so
 * a setter or Normalize changes the script's own object.
 */
#include <luabind/luabind.hpp>
#include <luabind/operator.hpp>

#include "math/vector.h"

namespace math {

namespace {

float GetVec2X(const Vec2& v) { return v.x; }
float GetVec2Y(const Vec2& v) { return v.y; }
void SetVec2X(Vec2& v, float x) { v.x = x; }
void SetVec2Y(Vec2& v, float y) { v.y = y; }
float GetVec3X(const Vec3& v) { return v.x; }
float GetVec3Y(const Vec3& v) { return v.y; }
float GetVec3Z(const Vec3& v) { return v.z; }
void SetVec3X(Vec3& v, float x) { v.x = x; }
void SetVec3Y(Vec3& v, float y) { v.y = y; }
void SetVec3Z(Vec3& v, float z) { v.z = z; }

// Normalises the vector itself and hands the script a separate copy.
Vec2 NormalizeVec2(Vec2& v)
{
    v.Normalize();
    return v;
}
// As with Vec2, the argument changes too: (3, 0, 4) becomes (0.6, 0, 0.8), and a zero vector stays
// zero.
Vec3 NormalizeVec3(Vec3& v)
{
    v.Normalize();
    return v;
}
float MagnitudeVec2(const Vec2& v) { return v.Magnitude(); }
float MagSqrVec2(const Vec2& v) { return v.MagSqr(); }
float MagnitudeVec3(const Vec3& v) { return v.Magnitude(); }
float MagSqrVec3(const Vec3& v) { return v.MagSqr(); }

}  // namespace

void Vec2::RegisterLua(lua_State* L)
{
    using namespace luabind;
    // The scalar operators need the vector on the left: v * 2 finds an overload, 2 * v has none
    // here.
    module(L)
    [
        class_<Vec2>("Vec2")
            .def(constructor<>())
            .def(constructor<float, float>())
            .property("x", &GetVec2X, &SetVec2X)
            .property("y", &GetVec2Y, &SetVec2Y)
            .def(self + other<const Vec2&>())
            .def(self - other<const Vec2&>())
            .def(self / float())
            .def(self * float())
            .def("Normalize", &NormalizeVec2)
            .def("Magnitude", &MagnitudeVec2)
            .def("MagSqr", &MagSqrVec2)
    ];
}

void Vec3::RegisterLua(lua_State* L)
{
    using namespace luabind;
    module(L)
    [
        class_<Vec3>("Vec3")
            .def(constructor<>())
            .def(constructor<float, float, float>())
            .property("x", &GetVec3X, &SetVec3X)
            .property("y", &GetVec3Y, &SetVec3Y)
            .property("z", &GetVec3Z, &SetVec3Z)
            .def("Normalize", &NormalizeVec3)
            .def("Magnitude", &MagnitudeVec3)
            .def("MagSqr", &MagSqrVec3)
    ];
}

// Scripts can construct a Vec4 and hand it to bound functions, but this binding gives them no
// access to its components.
void Vec4::RegisterLua(lua_State* L)
{
    using namespace luabind;
    module(L)
    [
        class_<Vec4>("Vec4")
            .def(constructor<>())
            .def(constructor<float, float, float, float>())
    ];
}

}  // namespace math
