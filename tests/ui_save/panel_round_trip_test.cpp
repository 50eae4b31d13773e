// A panel loaded and saved back keeps every key its widgets read: for each
// widget kind a panel names every key the kind reads with a value other than
// its default, is saved, loaded again and saved again. The second save must
// equal the first, and every key of the original table must come back with
// its value as the typed readers take it; and so without a graphics device (as
// in the tool), where no image, clip or particle file loads.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "bones/biped_widget.h"
#include "console/console.h"
#include "luaplus/luaplus.h"
#include "math/vector.h"
#include "part2d/ui_particle_widget.h"
#include "script/scripthelper.h"
#include "support/engine_device.h"
#include "support/scratch.h"
#include "ui/sprite_set.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"
#include "support/files.h"

namespace {

struct KindCase {
    const char* name;
    // The kind's own keys, Lua table fields; "%IMG%" stands for an image file.
    const char* keys;
    // Keys the kind is meant to drop on load, so they cannot come back.
    const char* dropped;
};

// Every key the widget base reads, none at its default.
const char* const BASE_KEYS =
    "Pos = { 0.1, 0.2 }, UV1 = { 0.125, 0.25 }, UV2 = { 0.875, 0.75 }, PlaySoundEvent = false, "
    "DisableOverSound = true, DisableClickSound = true, Next = 'Other', IsPassword = true, BlockAll = true, "
    "Color = { 1, 0.5, 0.25, 0.75 }, TextColor = { 0.5, 0.25, 1, 0.5 }, Rotation = 12.5, "
    "Size = { 0.3, 0.2 }, Font = 'BigFont', BorderSize = { 0.01, 0.02 }, HJust = 'left', VJust = 'bottom', "
    "MaxInput = 40, CanEdit = true, CanEditMultiline = true, Text = 'hello', Underline = true, Additive = true, "
    "lmb_click = 'clicked = 1', on_load = 'loaded = 1', CanDrag = 1, Active = 0, Tip = 'TipName', ";
// The base's state images and mask.
const char* const BASE_IMAGES = "UseMask = true, MouseOff = '%IMG%', MouseOver = '%IMG%', MouseClick = '%IMG%', ";

const KindCase CASES[] = {
    {"widget", "", ""},
    {"progress",
     "ProgressFull = '%IMG%', ProgressEmpty = '%IMG%', Progress = 0.4, ProgressType = 'fade_horz', Flipped = true, "
     "FlipFade = false",
     ""},
    {"slider", "SliderIcon = '%IMG%', SliderValue = 0.625", ""},
    {"verslider", "SliderIcon = '%IMG%', SliderValue = 0.375", ""},
    {"checkbox", "IsChecked = true, UncheckedImg = '%IMG%', CheckedImg = '%IMG%'", ""},
    // The first option becomes the text.
    {"dropdown", "Options = { 'one', 'two' }, CoversCompletely = true, DropButton = '%IMG%', DropBG = '%IMG%'", "Text"},
    {"multiline", "", ""},
    // The grip moves its widget itself, so it never drags as a widget.
    {"drag", "StartDragScript = 'started = 1', EndDragScript = 'ended = 1', DoNotPushToFront = true", "CanDrag"},
    {"flexeffect", "", ""},
    {"list",
     "ListType = 'table', RowSpacing = 0.02, ColumnSpacing = 0.03, DataFont = 'DataF', DataColor = { 0.5, 1, 0, 1 }, "
     "CanScrollVert = false, CanSort = false, AutoRowHeight = false, EnableMultiSelect = true, "
     "ColumnFont = 'ColF', ColumnColor = { 1, 0, 0.5, 1 }, ColumnHeaders = true, CanScrollHorz = true, "
     "AutoColumnWidth = false, VariableHeight = true, ColumnC = 2, HorzScrollBar = 'HBar', RowHeight = 0.05, "
     "ColumnWidth1 = 0.1, ColumnWidth2 = 0.2, ColumnAlignH1 = 'left', ColumnAlignV1 = 'top', "
     "ColumnAlignH2 = 'right', ColumnAlignV2 = 'bottom', ColumnTitle1 = 'T1', ColumnTitle2 = 'T2'",
     ""},
    {"list", "ListType = 'grid', DisableText = true, VertScrollBar = 'VBar', CanSort = false", ""},
    {"polyline",
     "LineWidth = { 0.01, 0.02 }, Points = { { 0, 0 }, { 0.2, 0 }, { 0.2, 0.1 } }, SegmentImage = '%IMG%', "
     "SegmentColor = { 0.25, 0.5, 0.75, 1 }, SegmentAdditive = true",
     ""},
    {"movie", "Clip = 'no_such_clip.avi', Looping = false", ""},
    {"graph",
     "HeightSpeed = 2.5, HeightAxeleration = 3.5, TLOffset = { 0.01, 0.02 }, BROffset = { 0.03, 0.04 }, "
     "RangeAuto = false, Range = { -5, 50 }, Nodes = { 1, 5, 3, 8 }, ZeroHeight = 0.01, "
     "GraphFillImage = '%IMG%', GraphFillColor = { 0.5, 0.5, 1, 1 }, GraphFillAdditive = true, "
     "GraphPointImage = '%IMG%', GraphPointColor = { 1, 0.5, 0.5, 1 }, GraphPointAdditive = true, "
     "GraphPointSize = { 0.02, 0.03 }, GraphColumnImage = '%IMG%', GraphColumnColor = { 0, 1, 0, 0.5 }, "
     "GraphColumnWidth = 0.004, GraphColumnEvery = 2, GraphColumnAdditive = true, GraphLevelImage = '%IMG%', "
     "GraphLevelHeight = 0.006, GraphLevelYShift = 0.007, GraphMarkImage = '%IMG%', GraphMarkSize = { 0.05, 0.06 }",
     ""},
    {"calendar",
     "WeeksCount = 6, WeekDayCellImage = '%IMG%', EvenMonthCellImage = '%IMG%', OddMonthCellImage = '%IMG%', "
     "CurDayHightlightImage = '%IMG%'",
     ""},
    // A particle file that does not load keeps its name.
    {"part2d", "Partsys = 'no_such_system.p2d', ForceOnTop = true", ""},
    {"biped", "Biped = 'no_such_walk', BipedOffset = { 0.05, 0.06 }, BipedScale = 2.5, CenterBiped = 1", ""},
};

// Compares, in Lua, every key of the original widget table with the saved
// one: booleans may come back as 0 or 1, colours to within a byte, other
// numbers to within the writer's precision. Answers the differences.
const char* const COMPARE = R"(
local function same(a, b, colour)
    if type(a) == 'boolean' then
        if type(b) == 'number' then b = b ~= 0 end
        return a == b
    end
    if type(a) == 'number' then
        if type(b) ~= 'number' then return false end
        local slack = colour and (1 / 255 + 1e-6) or 1e-5
        return math.abs(a - b) <= slack
    end
    if type(a) == 'table' then
        if type(b) ~= 'table' or #a ~= #b then return false end
        for i = 1, #a do
            if not same(a[i], b[i], colour) then return false end
        end
        return true
    end
    return a == b
end
function Differences(original, saved, dropped)
    local out = {}
    for key, value in pairs(original) do
        if not dropped[key] and not same(value, saved[key], string.find(key, 'Color') ~= nil) then
            out[#out + 1] = key .. ' = ' .. tostring(saved[key])
        end
    end
    table.sort(out)
    return table.concat(out, ', ')
end
)";

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class PanelRoundTrip : public devicetest::DeviceTest, public ::testing::WithParamInterface<std::tuple<KindCase, bool>> {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        m_Dir = scratch::MakeFolder();
        if (WithDevice()) StartDevice(64, 48);
        ui::SpriteSet::Instance().ClearSet();
        ui::GetUIMan().ClearPanels();
        ui::UIPart2DWidget::AddToUIManager();
        ui::UIBipedWidget::AddToUIManager();
        console::GetConsole().Init(m_Dir + "/no_console.lua");
        lua_State* L = console::GetConsole().GetState()->GetCState();
        math::Vec2::RegisterLua(L);
        ui::UIManager::RegisterLua(L);
    }
    void TearDown() override
    {
        ui::GetUIMan().ClearPanels();
        ui::UIWidget::DestroyPendingWidgets();
        console::GetConsole().Shutdown();
        DeviceTest::TearDown();
    }
    static bool WithDevice() { return std::get<1>(GetParam()); }

    std::string m_Dir;
};

TEST_P(PanelRoundTrip, EveryKeyTheKindReadsComesBack)
{
    const KindCase& kind = std::get<0>(GetParam());
    const std::string image = m_Dir + "/img.png";
    testfiles::WriteSolidPng(image, 4, 4, 0xFF00FF00);
    std::string keys = std::string(BASE_KEYS) + BASE_IMAGES + kind.keys;
    keys = Replace(keys, "%IMG%", image);
    const std::string original = m_Dir + "/original.ui";
    testfiles::WriteText(original, "Panel = { Name = 'P', Children = { { Type = '" + std::string(kind.name) +
                                    "', Name = 'W', " + keys + " } } }\n");

    ui::UIManager& man = ui::GetUIMan();
    ui::UIWidget* panel = man.AddPanel(original);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->GetWidgetByName("W"), nullptr);
    const std::string saved = m_Dir + "/saved.ui";
    man.SavePanel(panel, saved);
    man.ClearPanels();
    ui::UIWidget::DestroyPendingWidgets();
    panel = man.AddPanel(saved);
    ASSERT_NE(panel, nullptr);
    const std::string again = m_Dir + "/again.ui";
    man.SavePanel(panel, again);
    EXPECT_EQ(ReadFile(again), ReadFile(saved));

    LuaPlus::LuaState* state = script::CreateState();
    ASSERT_NE(state, nullptr);
    const std::string compare = std::string(COMPARE) + "local function widget(file)\n"
                                "    Panel = nil; dofile(file); return Panel.Children[1]\n"
                                "end\n"
                                "local dropped = {}\n"
                                "for key in string.gmatch('" + kind.dropped + "', '%a+') do dropped[key] = true end\n"
                                "Result = Differences(widget('" + original + "'), widget('" + saved + "'), dropped)\n";
    ASSERT_EQ(state->DoString(compare.c_str()), 0) << state->GetLastError();
    EXPECT_EQ(script::ToString(script::GetGlobal(state, "Result"), "<none>"), "") << ReadFile(saved);
    LuaPlus::LuaState::Destroy(state);
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<KindCase, bool>>& info)
{
    return std::string(std::get<0>(info.param).name) + std::to_string(info.index) +
           (std::get<1>(info.param) ? "WithDevice" : "WithoutDevice");
}

INSTANTIATE_TEST_SUITE_P(Kinds, PanelRoundTrip, ::testing::Combine(::testing::ValuesIn(CASES), ::testing::Bool()),
                         CaseName);

}  // namespace
