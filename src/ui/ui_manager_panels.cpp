// Panels from ".ui" files and back, and the factory that turns a "Type" into
// a widget kind.
#include <algorithm>
#include <cctype>

#include "luaplus/luaplus.h"
#include "script/scripthelper.h"
#include "script/write_lua.h"
#include "ui/ui_calendar.h"
#include "ui/ui_checkbox.h"
#include "ui/ui_drag_widget.h"
#include "ui/ui_dropdown.h"
#include "ui/ui_flex_effect.h"
#include "ui/ui_graph.h"
#include "ui/ui_list_widget.h"
#include "ui/ui_manager.h"
#include "ui/ui_moviewidget.h"
#include "ui/ui_multiline.h"
#include "ui/ui_poly_line.h"
#include "ui/ui_progress.h"
#include "ui/ui_slider.h"
#include "ui/ui_widget.h"
#include "util/frame_scope.h"
#include "util/log.h"
#include "util/text_case.h"

namespace ui {

namespace {

// A panel whose "Name" is exactly this text takes its own path through AddPanel: it goes to
// SetTipsPanel instead of AddPanelWidget, and AddPanel returns null for it even when it loaded.
const char* const TIPS_PANEL_NAME = "_TipsPanel";

// Owns the panel file's Lua state on every path out of AddPanel.
struct StateGuard {
    // Null when CreateState gave no state; AddPanel tests for that only after the guard is built.
    // The LuaObject locals there are declared after the guard, so they are destroyed before the
    // state they refer to.
    LuaPlus::LuaState* state;
    ~StateGuard()
    {
        if (state) LuaPlus::LuaState::Destroy(state);
    }
};

// The text must be lower case here, because CreateWidgetOfType lowers only the requested type
// before it compares.
struct FactoryEntry {
    const char* m_Type;
    UIWidget* (*m_Create)(UIWidget* parent);
};

// Gives every kind the same signature, so the table can hold plain function pointers.
template <class Kind>
UIWidget* Make(UIWidget* parent)
{
    return new Kind(parent, "");
}

// Compared in this order with the lower-cased "Type"; a kind joins with its
// own entry. Any other text makes a plain widget.
const FactoryEntry FACTORY[] = {
    {"widget", &Make<UIWidget>},
    {"slider", &Make<UISlider>},
    {"verslider", &Make<UIVerSlider>},
    {"progress", &Make<UIProgress>},
    {"dropdown", &Make<UIDropDown>},
    {"checkbox", &Make<UICheckBox>},
    {"multiline", &Make<UIMultiLine>},
    {"drag", &Make<UIDragWidget>},
    {"flexeffect", &Make<UIFlexEffect>},
    {"list", &Make<UIListWidget>},
    {"polyline", &Make<UIPolyLine>},
    {"movie", &Make<UIMovieWidget>},
    {"graph", &Make<UIGraph>},
    {"calendar", &Make<UICalendar>},
};

// What tells one Lua table from another while both are alive.
const void* TableIdentity(const LuaPlus::LuaObject& table)
{
    // Pushing, reading the address and popping leave the Lua stack as it was. The address is
    // compared, never followed.
    lua_State* L = table.GetCState();
    if (!L) return nullptr;
    table.Push(L);
    const void* identity = lua_topointer(L, -1);
    lua_pop(L, 1);
    return identity;
}

}  // namespace

// The built-in table is searched before m_Kinds, so a kind added under a built-in name such as
// "slider" is never reached. Case does not matter: "Slider" and "SLIDER" both find "slider". The
// result is never null, which CreateWidget relies on when it calls Load without a test.
UIWidget* UIManager::CreateWidgetOfType(UIWidget* parent, const std::string& type)
{
    const std::string lower = util::ToLower(type);
    for (const FactoryEntry& entry : FACTORY) {
        if (lower == entry.m_Type) return entry.m_Create(parent);
    }
    for (const WidgetKind& kind : m_Kinds) {
        if (lower == kind.m_Type) {
            // A maker may decline by returning null; the plain widget below then takes its place.
            // No later entry can match, since AddWidgetKind keeps one entry per type.
            if (UIWidget* widget = kind.m_Maker(parent)) return widget;
            break;
        }
    }
    return new UIWidget(parent, "");
}

// Adding a type again replaces its maker and builder in place, so the kind keeps its position and
// with it its turn in RegisterLua. A null builder is accepted and means RegisterLua registers no
// class for the kind.
void UIManager::AddWidgetKind(const std::string& type, WidgetMaker maker, LuaBuilder builder)
{
    if (type.empty() || !maker) return;
    const std::string lower = util::ToLower(type);
    for (WidgetKind& kind : m_Kinds) {
        if (kind.m_Type == lower) {
            kind.m_Maker = maker;
            kind.m_Builder = builder;
            return;
        }
    }
    m_Kinds.push_back({lower, maker, builder});
}

// Builds one widget and lets it load itself from its table. m_LoadingTables is the stack of tables
// whose Load is still running, outermost first; it serves the cycle test, the depth limit and the
// reset of the widget count. Null means the table was refused or its Load failed, and nothing is
// left to delete.
UIWidget* UIManager::CreateWidget(UIWidget* parent, const LuaPlus::LuaObject& table)
{
    if (!table.IsTable()) return nullptr;
    // An empty stack marks an outermost call, which starts a new budget. Calls made while a table
    // is still loading add to the same total.
    if (m_LoadingTables.empty()) {
        m_PanelWidgets = 0;
        m_PanelBudgetSpent = false;
    }
    // Tested before the widget is made, so exactly MAX_PANEL_WIDGETS are created and the next is
    // refused. The flag keeps the warning to one per outermost load.
    if (m_PanelWidgets >= MAX_PANEL_WIDGETS) {
        if (!m_PanelBudgetSpent)
            LOG_MSG(util::MSG_WARNING) << "Panel holds more than " << MAX_PANEL_WIDGETS
                                       << " widgets; the rest are refused";
        m_PanelBudgetSpent = true;
        return nullptr;
    }
    const void* identity = TableIdentity(table);
    const bool cycle = std::find(m_LoadingTables.begin(), m_LoadingTables.end(), identity) != m_LoadingTables.end();
    // The stack holds only the enclosing tables, not this one. With a limit of 3, sizes 0, 1 and 2
    // pass and a fourth level is refused.
    if (cycle || m_LoadingTables.size() >= static_cast<size_t>(MAX_PANEL_DEPTH)) {
        const std::string name = script::GetString(table, "Name", "");
        if (cycle)
            LOG_MSG(util::MSG_WARNING) << "Widget table of " << name << " is already being loaded higher up; refused";
        else
            LOG_MSG(util::MSG_WARNING) << "Widget table of " << name << " is nested deeper than " << MAX_PANEL_DEPTH
                                       << " levels; refused";
        return nullptr;
    }
    const std::string type = script::GetString(table, "Type", "Widget");
    UIWidget* widget = CreateWidgetOfType(parent, type);
    // Counted before Load, so a widget whose Load fails still uses up its share of the budget.
    ++m_PanelWidgets;
    LuaPlus::LuaObject keys = table;
    // Pushed before Load so that tables read inside it can find this one, and popped on success
    // and failure alike; an entry left behind would keep the count from ever being reset.
    m_LoadingTables.push_back(identity);
    const bool loaded = widget->Load(keys);
    m_LoadingTables.pop_back();
    if (!loaded) {
        delete widget;
        return nullptr;
    }
    return widget;
}

// Runs the file in a Lua state of its own, reads the global table "Panel" and builds widgets from
// it. The returned panel may be one that was already listed under the same name. Null does not
// always mean failure, as the tips panel also ends that way.
UIWidget* UIManager::AddPanel(const std::string& file)
{
    RunLoadingCallback();
    // The panel's on_load scripts run while it is half built and not listed.
    util::FrameScope load;
    if (file.empty()) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load empty UI file!";
        return nullptr;
    }
    // What the game does without a panel it asked for.
    const char* const withoutPanel = "the game goes on without this panel";
    StateGuard guard{script::CreateState()};
    // This text is reported only when there is no state, because LoadScriptFile is then skipped.
    std::string error = "no Lua state to run it in";
    if (!guard.state || !script::LoadScriptFile(guard.state, file, &error)) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load UI panel " << file << "!";
        script::ReportFileFault(file, "did not load: " + error, withoutPanel);
        return nullptr;
    }
    const LuaPlus::LuaObject table = script::GetGlobal(guard.state, "Panel");
    if (!table.IsTable()) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load UI panel " << file << "!";
        script::ReportFileFault(file, "did not load: it holds no table Panel", withoutPanel);
        return nullptr;
    }
    const std::string name = script::GetString(table, "Name", "");
    // A panel read past its budget is a cut one (widgets or keys missing):
    // it fails whole, as a malformed file does; the line naming the file and
    // the budget is logged.
    const auto fail = [&]() {
        const std::string instead = name == TIPS_PANEL_NAME ? "the game shows no tips" : withoutPanel;
        if (!script::ReadWithinBudget(guard.state))
            script::ReportFileFault(file, script::DescribeBudgetFault(guard.state), instead);
        else
            script::ReportFileFault(file, "did not load: its table Panel makes no widget", instead);
    };
    // Checked once here, before an existing panel can be returned, and again after CreateWidget,
    // because building reads further keys from the same state.
    if (!script::ReadWithinBudget(guard.state)) {
        fail();
        return nullptr;
    }

    if (name == TIPS_PANEL_NAME) {
        // The old tips panel is given up before the new one is built, so a failed load leaves
        // none.
        SetTipsPanel(nullptr);
        UIWidget* tips = CreateWidget(nullptr, table);
        if (!tips || !script::ReadWithinBudget(guard.state)) {
            delete tips;
            tips = nullptr;
            fail();
        }
        if (!tips) {
            // Better no tips than a half-built panel.
            LOG_MSG(util::MSG_ERROR) << "Unable to load TIPS panel from file " << file << "!";
            return nullptr;
        }
        SetTipsPanel(tips);
        tips->SetSourceFile(file);
        LOG_MSG(util::MSG_LOAD) << "TIPS panel loaded from file " << file;
        UIWidget::WidgetList children;
        tips->GetChildList(children);
        for (UIWidget* child : children) child->SetIsVisible(false);
        script::ReportWrongKinds(guard.state, file);
        return nullptr;
    }

    // The name is known only once the file has run, so a repeated load still runs the file, then
    // drops its table and builds nothing.
    if (UIWidget* existing = GetPanel(name)) return existing;

    UIWidget* panel = CreateWidget(nullptr, table);
    if (!panel || !script::ReadWithinBudget(guard.state)) {
        delete panel;
        fail();
        return nullptr;
    }
    // Listed only after the whole tree was built within budget; until then a plain delete is
    // enough to undo it.
    AddPanelWidget(panel);
    panel->ResolveLinks();
    LOG_MSG(util::MSG_LOAD) << "UI panel " << panel->GetName() << " loaded from file " << file;
    panel->SetSourceFile(file);
    script::ReportWrongKinds(guard.state, file);
    return panel;
}

// Writes the widget as a table named "Panel", the global that AddPanel looks for. The result of
// Close is passed on, so true requires the file to have been closed successfully as well as
// opened.
bool UIManager::SavePanel(UIWidget* widget, const std::string& file)
{
    if (!widget) {
        LOG_MSG(util::MSG_WARNING) << "Unable to save a panel to " << file << ": no widget";
        return false;
    }
    script::WriteLua writer;
    // The writer logs an open or write failure itself and keeps the old file.
    if (!writer.Open(file)) return false;
    writer.BeginTable("Panel");
    widget->Save(writer);
    writer.EndTable(false);
    return writer.Close();
}

}  // namespace ui
