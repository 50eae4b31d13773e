/*
 * The common part of scene elements: creating them by type name, reading and writing their
 * records, placing them on the screen and testing them against points and rectangles. ReadElement
 * takes the type from a record, lets Create pick the class and then calls the virtual Load, which
 * also stores a second set of values. RestoreInitialState returns to that set and ends in the
 * kind's own ResetState. Drawing and culling share GetScreenPos, which turns scene units into
 * screen fractions, whereas the point and rectangle tests work on unscaled scene positions.
 */
#include "background/bg_element.h"

#include <cmath>

#include "background/bg_decal.h"
#include "background/bg_effect_elements.h"
#include "background/bg_scene.h"
#include "background/custom_component.h"
#include "dd/dd_man.h"
#include "graphics/graphics_util.h"
#include "script/scripthelper.h"
#include "script/write_lua.h"
#include "util/text_case.h"

namespace background {

namespace {

// The order must follow the Kind enum, because TypeFromName returns the index of a name as its
// kind and TypeName reads the table by kind.
const char* const KIND_NAMES[] = {"partsys",   "decal",    "uvdecal", "bobdecal", "rotdecal",
                                  "glowdecal", "pandecal", "biped",   "softbody"};
// Has to equal the length of the table above, as both lookups use it as their bound.
const int BUILT_IN_KINDS = 9;

// The repeat of d nearest the view: d is moved by whole periods into
// [-1, period - 1] when it lies outside. A closed form, so a huge distance
// or a tiny period cannot keep the frame in a loop.
float WrapAxis(float d, float period)
{
    // With a period of 3 the range is [-1, 2]: 5.5 is over by 3.5, so ceil(3.5 / 3) = 2 periods
    // come off and leave -0.5, while -4 gains one period and becomes -1. The period must be
    // positive, which GetScreenPos checks before calling.
    if (period - 1.0f < d)
        d -= period * std::ceil((d - (period - 1.0f)) / period);
    else if (d < -1.0f)
        d += period * std::ceil((-1.0f - d) / period);
    return d;
}

}  // namespace

// Until a kind works out its own radius, culling uses 32 pixels on both axes, stored as fractions
// of the screen.
BGElement::BGElement(BGScene* scene)
    : m_pScene(scene), m_Radius(32.0f * g_InvScreenW, 32.0f * g_InvScreenH)
{
}

BGElement::~BGElement() {}

void BGElement::Render(const math::Vec2&, float) {}

void BGElement::DebugDraw(const math::Vec2& viewOffset, float zoom)
{
    const math::Vec2 c = GetScreenPos(viewOffset, zoom);
    const math::Vec2 h = m_Size * (zoom * 0.5f);
    dd::DDMan::Instance().AddBox2D(c - h, c + h, PackColorARGB(255, 0, 0, 255), false);
}

void BGElement::Tick(float) {}

void BGElement::Load(const LuaPlus::LuaObject& record)
{
    m_Pos = BGScene::ConvertFromReference(script::GetVec2(record, "Pos", math::Vec2(0.0f, 0.0f)));
    // A missing size keeps the kind's own, which is in scene units already.
    const math::Vec2 size = script::GetVec2(record, "Size", math::Vec2(NAN, NAN));
    // NaN marks a missing size, so a size of zero in the record still counts as given. Both axes
    // must be present for the record's size to be used.
    if (!std::isnan(size.x) && !std::isnan(size.y)) m_Size = BGScene::ConvertFromReference(size);
    m_Dir = BGScene::ConvertFromReference(script::GetVec2(record, "Dir", math::Vec2(0.0f, 0.0f)));
    m_Sort = script::GetFloat(record, "Sort", 0.0f);
    m_Rotation = script::GetFloat(record, "Rotation", 0.0f);
    // The start position has no key of its own; it begins at the loaded position, and has to be
    // set before its initial copy is taken below.
    m_StartPos = m_Pos;
    m_InitialPos = m_Pos;
    m_InitialSize = m_Size;
    m_InitialDir = m_Dir;
    m_InitialStartPos = m_StartPos;
    m_InitialSort = m_Sort;
    m_InitialRotation = m_Rotation;
    m_HasInitial = true;
}

void BGElement::Save(script::WriteLua& writer)
{
    writer.WriteString("Type", GetSavedTypeName());
    writer.WriteVec2("Pos", BGScene::ConvertToReference(m_Pos));
    writer.WriteVec2("Size", BGScene::ConvertToReference(m_Size));
    writer.WriteVec2("Dir", BGScene::ConvertToReference(m_Dir));
    writer.WriteFloat("Sort", m_Sort);
    writer.WriteFloat("Rotation", m_Rotation);
}

// One radius for both axes, from the longer side: a size of (0.4, 0.1) gives 0.2 on each. Kinds
// that need separate axes override this.
void BGElement::RecalcRadius()
{
    const float r = std::max(m_Size.x, m_Size.y) * 0.5f;
    m_Radius = math::Vec2(r, r);
}

void BGElement::ReleaseTextures() {}

void BGElement::PreloadTextures() {}
void BGElement::ResetState() {}
bool BGElement::UsesFile(const std::string&) const { return false; }
std::string BGElement::GetFileName() const { return std::string(); }
void BGElement::SetFile(const std::string&) {}

// Copies the current and the loaded values, so the copy can be restored as well. The scene stays
// the target's own, which lets CopyRegion move a clone to another scene.
void BGElement::CopyFrom(const BGElement& other)
{
    m_Pos = other.m_Pos;
    m_Size = other.m_Size;
    m_Dir = other.m_Dir;
    m_Sort = other.m_Sort;
    m_Rotation = other.m_Rotation;
    m_InitialPos = other.m_InitialPos;
    m_InitialSize = other.m_InitialSize;
    m_InitialDir = other.m_InitialDir;
    m_InitialStartPos = other.m_InitialStartPos;
    m_InitialSort = other.m_InitialSort;
    m_InitialRotation = other.m_InitialRotation;
    m_HasInitial = other.m_HasInitial;
}

int BGElement::TypeFromName(const std::string& typeName)
{
    for (int kind = 0; kind < BUILT_IN_KINDS; ++kind)
        if (util::EqualNoCase(typeName, KIND_NAMES[kind])) return kind;
    // Not an error in itself: Create passes such a name on to the component factory.
    return KIND_UNKNOWN;
}

std::string BGElement::TypeName(int kind)
{
    if (kind < 0 || kind >= BUILT_IN_KINDS) return "unknown";
    return KIND_NAMES[kind];
}

// Kinds above the last built-in one have no entry in the name table, so they rely on the name
// stored in the element.
std::string BGElement::GetSavedTypeName() const { return m_Kind > KIND_SOFTBODY ? m_TypeName : TypeName(m_Kind); }

// The caller owns the new element until it gives it to a scene. It has the defaults of its kind
// and no file yet.
BGElement* BGElement::Create(BGScene* scene, const std::string& typeName)
{
    switch (TypeFromName(typeName)) {
    case KIND_PARTSYS: return new BGPartSys(scene);
    case KIND_DECAL: return new BGDecal(scene);
    case KIND_UVDECAL: return new BGUVDecal(scene);
    case KIND_BOBDECAL: return new BGBobDecal(scene);
    case KIND_ROTDECAL: return new BGRotDecal(scene);
    case KIND_GLOWDECAL: return new BGGlowDecal(scene);
    case KIND_PANDECAL: return new BGPanDecal(scene);
    case KIND_BIPED: return new BGBiped(scene);
    case KIND_SOFTBODY: return new BGSoftbody(scene);
    default: return CustomComponentFactory::CreateComponent(scene, typeName);
    }
}

BGElement* BGElement::ReadElement(BGScene* scene, const LuaPlus::LuaObject& record)
{
    if (!record.IsTable()) return nullptr;
    const std::string type = script::GetString(record, "Type", "");
    if (type.empty()) return nullptr;
    BGElement* element = Create(scene, type);
    if (!element) return nullptr;
    element->Load(record);
    return element;
}

math::Vec2 BGElement::GetScreenPos(const math::Vec2& viewOffset, float zoom) const
{
    // Example without wrapping: position 0.5, view 0.2, size 0.2 and zoom 2 give (0.3 + 0.1) * 2 =
    // 0.8. Wrapping comes before the zoom because the wrap size is in unscaled scene units.
    math::Vec2 d = m_Pos - viewOffset;
    if (m_pScene && m_pScene->IsWrapping()) {
        const math::Vec2& wrap = m_pScene->GetWrapSize();
        // A zero period would be a division by zero in WrapAxis, so both axes must be positive for
        // either to wrap.
        if (wrap.x > 0.0f && wrap.y > 0.0f) {
            d.x = WrapAxis(d.x, wrap.x);
            d.y = WrapAxis(d.y, wrap.y);
        }
    }
    return (d + m_Size * 0.5f) * zoom;
}

bool BGElement::IsOnScreen(const math::Vec2& viewOffset, float zoom) const
{
    const math::Vec2 c = GetScreenPos(viewOffset, zoom);
    const float rx = zoom * m_Radius.x, ry = zoom * m_Radius.y;
    // The screen runs from 0 to 1 with a margin of 0.05 around it. A centre at 1.1 with a scaled
    // radius of 0.04 starts at 1.06 and is off, while a radius of 0.05 still counts as on.
    return !(c.x - rx > 1.05f || c.y - ry > 1.05f || c.x + rx < -0.05f || c.y + ry < -0.05f);
}

bool BGElement::IntersectsRect(const math::Vec2& a, const math::Vec2& b) const
{
    // The first corner must be the smaller one on both axes. Rectangles that only touch count as
    // intersecting.
    return !(m_Pos.x > b.x || m_Pos.y > b.y || m_Pos.x + m_Size.x < a.x || m_Pos.y + m_Size.y < a.y);
}

bool BGElement::ContainsPoint(const math::Vec2& p) const
{
    // Edges are included. Rotation and wrapping play no part, so an element is hit at its stored
    // position and not at a repeat.
    return m_Pos.x <= p.x && p.x <= m_Pos.x + m_Size.x && m_Pos.y <= p.y && p.y <= m_Pos.y + m_Size.y;
}

void BGElement::RestoreInitialState()
{
    if (!m_HasInitial) return;
    m_Pos = m_InitialPos;
    m_Size = m_InitialSize;
    m_Dir = m_InitialDir;
    m_StartPos = m_InitialStartPos;
    m_Sort = m_InitialSort;
    m_Rotation = m_InitialRotation;
    // Last, so a kind's reset works from the restored values and may replace them, as the soft
    // body does with its size.
    ResetState();
}

BGElement* BGElement::Clone() const
{
    // Created through the saved type name so that custom components can be cloned too; the virtual
    // CopyFrom then adds the fields of the kind.
    BGElement* copy = Create(m_pScene, GetSavedTypeName());
    if (copy) copy->CopyFrom(*this);
    return copy;
}

}  // namespace background
