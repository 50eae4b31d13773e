// The editor frame: snapshots with undo and redo, the key table, grid snap,
// the mouse routed to the active brush, and the help and status texts.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/editor_brush.h"
#include "editor/editor_main.h"
#include "editor_fixture.h"
#include "font/font_manager.h"
#include "util/frame_timer.h"
#include "win32/dialogs.h"

namespace {

using editor::EditorMain;
using edtest::EditorTest;
using edtest::TextDocument;

// A brush that writes down what the frame asked of it.
class RecordingBrush : public editor::EditorBrush {
public:
    explicit RecordingBrush(EditorMain* editor) : EditorBrush(editor) {}
    void Render(const math::Vec2& offset, float zoom) override { m_Calls.push_back("render"); }
    void Tick(float) override { m_Calls.push_back("tick"); }
    void OnLeftDown() override { m_Calls.push_back("leftdown"); }
    void OnLeftUp() override { m_Calls.push_back("leftup"); }
    // The returned flag decides where a right click ends: false hands it on to the frame's
    // OnRightClick, true keeps it with the brush.
    bool OnRightUp(const math::Vec2&) override
    {
        m_Calls.push_back("rightup");
        return m_TakesRight;
    }
    void LayerStep(int n) override { m_Calls.push_back("layer " + std::to_string(n)); }
    void OnCtrl() override { m_Calls.push_back("ctrl"); }
    void OnShift() override { m_Calls.push_back("shift"); }
    // Drags are kept apart from m_Calls because their amounts matter, and so that exact
    // comparisons of the call list stay free of them.
    void OnDrag(const math::Vec2& d) override { m_Drags.push_back(d); }
    void Rotate(int n) override { m_Calls.push_back("rotate " + std::to_string(n)); }

    std::vector<std::string> m_Calls;
    std::vector<math::Vec2> m_Drags;
    bool m_TakesRight = false;
};

// Counts over the whole run and is not reset between tests, so a test must compare against the
// value it read beforehand.
int g_Made = 0;
// The new brush belongs to whoever asked for it: the frame when a key picked it, the test when it
// called CreateBrush itself.
editor::EditorBrush* MakeRecording(EditorMain* editor)
{
    ++g_Made;
    return new RecordingBrush(editor);
}

// An editor whose right and left clicks without a brush are counted, and
// which names its later snapshots itself, as a derived editor does.
class CountingEditor : public EditorMain {
public:
    // The base constructor has already written the opening snapshot when the body runs, so a base
    // name given here applies from the second snapshot on. Snapshot 0 is still autosave/auto_000.
    explicit CountingEditor(editor::GameBase* document, const char* base = nullptr) : EditorMain(document)
    {
        if (base) SetAutosaveBase(base);
        RegisterBrush("Record", '7', MakeRecording);
    }
    bool OnRightClick(const math::Vec2&) override
    {
        ++m_RightClicks;
        return false;
    }
    bool OnLeftClick(const math::Vec2&) override
    {
        ++m_LeftClicks;
        return false;
    }
    // The cast holds only while every brush registered here comes from MakeRecording. Without a
    // brush the result is null, so a test presses a brush key before using it.
    RecordingBrush* Brush() { return static_cast<RecordingBrush*>(GetBrush()); }
    int m_RightClicks = 0;
    int m_LeftClicks = 0;
};

const math::Vec2 MIDDLE(0.5f, 0.5f);

class Snapshots : public EditorTest {};

TEST_F(Snapshots, TheFirstEditorOfARunWritesAuto000WithTheOpeningDocument)
{
    TextDocument doc;
    {
        // The inner scope ends this editor before the next one opens, which shows that the
        // numbering is static and outlives a single frame.
        EditorMain frame(&doc);
        EXPECT_EQ("autosave/auto_000", doc.m_Saved.at(0));
        EXPECT_EQ("opening", ReadText("autosave/auto_000"));
        // The index is the number the next snapshot gets and the top is one past the last one that
        // redo can reach. With only snapshot 0 written, both are 1.
        EXPECT_EQ(1, EditorMain::GetAutosaveIndex());
        EXPECT_EQ(1, EditorMain::GetAutosaveTop());
        EXPECT_EQ("autosave/auto_001", frame.GetAutosaveName());
    }
    // A later editor goes on numbering, and its first snapshot ends the history there.
    EditorMain second(&doc);
    EXPECT_EQ("autosave/auto_001", doc.m_Saved.at(1));
    EXPECT_EQ(2, EditorMain::GetAutosaveTop());
}

TEST_F(Snapshots, IndexesBeyondThreeDigitsKeepAllTheirDigits)
{
    TextDocument doc;
    EditorMain frame(&doc);
    // The constructor took number 0 and the loop writes 1 to 999, so the next name needs a fourth
    // digit: three digits are a minimum width, not a limit.
    for (int i = 1; i < 1000; ++i) frame.Autosave();
    EXPECT_EQ("autosave/auto_1000", frame.GetAutosaveName());
}

TEST_F(Snapshots, CtrlZRightAfterOpeningLoadsTheOpeningState)
{
    TextDocument doc;
    CountingEditor frame(&doc);
    doc.m_Text = "edited";
    HoldCtrl(true);
    // Undo steps the index down first and loads the snapshot found there: from 1 to 0, which is
    // auto_000. The text "edited" was never written to a snapshot, so it is gone afterwards.
    Key(frame, EditorMain::KEY_Z);
    EXPECT_EQ("opening", doc.m_Text);
    ASSERT_EQ(1u, doc.m_Loaded.size());
    EXPECT_EQ("autosave/auto_000", doc.m_Loaded[0]);
    // Nothing before the opening state, and nothing after it yet.
    Key(frame, EditorMain::KEY_Z);
    // Redo would need snapshot 1, but the top is 1 and a snapshot must lie below the top to be
    // loaded. Undo at index 0 has nowhere to go either, so the count of loads stays at one.
    Key(frame, EditorMain::KEY_X);
    EXPECT_EQ(1u, doc.m_Loaded.size());
    EXPECT_EQ(0, EditorMain::GetAutosaveIndex());
}

TEST_F(Snapshots, UndoReachesTheOpeningStateAfterTheBaseNameChanged)
{
    TextDocument doc;
    CountingEditor frame(&doc, "background");
    doc.m_Text = "first";
    // The click writes the text as it stands now, under the new base but with the running number,
    // because changing the base does not restart the count.
    Click(frame, 1, MIDDLE);  // autosave/background_001
    EXPECT_TRUE(std::filesystem::exists("autosave/background_001"));
    doc.m_Text = "second";
    HoldCtrl(true);
    Key(frame, EditorMain::KEY_Z);
    EXPECT_EQ("first", doc.m_Text);
    Key(frame, EditorMain::KEY_Z);
    // A snapshot is found under the name it was written with. Building the name from the current
    // base would look for background_000, which was never written.
    EXPECT_EQ("autosave/auto_000", doc.m_Loaded.back());
    EXPECT_EQ("opening", doc.m_Text);
}

TEST_F(Snapshots, TwoRightClicksTwoUndosAndRedoLoadSnapshotTwoOnlyOnce)
{
    TextDocument doc;
    CountingEditor frame(&doc);
    doc.m_Text = "one";
    Click(frame, 1, MIDDLE);
    doc.m_Text = "two";
    Click(frame, 1, MIDDLE);
    // Snapshot 0 from opening plus one for each right click: "one" is number 1 and "two" is number
    // 2.
    EXPECT_EQ(3, EditorMain::GetAutosaveTop());
    EXPECT_EQ(2, frame.m_RightClicks);
    doc.m_Text = "three";
    HoldCtrl(true);
    Key(frame, EditorMain::KEY_Z);
    Key(frame, EditorMain::KEY_Z);
    EXPECT_EQ("one", doc.m_Text);
    // The index went from 3 to 2 to 1, loading snapshots 2 and then 1. The text "three" had no
    // snapshot, so redo cannot bring it back.
    EXPECT_EQ(1, EditorMain::GetAutosaveIndex());
    Key(frame, EditorMain::KEY_X);
    EXPECT_EQ("autosave/auto_002", doc.m_Loaded.back());
    EXPECT_EQ("two", doc.m_Text);
    const size_t loads = doc.m_Loaded.size();
    // The index is 2 and the top 3, so the next step would be snapshot 3, which does not exist.
    // The redo must load nothing rather than load number 2 again.
    Key(frame, EditorMain::KEY_X);
    EXPECT_EQ(loads, doc.m_Loaded.size());
}

TEST_F(Snapshots, ASnapshotAfterUndosCutsOffTheLaterOnes)
{
    TextDocument doc;
    CountingEditor frame(&doc);
    Click(frame, 1, MIDDLE);
    Click(frame, 1, MIDDLE);
    HoldCtrl(true);
    Key(frame, EditorMain::KEY_Z);
    Key(frame, EditorMain::KEY_Z);
    HoldCtrl(false);
    // Two undos brought the index from 3 down to 1. This click overwrites snapshot 1 and sets
    // index and top to 2, so the old snapshot 2 is no longer reachable by redo.
    Click(frame, 1, MIDDLE);
    EXPECT_EQ(2, EditorMain::GetAutosaveIndex());
    EXPECT_EQ(2, EditorMain::GetAutosaveTop());
}

TEST_F(Snapshots, CtrlZWithABrushGoesToTheKeyTable)
{
    TextDocument doc;
    CountingEditor frame(&doc);
    // Z is given a brush of its own so that the test can tell a key table lookup from an undo:
    // Ctrl+Z is undo only while no brush is in hand.
    frame.RegisterBrush("Zed", EditorMain::KEY_Z, MakeRecording);
    Key(frame, '7');
    ASSERT_NE(nullptr, frame.GetBrush());
    EXPECT_EQ("Record", frame.GetBrush()->GetName());
    HoldCtrl(true);
    Key(frame, EditorMain::KEY_Z);
    EXPECT_TRUE(doc.m_Loaded.empty());
    ASSERT_NE(nullptr, frame.GetBrush());
    EXPECT_EQ("Zed", frame.GetBrush()->GetName());
}

TEST_F(Snapshots, AMissingSnapshotLeavesTheDocumentAsItWas)
{
    TextDocument doc;
    CountingEditor frame(&doc);
    // The file goes away behind the frame's back, while its history still counts the snapshot.
    std::filesystem::remove("autosave/auto_000");
    doc.m_Text = "kept";
    HoldCtrl(true);
    Key(frame, EditorMain::KEY_Z);
    EXPECT_EQ("kept", doc.m_Text);
    // The index moves down even though nothing could be loaded, so a failed undo still uses up its
    // step.
    EXPECT_EQ(0, EditorMain::GetAutosaveIndex());
}

class FrameInput : public EditorTest {};

TEST_F(FrameInput, GridSnapCountsCellsInTheWorldAndIgnoresTheZoom)
{
    TextDocument doc;
    EditorMain frame(&doc);
    frame.Render(math::Vec2(0.3f, 0.0f), 2.0f);
    Key(frame, EditorMain::KEY_G);
    ASSERT_TRUE(frame.IsGridSnap());
    frame.OnMouseMove(math::Vec2(0, 0), math::Vec2(0.106f, 0.21f));
    // The snap changes the stored mouse position itself, so whoever reads GetMousePos gets the
    // grid point. The render zoom of 2 does not make the steps finer.
    EXPECT_NEAR(0.1f, frame.GetMousePos().x, 1e-5f);
    EXPECT_NEAR(0.2f, frame.GetMousePos().y, 1e-5f);
    Key(frame, EditorMain::KEY_G);
    // The same movement is sent again because the expectation is about a move that arrives with
    // the snap switched off: now 0.106 passes through unchanged.
    frame.OnMouseMove(math::Vec2(0, 0), math::Vec2(0.106f, 0.21f));
    EXPECT_FLOAT_EQ(0.106f, frame.GetMousePos().x);
}

TEST_F(FrameInput, ABrushMadeBeforeTheFirstRenderHasASoundMouse)
{
    TextDocument doc;
    CountingEditor frame(&doc);
    // The world mouse depends on the zoom, so it needs a usable value before any Render has set
    // one. At zoom 1 and no offset, world and screen positions are equal.
    EXPECT_FLOAT_EQ(1.0f, frame.GetZoom());
    Key(frame, '7');
    frame.OnMouseMove(math::Vec2(0, 0), math::Vec2(0.25f, 0.5f));
    const math::Vec2 world = frame.GetBrush()->GetWorldMouse();
    EXPECT_FLOAT_EQ(0.25f, world.x);
    EXPECT_FLOAT_EQ(0.5f, world.y);
    frame.Render(math::Vec2(1.0f, 0.0f), 2.0f);
    // No mouse move came in between: the world position follows the latest Render, as offset plus
    // mouse over zoom, 1.0 + 0.25 / 2 = 1.125.
    EXPECT_FLOAT_EQ(1.125f, frame.GetBrush()->GetWorldMouse().x);
}

TEST_F(FrameInput, TheWheelTurnsTheBrushFiveDegreesANotch)
{
    TextDocument doc;
    CountingEditor frame(&doc);
    Key(frame, '7');
    frame.OnMouseWheel(2, MIDDLE);
    frame.OnMouseWheel(-1, MIDDLE);
    // Each wheel event gives one Rotate call with the whole angle, 2 * 5 = 10 and -1 * 5 = -5, not
    // one call per notch.
    EXPECT_EQ((std::vector<std::string>{"rotate 10", "rotate -5"}), frame.Brush()->m_Calls);
}

TEST_F(FrameInput, HeldKeysStepTheBrush)
{
    TextDocument doc;
    CountingEditor frame(&doc);
    Held(frame, EditorMain::KEY_LEFT);  // no brush: nothing
    Key(frame, '7');
    for (int code : {EditorMain::KEY_LEFT, EditorMain::KEY_RIGHT, EditorMain::KEY_UP, EditorMain::KEY_DOWN})
        Held(frame, code);
    // Shift and Ctrl reach the brush through the key press, while the arrows above act through the
    // held-key path.
    Key(frame, EditorMain::KEY_SHIFT);
    Key(frame, EditorMain::KEY_CTRL);
    EXPECT_EQ((std::vector<std::string>{"rotate -1", "rotate 1", "layer -1", "layer 1", "shift", "ctrl"}),
              frame.Brush()->m_Calls);
}

int64_t g_Counter = 0;
// A clock that moves only when a test advances g_Counter. At a frequency of 1000 one count is one
// millisecond.
void SteppedCounter(int64_t& counter, int64_t& frequency)
{
    counter = g_Counter;
    frequency = 1000;
}

TEST_F(FrameInput, DeleteHeldForOneSecondLowersAlphaByAFifth)
{
    TextDocument doc;
    CountingEditor frame(&doc);
    Key(frame, '7');
    util::FrameTimer& timer = util::FrameTimer::Instance();
    util::FrameTimer::SetCounterSource(SteppedCounter);
    // 50 ms frames until the smoothed delta has settled.
    for (int i = 0; i < 300; ++i) {
        g_Counter += 50;
        timer.Update();
    }
    float held = 0.0f;
    // The loop sums the same deltas the frame uses for its fading. It stops just short of 1
    // because a float sum of twenty steps of 0.05 may fall slightly below 1 and would otherwise
    // run one frame more.
    while (held < 0.999f) {
        g_Counter += 50;
        timer.Update();
        Held(frame, EditorMain::KEY_DELETE);
        held += timer.GetDelta();
    }
    // The timer is a shared singleton, so the stepped clock has to be taken out again or later
    // tests would run on a clock that stands still.
    util::FrameTimer::SetCounterSource(nullptr);
    EXPECT_NEAR(0.8f, frame.GetBrush()->GetAlpha(), 0.2f * (held - 1.0f) + 1e-4f);
    // Alpha starts at 1 and falls by 0.2 per second of summed delta, whatever the number of
    // frames: held for 1.05 seconds it would be 0.79.
    EXPECT_NEAR(1.0f - 0.2f * held, frame.GetBrush()->GetAlpha(), 1e-4f);
}

TEST_F(FrameInput, AlphaStepsStopAtZeroAndOne)
{
    TextDocument doc;
    EditorMain frame(&doc);
    // This brush lives on the stack and is never handed to the frame. Declared after the frame, it
    // is destroyed first, so its editor pointer stays valid throughout.
    RecordingBrush brush(&frame);
    brush.AlphaStep(0.5f);
    EXPECT_EQ(1.0f, brush.GetAlpha());
    brush.AlphaStep(-3.0f);
    EXPECT_EQ(0.0f, brush.GetAlpha());
}

TEST_F(FrameInput, ShiftDragsTheBrushByTheMovementBeforeSnapping)
{
    TextDocument doc;
    CountingEditor frame(&doc);
    Key(frame, '7');
    Key(frame, EditorMain::KEY_G);
    frame.OnMouseMove(math::Vec2(0.1f, 0.1f), math::Vec2(0.2f, 0.1f));
    EXPECT_TRUE(frame.Brush()->m_Drags.empty());
    HoldShift(true);
    frame.OnMouseMove(math::Vec2(0.1f, 0.1f), math::Vec2(0.2037f, 0.1f));
    ASSERT_EQ(1u, frame.Brush()->m_Drags.size());
    // The drag is the raw end minus the raw start, 0.1037, although the grid snap is on. Snapped
    // positions would lose the small remainder.
    EXPECT_FLOAT_EQ(0.2037f - 0.1f, frame.Brush()->m_Drags[0].x);
}

TEST_F(FrameInput, ClicksGoToTheBrushOrToTheFrame)
{
    TextDocument doc;
    CountingEditor frame(&doc);
    Click(frame, 0, MIDDLE);
    EXPECT_EQ(1, frame.m_LeftClicks);
    Click(frame, 1, MIDDLE);
    EXPECT_EQ(1, frame.m_RightClicks);
    Key(frame, '7');
    Click(frame, 0, MIDDLE);
    Click(frame, 1, MIDDLE);
    frame.Brush()->m_TakesRight = true;
    Click(frame, 1, MIDDLE);
    // A left click reaches the brush as down and up, a right click only as its release. The two
    // "rightup" entries show that the brush is asked first, whether or not it takes the click.
    EXPECT_EQ((std::vector<std::string>{"leftdown", "leftup", "rightup", "rightup"}), frame.Brush()->m_Calls);
    EXPECT_EQ(1, frame.m_LeftClicks);
    EXPECT_EQ(2, frame.m_RightClicks);  // the brush did not take the first right click
    // Every right click made a snapshot before anything acted on it.
    EXPECT_EQ(4, EditorMain::GetAutosaveTop());
    // The middle button does nothing.
    Click(frame, 2, MIDDLE);
    EXPECT_EQ(4, EditorMain::GetAutosaveTop());
}

TEST_F(FrameInput, SwitchesAndSpace)
{
    TextDocument doc;
    CountingEditor frame(&doc);
    EXPECT_TRUE(frame.IsDebugDraw());
    Key(frame, EditorMain::KEY_D);
    EXPECT_FALSE(frame.IsDebugDraw());
    Key(frame, EditorMain::KEY_H);
    EXPECT_FALSE(frame.IsHelpShown());
    Key(frame, EditorMain::KEY_U);
    EXPECT_FALSE(ui::GetUIMan().IsRenderEnabled());
    // The switch sits in the global UI manager and not in the frame, so the second press also
    // restores it for the tests that follow.
    Key(frame, EditorMain::KEY_U);
    EXPECT_TRUE(ui::GetUIMan().IsRenderEnabled());
    const int made = g_Made;
    Key(frame, '7');
    Key(frame, '7');  // again: a new brush of the same kind
    EXPECT_EQ(made + 2, g_Made);
    ASSERT_NE(nullptr, frame.GetBrush());
    Key(frame, EditorMain::KEY_SPACE);
    EXPECT_EQ(nullptr, frame.GetBrush());
    Key(frame, 'Q');  // no brush of that key
    EXPECT_EQ(nullptr, frame.GetBrush());
}

TEST_F(FrameInput, ANameRegisteredTwiceKeepsItsFirstEntry)
{
    TextDocument doc;
    CountingEditor frame(&doc);
    // Names are compared without regard to case, so this counts as a repeat of "Record". The whole
    // entry is dropped, its key '8' included.
    frame.RegisterBrush("RECORD", '8', MakeRecording);
    // An entry without a maker is accepted and counted, but creating it yields null, so pressing
    // its key leaves the frame without a brush.
    frame.RegisterBrush("Empty", '9', nullptr);
    ASSERT_EQ(2, frame.GetBrushCount());
    EXPECT_EQ('7', frame.GetBrushEntry(0)->m_Key);
    EXPECT_EQ(nullptr, frame.CreateBrush("empty"));
    EXPECT_EQ(nullptr, frame.CreateBrush("unknown"));
    Key(frame, '8');
    Key(frame, '9');
    EXPECT_EQ(nullptr, frame.GetBrush());
    editor::EditorBrush* brush = frame.CreateBrush("record");
    ASSERT_NE(nullptr, brush);
    EXPECT_EQ("Record", brush->GetName());
    // CreateBrush does not put the brush into the frame's hand, so the caller has to delete it.
    delete brush;
}

TEST_F(FrameInput, AFinishedBrushIsDroppedAfterItsTick)
{
    TextDocument doc;
    CountingEditor frame(&doc);
    Key(frame, '7');
    frame.Tick(0.1f);
    ASSERT_NE(nullptr, frame.GetBrush());
    // The brush is fetched from the frame anew each time, since a pointer kept across a Tick may
    // refer to a brush the frame has dropped.
    frame.GetBrush()->SetFinished(true);
    frame.Tick(0.1f);
    EXPECT_EQ(nullptr, frame.GetBrush());
}

// The texts queued since the last look (without a font the queue is not
// drawn, so it only grows).
class FrameTexts : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // The queue is shared by the whole run and may hold texts of earlier tests, so only what
        // comes after this mark counts.
        m_Seen = FontManager::Instance().GetQueue().size();
    }
    // Reading moves the mark forward: a second call with nothing drawn in between returns an empty
    // list.
    std::vector<std::string> Queued()
    {
        const auto& queue = FontManager::Instance().GetQueue();
        std::vector<std::string> texts;
        for (size_t i = m_Seen; i < queue.size(); ++i) texts.push_back(queue[i].Text);
        m_Seen = queue.size();
        return texts;
    }
    size_t m_Seen = 0;
};

TEST_F(FrameTexts, HelpWithoutABrushAndTheStatusWithOneArePrintedAsWritten)
{
    TextDocument doc;
    CountingEditor frame(&doc);
    // The percent signs would be read as conversions if the text were ever used as a format
    // string. It must come out character for character.
    frame.SetHelpText("100% help\t%s %n\n");
    frame.Render(math::Vec2(0, 0), 1.0f);
    EXPECT_EQ((std::vector<std::string>{"100% help\t%s %n\n"}), Queued());
    Key(frame, '7');
    frame.GetBrush()->SetStatus("50% of %d");
    frame.Render(math::Vec2(0, 0), 1.0f);
    EXPECT_EQ((std::vector<std::string>{"50% of %d"}), Queued());
    frame.GetBrush()->DrawName();
    // DrawName queues the brush's status text, not the name it was registered under.
    EXPECT_EQ((std::vector<std::string>{"50% of %d"}), Queued());
    Key(frame, EditorMain::KEY_H);
    frame.Render(math::Vec2(0, 0), 1.0f);
    // The help switch hides the brush's status as well as the help text.
    EXPECT_TRUE(Queued().empty());
}

TEST_F(FrameTexts, TheDefaultHelpTextIsKeptExactly)
{
    TextDocument doc;
    EditorMain frame(&doc);
    const std::string& help = frame.GetHelpText();
    EXPECT_EQ(0u, help.find("Editor Help [H]:\t\t\t\t\t\t\n(C): Build continuous barrier\t\t\t\n"));
    // The spelling is part of the text being kept, so correcting it on one side only makes this
    // test fail.
    EXPECT_NE(std::string::npos, help.find("(6): Place FG animatinos\t\t\t\t\n"));
    EXPECT_NE(std::string::npos, help.find("\n\n\n(1): Place ingame decals"));
    const std::string last = "(F9): Save\t\t\t\t\t\t\t\t\n(F10): Load\t\t\t\t\t\t\t\n";
    // The last occurrence has to start exactly its own length before the end, which means that the
    // help text ends with these two lines.
    EXPECT_EQ(help.size() - last.size(), help.rfind(last));
}

// Dialog answers for F9 and F10.
std::string g_Answer;
std::vector<win32::FileDialogRequest> g_Requests;
// Stands in for the file dialog and keeps each request for checking. An empty g_Answer acts as a
// cancelled dialog, because the hook then returns false.
bool Answer(const win32::FileDialogRequest& request, std::string& chosen)
{
    g_Requests.push_back(request);
    chosen = g_Answer;
    return !g_Answer.empty();
}

class Dialogs : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // The list is global and keeps its entries between tests, while the tests index it from 0.
        g_Requests.clear();
        win32::SetFileDialogHook(Answer);
    }
    void TearDown() override
    {
        // The hook is global too and would answer the dialogs of later tests if it stayed set.
        win32::SetFileDialogHook(nullptr);
        EditorTest::TearDown();
    }
};

TEST_F(Dialogs, F9SavesAndF10LoadsWhereTheDialogSays)
{
    TextDocument doc;
    EditorMain frame(&doc);
    g_Answer = "level.lua";
    doc.m_Text = "saved";
    Key(frame, EditorMain::KEY_F9);
    ASSERT_EQ(1u, g_Requests.size());
    EXPECT_TRUE(g_Requests[0].save);
    EXPECT_EQ("Save level File", g_Requests[0].title);
    EXPECT_EQ("lua", g_Requests[0].defaultExtension);
    EXPECT_EQ("saved", ReadText("level.lua"));
    doc.m_Text = "changed";
    Key(frame, EditorMain::KEY_F10);
    EXPECT_FALSE(g_Requests[1].save);
    EXPECT_EQ("Load level File", g_Requests[1].title);
    // The document is told once before the load, so that it can prepare. The F9 save before it
    // gives no such call.
    EXPECT_EQ(1, doc.m_BeforeLoads);
    EXPECT_EQ("saved", doc.m_Text);
}

TEST_F(Dialogs, ACancelledOrTooShortAnswerSavesAndLoadsNothing)
{
    TextDocument doc;
    EditorMain frame(&doc);
    // The empty answer is a cancelled dialog. With "a.b" the dialog reports success, so there the
    // frame itself has to turn the name down for its length.
    for (const char* answer : {"", "a.b"}) {
        g_Answer = answer;
        Key(frame, EditorMain::KEY_F9);
        Key(frame, EditorMain::KEY_F10);
    }
    // Two answers times two keys: the dialog is asked every time, and the refusal comes only after
    // it.
    EXPECT_EQ(4u, g_Requests.size());
    EXPECT_EQ(1u, doc.m_Saved.size());  // the opening snapshot only
    EXPECT_TRUE(doc.m_Loaded.empty());
    // The notice before a load must wait for a usable name, or a cancelled dialog would already
    // disturb the open document.
    EXPECT_EQ(0, doc.m_BeforeLoads);
}

}  // namespace
