/*
 * Three kinds of scene element that each show an object made from a file: a soft body, a biped or
 * a particle system. Load reads the common keys through BGElement, then the file name, and hands
 * it to SetFile, which replaces the shown object and, for soft bodies and bipeds, can replace the
 * size too. Tick advances the object, and Render places it through GetScreenPos, so the scene's
 * wrapping applies to it. An element may have no object, which is why methods test the pointer
 * first. Soft bodies and bipeds are deleted by their element, while a particle system is handed
 * back to its cache.
 */
#include "background/bg_effect_elements.h"

#include "background/bg_scene.h"
#include "bones/biped_instance.h"
#include "part2d/particle_system.h"
#include "part2d/particle_system_cache.h"
#include "script/scripthelper.h"
#include "script/write_lua.h"
#include "ui/ui_widget.h"
#include "vfx/softbody.h"

namespace background {

namespace {
// Tick is given no view, so it asks the scene; an element without one gets the origin here and a
// zoom of 1 below, which leave its coordinates unchanged.
math::Vec2 SceneView(const BGScene* scene) { return scene ? scene->GetViewPos() : math::Vec2(0.0f, 0.0f); }
float SceneZoom(const BGScene* scene) { return scene ? scene->GetZoom() : 1.0f; }
}  // namespace

// ---------------------------------------------------------------- soft body

BGSoftbody::BGSoftbody(BGScene* scene) : BGElement(scene)
{
    m_Kind = KIND_SOFTBODY;
    m_Size = math::Vec2(0.1f, 0.1f);
}

BGSoftbody::~BGSoftbody() { delete m_pSoftbody; }

void BGSoftbody::SetFile(const std::string& name)
{
    m_FileName = name;
    delete m_pSoftbody;
    m_pSoftbody = new vfx::SFXSoftbody(true);
    // A body whose file does not load stays attached, empty.
    if (m_pSoftbody->Load(name)) m_Size = m_pSoftbody->GetSize();
}

// GetScreenPos returns a centre, so half the size is added to the view to cancel the half it adds.
// With position 0.5, size 0.2 and view 0.1 that is 0.5 - 0.2 + 0.1 = 0.4, the corner's distance
// from the view. The zoom of 1 keeps it unscaled, as the body is given the zoom separately.
math::Vec2 BGSoftbody::BodyOffset(const math::Vec2& viewOffset) const
{
    return GetScreenPos(viewOffset + m_Size * 0.5f, 1.0f);
}

void BGSoftbody::Tick(float dt)
{
    if (m_pSoftbody) {
        m_pSoftbody->SetPosition(GetScreenPos(SceneView(m_pScene), SceneZoom(m_pScene)));
        m_pSoftbody->Tick(dt);
        // The full size, not half of it, so IsOnScreen keeps the body alive for half a size beyond
        // its rectangle on every side.
        m_Radius = m_Size;
        m_Rotation = m_pSoftbody->GetTilt();
    }
    BGElement::Tick(dt);
}

void BGSoftbody::Render(const math::Vec2& viewOffset, float zoom)
{
    if (!m_pSoftbody) return;
    // Set again at each draw, because SetFile may have put a new body in place that has not been
    // given the element's alpha and blending.
    m_pSoftbody->SetColor(ui::PackColor(1.0f, 1.0f, 1.0f, m_Alpha));
    m_pSoftbody->SetAdditive(m_Additive);
    const math::Vec2 p = BodyOffset(viewOffset);
    m_pSoftbody->Render(math::Vec2(-p.x, -p.y), zoom);
}

void BGSoftbody::PreloadTextures()
{
    if (m_pSoftbody && m_pSoftbody->GetSprite().IsLoaded()) m_pSoftbody->GetSprite().Preload(false);
}

void BGSoftbody::DebugDraw(const math::Vec2& viewOffset, float zoom)
{
    BGElement::DebugDraw(viewOffset, zoom);
    if (!m_pSoftbody) return;
    const math::Vec2 p = BodyOffset(viewOffset);
    m_pSoftbody->DebugDraw(math::Vec2(-p.x, -p.y), zoom);
}

void BGSoftbody::Load(const LuaPlus::LuaObject& record)
{
    BGElement::Load(record);
    m_FileName = script::GetString(record, "Softbody", "");
    m_Alpha = m_InitialAlpha = script::GetFloat(record, "Alpha", 1.0f);
    m_Additive = m_InitialAdditive = script::GetBool(record, "Additive", false);
    // After the base Load, so that the size of a body that loads wins over the record's; if it
    // fails, the record's size stays.
    SetFile(m_FileName);
}

void BGSoftbody::Save(script::WriteLua& writer)
{
    BGElement::Save(writer);
    writer.WriteString("Softbody", m_FileName);
    writer.WriteFloat("Alpha", m_Alpha);
    writer.WriteInt("Additive", m_Additive ? 1 : 0);
}

void BGSoftbody::ResetState()
{
    m_Alpha = m_InitialAlpha;
    m_Additive = m_InitialAdditive;
    // A new body also drops whatever shape and motion the old one had, and sets the size again
    // after RestoreInitialState has put the loaded one back.
    SetFile(m_FileName);
}

void BGSoftbody::CopyFrom(const BGElement& other)
{
    BGElement::CopyFrom(other);
    // The body pointer is not shared, since both elements would delete it. An element of another
    // kind passes on its common fields only.
    if (const BGSoftbody* body = dynamic_cast<const BGSoftbody*>(&other)) m_FileName = body->m_FileName;
}

// ---------------------------------------------------------------- biped

BGBiped::BGBiped(BGScene* scene) : BGElement(scene)
{
    m_Kind = KIND_BIPED;
    m_Size = math::Vec2(0.1f, 0.1f);
}

BGBiped::~BGBiped() { delete m_pBiped; }

void BGBiped::SetFile(const std::string& name)
{
    m_FileName = name;
    if (name.empty()) return;
    delete m_pBiped;
    m_pBiped = new bones::BipedInstance();
    m_pBiped->SetAnimation(name, false);
    m_pBiped->LoadSprites();
    // An animation the manager does not know leaves the box empty rather
    // than whatever the corners held before.
    math::Vec2 first(0.0f, 0.0f), second(0.0f, 0.0f);
    // Corners of (-0.1, -0.2) and (0.1, 0.2) give a size of (0.2, 0.4) and, through RecalcRadius,
    // a radius of (0.1, 0.2).
    m_pBiped->GetBounds(first, second);
    m_Size = second - first;
    RecalcRadius();
}

void BGBiped::RecalcRadius() { m_Radius = m_Size * 0.5f; }

void BGBiped::Tick(float dt)
{
    if (m_pBiped) m_pBiped->Tick(dt);
    BGElement::Tick(dt);
}

void BGBiped::Render(const math::Vec2& viewOffset, float zoom)
{
    if (!m_pBiped) return;
    // The biped has a scale of its own, so the zoom goes there as well as into the position of its
    // centre.
    m_pBiped->m_Scale = zoom;
    m_pBiped->SetPosition(GetScreenPos(viewOffset, zoom));
    m_pBiped->Render(math::Vec2(0.0f, 0.0f));
}

void BGBiped::Load(const LuaPlus::LuaObject& record)
{
    BGElement::Load(record);
    m_FileName = script::GetString(record, "Biped", "");
    const bool flipped = script::GetBool(record, "Flipped", false);
    SetFile(m_FileName);
    // Has to follow SetFile, which makes a new biped and would lose a flip set earlier.
    if (m_pBiped) m_pBiped->SetFlipped(flipped);
}

void BGBiped::Save(script::WriteLua& writer)
{
    BGElement::Save(writer);
    writer.WriteString("Biped", m_FileName);
    // The flip is kept in the biped alone, so without one there is no value to write and Load
    // falls back to false.
    if (m_pBiped) writer.WriteInt("Flipped", m_pBiped->IsFlipped() ? 1 : 0);
}

void BGBiped::ReleaseTextures()
{
    if (m_pBiped) m_pBiped->ResetSprites();
}

void BGBiped::PreloadTextures()
{
    if (!m_pBiped) return;
    for (int32_t slot = 0; slot < m_pBiped->GetPartCount(); ++slot) {
        bones::BodyPartInstance* part = m_pBiped->GetPart(slot);
        // A slot may have no part, or a part whose sprite is not loaded; both are passed over.
        if (part && part->m_Sprite.IsLoaded()) part->m_Sprite.Preload(false);
    }
}

void BGBiped::ResetState()
{
    // Rewinds the animation and keeps the biped, unlike the soft body, which is rebuilt.
    if (m_pBiped) m_pBiped->SetTime(0.0f);
}

void BGBiped::CopyFrom(const BGElement& other)
{
    BGElement::CopyFrom(other);
    if (const BGBiped* biped = dynamic_cast<const BGBiped*>(&other)) m_FileName = biped->m_FileName;
}

// ---------------------------------------------------------------- particle system

BGPartSys::BGPartSys(BGScene* scene) : BGElement(scene)
{
    m_Kind = KIND_PARTSYS;
    m_Size = math::Vec2(0.1f, 0.1f);
}

BGPartSys::~BGPartSys() { ReleaseSystem(); }

void BGPartSys::ReleaseSystem()
{
    if (m_pSystem) part2d::Part2DCache::Instance().ReleaseSystem(m_pSystem);
    // Cleared so that a second release, as from SetFile followed by the destructor, does not
    // return the same system twice.
    m_pSystem = nullptr;
}

void BGPartSys::SetFile(const std::string& name)
{
    m_FileName = name;
    ReleaseSystem();
    m_pSystem = part2d::Part2DCache::Instance().GetSystem(name, 0, false);
}

void BGPartSys::Tick(float dt)
{
    if (m_pSystem) {
        m_pSystem->Tick(dt);
        m_pSystem->SetPosition(GetScreenPos(SceneView(m_pScene), SceneZoom(m_pScene)));
        // New particles come after the position update and spread over the rectangle given by the
        // element's position and size.
        m_pSystem->Generate(dt, m_Pos, m_Size);
        m_Radius = m_Size;
    }
    BGElement::Tick(dt);
}

void BGPartSys::Render(const math::Vec2& viewOffset, float zoom)
{
    if (!m_pSystem) return;
    // Tick placed the system for the scene's own view; the caller's view and zoom may differ, so
    // it is placed again.
    m_pSystem->SetPosition(GetScreenPos(viewOffset, zoom));
    m_pSystem->Render(viewOffset, zoom, math::Vec2(0.0f, 0.0f), math::Vec2(1.0f, 1.0f));
}

void BGPartSys::PreloadTextures()
{
    if (!m_pSystem) return;
    for (int i = 0; i < m_pSystem->GroupC(); ++i) {
        part2d::PartGroup* group = m_pSystem->GetGroup(static_cast<unsigned>(i));
        if (group && group->GetSprite().IsLoaded()) group->GetSprite().Preload(false);
    }
}

void BGPartSys::Load(const LuaPlus::LuaObject& record)
{
    BGElement::Load(record);
    m_FileName = script::GetString(record, "PartSys", "");
    SetFile(m_FileName);
}

void BGPartSys::Save(script::WriteLua& writer)
{
    BGElement::Save(writer);
    writer.WriteString("PartSys", m_FileName);
}

void BGPartSys::ResetState()
{
    // Removes the live particles but keeps the borrowed system, so nothing goes through the cache.
    if (m_pSystem) m_pSystem->ClearParticles();
}

void BGPartSys::CopyFrom(const BGElement& other)
{
    BGElement::CopyFrom(other);
    if (const BGPartSys* system = dynamic_cast<const BGPartSys*>(&other)) m_FileName = system->m_FileName;
}

}  // namespace background
