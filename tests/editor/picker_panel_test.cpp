// The picker panels: filling, scrolling by pages, a pick handed to the brush
// and the panel hidden one tick later, and what their exit buttons do.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/editor_brush.h"
#include "editor/editor_main.h"
#include "editor/sprite_selection_panel.h"
#include "editor/sprite_set_panel.h"
#include "editor_fixture.h"
#include "script/scripthelper.h"
#include "support/fault_recorder.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

namespace {

using editor::EditorMain;
using editor::SpriteSelectionPanel;
using editor::SpriteSetPanel;
using edtest::EditorTest;
using edtest::TextDocument;

// A brush that does nothing but write down the names handed to it, so a test can tell which pick
// arrived and how often.
class PickingBrush : public editor::EditorBrush {
public:
    explicit PickingBrush(EditorMain* editor) : EditorBrush(editor) {}
    void Render(const math::Vec2&, float) override {}
    void OnPick(const std::string& name) override { m_Picks.push_back(name); }
    std::vector<std::string> m_Picks;
};

// The names count from 0, so the number in a picked name is its place in the list and shows how
// far the panel had scrolled.
std::vector<std::string> Names(int count, const char* prefix)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(prefix + std::to_string(i));
    return names;
}

class Panels : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        edtest::WritePanels();
    }
    // A missing widget ends only this helper, not the test that called it: an ASSERT returns from
    // the function it stands in, which for the same reason has to return void.
    static void Fire(ui::UIWidget* widget)
    {
        ASSERT_NE(nullptr, widget);
        widget->FireEvent(ui::WE_LMB_RELEASE);
    }
};

TEST_F(Panels, SpriteSetPagesMoveBySixAndStopAtTheLastFullPage)
{
    TextDocument doc;
    EditorMain frame(&doc);
    PickingBrush* brush = new PickingBrush(&frame);
    frame.SetBrush(brush);
    SpriteSetPanel* panel = frame.OpenSpriteSetPanel(brush, "Decals");
    ASSERT_NE(nullptr, panel->GetWidget());
    EXPECT_TRUE(frame.IsPanelVisible());
    // The script builds 40 names, S0 to S39, four more than the 36 that fit on the panel.
    std::ofstream("set.lua") << "Sprites = {}\nfor i = 0, 39 do Sprites[#Sprites + 1] = { Name = 'S' .. i } end\n";
    panel->AddSpriteSetFile("set.lua", true);
    ASSERT_EQ(40u, panel->GetNames().size());
    EXPECT_EQ(0, panel->GetFirstEntry());
    // The wheel scrolls the other way: down (-1) moves a page on.
    frame.OnMouseWheel(-1, math::Vec2(0.5f, 0.5f));
    // A page is six names, but the list stops where the last 36 are showing: 0 + 6 is cut to 40 -
    // 36 = 4. The down arrow then cannot go further, and the up arrow is held at 0 instead of -2.
    EXPECT_EQ(4, panel->GetFirstEntry());
    Fire(panel->GetWidget()->GetWidgetByName("ArrowDown"));
    EXPECT_EQ(4, panel->GetFirstEntry());
    Fire(panel->GetWidget()->GetWidgetByName("ArrowUp"));
    EXPECT_EQ(0, panel->GetFirstEntry());
    // 36 names or fewer never scroll.
    panel->AddFiles("nothing/*.png", true);
    panel->AddSpriteSetFile("set.lua", false);
    std::ofstream("small.lua") << "Sprites = { { Name = 'a' }, { Name = 'b' }, {} }\n";
    panel->AddSpriteSetFile("small.lua", true);
    // True starts a new list and false adds to the present one, so only the names of small.lua are
    // left here. Its third entry has no Name and is kept as an empty string, so entry numbers
    // still match the file.
    EXPECT_EQ((std::vector<std::string>{"a", "b", ""}), panel->GetNames());
    panel->Scroll(1);
    EXPECT_EQ(0, panel->GetFirstEntry());
}

TEST_F(Panels, SelectionLinesMoveByOne)
{
    TextDocument doc;
    EditorMain frame(&doc);
    PickingBrush* brush = new PickingBrush(&frame);
    frame.SetBrush(brush);
    SpriteSelectionPanel* panel = frame.OpenSelectionPanel(brush, "Particles");
    EXPECT_EQ("Particles", panel->GetWidget()->GetSourceText());
    panel->SetNames(Names(20, "p"));
    std::vector<int> seen;
    // Twenty names are one more than the panel has lines, so the first step reaches 1 and the
    // second stays there. Going back stops at 0 in the same way.
    for (int direction : {1, 1, -1, -1}) {
        panel->Scroll(direction);
        seen.push_back(panel->GetFirstEntry());
    }
    EXPECT_EQ((std::vector<int>{1, 1, 0, 0}), seen);
}

TEST_F(Panels, APickGoesToTheBrushAndHidesThePanelOneTickLater)
{
    TextDocument doc;
    EditorMain frame(&doc);
    PickingBrush* brush = new PickingBrush(&frame);
    frame.SetBrush(brush);
    SpriteSelectionPanel* panel = frame.OpenSelectionPanel(brush, "Bipeds");
    panel->SetNames(Names(25, "walk"));
    panel->Scroll(1);
    Fire(panel->GetEntry(2));
    EXPECT_EQ((std::vector<std::string>{"walk3"}), brush->m_Picks);
    EXPECT_TRUE(frame.IsPanelVisible());
    // The pick reaches the brush at once, but hiding waits for the tick, so the panel is still
    // there while its own widget handles the click.
    frame.Tick(0.01f);
    EXPECT_FALSE(frame.IsPanelVisible());
    EXPECT_EQ(brush, frame.GetBrush());
    // V shows the hidden panel again.
    EditorTest::Key(frame, EditorMain::KEY_V);
    EXPECT_TRUE(frame.IsPanelVisible());
}

TEST_F(Panels, ASpriteSetPickHandsTheNameShown)
{
    TextDocument doc;
    EditorMain frame(&doc);
    PickingBrush* brush = new PickingBrush(&frame);
    frame.SetBrush(brush);
    SpriteSetPanel* panel = frame.OpenSpriteSetPanel(brush, "Backgrounds");
    std::filesystem::create_directories("backgrounds");
    std::ofstream("backgrounds/sky.jpg") << "x";
    panel->AddFiles("backgrounds/*.jpg", true);
    ASSERT_EQ(1u, panel->GetNames().size());
    Fire(panel->GetEntry(0));
    EXPECT_EQ((std::vector<std::string>{"backgrounds/sky.jpg"}), brush->m_Picks);
    // An empty entry has no click action.
    EXPECT_FALSE(panel->GetEntry(1)->GetEventCallback(ui::WE_LMB_RELEASE).IsBound());
}

TEST_F(Panels, ExitHidesTheSpriteSetPanelAndKeepsTheBrush)
{
    TextDocument doc;
    EditorMain frame(&doc);
    PickingBrush* brush = new PickingBrush(&frame);
    frame.SetBrush(brush);
    SpriteSetPanel* panel = frame.OpenSpriteSetPanel(brush, "Decals");
    Fire(panel->GetWidget()->GetWidgetByName("Exit"));
    // Exit hides at once, without the tick that a pick needs. The tick below shows that nothing is
    // dropped afterwards either: the brush and the hidden panel both stay.
    EXPECT_FALSE(frame.IsPanelVisible());
    frame.Tick(0.01f);
    EXPECT_EQ(brush, frame.GetBrush());
    EXPECT_EQ(panel, frame.GetPanel());
}

TEST_F(Panels, ExitOrAnEmptyLineOfTheSelectionPanelDropsItsBrush)
{
    for (int clicked : {-1, 5}) {
        TextDocument doc;
        EditorMain frame(&doc);
        PickingBrush* brush = new PickingBrush(&frame);
        frame.SetBrush(brush);
        SpriteSelectionPanel* panel = frame.OpenSelectionPanel(brush, "Softbody");
        panel->SetNames(Names(3, "s"));
        Fire(clicked < 0 ? panel->GetWidget()->GetWidgetByName("Exit") : panel->GetEntry(clicked));
        EXPECT_FALSE(frame.IsPanelVisible());
        EXPECT_TRUE(brush->m_Picks.empty());
        // The panel is hidden straight away, but the brush and the panel are let go only in the
        // tick, after the click has been handled. The brush can therefore still be read before
        // this line and not after it.
        frame.Tick(0.01f);
        EXPECT_EQ(nullptr, frame.GetBrush());
        EXPECT_EQ(nullptr, frame.GetPanel());
    }
}

TEST_F(Panels, AVisiblePanelBlocksLeftClicksAndTheDebugViewAndReopensOnTheSameWidget)
{
    TextDocument doc;
    EditorMain frame(&doc);
    PickingBrush* brush = new PickingBrush(&frame);
    frame.SetBrush(brush);
    SpriteSelectionPanel* first = frame.OpenSelectionPanel(brush, "Particles");
    ui::UIWidget* widget = first->GetWidget();
    EXPECT_FALSE(frame.IsDebugDraw());
    frame.Render(math::Vec2(0.7f, 0.0f), 2.0f);
    EXPECT_FLOAT_EQ(0.0f, frame.GetViewOffset().x);  // nothing stored while it covers the scene
    // Another panel replaces the first; the widget stays loaded and is reused.
    SpriteSelectionPanel* second = frame.OpenSelectionPanel(brush, "Bipeds");
    // The widget belongs to neither panel object and outlives both. The second panel has to set
    // its caption and callbacks anew, or a click would still go to the first.
    EXPECT_EQ(widget, second->GetWidget());
    EXPECT_EQ("Bipeds", widget->GetSourceText());
    second->SetNames(Names(2, "b"));
    Fire(second->GetEntry(1));
    EXPECT_EQ((std::vector<std::string>{"b1"}), brush->m_Picks);
    // Space drops the brush and the panel together.
    EditorTest::Key(frame, EditorMain::KEY_SPACE);
    EXPECT_EQ(nullptr, frame.GetPanel());
    EXPECT_FALSE(widget->IsVisible());
    // The widget stays loaded after its panel is gone, so the callback has to be unbound; a later
    // click would otherwise call into a panel that no longer exists.
    EXPECT_FALSE(widget->GetWidgetByName("Entry1")->GetEventCallback(ui::WE_LMB_RELEASE).IsBound());
}

TEST_F(Panels, AnUnreadableSpriteSetFileIsNamedAndAddsNothing)
{
    TextDocument doc;
    EditorMain frame(&doc);
    // A panel can be opened without a brush. That is enough here, since nothing is picked.
    SpriteSetPanel* panel = frame.OpenSpriteSetPanel(nullptr, "Decals");
    panel->AddSpriteSetFile("decals/missing.lua", true);
    EXPECT_TRUE(panel->GetNames().empty());
    EXPECT_TRUE(logcap::Has("Unable to load Script from decals/missing.lua!"));
}

// The editor's sprite list that does not load (cut by the read budget
// included) is handed to the game's fault handler, once, with the reason;
// one that is not there at all is the editor's own business and the log's.
TEST_F(Panels, ASpriteSetFileThatDoesNotLoadIsSaidToTheFaultHandler)
{
    const struct {
        const char* name;
        const char* text;  // null: no file
        const char* said;  // empty: nothing
    } cases[] = {
        {"a name of 4.3 MB", "Sprites = { { Name = string.rep('a', 4500000) } }\n",
         "did not load: reading it ran out of its read budget of 4,194,304 elements and string bytes"},
        {"five million entries",
         "Sprites = {} local s = { Name = 'a' } for i = 1, 5000000 do Sprites[i] = s end\n",
         "did not load: reading it ran out of its read budget of 4,194,304 elements and string bytes"},
        {"no table", "Sprite = {}\n", "did not load: it holds no table Sprites"},
        {"broken", "Sprites = {\n", "did not load: list.lua:2: unexpected symbol near <eof>"},
        {"missing", nullptr, ""},
    };
    TextDocument doc;
    EditorMain frame(&doc);
    SpriteSetPanel* panel = frame.OpenSpriteSetPanel(nullptr, "Decals");
    for (const auto& c : cases) {
        std::filesystem::remove("list.lua");
        if (c.text) std::ofstream("list.lua") << c.text;
        // A fresh recorder for each case, so that reports from the case before do not count.
        faults::FaultRecorder faults;
        panel->AddSpriteSetFile("list.lua", true);
        // The second load of the same file must not be reported again, which is why one message is
        // expected for two calls.
        panel->AddSpriteSetFile("list.lua", false);
        EXPECT_TRUE(panel->GetNames().empty()) << c.name;
        const std::vector<std::string> expected =
            *c.said ? std::vector<std::string>{std::string("list.lua ") + c.said +
                                               "; the editor lists none of its sprites"}
                    : std::vector<std::string>{};
        EXPECT_EQ(faults.Said(), expected) << c.name;
    }
}

TEST_F(Panels, WithoutAPanelFileThePickerKeepsItsNamesAndShowsNothing)
{
    // SetUp has written the panel file, so it is removed here, before the panel is opened.
    std::filesystem::remove(SpriteSelectionPanel::PANEL_FILE);
    TextDocument doc;
    EditorMain frame(&doc);
    SpriteSelectionPanel* panel = frame.OpenSelectionPanel(nullptr, "Particles");
    EXPECT_EQ(nullptr, panel->GetWidget());
    panel->SetNames(Names(30, "x"));
    panel->Scroll(1);
    // Names and scrolling work without a widget to show them. The panel does not count as visible,
    // so it does not hold back the debug view as a shown one would.
    EXPECT_EQ(1, panel->GetFirstEntry());
    EXPECT_FALSE(frame.IsPanelVisible());
    EXPECT_TRUE(frame.IsDebugDraw());
}

}  // namespace
