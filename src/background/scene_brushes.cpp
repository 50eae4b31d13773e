/*
 * Lets the level editor change what belongs to the scene as a whole: paths, waypoints, a region
 * saved as a prefab, and the background. Each brush reads the mouse in world coordinates and works
 * on the scene it reaches through SceneOf, leaving out the scene change when that gives null.
 * Markers are drawn at (position - viewOffset) * zoom. Some state passes between calls: Render
 * sets the prefab's corners and clicks only fix them, and a spline lives in its brush until the
 * destructor gives it to the scene.
 */
#include "background/scene_brushes.h"

#include <cassert>

#include "background/bg_editor.h"
#include "background/bg_path.h"
#include "background/bg_scene.h"
#include "dd/dd_man.h"
#include "editor/editor_dialogs.h"
#include "editor/sprite_set_panel.h"
#include "graphics/graphics_util.h"

namespace background {

namespace {

const uint32_t WHITE = 0xFFFFFFFF;
const uint32_t RED = 0xFFFF0000;
const uint32_t MAGENTA = 0xFFFF00FF;
// A dialog answer this short is a cancelled dialog, not a path.
const size_t SHORTEST_PATH = 4;
const int NO_ID = -1;

// The scene of the level editor that made the brush.
BGScene* SceneOf(const editor::EditorBrush& brush)
{
    return brush.GetEditor() ? static_cast<BGEditor*>(brush.GetEditor())->GetScene() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Spline

editor::EditorBrush* SplineBrush::Create(editor::EditorMain* editor)
{
    return new SplineBrush(static_cast<BGEditor*>(editor));
}

SplineBrush::SplineBrush(BGEditor* editor) : EditorBrush(editor), m_Spline(SAMPLE_SPACING) {}

SplineBrush::~SplineBrush()
{
    // One point is no path.
    BGScene* scene = SceneOf(*this);
    // The path is filed only now, so the editor and its scene must outlive the brush.
    if (m_Spline.GetNodeC() > 1 && scene) scene->AddPath(m_Spline, NO_ID);
}

void SplineBrush::Render(const math::Vec2& viewOffset, float zoom)
{
    dd::DDMan& dd = dd::DDMan::Instance();
    dd.AddSpline2(m_Spline, 0.01f, WHITE, true, viewOffset);
    // A box of 10 pixels at zoom 1 around the mouse.
    const math::Vec2 centre = (GetWorldMouse() - viewOffset) * zoom;
    // Half the box as a share of the screen: at zoom 2 on a screen 1000 wide, 5 * 2 / 1000 = 0.01,
    // which is 10 pixels to each side.
    const math::Vec2 half(5.0f * zoom / static_cast<float>(g_ScreenW), 5.0f * zoom / static_cast<float>(g_ScreenH));
    dd.AddBox2D(centre - half, centre + half, RED, false);
}

void SplineBrush::Tick(float)
{
    if (m_Selected >= 0) FollowMouse();
}

// One click does one of three things: it drops the selected point where it is, selects an inner
// point under the mouse, or adds a point.
void SplineBrush::OnLeftUp()
{
    const math::Vec2 mouse = GetWorldMouse();
    const bool hadSelection = m_Selected >= 0;
    if (!hadSelection) {
        int found = -1;
        // The two ends cannot be selected: of 5 points only indexes 1 to 3 can, and a click on an
        // end adds a point.
        if (m_Spline.FindPoint(mouse, &found, 0.0f) && found > 0 && found < m_Spline.GetNodeC() - 1) {
            m_Selected = found;
            return;
        }
        m_Spline.AddPoint(mouse);
    }
    m_Selected = -1;
}

bool SplineBrush::OnRightUp(const math::Vec2&)
{
    int index = m_Selected;
    // Without a selection the point under the mouse is removed, the ends included; a miss gives
    // false.
    if (index < 0 && !m_Spline.FindPoint(GetWorldMouse(), &index, 0.0f)) return false;
    m_Spline.RemovePoint(index);
    // Removal shifts the later indexes, so the selection cannot be kept.
    m_Selected = -1;
    return true;
}

void SplineBrush::FollowMouse()
{
    const math::Vec2 mouse = GetWorldMouse();
    // An empty spline gets its first point here, or the index below would be -1.
    if (m_Spline.GetNodeC() == 0) m_Spline.AddPoint(mouse);
    const int index = m_Selected > 0 ? m_Selected : m_Spline.GetNodeC() - 1;
    m_Spline.SetPoint(index, mouse);
}

// ---------------------------------------------------------------------------
// Waypoints

editor::EditorBrush* WayPointBrush::Create(editor::EditorMain* editor)
{
    return new WayPointBrush(static_cast<BGEditor*>(editor));
}

WayPointBrush::WayPointBrush(BGEditor* editor) : EditorBrush(editor) { assert(editor && "pEditor"); }

void WayPointBrush::Render(const math::Vec2& viewOffset, float zoom)
{
    DrawWaypointMarker((GetWorldMouse() - viewOffset) * zoom, NO_ID);
}

void WayPointBrush::OnLeftUp()
{
    if (BGScene* scene = SceneOf(*this)) scene->AddWaypoint(GetWorldMouse(), NO_ID);
}

// PickWaypoint takes the waypoint out of the list and hands it over, so it is deleted here; a miss
// gives null, which delete ignores.
bool WayPointBrush::OnRightUp(const math::Vec2&)
{
    // Answered in every case: the frame's erase must not take an element
    // for a missed waypoint.
    if (BGScene* scene = SceneOf(*this)) delete scene->PickWaypoint(GetWorldMouse(), true);
    return true;
}

// ---------------------------------------------------------------------------
// Prefab

editor::EditorBrush* PrefabSaveBrush::Create(editor::EditorMain* editor)
{
    return new PrefabSaveBrush(static_cast<BGEditor*>(editor));
}

PrefabSaveBrush::PrefabSaveBrush(BGEditor* editor) : EditorBrush(editor), m_Second(0.0f, 0.0f), m_First(0.0f, 0.0f) {}

void PrefabSaveBrush::Render(const math::Vec2& viewOffset, float zoom)
{
    dd::DDMan& dd = dd::DDMan::Instance();
    // The first corner follows the mouse until a click sets m_FirstSet; after that the second one
    // does. A click stores no position itself.
    if (!m_FirstSet) {
        m_First = GetWorldMouse();
        const math::Vec2 mark(0.015f, 0.02f);
        dd.AddBox2D((m_First - mark - viewOffset) * zoom, (m_First + mark - viewOffset) * zoom, MAGENTA, false);
        return;
    }
    m_Second = GetWorldMouse();
    dd.AddBox2D((m_First - viewOffset) * zoom, (m_Second - viewOffset) * zoom, MAGENTA, false);
}

void PrefabSaveBrush::OnLeftUp()
{
    if (!m_FirstSet) {
        m_FirstSet = true;
        return;
    }
    const std::string name = editor::AskSaveFile("lua", "Save Prefab File", std::string());
    // Cancelled: the corners stay and the next click asks again.
    if (name.size() < SHORTEST_PATH) return;
    if (BGScene* scene = SceneOf(*this)) {
        // The region comes back as a scene of its own that belongs to the brush, so it is deleted
        // once saved.
        if (BGScene* prefab = scene->CopyRegion(m_First, m_Second)) {
            prefab->Save(name);
            delete prefab;
        }
    }
    m_Finished = true;
}

// ---------------------------------------------------------------------------
// Background

editor::EditorBrush* BackgroundBrush::Create(editor::EditorMain* editor)
{
    BackgroundBrush* brush = new BackgroundBrush(static_cast<BGEditor*>(editor));
    editor::SpriteSetPanel* panel = editor->OpenSpriteSetPanel(brush, "Backgrounds");
    panel->AddFiles("backgrounds/*.jpg", true);
    panel->AddFiles("backgrounds/*.png", false);
    panel->AddFiles("ui_img/*.jpg", false);
    panel->AddFiles("img/*.jpg", false);
    return brush;
}

BackgroundBrush::BackgroundBrush(BGEditor* editor) : EditorBrush(editor), m_ReplaceAll(true)
{
    SetImage(m_Name);
    // Leaves replace-all off and says so.
    OnCtrl();
}

// Shared by drawing, setting and clearing, so the preview marks the tile a click changes. With
// tiles 100 wide, a mouse at x = 250 gives column 2.
void BackgroundBrush::TileUnderMouse(int& column, int& row) const
{
    const math::Vec2 world = GetWorldMouse();
    const BGScene* scene = SceneOf(*this);
    const math::Vec2 tile = scene ? scene->GetTileSize() : math::Vec2(1.0f, 1.0f);
    // A scene without a tile size has only the tile at the origin.
    column = tile.x > 0.0f ? static_cast<int>(world.x / tile.x) : 0;
    row = tile.y > 0.0f ? static_cast<int>(world.y / tile.y) : 0;
}

void BackgroundBrush::Render(const math::Vec2& viewOffset, float zoom)
{
    const BGScene* scene = SceneOf(*this);
    if (!scene) return;
    int column = 0, row = 0;
    TileUnderMouse(column, row);
    const math::Vec2 tile = scene->GetTileSize();
    const math::Vec2 corner(static_cast<float>(column) * tile.x, static_cast<float>(row) * tile.y);
    const math::Vec2 screen = (corner - viewOffset) * zoom;
    math::Vec2 size(0.0f, 0.0f);
    m_Preview.GetFrameSize(size, 1.0f);
    size *= zoom;
    m_Preview.SetPos(screen);
    m_Preview.SetSize(size);
    m_Preview.Render();
    dd::DDMan::Instance().AddBox2D(screen, screen + size, WHITE, false);
}

void BackgroundBrush::OnLeftUp()
{
    BGScene* scene = SceneOf(*this);
    if (!scene) return;
    // Without tiles the picture is the whole background, and rotation and replace-all play no
    // part.
    if (!scene->HasTiles()) {
        scene->SetBackground(m_Name);
        return;
    }
    if (m_ReplaceAll) {
        for (int x = 0; x < scene->GetColumns(); ++x)
            for (int y = 0; y < scene->GetRows(); ++y) scene->SetTile(x, y, m_Name, m_TileRotation);
    }
    int column = 0, row = 0;
    TileUnderMouse(column, row);
    // Reached in both modes. After a full replacement it sets the tile under the mouse again to
    // the same picture.
    scene->SetTile(column, row, m_Name, m_TileRotation);
}

bool BackgroundBrush::OnRightUp(const math::Vec2&)
{
    BGScene* scene = SceneOf(*this);
    if (!scene) return false;
    if (!scene->HasTiles()) {
        scene->SetBackground(std::string());
        return true;
    }
    int column = 0, row = 0;
    TileUnderMouse(column, row);
    scene->SetTile(column, row, std::string(), 0);
    // The frame's erase may take an element there too.
    return false;
}

void BackgroundBrush::OnCtrl()
{
    m_ReplaceAll = !m_ReplaceAll;
    m_Status = m_ReplaceAll ? "Toggle [CTRL] to replace single tile" : "Toggle [CTRL] to replace all tiles";
}

void BackgroundBrush::Rotate(int n)
{
    // Only the sign of n counts: -90 is one step back. The four orientations wrap, 3 to 0 forwards
    // and 0 to 3 backwards.
    m_TileRotation += n < 0 ? -1 : 1;
    if (m_TileRotation > 3) m_TileRotation = 0;
    if (m_TileRotation < 0) m_TileRotation = 3;
    m_Preview.SetOrientation(m_TileRotation);
}

void BackgroundBrush::SetImage(const std::string& name)
{
    m_Name = name;
    m_Preview.Create(name, math::Vec2(0.0f, 0.0f), math::Vec2(1.0f, 1.0f), false);
}

void BackgroundBrush::OnPick(const std::string& name)
{
    if (BGScene* scene = SceneOf(*this)) {
        // A pick changes the scene at once, without a click. The tiles are cleared first, so the
        // one picture takes their place.
        scene->ClearTiles();
        scene->SetBackground(name);
    }
    SetImage(name);
}

}  // namespace background
