/*
 * Makes the decals, particle systems, soft bodies and bipeds that the editor's brushes hold and
 * place. Each Create builds a brush and opens a panel for it, and a picked name arrives in OnPick,
 * which leads to CreateElement. There the new object gets its file and the mouse position, goes to
 * SetElement, which adds it to the scene, and is last moved by the base class's CreateElement.
 * Placing an element runs CreateElement again with m_Name, so a picked name must be stored there.
 */
#include "background/element_brushes.h"

#include "background/bg_decal.h"
#include "background/bg_editor.h"
#include "background/bg_effect_elements.h"
#include "background/bg_scene.h"
#include "bones/biped_instance.h"
#include "editor/sprite_selection_panel.h"
#include "editor/sprite_set_panel.h"
#include "util/engine_globals.h"

namespace background {

namespace {

const char* const DECAL_SPRITES = "decals/sprites2.lua";

// Plain and any unknown kind take the default. The caller owns the result until SetElement gives
// it to the brush.
BGDecal* MakeDecal(int kind, BGScene* scene)
{
    switch (kind) {
    case DecalBrush::TRANSIENT:
        return new BGPanDecal(scene);
    case DecalBrush::ROTATING:
        return new BGRotDecal(scene);
    case DecalBrush::BOBBING:
        return new BGBobDecal(scene);
    case DecalBrush::UV:
        return new BGUVDecal(scene);
    case DecalBrush::GLOW:
        return new BGGlowDecal(scene);
    default:
        return new BGDecal(scene);
    }
}

const char* AdditiveHint(bool additive) { return additive ? "[SHIFT] Toggle Non-Additive" : "[SHIFT] Toggle Additive"; }

}  // namespace

// Create reads the list when it opens the panel, so add files before the brush is made.
void AddDecalSpriteFile(const std::string& file) { util::AddExtraDecalSet(file); }

// ---------------------------------------------------------------------------
// Decals

editor::EditorBrush* DecalBrush::Create(editor::EditorMain* editor)
{
    DecalBrush* brush = new DecalBrush(static_cast<BGEditor*>(editor));
    editor::SpriteSetPanel* panel = editor->OpenSpriteSetPanel(brush, "Decals");
    panel->AddSpriteSetFile(DECAL_SPRITES, true);
    for (const std::string& file : util::g_ExtraDecalSets) panel->AddSpriteSetFile(file, false);
    return brush;
}

const char* DecalBrush::KindName(int kind)
{
    // Indexed by DecalKind, so the order must follow the enum. A number outside it gives an empty
    // text.
    static const char* const NAMES[KIND_COUNT] = {"Plain", "transient", "Rotating", "Bobbing", "UV", "GLOW"};
    return kind >= 0 && kind < KIND_COUNT ? NAMES[kind] : "";
}

// A virtual call in a constructor runs this class's own version. The members are already
// initialised, so a plain decal is held from the start.
DecalBrush::DecalBrush(BGEditor* editor) : ElementBrush(editor) { CreateElement(m_Name); }

void DecalBrush::CreateElement(const std::string& name)
{
    m_Name = name;
    // The old decal leaves the scene now and is deleted once the new one stands.
    BGElement* old = TakeElement();
    // The new decal follows the mouse again, even when the change came between the two clicks.
    m_MotionMode = false;
    BGDecal* decal = MakeDecal(m_Kind, GetScene());
    decal->SetFile(name);
    decal->m_Pos = GetWorldMouse();
    decal->m_StartPos = decal->m_Pos;
    // Motion, rotation, layer and blending live in the brush, so they outlast the decal that is
    // being replaced.
    decal->m_Dir = m_Motion;
    decal->m_Rotation = m_Rotation;
    decal->m_Sort = m_Layer;
    decal->m_Additive = m_Additive;
    // TakeElement left the held pointer null, so SetElement has nothing of its own to delete.
    delete old;
    SetElement(decal);
    m_Status = std::string("Decal Type [CTRL]: ") + KindName(m_Kind) + "\n" + AdditiveHint(m_Additive);
    ElementBrush::CreateElement(name);
}

void DecalBrush::OnCtrl()
{
    if (!m_pElement) return;
    // Wraps round: GLOW is 5, and (5 + 1) % 6 is 0, PLAIN.
    m_Kind = (m_Kind + 1) % KIND_COUNT;
    // Read before CreateElement deletes the old decal, so a size set by dragging survives the
    // change of kind.
    const math::Vec2 size = m_pElement->m_Size;
    CreateElement(m_Name);
    if (m_pElement) m_pElement->m_Size = size;
}

void DecalBrush::OnShift()
{
    m_Additive = !m_Additive;
    if (m_pElement) static_cast<BGDecal*>(m_pElement)->m_Additive = m_Additive;
}

void DecalBrush::OnDrag(const math::Vec2& delta)
{
    // A drag of 0.1 makes the decal 0.2 larger; the particle and soft-body brushes add the drag
    // once.
    if (m_pElement) m_pElement->m_Size += delta * 2.0f;
}

void DecalBrush::AlphaStep(float delta)
{
    ElementBrush::AlphaStep(delta);
    if (!m_pElement) return;
    BGDecal* decal = static_cast<BGDecal*>(m_pElement);
    decal->m_Alpha = m_Alpha;
    decal->Tick(0.0f);
}

// ---------------------------------------------------------------------------
// Particle systems

editor::EditorBrush* PartBrush::Create(editor::EditorMain* editor)
{
    PartBrush* brush = new PartBrush(static_cast<BGEditor*>(editor));
    editor->OpenSelectionPanel(brush, "Particles")->AddFiles("effects/*.p2d", false);
    return brush;
}

PartBrush::PartBrush(BGEditor* editor) : ElementBrush(editor) { CreateElement(m_Name); }

void PartBrush::CreateElement(const std::string& name)
{
    m_Status.clear();
    // Until a file is picked there is nothing to load; an element made from
    // no name would only fill the log with failed loads.
    if (name.empty()) {
        // Also deletes an element held from an earlier name. With none held, a left click places
        // nothing.
        SetElement(nullptr);
        return;
    }
    BGPartSys* system = new BGPartSys(GetScene());
    system->SetFile(name);
    system->m_Pos = GetWorldMouse();
    system->m_StartPos = system->m_Pos;
    SetElement(system);
    ElementBrush::CreateElement(name);
    m_Status.clear();
}

void PartBrush::OnDrag(const math::Vec2& delta)
{
    if (m_pElement) m_pElement->m_Size += delta;
}

void PartBrush::OnPick(const std::string& name)
{
    // CreateElement does not store the name here, and OnLeftUp makes the next element from m_Name.
    m_Name = name;
    CreateElement(name);
}

// ---------------------------------------------------------------------------
// Soft bodies

editor::EditorBrush* SoftbodyBrush::Create(editor::EditorMain* editor)
{
    SoftbodyBrush* brush = new SoftbodyBrush(static_cast<BGEditor*>(editor));
    editor->OpenSelectionPanel(brush, "Softbody")->AddFiles("effects/*.sbd", false);
    return brush;
}

SoftbodyBrush::SoftbodyBrush(BGEditor* editor) : ElementBrush(editor) { CreateElement(m_Name); }

void SoftbodyBrush::CreateElement(const std::string& name)
{
    // Set before the early return, so the hint shows with no file picked too.
    m_Status = AdditiveHint(m_Additive);
    // As with particle systems: no file, nothing to load.
    if (name.empty()) {
        SetElement(nullptr);
        return;
    }
    BGSoftbody* body = new BGSoftbody(GetScene());
    body->SetFile(name);
    body->m_Pos = GetWorldMouse();
    body->m_StartPos = body->m_Pos;
    body->m_Additive = m_Additive;
    SetElement(body);
    ElementBrush::CreateElement(name);
    m_Status = AdditiveHint(m_Additive);
}

void SoftbodyBrush::OnShift()
{
    m_Additive = !m_Additive;
    // With nothing held only the flag changes, and CreateElement gives it to the next body.
    if (m_pElement) static_cast<BGSoftbody*>(m_pElement)->m_Additive = m_Additive;
}

void SoftbodyBrush::OnDrag(const math::Vec2& delta)
{
    if (m_pElement) m_pElement->m_Size += delta;
}

void SoftbodyBrush::AlphaStep(float delta)
{
    ElementBrush::AlphaStep(delta);
    if (m_pElement) static_cast<BGSoftbody*>(m_pElement)->m_Alpha = m_Alpha;
}

void SoftbodyBrush::OnPick(const std::string& name)
{
    m_Name = name;
    CreateElement(name);
}

// ---------------------------------------------------------------------------
// Bipeds

editor::EditorBrush* BipedBrush::Create(editor::EditorMain* editor)
{
    BipedBrush* brush = new BipedBrush(static_cast<BGEditor*>(editor));
    editor->OpenSelectionPanel(brush, "Bipeds")->AddFiles("bganim/*.sbp", true);
    return brush;
}

BipedBrush::BipedBrush(BGEditor* editor) : ElementBrush(editor) { CreateElement(m_Name); }

void BipedBrush::CreateElement(const std::string& name)
{
    BGBiped* biped = new BGBiped(GetScene());
    biped->SetFile(name);
    biped->m_Pos = GetWorldMouse();
    biped->m_StartPos = biped->m_Pos;
    SetElement(biped);
    ElementBrush::CreateElement(name);
    // SetElement has deleted a biped still held, so m_pBiped must move to the new one before
    // OnCtrl can use it.
    m_pBiped = biped;
    m_Status = "[CTRL]: toggle Biped flipping";
}

void BipedBrush::OnCtrl()
{
    bones::BipedInstance* instance = m_pBiped ? m_pBiped->GetBiped() : nullptr;
    if (instance) instance->SetFlipped(!instance->IsFlipped());
}

void BipedBrush::OnPick(const std::string& name)
{
    m_Name = name;
    CreateElement(name);
}

}  // namespace background
