/*
 * Holds one background scene: a grid of image tiles, elements behind and in front of the game,
 * paths, waypoints and the view onto them. A frame goes through Tick, RenderBackground and
 * RenderForeground, which share the view position and the zoom; the render calls store the zoom
 * that later ticks use for culling and scrolling. Elements lie in two lists, split by the sign of
 * their sort and ordered by it, so drawing runs from far to near and picking runs the other way.
 * The scene deletes the elements, paths and waypoints left in its lists.
 */
#include "background/bg_scene.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "background/bg_element.h"
#include "background/bg_path.h"
#include "graphics/graphics_util.h"

namespace background {

namespace {
// Width of the strip along each screen edge that scrolls, as a fraction of the screen.
const float SCROLL_EDGE = 0.02f;
const float SCROLL_SPEED = 0.8f;
const float TILE_PIXELS = 512.0f;

// For lists that own their items; clearing afterwards keeps the deleted pointers from being used
// again.
template <class T>
void DeleteAll(std::vector<T*>& list)
{
    for (T* item : list) delete item;
    list.clear();
}
}  // namespace

BGScene::BGScene() : util::LiveObject("scene"), m_TileSize(TILE_PIXELS * g_InvScreenW, TILE_PIXELS * g_InvScreenH) {}

BGScene::~BGScene()
{
    // Comes first because it lets go of the brush before the elements are deleted.
    RemoveAll();
    m_Tiles.clear();
    m_HasTileArray = false;
    CloseEditor();
}

math::Vec2 BGScene::ConvertFromReference(const math::Vec2& position)
{
    // An unset screen size of 0 falls back to the reference size, making the factor 1. A screen
    // twice as wide as the reference gives 0.5, so an image of fixed pixel size and its position
    // shrink alike.
    const double w = g_ScreenW ? static_cast<double>(g_ScreenW) : REFERENCE_WIDTH;
    const double h = g_ScreenH ? static_cast<double>(g_ScreenH) : REFERENCE_HEIGHT;
    return math::Vec2(static_cast<float>(position.x * (REFERENCE_WIDTH / w)),
                      static_cast<float>(position.y * (REFERENCE_HEIGHT / h)));
}

math::Vec2 BGScene::ConvertToReference(const math::Vec2& position)
{
    const double w = g_ScreenW ? static_cast<double>(g_ScreenW) : REFERENCE_WIDTH;
    const double h = g_ScreenH ? static_cast<double>(g_ScreenH) : REFERENCE_HEIGHT;
    // Rounded in double before the float: the conversion there and back
    // moves a value by a few units in its last place, which six decimals
    // do not show.
    const double x = std::round(position.x * (w / REFERENCE_WIDTH) * 1e6) / 1e6;
    const double y = std::round(position.y * (h / REFERENCE_HEIGHT) * 1e6) / 1e6;
    // Values that are not finite or are very large skip the rounding and are converted directly.
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e9 || std::fabs(y) > 1e9)
        return math::Vec2(static_cast<float>(position.x * (w / REFERENCE_WIDTH)),
                          static_cast<float>(position.y * (h / REFERENCE_HEIGHT)));
    return math::Vec2(static_cast<float>(x), static_cast<float>(y));
}

// Returns the scene to its loaded state without removing anything: the editor closes, tile
// animations rewind and elements get their loaded values back.
void BGScene::Clear()
{
    CloseEditor();
    for (TileRecord& tile : m_Tiles) tile.m_Sprite.SetTime(0.0f);
    ResetElements();
}

// ---------------------------------------------------------------- frame

void BGScene::Tick(float dt)
{
    // Min or Max may have changed since the view was last placed.
    SetScroll(m_ViewPos);
    for (TileRecord& tile : m_Tiles) tile.m_Sprite.Tick(dt);
    // Elements out of view stand still until they come back. An element's Tick must not add to or
    // remove from these lists, as that would invalidate the running loop.
    for (BGElement* element : m_BackElements)
        if (element->IsOnScreen(m_ViewPos, m_Zoom)) element->Tick(dt);
    for (BGElement* element : m_FrontElements)
        if (element->IsOnScreen(m_ViewPos, m_Zoom)) element->Tick(dt);
    // After both loops, so edits to the lists cannot disturb them.
    TickEditor(dt);
}

void BGScene::RenderTiles()
{
    if (!m_HasTileArray || m_Columns <= 0 || m_Rows <= 0) return;
    // The index computed below is not checked again, so the array must match the grid exactly.
    if (m_Tiles.size() != static_cast<size_t>(m_Columns) * static_cast<size_t>(m_Rows)) return;
    // A grid set from code with a degenerate tile would make the loop below
    // unbounded; files are checked when read.
    if (!(m_TileSize.x * g_ScreenW >= 0.999f && m_TileSize.y * g_ScreenH >= 0.999f)) return;
    // The tile at the view's corner and the number of tiles in a screen bound the search, and the
    // test inside drops those out of sight. With tiles of 0.5, a view at 0.75 and zoom 1, sx is 1
    // and nx is 3: columns -2 to 5 are tried, and 1, 2 and 3 are drawn, the first at -0.25.
    const int sx = static_cast<int>(m_ViewPos.x / m_TileSize.x);
    const int sy = static_cast<int>(m_ViewPos.y / m_TileSize.y);
    const int nx = static_cast<int>(1.0f / m_TileSize.x) + 1;
    const int ny = static_cast<int>(1.0f / m_TileSize.y) + 1;
    for (int i = sx - nx; i <= sx + nx + 1; ++i) {
        for (int j = sy - ny; j <= sy + ny; ++j) {
            const float left = i * m_TileSize.x, top = j * m_TileSize.y;
            if ((left - m_ViewPos.x) * m_Zoom >= 1.0f || (top - m_ViewPos.y) * m_Zoom >= 1.0f ||
                (left + m_TileSize.x - m_ViewPos.x) * m_Zoom <= 0.0f ||
                (top + m_TileSize.y - m_ViewPos.y) * m_Zoom <= 0.0f)
                continue;
            // The grid repeats without end in every direction.
            const int column = std::abs(i) % m_Columns, row = std::abs(j) % m_Rows;
            TileRecord& tile = m_Tiles[static_cast<size_t>(row * m_Columns + column)];
            // One tile may be drawn at several places in a frame when the grid repeats, so its
            // position and size are set right before each draw.
            tile.m_Sprite.SetPos((math::Vec2(left, top) - m_ViewPos) * m_Zoom);
            tile.m_Sprite.SetSize(m_TileSize * m_Zoom);
            tile.m_Sprite.Render();
        }
    }
}

void BGScene::RenderBackground(float zoom)
{
    // Kept for Tick and SetScroll, which are not given a zoom.
    m_Zoom = zoom;
    RenderTiles();
    for (BGElement* element : m_BackElements)
        if (element->IsOnScreen(m_ViewPos, m_Zoom)) element->Render(m_ViewPos, m_Zoom);
}

void BGScene::RenderForeground(float zoom)
{
    m_Zoom = zoom;
    // The editor can hide the front elements, but is itself drawn in either case, on top of them.
    if (!EditorHidesFront()) {
        for (BGElement* element : m_FrontElements)
            if (element->IsOnScreen(m_ViewPos, m_Zoom)) element->Render(m_ViewPos, m_Zoom);
    }
    RenderEditor();
}

void BGScene::DebugDraw(const math::Vec2& viewOffset, float zoom)
{
    // No culling here: elements, paths and waypoints out of view are passed on as well.
    for (BGElement* element : m_FrontElements) element->DebugDraw(viewOffset, zoom);
    for (BGElement* element : m_BackElements) element->DebugDraw(viewOffset, zoom);
    for (BGPath* path : m_Paths) path->DebugDraw(viewOffset, zoom);
    for (BGWaypoint* waypoint : m_Waypoints) waypoint->DebugDraw(viewOffset, zoom);
}

bool BGScene::ScrollWithMouse(const math::Vec2& mouse, float dt)
{
    // Scaled by dt, so the speed does not depend on the frame rate: a dt of 0.5 moves the view by
    // 0.4.
    const float step = SCROLL_SPEED * dt;
    if (mouse.x < SCROLL_EDGE)
        SetScroll(math::Vec2(m_ViewPos.x - step, m_ViewPos.y));
    else if (mouse.x > 1.0f - SCROLL_EDGE)
        SetScroll(math::Vec2(m_ViewPos.x + step, m_ViewPos.y));
    // Tested apart from the horizontal axis, so a corner scrolls diagonally. It reads the view
    // again, which the first SetScroll may have moved and limited.
    if (mouse.y < SCROLL_EDGE)
        SetScroll(math::Vec2(m_ViewPos.x, m_ViewPos.y - step));
    else if (mouse.y > 1.0f - SCROLL_EDGE)
        SetScroll(math::Vec2(m_ViewPos.x, m_ViewPos.y + step));
    return true;
}

void BGScene::SetScroll(const math::Vec2& position)
{
    math::Vec2 view = position;
    // A wrapping scene has no edges, so its view may go anywhere.
    if (!m_Wrap) {
        // The lower bound first, so a scene narrower than the screen shows
        // its far edge at the screen's.
        const float span = 1.0f / m_Zoom;
        // The view shows 1 / zoom of the scene. With Min 0, Max 3 and zoom 2 the span is 0.5 and
        // the view stops at 2.5; with Max 0.8 and zoom 1 the second test wins and gives -0.2.
        if (view.x < m_Min.x) view.x = m_Min.x;
        if (m_Max.x - span < view.x) view.x = m_Max.x - span;
        if (view.y < m_Min.y) view.y = m_Min.y;
        if (m_Max.y - span < view.y) view.y = m_Max.y - span;
    }
    m_ViewPos = view;
}

// ---------------------------------------------------------------- tiles

BGScene::TileRecord* BGScene::GetTile(int x, int y)
{
    if (!m_HasTileArray || x < 0 || y < 0 || x >= m_Columns || y >= m_Rows) return nullptr;
    // A level read without its tiles may name a grid other than the array.
    const size_t index = static_cast<size_t>(y) * static_cast<size_t>(m_Columns) + static_cast<size_t>(x);
    if (index >= m_Tiles.size()) return nullptr;
    // Points into the array, so it is valid only until the tiles are set anew or cleared.
    return &m_Tiles[index];
}

void BGScene::SetTiles(int columns, int rows, const math::Vec2& tileSize)
{
    // A negative count would turn into a huge size once cast for the array.
    if (columns < 0) columns = 0;
    if (rows < 0) rows = 0;
    std::vector<TileRecord> tiles(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            TileRecord& tile = tiles[static_cast<size_t>(y * columns + x)];
            // GetTile still works on the old grid, which is why the member counts change only
            // after this loop. Growing from 2 to 3 columns, tile (1, 1) is read at index 3 and
            // written at index 4.
            const TileRecord* old = GetTile(x, y);
            if (old) {
                tile.m_X = old->m_X;
                tile.m_Y = old->m_Y;
                tile.m_Orientation = old->m_Orientation;
                tile.m_ImageName = old->m_ImageName;
                if (old->m_Sprite.IsLoaded())
                    tile.m_Sprite.Create(old->m_ImageName, math::Vec2(0.0f, 0.0f), math::Vec2(1.0f, 1.0f), false);
            } else {
                tile.m_X = x;
                tile.m_Y = y;
                tile.m_Orientation = 0;
            }
        }
    }
    m_Columns = columns;
    m_Rows = rows;
    m_TileSize = tileSize;
    // The old tiles move into the local array and are destroyed on return.
    m_Tiles.swap(tiles);
    m_HasTileArray = true;
    m_Min = math::Vec2(0.0f, 0.0f);
    // The scene's bounds follow the grid: 3 columns of 0.5 end at 1.5. Bounds set before this call
    // are lost.
    m_Max = math::Vec2(columns * tileSize.x, rows * tileSize.y);
}

void BGScene::SetTile(int x, int y, const std::string& image, int orientation)
{
    TileRecord* tile = GetTile(x, y);
    // A position outside the grid is ignored.
    if (!tile) return;
    tile->m_ImageName = image;
    tile->m_Sprite.Create(image, math::Vec2(0.0f, 0.0f), math::Vec2(1.0f, 1.0f), false);
    tile->m_Orientation = orientation;
    math::Vec2 frame(0.0f, 0.0f);
    tile->m_Sprite.GetFrameSize(frame, 1.0f);
    // The frame size is a fraction of the screen, turned into pixels here. For 512 pixels the
    // inset is 1 / 512, about 0.002. A size of zero leaves the UVs alone, since it cannot be
    // divided by.
    const float w = frame.x * g_ScreenW, h = frame.y * g_ScreenH;
    // One texel in on every edge, so filtering at a tile's border does not
    // pull in the opposite edge of the texture.
    if (w > 0.0f && h > 0.0f)
        tile->m_Sprite.SetUV(math::Vec2(1.0f / w, 1.0f / h), math::Vec2(1.0f - 1.0f / w, 1.0f - 1.0f / h));
    tile->m_Sprite.SetOrientation(orientation);
}

void BGScene::SetBackground(const std::string& image)
{
    // Dropped first, so SetTiles finds no old tile to carry over, and an image that fails to load
    // leaves the scene without tiles.
    m_Tiles.clear();
    m_HasTileArray = false;
    // The grid needs the image's size before its only tile exists, so a temporary sprite is loaded
    // to measure it.
    ui::UISprite probe;
    probe.Create(image, math::Vec2(0.0f, 0.0f), math::Vec2(1.0f, 1.0f), false);
    if (!probe.IsLoaded()) return;
    math::Vec2 size(0.0f, 0.0f);
    probe.GetFrameSize(size, 1.0f);
    SetTiles(1, 1, size);
    SetTile(0, 0, image, 0);
}

void BGScene::ClearTiles()
{
    m_Tiles.clear();
    m_HasTileArray = false;
    // With no columns UpdateBounds does nothing, so the bounds from before remain.
    m_Columns = 0;
    m_Rows = 0;
}

void BGScene::UpdateBounds()
{
    // An empty grid has no extent to offer, so bounds set by other means are kept.
    if (m_Columns <= 0 || m_Rows <= 0) return;
    m_Min = math::Vec2(0.0f, 0.0f);
    m_Max = math::Vec2(m_Columns * m_TileSize.x, m_Rows * m_TileSize.y);
}

// ---------------------------------------------------------------- elements

void BGScene::SortList(std::vector<BGElement*>& list)
{
    // Stable, so elements of one sort keep the order they were added in and
    // a level saves back in the order it was read.
    std::stable_sort(list.begin(), list.end(),
                     [](const BGElement* a, const BGElement* b) { return a->m_Sort < b->m_Sort; });
}

// The scene takes ownership. A negative sort goes to the back list, zero and above to the front.
// The list is chosen at this moment, so an element whose sort changes sign must be removed and
// added again to switch.
void BGScene::AddElement(BGElement* element)
{
    if (!element) return;
    std::vector<BGElement*>& list = element->m_Sort < 0.0f ? m_BackElements : m_FrontElements;
    list.push_back(element);
    SortList(list);
}

// Only detaches the element; the caller owns it afterwards and must delete it or add it again.
bool BGScene::RemoveElement(BGElement* element)
{
    for (std::vector<BGElement*>* list : {&m_FrontElements, &m_BackElements}) {
        // Testing before the decrement lets the unsigned index reach 0 and stop there, and copes
        // with an empty list.
        for (size_t i = list->size(); i-- > 0;) {
            if ((*list)[i] == element) {
                list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
                return true;
            }
        }
    }
    return false;
}

BGElement* BGScene::FindPickable(const math::Vec2& point) const
{
    // The reverse of the drawing order, so where elements overlap the one drawn last, and so seen
    // on top, is found first.
    for (const std::vector<BGElement*>* list : {&m_FrontElements, &m_BackElements}) {
        for (size_t i = list->size(); i-- > 0;) {
            BGElement* element = (*list)[i];
            if (element->m_Pickable && element->ContainsPoint(point)) return element;
        }
    }
    return nullptr;
}

bool BGScene::RemoveElementAt(const math::Vec2& point)
{
    BGElement* element = FindPickable(point);
    if (!element) return false;
    // Taken out of its list before the delete, so the list does not hold a dead pointer.
    RemoveElement(element);
    delete element;
    return true;
}

BGElement* BGScene::PickElement(const math::Vec2& point) const { return FindPickable(point - m_ViewPos); }

BGElement* BGScene::FindElementByFile(const std::string& name) const
{
    for (const std::vector<BGElement*>* list : {&m_FrontElements, &m_BackElements}) {
        for (size_t i = list->size(); i-- > 0;) {
            // Names match without regard to case. Their lengths are compared first because
            // std::equal is given no end for the second name and would read past a shorter one.
            const std::string file = (*list)[i]->GetFileName();
            if (file.size() == name.size() &&
                std::equal(file.begin(), file.end(), name.begin(),
                           [](char a, char b) {
                               // The cast is needed because tolower is undefined for negative
                               // values, which a plain char can hold.
                               return std::tolower(static_cast<unsigned char>(a)) ==
                                      std::tolower(static_cast<unsigned char>(b));
                           }))
                return (*list)[i];
        }
    }
    return nullptr;
}

bool BGScene::RemoveElementsUsingFile(const std::string& name)
{
    for (std::vector<BGElement*>* list : {&m_FrontElements, &m_BackElements}) {
        for (size_t i = list->size(); i-- > 0;) {
            BGElement* element = (*list)[i];
            if (!element->UsesFile(name)) continue;
            // Going backwards keeps the indices still to come valid: erasing index 2 of 4 moves
            // the last item to 2, which has been checked already.
            list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
            delete element;
        }
    }
    return true;
}

void BGScene::ResetElements()
{
    for (BGElement* element : m_FrontElements) element->RestoreInitialState();
    for (BGElement* element : m_BackElements) element->RestoreInitialState();
}

void BGScene::RemoveAll()
{
    // The brush may hold on to an element, so it is dropped before the elements are deleted.
    DropBrush();
    DeleteAll(m_FrontElements);
    DeleteAll(m_BackElements);
    DeleteAll(m_Paths);
    DeleteAll(m_Waypoints);
    // The tile records stay in the array with their images released; only the objects in the lists
    // are gone.
    for (TileRecord& tile : m_Tiles) tile.m_Sprite.Release();
}

void BGScene::UnloadTextures()
{
    // The elements and tiles stay in the scene; only their textures are let go.
    for (TileRecord& tile : m_Tiles) tile.m_Sprite.UnloadTexture();
    for (BGElement* element : m_BackElements) element->ReleaseTextures();
    for (BGElement* element : m_FrontElements) element->ReleaseTextures();
}

void BGScene::PreloadTextures()
{
    // Tiles without a loaded image have nothing to prepare.
    for (TileRecord& tile : m_Tiles)
        if (tile.m_Sprite.IsLoaded()) tile.m_Sprite.Preload(false);
    for (BGElement* element : m_BackElements) element->PreloadTextures();
    for (BGElement* element : m_FrontElements) element->PreloadTextures();
}

void BGScene::TickAll()
{
    // A fixed step for everything, seen or not, and without the editor. It also reaches kinds that
    // set their radius in Tick, such as soft bodies and particle systems, before they come into
    // view.
    const float dt = 0.1f;
    for (TileRecord& tile : m_Tiles) tile.m_Sprite.Tick(dt);
    for (BGElement* element : m_BackElements) element->Tick(dt);
    for (BGElement* element : m_FrontElements) element->Tick(dt);
}

// Returns a new scene that the caller must delete; this one is not changed. Elements that overlap
// the region only in part are copied whole.
BGScene* BGScene::CopyRegion(const math::Vec2& first, const math::Vec2& second) const
{
    BGScene* region = new BGScene();
    // Must come before SetMax, because SetTiles resets the bounds to those of its empty grid.
    region->SetTiles(0, 0, math::Vec2(0.0f, 0.0f));
    region->SetMax(second - first);
    for (const std::vector<BGElement*>* list : {&m_FrontElements, &m_BackElements}) {
        for (BGElement* element : *list) {
            if (!element->IntersectsRect(first, second)) continue;
            BGElement* clone = element->Clone();
            // Create may not know the type, in which case the element is left out.
            if (!clone) continue;
            // Clone made the copy for this scene; from here on it must take its wrapping and view
            // from the new one.
            clone->m_pScene = region;
            clone->m_Pos = clone->m_Pos - second;
            clone->m_StartPos = clone->m_Pos;
            region->AddElement(clone);
        }
    }
    return region;
}

}  // namespace background
