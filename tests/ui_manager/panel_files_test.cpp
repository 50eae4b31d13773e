// ".ui" files into widget trees and back: the loader's messages and special
// cases, the keys every widget reads, and saved panels loading back whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ui/ui_checkbox.h"
#include "ui/ui_dropdown.h"
#include "ui/ui_text.h"
#include "support/ui_manager_fixture.h"

namespace {

using uimantest::ClearLog;
using uimantest::Lines;
using uimantest::UIManagerTest;
using ui::UIWidget;

// Adds nothing to its base; it gives these tests a suite name of their own. Load, Path, Read, Run,
// Logged and Man are all inherited.
class PanelFiles : public UIManagerTest {};

// Collects only the direct children, in their order. The list holds plain pointers to widgets that
// stay in the tree, so it must not be used after the panel is cleared.
UIWidget::WidgetList Children(UIWidget* widget)
{
    UIWidget::WidgetList list;
    widget->GetChildList(list);
    return list;
}

void ExpectVec(const math::Vec2& v, float x, float y, const char* what)
{
    EXPECT_NEAR(v.x, x, 1e-6f) << what;
    EXPECT_NEAR(v.y, y, 1e-6f) << what;
}

TEST_F(PanelFiles, EmptyTablesTakeTheDefaultsAndNumberedNames)
{
    // The panel sits away from the origin, so a child without Pos shows whether its default offset
    // of 0 is added to the parent: 0.2 + 0, 0.1 + 0. Two empty tables are needed to compare their
    // generated numbers.
    UIWidget* panel = Load("empty.ui", "Panel = { Name = 'Defaults', Pos = { 0.2, 0.1 }, Children = { {}, {} } }");
    ASSERT_NE(panel, nullptr);
    const UIWidget::WidgetList children = Children(panel);
    ASSERT_EQ(children.size(), 2u);
    UIWidget* first = children[0];
    ExpectVec(first->GetPosition(), 0.2f, 0.1f, "at the parent's corner");
    ExpectVec(first->GetSize(), 0.3f, 0.3f, "size");
    ExpectVec(first->GetUV1(), 0.0f, 0.0f, "UV1");
    ExpectVec(first->GetUV2(), 1.0f, 1.0f, "UV2");
    EXPECT_EQ(first->GetColor(), 0xFFFFFFFFu);
    EXPECT_EQ(first->GetTextColor(), 0xFFFFFFFFu);
    EXPECT_TRUE(first->GetIsActive());
    EXPECT_TRUE(first->GetIsVisible());
    EXPECT_FALSE(first->GetCanDrag());
    EXPECT_FALSE(first->GetBlockAllEvents());
    EXPECT_EQ(first->GetFont(), "SmallFont");
    ExpectVec(first->GetBorderSize(), 0.005f, 0.005f, "border");
    EXPECT_STREQ(first->GetType(), "widget");
    EXPECT_EQ(first->GetParent(), panel);

    // Unnamed widgets are numbered in the order they load, one counter for
    // the whole program.
    int a = 0, b = 0;
    // sscanf stops after the digits and ignores anything behind them. The check that rebuilds the
    // whole name from the number is what proves that the name ends there.
    ASSERT_EQ(std::sscanf(first->GetName().c_str(), "Noname_widget%d", &a), 1) << first->GetName();
    ASSERT_EQ(std::sscanf(children[1]->GetName().c_str(), "Noname_widget%d", &b), 1);
    // Only the difference is fixed: the numbers themselves depend on how many unnamed widgets were
    // loaded earlier in the same run.
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(first->GetName(), "Noname_widget" + std::to_string(a));
}

// The three keys are read by different rules. Active is true for 1 alone, so 2 gives false;
// CanDrag takes any of the tried numbers but 0 and ignores a boolean; BlockAll takes both booleans
// and numbers.
TEST_F(PanelFiles, ActiveAndCanDragAreNumbersBlockAllIsABoolean)
{
    struct FlagCase {
        const char* keys;
        bool active;
        bool canDrag;
        bool blockAll;
    };
    // Each row sets one key, and the other two columns hold the defaults: active, not draggable,
    // not blocking. A key that leaked into another flag would fail its row.
    const FlagCase cases[] = {
        {"Active = false", true, false, false},  // a boolean is no number: default
        {"Active = 0", false, false, false},
        {"Active = 2", false, false, false},
        {"Active = 1", true, false, false},
        {"CanDrag = true", true, false, false},
        {"CanDrag = 1", true, true, false},
        {"CanDrag = -1", true, true, false},
        {"BlockAll = 1", true, false, true},
        {"BlockAll = true", true, false, true},
        {"BlockAll = 0", true, false, false},
    };
    int n = 0;
    for (const FlagCase& c : cases) {
        // Each case needs a new name, Flags0 to Flags9, since the panels stay loaded and a
        // repeated name would hand back the earlier panel instead of reading the new file.
        const std::string name = "Flags" + std::to_string(n++);
        UIWidget* panel = Load(name + ".ui", "Panel = { Name = '" + name + "', " + c.keys + " }");
        ASSERT_NE(panel, nullptr) << c.keys;
        EXPECT_EQ(panel->GetIsActive(), c.active) << c.keys;
        EXPECT_EQ(panel->GetCanDrag(), c.canDrag) << c.keys;
        EXPECT_EQ(panel->GetBlockAllEvents(), c.blockAll) << c.keys;
    }
}

// A flag key counts every number but 0 as true, a fraction too, and saves
// the flag as 1, which loads back true.
TEST_F(PanelFiles, FlagsCountEveryNumberButZeroAndSaveAsOne)
{
    // In Lua 0/0 is NaN. It is tried on Underline, which defaults to false, and on PlaySoundEvent,
    // which defaults to true, so reading NaN as a fixed true or a fixed false would fail one of
    // the two.
    UIWidget* panel = Load("fractions.ui", R"(Panel = { Name = 'Fractions', Underline = 0.5, BlockAll = -0.5,
        IsPassword = 0.25, PlaySoundEvent = 0, Children = {
        { Type = 'checkbox', Name = 'Box', IsChecked = 0.5 },
        { Type = 'dropdown', Name = 'Drop', CoversCompletely = -0.1, Options = { 'one' } },
        { Name = 'Nan', Underline = 0/0, PlaySoundEvent = 0/0 } } })");
    ASSERT_NE(panel, nullptr);
    // The same checks run on the source file and then on the saved one. The first pass ends by
    // saving and reloading, and the second leaves the loop before it would save again.
    for (int pass = 0; pass < 2; ++pass) {
        const std::string when = pass == 0 ? "as loaded" : "saved and loaded again";
        EXPECT_TRUE(panel->GetUnderline()) << when;
        EXPECT_TRUE(panel->GetBlockAllEvents()) << when;
        EXPECT_TRUE(panel->GetIsPassword()) << when;
        EXPECT_FALSE(panel->GetPlaySoundEvent()) << when;
        auto* box = dynamic_cast<ui::UICheckBox*>(panel->GetWidgetByName("Box"));
        auto* drop = dynamic_cast<ui::UIDropDown*>(panel->GetWidgetByName("Drop"));
        UIWidget* nan = panel->GetWidgetByName("Nan");
        // A widget built as the wrong kind makes its dynamic_cast null, so this catches both a
        // missing child and a mistaken Type before the pointers are used.
        ASSERT_TRUE(box && drop && nan) << when;
        EXPECT_TRUE(box->IsChecked()) << when;
        EXPECT_TRUE(drop->GetCoversCompletely()) << when;
        // A number that is no number keeps the default.
        EXPECT_FALSE(nan->GetUnderline()) << when;
        EXPECT_TRUE(nan->GetPlaySoundEvent()) << when;
        if (pass == 1) break;
        ASSERT_TRUE(Man().SavePanel(panel, Path("fractions_saved.ui")));
        const std::string saved = Read("fractions_saved.ui");
        // The fractions 0.5 and -0.5 are gone after a save: only the truth of the flag is kept,
        // not the number that was written.
        EXPECT_NE(saved.find("Underline = 1,"), std::string::npos) << saved;
        EXPECT_NE(saved.find("BlockAll = 1,"), std::string::npos) << saved;
        // The saved file carries the same panel name, so without this AddPanel would return the
        // panel still loaded and the second pass would test nothing. The old pointers are dead
        // from here on; panel is set again on the next line.
        Man().ClearPanels();
        panel = Man().AddPanel(Path("fractions_saved.ui"));
        ASSERT_NE(panel, nullptr);
    }
}

TEST_F(PanelFiles, WrongTypesKeepTheDefaults)
{
    // Four keys have a wrong type or length, while mouse_over is a proper string. That one must
    // still load, which shows that a bad key is passed over alone and does not spoil the rest of
    // its table.
    UIWidget* panel = Load("types.ui", R"(Panel = { Name = 'Types', Text = 12, lmb_click = 5, Pos = { 0.1 },
        Size = { 0.1, 0.2, 0.3 }, mouse_over = "over = 1" })");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetText(), "");
    EXPECT_EQ(panel->GetEventScript(ui::WE_LMB_CLICK), "");
    EXPECT_EQ(panel->GetEventScript(ui::WE_MOUSE_OVER), "over = 1");
    ExpectVec(panel->GetPosition(), 0.0f, 0.0f, "a Vec2 needs exactly two numbers");
    ExpectVec(panel->GetSize(), 0.3f, 0.3f, "nor does a three-number size count");
}

TEST_F(PanelFiles, PosIsAnOffsetFromTheParentAndSavesBackSo)
{
    UIWidget* panel = Load("pos.ui", R"(Panel = { Name = 'PosPanel', Pos = { 0.3, 0.3 },
        Children = { { Name = 'Inner', Pos = { 0.1, 0.2 }, Size = { 0.05, 0.05 } } } })");
    ASSERT_NE(panel, nullptr);
    // The lookup ignores letter case: the file says Inner.
    UIWidget* inner = panel->GetWidgetByName("inner");
    ASSERT_NE(inner, nullptr);
    // The parent's corner plus the child's offset: 0.3 + 0.1 and 0.3 + 0.2.
    ExpectVec(inner->GetPosition(), 0.4f, 0.5f, "screen position");
    Man().SavePanel(panel, Path("saved.ui"));
    const std::string text = Read("saved.ui");
    // The child's entry holds its offset, not its screen position.
    const size_t child = text.find("Name = \"Inner\"");
    ASSERT_NE(child, std::string::npos) << text;
    float x = 0, y = 0;
    // The search starts at the child's name so that it does not find the panel's own Pos of 0.3,
    // 0.3. It relies on Pos being written after Name within an entry.
    ASSERT_EQ(std::sscanf(text.c_str() + text.find("Pos = {", child), "Pos = { %f, %f }", &x, &y), 2) << text;
    // A saver that wrote the screen position would give 0.4 and 0.5 here, and each save and load
    // would then push the child further from its parent.
    EXPECT_NEAR(x, 0.1f, 1e-6f);
    EXPECT_NEAR(y, 0.2f, 1e-6f);
}

TEST_F(PanelFiles, LoaderMessagesAndFailures)
{
    struct FailCase {
        const char* name;       // file in the scratch folder; null for ""
        const char* contents;   // null: not written
        const char* message;    // after the file name
    };
    Write("nopanel.ui", "Something = { Name = 'x' }");
    Write("notatable.ui", "Panel = 'x'");
    Write("broken.ui", "Panel = {");

    ClearLog();
    // An empty name has a message of its own, and it is the only line logged: the script loader is
    // not reached.
    EXPECT_EQ(Man().AddPanel(""), nullptr);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0], "MSG_ERROR Unable to load empty UI file!");

    // Four different causes end in one message: no Panel global, a Panel that is a string, a file
    // that does not exist and a Lua syntax error. Only the last line is compared, because other
    // lines may be logged before it.
    for (const char* file : {"nopanel.ui", "notatable.ui", "missing.ui", "broken.ui"}) {
        ClearLog();
        EXPECT_EQ(Man().AddPanel(Path(file)), nullptr) << file;
        ASSERT_FALSE(Lines().empty()) << file;
        EXPECT_EQ(Lines().back(), "MSG_ERROR Unable to load UI panel " + Path(file) + "!") << file;
    }
    EXPECT_TRUE(Man().GetPanels().empty());

    ClearLog();
    UIWidget* panel = Load("good.ui", "Panel = { Name = 'Good' }");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetSourceFile(), Path("good.ui"));
    EXPECT_TRUE(Logged("MSG_LOAD UI panel Good loaded from file " + Path("good.ui"))) << Lines().back();

    // The same name in other letter case: the loaded panel, untouched, though
    // the file's Lua ran.
    ClearLog();
    Write("again.ui", "ran = 1 Panel = { Name = 'GOOD', Pos = { 0.5, 0.5 } }");
    EXPECT_EQ(Man().AddPanel(Path("again.ui")), panel);
    // Only the script loader's own line.
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0], "MSG_INIT LUA Script loaded from " + Path("again.ui"));
    // The source file and the position still come from good.ui, so the second table was dropped
    // and not merged into the loaded panel.
    EXPECT_EQ(panel->GetSourceFile(), Path("good.ui"));
    ExpectVec(panel->GetPosition(), 0.0f, 0.0f, "unchanged");
    EXPECT_EQ(Man().GetPanels().size(), 1u);

    // Unnamed panels log their generated name.
    ClearLog();
    UIWidget* unnamed = Load("unnamed.ui", "Panel = { }");
    ASSERT_NE(unnamed, nullptr);
    EXPECT_TRUE(Logged("MSG_LOAD UI panel " + unnamed->GetName() + " loaded from file " + Path("unnamed.ui")));
}

TEST_F(PanelFiles, TipsPanelLoadsBesideThePanelsAndReplacesTheLastOne)
{
    const std::string tips = R"(Panel = { Name = '_TipsPanel',
        Children = { { Name = 'TipA', Text = 'a' }, { Name = 'TipB', Text = 'b' } } })";
    ClearLog();
    // For a tips panel AddPanel answers null even on success. A caller cannot take null as a
    // failure here and has to ask GetTipsPanel.
    EXPECT_EQ(Load("tips.ui", tips), nullptr);
    UIWidget* first = Man().GetTipsPanel();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(Logged("MSG_LOAD TIPS panel loaded from file " + Path("tips.ui")));
    EXPECT_TRUE(Man().GetPanels().empty());
    // Loading hides the tips panel's children but leaves the panel itself visible.
    for (UIWidget* child : Children(first)) EXPECT_FALSE(child->GetIsVisible()) << child->GetName();
    EXPECT_TRUE(first->GetIsVisible());

    // The script side gets nil as well.
    Write("tips2.ui", tips);
    // The comparison is made in Lua, so the test only has to read back a boolean global.
    Run("tipsResult = GetUIMan():AddPanel('" + Path("tips2.ui") + "') == nil");
    EXPECT_EQ(script::ToBool(script::GetGlobal(console::GetConsole().GetState(), "tipsResult"), false), true);
    UIWidget* second = Man().GetTipsPanel();
    ASSERT_NE(second, nullptr);
    // Both files hold the same text, so the source file is what shows that the second panel really
    // took the first one's place.
    EXPECT_EQ(second->GetSourceFile(), Path("tips2.ui"));
    EXPECT_EQ(Children(second).size(), 2u);
    // The first one is gone at the end of the frame; nothing points at it.
    Man().Tick(0.0f);
    EXPECT_EQ(Man().GetTipsPanel(), second);

    // A panel named in another letter case is an ordinary panel.
    UIWidget* plain = Load("nottips.ui", "Panel = { Name = '_tipspanel' }");
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(Man().HasPanel(plain));
    EXPECT_EQ(Man().GetTipsPanel(), second);

    // Clears both stores: the ordinary panels and the tips panel, which is kept outside that list.
    Man().ClearPanels();
    EXPECT_EQ(Man().GetTipsPanel(), nullptr);
    EXPECT_TRUE(Man().GetPanels().empty());
}

// An unknown Type is no error: the widget is built as the plain kind, and its type string reads
// "widget" and not what the file said.
TEST_F(PanelFiles, UnknownAndNotYetBuiltKindsArePlainWidgets)
{
    UIWidget* panel = Load("kinds.ui", R"(Panel = { Name = 'Kinds', Children = {
        { Name = 'A', Type = 'WIDGET' }, { Name = 'B', Type = 'ListWidget' }, { Name = 'C', Type = 'nothing' } } })");
    ASSERT_NE(panel, nullptr);
    for (UIWidget* child : Children(panel)) {
        EXPECT_EQ(child->GetWidgetType(), ui::WT_WIDGET) << child->GetName();
        EXPECT_STREQ(child->GetType(), "widget");
    }
    // Without a load there is no generated name, so Noname numbering belongs to loading and not to
    // construction. With no parent to own it, the widget must be deleted by the caller.
    UIWidget* made = Man().CreateWidgetOfType(nullptr, "Widget");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetParent(), nullptr);
    EXPECT_EQ(made->GetName(), "");
    delete made;
}

// Everything Save writes loads back to the same tree: names, keys, scripts
// with quotes and line breaks, tips, children in their order.
TEST_F(PanelFiles, SavedPanelLoadsBackToTheSameTree)
{
    // Most values differ from the defaults, so a key that Save drops comes back changed and is
    // noticed. In this raw string the backslash escapes reach Lua as written; Lua turns them into
    // real quotes, line breaks and tabs, which Save must then escape again.
    const std::string source = R"(Panel = {
        Name = 'RoundTrip', Pos = { 0.1, 0.15 }, Size = { 0.5, 0.4 }, Color = { 1, 0, 0, 1 },
        TextColor = { 0, 1, 0, 0.5 }, Rotation = 12.5, Text = 'Title', HJust = 'left', VJust = 'bottom',
        BorderSize = { 0.01, 0.02 }, MaxInput = 40, CanEdit = 1, BlockAll = 1, Next = 'Second',
        Tip = 'TipA', PlaySoundEvent = 0, DisableOverSound = 1, DisableClickSound = 1, UV1 = { 0.1, 0.2 },
        UV2 = { 0.9, 0.8 }, Underline = 1, IsPassword = 1,
        lmb_click = "say(\"it's 'quoted'\")\nsecond_line = 1",
        on_load = "loaded = (loaded or 0) + 1",
        Children = {
            { Name = 'First', Pos = { 0.05, 0.05 }, Size = { 0.1, 0.1 }, CanDrag = 1, Active = 0,
              Children = { { Name = 'Deep', Size = { 0.01, 0.01 }, Tip = 'TipB' } } },
            { Name = 'Second', Pos = { 0.2, 0.05 }, Size = { 0.1, 0.1 }, CanEditMultiline = 1, Next = 'First' },
            { Name = 'Third', Size = { 0.1, 0.1 }, mouse_off = 'x = "a\tb"' },
        },
    })";
    UIWidget* panel = Load("source.ui", source);
    ASSERT_NE(panel, nullptr);
    Man().SavePanel(panel, Path("saved.ui"));
    const std::string saved = Read("saved.ui");
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.compare(0, 11, "Panel = \n{ "), 0) << saved;
    EXPECT_NE(saved.find("   Tip = \"TipA\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("-- Child entry = \n"), std::string::npos);
    EXPECT_EQ(saved.substr(saved.size() - 3), "}\n\n");

    // Loaded back under another name beside the first, field by field equal.
    std::string renamed = saved;
    // The new name is needed because the first panel is still loaded and would be returned for its
    // own name. The 11 characters replaced are the 9 of the name and its two quotes; the rest of
    // the text stays identical, which the last check of this test depends on.
    renamed.replace(renamed.find("\"RoundTrip\""), 11, "\"RoundTrip2\"");
    UIWidget* again = Load("renamed.ui", renamed);
    ASSERT_NE(again, nullptr);
    // Without this a loader that returned the first panel would pass, since every field would be
    // compared with itself.
    ASSERT_NE(again, panel);

    // A local struct with a static function, because the comparison has to call itself for each
    // child.
    struct Walk {
        static void Compare(UIWidget* a, UIWidget* b, bool root)
        {
            // The traces stack up with the recursion, so a failure in Deep is reported together
            // with First and RoundTrip above it.
            SCOPED_TRACE(a->GetName());
            // The roots were given different names on purpose; below them the names must agree.
            if (!root) {
                EXPECT_EQ(a->GetName(), b->GetName());
            }
            ExpectVec(a->GetRelativePosition(), b->GetRelativePosition().x, b->GetRelativePosition().y, "pos");
            ExpectVec(a->GetSize(), b->GetSize().x, b->GetSize().y, "size");
            ExpectVec(a->GetUV1(), b->GetUV1().x, b->GetUV1().y, "uv1");
            ExpectVec(a->GetUV2(), b->GetUV2().x, b->GetUV2().y, "uv2");
            ExpectVec(a->GetBorderSize(), b->GetBorderSize().x, b->GetBorderSize().y, "border");
            EXPECT_EQ(a->GetColor(), b->GetColor());
            EXPECT_EQ(a->GetTextColor(), b->GetTextColor());
            EXPECT_FLOAT_EQ(a->GetRotation(), b->GetRotation());
            EXPECT_EQ(a->GetSourceText(), b->GetSourceText());
            EXPECT_EQ(a->GetFont(), b->GetFont());
            EXPECT_EQ(a->GetHJust(), b->GetHJust());
            EXPECT_EQ(a->GetVJust(), b->GetVJust());
            EXPECT_EQ(a->GetTextObject().GetMaxInput(), b->GetTextObject().GetMaxInput());
            EXPECT_EQ(a->GetCanEdit(), b->GetCanEdit());
            EXPECT_EQ(a->GetCanEditMultiline(), b->GetCanEditMultiline());
            EXPECT_EQ(a->GetUnderline(), b->GetUnderline());
            EXPECT_EQ(a->GetIsPassword(), b->GetIsPassword());
            EXPECT_EQ(a->GetBlockAllEvents(), b->GetBlockAllEvents());
            EXPECT_EQ(a->GetCanDrag(), b->GetCanDrag());
            EXPECT_EQ(a->GetIsActive(), b->GetIsActive());
            EXPECT_EQ(a->GetNext(), b->GetNext());
            EXPECT_EQ(a->GetTip(), b->GetTip());
            EXPECT_EQ(a->GetPlaySoundEvent(), b->GetPlaySoundEvent());
            EXPECT_EQ(a->GetDisableOverSound(), b->GetDisableOverSound());
            EXPECT_EQ(a->GetDisableClickSound(), b->GetDisableClickSound());
            for (int e = 0; e < ui::WE_COUNT; ++e) EXPECT_EQ(a->GetEventScript(e), b->GetEventScript(e)) << e;
            UIWidget::WidgetList ca, cb;
            a->GetChildList(ca);
            b->GetChildList(cb);
            // A fatal check leaves only this call of Compare; the callers go on with their other
            // children. It also keeps the loop below from indexing past a shorter list.
            ASSERT_EQ(ca.size(), cb.size());
            for (size_t i = 0; i < ca.size(); ++i) Compare(ca[i], cb[i], false);
        }
    };
    Walk::Compare(panel, again, true);
    // Compared with the literal text as well, since a script spoiled in the same way by both loads
    // would still be equal in the walk above.
    EXPECT_EQ(again->GetEventScript(ui::WE_LMB_CLICK), "say(\"it's 'quoted'\")\nsecond_line = 1");
    EXPECT_EQ(again->GetTip(), "TipA");
    EXPECT_EQ(again->GetWidgetByName("Deep")->GetTip(), "TipB");
    // The source sets no previous widget for First; the link follows from Second having Next =
    // 'First'.
    EXPECT_EQ(again->GetWidgetByName("First")->GetPrev(), "Second");
    // Once for each of the two loads. Saving does not run the script, and the script itself
    // survived the save.
    EXPECT_EQ(GlobalInt("loaded"), 2);

    // And the second save is the first one, byte for byte but the name.
    Man().SavePanel(again, Path("saved2.ui"));
    // Saving is stable: whatever form the first save gives a value, loading and saving it again
    // changes nothing more.
    EXPECT_EQ(Read("saved2.ui"), renamed);
}

TEST_F(PanelFiles, SavingNothingOrToAnUnwritablePlaceWritesNothingAndAnswersFalse)
{
    EXPECT_FALSE(Man().SavePanel(nullptr, Path("null.ui")));
    // Read gives an empty string when there is no file, so this shows that none was made.
    EXPECT_EQ(Read("null.ui"), "");
    UIWidget* panel = Load("p.ui", "Panel = { Name = 'P' }");
    ASSERT_NE(panel, nullptr);
    // The missing folder is not created for the caller; the save just fails.
    EXPECT_FALSE(Man().SavePanel(panel, Path("no_such_folder/p.ui")));
    EXPECT_EQ(Read("no_such_folder/p.ui"), "");
    EXPECT_TRUE(Man().SavePanel(panel, Path("p_saved.ui")));
    EXPECT_NE(Read("p_saved.ui").find("Name = \"P\""), std::string::npos);
}

// A kind whose Load refuses its table.
class RefusingKind : public UIWidget {
public:
    explicit RefusingKind(UIWidget* parent) : UIWidget(parent, "") {}
    // Returns before reading anything, so the widget exists but has none of its table's keys, not
    // even its name.
    bool Load(LuaPlus::LuaObject&) override { return false; }
};
// The factory the manager calls for this kind. It hands over a new widget that the caller must
// attach or destroy.
UIWidget* MakeRefusing(UIWidget* parent) { return new RefusingKind(parent); }

TEST_F(PanelFiles, WidgetsWhoseLoadFailsAreLeftOut)
{
    // Registered in lower case, while the files below write both Refusing and refusing: kinds are
    // found whatever the letter case.
    Man().AddWidgetKind("refusing", &MakeRefusing, nullptr);

    // A child: skipped with a warning, its siblings load.
    ClearLog();
    UIWidget* panel = Load("children.ui", R"(Panel = { Name = 'Parent', Children = {
        { Name = 'Before' }, { Name = 'Bad', Type = 'Refusing' }, { Name = 'After' } } })");
    ASSERT_NE(panel, nullptr);
    // The bad child stands between two good ones, so After shows that the loop goes on past the
    // failure.
    EXPECT_NE(panel->GetWidgetByName("Before"), nullptr);
    EXPECT_EQ(panel->GetWidgetByName("Bad"), nullptr);
    EXPECT_NE(panel->GetWidgetByName("After"), nullptr);
    EXPECT_TRUE(Logged("MSG_WARNING Unable to create child!"));

    // A panel: nothing is added and nothing more is logged.
    ClearLog();
    EXPECT_EQ(Load("bad.ui", "Panel = { Name = 'BadPanel', Type = 'refusing' }"), nullptr);
    EXPECT_EQ(Man().GetPanel("BadPanel"), nullptr);
    EXPECT_EQ(Lines().size(), 1u);  // the script loader's own line

    // A tips panel: the old one is gone and none takes its place.
    EXPECT_EQ(Load("tips.ui", "Panel = { Name = '_TipsPanel', Children = { { Name = 'Tip' } } }"), nullptr);
    // The load above returned null although it worked, so the starting state has to be checked
    // through the manager.
    ASSERT_NE(Man().GetTipsPanel(), nullptr);
    ClearLog();
    // Null is the answer for a tips panel that loads and for one that does not; only GetTipsPanel
    // and the log tell them apart.
    EXPECT_EQ(Load("badtips.ui", "Panel = { Name = '_TipsPanel', Type = 'Refusing' }"), nullptr);
    EXPECT_EQ(Man().GetTipsPanel(), nullptr);
    EXPECT_TRUE(Logged("MSG_ERROR Unable to load TIPS panel from file " + Path("badtips.ui") + "!"));
    // Runs a frame with the tips panel missing, so that widgets waiting for the end of the frame
    // are dealt with inside this test.
    Man().Tick(0.0f);
}

// A kind that counts its destructions, so a test sees whether the loader
// freed a widget it did not attach.
class CountedKind : public UIWidget {
public:
    explicit CountedKind(UIWidget* parent) : UIWidget(parent, "") {}
    ~CountedKind() override { ++s_Destroyed; }
    // Shared by all widgets of the kind and kept for the whole run, so a test has to set it to 0
    // before it counts.
    static int s_Destroyed;
};
int CountedKind::s_Destroyed = 0;
UIWidget* MakeCounted(UIWidget* parent) { return new CountedKind(parent); }

TEST_F(PanelFiles, AChildNamedLikeASiblingIsRefusedAndDestroyedWithItsSubtree)
{
    Man().AddWidgetKind("counted", &MakeCounted, nullptr);
    CountedKind::s_Destroyed = 0;
    // The scripts append to this global, and joining text to nil is an error in Lua, so it must be
    // a string before the first one runs.
    Run("order = ''");
    ClearLog();
    // Twin and TWIN clash because sibling names are compared without letter case. Four widgets are
    // of the counted kind; the panel is a plain one and never enters the count.
    UIWidget* panel = Load("twins.ui", R"(Panel = { Name = 'Twins', on_load = "order = order .. 'panel'",
        Children = {
            { Name = 'Twin', Type = 'counted', Text = 'first', on_load = "order = order .. 'first,'" },
            { Name = 'TWIN', Type = 'counted', on_load = "order = order .. 'second,'",
              Children = { { Name = 'Inner', Type = 'counted', on_load = "order = order .. 'inner,'" } } },
            { Name = 'Other', Type = 'counted', on_load = "order = order .. 'other,'" } } })");
    ASSERT_NE(panel, nullptr);
    // The second twin and its child were loaded (their scripts ran, in the
    // order panels always load), refused and destroyed; the first stays.
    EXPECT_EQ(GlobalString("order"), "first,inner,second,other,panel");
    // TWIN and its child Inner, already destroyed when the load returns, with no frame run in
    // between.
    EXPECT_EQ(CountedKind::s_Destroyed, 2);
    ASSERT_EQ(Children(panel).size(), 2u);
    EXPECT_EQ(panel->GetWidgetByName("twin")->GetSourceText(), "first");
    EXPECT_EQ(panel->GetWidgetByName("Inner"), nullptr);
    EXPECT_TRUE(Logged("MSG_WARNING Widget Twins already has a child named TWIN"));
    Man().ClearPanels();
    // Destruction may be put off, so the pending widgets are flushed before counting. Twin and
    // Other then bring the count from 2 to 4.
    UIWidget::DestroyPendingWidgets();
    EXPECT_EQ(CountedKind::s_Destroyed, 4);
}

// Recursion: a table that holds itself, and nesting far beyond any real panel.
TEST_F(PanelFiles, ATableAlreadyBeingLoadedHigherUpIsRefused)
{
    ClearLog();
    // The child entry is the very table that is being loaded for the panel. Only that entry is
    // refused; the panel itself still loads, with no children.
    UIWidget* panel = Load("cycle.ui", "Panel = { Type = \"Widget\", Name = \"Cycle\", Pos = {0,0}, Size = {1,1} }\n"
                                       "Panel.Children = { Panel }\n");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(Children(panel).empty());
    EXPECT_TRUE(Logged("MSG_WARNING Widget table of Cycle is already being loaded higher up; refused"));
    EXPECT_TRUE(Logged("MSG_WARNING Unable to create child!"));

    // A cycle further down: the rest of the panel loads.
    ClearLog();
    // The loader goes Outer, Middle, Inner and then meets Middle again, which is still open above
    // it. Lua tables are references, so inner can be given middle as a child after middle was
    // built around it.
    panel = Load("deep_cycle.ui", R"(
        local inner = { Name = 'Inner' }
        local middle = { Name = 'Middle', Children = { inner, { Name = 'Beside' } } }
        inner.Children = { middle, { Name = 'Leaf' } }
        Panel = { Name = 'Outer', Children = { middle, { Name = 'Last' } } })");
    ASSERT_NE(panel, nullptr);
    for (const char* name : {"Middle", "Inner", "Leaf", "Beside", "Last"})
        EXPECT_NE(panel->GetWidgetByName(name), nullptr) << name;
    // Leaf alone: the entry for Middle in front of it was refused, and the loop went on.
    EXPECT_EQ(Children(panel->GetWidgetByName("Inner")).size(), 1u);
    EXPECT_TRUE(Logged("MSG_WARNING Widget table of Middle is already being loaded higher up; refused"));

    // A table shared by two parents is no cycle: both get their copy.
    panel = Load("shared.ui", R"(
        local button = { Name = 'Button' }
        Panel = { Name = 'Shared', Children = { { Name = 'A', Children = { button } },
                                                { Name = 'B', Children = { button } } } })");
    ASSERT_NE(panel, nullptr);
    // The lookups start at A and at B, since one from the panel could be satisfied by a single
    // Button. The loader therefore checks only the tables open on the way down, not all those it
    // has ever seen.
    EXPECT_NE(panel->GetWidgetByName("A")->GetWidgetByName("Button"), nullptr);
    EXPECT_NE(panel->GetWidgetByName("B")->GetWidgetByName("Button"), nullptr);
}

TEST_F(PanelFiles, NestingBeyondTheDepthBoundIsCutWithALogLine)
{
    // 20,000 levels: each table the only child of the one before.
    ClearLog();
    // The chain is linked by a loop at run time, so the depth is in the tables and not in the
    // file's text.
    UIWidget* panel = Load("deep.ui", R"(
        Panel = { Name = 'Deep0' }
        local t = Panel
        for i = 1, 20000 do
            local child = { Name = 'Deep' .. i }
            t.Children = { child }
            t = child
        end)");
    ASSERT_NE(panel, nullptr);
    const int bound = ui::UIManager::MAX_PANEL_DEPTH;
    UIWidget* deepest = panel;
    int depth = 0;
    // Steps down one level at a time with a loop, counting the steps and not the widgets.
    while (!Children(deepest).empty()) {
        deepest = Children(deepest).front();
        ++depth;
    }
    // The panel is itself the first level. With a bound of 3, Deep0, Deep1 and Deep2 would be
    // built, which is 2 steps, and Deep3 would be the first one refused.
    EXPECT_EQ(depth, bound - 1);
    EXPECT_EQ(deepest->GetName(), "Deep" + std::to_string(bound - 1));
    EXPECT_TRUE(Logged("MSG_WARNING Widget table of Deep" + std::to_string(bound) + " is nested deeper than " +
                       std::to_string(bound) + " levels; refused"));
    // Cutting the tree short does not fail the load: the panel is added and logged as usual.
    EXPECT_TRUE(Logged("MSG_LOAD UI panel Deep0 loaded from file " + Path("deep.ui")));

    // A real panel's depth loads whole.
    panel = Load("real.ui", R"(
        Panel = { Name = 'Real' }
        local t = Panel
        for i = 1, 20 do
            local child = { Name = 'Real' .. i }
            t.Children = { child, { Name = 'Side' .. i } }
            t = child
        end)");
    ASSERT_NE(panel, nullptr);
    // Real20 lies on level 21, counting the panel as the first, so the bound has to stay at 21 or
    // more for this to pass.
    EXPECT_NE(panel->GetWidgetByName("Real20"), nullptr);
    EXPECT_NE(panel->GetWidgetByName("Side20"), nullptr);
}

TEST_F(PanelFiles, ATableStandingForManyChildrenBuildsNoMoreThanTheWidgetBound)
{
    // Each level names the one below twice: 2^40 widgets from a few lines.
    // Twins of one name are refused, but only after their subtree loaded.
    ClearLog();
    // Just 41 tables, each one listed twice by the next. Level2 alone takes 1 + 2 + 4 = 7 loads,
    // and every level doubles that. No table is its own ancestor, so the cycle check does not stop
    // it. Twins are refused, so the finished tree stays small; the bound must count widgets as
    // they are built, not those that are kept.
    UIWidget* panel = Load("bomb.ui", R"(
        local t = { Name = 'Leaf' }
        for i = 1, 40 do t = { Name = 'Level' .. i, Children = { t, t } } end
        Panel = t)");
    // Reaching the bound is no failure either: the outermost table still becomes the panel.
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetName(), "Level40");
    EXPECT_TRUE(Logged("MSG_WARNING Panel holds more than " + std::to_string(ui::UIManager::MAX_PANEL_WIDGETS) +
                       " widgets; the rest are refused"));

    // The next load has a budget of its own.
    ClearLog();
    panel = Load("small.ui", "Panel = { Name = 'Small', Children = { { Name = 'A' }, { Name = 'B' } } }");
    ASSERT_NE(panel, nullptr);
    // B is the last child, so finding it shows that the whole panel was built. A count carried
    // over from the load before would have refused it.
    EXPECT_NE(panel->GetWidgetByName("B"), nullptr);
    EXPECT_FALSE(Logged("MSG_WARNING Panel holds more than " + std::to_string(ui::UIManager::MAX_PANEL_WIDGETS) +
                        " widgets; the rest are refused"));
}

}  // namespace
