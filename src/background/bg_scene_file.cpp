// The level file: a Lua script assigning the table BGScene, written with
// the engine's Lua writer and read back through the typed readers.
#include <cmath>

#include "background/bg_element.h"
#include "background/bg_path.h"
#include "background/bg_scene.h"
#include "graphics/graphics_util.h"
#include "math/spline.h"
#include "script/scripthelper.h"
#include "script/write_lua.h"
#include "util/log.h"
#include "vfs/vfs.h"

namespace background {

namespace {
const float PATH_STEP = 0.001f;
}  // namespace

bool BGScene::Save(const std::string& path)
{
    // The editor's brush stays: undo snapshots are saves, taken while an
    // element is being placed, and leave that element out instead.
    script::WriteLua writer;
    if (!writer.Open(path)) return false;
    writer.BeginTable("BGScene");
    WriteTable(writer);
    writer.EndTable(false);
    return writer.Close();
}

void BGScene::WriteTable(script::WriteLua& writer)
{
    writer.BeginTable("Info");
    writer.WriteString("BackgroundImg", m_BackgroundImage);
    writer.WriteVec2("Min", m_Min);
    writer.WriteVec2("Max", m_Max);
    // The grid's size goes with its tiles: a size without a tile array would
    // make the next load build a grid of empty tiles and widen the bounds.
    writer.WriteInt("Width", m_HasTileArray ? m_Columns : 0);
    writer.WriteInt("Height", m_HasTileArray ? m_Rows : 0);
    writer.WriteVec2("TileSize", m_TileSize);
    writer.EndTable(true);

    writer.BeginTable("Background");
    const BGElement* held = HeldElement();
    for (const std::vector<BGElement*>* list : {&m_FrontElements, &m_BackElements}) {
        for (BGElement* element : *list) {
            if (element == held) continue;
            writer.BeginTable("");
            element->Save(writer);
            writer.EndTable(true);
        }
    }
    writer.EndTable(true);

    writer.BeginTable("Paths");
    for (BGPath* path : m_Paths) {
        writer.BeginTable("");
        writer.WriteInt("ID", path->GetID());
        writer.BeginTable("Nodes");
        const math::SplineCache2D& spline = path->GetSpline();
        for (int i = 0; i < spline.GetNodeC(); ++i) {
            math::Vec2 point(0.0f, 0.0f);
            spline.GetPointPos(i, point);
            const math::Vec2 saved = ConvertToReference(point);
            writer.Write("{ %s, %s }, \n", script::WriteLua::FormatFloat(saved.x).c_str(),
                         script::WriteLua::FormatFloat(saved.y).c_str());
        }
        writer.EndTable(true);
        writer.EndTable(true);
    }
    writer.EndTable(true);

    if (m_HasTileArray) {
        writer.BeginTable("BackgroundTiles");
        for (size_t i = 0; i < m_Tiles.size(); ++i) {
            const TileRecord& tile = m_Tiles[i];
            writer.BeginTable("");
            writer.WriteString("Img", tile.m_ImageName);
            writer.WriteInt("x", tile.m_X);
            writer.WriteInt("y", tile.m_Y);
            writer.WriteInt("Rot", tile.m_Orientation);
            writer.EndTable(true);
        }
        writer.EndTable(true);
    }

    if (!m_Waypoints.empty()) {
        writer.BeginTable("Waypoints");
        for (BGWaypoint* waypoint : m_Waypoints) {
            writer.BeginTable("");
            writer.WriteVec2("Pos", ConvertToReference(waypoint->GetPos()));
            writer.WriteInt("ID", waypoint->GetID());
            writer.EndTable(true);
        }
        writer.EndTable(true);
    }
}

bool BGScene::Load(const std::string& path)
{
    m_FileName = path;
    // What the game does without a level a screen has.
    const char* const withoutLevel = "the screen shows without this level";
    LuaPlus::LuaState* state = script::CreateState();
    std::string error = "no Lua state to run it in";
    bool loaded = state && script::LoadScriptFile(state, path, &error);
    if (!loaded) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load Background " << path << "!";
        // A screen may have no level of its own; one it has that does not
        // load (whatever stands at its name) leaves the screen without its
        // background.
        if (!script::NothingAt(path) || vfs::VFS::Instance().FileExists(path))
            script::ReportFileFault(path, "did not load: " + error, withoutLevel);
    } else {
        // Without its table the level is an empty one (logged as such).
        if (!script::GetGlobal(state, "BGScene").IsTable() && script::ReadWithinBudget(state))
            script::ReportFileFault(path, "did not load: it holds no table BGScene", withoutLevel);
        LoadFromState(state, true);
    }
    if (state && !script::ReadWithinBudget(state)) {
        // Read past its budget the level fails; what it gave so far goes.
        RemoveAll();
        m_Tiles.clear();
        m_HasTileArray = false;
        m_Columns = 0;
        m_Rows = 0;
        loaded = false;
        script::ReportFileFault(path, script::DescribeBudgetFault(state), withoutLevel);
    } else if (loaded) {
        script::ReportWrongKinds(state, path);
    }
    if (state) LuaPlus::LuaState::Destroy(state);
    return loaded;
}

void BGScene::LoadFromState(LuaPlus::LuaState* state, bool withTiles)
{
    const LuaPlus::LuaObject table = script::GetGlobal(state, "BGScene");
    if (!table.IsTable()) LOG_MSG(util::MSG_WARNING) << "Level " << m_FileName << " holds no table BGScene";
    ReadTable(table, withTiles);
}

void BGScene::ReadInfo(const LuaPlus::LuaObject& root, bool withTiles)
{
    const LuaPlus::LuaObject info = script::GetTable(root, "Info");
    if (!info.IsTable()) return;
    m_BackgroundImage = script::GetString(info, "BackgroundImg", "");
    m_Min = script::GetVec2(info, "Min", math::Vec2(0.0f, 0.0f));
    m_Max = script::GetVec2(info, "Max", math::Vec2(1.0f, 1.0f));
    const math::Vec2 tileSize = script::GetVec2(info, "TileSize", m_TileSize);
    const int columns = script::GetInt(info, "Width", m_Columns);
    const int rows = script::GetInt(info, "Height", m_Rows);
    if (columns <= 0 || rows <= 0 || !withTiles) {
        m_TileSize = tileSize;
        m_Columns = columns;
        m_Rows = rows;
        return;
    }
    // Every frame walks the tiles that cover the screen, so a tile below a
    // pixel would make that walk endless; and the grid is allocated whole.
    const bool tileOk = tileSize.x >= 1.0f / g_ScreenW && tileSize.y >= 1.0f / g_ScreenH;
    const bool countOk = static_cast<long long>(columns) * rows <= MAX_FILE_TILES;
    if (!tileOk || !countOk) {
        LOG_MSG(util::MSG_WARNING) << "Level " << m_FileName << ": a grid of " << columns << " x " << rows
                                   << " tiles of " << tileSize.x << " x " << tileSize.y
                                   << (tileOk ? " is more than 65536 tiles" : " has tiles below one pixel")
                                   << "; no tiles built";
        // Saved again, the level keeps having no grid.
        m_Columns = 0;
        m_Rows = 0;
        return;
    }
    SetTiles(columns, rows, tileSize);
    const LuaPlus::LuaObject tiles = script::GetTable(root, "BackgroundTiles");
    if (!tiles.IsTable()) return;
    const int count = tiles.GetTableCount();
    for (int i = 0; i < count; ++i) {
        const LuaPlus::LuaObject entry = tiles.GetByIndex(i + 1);
        if (!script::IsTableEntry(entry, "BackgroundTiles")) continue;
        SetTile(script::GetInt(entry, "x", i % m_Columns), script::GetInt(entry, "y", i / m_Columns),
                script::GetString(entry, "Img", ""), script::GetInt(entry, "Rot", 0));
    }
}

void BGScene::ReadPaths(const LuaPlus::LuaObject& root)
{
    const LuaPlus::LuaObject paths = script::GetTable(root, "Paths");
    if (!paths.IsTable()) return;
    const int count = paths.GetTableCount();
    for (int i = 1; i <= count; ++i) {
        const LuaPlus::LuaObject entry = paths.GetByIndex(i);
        if (!script::IsTableEntry(entry, "Paths")) continue;
        const LuaPlus::LuaObject nodes = script::GetTable(entry, "Nodes");
        if (!nodes.IsTable()) {
            LOG_MSG(util::MSG_WARNING) << "Level " << m_FileName << ": path " << i << " has no Nodes; skipped";
            continue;
        }
        math::SplineCache2D spline(PATH_STEP);
        const int nodeCount = nodes.GetTableCount();
        for (int n = 1; n <= nodeCount; ++n)
            spline.AddPoint(ConvertFromReference(script::ToVec2(nodes.GetByIndex(n), math::Vec2(0.0f, 0.0f))));
        AddPath(spline, script::GetInt(entry, "ID", -1));
    }
    m_LastPathID = m_Paths.empty() ? 0 : m_Paths.back()->GetID();
}

void BGScene::ReadWaypoints(const LuaPlus::LuaObject& root)
{
    const LuaPlus::LuaObject waypoints = script::GetTable(root, "Waypoints");
    if (!waypoints.IsTable()) return;
    const int count = waypoints.GetTableCount();
    for (int i = 1; i <= count; ++i) {
        const LuaPlus::LuaObject entry = waypoints.GetByIndex(i);
        if (!script::IsTableEntry(entry, "Waypoints")) continue;
        AddWaypoint(ConvertFromReference(script::GetVec2(entry, "Pos", math::Vec2(0.0f, 0.0f))),
                    script::GetInt(entry, "ID", -1));
    }
}

void BGScene::ReadTable(const LuaPlus::LuaObject& table, bool withTiles)
{
    RemoveAll();
    if (!table.IsTable()) return;
    if (withTiles) {
        // The tiles come from the file alone, as in a fresh scene: a level
        // saved without a grid (an undo snapshot from before the first tile)
        // leaves none, where the old array would stay under a grid of 0 x 0.
        m_Tiles.clear();
        m_HasTileArray = false;
    }
    ReadInfo(table, withTiles);
    if (withTiles && !m_BackgroundImage.empty()) SetBackground(m_BackgroundImage);
    ReadPaths(table);

    const LuaPlus::LuaObject elements = script::GetTable(table, "Background");
    if (elements.IsTable()) {
        const int count = elements.GetTableCount();
        for (int i = 1; i <= count; ++i) {
            const LuaPlus::LuaObject record = elements.GetByIndex(i);
            script::IsTableEntry(record, "Background");
            BGElement* element = BGElement::ReadElement(this, record);
            if (element) {
                AddElement(element);
            } else if (record.IsTable()) {
                LOG_MSG(util::MSG_WARNING) << "Level " << m_FileName << ": element " << i << " of type \""
                                           << script::GetString(record, "Type", "") << "\" is unknown; skipped";
            }
        }
    }
    ReadWaypoints(table);
}

}  // namespace background
