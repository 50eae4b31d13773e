// docs/panels.md against the loaders: every key they read stands in the
// table of its widget or element kind (or of every widget, every element),
// every key of those tables is read, and the page's example panel loads as
// written. Each check is shown catching its fault on the page changed in one
// place.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "loader_keys.h"
#include "luaplus/luaplus.h"
#include "math/vector.h"
#include "panel_page.h"
#include "script/scripthelper.h"
#include "support/engine_device.h"
#include "support/files.h"
#include "support/scratch.h"
#include "ui/sprite_set.h"
#include "ui/ui_dropdown.h"
#include "ui/ui_list_widget.h"
#include "ui/ui_manager.h"
#include "ui/ui_slider.h"
#include "ui/ui_widget.h"

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

std::string PageText() { return testfiles::ReadText(std::string(TARVIK_SOURCE_DIR) + "/" + panelref::PAGE_NAME); }

// The page with `from` (which must stand in it) replaced by `to`, the first
// time it stands there.
std::string Changed(std::string page, const std::string& from, const std::string& to)
{
    // A text that no longer stands in the page is reported here and the page goes back unchanged,
    // so a reworded page points to the case that needs its text renewed.
    const size_t at = page.find(from);
    EXPECT_NE(at, std::string::npos) << "the page has no \"" << from << "\"";
    if (at != std::string::npos) page.replace(at, from.size(), to);
    return page;
}

// The loaders are read once for the program: the reads do not change.
class PageKeys : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // No test runs yet, so no scratch folder of one: a folder of the
        // suite's for the files the loaders read, gone once they are read, as
        // nothing of a test stays outside its own folder.
        const std::string folder = "loaders";
        std::error_code error;
        // Clears what an interrupted run may have left, so the loaders see only files written for
        // this run.
        std::filesystem::remove_all(folder, error);
        std::filesystem::create_directories(folder);
        s_Reads = panelref::ReadEveryLoader(folder, s_Unplaced);
        std::filesystem::remove_all(folder, error);
    }
    static panelref::Reads s_Reads;
    static std::vector<std::string> s_Unplaced;
};
panelref::Reads PageKeys::s_Reads;
std::vector<std::string> PageKeys::s_Unplaced;

TEST_F(PageKeys, EveryKeyReadIsOnThePageAndEveryKeyOnItIsRead)
{
    // Checked apart from the page, because these keys have no place and so never reach AllFaults.
    EXPECT_THAT(s_Unplaced, IsEmpty()) << "reads from tables that stand nowhere in the driven files";
    // The drive reached every kind: each read its own keys.
    for (const char* place :
         {"panel:progress", "panel:slider", "panel:verslider", "panel:checkbox", "panel:dropdown", "panel:list",
          "panel:multiline", "panel:drag", "panel:biped", "panel:flexeffect", "panel:calendar", "panel:movie",
          "panel:polyline", "panel:graph", "panel:part2d", "panel:flash", "panel:widget", "level:BGScene",
          "level:Info", "level:BackgroundTiles", "level:Paths", "level:Waypoints", "level:Background:decal",
          "level:Background:softbody", "level:Background:biped", "level:Background:partsys"}) {
        // A kind that was not driven and has no table on the page either would leave both checks
        // silent, so each place has to show at least one read.
        const bool read = std::any_of(s_Reads.begin(), s_Reads.end(), [&](const auto& r) { return r.first == place; });
        EXPECT_TRUE(read) << "no key was read at " << place;
    }
    const panelref::Page page = panelref::ReadPage(PageText());
    EXPECT_THAT(panelref::AllFaults(page, s_Reads), IsEmpty());
}

// One edit of the page and what it must cause. The name becomes part of the test's name, so it has
// to be unique and made of letters and digits. As Changed takes the first place where `from`
// stands, `from` must be long enough to hit the row that is meant.
struct PageChange {
    const char* name;
    const char* from;
    // The outer list follows the order of AllFaults: faults of the page itself, then keys read but
    // missing, sorted by key, then keys on the page but unread, in page order.
    const char* to;
    // Every fault the changed page gives, each holding these texts.
    std::vector<std::vector<std::string>> faults;
};

// googletest finds this by the argument's type and prints the name in its messages instead of the
// struct's bytes.
void PrintTo(const PageChange& change, std::ostream* os) { *os << change.name; }

class PageChanges : public PageKeys, public ::testing::WithParamInterface<PageChange> {};

TEST_P(PageChanges, AreCaughtAsTheirFault)
{
    const PageChange& change = GetParam();
    const panelref::Page page = panelref::ReadPage(Changed(PageText(), change.from, change.to));
    const std::vector<std::string> faults = panelref::AllFaults(page, s_Reads);
    // An exact count shows that the edit causes nothing besides its own faults, which relies on
    // the unchanged page having none. It has to be an ASSERT, since the loop below indexes
    // change.faults by the same i.
    ASSERT_EQ(faults.size(), change.faults.size()) << ::testing::PrintToString(faults);
    for (size_t i = 0; i < faults.size(); ++i)
        for (const std::string& text : change.faults[i]) EXPECT_THAT(faults[i], HasSubstr(text));
}

// The line end belongs to the row. Replacing the row by nothing without it would leave an empty
// line, which ends the key table in ReadPage and would make the rows after it vanish as well.
const char* const KNOB_ROW = "| `SliderIcon` | text | none | the knob's image |\n";

// Leaving a row out gives one fault, while renaming a key gives two: the old name is read but
// missing, the new one is there but unread. Dropping `<n>` gives three, because ColumnTitle1 and
// ColumnTitle2 are separate keys among the reads. A key without backticks is a fault of its row
// and is then missing for its read. A doubled row gives only the page's own fault, as the first
// row still serves the read.
INSTANTIATE_TEST_SUITE_P(
    OnePlace, PageChanges,
    ::testing::Values(
        // The fault the page was written for: a slider without its knob key.
        PageChange{"KnobKeyLeftOut", KNOB_ROW, "", {{"`SliderIcon` is read (panel:slider)", "no key table"}}},
        // A key saved panels hold but no loader reads.
        PageChange{"KeyNoLoaderReads", KNOB_ROW,
                   "| `SliderIcon` | text | none | the knob's image |\n"
                   "| `SliderSize` | 2 numbers | the image's size | the knob's size |\n",
                   {{"docs/panels.md:", "`SliderSize` of panel:slider is on the page, but no loader reads it"}}},
        PageChange{"KeyOfEveryWidgetLeftOut",
                   "| `Tip` | text | none | the name of a widget of the tips panel",
                   "| `Tips` | text | none | the name of a widget of the tips panel",
                   {{"`Tip` is read (panel:biped, panel:calendar, panel:checkbox"},
                    {"`Tips` of panel:* is on the page, but no loader reads it"}}},
        // `<n>` stands for the column's number; without it the key is another.
        PageChange{"NumberedKeyWithoutItsNumber", "| `ColumnTitle<n>` |", "| `ColumnTitle` |",
                   {{"`ColumnTitle1` is read (panel:list)"},
                    {"`ColumnTitle2` is read (panel:list)"},
                    {"`ColumnTitle` of panel:list is on the page, but no loader reads it"}}},
        PageChange{"LevelKeyLeftOut", "| `Rot` | whole number |", "| `Rotate` | whole number |",
                   {{"`Rot` is read (level:BackgroundTiles)"},
                    {"`Rotate` of level:BackgroundTiles is on the page, but no loader reads it"}}},
        PageChange{"ElementKindKeyLeftOut", "| `PartSys` | text |", "| `Partsys` | text |",
                   {{"`PartSys` is read (level:Background:partsys)"},
                    {"`Partsys` of level:Background:partsys is on the page, but no loader reads it"}}},
        PageChange{"RowNamingNoKey", "| `SliderValue` | number | 0 | the value at the start, kept within 0 to 1 (",
                   "| SliderValue | number | 0 | the value at the start, kept within 0 to 1 (",
                   {{"a row of a key table names no key in backticks: SliderValue"},
                    {"`SliderValue` is read (panel:slider)"}}},
        PageChange{"KeyTwiceInOneTable", KNOB_ROW,
                   "| `SliderIcon` | text | none | the knob's image |\n"
                   "| `SliderIcon` | text | none | the knob's image, again |\n",
                   {{"`SliderIcon` stands twice in the keys of panel:slider"}}}),
    [](const ::testing::TestParamInfo<PageChange>& info) { return std::string(info.param.name); });

// ---- the example panel ----

std::string Lower(std::string text)
{
    // tolower is undefined for negative values, which a plain char above 127 can be, hence the
    // cast to unsigned char first.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// One widget table of the example as the file holds it.
struct ExampleWidget {
    std::string name, kind;
    std::vector<std::string> keys;
    std::string mouseOff, sliderIcon, dropButton;
    double sliderValue = 0;
    // The defaults agree with the fallbacks in Collect: a list whose table has no ColumnC is
    // expected to have one column.
    int options = 0, columns = 1;
};

std::string StringField(const LuaPlus::LuaObject& table, const char* key)
{
    return script::GetString(table, key, "");
}

// Adds the table itself and then its children, depth first, so a panel stands before the widgets
// in it. Everything is copied into plain strings and numbers, which lets the caller close the Lua
// state afterwards.
void Collect(const LuaPlus::LuaObject& table, std::vector<ExampleWidget>& widgets)
{
    ExampleWidget widget;
    widget.name = StringField(table, "Name");
    // A table without a Type counts as "widget". Lower case makes the kind fit both the page's
    // places ("panel:slider") and the comparison with GetType.
    widget.kind = Lower(script::GetString(table, "Type", "widget"));
    lua_State* L = table.GetCState();
    table.Push(L);
    // The nil asks lua_next for the first pair. Each step leaves the key at -2 and the value at
    // -1, and popping only the value keeps the key for the next step. At the end lua_next leaves
    // nothing of its own, so the single pop after the loop removes the table pushed above.
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        // The type is tested before lua_tostring, which would turn a number key into a string in
        // place and confuse lua_next. Numbered entries are thereby left out of the keys.
        if (lua_type(L, -2) == LUA_TSTRING) widget.keys.push_back(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    widget.mouseOff = StringField(table, "MouseOff");
    widget.sliderIcon = StringField(table, "SliderIcon");
    widget.dropButton = StringField(table, "DropButton");
    widget.sliderValue = script::GetFloat(table, "SliderValue", 0.0f);
    widget.options = static_cast<int>(script::SequenceIndices(script::GetTable(table, "Options")).size());
    widget.columns = script::GetInt(table, "ColumnC", 1);
    widgets.push_back(widget);
    const LuaPlus::LuaObject children = script::GetTable(table, "Children");
    for (int index : script::SequenceIndices(children)) Collect(children.GetByIndex(index), widgets);
}

class ExamplePanel : public devicetest::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        StartDevice(640, 480);
        // The sprite set and the UI manager are shared by the whole program, so what an earlier
        // test loaded is dropped before this one starts.
        ui::SpriteSet::Instance().ClearSet();
        ui::GetUIMan().ClearPanels();
        console::GetConsole().Init("no_console.lua");
        // The console has to be initialised first, as the types are registered in its Lua state,
        // the one the example's script runs in.
        lua_State* L = console::GetConsole().GetState()->GetCState();
        math::Vec2::RegisterLua(L);
        ui::UIManager::RegisterLua(L);
        // The sample game's images, where the example names them.
        std::error_code error;
        // Relative, so the images land where the example's "ui_img/..." paths are looked up. The
        // plain copy fails if a file of the same name is already there, and the ASSERT then keeps
        // the test body from running.
        std::filesystem::copy(std::string(TARVIK_SOURCE_DIR) + "/examples/samplegame/data/ui_img", "ui_img", error);
        ASSERT_FALSE(error) << error.message();
    }
    void TearDown() override
    {
        // SetUp in reverse: the widgets go while the console's Lua state and the device still
        // exist, and the base class ends last.
        ui::GetUIMan().ClearPanels();
        ui::UIWidget::DestroyPendingWidgets();
        console::GetConsole().Shutdown();
        DeviceTest::TearDown();
    }

    // What of the page's example does not show as written: its first lua
    // block is the panel, loaded as "ui/mine.ui"; its second fills the list
    // in the console's state.
    std::vector<std::string> ExampleFaults(const std::string& text)
    {
        const panelref::Page page = panelref::ReadPage(text);
        // Both blocks are indexed below, so a page with fewer ends here with a single fault.
        if (page.luaBlocks.size() < 2) return {"the page has no example panel and script"};
        std::vector<std::string> faults;
        // Written to disk because it is loaded twice by its path: once as a bare Lua table to
        // learn what the example asks for, once by the UI manager to see what becomes of it.
        testfiles::WriteText("ui/mine.ui", page.luaBlocks[0]);

        std::vector<ExampleWidget> widgets;
        LuaPlus::LuaState* state = script::CreateState();
        if (state && script::LoadScriptFile(state, "ui/mine.ui"))
            Collect(script::GetGlobal(state, "Panel"), widgets);
        script::CloseState(state);
        if (widgets.empty()) return {"the example defines no Panel"};

        ui::UIWidget* panel = ui::GetUIMan().AddPanel("ui/mine.ui");
        if (!panel) return {"the example panel does not load"};
        bool knob = false, list = false, dropDown = false;
        ui::UIListWidget* filled = nullptr;
        for (const ExampleWidget& want : widgets) {
            // HasKey also accepts the keys of every widget, so for a kind the page does not know
            // only the keys special to another kind are faults. With "dropbox" those are Options,
            // DropButton and DropBG, while Type and Name pass.
            for (const std::string& key : want.keys)
                if (!panelref::HasKey(page, "panel:" + want.kind, key))
                    faults.push_back(want.name + ": `" + key + "` is no key of the page for " + want.kind);
            // The outermost table is the panel itself, so its own name is compared before a widget
            // inside it is looked up.
            ui::UIWidget* widget = want.name == panel->GetName() ? panel : panel->GetWidgetByName(want.name);
            if (!widget) {
                faults.push_back(want.name + " is not in the loaded panel");
                continue;
            }
            if (widget->GetType() != want.kind)
                faults.push_back(want.name + " is a " + widget->GetType() + ", not a " + want.kind);
            const ui::UISprite* off = widget->GetImageSlot(0);
            // Only an image the table asks for has to be there; a widget without MouseOff may have
            // an empty slot.
            if (!want.mouseOff.empty() && !(off && off->IsLoaded()))
                faults.push_back(want.name + " shows no MouseOff image " + want.mouseOff);
            if (auto* slider = dynamic_cast<ui::UISlider*>(widget)) {
                const ui::UISprite* icon = slider->GetImageSlot(ui::WI_BUTTON);
                // One slider with a loaded knob is enough for the whole example. The check below
                // speaks up only when SliderIcon is given, so a knob put under another key is
                // noticed through this flag alone.
                knob = knob || (icon && icon->IsLoaded());
                if (!want.sliderIcon.empty() && !(icon && icon->IsLoaded()))
                    faults.push_back(want.name + " shows no knob " + want.sliderIcon);
                // The two values may have passed through different floating-point types, so they
                // are compared with a small margin instead of exactly.
                if (std::abs(slider->GetSlider() - want.sliderValue) > 1e-6)
                    faults.push_back(want.name + " stands at " + std::to_string(slider->GetSlider()));
            }
            if (auto* drop = dynamic_cast<ui::UIDropDown*>(widget)) {
                dropDown = true;
                const ui::UISprite* button = drop->GetImageSlot(ui::WI_BUTTON);
                if (!want.dropButton.empty() && !(button && button->IsLoaded()))
                    faults.push_back(want.name + " shows no button " + want.dropButton);
                // An Options table of three entries has to give three options; a drop-down without
                // any is expected to have none.
                if (drop->GetOptionCount() != want.options)
                    faults.push_back(want.name + " has " + std::to_string(drop->GetOptionCount()) + " options");
            }
            if (auto* table = dynamic_cast<ui::UIListWidget*>(widget)) {
                list = true;
                // With several lists in the example the last one is kept, and it is the one whose
                // rows are counted after the script.
                filled = table;
                if (table->GetColumnC() != want.columns)
                    faults.push_back(want.name + " has " + std::to_string(table->GetColumnC()) + " columns");
            }
        }
        // The checks in the loop say nothing about a kind that is not there, so an example that
        // lost its slider, list or drop-down would pass without these three.
        if (!knob) faults.push_back("the example has no slider showing its knob");
        if (!list) faults.push_back("the example has no list");
        if (!dropDown) faults.push_back("the example has no drop-down");

        const std::string& script = page.luaBlocks[1];
        int inserts = 0;
        // Calls are counted in the script's text, not as they run, so the example must make each
        // written call exactly once: one inside a loop or a comment would throw the number off.
        for (size_t at = script.find("InsertItem("); at != std::string::npos; at = script.find("InsertItem(", at + 1))
            ++inserts;
        console::GetConsole().Execute(script);
        // Without a list there is nothing to count, and its absence has already been reported
        // above.
        if (filled && filled->GetItemC() != inserts)
            faults.push_back("rows in the list after the script: " + std::to_string(filled->GetItemC()) + ", not " +
                             std::to_string(inserts));
        return faults;
    }
};

TEST_F(ExamplePanel, ShowsAsWritten) { EXPECT_THAT(ExampleFaults(PageText()), IsEmpty()); }

struct ExampleChange {
    const char* name;
    const char* from;
    const char* to;
    // Whole lines as ExampleFaults writes them, compared for equality and not as parts of a text,
    // so a change to a message there has to be made here too.
    std::vector<std::string> faults;
};

void PrintTo(const ExampleChange& change, std::ostream* os) { *os << change.name; }

class ExampleChanges : public ExamplePanel, public ::testing::WithParamInterface<ExampleChange> {};

TEST_P(ExampleChanges, AreCaught)
{
    const ExampleChange& change = GetParam();
    // The keys of a widget table come in no set order.
    EXPECT_THAT(ExampleFaults(Changed(PageText(), change.from, change.to)),
                ::testing::UnorderedElementsAreArray(change.faults));
}

// With "dropbox" the loaded widget reports itself as "widget" and is no UIDropDown, so its options
// and button go unchecked; three unknown keys, the wrong kind and the missing drop-down make five
// faults. In the last case the text still holds two InsertItem calls, but DeleteItem(0) takes one
// row away, which leaves 1 against 2.
INSTANTIATE_TEST_SUITE_P(
    OnePlace, ExampleChanges,
    ::testing::Values(
        // The knob under a name no loader reads: a slider without a knob.
        ExampleChange{"KnobUnderAnotherName", "SliderIcon = \"ui_img/slider_knob.png\"",
                      "SliderImage = \"ui_img/slider_knob.png\"",
                      {"Volume: `SliderImage` is no key of the page for slider",
                       "the example has no slider showing its knob"}},
        ExampleChange{"KnobImageNotThere", "SliderIcon = \"ui_img/slider_knob.png\"",
                      "SliderIcon = \"ui_img/knob.png\"",
                      {"Volume shows no knob ui_img/knob.png", "the example has no slider showing its knob"}},
        ExampleChange{"KindNotKnown", "{ Type = \"dropdown\", Name = \"Level\"", "{ Type = \"dropbox\", Name = \"Level\"",
                      {"Level: `Options` is no key of the page for dropbox",
                       "Level: `DropButton` is no key of the page for dropbox",
                       "Level: `DropBG` is no key of the page for dropbox",
                       "Level is a widget, not a dropbox",
                       "the example has no drop-down"}},
        ExampleChange{"ScriptFillsNoRow", "local row = scores:InsertItem(\"Ada\", 99)",
                      "local row = scores:InsertItem(\"Ada\", 99) scores:DeleteItem(0)",
                      {"rows in the list after the script: 1, not 2"}}),
    [](const ::testing::TestParamInfo<ExampleChange>& info) { return std::string(info.param.name); });

}  // namespace
