/*
 * Runs the in-game editor: keys and mouse events become calls on the active brush, the picker
 * panel and the document, and undo works by reloading numbered snapshot files. The editor owns at
 * most one brush and one panel, and replacing either deletes the old one. Render stores the view
 * offset and zoom that mouse handling and brushes read later, so input between frames works with
 * the last view drawn. The snapshot history is static and therefore shared by successive editors.
 */
#include "editor/editor_main.h"

#include <cstdio>

#include "editor/editor_dialogs.h"
#include "editor/game_base.h"
#include "editor/sprite_selection_panel.h"
#include "editor/sprite_set_panel.h"
#include "font/font_manager.h"
#include "input/keyboard.h"
#include "ui/ui_manager.h"
#include "util/file_io.h"
#include "util/frame_timer.h"

namespace editor {

namespace {

// Fixed text, shown while no brush is active. It is not tied to the registered brushes, so a
// changed key has to be changed here too.
const char* const DEFAULT_HELP =
    "Editor Help [H]:\t\t\t\t\t\t\n"
    "(C): Build continuous barrier\t\t\t\n"
    "(B): Build discreet barrier\t\t\t\n"
    "(P): Place platforms\t\t\t\t\t\n"
    "(W): Place Waypoint\t\t\t\t\t\n"
    "(S): Place Startpoint\t\t\t\t\t\n"
    "\n"
    "\n"
    "(1): Place ingame decals\t\t\t\t\n"
    "(3): Place AI\t\t\t\t\t\t\t\n"
    "(4): Place Animations\t\t\t\t\t\n"
    "(5): Place FG decals\t\t\t\t\t\n"
    "(6): Place FG animatinos\t\t\t\t\n"
    "(9): Place Action Bubbles\t\t\t\t\n"
    "(0): Place Interactive Objects\t\n"
    "(F9): Save\t\t\t\t\t\t\t\t\n"
    "(F10): Load\t\t\t\t\t\t\t\n";

// A dialog answer this short is a cancelled dialog, not a path.
const size_t SHORTEST_PATH = 4;

const int BUTTON_LEFT = 0;
const int BUTTON_RIGHT = 1;

// Truncated toward zero, as the grid has always counted its cells.
int CellOf(float value) { return static_cast<int>(value); }

}  // namespace

// After an autosave this is the slot the next snapshot will take; after an undo or redo it is the
// snapshot just loaded. m_AutosaveTop is one past the newest snapshot that Redo may reach.
int EditorMain::m_AutosaveIndex = 0;
int EditorMain::m_AutosaveTop = 0;
std::string EditorMain::m_AutosaveBase = EditorMain::DEFAULT_AUTOSAVE_BASE;

EditorMain::EditorMain(GameBase* document)
    : m_pDocument(document),
      m_MousePos(0.0f, 0.0f),
      m_GridOrigin(0.0f, 0.0f),
      m_GridStep(0.0125f, 0.016666668f),
      m_HelpText(DEFAULT_HELP),
      m_ViewOffset(0.0f, 0.0f),
      m_Brushes(true, true),
      m_FileExtension("lua")
{
    // The index and top are left alone, so a new editor appends to the existing history. The
    // snapshot taken here gives Undo a state from before the first edit.
    m_AutosaveBase = DEFAULT_AUTOSAVE_BASE;
    Autosave();
}

// The document is not deleted: the editor only points to it.
EditorMain::~EditorMain()
{
    delete m_pBrush;
    m_pBrush = nullptr;
    DeletePanel();
}

// ---------------------------------------------------------------------------
// Brushes

void EditorMain::SetBrush(EditorBrush* brush)
{
    // The panel keeps a pointer to its brush, so it goes first. A panel of another brush stays: a
    // creator may already have opened one for the incoming brush. That brush must not be the
    // current one, which is deleted before the pointer is replaced.
    if (m_pBrush && m_pPanel && m_pPanel->GetBrush() == m_pBrush) DeletePanel();
    delete m_pBrush;
    m_pBrush = brush;
}

void EditorMain::RegisterBrush(const std::string& name, int key, BrushCreator creator)
{
    // The first registration of a name wins; later ones are ignored.
    if (m_Brushes.ElementExists(name)) return;
    BrushEntry* entry = new BrushEntry;
    entry->m_Name = name;
    entry->m_Key = key;
    entry->m_Creator = creator;
    m_Brushes.AddElement(name, entry);
}

// Gives null for an unknown name or an entry without a creator. The new brush is not made active
// here, so the caller holds it until it is passed to SetBrush.
EditorBrush* EditorMain::CreateBrush(const std::string& name)
{
    const BrushEntry* entry = m_Brushes.GetElement(name);
    if (!entry || !entry->m_Creator) return nullptr;
    EditorBrush* brush = entry->m_Creator(this);
    if (brush) brush->SetName(entry->m_Name);
    return brush;
}

EditorBrush* EditorMain::FindBrushForKey(int key)
{
    // Entries are tried in index order and the first with this key decides, even if its creator
    // returns null.
    for (int i = 0; i < m_Brushes.GetElementCount(); ++i) {
        const BrushEntry* entry = m_Brushes.GetElementByIndex(i);
        if (!entry->m_Creator || entry->m_Key != key) continue;
        EditorBrush* brush = entry->m_Creator(this);
        if (brush) brush->SetName(entry->m_Name);
        return brush;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Snapshots

std::vector<std::string>& EditorMain::SnapshotFiles()
{
    // Being local to the function, the list is constructed on first use and does not depend on the
    // initialisation order of other statics.
    static std::vector<std::string> files;
    return files;
}

void EditorMain::ResetAutosaveHistory()
{
    m_AutosaveIndex = 0;
    m_AutosaveTop = 0;
    m_AutosaveBase = DEFAULT_AUTOSAVE_BASE;
    SnapshotFiles().clear();
}

std::string EditorMain::GetAutosaveName() const
{
    char name[512];
    // Index 7 ends the name in "_007"; from 1000 on the number simply grows wider.
    std::snprintf(name, sizeof(name), "%s/%s_%03i", AUTOSAVE_FOLDER, m_AutosaveBase.c_str(), m_AutosaveIndex);
    return name;
}

std::string EditorMain::SnapshotFile(int index) const
{
    const std::vector<std::string>& files = SnapshotFiles();
    // The name recorded at saving time wins over one rebuilt from the current base, which may have
    // been reset since. The fallback uses m_AutosaveIndex, not the argument; Undo and Redo pass
    // that same value.
    if (index >= 0 && index < static_cast<int>(files.size()) && !files[index].empty()) return files[index];
    return GetAutosaveName();
}

void EditorMain::Autosave()
{
    util::CreateDirectory(AUTOSAVE_FOLDER);
    const std::string name = GetAutosaveName();
    std::vector<std::string>& files = SnapshotFiles();
    // The list grows only when the slot is new. After an undo the slot already exists and its
    // entry is overwritten.
    if (static_cast<int>(files.size()) <= m_AutosaveIndex) files.resize(static_cast<size_t>(m_AutosaveIndex) + 1);
    files[static_cast<size_t>(m_AutosaveIndex)] = name;
    // A snapshot that cannot be written is lost; the writer says why.
    if (m_pDocument) m_pDocument->Save(name);
    ++m_AutosaveIndex;
    // Saving after an undo cuts off the redo branch. With snapshots 0 to 4 the index is 5; two
    // undos bring it to 3; the next save rewrites slot 3 and sets index and top to 4, so the old
    // snapshot 4 is out of Redo's reach.
    m_AutosaveTop = m_AutosaveIndex;
}

void EditorMain::LoadSnapshot(int index)
{
    if (m_pDocument) m_pDocument->Load(SnapshotFile(index));
}

void EditorMain::Undo()
{
    // Slot 0 is the oldest snapshot, so there is nothing before it to load.
    if (m_AutosaveIndex < 1) return;
    --m_AutosaveIndex;
    LoadSnapshot(m_AutosaveIndex);
}

void EditorMain::Redo()
{
    // The newest snapshot is top - 1. With top 3, index 1 moves on to 2, while index 2 stays where
    // it is.
    if (m_AutosaveIndex >= m_AutosaveTop - 1) return;
    ++m_AutosaveIndex;
    LoadSnapshot(m_AutosaveIndex);
}

// ---------------------------------------------------------------------------
// Picker panels

void EditorMain::DeletePanel()
{
    delete m_pPanel;
    m_pPanel = nullptr;
}

SpriteSetPanel* EditorMain::OpenSpriteSetPanel(EditorBrush* brush, const std::string& title)
{
    // The old panel is deleted before the new one is built, so two never exist together.
    DeletePanel();
    SpriteSetPanel* panel = new SpriteSetPanel(brush, title);
    panel->Show(true);
    m_pPanel = panel;
    return panel;
}

SpriteSelectionPanel* EditorMain::OpenSelectionPanel(EditorBrush* brush, const std::string& title)
{
    DeletePanel();
    SpriteSelectionPanel* panel = new SpriteSelectionPanel(brush, title);
    panel->Show(true);
    m_pPanel = panel;
    return panel;
}

bool EditorMain::IsPanelVisible() const { return m_pPanel && m_pPanel->IsVisible(); }

// An open panel only suppresses debug drawing; the switch itself keeps its value and takes effect
// again once the panel is hidden.
bool EditorMain::IsDebugDraw() const { return m_DebugDraw && !IsPanelVisible(); }

// ---------------------------------------------------------------------------
// Frame

void EditorMain::Tick(float dt)
{
    if (m_pBrush) {
        m_pBrush->Tick(dt);
        // The flag is read after the tick, so a brush can finish itself during it. SetBrush may
        // delete the brush's panel as well, which is why m_pPanel is tested only after this.
        if (m_pBrush->IsFinished()) SetBrush(nullptr);
    }
    if (m_pPanel) m_pPanel->Tick(dt);
}

void EditorMain::Render(const math::Vec2& viewOffset, float zoom)
{
    // The panel covers the scene: the brush and the texts wait for it.
    if (IsPanelVisible()) return;
    // Stored before the brush renders, so a brush that asks for the offset, zoom or world mouse
    // while drawing gets this frame's view.
    m_ViewOffset = viewOffset;
    m_Zoom = zoom;
    if (m_pBrush) m_pBrush->Render(viewOffset, zoom);
    // This switch hides the brush status as well as the help text.
    if (!m_ShowHelp) return;
    // Help and status texts are printed as they stand, never as a format.
    if (m_pBrush)
        FontManager::Instance().Printf(math::Vec2(0.5f, 0.1f), "%s", m_pBrush->GetStatus().c_str());
    else
        FontManager::Instance().Printf(math::Vec2(0.01f, 0.1f), "%s", m_HelpText.c_str());
}

// ---------------------------------------------------------------------------
// Keys

void EditorMain::SaveDialog()
{
    const std::string path = AskSaveFile(m_FileExtension, "Save level File", std::string());
    if (path.size() < SHORTEST_PATH || !m_pDocument) return;
    m_pDocument->Save(path);
}

void EditorMain::LoadDialog()
{
    const std::string path = AskOpenFile(m_FileExtension, "Load level File", std::string());
    if (path.size() < SHORTEST_PATH || !m_pDocument) return;
    // BeforeLoad has to come ahead of Load. It runs for a file chosen here, but not for the
    // snapshots loaded by Undo and Redo.
    m_pDocument->BeforeLoad();
    m_pDocument->Load(path);
}

void EditorMain::OnKeyDown(input::KeyRecord* key)
{
    if (!key) return;
    const int code = key->code;
    // Undo and redo only without a brush: with one, Ctrl+key may be a
    // brush's own key.
    if (!m_pBrush && input::IsCtrlDown()) {
        if (code == KEY_X) {
            Redo();
            return;
        }
        if (code == KEY_Z) {
            Undo();
            return;
        }
    }
    switch (code) {
    case KEY_SHIFT:
        if (m_pBrush) m_pBrush->OnShift();
        break;
    case KEY_CTRL:
        if (m_pBrush) m_pBrush->OnCtrl();
        break;
    case KEY_SPACE:
        // SetBrush alone would drop only a panel belonging to the current brush; this closes
        // whichever one is open.
        DeletePanel();
        SetBrush(nullptr);
        break;
    case KEY_D:
        m_DebugDraw = !m_DebugDraw;
        break;
    case KEY_G:
        m_GridSnap = !m_GridSnap;
        break;
    case KEY_H:
        m_ShowHelp = !m_ShowHelp;
        break;
    case KEY_U: {
        ui::UIManager& manager = ui::GetUIMan();
        manager.SetRenderEnabled(!manager.IsRenderEnabled());
        break;
    }
    case KEY_V:
        if (m_pPanel) m_pPanel->ToggleVisible();
        break;
    case KEY_F9:
        SaveDialog();
        break;
    case KEY_F10:
        LoadDialog();
        break;
    default:
        // A key without a brush leaves the current one active. The cases above take precedence, so
        // a brush registered on KEY_G, for example, is not reached by that key.
        if (EditorBrush* brush = FindBrushForKey(code)) SetBrush(brush);
        break;
    }
}

void EditorMain::OnKeyHeld(input::KeyRecord* key)
{
    if (!key || !m_pBrush) return;
    const float delta = util::FrameTimer::Instance().GetDelta();
    switch (key->code) {
    case KEY_LEFT:
        m_pBrush->Rotate(-1);
        break;
    case KEY_RIGHT:
        m_pBrush->Rotate(1);
        break;
    case KEY_UP:
        m_pBrush->LayerStep(-1);
        break;
    case KEY_DOWN:
        m_pBrush->LayerStep(1);
        break;
    case KEY_INSERT:
        // Scaled by the frame time, so the fade speed does not depend on the frame rate: the full
        // range takes 5 time units. The arrow keys instead step by one on each call.
        m_pBrush->AlphaStep(0.2f * delta);
        break;
    case KEY_DELETE:
        m_pBrush->AlphaStep(-0.2f * delta);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Mouse

void EditorMain::OnMouseMove(const math::Vec2& from, const math::Vec2& to)
{
    math::Vec2 p = to;
    if (m_GridSnap) {
        // The grid lies in the world, so it stays put while the view scrolls.
        const math::Vec2 w = p + m_ViewOffset;
        // The point snaps to a grid line, not to the nearest one. With origin 0, step 0.0125,
        // offset 0.005 and mouse x 0.03, the world x 0.035 is 2.8 cells, cut to 2, and the result
        // is 0.025 - 0.005 = 0.02. Both grid steps must be non-zero.
        const int i = CellOf((w.x - m_GridOrigin.x) / m_GridStep.x);
        const int j = CellOf((w.y - m_GridOrigin.y) / m_GridStep.y);
        p = math::Vec2(i * m_GridStep.x + m_GridOrigin.x - m_ViewOffset.x,
                       j * m_GridStep.y + m_GridOrigin.y - m_ViewOffset.y);
    }
    m_MousePos = p;
    // The drag uses the raw positions, so small movements inside one grid cell still reach the
    // brush.
    if (m_pBrush && input::IsShiftDown()) m_pBrush->OnDrag(to - from);
}

void EditorMain::OnMouseDown(int button, const math::Vec2& position)
{
    m_MousePos = position;
    if (button != BUTTON_LEFT || IsPanelVisible()) return;
    if (m_pBrush) m_pBrush->OnLeftDown();
}

void EditorMain::OnMouseUp(int button, const math::Vec2& position)
{
    m_MousePos = position;
    // This comes before the autosave, so clicks on the interface add nothing to the undo history.
    if (ui::GetUIMan().CapturesPoint(position)) return;
    if (button == BUTTON_RIGHT) {
        // The snapshot holds the document as it was before this click acts.
        Autosave();
        // A brush that returns true has used up the click; otherwise the editor's own right-click
        // handler runs too.
        if (m_pBrush && m_pBrush->OnRightUp(position)) return;
        OnRightClick(position);
    } else if (button == BUTTON_LEFT) {
        if (IsPanelVisible()) return;
        if (m_pBrush)
            m_pBrush->OnLeftUp();
        else
            OnLeftClick(position);
    }
}

void EditorMain::OnMouseWheel(int direction, const math::Vec2& position)
{
    if (IsPanelVisible()) {
        // The sign is turned round: a wheel step of 1 scrolls the panel by -1.
        m_pPanel->Scroll(-direction);
        return;
    }
    // One wheel step turns the brush by 5, against 1 for each arrow key call.
    if (m_pBrush) m_pBrush->Rotate(5 * direction);
}

}  // namespace editor
