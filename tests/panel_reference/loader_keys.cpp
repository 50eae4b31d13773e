#include "loader_keys.h"

#include <cctype>
#include <memory>

#include "background/bg_scene.h"
#include "bones/biped_widget.h"
#include "graphics/graphics_util.h"
#include "luaplus/luaplus.h"
#include "part2d/ui_particle_widget.h"
#include "script/key_watcher.h"
#include "script/scripthelper.h"
#include "support/files.h"
#include "ui/ui_flashwidget.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

namespace panelref {

// Every value that gates another key is set so the gated key is read; the
// rest stay out (a key left out is read all the same).
const char* const EVERY_KIND_PANEL = R"(
Panel = {
   Name = "EveryKind",
   Children = {
      { Type = "widget", Name = "Plain" },
      { Name = "NoType" },
      { Type = "progress", Name = "Typed", ProgressType = "horz" },
      { Type = "progress", Name = "Untyped" },
      { Type = "slider", Name = "Slider" },
      { Type = "verslider", Name = "VerSlider" },
      { Type = "checkbox", Name = "Check" },
      { Type = "dropdown", Name = "Drop", Options = { "one" } },
      { Type = "list", Name = "Table", ListType = "table", ColumnC = 2, ColumnHeaders = true,
        CanScrollVert = true, CanScrollHorz = true, AutoRowHeight = false, AutoColumnWidth = false },
      { Type = "list", Name = "Grid", ListType = "grid" },
      { Type = "multiline", Name = "Lines" },
      { Type = "drag", Name = "Grip" },
      { Type = "biped", Name = "Walker" },
      { Type = "flexeffect", Name = "Flex" },
      { Type = "calendar", Name = "Days" },
      { Type = "movie", Name = "Film" },
      { Type = "polyline", Name = "Line", Points = { { 0, 0 }, { 0.1, 0.1 } } },
      { Type = "graph", Name = "Curve", Nodes = { 1, 2 } },
      { Type = "part2d", Name = "Sparks" },
   },
}
)";

// A panel file cannot make a flash widget; a game makes one and loads it
// from a table such as this.
const char* const FLASH_WIDGET_TABLE = R"(
Panel = { Type = "flash", Name = "Swf" }
)";

const char* const EVERY_ELEMENT_LEVEL = R"(
BGScene = {
   Info = { Width = 2, Height = 1, TileSize = { 0.5, 0.5 } },
   BackgroundTiles = { { Img = "" }, { Img = "" } },
   Background = {
      { Type = "decal" }, { Type = "uvdecal" }, { Type = "bobdecal" }, { Type = "rotdecal" },
      { Type = "glowdecal" }, { Type = "pandecal" }, { Type = "biped" }, { Type = "softbody" },
      { Type = "partsys" },
   },
   Paths = { { ID = 1, Nodes = { { 0, 0 }, { 0.5, 0.5 } } } },
   Waypoints = { { Pos = { 0.1, 0.1 }, ID = 1 } },
}
)";

namespace {

Reads& Recorded()
{
    static Reads reads;
    return reads;
}

std::vector<std::string>& Unplaced()
{
    static std::vector<std::string> keys;
    return keys;
}

// The raw field of the table at the top of the stack, pushed: the watcher
// reads without the typed readers, which would call it again.
void PushField(lua_State* L, const char* key)
{
    lua_pushstring(L, key);
    lua_rawget(L, -2);
}

// The lower-cased "Type" of the table at the top of the stack; `fallback`
// without one.
std::string TypeOf(lua_State* L, const std::string& fallback)
{
    PushField(L, "Type");
    std::string type = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : fallback;
    lua_pop(L, 1);
    for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return type;
}

// Whether `target` is the widget table at the top of the stack or one in
// its Children, to any depth; `place` names it.
bool FindWidget(lua_State* L, const void* target, int depth, std::string& place)
{
    if (!lua_istable(L, -1) || depth > 70) return false;
    if (lua_topointer(L, -1) == target) {
        place = "panel:" + TypeOf(L, "widget");
        return true;
    }
    bool found = false;
    PushField(L, "Children");
    if (lua_istable(L, -1)) {
        const int count = static_cast<int>(lua_rawlen(L, -1));
        for (int i = 1; i <= count && !found; ++i) {
            lua_rawgeti(L, -1, i);
            found = FindWidget(L, target, depth + 1, place);
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return found;
}

// Whether `target` is an entry of the list `name` of the table at the top of
// the stack; an element's place names its type.
bool FindEntry(lua_State* L, const void* target, const char* name, std::string& place)
{
    bool found = false;
    PushField(L, name);
    if (lua_istable(L, -1)) {
        const int count = static_cast<int>(lua_rawlen(L, -1));
        for (int i = 1; i <= count && !found; ++i) {
            lua_rawgeti(L, -1, i);
            if (lua_istable(L, -1) && lua_topointer(L, -1) == target) {
                found = true;
                place = std::string("level:") + name;
                if (place == "level:Background") place += ":" + TypeOf(L, "");
            }
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return found;
}

bool FindLevelTable(lua_State* L, const void* target, std::string& place)
{
    if (!lua_istable(L, -1)) return false;
    if (lua_topointer(L, -1) == target) {
        place = "level:BGScene";
        return true;
    }
    PushField(L, "Info");
    const bool info = lua_istable(L, -1) && lua_topointer(L, -1) == target;
    lua_pop(L, 1);
    if (info) {
        place = "level:Info";
        return true;
    }
    for (const char* list : {"BackgroundTiles", "Background", "Paths", "Waypoints"})
        if (FindEntry(L, target, list, place)) return true;
    return false;
}

void Watch(const LuaPlus::LuaObject& table, const std::string& key)
{
    lua_State* L = table.GetCState();
    if (!L) return;
    table.Push(L);
    const void* target = lua_topointer(L, -1);
    lua_pop(L, 1);
    std::string place;
    lua_getglobal(L, "Panel");
    bool found = FindWidget(L, target, 0, place);
    lua_pop(L, 1);
    if (!found) {
        lua_getglobal(L, "BGScene");
        found = FindLevelTable(L, target, place);
        lua_pop(L, 1);
    }
    if (found)
        Recorded().insert({place, key});
    else
        Unplaced().push_back("?" + key);
}

// The watcher is set for the life of one drive, whatever way it ends.
struct Watching {
    Watching() { script::SetKeyWatcher(&Watch); }
    ~Watching() { script::SetKeyWatcher(nullptr); }
};

void LoadFlashWidget(const std::string& file)
{
    LuaPlus::LuaState* state = script::CreateState();
    if (!state) return;
    if (script::LoadScriptFile(state, file)) {
        LuaPlus::LuaObject table = script::GetGlobal(state, "Panel");
        std::unique_ptr<ui::UIFlashWidget> widget(new ui::UIFlashWidget(nullptr, ""));
        widget->Load(table);
    }
    script::CloseState(state);
}

}  // namespace

Reads ReadEveryLoader(const std::string& folder, std::vector<std::string>& unplaced)
{
    Recorded().clear();
    Unplaced().clear();
    testfiles::WriteText(folder + "/every_kind.ui", EVERY_KIND_PANEL);
    testfiles::WriteText(folder + "/flash.ui", FLASH_WIDGET_TABLE);
    testfiles::WriteText(folder + "/every_element.lua", EVERY_ELEMENT_LEVEL);
    ui::UIPart2DWidget::AddToUIManager();
    ui::UIBipedWidget::AddToUIManager();
    SetScreenSize(1024, 768);
    {
        Watching watching;
        ui::GetUIMan().AddPanel(folder + "/every_kind.ui");
        LoadFlashWidget(folder + "/flash.ui");
        background::BGScene scene;
        scene.Load(folder + "/every_element.lua");
    }
    ui::GetUIMan().ClearPanels();
    ui::UIWidget::DestroyPendingWidgets();
    unplaced = Unplaced();
    return Recorded();
}

}  // namespace panelref
