// The kinds as panels give them: keys loaded, saved and loaded again, clones,
// mouse sequences through the manager's routing, and the script classes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lang/lang_util.h"
#include "input/mouse.h"
#include "ui/ui_checkbox.h"
#include "ui/ui_dropdown.h"
#include "ui/ui_multiline.h"
#include "ui/ui_progress.h"
#include "ui/ui_slider.h"
#include "ui/ui_text.h"
#include "support/files.h"
#include "support/ui_manager_fixture.h"
#include "support/widget_fixture.h"

namespace {

using ui::UIWidget;
using widgettest::Fired;
using widgettest::ListenAll;

// Drives real panels through the UI manager: Load puts a panel in, the mouse helpers feed the
// manager as input would, and Fired collects, in order, the events of widgets given to ListenAll.
class Kinds : public uimantest::UIManagerTest {
protected:
    void SetUp() override
    {
        UIManagerTest::SetUp();
        // Events go into one shared list, so whatever an earlier test left must go first.
        Fired().clear();
    }
    void TearDown() override
    {
        // Widgets waiting for deletion are destroyed before the base fixture takes its own things
        // down.
        UIWidget::DestroyPendingWidgets();
        UIManagerTest::TearDown();
    }

    // Loads the panel, saves it, drops it and loads the saved file.
    UIWidget* RoundTrip(const std::string& name, const std::string& text, std::string& saved)
    {
        // saved receives the text of the written file, for checks on how keys are spelled.
        // ClearPanels ends the first panel, so pointers from the first load must not be used; the
        // result belongs to the second. EXPECT with an early return stands in for ASSERT, which
        // gtest allows in void functions only.
        UIWidget* panel = Load(name + ".ui", text);
        EXPECT_NE(panel, nullptr);
        if (!panel) return nullptr;
        Man().SavePanel(panel, Path(name + "_saved.ui"));
        saved = Read(name + "_saved.ui");
        Man().ClearPanels();
        return Man().AddPanel(Path(name + "_saved.ui"));
    }

    template <class Kind>
    Kind* Get(const std::string& name)
    {
        // A widget of another kind ends as null here, like a missing one: the failure is recorded
        // with the name, and the caller still gets the null pointer.
        Kind* kind = dynamic_cast<Kind*>(Man().GetWidget(name));
        EXPECT_NE(kind, nullptr) << name;
        return kind;
    }

    // Down, Held and Up go to the manager, not to a widget, so its routing and its open drop-down
    // take part. Positions are screen fractions; index 0 is the left button and 1 the right.
    static void Down(float x, float y, int index = 0)
    {
        input::MouseButton b;
        b.index = index;
        b.down = true;
        const math::Vec2 p(x, y);
        Man().OnButtonDown(&b, &p);
    }
    static void Held(float x, float y, int index = 0)
    {
        input::MouseButton b;
        b.index = index;
        b.down = true;
        const math::Vec2 p(x, y);
        Man().OnButtonHeld(&b, &p);
    }
    static void Up(float x, float y, int index = 0)
    {
        input::MouseButton b;
        b.index = index;
        const math::Vec2 p(x, y);
        Man().OnButtonUp(&b, &p);
    }
    // Ends a drag: the first pair is where it began, the second where the button was let go.
    static void Drop(float sx, float sy, float x, float y)
    {
        const math::Vec2 s(sx, sy), p(x, y);
        Man().OnDragEnd(&s, &p);
    }
    // The console keeps a chunk's errors to itself; this one tells them.
    void RunChecked(const std::string& text)
    {
        // pcall catches an error and its text goes to the global runError, which stays nil on
        // success. The line break before end keeps a comment on the text's last line from
        // swallowing it. Locals of the text end with the function, so results have to be left in
        // globals.
        Run("runError = nil\nlocal ok, err = pcall(function()\n" + text + "\nend)\nif not ok then runError = tostring(err) end");
        EXPECT_EQ(GlobalString("runError"), "<none>");
    }
    static void Move(float x0, float y0, float x1, float y1)
    {
        const math::Vec2 a(x0, y0), b(x1, y1);
        Man().OnMove(&a, &b);
    }
};

bool Has(const std::string& text, const std::string& line) { return text.find(line) != std::string::npos; }

// ---- panel keys ----

TEST_F(Kinds, ProgressKeysSurviveSaveAndLoad)
{
    // What is checked here has passed through both reader and writer: 7 has become 1 and -3 has
    // become 0, letter case in Type and ProgressType does not count, and HorizProgress alone is
    // enough for a horizontal bar.
    std::string saved;
    UIWidget* panel = RoundTrip("progress", R"(Panel = { Name = 'P', Size = { 1, 1 }, Children = {
        { Type = 'Progress', Name = 'Plain', Size = { 0.5, 0.1 }, Progress = 0.25 },
        { Type = 'progress', Name = 'Horz', Size = { 0.5, 0.1 }, ProgressType = 'HORZ', Progress = 7 },
        { Type = 'progress', Name = 'Flat', Size = { 0.5, 0.1 }, HorizProgress = true, Flipped = true },
        { Type = 'progress', Name = 'Fade', Size = { 0.5, 0.1 }, ProgressType = 'fade_vert', Progress = -3,
          Flipped = true, FlipFade = false } } })",
                                saved);
    ASSERT_NE(panel, nullptr);
    // Neither "ProgressType" nor "HorizProgress": a vertical bar, saved as such.
    ui::UIProgress* plain = Get<ui::UIProgress>("Plain");
    EXPECT_EQ(plain->GetProgressType(), ui::UIProgress::PT_VERT);
    EXPECT_FLOAT_EQ(plain->GetProgress(), 0.25f);
    EXPECT_EQ(Get<ui::UIProgress>("Horz")->GetProgressType(), ui::UIProgress::PT_HORZ);
    EXPECT_FLOAT_EQ(Get<ui::UIProgress>("Horz")->GetProgress(), 1.0f);
    ui::UIProgress* flat = Get<ui::UIProgress>("Flat");
    EXPECT_EQ(flat->GetProgressType(), ui::UIProgress::PT_HORZ);
    EXPECT_TRUE(flat->GetFlipped());
    EXPECT_TRUE(flat->GetFlipFade());  // defaults to "Flipped"
    ui::UIProgress* fade = Get<ui::UIProgress>("Fade");
    EXPECT_EQ(fade->GetProgressType(), ui::UIProgress::PT_FADE_VERT);
    EXPECT_FLOAT_EQ(fade->GetProgress(), 0.0f);
    EXPECT_TRUE(fade->GetFlipped());
    EXPECT_FALSE(fade->GetFlipFade());

    EXPECT_TRUE(Has(saved, "HorizProgress = 0,")) << saved;
    EXPECT_TRUE(Has(saved, "ProgressType = \"vert\",")) << saved;
    EXPECT_TRUE(Has(saved, "HorizProgress = 1,")) << saved;
    EXPECT_TRUE(Has(saved, "ProgressType = \"fade_vert\",")) << saved;
    // Only the fade kinds write "FlipFade".
    EXPECT_EQ(saved.find("FlipFade"), saved.rfind("FlipFade")) << saved;
    // find and rfind agree when the key occurs once, but also when it is absent; this line rules
    // out the second case. Flat, though flipped, writes no such key.
    EXPECT_TRUE(Has(saved, "FlipFade = 0,")) << saved;
}

TEST_F(Kinds, SliderValuesAreClampedAndSliderSizeIsWrittenNotRead)
{
    std::string saved;
    // V asks for 2 and is held at 1. Its SliderSize of 0.5 is not taken up: there is no knob image
    // to give a size, and so zeros are saved.
    UIWidget* panel = RoundTrip("slider", R"(Panel = { Name = 'P', Size = { 1, 1 }, Children = {
        { Type = 'slider', Name = 'H', Size = { 0.5, 0.1 }, SliderValue = 0.75 },
        { Type = 'verslider', Name = 'V', Size = { 0.1, 0.5 }, SliderValue = 2, SliderSize = { 0.5, 0.5 } } } })",
                                saved);
    ASSERT_NE(panel, nullptr);
    EXPECT_FLOAT_EQ(Get<ui::UISlider>("H")->GetSlider(), 0.75f);
    ui::UIVerSlider* v = Get<ui::UIVerSlider>("V");
    EXPECT_FLOAT_EQ(v->GetSlider(), 1.0f);
    widgettest::ExpectVec(math::Vec2(0, 0), v->GetSliderSize());  // without a knob image: no knob
    EXPECT_TRUE(Has(saved, "SliderSize = { 0.000000, 0.000000 },")) << saved;
    EXPECT_TRUE(Has(saved, "Type = \"verslider\",")) << saved;
}

TEST_F(Kinds, CheckBoxAndDropDownKeysSurviveSaveAndLoad)
{
    std::string saved;
    UIWidget* panel = RoundTrip("boxes", R"(Panel = { Name = 'P', Size = { 1, 1 }, Children = {
        { Type = 'checkbox', Name = 'C', Size = { 0.1, 0.1 }, IsChecked = true },
        { Type = 'dropdown', Name = 'D', Size = { 0.3, 0.05 },
          Options = { 'one', 42, 'say "two"', 'three' } } } })",
                                saved);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(Get<ui::UICheckBox>("C")->IsChecked());
    EXPECT_TRUE(Has(saved, "IsChecked = 1,")) << saved;
    EXPECT_TRUE(Has(saved, "UncheckedImg = \"\",")) << saved;  // written even when empty
    ui::UIDropDown* d = Get<ui::UIDropDown>("D");
    // Indices count the strings kept, not the entries in the file, so option 1 is the quoted "two"
    // and not 42.
    ASSERT_EQ(d->GetOptionCount(), 3);  // the number is skipped
    EXPECT_EQ(d->GetSelected(), 0);
    EXPECT_EQ(d->GetText(), "one");
    d->SetCurrentOption(1, false);
    EXPECT_EQ(d->GetOriginalSelectedText(), "say \"two\"");
    EXPECT_EQ(d->GetSelectedText(), "say \"two\"");
    // Quotes inside an option are escaped in the saved Lua text; without that the second load
    // could not parse the file.
    EXPECT_TRUE(Has(saved, "\"say \\\"two\\\"\",")) << saved;
}

TEST_F(Kinds, MultiLineWithoutAFontNeverScrollsAndHasNoLines)
{
    ui::UIMultiLine m(nullptr, "Lonely");
    m.Init("Lonely", math::Vec2(0, 0), math::Vec2(0.5f, 0.5f));
    // The name leads to no font, so the text is never broken into lines; with no lines to move
    // over, the first line stays 0.
    m.SetFont("NoSuchFont");
    m.SetText("some words");
    EXPECT_EQ(m.GetLineCount(), 0);
    m.ScrollDown();
    EXPECT_EQ(m.GetFirstLine(), 0);
}

TEST_F(Kinds, ClonesKeepTheirOwnOptionsAndValues)
{
    UIWidget* panel = Load("clone.ui", R"(Panel = { Name = 'P', Size = { 1, 1 }, Children = {
        { Type = 'dropdown', Name = 'D', Size = { 0.3, 0.05 }, Options = { 'a', 'b', 'c' } },
        { Type = 'progress', Name = 'G', Size = { 0.3, 0.05 }, ProgressType = 'fade', Progress = 0.5 },
        { Type = 'checkbox', Name = 'C', Size = { 0.1, 0.1 }, IsChecked = true },
        { Type = 'slider', Name = 'S', Size = { 0.3, 0.05 }, SliderValue = 0.3 } } })");
    ASSERT_NE(panel, nullptr);
    ui::UIDropDown* d = Get<ui::UIDropDown>("D");
    std::unique_ptr<UIWidget> dc(d->Clone());
    auto* dclone = dynamic_cast<ui::UIDropDown*>(dc.get());
    ASSERT_NE(dclone, nullptr);
    ASSERT_EQ(dclone->GetOptionCount(), 3);
    dclone->AddOption("d");
    // Adding to the clone's list and then emptying it would show in the original if the two shared
    // it.
    dclone->Clear();
    EXPECT_EQ(d->GetOptionCount(), 3);
    EXPECT_EQ(lang::FromUnicode(d->GetOption(2).GetSourceText()), "c");

    std::unique_ptr<UIWidget> gc(Get<ui::UIProgress>("G")->Clone());
    auto* gclone = dynamic_cast<ui::UIProgress*>(gc.get());
    ASSERT_NE(gclone, nullptr);
    EXPECT_EQ(gclone->GetProgressType(), ui::UIProgress::PT_FADE);
    EXPECT_FLOAT_EQ(gclone->GetProgress(), 0.5f);
    std::unique_ptr<UIWidget> cc(Get<ui::UICheckBox>("C")->Clone());
    // A cast to a reference throws on a clone of the wrong kind, which fails the test without a
    // separate null check.
    EXPECT_TRUE(dynamic_cast<ui::UICheckBox&>(*cc).IsChecked());
    std::unique_ptr<UIWidget> sc(Get<ui::UISlider>("S")->Clone());
    EXPECT_FLOAT_EQ(dynamic_cast<ui::UISlider&>(*sc).GetSlider(), 0.3f);
}

// ---- the mouse ----

const char* const SLIDERS = R"(Panel = { Name = 'P', Pos = { 0, 0 }, Size = { 1, 1 }, Children = {
    { Type = 'slider', Name = 'H', Pos = { 0.2, 0.1 }, Size = { 0.4, 0.1 } },
    { Type = 'verslider', Name = 'V', Pos = { 0.8, 0.2 }, Size = { 0.1, 0.4 } } } })";

TEST_F(Kinds, HorizontalSliderFollowsAHeldButtonPastItsEdge)
{
    ASSERT_NE(Load("sliders.ui", SLIDERS), nullptr);
    // H covers x from 0.2 to 0.6 and y from 0.1 to 0.2, so its value is (x - 0.2) / 0.4, held
    // between 0 and 1: x = 0.5 gives 0.75.
    ui::UISlider* h = Get<ui::UISlider>("H");
    ListenAll(*h);

    Held(0.4f, 0.15f);  // no press inside yet
    EXPECT_FLOAT_EQ(h->GetSlider(), 0.0f);
    EXPECT_TRUE(Fired().empty());

    Down(0.4f, 0.15f);
    EXPECT_TRUE(h->IsDragging());
    EXPECT_FLOAT_EQ(h->GetSlider(), 0.0f);  // the press alone changes nothing
    Held(0.5f, 0.15f);
    EXPECT_FLOAT_EQ(h->GetSlider(), 0.75f);
    Held(0.1f, 0.5f);  // left of the slider and below it
    EXPECT_FLOAT_EQ(h->GetSlider(), 0.0f);
    // The value is 0 already, yet the event fires again: slider_change marks an update, not a
    // difference. Three held events give three entries, and the press itself added none.
    Held(0.05f, 0.5f);
    EXPECT_EQ(Fired(), (std::vector<std::string>{"H:slider_change", "H:slider_change", "H:slider_change"}));
    Fired().clear();

    // The drag's end updates once more, (0.3 - 0.2) / 0.4 = 0.25, and fires the change before the
    // release.
    Drop(0.4f, 0.15f, 0.3f, 0.15f);
    EXPECT_FLOAT_EQ(h->GetSlider(), 0.25f);
    EXPECT_EQ(Fired(), (std::vector<std::string>{"H:slider_change", "H:lmb_release"}));
    Up(0.3f, 0.15f);
    EXPECT_FALSE(h->IsDragging());
    Fired().clear();

    // Where the drag began decides: this one ends inside the slider, but value and events stay
    // untouched.
    Drop(0.05f, 0.05f, 0.5f, 0.15f);  // a drag that began outside
    EXPECT_FLOAT_EQ(h->GetSlider(), 0.25f);
    EXPECT_TRUE(Fired().empty());
}

TEST_F(Kinds, VerticalSliderStopsOutsideItself)
{
    ASSERT_NE(Load("sliders.ui", SLIDERS), nullptr);
    ui::UIVerSlider* v = Get<ui::UIVerSlider>("V");
    ListenAll(*v);
    // V covers x from 0.8 to 0.9 and y from 0.2 to 0.6, so y = 0.3 stands for (0.3 - 0.2) / 0.4 =
    // 0.25.
    Down(0.85f, 0.3f);
    EXPECT_FLOAT_EQ(v->GetSlider(), 0.0f);
    Held(0.85f, 0.3f);  // a quarter of its height
    EXPECT_FLOAT_EQ(v->GetSlider(), 0.25f);
    // Unlike the horizontal slider, which follows a held button past its edge, this one needs the
    // point inside.
    Held(0.5f, 0.5f);  // outside: no update
    EXPECT_FLOAT_EQ(v->GetSlider(), 0.25f);
    Up(0.85f, 0.3f);
    // The base press and release events, one change from the held event inside.
    EXPECT_EQ(Fired(), (std::vector<std::string>{"V:lmb_click", "V:slider_change", "V:lmb_release"}));
}

TEST_F(Kinds, CheckBoxTogglesOnAnyButtonAndSoundsTheClick)
{
    widgettest::StartSounds();
    ASSERT_NE(Load("check.ui", R"(Panel = { Name = 'P', Size = { 1, 1 }, Children = {
        { Type = 'checkbox', Name = 'C', Pos = { 0.1, 0.1 }, Size = { 0.1, 0.1 } },
        { Type = 'checkbox', Name = 'Off', Pos = { 0.5, 0.1 }, Size = { 0.1, 0.1 }, Active = 0 },
        { Type = 'checkbox', Name = 'Parent', Pos = { 0.1, 0.5 }, Size = { 0.2, 0.2 }, Children = {
            { Name = 'Taker', Pos = { 0, 0 }, Size = { 0.1, 0.1 }, BlockAll = true } } } } })"),
              nullptr);
    // Reading the sounds also clears them; this call throws away what loading may have made, so
    // the later ones hear just their own click.
    widgettest::SoundsHeard();
    ui::UICheckBox* c = Get<ui::UICheckBox>("C");
    ListenAll(*c);
    ui::UICheckBox* off = Get<ui::UICheckBox>("Off");
    ListenAll(*off);
    ui::UICheckBox* parent = Get<ui::UICheckBox>("Parent");
    ListenAll(*parent);

    // A right release toggles too; the box answers false, as after any release it fires on.
    EXPECT_FALSE(c->OnMouseUp(math::Vec2(0.15f, 0.15f), 1));
    EXPECT_TRUE(c->IsChecked());
    EXPECT_EQ(widgettest::SoundsHeard(), widgettest::HEARD_PRESS);
    EXPECT_EQ(Fired(), (std::vector<std::string>{"C:lmb_release"}));
    // The manager routes this left release to the same box, which toggles back.
    Up(0.15f, 0.15f);
    EXPECT_FALSE(c->IsChecked());
    EXPECT_EQ(widgettest::SoundsHeard(), widgettest::HEARD_PRESS);
    Fired().clear();

    Up(0.55f, 0.15f);  // inactive: untouched and silent
    EXPECT_FALSE(off->IsChecked());
    EXPECT_EQ(widgettest::SoundsHeard(), 0);
    EXPECT_TRUE(Fired().empty());

    // A child that takes the release: toggled and sounded, but no event.
    EXPECT_TRUE(parent->OnMouseUp(math::Vec2(0.15f, 0.55f), 0));
    // The parent toggles although its child answered true: the point lies 0.05 inside the parent's
    // upper left corner, in the 0.1 x 0.1 that Taker covers.
    EXPECT_TRUE(parent->IsChecked());
    EXPECT_EQ(widgettest::SoundsHeard(), widgettest::HEARD_PRESS);
    EXPECT_TRUE(Fired().empty());
}

const char* const DROP = R"(Panel = { Name = 'Drop', Pos = { 0.1, 0.1 }, Size = { 0.4, 0.1 }, Children = {
    { Type = 'dropdown', Name = 'D', Pos = { 0, 0 }, Size = { 0.4, 0.1 }, Options = { 'one', 'two', 'three' } } } })";

TEST_F(Kinds, DropDownOpensChoosesAndClosesWithTheManager)
{
    ASSERT_NE(Load("drop.ui", DROP), nullptr);
    ui::UIDropDown* d = Get<ui::UIDropDown>("D");
    ListenAll(*d);
    Down(0.3f, 0.15f);
    Up(0.3f, 0.15f);  // on the button (the whole box without a button image)
    // The release is what opens the box, and the manager then holds it as the open one, so that
    // later clicks are checked against its list first.
    EXPECT_TRUE(d->IsOpen());
    EXPECT_EQ(Man().GetOpenDropDown(), d);
    // The box itself ends at y = 0.2; 0.45 is inside because the list is open, and the same point
    // is outside once it has closed.
    EXPECT_TRUE(d->IsInside(math::Vec2(0.3f, 0.45f)));  // the list's rows count as inside

    // Rows are laid out by drawing; without a font their text sits at the row's corner.
    d->Render(false);
    Down(0.3f, 0.33f);
    Up(0.3f, 0.33f);  // the second row
    EXPECT_FALSE(d->IsOpen());
    EXPECT_EQ(d->GetSelected(), 1);
    EXPECT_EQ(d->GetText(), "two");
    EXPECT_EQ(Man().GetOpenDropDown(), nullptr);
    // Counts one event rather than comparing the whole list, since press and release events may be
    // in it too.
    EXPECT_EQ(std::count(Fired().begin(), Fired().end(), "D:selected"), 1);

    // Open again, then a click beside the list closes it and reaches nobody.
    Up(0.3f, 0.15f);
    ASSERT_TRUE(d->IsOpen());
    Down(0.8f, 0.8f);
    EXPECT_FALSE(d->IsOpen());
    EXPECT_EQ(Man().GetOpenDropDown(), nullptr);
    EXPECT_FALSE(d->IsInside(math::Vec2(0.3f, 0.45f)));
    Up(0.8f, 0.8f);  // that press's release, which goes nowhere either

    // The button's second release closes it and lets the manager go of it.
    Up(0.3f, 0.15f);
    Up(0.3f, 0.15f);
    EXPECT_FALSE(d->IsOpen());
    EXPECT_EQ(Man().GetOpenDropDown(), nullptr);
    // Closing by the button leaves the choice made before.
    EXPECT_EQ(d->GetSelected(), 1);
}

TEST_F(Kinds, DropDownPanelRemovedWhileOpenLeavesTheManagerClean)
{
    UIWidget* panel = Load("drop.ui", DROP);
    ASSERT_NE(panel, nullptr);
    ui::UIDropDown* d = Get<ui::UIDropDown>("D");
    Up(0.3f, 0.15f);
    ASSERT_EQ(Man().GetOpenDropDown(), d);
    Man().RemovePanel(panel, true);
    // From here on d points to a destroyed widget; the test must not use it again, and the manager
    // must have dropped it too.
    UIWidget::DestroyPendingWidgets();
    EXPECT_EQ(Man().GetOpenDropDown(), nullptr);
    // Under AddressSanitizer a dangling open drop-down would fail here.
    Move(0.3f, 0.15f, 0.3f, 0.35f);
    // Press and release land where the list was, so a pointer left in the manager would be
    // followed here.
    Down(0.3f, 0.35f);
    Up(0.3f, 0.35f);

    // A drop-down deleted directly while open is forgotten as well.
    ui::UIDropDown* lone = new ui::UIDropDown(nullptr, "Lone");
    lone->Init("Lone", math::Vec2(0, 0), math::Vec2(0.2f, 0.1f));
    lone->AddOption("x");
    lone->SetOpen(true);
    // No click opened this box, so the test hands it to the manager itself; deleting it must take
    // it back out.
    Man().SetOpenDropDown(lone);
    ASSERT_EQ(Man().GetOpenDropDown(), lone);
    delete lone;
    EXPECT_EQ(Man().GetOpenDropDown(), nullptr);
    Move(0.1f, 0.05f, 0.1f, 0.1f);
}

TEST_F(Kinds, DropDownOptionsFromScriptsAndCoveringText)
{
    ASSERT_NE(Load("cover.ui", R"(Panel = { Name = 'P', Size = { 1, 1 }, Children = {
        { Type = 'dropdown', Name = 'D', Size = { 0.3, 0.05 }, Options = { 'A', 'B', 'C' } },
        { Type = 'dropdown', Name = 'Cover', Size = { 0.3, 0.05 }, Options = { 'x', 'y' },
          CoversCompletely = true } } })"),
              nullptr);
    ui::UIDropDown* d = Get<ui::UIDropDown>("D");
    ListenAll(*d);
    d->SetCurrentOption(2, false);
    EXPECT_EQ(d->GetText(), "C");
    d->SetCurrentOptionFromText("a");  // letter case counts
    EXPECT_EQ(d->GetSelected(), 2);
    // An index out of range is stored as it is: the shown text stays at C and the selected text is
    // empty. Code that uses GetSelected as an index has to check it against GetOptionCount.
    d->SetCurrentOption(7, false);
    EXPECT_EQ(d->GetSelected(), 7);
    EXPECT_EQ(d->GetText(), "C");
    EXPECT_EQ(d->GetSelectedText(), "");
    EXPECT_TRUE(Fired().empty());
    // Clear drops the selection to -1, and the first option added afterwards is selected and gives
    // the box its text.
    d->Clear();
    EXPECT_EQ(d->GetSelected(), -1);
    d->AddOption("fresh");
    EXPECT_EQ(d->GetSelected(), 0);
    EXPECT_EQ(d->GetText(), "fresh");

    ui::UIDropDown* cover = Get<ui::UIDropDown>("Cover");
    EXPECT_EQ(cover->GetText(), "x");
    // With CoversCompletely the shown text stays x: neither a new selection nor SetText changes
    // it.
    cover->SetCurrentOption(1, false);
    cover->SetText("other");
    EXPECT_EQ(cover->GetText(), "x");
}

// ---- scripts ----

TEST_F(Kinds, ScriptClassesAnswerTheirKindsMethods)
{
    ASSERT_NE(Load("lua.ui", R"(Panel = { Name = 'L', Size = { 1, 1 }, Children = {
        { Type = 'slider', Name = 'S', Size = { 0.3, 0.05 }, slider_change = 'changed = (changed or 0) + 1' },
        { Type = 'verslider', Name = 'V', Size = { 0.05, 0.3 } },
        { Type = 'progress', Name = 'G', Size = { 0.3, 0.05 } },
        { Type = 'checkbox', Name = 'C', Size = { 0.1, 0.1 } },
        { Type = 'dropdown', Name = 'D', Size = { 0.3, 0.05 }, Options = { 'a', 'b' } },
        { Type = 'multiline', Name = 'M', Size = { 0.3, 0.3 } } } })"),
              nullptr);
    // Answers go into globals for the checks below, with booleans turned into 1 or 0 for
    // GlobalInt. Option indices count from zero here, not from one as in Lua tables: third, added
    // after a and b, is chosen with 2.
    RunChecked(R"(
        local p = GetUIMan():GetPanel('L')
        local s = p:GetSliderByName('S')
        s:SetSlider(1.5)
        sliderValue = tostring(s:GetSlider())
        wrongKind = (p:GetSliderByName('C') == nil) and 1 or 0
        local v = p:GetWidgetByName('V')
        v:SetSlider(0.5)
        v:SetSliderSize(Vec2(0.02, 0.03))
        verValue = tostring(v:GetSlider())
        local g = p:GetProgressByName('G')
        g:SetProgress(-2)
        progressValue = g:GetProgress()
        g:SetFullImage('')
        g:SetEmptyImage('')
        local c = p:GetCheckBoxByName('C')
        c:SetChecked(true)
        checked = c:IsChecked() and 1 or 0
        local d = p:GetDropDownByName('D')
        d:AddOption('third')
        d:SetCurrentOption(2)
        dropText = d:GetSelectedText()
        d:SetCurrentOptionFromText('a')
        dropIndex = d:GetSelected()
        original = d:GetOriginalSelectedText()
        d:SetOpen(true)
        dropOpen = d:IsOpen() and 1 or 0
        d:Clear()
        dropAfterClear = d:GetSelected()
        local m = p:GetMultiLineByName('M')
        m:ScrollUp()
        m:ScrollDown()
        multiName = m:GetName()
        -- The global name is bound to the class registered last under it.
        lastSliderClass = (SliderWidget ~= nil) and 1 or 0
    )");
    EXPECT_EQ(GlobalString("sliderValue"), "1");
    // The handler would have set changed to 1 or more; -1 is what GlobalInt gives for a global
    // never set.
    EXPECT_EQ(GlobalInt("changed"), -1);  // SetSlider fires nothing
    // The lookup by kind gives nil for C, a check box, though a widget of that name exists.
    EXPECT_EQ(GlobalInt("wrongKind"), 1);
    EXPECT_EQ(GlobalString("verValue"), "0.5");
    // A size set by a script is kept, while the SliderSize key in a panel is not read.
    widgettest::ExpectVec(math::Vec2(0.02f, 0.03f), Get<ui::UIVerSlider>("V")->GetSliderSize());
    EXPECT_EQ(GlobalInt("progressValue"), 0);
    EXPECT_EQ(GlobalInt("checked"), 1);
    EXPECT_EQ(GlobalString("dropText"), "third");
    EXPECT_EQ(GlobalInt("dropIndex"), 0);
    EXPECT_EQ(GlobalInt("dropOpen"), 1);
    EXPECT_EQ(GlobalString("original"), "a");
    EXPECT_EQ(GlobalInt("dropAfterClear"), -1);
    EXPECT_EQ(GlobalString("multiName"), "M");
    EXPECT_EQ(GlobalInt("lastSliderClass"), 1);
    EXPECT_EQ(CountAt("ERROR"), 0) << logcap::Text();
}

TEST_F(Kinds, SliderFromTheLookupKeepsItsMethodsWhileTheGlobalIsAnotherClass)
{
    ASSERT_NE(Load("lua2.ui", R"(Panel = { Name = 'L', Size = { 1, 1 }, Children = {
        { Type = 'slider', Name = 'S', Size = { 0.3, 0.05 }, SliderValue = 0.5 },
        { Type = 'checkbox', Name = 'C', Size = { 0.1, 0.1 } } } })"),
              nullptr);
    // Methods must come from the object's own class, not from whatever the shared global name is
    // bound to. The lookup in has runs inside pcall because a class may raise an error for an
    // unknown member; an error and nil both count as missing.
    RunChecked(R"(
        local p = GetUIMan():GetPanel('L')
        local s = p:GetSliderByName('S')
        viaLookup = tostring(s:GetSlider())
        -- The check box's class was registered under the name after the slider's.
        local function has(object, name)
            local ok, member = pcall(function() return object[name] end)
            return ok and member ~= nil
        end
        boxChecks = has(p:GetCheckBoxByName('C'), 'IsChecked') and 1 or 0
        boxHasNoSlider = has(p:GetCheckBoxByName('C'), 'GetSlider') and 0 or 1
    )");
    EXPECT_EQ(GlobalString("viaLookup"), "0.5");
    EXPECT_EQ(GlobalInt("boxChecks"), 1);
    // This flag is turned round: 1 means GetSlider was not found on the check box.
    EXPECT_EQ(GlobalInt("boxHasNoSlider"), 1);
    EXPECT_EQ(CountAt("ERROR"), 0) << logcap::Text();
}

}  // namespace
