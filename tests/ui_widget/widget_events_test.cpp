// Events and mouse handling through the handlers the UI manager calls: the
// events each sequence fires, the answers and the interface sounds started
// on the no-sound device.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>
#include <vector>

#include "console/console.h"
#include "luaplus/luaplus.h"
#include "ui/ui_manager.h"
#include "ui/ui_text.h"
#include "ui/ui_widget.h"
#include "support/widget_fixture.h"

namespace {

using math::Vec2;
using ui::UIWidget;
using widgettest::Box;
using widgettest::Fired;
using widgettest::HEARD_OVER;
using widgettest::HEARD_PRESS;
using widgettest::Listen;
using widgettest::SoundsHeard;

// The expected events are written as a brace list of this type, and the extra parentheses round
// each list in EXPECT_EQ keep its commas from splitting the macro's arguments.
typedef std::vector<std::string> Strings;

// The console is set up only when it has no Lua state yet, so later tests in the same process find
// the same state, with whatever globals earlier ones left in it.
lua_State* ConsoleState()
{
    console::Console& console = console::GetConsole();
    if (!console.GetState()) console.Init("scripts/none.lua");
    return console.GetState() ? console.GetState()->GetCState() : nullptr;
}

// An unset global comes back as the text "nil", because lua_tostring gives a null pointer for
// anything but a string or a number. The value is copied into a std::string before the pop, since
// Lua may free the characters once they are off the stack.
std::string LuaString(const char* name)
{
    lua_State* L = ConsoleState();
    lua_getglobal(L, name);
    const char* value = lua_tostring(L, -1);
    std::string out = value ? value : "nil";
    lua_pop(L, 1);
    return out;
}

// Appends to the global instead of setting it, so the final text records the order in which
// callback and script ran.
void MarkCallback(int, UIWidget*) { console::GetConsole().Execute("Order = (Order or '') .. 'callback,'"); }

// The console, the UI manager and the sound log are reached through global functions and are
// shared between tests, so the fixture resets what the tests look at before each one.
class WidgetEvents : public widgettest::LogTest {
protected:
    void SetUp() override
    {
        LogTest::SetUp();
        // A fatal check that stops SetUp here, before a null Lua state could be used by the
        // helpers.
        ASSERT_NE(nullptr, ConsoleState());
        widgettest::StartSounds();
        // Reading the sounds also clears them: tests that have just read a sound expect 0 on the
        // next read. The answer is dropped here so that each test starts from nothing heard.
        SoundsHeard();
        // LuaString must read "nil" for both globals unless the running test sets them, and
        // MarkCallback appends to Order, so old text would spoil the comparison.
        console::GetConsole().Execute("Order = nil Ran = nil");
        ui::UIManager& man = ui::GetUIMan();
        // The manager keeps pointers to widgets, and those of an earlier test went with that
        // test's panel. Focus, drag target, key focus and edit text are therefore emptied before
        // anything here uses them.
        man.SetFocus(nullptr);
        man.SetDragTarget(nullptr);
        man.SetKeyFocus(nullptr);
        man.ClearEditWidget();
        man.SetHoverTip("");
        // The panel covers 0 to 1 both ways, so all the points used by the tests fall inside it
        // and only the children decide who is hit.
        m_Panel.SetSize(Vec2(1, 1));
    }
    void TearDown() override
    {
        // The edit text belongs to a widget under m_Panel, which is destroyed with the fixture
        // after TearDown. It has to be let go while that widget still exists.
        ui::GetUIMan().ClearEditWidget();
        LogTest::TearDown();
    }

    // Root of each test's widget tree. The tests hold its descendants as plain pointers and do not
    // delete them.
    UIWidget m_Panel{nullptr, "panel"};
};

TEST_F(WidgetEvents, CallbackRunsBeforeTheScriptAndBothCountAsHandled)
{
    UIWidget* w = Box(m_Panel, "w", 0, 0, 0.5f, 0.5f);
    // With neither a callback nor a script the event counts as unhandled, which is the baseline
    // for the true answer below.
    EXPECT_FALSE(w->FireEvent(ui::WE_LMB_CLICK));
    w->SetEventCallback(ui::WE_LMB_CLICK, ui::WidgetEventCallback(&MarkCallback));
    // MarkCallback adds "callback," and this adds "script", so the right order reads
    // "callback,script"; the reverse would read "scriptcallback,".
    w->SetEventScript(ui::WE_LMB_CLICK, "Order = (Order or '') .. 'script'");
    EXPECT_TRUE(w->FireEvent(ui::WE_LMB_CLICK));
    EXPECT_EQ("callback,script", LuaString("Order"));
}

TEST_F(WidgetEvents, KeyAndEnterEventsNeverRunTheirScripts)
{
    UIWidget* w = Box(m_Panel, "w", 0, 0, 0.5f, 0.5f);
    for (int event : {ui::WE_TEXT_ENTER, ui::WE_LEFT_KEY, ui::WE_RIGHT_KEY, ui::WE_TAB_KEY}) {
        w->SetEventScript(event, "Ran = 'yes'");
        // The answer is not checked, because for these events it depends on links and release
        // handlers, which are the matter of other tests.
        w->FireEvent(event);
    }
    EXPECT_EQ("nil", LuaString("Ran"));
    // Scripts of events nothing fires are kept all the same.
    EXPECT_EQ("Ran = 'yes'", w->GetEventScript(ui::WE_TAB_KEY));
}

TEST_F(WidgetEvents, TabToANameOutsideThePanelAnswersTrueAndChangesNothing)
{
    UIWidget* w = Box(m_Panel, "w", 0, 0, 0.5f, 0.5f);
    EXPECT_FALSE(w->FireEvent(ui::WE_TAB_KEY));  // no "Next"
    w->SetNext("nowhere");
    // A name that finds no widget still counts as handled, so true does not mean that the focus
    // moved.
    EXPECT_TRUE(w->FireEvent(ui::WE_TAB_KEY));
    EXPECT_EQ(nullptr, ui::GetUIMan().GetKeyFocus());
    EXPECT_EQ(nullptr, ui::GetUIMan().GetEditText());
}

TEST_F(WidgetEvents, TabMovesFromOneTextBoxToTheNextWithItsTextSelected)
{
    UIWidget* first = Box(m_Panel, "first", 0, 0, 0.5f, 0.1f);
    UIWidget* second = Box(m_Panel, "second", 0, 0.2f, 0.5f, 0.1f);
    first->SetCanEdit(true);
    second->SetCanEdit(true);
    second->SetText("hello");
    // The case differs from the widget's name on purpose: the link must be found regardless of
    // case.
    first->SetNext("SECOND");
    // Must come after both widgets exist and the name is set. It also gives second its link back
    // to first, which the left key follows at the end.
    m_Panel.ResolveLinks();
    Listen(*first, ui::WE_MOUSE_OFF);
    Listen(*second, ui::WE_MOUSE_OVER);
    // Both were just crossed by the pointer, so the leave and enter notifications fire.
    first->OnMouseMove(Vec2(0.1f, 0.05f), Vec2(0.9f, 0.9f));
    // second spans y from 0.2 to 0.3, so the pointer arrives inside it at (0.1, 0.25), while the
    // move before took it out of first.
    second->OnMouseMove(Vec2(0.9f, 0.9f), Vec2(0.1f, 0.25f));

    EXPECT_TRUE(first->FireEvent(ui::WE_TAB_KEY));
    ui::UIManager& man = ui::GetUIMan();
    EXPECT_EQ(second, man.GetKeyFocus());
    EXPECT_EQ(&second->GetTextObject(), man.GetEditText());
    EXPECT_EQ(0, second->GetTextObject().GetSelStart());
    // "hello" has five characters, so a selection from 0 to 5 covers the whole text, and typing
    // would replace it.
    EXPECT_EQ(5, second->GetTextObject().GetSelEnd());
    EXPECT_EQ((Strings{"first:mouse_off", "second:mouse_over"}), Fired());
    EXPECT_EQ(HEARD_OVER, SoundsHeard());

    // And back through the link ResolveLinks made.
    EXPECT_TRUE(second->FireEvent(ui::WE_LEFT_KEY));
    EXPECT_EQ(first, man.GetKeyFocus());
}

TEST_F(WidgetEvents, EnterInATextBoxActsAsAClickAtItsCentre)
{
    UIWidget* button = Box(m_Panel, "button", 0.2f, 0.2f, 0.2f, 0.2f);
    button->SetEventScript(ui::WE_LMB_RELEASE, "Ran = 'release'");
    // The button covers 0.2 to 0.4 both ways, so the simulated click lands at (0.3, 0.3). It runs
    // the release script, plays the press sound and leaves the widget in the over state, although
    // no mouse call was made.
    EXPECT_TRUE(button->FireEvent(ui::WE_TEXT_ENTER));
    EXPECT_EQ("release", LuaString("Ran"));
    EXPECT_EQ(HEARD_PRESS, SoundsHeard());
    EXPECT_EQ(ui::WS_MOUSE_OVER, button->GetCurrentState());
}

// One row of the enter test: the first three flags set up the widget, the last two fields hold
// what is expected of it.
struct EnterCase {
    const char* name;
    // Whether the widget has a mouse-over script. Without one, and with no over image, there is
    // nothing to fire.
    bool script;
    bool disableOver;
    bool playSounds;
    // What FireEnterEvents must answer. It follows the script and not the sound flags.
    bool answer;
    int heard;
};

// Adds the parameter to the same fixture, so every row gets a fresh panel and cleared globals.
class WidgetEnter : public WidgetEvents, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(WidgetEnter, EnteringFiresMouseOverOnceAndPlaysTheOverSound)
{
    const EnterCase& c = GetParam();
    UIWidget* w = Box(m_Panel, "w", 0.2f, 0.2f, 0.2f, 0.2f);
    if (c.script) w->SetEventScript(ui::WE_MOUSE_OVER, "Ran = 'over'");
    // Set in every row, so the leave part at the end has the same outcome whatever the row says
    // about entering.
    w->SetEventScript(ui::WE_MOUSE_OFF, "Ran = 'off'");
    w->SetDisableOverSound(c.disableOver);
    w->SetPlaySoundEvent(c.playSounds);
    w->SetTip("TipPanel");

    // The widget covers 0.2 to 0.4, so this move goes from outside to inside. The move itself
    // answers false and only records the crossing and the new state; the script and the sound wait
    // for FireEnterEvents.
    EXPECT_FALSE(m_Panel.OnMouseMove(Vec2(0.05f, 0.05f), Vec2(0.3f, 0.3f)));
    EXPECT_TRUE(w->GetJustEntered());
    EXPECT_EQ(ui::WS_MOUSE_OVER, w->GetCurrentState());
    EXPECT_EQ(c.answer, m_Panel.FireEnterEvents());
    EXPECT_EQ(c.heard, SoundsHeard());
    EXPECT_EQ(c.script ? "over" : "nil", LuaString("Ran"));
    // The tip reaches the manager in every row, also in the one where entering answers false and
    // runs no script.
    EXPECT_EQ("TipPanel", ui::GetUIMan().GetHoverTip());

    // The next frame's tick clears the crossing: nothing fires again.
    m_Panel.Tick(0.01f);
    EXPECT_FALSE(m_Panel.FireEnterEvents());
    EXPECT_EQ(0, SoundsHeard());

    // Leaving works in the same two steps: the move marks the widget as just left, then
    // FireLeaveEvents runs the script.
    EXPECT_FALSE(m_Panel.OnMouseMove(Vec2(0.3f, 0.3f), Vec2(0.9f, 0.9f)));
    EXPECT_TRUE(w->GetJustLeft());
    EXPECT_EQ(ui::WS_MOUSE_OFF, w->GetCurrentState());
    EXPECT_TRUE(m_Panel.FireLeaveEvents());
    EXPECT_EQ("off", LuaString("Ran"));
}

// The rows change one thing at a time: either sound flag silences the sound but leaves the answer
// true, while a widget without a script gives neither answer nor sound even with sounds on.
INSTANTIATE_TEST_SUITE_P(Cases, WidgetEnter,
                         ::testing::Values(EnterCase{"Script", true, false, true, true, HEARD_OVER},
                                           EnterCase{"NoOverSound", true, true, true, true, 0},
                                           EnterCase{"SoundsOff", true, false, false, true, 0},
                                           EnterCase{"NothingToShow", false, false, true, false, 0}),
                         [](const ::testing::TestParamInfo<EnterCase>& info) { return info.param.name; });

TEST_F(WidgetEvents, TheLaterChildTakesAClickFirst)
{
    UIWidget* below = Box(m_Panel, "below", 0.1f, 0.1f, 0.4f, 0.4f);
    // The boxes cover 0.1 to 0.5 and 0.2 to 0.6, so (0.3, 0.3) lies in both and (0.15, 0.15) only
    // in the earlier one.
    UIWidget* above = Box(m_Panel, "above", 0.2f, 0.2f, 0.4f, 0.4f);
    Listen(*below, ui::WE_LMB_RELEASE);
    Listen(*above, ui::WE_LMB_RELEASE);
    Listen(*below, ui::WE_LMB_CLICK);
    Listen(*above, ui::WE_LMB_CLICK);

    EXPECT_TRUE(m_Panel.OnMouseDown(Vec2(0.3f, 0.3f), 0));
    EXPECT_TRUE(m_Panel.OnMouseUp(Vec2(0.3f, 0.3f), 0));
    // Nothing from below is in the list: the child that takes the press or the release ends the
    // walk.
    EXPECT_EQ((Strings{"above:lmb_click", "above:lmb_release"}), Fired());
    EXPECT_EQ(HEARD_PRESS, SoundsHeard());
    EXPECT_EQ(above, ui::GetUIMan().GetFocus());

    // Outside the later child only the earlier one is hit.
    Fired().clear();
    // No press went before this release. The release event does not depend on one.
    EXPECT_TRUE(m_Panel.OnMouseUp(Vec2(0.15f, 0.15f), 0));
    EXPECT_EQ((Strings{"below:lmb_release"}), Fired());
    EXPECT_EQ(HEARD_PRESS, SoundsHeard());
    // above was left in the over state by the click before. A release that misses it must also put
    // it back to off.
    EXPECT_EQ(ui::WS_MOUSE_OFF, above->GetCurrentState());
    EXPECT_EQ(ui::WS_MOUSE_OVER, below->GetCurrentState());

    // Nothing under the point: no answer, no sound.
    Fired().clear();
    EXPECT_FALSE(m_Panel.OnMouseUp(Vec2(0.9f, 0.05f), 0));
    EXPECT_TRUE(Fired().empty());
    EXPECT_EQ(0, SoundsHeard());
}

TEST_F(WidgetEvents, ClickSoundNeedsAReleaseHandlerAndTheSoundFlags)
{
    // The five rows cover a script alone, a callback alone, no handler at all, and each of the two
    // flags that silence a handled click.
    struct Case {
        bool script, callback, play, disableClick;
        int heard;
    } cases[] = {
        {true, false, true, false, HEARD_PRESS}, {false, true, true, false, HEARD_PRESS},
        {false, false, true, false, 0},          {true, false, false, false, 0},
        {true, false, true, true, 0},
    };
    int i = 0;
    for (const Case& c : cases) {
        // All the boxes lie on the same spot, which does no harm because each release below goes
        // straight to its own widget and not through the panel. The index is raised here, so a
        // failure message shows one more than the row's index.
        UIWidget* w = Box(m_Panel, "w" + std::to_string(i++), 0.5f, 0.5f, 0.1f, 0.1f);
        if (c.script) w->SetEventScript(ui::WE_LMB_RELEASE, "Ran = 'yes'");
        if (c.callback) Listen(*w, ui::WE_LMB_RELEASE);
        w->SetPlaySoundEvent(c.play);
        w->SetDisableClickSound(c.disableClick);
        // The answer depends on a handler being there and not on the sound flags: the last two
        // rows answer true and stay silent.
        EXPECT_EQ(c.script || c.callback, w->OnMouseUp(Vec2(0.55f, 0.55f), 0)) << i;
        EXPECT_EQ(c.heard, SoundsHeard()) << i;
    }
}

TEST_F(WidgetEvents, BlockAllTakesClicksInsideAndSkipsTheRightReleaseScript)
{
    UIWidget* w = Box(m_Panel, "w", 0.2f, 0.2f, 0.2f, 0.2f);
    w->SetBlockAllEvents(true);
    Listen(*w, ui::WE_RMB_RELEASE);
    EXPECT_TRUE(w->OnMouseDown(Vec2(0.3f, 0.3f), 0));
    // (0.5, 0.5) is outside the box, which ends at 0.4. Blocking does not reach beyond the
    // widget's own rectangle.
    EXPECT_FALSE(w->OnMouseDown(Vec2(0.5f, 0.5f), 0));
    // Button 1 is the right one. The release is taken, but its listener must not hear it while
    // block-all is on; the same call at the end of the test, with block-all off, does reach it.
    EXPECT_TRUE(w->OnMouseUp(Vec2(0.3f, 0.3f), 1));
    EXPECT_TRUE(Fired().empty());
    EXPECT_TRUE(w->OnMouseMove(Vec2(0, 0), Vec2(0.3f, 0.3f)));
    EXPECT_TRUE(w->OnMouseHeld(Vec2(0.3f, 0.3f), 0));
    EXPECT_EQ(ui::WS_MOUSE_OVER, w->GetCurrentState());  // no click image: stays over
    EXPECT_TRUE(w->OnMouseDoubleClick(Vec2(0.3f, 0.3f), 0));
    EXPECT_FALSE(w->OnMouseRepeat(Vec2(0.3f, 0.3f), 0));  // block-all plays no part
    // The hover answers block-all without a tip and true with one.
    EXPECT_TRUE(w->OnMouseHover(Vec2(0.3f, 0.3f)));
    w->SetBlockAllEvents(false);
    // With neither block-all nor a tip the hover goes unanswered, which shows that each of the two
    // is enough by itself.
    EXPECT_FALSE(w->OnMouseHover(Vec2(0.3f, 0.3f)));
    w->SetTip("tip");
    EXPECT_TRUE(w->OnMouseHover(Vec2(0.3f, 0.3f)));

    w->SetBlockAllEvents(false);
    EXPECT_TRUE(w->OnMouseUp(Vec2(0.3f, 0.3f), 1));
    EXPECT_EQ((Strings{"w:rmb_release"}), Fired());
}

TEST_F(WidgetEvents, ClicksRepeatsAndDoubleClicksFireTheirButtonsEvents)
{
    UIWidget* w = Box(m_Panel, "w", 0.2f, 0.2f, 0.2f, 0.2f);
    widgettest::ListenAll(*w);
    // The first point is exactly the bottom right corner, 0.2 + 0.2 = 0.4. The second is level
    // with the top edge but 0.01 too far right, so it misses on x alone.
    const Vec2 in(0.4f, 0.4f), out(0.41f, 0.2f);  // the right and bottom edges are inside
    EXPECT_TRUE(w->OnMouseDown(in, 0));
    EXPECT_TRUE(w->OnMouseDown(in, 1));
    EXPECT_TRUE(w->OnMouseRepeat(in, 0));
    // Button 2 is used here instead of 1, and the list below expects it as rmb_repeat.
    EXPECT_TRUE(w->OnMouseRepeat(in, 2));
    EXPECT_TRUE(w->OnMouseDoubleClick(in, 0));
    EXPECT_TRUE(w->OnMouseDoubleClick(in, 1));
    EXPECT_FALSE(w->OnMouseDown(out, 0));
    EXPECT_FALSE(w->OnMouseRepeat(out, 0));
    EXPECT_FALSE(w->OnMouseDoubleClick(out, 0));
    EXPECT_EQ((Strings{"w:lmb_click", "w:rmb_click", "w:lmb_repeat", "w:rmb_repeat", "w:lmb_dbl_click",
                       "w:rmb_dbl_click"}),
              Fired());
}

TEST_F(WidgetEvents, HiddenAndInactiveWidgetsNeitherAnswerNorPassOn)
{
    UIWidget* parent = Box(m_Panel, "parent", 0, 0, 1, 1);
    UIWidget* child = Box(*parent, "child", 0.2f, 0.2f, 0.2f, 0.2f);
    widgettest::ListenAll(*child);
    // Block-all makes the child answer almost anything inside it, so a false from the panel can
    // only mean that the call never got through its parent.
    child->SetBlockAllEvents(true);
    const Vec2 in(0.3f, 0.3f);
    for (int hidden = 0; hidden < 2; ++hidden) {  // inactive first, then hidden
        // The first pass has the parent visible but inactive, the second hidden but active, so
        // each flag is tried without the other.
        parent->SetIsVisible(hidden == 0 ? true : false);
        parent->SetIsActive(hidden == 0 ? false : true);
        EXPECT_FALSE(m_Panel.OnMouseDown(in, 0));
        EXPECT_FALSE(m_Panel.OnMouseUp(in, 0));
        EXPECT_FALSE(m_Panel.OnMouseMove(Vec2(0, 0), in));
        EXPECT_FALSE(m_Panel.OnMouseHeld(in, 0));
        EXPECT_FALSE(m_Panel.OnMouseRepeat(in, 0));
        EXPECT_FALSE(m_Panel.OnMouseDoubleClick(in, 0));
        EXPECT_FALSE(m_Panel.OnMouseHover(in));
        EXPECT_FALSE(m_Panel.OnDrag(in, in));
        // The lookup by point looks at visibility only.
        EXPECT_EQ(hidden == 0 ? child : &m_Panel, m_Panel.GetWidgetAt(in));
    }
    EXPECT_TRUE(Fired().empty());
    // The moves in the loop ended inside the child. Its state is still off because they were not
    // passed on to it.
    EXPECT_EQ(ui::WS_MOUSE_OFF, child->GetCurrentState());
}

// The wheel goes to every child and answers false; only the active flag stops it.
class WheelCounter : public UIWidget {
public:
    explicit WheelCounter(const std::string& name) : UIWidget(nullptr, name) {}
    // Counts the turn, then lets the base class handle it as well. It answers true so that the
    // test can tell whether the parent takes over a child's answer.
    bool OnMouseWheel(int delta) override
    {
        m_Total += delta;
        UIWidget::OnMouseWheel(delta);
        return true;
    }
    int m_Total = 0;
};

TEST_F(WidgetEvents, TheWheelReachesHiddenWidgetsButNotInactiveOnes)
{
    WheelCounter* a = new WheelCounter("a");
    WheelCounter* b = new WheelCounter("b");
    ASSERT_TRUE(m_Panel.AddChild(a));
    ASSERT_TRUE(m_Panel.AddChild(b));
    a->SetIsVisible(false);
    // Both children answer true and the panel still answers false. That also explains why both are
    // reached: no answer ends the walk.
    EXPECT_FALSE(m_Panel.OnMouseWheel(-1));
    EXPECT_EQ(-1, a->m_Total);
    EXPECT_EQ(-1, b->m_Total);
    m_Panel.SetIsActive(false);
    m_Panel.OnMouseWheel(1);
    // Had the inactive panel passed the turn on, the total would be -1 + 1 = 0.
    EXPECT_EQ(-1, b->m_Total);
    m_Panel.SetIsActive(true);
}

TEST_F(WidgetEvents, AnEditableBoxTakesTheReleaseAndBecomesTheEditWidget)
{
    UIWidget* box = Box(m_Panel, "box", 0.2f, 0.2f, 0.4f, 0.1f);
    box->SetCanEdit(true);
    box->SetText("abc");
    // The box has no release handler; being editable is enough for it to take the release.
    EXPECT_TRUE(m_Panel.OnMouseUp(Vec2(0.3f, 0.25f), 0));
    ui::UIManager& man = ui::GetUIMan();
    EXPECT_EQ(&box->GetTextObject(), man.GetEditText());
    EXPECT_EQ(box, man.GetFocus());
    EXPECT_EQ(0, SoundsHeard());  // no release handler: no click sound

    // A second release keeps it the edit text.
    EXPECT_TRUE(m_Panel.OnMouseUp(Vec2(0.3f, 0.25f), 0));
    EXPECT_EQ(&box->GetTextObject(), man.GetEditText());

    // A plain widget elsewhere takes the focus and with it the edit text.
    UIWidget* other = Box(m_Panel, "other", 0.7f, 0.7f, 0.1f, 0.1f);
    // Gives the widget a reason to answer the release, since it has neither a handler nor editable
    // text.
    other->SetCanDrag(true);
    EXPECT_TRUE(m_Panel.OnMouseUp(Vec2(0.75f, 0.75f), 0));  // a draggable widget answers true
    EXPECT_EQ(other, man.GetFocus());
    // The edit text is dropped together with the focus, so typing cannot go on into a box that has
    // lost it.
    EXPECT_EQ(nullptr, man.GetEditText());
}

TEST_F(WidgetEvents, DraggingPlacesTheWidgetATenthOfItsSizeBeforeTheCursor)
{
    UIWidget* parent = Box(m_Panel, "parent", 0.1f, 0.1f, 0.8f, 0.8f);
    UIWidget* card = Box(*parent, "card", 0.1f, 0.1f, 0.2f, 0.1f);
    // Positions given to Box count from the parent: parent starts at 0.1, card at 0.2 and label at
    // 0.21. The drag start (0.25, 0.25) therefore lies in all three.
    UIWidget* label = Box(*card, "label", 0.01f, 0.01f, 0.05f, 0.05f);
    ui::UIManager& man = ui::GetUIMan();

    // Not draggable: the focus ends on the last widget the walk reaches.
    EXPECT_FALSE(m_Panel.OnDrag(Vec2(0.25f, 0.25f), Vec2(0.5f, 0.5f)));
    EXPECT_EQ(label, man.GetFocus());
    EXPECT_EQ(nullptr, man.GetDragTarget());

    card->SetCanDrag(true);
    EXPECT_TRUE(m_Panel.OnDrag(Vec2(0.25f, 0.25f), Vec2(0.5f, 0.5f)));
    // The card is 0.2 by 0.1, and a tenth of that is 0.02 by 0.01, so the cursor at (0.5, 0.5)
    // puts it at (0.48, 0.49). The label moves along and keeps its offset of 0.01.
    widgettest::ExpectVec(Vec2(0.48f, 0.49f), card->GetPosition());
    widgettest::ExpectVec(Vec2(0.49f, 0.50f), label->GetPosition());
    EXPECT_EQ(card, man.GetDragTarget());
    EXPECT_EQ(card, man.GetFocus());

    // Once it is the drag target it follows even when the start is no longer under it.
    EXPECT_TRUE(m_Panel.OnDrag(Vec2(0.25f, 0.25f), Vec2(0.7f, 0.6f)));
    // The same rule again: 0.7 - 0.02 = 0.68 and 0.6 - 0.01 = 0.59.
    widgettest::ExpectVec(Vec2(0.68f, 0.59f), card->GetPosition());

    // The drop answers whether the point lies inside.
    EXPECT_TRUE(parent->OnDrop(Vec2(0.25f, 0.25f), Vec2(0.5f, 0.5f), card));
    // The card now starts at (0.68, 0.59), far from (0.1, 0.1), while parent, from 0.1 to 0.9,
    // does contain (0.5, 0.5).
    EXPECT_FALSE(card->OnDrop(Vec2(0.25f, 0.25f), Vec2(0.1f, 0.1f), card));
    // The manager would otherwise keep pointing at the card after the panel is gone.
    man.SetDragTarget(nullptr);
}

TEST_F(WidgetEvents, CapturesPointWantsAVisualAndAClickHandlerOrBlockAll)
{
    UIWidget* w = Box(m_Panel, "w", 0.2f, 0.2f, 0.2f, 0.2f);
    EXPECT_FALSE(m_Panel.CapturesPoint(Vec2(0.3f, 0.3f)));  // nothing to draw
    // A skin element counts as something to draw, so no image file is needed. It makes the point
    // lie over a visual, yet without a click handler the point is still not captured.
    w->SetSkinElement("frame");
    EXPECT_TRUE(m_Panel.IsPointOverVisual(Vec2(0.3f, 0.3f)));
    EXPECT_FALSE(m_Panel.CapturesPoint(Vec2(0.3f, 0.3f)));
    w->SetEventScript(ui::WE_LMB_RELEASE, "x = 1");
    EXPECT_TRUE(m_Panel.CapturesPoint(Vec2(0.3f, 0.3f)));
    EXPECT_FALSE(m_Panel.CapturesPoint(Vec2(0.5f, 0.5f)));
    w->SetIsVisible(false);
    EXPECT_FALSE(m_Panel.CapturesPoint(Vec2(0.3f, 0.3f)));
    EXPECT_FALSE(m_Panel.IsPointOverVisual(Vec2(0.3f, 0.3f)));
}

}  // namespace
