/*
 * Sets up the level editor for a background scene: it registers a brush for each kind of thing to
 * place, and erases what lies under a point. The general editor work is left to EditorMain, which
 * holds the current brush; this class asks it for that brush to learn which element is being
 * placed.
 */
#include "background/bg_editor.h"

#include "background/bg_element.h"
#include "background/bg_path.h"
#include "background/bg_scene.h"
#include "background/element_brush.h"
#include "background/element_brushes.h"
#include "background/scene_brushes.h"
#include "ui/ui_manager.h"

namespace background {

namespace {

const char* const LEVEL_HELP =
    "Editor Help [H]:\t\t\t\t\t\t\n"
    "(1) : Edit Decals\t\t\t\t\t\t\n"
    "(2) : Edit Background Tiles\t\t\t\n"
    "(3) : Edit Particles\t\t\t\t\t\n"
    "(4) : Edit BG animations\t\t\t\t\n"
    "(5) : \tEdit spline\t\t\t\t\t\t\n"
    "(6) : Edit Softbody Objects\t\t\t\n"
    "(W) : Edit Waypoint\t\t\t\t\t\n"
    "(U) : Toggle UI off\t\t\t\t\t\n"
    "(H) : Toggle Help text off\t\t\t\n"
    "(G) : Toggle Snap To Grid on/off\t\t\n"
    "(D) : Toggle Debug Draw on/off\t\t\n"
    "(F7) : Store prefab\t\t\t\t\t\n"
    "(F8) : Load Background\t\t\t\t\t\n"
    "(F9) : Save\t\t\t\t\t\t\t\n"
    "(F10) : Load\t\t\t\t\t\t\t\n";

}  // namespace

const char* BGEditor::HelpText() { return LEVEL_HELP; }

BGEditor::BGEditor(BGScene* scene) : EditorMain(scene), m_pScene(scene)
{
    SetHelpText(LEVEL_HELP);
    // The keys are written out again in LEVEL_HELP, so a changed key needs both places edited.
    RegisterBrush("Spline", '5', SplineBrush::Create);
    RegisterBrush("Waypoint", 'W', WayPointBrush::Create);
    RegisterBrush("Prefab", 118, PrefabSaveBrush::Create);
    RegisterBrush("Decal", '1', DecalBrush::Create);
    RegisterBrush("Background", '2', BackgroundBrush::Create);
    RegisterBrush("Part2D", '3', PartBrush::Create);
    RegisterBrush("Biped", '4', BipedBrush::Create);
    RegisterBrush("Softbody", '6', SoftbodyBrush::Create);
    SetAutosaveBase(AUTOSAVE_BASE);
}

BGEditor::~BGEditor()
{
    // Shows the UI again in case it was switched off during editing.
    ui::GetUIMan().SetRenderEnabled(true);
    // The brushes reach the scene through this editor: they go while it is
    // still a level editor, not in the frame's destructor.
    SetBrush(nullptr);
    DeletePanel();
}

BGElement* BGEditor::GetHeldElement() const
{
    // No brush and a brush of another kind both give null here, so callers need one test.
    const ElementBrush* brush = dynamic_cast<const ElementBrush*>(GetBrush());
    return brush ? brush->GetElement() : nullptr;
}

bool BGEditor::EraseAt(const math::Vec2& point)
{
    if (!m_pScene) return false;
    // Screen to world: with view offset (2, 1) and zoom 2, the point (0.5, 0.5) becomes (2.25,
    // 1.25).
    const math::Vec2 world = GetViewOffset() + point / GetZoom();
    // The element being placed stays out of reach of the erase.
    BGElement* held = GetHeldElement();
    // The old value is kept because the held element may already have been unpickable; it is put
    // back before any return, or the element would stay out of reach.
    const bool heldPickable = held && held->m_Pickable;
    if (held) held->m_Pickable = false;
    const bool removed = m_pScene->RemoveElementAt(world);
    if (held) held->m_Pickable = heldPickable;
    if (removed) return true;
    // Elements come first, then paths, then waypoints, and the first hit ends the call, so a
    // waypoint is tried only when no path is near.
    if (m_pScene->FindPathNear(world)) return true;
    if (BGWaypoint* waypoint = m_pScene->PickWaypoint(world, true)) {
        delete waypoint;
        return true;
    }
    return false;
}

}  // namespace background
