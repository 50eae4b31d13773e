/*
 * Draws the sprites placed in a background scene, still or moving. Setting an image name only
 * marks the decal as not loaded; the next DecalTick makes the sprite, so a tick must come between
 * a new name and its first draw. The moving kinds change their position, rotation or timer in Tick
 * and then call DecalTick. Those that sway, scroll or glow work out their look in Render from the
 * timer, leaving the stored position and texture coordinates as they were.
 */
#include "background/bg_decal.h"

#include <cmath>

#include "background/bg_scene.h"
#include "num/random.h"
#include "script/scripthelper.h"
#include "script/write_lua.h"
#include "ui/ui_widget.h"

namespace background {

BGDecal::BGDecal(BGScene* scene) : BGElement(scene)
{
    m_Kind = KIND_DECAL;
    m_Timer = static_cast<float>(num::RandomGenerator::Instance().RandomDouble() * 10.0);
}

BGDecal::~BGDecal() {}

void BGDecal::DecalTick(float dt)
{
    m_Sprite.Tick(dt);
    if (!m_Loaded) {
        m_Sprite.Create(m_ImageName, math::Vec2(0.0f, 0.0f), math::Vec2(1.0f, 1.0f), false);
        // Only a decal that does not keep its size takes the image's, and the radius is worked out
        // after that because the size may just have changed.
        if (!m_KeepSize) m_Sprite.GetFrameSize(m_Size, 1.0f);
        m_Sprite.SetAdditive(m_Additive);
        RecalcRadius();
        m_Loaded = true;
    }
    BGElement::Tick(dt);
}

void BGDecal::Tick(float dt) { DecalTick(dt); }

void BGDecal::DrawAt(const math::Vec2& centre, float zoom)
{
    m_Sprite.SetRect(centre, m_Size * zoom, m_Rotation, 1.0f, 0xFFFFFFFF);
    m_Sprite.SetAdditive(m_Additive);
    m_Sprite.SetColor(ui::PackColor(1.0f, 1.0f, 1.0f, m_Alpha));
    m_Sprite.RenderRotated();
}

void BGDecal::Render(const math::Vec2& viewOffset, float zoom) { DrawAt(GetScreenPos(viewOffset, zoom), zoom); }

void BGDecal::Load(const LuaPlus::LuaObject& record)
{
    m_ImageName = script::GetString(record, "SpriteImg", "");
    m_Additive = script::GetBool(record, "Additive", false);
    m_Alpha = script::GetFloat(record, "Alpha", 1.0f);
    SetFile(m_ImageName);
    BGElement::Load(record);
    // ResetState returns to these values, so they are taken once the record has been read.
    m_InitialAlpha = m_Alpha;
    m_InitialAdditive = m_Additive;
    m_KeepSize = true;
}

void BGDecal::Save(script::WriteLua& writer)
{
    BGElement::Save(writer);
    writer.WriteString("SpriteImg", m_ImageName);
    writer.WriteInt("Additive", m_Additive ? 1 : 0);
    writer.WriteFloat("Alpha", m_Alpha);
}

void BGDecal::ReleaseTextures() { m_Sprite.UnloadTexture(); }

void BGDecal::PreloadTextures()
{
    // A sprite not yet made is left alone; the next tick creates it.
    if (m_Sprite.IsLoaded()) m_Sprite.Preload(false);
}

void BGDecal::ResetState()
{
    m_Additive = m_InitialAdditive;
    m_Alpha = m_InitialAlpha;
}

// An empty text is found in any name, so it matches every decal.
bool BGDecal::UsesFile(const std::string& name) const { return m_ImageName.find(name) != std::string::npos; }

void BGDecal::CopyFrom(const BGElement& other)
{
    BGElement::CopyFrom(other);
    // Another kind of element passes on only its base part; this decal then keeps its own image
    // and blending.
    const BGDecal* decal = dynamic_cast<const BGDecal*>(&other);
    if (!decal) return;
    m_Additive = decal->m_Additive;
    m_ImageName = decal->m_ImageName;
    m_Timer = decal->m_Timer;
    m_Alpha = decal->m_Alpha;
    m_InitialAdditive = decal->m_InitialAdditive;
    m_InitialAlpha = decal->m_InitialAlpha;
    // Forces the sprite to be made again for the copied name, with the size taken from its image
    // at the next tick.
    m_Loaded = false;
    m_KeepSize = false;
}

void BGDecal::SetFile(const std::string& name)
{
    m_ImageName = name;
    m_Loaded = false;
}

BGPanDecal::BGPanDecal(BGScene* scene) : BGDecal(scene) { m_Kind = KIND_PANDECAL; }

void BGPanDecal::Tick(float dt)
{
    m_Pos += m_Dir * dt;
    const math::Vec2 view = m_pScene ? m_pScene->GetViewPos() : math::Vec2(0.0f, 0.0f);
    const float zoom = m_pScene ? m_pScene->GetZoom() : 1.0f;
    if (!IsOnScreen(view, zoom)) {
        // Back in across the view, on the line it started on.
        if (std::fabs(m_Dir.y) < std::fabs(m_Dir.x)) {
            // With the view at x 10 and a width of 2, a decal moving right returns at x 8 and one
            // moving left at x 11. The larger component of the direction picks the axis; a tie
            // counts as vertical.
            m_Pos.x = m_Dir.x > 0.0f ? view.x - m_Size.x : view.x + 1.0f;
            m_Pos.y = m_StartPos.y;
        } else {
            m_Pos.y = m_Dir.y > 0.0f ? view.y - m_Size.y : view.y + 1.0f;
            m_Pos.x = m_StartPos.x;
        }
    }
    DecalTick(dt);
}

BGRotDecal::BGRotDecal(BGScene* scene) : BGDecal(scene) { m_Kind = KIND_ROTDECAL; }

void BGRotDecal::Tick(float dt)
{
    // A direction of (0.1, 0.1) turns it 30 degrees in half a second; opposite components such as
    // (1, -1) cancel out.
    m_Rotation += (m_Dir.x + m_Dir.y) * dt * 300.0f;
    DecalTick(dt);
}

BGBobDecal::BGBobDecal(BGScene* scene) : BGDecal(scene) { m_Kind = KIND_BOBDECAL; }

void BGBobDecal::Tick(float dt)
{
    m_Timer += dt;
    DecalTick(dt);
}

void BGBobDecal::Render(const math::Vec2& viewOffset, float zoom)
{
    const float s = std::sin(m_Timer);
    // Only the drawn place sways; m_Pos stays put. With direction (1, 0) and zoom 2 the offset
    // reaches 0.2 either way.
    const math::Vec2 offset(s * m_Dir.x * 0.1f * zoom, s * m_Dir.y * 0.1f * zoom);
    DrawAt(GetScreenPos(viewOffset, zoom) + offset, zoom);
}

BGUVDecal::BGUVDecal(BGScene* scene) : BGDecal(scene) { m_Kind = KIND_UVDECAL; }

void BGUVDecal::Tick(float dt)
{
    m_Timer += dt;
    DecalTick(dt);
}

void BGUVDecal::Render(const math::Vec2& viewOffset, float zoom)
{
    // The shift comes from the whole timer, not from the last frame: direction (0.5, 0) at 3
    // seconds gives 3. The coordinates must therefore be put back after the draw, or the shifts
    // would add up.
    const math::Vec2 s = m_Dir * (2.0f * m_Timer);
    const math::Vec2 uv1 = m_Sprite.GetUV1(), uv2 = m_Sprite.GetUV2();
    m_Sprite.SetUV(uv1 + s, uv2 + s);
    BGDecal::Render(viewOffset, zoom);
    m_Sprite.SetUV(uv1, uv2);
}

BGGlowDecal::BGGlowDecal(BGScene* scene) : BGDecal(scene) { m_Kind = KIND_GLOWDECAL; }

void BGGlowDecal::Tick(float dt)
{
    m_Timer += dt;
    DecalTick(dt);
}

void BGGlowDecal::Render(const math::Vec2& viewOffset, float zoom)
{
    // One pulse takes about 4 seconds: the alpha is near 1 at timer 1 and near 0.5 at timer 3. It
    // replaces whatever alpha was loaded.
    m_Alpha = std::sin(m_Timer * 1.57f) * 0.25f + 0.75f;
    m_Sprite.SetRect(GetScreenPos(viewOffset, zoom), m_Size * zoom, m_Rotation, 1.0f, 0xFFFFFFFF);
    // Drawn here and not through DrawAt, which would set the blending back to m_Additive.
    m_Sprite.SetAdditive(true);
    m_Sprite.SetColor(ui::PackColor(1.0f, 1.0f, 1.0f, m_Alpha));
    m_Sprite.RenderRotated();
}

}  // namespace background
