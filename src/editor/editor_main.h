#pragma once
#include <string>
#include <vector>

#include "editor/editor_brush.h"
#include "math/vector.h"
#include "num/named_set.h"

namespace input {
struct KeyRecord;
}

namespace editor {

class GameBase;
class PickerPanel;
class SpriteSetPanel;
class SpriteSelectionPanel;

// The frame of the in-game editors. It edits one document through its
// GameBase face and gives a derived editor a registry of brushes by name and
// key, one active brush fed with rendering, ticks and input, one optional
// picker panel, numbered autosave snapshots with undo and redo, the editor
// keys and a grid the mouse can snap to.
class EditorMain {
public:
    struct BrushEntry {
        std::string m_Name;
        int m_Key = 0;
        BrushCreator m_Creator = nullptr;
    };

    // The base name of the snapshots of a run until an editor sets its own.
    static constexpr const char* DEFAULT_AUTOSAVE_BASE = "auto";
    static constexpr const char* AUTOSAVE_FOLDER = "autosave";
    // Key codes the frame keeps for itself.
    static constexpr int KEY_SHIFT = 16;
    static constexpr int KEY_CTRL = 17;
    static constexpr int KEY_SPACE = 32;
    static constexpr int KEY_LEFT = 37;
    static constexpr int KEY_UP = 38;
    static constexpr int KEY_RIGHT = 39;
    static constexpr int KEY_DOWN = 40;
    static constexpr int KEY_INSERT = 45;
    static constexpr int KEY_DELETE = 46;
    static constexpr int KEY_D = 68;
    static constexpr int KEY_G = 71;
    static constexpr int KEY_H = 72;
    static constexpr int KEY_U = 85;
    static constexpr int KEY_V = 86;
    static constexpr int KEY_X = 88;
    static constexpr int KEY_Z = 90;
    static constexpr int KEY_F9 = 120;
    static constexpr int KEY_F10 = 121;

    // Writes the first snapshot: the document as it is when the editor opens.
    explicit EditorMain(GameBase* document);
    virtual ~EditorMain();

    virtual void Tick(float dt);
    virtual void Render(const math::Vec2& viewOffset, float zoom);
    virtual void OnKeyDown(input::KeyRecord* key);
    virtual void OnKeyHeld(input::KeyRecord* key);
    virtual void OnMouseMove(const math::Vec2& from, const math::Vec2& to);
    virtual void OnMouseDown(int button, const math::Vec2& position);
    virtual void OnMouseUp(int button, const math::Vec2& position);
    virtual void OnMouseWheel(int direction, const math::Vec2& position);
    // A right click the active brush did not take (or made without one).
    virtual bool OnRightClick(const math::Vec2& position) { return false; }
    // A left click made without an active brush.
    virtual bool OnLeftClick(const math::Vec2& position) { return false; }

    // Deletes the active brush, and the picker panel when it was opened for
    // that brush, and makes the given one (or none) active.
    void SetBrush(EditorBrush* brush);
    EditorBrush* GetBrush() const { return m_pBrush; }
    // A name already registered (letter case ignored) is kept as it is.
    void RegisterBrush(const std::string& name, int key, BrushCreator creator);
    EditorBrush* CreateBrush(const std::string& name);
    EditorBrush* FindBrushForKey(int key);
    int GetBrushCount() const { return m_Brushes.GetElementCount(); }
    const BrushEntry* GetBrushEntry(int index) const { return m_Brushes.GetElementByIndex(index); }

    // Snapshots, process-wide: editors opened later go on numbering.
    void Autosave();
    std::string GetAutosaveName() const;
    void Undo();
    void Redo();
    static int GetAutosaveIndex() { return m_AutosaveIndex; }
    static int GetAutosaveTop() { return m_AutosaveTop; }
    static const std::string& GetAutosaveBase() { return m_AutosaveBase; }
    // Starts the numbering again at 0 with the default base name, as at
    // program start; the files already written stay.
    static void ResetAutosaveHistory();

    // The open picker panel is replaced by a new one for the brush.
    SpriteSetPanel* OpenSpriteSetPanel(EditorBrush* brush, const std::string& title);
    SpriteSelectionPanel* OpenSelectionPanel(EditorBrush* brush, const std::string& title);
    PickerPanel* GetPanel() const { return m_pPanel; }
    bool IsPanelVisible() const;

    // Debug drawing is on and no picker panel covers the scene.
    bool IsDebugDraw() const;
    // The edited document; a derived editor gives it its own type.
    GameBase* GetScene() const { return m_pDocument; }
    const math::Vec2& GetMousePos() const { return m_MousePos; }
    bool IsGridSnap() const { return m_GridSnap; }
    bool IsHelpShown() const { return m_ShowHelp; }
    void SetHelpText(const std::string& text) { m_HelpText = text; }
    const std::string& GetHelpText() const { return m_HelpText; }
    float GetZoom() const { return m_Zoom; }
    const math::Vec2& GetViewOffset() const { return m_ViewOffset; }
    const std::string& GetFileExtension() const { return m_FileExtension; }

protected:
    static void SetAutosaveBase(const std::string& base) { m_AutosaveBase = base; }
    void DeletePanel();

    EditorBrush* m_pBrush = nullptr;
    GameBase* m_pDocument;
    math::Vec2 m_MousePos;
    bool m_GridSnap = false;
    math::Vec2 m_GridOrigin;
    math::Vec2 m_GridStep;
    std::string m_HelpText;
    bool m_ShowHelp = true;
    bool m_DebugDraw = true;
    PickerPanel* m_pPanel = nullptr;
    math::Vec2 m_ViewOffset;
    // 1 until the first render, so a brush made before it has a sound mouse.
    float m_Zoom = 1.0f;
    num::NamedSet<BrushEntry*> m_Brushes;
    std::string m_FileExtension;

    static int m_AutosaveIndex;
    static int m_AutosaveTop;
    static std::string m_AutosaveBase;

private:
    EditorMain(const EditorMain&) = delete;
    EditorMain& operator=(const EditorMain&) = delete;

    // The file each snapshot number was written to: the base name may
    // change between snapshots, and undo must read what was written.
    static std::vector<std::string>& SnapshotFiles();
    std::string SnapshotFile(int index) const;
    void LoadSnapshot(int index);
    void SaveDialog();
    void LoadDialog();
};

}  // namespace editor
