#pragma once
#include <string>
#include <vector>

#include "editor/game_base.h"
#include "luaplus/luaplus.h"
#include "math/vector.h"
#include "ui/ui_sprite.h"
#include "util/live_object.h"

struct lua_State;

namespace input {
struct KeyRecord;
}
namespace math {
class Spline2D;
}
namespace script {
class WriteLua;
}

namespace background {

class BGEditor;
class BGElement;
class BGPath;
class BGWaypoint;

// The scrolling 2D world a UI screen shows behind and in front of its
// panels: a grid of tiles that repeats without end, two lists of elements
// split at sort 0 (the back one drawn before the panels, the front one
// after), paths and waypoints, a view kept inside the scene's bounds, and
// the level editor while it is open. Positions are screen units; level
// files hold units of a 1024 x 768 screen, converted both ways.
class BGScene : public editor::GameBase, public util::LiveObject {
public:
    // The key that opens and closes the level editor (F2).
    static const int EDITOR_KEY = 113;
    // The screen that level files are measured on.
    static constexpr float REFERENCE_WIDTH = 1024.0f;
    static constexpr float REFERENCE_HEIGHT = 768.0f;
    // The most tiles a level file may ask for.
    static const int MAX_FILE_TILES = 65536;

    struct TileRecord {
        ui::UISprite m_Sprite;
        std::string m_ImageName;
        int m_X = 0;
        int m_Y = 0;
        int m_Orientation = 0;
    };

    BGScene();
    ~BGScene() override;

    // Writes the level file; false when it cannot be written.
    bool Save(const std::string& path) override;
    // Runs the level file; false, with an error naming it, when it cannot
    // be loaded: the scene then keeps its content. The file name is kept
    // either way.
    bool Load(const std::string& path) override;
    // Closes the editor and sends every element and tile animation back to
    // how it was loaded.
    virtual void Clear();

    // Input of the screen that owns the scene: the open level editor takes
    // it; the UI keeps the points it covers. F2 opens and closes the editor.
    virtual void OnMouseDown(int button, const math::Vec2& position);
    virtual void OnMouseUp(int button, const math::Vec2& position);
    virtual void OnMouseMove(const math::Vec2& from, const math::Vec2& to);
    virtual void OnMouseWheel(int direction, const math::Vec2& position);
    virtual void OnKeyDown(input::KeyRecord* key);
    virtual void OnKeyHeld(input::KeyRecord* key);

    void Tick(float dt);
    // The tiles and the back list, behind the UI panels.
    void RenderBackground(float zoom);
    // The front list, the open editor and its debug view, over the panels.
    void RenderForeground(float zoom);
    void DebugDraw(const math::Vec2& viewOffset, float zoom);

    // Scrolls when the mouse is within 0.02 of a screen edge, at 0.8
    // screen units a second; true.
    bool ScrollWithMouse(const math::Vec2& mouse, float dt);
    // The view position, kept between Min and Max - 1/zoom unless the
    // scene wraps.
    void SetScroll(const math::Vec2& position);

    BGEditor* GetEditor() const { return m_pEditor; }
    const math::Vec2& GetViewPos() const { return m_ViewPos; }
    float GetZoom() const { return m_Zoom; }
    bool IsWrapping() const { return m_Wrap; }
    const math::Vec2& GetWrapSize() const { return m_Max; }
    const math::Vec2& GetMin() const { return m_Min; }
    const math::Vec2& GetMax() const { return m_Max; }
    const std::string& GetFileName() const { return m_FileName; }

    // Tiles.
    // One tile of the image's own size in place of the grid.
    void SetBackground(const std::string& image);
    // A new grid keeping the tiles of the old one that still fit; Min and
    // Max become the grid's extent.
    void SetTiles(int columns, int rows, const math::Vec2& tileSize);
    // Ignored outside the grid.
    void SetTile(int x, int y, const std::string& image, int orientation);
    void ClearTiles();
    void UpdateBounds();
    void SetMax(const math::Vec2& position) { m_Max = position; }
    bool HasTiles() const { return m_HasTileArray; }
    int GetColumns() const { return m_Columns; }
    int GetRows() const { return m_Rows; }
    const math::Vec2& GetTileSize() const { return m_TileSize; }
    const std::string& GetBackgroundImage() const { return m_BackgroundImage; }
    TileRecord* GetTile(int x, int y);

    // Elements.
    void AddElement(BGElement* element);
    // Takes the element out of its list without deleting it.
    bool RemoveElement(BGElement* element);
    // Deletes the topmost pickable element holding the scene point.
    bool RemoveElementAt(const math::Vec2& point);
    // The topmost pickable element under a screen point.
    BGElement* PickElement(const math::Vec2& point) const;
    BGElement* FindElementByFile(const std::string& name) const;
    bool RemoveElementsUsingFile(const std::string& name);
    void ResetElements();
    // Deletes every element, path and waypoint and releases the tiles'
    // images; the grid, the bounds and the view stay.
    void RemoveAll();
    void UnloadTextures();
    // Makes the textures of the tiles and of every element without drawing
    // anything, so it may run outside a frame.
    void PreloadTextures();
    // Ticks everything once by 0.1 s, seen or not, so a new level shows
    // its first frames settled.
    void TickAll();
    // A new scene of clones of the elements over the rectangle, placed
    // relative to its second corner; the caller owns it.
    BGScene* CopyRegion(const math::Vec2& first, const math::Vec2& second) const;
    const std::vector<BGElement*>& GetBackElements() const { return m_BackElements; }
    const std::vector<BGElement*>& GetFrontElements() const { return m_FrontElements; }

    // Paths and waypoints.
    // An ID of -1 takes the next after the highest handed out.
    bool AddPath(const math::Spline2D& spline, int id);
    BGPath* FindPathByID(int id) const;
    BGPath* FindPathNear(const math::Vec2& point) const;
    bool RemovePathNear(const math::Vec2& point);
    // An ID below 0 takes the smallest free one of 1 to 254.
    BGWaypoint* AddWaypoint(const math::Vec2& position, int id);
    BGWaypoint* FindWaypointByID(int id) const;
    // The first waypoint hit; with remove it leaves the list and the caller
    // owns it.
    BGWaypoint* PickWaypoint(const math::Vec2& point, bool remove);
    const std::vector<BGPath*>& GetPaths() const { return m_Paths; }
    const std::vector<BGWaypoint*>& GetWaypoints() const { return m_Waypoints; }
    int GetLastPathID() const { return m_LastPathID; }

    // The level file's table.
    void WriteTable(script::WriteLua& writer);
    void ReadTable(const LuaPlus::LuaObject& table, bool withTiles);
    void LoadFromState(LuaPlus::LuaState* state, bool withTiles);

    // Level-file units to the scene's, and back. Back rounds to the six
    // decimals a level file holds, so a level read and saved again at any
    // screen size writes the same text.
    static math::Vec2 ConvertFromReference(const math::Vec2& position);
    static math::Vec2 ConvertToReference(const math::Vec2& position);

    // The script class "BGScene"; no start-up registers it, a game may.
    static void RegisterLua(lua_State* L);

    // A wrapping scene repeats every Max and does not clamp its view.
    bool m_Wrap = false;

private:
    BGScene(const BGScene&) = delete;
    BGScene& operator=(const BGScene&) = delete;

    // The open editor's part of the scene's frame.
    void DropBrush();
    // The element the editor's active brush is placing; a save leaves it out.
    BGElement* HeldElement() const;
    void CloseEditor();
    void OpenEditor();
    bool EditorHidesFront() const;
    void TickEditor(float dt);
    void RenderEditor();
    void SortList(std::vector<BGElement*>& list);
    BGElement* FindPickable(const math::Vec2& point) const;
    void RenderTiles();
    void ReadInfo(const LuaPlus::LuaObject& root, bool withTiles);
    void ReadPaths(const LuaPlus::LuaObject& root);
    void ReadWaypoints(const LuaPlus::LuaObject& root);

    math::Vec2 m_TileSize;
    int m_Columns = 9;
    int m_Rows = 9;
    std::vector<TileRecord> m_Tiles;
    bool m_HasTileArray = false;
    std::string m_BackgroundImage;
    math::Vec2 m_Min{0.0f, 0.0f};
    math::Vec2 m_Max{1.0f, 1.0f};
    std::vector<BGElement*> m_BackElements;
    std::vector<BGElement*> m_FrontElements;
    std::vector<BGPath*> m_Paths;
    std::vector<BGWaypoint*> m_Waypoints;
    BGEditor* m_pEditor = nullptr;
    int m_LastPathID = 0;
    math::Vec2 m_ViewPos{0.0f, 0.0f};
    float m_Zoom = 1.0f;
    int m_EditorKey = EDITOR_KEY;
    std::string m_FileName;
};

}  // namespace background
