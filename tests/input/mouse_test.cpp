/*
 * Drives the input::Mouse singleton with window messages and direct calls, and checks the listener
 * callbacks, the button state and the system cursor. Listeners write their callbacks as text into
 * one shared log, so a test can compare the order of calls, even between listeners. The usual path
 * is to feed messages, call Pump() to deliver them, call Tick() for events that depend on time,
 * then read the log. The log outlives a test and has to be cleared before use. A second fixture
 * sets up its own window and application to check the mapping between normalised positions and
 * pixels.
 */
#include <cstdio>
#include <memory>

#include "application/game_app.h"
#include "application/window_handler_win32.h"
#include "driver.h"

namespace {

using input::Mouse;
using input::MouseButton;

std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

std::string Pos(const math::Vec2* p)
{
    char buf[48];
    std::snprintf(buf, sizeof(buf), "(%.3f,%.3f)", p->x, p->y);
    return buf;
}

// Constructing a listener is enough to give it a slot in the mouse, and destroying it frees the
// slot, so its lifetime decides which events it sees. The name in front of an entry tells several
// listeners apart.
class LoggingListener : public input::MouseListener {
public:
    explicit LoggingListener(const std::string& name = "") : m_Name(name) {}
    void OnButtonDown(MouseButton* b, const math::Vec2* p) override { Add("down" + std::to_string(b->index) + Pos(p)); }
    void OnButtonUp(MouseButton* b, const math::Vec2* p) override { Add("up" + std::to_string(b->index) + Pos(p)); }
    void OnButtonHeld(MouseButton* b, const math::Vec2*) override { Add("held" + std::to_string(b->index)); }
    void OnWheel(int direction, const math::Vec2*) override { Add("wheel" + std::to_string(direction)); }
    void OnHover(const math::Vec2*) override { Add("hover"); }
    void OnMove(const math::Vec2* from, const math::Vec2* to) override { Add("move" + Pos(from) + Pos(to)); }
    void OnDrag(const math::Vec2* start, const math::Vec2* p) override { Add("drag" + Pos(start) + Pos(p)); }
    void OnDragEnd(const math::Vec2* start, const math::Vec2* p) override { Add("dragend" + Pos(start) + Pos(p)); }
    void OnEnterWindow(const math::Vec2* p) override { Add("enter" + Pos(p)); }
    void OnLeaveWindow(const math::Vec2* p) override { Add("leave" + Pos(p)); }

    bool m_Quiet = false;

private:
    void Add(const std::string& s)
    {
        if (!m_Quiet) Log().push_back(m_Name + s);
    }
    std::string m_Name;
};

enum Kind { MOVE, PRESS, RELEASE, WHEEL, LEAVE, FRAME };
struct Step {
    Kind kind;
    // The meaning depends on the kind: MOVE takes client pixels x and y, PRESS and RELEASE a
    // button number in a, WHEEL a signed amount in a. LEAVE and FRAME use neither.
    int a = 0;
    int b = 0;
};

struct MouseCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> events;
};

class MouseSequence : public InputTest, public ::testing::WithParamInterface<MouseCase> {};

// The first move is used up before the listener exists, so it leaves no entry to compare. The last
// Pump() delivers input that was fed after the final FRAME step.
TEST_P(MouseSequence, ReachesListenersAsDescribed)
{
    // Start from the middle of the window, with the cursor inside.
    win32::testing::FeedMouseMove(Hwnd(), 400, 300);
    Pump();
    Mouse::Instance().Tick(0);
    LoggingListener listener;
    Log().clear();
    int x = 400, y = 300;
    for (const Step& s : GetParam().steps) {
        switch (s.kind) {
        case MOVE:
            x = s.a;
            y = s.b;
            win32::testing::FeedMouseMove(Hwnd(), x, y);
            break;
        case PRESS: win32::testing::FeedMouseButton(Hwnd(), s.a, true, x, y); break;
        case RELEASE: win32::testing::FeedMouseButton(Hwnd(), s.a, false, x, y); break;
        case WHEEL: win32::testing::FeedMouseWheel(Hwnd(), s.a); break;
        case LEAVE: win32::testing::FeedMouseLeave(Hwnd()); break;
        case FRAME:
            Pump();
            // Held and drag entries come from the tick, not from messages. ClickWithoutMoving has
            // three FRAME steps but two held entries, because the third frame comes after the
            // release.
            Mouse::Instance().Tick(1.0f / 60);
            break;
        }
    }
    Pump();
    EXPECT_EQ(GetParam().events, Log());
}

// The client area is 800 by 600, so pixel 480,300 is (0.600,0.500). Fed button numbers 1, 3 and 2
// arrive as indices 0, 1 and 2. A wheel amount is reduced to its sign: 3 gives wheel1 and -2 gives
// wheel-1. The first drag entry already carries the second move's position, 0.700, while its start
// stays at the press. A second LEAVE in a row adds nothing, since the cursor is already outside.
INSTANTIATE_TEST_SUITE_P(
    Sequences, MouseSequence,
    ::testing::Values(
        MouseCase{"ClickWithoutMoving",
                  {{PRESS, 1}, {FRAME}, {FRAME}, {RELEASE, 1}, {FRAME}},
                  {"down0(0.500,0.500)", "held0", "held0", "up0(0.500,0.500)"}},
        MouseCase{"RightAndMiddleButtons",
                  {{PRESS, 3}, {RELEASE, 3}, {PRESS, 2}, {FRAME}, {RELEASE, 2}},
                  {"down1(0.500,0.500)", "up1(0.500,0.500)", "down2(0.500,0.500)", "held2", "up2(0.500,0.500)"}},
        // The first drag comes the tick after the threshold was passed, and
        // the end after the button-up message.
        MouseCase{"Drag",
                  {{PRESS, 1}, {FRAME}, {MOVE, 480, 300}, {FRAME}, {MOVE, 560, 300}, {FRAME}, {FRAME},
                   {RELEASE, 1}, {FRAME}},
                  {"down0(0.500,0.500)", "held0", "move(0.500,0.500)(0.600,0.500)", "held0",
                   "move(0.600,0.500)(0.700,0.500)", "drag(0.500,0.500)(0.700,0.500)", "held0", "held0",
                   "up0(0.700,0.500)", "dragend(0.500,0.500)(0.700,0.500)"}},
        MouseCase{"WheelSigns",
                  {{WHEEL, 1}, {WHEEL, -2}, {WHEEL, 3}},
                  {"wheel1", "wheel-1", "wheel1"}},
        // Leaving by a move past the edge clamps the position; coming back
        // enters again.
        MouseCase{"LeaveAndEnterByMoves",
                  {{MOVE, -5, 300}, {MOVE, 400, 300}},
                  {"move(0.500,0.500)(0.000,0.500)", "leave(0.000,0.500)", "move(0.000,0.500)(0.500,0.500)",
                   "enter(0.500,0.500)"}},
        MouseCase{"LeaveNotifiedByTheWindowManager",
                  {{LEAVE}, {LEAVE}, {MOVE, 200, 150}},
                  {"leave(0.500,0.500)", "move(0.500,0.500)(0.250,0.250)", "enter(0.250,0.250)"}}),
    [](const ::testing::TestParamInfo<MouseCase>& info) { return std::string(info.param.name); });

TEST_F(InputTest, HoverStartsOnceTheStillTimeExceedsTheDelay)
{
    Mouse& mouse = Mouse::Instance();
    LoggingListener listener;
    Log().clear();
    const float dt = 1.0f / 60;
    float still = 0;
    int expectedFirst = -1;
    int first = -1;
    int hovers = 0;
    for (int tick = 0; tick < 15; ++tick) {  // 0.25 s at 60 frames a second
        // Tiny moves below 0.001 count as still.
        win32::testing::FeedMouseMove(Hwnd(), 400, 300);
        Pump();
        Log().clear();
        mouse.Tick(dt);
        // Twelve steps of 1/60 come to about 0.2, so float rounding decides whether tick 11 or
        // tick 12 is the first above the delay. Summing here finds that tick, where a fixed number
        // could be off by one.
        still += dt;
        if (expectedFirst < 0 && still > 0.2f) expectedFirst = tick;
        for (const std::string& e : Log())
            if (e == "hover") {
                ++hovers;
                if (first < 0) first = tick;
            }
    }
    EXPECT_EQ(expectedFirst, first);
    // Hover repeats on each tick once it has begun: a start at tick 12 gives entries for ticks 12,
    // 13 and 14, three in all.
    EXPECT_EQ(15 - expectedFirst, hovers);
    // A real move restarts it.
    win32::testing::FeedMouseMove(Hwnd(), 401, 300);
    Pump();
    Log().clear();
    mouse.Tick(dt);
    EXPECT_EQ(0.0f, mouse.GetHoverTime());
    EXPECT_TRUE(Log().empty() || Log().back() != "hover");
}

// A press of a released button sets changed. A repeated press without a release clears it but
// still reaches the listeners, hence two log entries.
TEST_F(InputTest, SecondButtonDownWithoutUpLeavesChangedClear)
{
    LoggingListener listener;
    Log().clear();
    Mouse& mouse = Mouse::Instance();
    mouse.OnButtonDown(0);
    EXPECT_TRUE(mouse.GetButton(0)->changed);
    mouse.OnButtonDown(0);
    EXPECT_FALSE(mouse.GetButton(0)->changed);
    EXPECT_EQ(2u, Log().size());
}

TEST_F(InputTest, SlotsAreReusedAndDispatchUsesTheCountAtItsStart)
{
    Mouse& mouse = Mouse::Instance();
    // Fill the slots earlier listeners left empty, so every listener below
    // is appended.
    std::vector<std::unique_ptr<LoggingListener>> fillers;
    // A new listener takes an empty slot if there is one, and the count then stays the same. Once
    // the count grows, no gap is left. The fillers must live to the end, as deleting one would
    // open its slot again.
    size_t before;
    do {
        before = mouse.GetSlotCount();
        fillers.emplace_back(new LoggingListener("filler."));
        fillers.back()->m_Quiet = true;
    } while (mouse.GetSlotCount() == before);
    std::unique_ptr<LoggingListener> a(new LoggingListener("a."));
    LoggingListener b("b.");
    const int slotA = mouse.FindListener(a.get());
    mouse.RemoveListener(a.get());
    EXPECT_EQ(-1, mouse.FindListener(a.get()));
    mouse.AddListener(a.get());
    EXPECT_EQ(slotA, mouse.FindListener(a.get()));
    mouse.AddListener(a.get());  // only once
    EXPECT_EQ(slotA, mouse.FindListener(a.get()));

    // A listener made during a dispatch gets a new slot and waits; one
    // deleted during it is not called.
    struct Maker : LoggingListener {
        explicit Maker(std::unique_ptr<LoggingListener>* kill) : LoggingListener("maker."), m_pKill(kill) {}
        void OnWheel(int d, const math::Vec2* p) override
        {
            LoggingListener::OnWheel(d, p);
            // The new listener is made before the victim is deleted. In the other order it could
            // take the victim's freed slot, which lies within the count the running dispatch
            // started with, and be called in the same round.
            if (!m_pMade) m_pMade.reset(new LoggingListener("made."));
            m_pKill->reset();
        }
        std::unique_ptr<LoggingListener>* m_pKill;
        std::unique_ptr<LoggingListener> m_pMade;
    };
    // Declared before maker, so that maker, which points to it, is destroyed first. The listener
    // itself is created after maker and gets a later slot, so the dispatch reaches maker, and the
    // deletion, before the victim.
    std::unique_ptr<LoggingListener> victim;
    Maker maker(&victim);
    victim.reset(new LoggingListener("victim."));
    Log().clear();
    mouse.OnWheel(120);
    EXPECT_EQ((std::vector<std::string>{"a.wheel1", "b.wheel1", "maker.wheel1"}), Log());
    Log().clear();
    mouse.OnWheel(-120);
    EXPECT_EQ((std::vector<std::string>{"a.wheel-1", "b.wheel-1", "maker.wheel-1", "made.wheel-1"}), Log());
}

}  // namespace

namespace {

// The application's own window in front of the cursor: the mouse reads and
// places the system cursor through the window handler's mapping.
class CursorTest : public ::testing::Test {
protected:
    // The application is given the handler's pointer, so the handler is made first and released
    // last. The stored position 0.25, 0.75 matches no cursor position read below, which keeps the
    // two sources apart.
    void SetUp() override
    {
        win32::testing::Reset();
        m_pHandler.reset(new WindowHandlerWin32(nullptr));
        ASSERT_TRUE(m_pHandler->CreateAppWindow("TarvikCursorTest", "Cursor", 0, 0, 640, 480));
        m_pApp.reset(new GameApp(m_pHandler.get()));
        SetActiveWindow(m_pHandler->GetHandle());
        ASSERT_TRUE(m_pHandler->IsActive());
        Mouse::Instance().OnMove(math::Vec2(0.25f, 0.75f));
    }
    void TearDown() override
    {
        m_pApp.reset();
        m_pHandler.reset();
        win32::testing::Reset();
    }
    // Screen pixel of a client pixel of the window.
    POINT Screen(int x, int y)
    {
        POINT p{x, y};
        EXPECT_TRUE(ClientToScreen(m_pHandler->GetHandle(), &p));
        return p;
    }

    std::unique_ptr<WindowHandlerWin32> m_pHandler;
    std::unique_ptr<GameApp> m_pApp;
};

}  // namespace

// The client area is 640 by 480, so pixel 320,120 reads as 320/640 = 0.5 and 120/480 = 0.25. The
// axes are clamped separately: -40,600 reads as 0,1.
TEST_F(CursorTest, ReadsTheSystemCursorInNormalisedUnitsClamped)
{
    struct ReadCase {
        POINT client;
        float u, v;
    };
    for (const ReadCase& c : {ReadCase{{320, 120}, 0.5f, 0.25f}, ReadCase{{0, 0}, 0.0f, 0.0f},
                              ReadCase{{-40, 600}, 0.0f, 1.0f}, ReadCase{{700, 240}, 1.0f, 0.5f}}) {
        const POINT screen = Screen(c.client.x, c.client.y);
        ASSERT_TRUE(::SetCursorPos(screen.x, screen.y));
        const math::Vec2 pos = Mouse::Instance().GetCursorPos();
        EXPECT_FLOAT_EQ(pos.x, c.u) << c.client.x << "," << c.client.y;
        EXPECT_FLOAT_EQ(pos.y, c.v) << c.client.x << "," << c.client.y;
    }
}

// Placing clamps as well: -1,2 is treated as 0,1 and lands on client pixel 0,480, one row below
// the last row, 479. Reading that point back gives 0,1.
TEST_F(CursorTest, PlacesTheSystemCursorOverTheGameArea)
{
    struct PlaceCase {
        math::Vec2 pos;
        POINT client;
    };
    for (const PlaceCase& c : {PlaceCase{math::Vec2(0.5f, 0.25f), {320, 120}}, PlaceCase{math::Vec2(0, 0), {0, 0}},
                               PlaceCase{math::Vec2(-1.0f, 2.0f), {0, 480}}}) {
        Mouse::Instance().SetCursorPos(c.pos);
        POINT cursor{};
        ASSERT_TRUE(::GetCursorPos(&cursor));
        const POINT expected = Screen(c.client.x, c.client.y);
        EXPECT_EQ(cursor.x, expected.x) << c.pos.x;
        EXPECT_EQ(cursor.y, expected.y) << c.pos.y;
    }
    const math::Vec2 back = Mouse::Instance().GetCursorPos();
    EXPECT_FLOAT_EQ(back.x, 0.0f);
    EXPECT_FLOAT_EQ(back.y, 1.0f);
}

// The two conditions are tested one at a time: an inactive window with the application present,
// then an active window without it. The 0.25 read after the first SetCursorPos() shows that a
// position set without the focus is not stored either.
TEST_F(CursorTest, WithoutTheFocusOrAnApplicationTheStoredPositionStands)
{
    const POINT screen = Screen(320, 120);
    ASSERT_TRUE(::SetCursorPos(screen.x, screen.y));
    m_pHandler->WindowProc(m_pHandler->GetHandle(), WM_ACTIVATE, WA_INACTIVE, 0);
    ASSERT_FALSE(m_pHandler->IsActive());
    EXPECT_FLOAT_EQ(Mouse::Instance().GetCursorPos().x, 0.25f);
    EXPECT_FLOAT_EQ(Mouse::Instance().GetCursorPos().y, 0.75f);
    Mouse::Instance().SetCursorPos(math::Vec2(0, 0));
    POINT cursor{};
    ASSERT_TRUE(::GetCursorPos(&cursor));
    EXPECT_EQ(cursor.x, screen.x);

    m_pHandler->WindowProc(m_pHandler->GetHandle(), WM_ACTIVATE, WA_ACTIVE, 0);
    m_pApp.reset();
    EXPECT_FLOAT_EQ(Mouse::Instance().GetCursorPos().x, 0.25f);
    Mouse::Instance().SetCursorPos(math::Vec2(0, 0));
    ASSERT_TRUE(::GetCursorPos(&cursor));
    EXPECT_EQ(cursor.x, screen.x);
}
