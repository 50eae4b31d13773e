// Movers: the timing of the base and the queue, each plain kind's values
// over time, and the effects on the headless device. Frames are 0.25 s.
#include <cmath>
#include <string>
#include <vector>

#include "script/lua_handles.h"

#include "console/console.h"
#include "lang/lang_util.h"
#include "luaplus/luaplus.h"
#include "ui/ui_mover.h"
#include "ui/ui_manager.h"
#include "ui/ui_movers.h"
#include "ui/ui_progress.h"
#include "ui/ui_text_fixture.h"
#include "ui/ui_widget.h"

namespace {

using math::Vec2;
using math::Vec3;
using math::Vec4;
using ui::UIMover;
using ui::UIWidget;

// A quarter is exact in binary, and so are its sums. That is why delays can land on exactly 0 and
// several tests compare progress with EXPECT_EQ.
const float FRAME = 0.25f;

// Records what the base timing calls, tick by tick.
struct ProbeLog {
    int tick = 0;
    std::vector<std::pair<int, float>> updates;  // tick, progress seen
    std::vector<int> finishes;
    std::vector<int> ticks;
};

// A mover that writes down each call with the tick number the fixture has counted, then leaves the
// timing to the base. The log is borrowed: no tick may come after the log has gone. A probe still
// queued at the end of a test gets none, as TearDown deletes the widget without ticking it.
class Probe : public UIMover {
public:
    Probe(UIWidget* widget, ProbeLog* log, float delay, float duration, bool remove)
        : UIMover(widget, delay, duration, remove), m_pLog(log)
    {
    }
    void Tick(float dt) override
    {
        // Logged on entry, so a tick that only counts down the delay is recorded as well, though
        // it brings no Update.
        m_pLog->ticks.push_back(m_pLog->tick);
        UIMover::Tick(dt);
    }
    // The progress is read during the call, which shows that the base updates first and adds the
    // tick's time afterwards.
    void Update(float) override { m_pLog->updates.push_back({m_pLog->tick, GetProgress()}); }
    void OnFinish() override
    {
        m_pLog->finishes.push_back(m_pLog->tick);
        // Without remove-when-done the mover ends only through the base
        // timing; a kind may hold the base step back meanwhile.
        if (m_HoldBase > 0) {
            // A held call is already in the log at this point; only the base's own OnFinish is
            // skipped.
            --m_HoldBase;
            return;
        }
        UIMover::OnFinish();
    }
    int m_HoldBase = 0;

private:
    ProbeLog* m_pLog;
};

// Gives each test one widget without a parent, a running console state for the finish scripts and
// helpers to tick the widget and look into Lua. Movers advance only when a test ticks their
// widget, so every step is counted by hand.
class Movers : public uitext::UITextTest {
protected:
    void SetUp() override
    {
        UITextTest::SetUp();
        // The console's state, where finish scripts run, with the script
        // interface of the UI as the game registers it.
        console::Console& console = console::GetConsole();
        console.Init("scripts/none.lua");
        ASSERT_NE(console.GetState(), nullptr);
        lua_State* L = console.GetState()->GetCState();
        // The vector types are registered too, because the scripts in these tests build Vec2, Vec3
        // and Vec4 values to pass to the UI functions.
        math::Vec2::RegisterLua(L);
        math::Vec3::RegisterLua(L);
        math::Vec4::RegisterLua(L);
        ui::UIManager::RegisterLua(L);
        m_pWidget = new UIWidget(nullptr, "moving");
        m_pWidget->SetSize(Vec2(0.5f, 0.5f));
    }
    void TearDown() override
    {
        // The reverse of SetUp: widgets go first, then the console with its Lua state, then the
        // base fixture.
        delete m_pWidget;
        UIWidget::DestroyPendingWidgets();
        console::GetConsole().Shutdown();
        UITextTest::TearDown();
    }
    // "" when the chunk ran, else the Lua error.
    std::string Lua(const std::string& text)
    {
        LuaPlus::LuaState* state = console::GetConsole().GetState();
        // A failure without a message becomes "error", since an empty string would read as
        // success.
        if (state->DoString(text.c_str()) != 0) return state->GetLastError().empty() ? "error" : state->GetLastError();
        return std::string();
    }
    // Lua gets the bare pointer and no ownership, so the object must outlive every script that
    // uses the global.
    template <class T>
    void SetGlobal(const char* name, T* object)
    {
        luabind::globals(console::GetConsole().GetState()->GetCState())[name] = object;
    }
    // Ticks the widget, counting the tick in the probe log first.
    void Tick(ProbeLog* log = nullptr)
    {
        if (log) ++log->tick;
        m_pWidget->Tick(FRAME);
    }
    // Gives -1 for a global that is unset or not a number. A test can therefore tell a script that
    // never ran (-1) from a variable it had set to 0 beforehand. The pop leaves the Lua stack as
    // it was.
    double Global(const char* name)
    {
        lua_State* L = console::GetConsole().GetState()->GetCState();
        lua_getglobal(L, name);
        const double value = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : -1.0;
        lua_pop(L, 1);
        return value;
    }
    // Unlike Lua(), this hands no error back, so it serves for simple assignments whose result is
    // checked later through Global().
    void Run(const std::string& script) { console::GetConsole().Execute(script); }
    std::string Text() const { return lang::FromUnicode(m_pWidget->GetTextObject().GetText()); }

    UIWidget* m_pWidget = nullptr;
};

TEST_F(Movers, TheBaseTimingOfAOneSecondMover)
{
    ProbeLog log;
    m_pWidget->AddMover(new Probe(m_pWidget, &log, 0.0f, 1.0f, true));
    // Both probes share one log: a tick number listed twice would mean that they ran side by side
    // instead of one after the other.
    m_pWidget->AddMover(new Probe(m_pWidget, &log, 0.0f, 1.0f, true));
    for (int i = 0; i < 7; ++i) Tick(&log);
    // Tick 1 counts the delay; ticks 2 to 6 see the progress from before
    // their own time; tick 6 runs the duration out.
    const std::vector<std::pair<int, float>> updates = {{2, 0.0f}, {3, 0.25f}, {4, 0.5f}, {5, 0.75f}, {6, 1.0f}};
    EXPECT_EQ(log.updates, updates);
    EXPECT_EQ(log.finishes, std::vector<int>{6});
    // The second mover's first tick is tick 7, after the first was deleted.
    EXPECT_EQ(log.ticks, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(m_pWidget->GetMovers().size(), 1u);
}

TEST_F(Movers, InstantMoversFinishOnTheFirstTickAfterTheirDelay)
{
    // A negative duration has to behave like 0: no Update at all, just the finish.
    for (float duration : {0.0f, -1.0f}) {
        ProbeLog log;
        m_pWidget->AddMover(new Probe(m_pWidget, &log, 0.5f, duration, true));
        // Three ticks of delay, the finish in the fourth and the deletion in the fifth, so the
        // second round starts with an empty queue and a log of its own.
        for (int i = 0; i < 5; ++i) Tick(&log);
        // The delay takes ticks 1 to 3 (0.5 - 0.75 is below 0 only then).
        EXPECT_TRUE(log.updates.empty());
        EXPECT_EQ(log.finishes, std::vector<int>{4});
        EXPECT_FALSE(m_pWidget->HasMovers());
    }
}

TEST_F(Movers, WithoutRemoveWhenDoneTheFinishRepeatsUntilTheBaseLetsGo)
{
    ProbeLog log;
    Probe* probe = new Probe(m_pWidget, &log, 0.0f, 0.5f, false);
    // Two holds use up both finish calls: 2 goes to 1 in tick 4 and 1 to 0 in tick 5. The base's
    // OnFinish is therefore never reached, and the mover still leaves the queue.
    probe->m_HoldBase = 2;
    m_pWidget->AddMover(probe);
    for (int i = 0; i < 7; ++i) Tick(&log);
    // Duration out in tick 4; OnFinish then every tick; the base timing
    // marks it finished in tick 5, and tick 6 deletes it.
    EXPECT_EQ(log.finishes, (std::vector<int>{4, 5}));
    EXPECT_EQ(log.ticks, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(m_pWidget->HasMovers());
}

TEST_F(Movers, TheFinishScriptRunsBeforeTheCallback)
{
    Run("order = 0");
    static double s_SeenByCallback = -1;
    // A static is initialised once per process, so a repeated run needs the reset. It has to be
    // static because a function of a local class cannot use the test's automatic variables.
    s_SeenByCallback = -1;
    struct Local {
        static void Seen(UIMover*)
        {
            lua_State* L = console::GetConsole().GetState()->GetCState();
            lua_getglobal(L, "order");
            s_SeenByCallback = lua_tonumber(L, -1);
            lua_pop(L, 1);
        }
    };
    UIMover* mover = AddUIDelayScript(m_pWidget, 0.5f, "order = 7");
    ASSERT_NE(mover, nullptr);
    mover->SetFinishCallback(&Local::Seen);
    // The delay of 0.5 falls below 0 in the third tick and the mover finishes in the fourth.
    for (int i = 0; i < 4; ++i) Tick();
    // 0 would mean that the callback came before the script, -1 that it never ran.
    EXPECT_EQ(s_SeenByCallback, 7.0);
}

TEST_F(Movers, ClearMoversEndsAPanAtItsTargetWithoutItsScript)
{
    Run("panned = 0");
    m_pWidget->SetPosition(Vec2(0.1f, 0.1f));
    ASSERT_NE(AddUIPan(m_pWidget, 0.0f, 1.0f, Vec2(0.5f, 0.3f), "panned = 1"), nullptr);
    Tick();
    Tick();
    Tick();  // progress 0.25 shown
    // The pan goes from where the widget stands to the given point: 0.1 + 0.25 * (0.5 - 0.1) =
    // 0.2.
    EXPECT_NEAR(m_pWidget->GetPosition().x, 0.2f, 1e-6);
    // After this the pan does not play out its remaining time: one tick later the widget is at the
    // target, and the tick after that leaves the queue empty.
    m_pWidget->ClearMovers();
    Tick();
    EXPECT_NEAR(m_pWidget->GetPosition().x, 0.5f, 1e-6);
    EXPECT_NEAR(m_pWidget->GetPosition().y, 0.3f, 1e-6);
    Tick();
    EXPECT_FALSE(m_pWidget->HasMovers());
    EXPECT_EQ(Global("panned"), 0.0);
}

// ---- the kinds, value by value ----

TEST_F(Movers, NumCountersCountAndFinishAtTheirTarget)
{
    struct Case {
        int32_t from, to;
        std::vector<std::string> texts;  // at creation, then after each tick until deleted
    };
    // The shown number is rounded, and the counter finishes as soon as it equals the target. From
    // 0 to 2 the values 0.5, 1 and 1.5 show as 1, 1 and 2, so it ends at progress 0.75, a tick
    // before the duration is out. From 5 to 5 it ends at its first update.
    for (const Case& c : {Case{0, 1000, {"0", "0", "0", "250", "500", "750", "1,000"}},
                          Case{0, 2, {"0", "0", "0", "1", "1", "2"}},
                          Case{100, 0, {"100", "100", "100", "75", "50", "25", "0"}},
                          Case{5, 5, {"5", "5", "5"}}}) {
        // The Vec2 holds the delay and the duration. Each case needs the queue empty, which the
        // extra tick at the end of the loop body ensures.
        ASSERT_NE(AddNumCounter(m_pWidget, Vec2(0.0f, 1.0f), c.from, c.to, ""), nullptr);
        std::vector<std::string> texts = {Text()};
        while (texts.size() < c.texts.size()) {
            Tick();
            texts.push_back(Text());
        }
        EXPECT_EQ(texts, c.texts) << c.from << " to " << c.to;
        // Finished in the last tick of the list: deleted at the next.
        Tick();
        EXPECT_FALSE(m_pWidget->HasMovers()) << c.from << " to " << c.to;
    }
}

TEST_F(Movers, ANumCounterSetsItsTextAtOnceEvenWhenItWaits)
{
    // This mover is first in the queue, so the counter behind it gets no tick here. Its text can
    // only come from its creation.
    m_pWidget->AddUIDelayAction(1.0f, ui::MoverFinishCallback());
    m_pWidget->AddNumCounter(Vec2(0.0f, 1.0f), 1234567, 0);
    EXPECT_EQ(Text(), "1,234,567");
    EXPECT_EQ(m_pWidget->GetMovers().size(), 2u);
}

TEST_F(Movers, AProgressMoverFillsTheBarAtHalfTimeAndHoldsIt)
{
    ui::UIProgress bar(nullptr, "bar");
    EXPECT_EQ(bar.GetWidgetType(), ui::WT_PROGRESS);
    // The widget is not a progress bar, so the factory answers with null and queues nothing.
    EXPECT_EQ(AddUIMoveProgress(m_pWidget, 1.0f, 0.0f, 1.0f, ""), nullptr);  // no progress bar
    ASSERT_NE(bar.AddUIMoveProgress(1.0f, 0.0f, 2.0f), nullptr);
    std::vector<float> seen;
    for (int i = 0; i < 7; ++i) {
        bar.Tick(FRAME);
        seen.push_back(bar.GetProgress());
    }
    // Tick 1 is the delay. From 0 to 2, progress 0.25 gives 0.5 and progress 0.5 gives 1; the bar
    // then stays at 1 while the mover runs on to tick 6, and tick 7 deletes it.
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 0.0f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_FALSE(bar.HasMovers());
}

TEST_F(Movers, ACrossFadeKeepsTheColourItFoundAtCreation)
{
    m_pWidget->SetColor(1.0f, 0.0f, 0.0f, 1.0f);
    ASSERT_NE(m_pWidget->AddUIXFade(0.0f, 1.0f, Vec2(0.0f, 1.0f)), nullptr);
    m_pWidget->SetColor(0.0f, 1.0f, 0.0f, 1.0f);
    Tick();  // the delay: the colour set afterwards stays
    EXPECT_EQ(m_pWidget->GetColor(), 0xFF00FF00u);
    std::vector<uint32_t> colors;
    for (int i = 0; i < 6; ++i) {
        Tick();
        colors.push_back(m_pWidget->GetColor());
    }
    // Red comes back with the first update, as the fade stored it when it was created. Alpha is
    // the top byte and is cut, not rounded: 0.25 * 255 = 63.75 gives 0x3F, and 0.5 gives 0x7F. The
    // last entry is the tick that deletes the fade, which leaves the colour alone.
    EXPECT_EQ(colors, (std::vector<uint32_t>{0x00FF0000u, 0x3FFF0000u, 0x7FFF0000u, 0xBFFF0000u, 0xFFFF0000u,
                                             0xFFFF0000u}));
    EXPECT_FALSE(m_pWidget->HasMovers());
}

TEST_F(Movers, HideSetImageScriptAndDelayScriptActAtTheirTick)
{
    testfiles::WriteSolidPng("ui_img/mover_red.png", 2, 2, 0xFFFF0000);
    Run("ran = 0; delayed = 0");

    // A set-image mover on an empty queue: the image changes in tick 2.
    ASSERT_NE(AddUISetImage(m_pWidget, 0.0f, "ui_img/mover_red.png", "ran = ran + 1"), nullptr);
    Tick();
    EXPECT_EQ(m_pWidget->GetImageSlot(0)->GetName(), "");
    Tick();
    EXPECT_EQ(m_pWidget->GetImageSlot(0)->GetName(), "ui_img/mover_red.png");
    EXPECT_EQ(Global("ran"), 1.0);
    // Deletes the finished mover, so that the next one is added to an empty queue. The later parts
    // of this test end with such a tick too.
    Tick();

    // A script mover runs in the second tick after it became first.
    ASSERT_NE(AddUIScript(m_pWidget, "ran = ran + 10"), nullptr);
    Tick();
    EXPECT_EQ(Global("ran"), 1.0);
    Tick();
    EXPECT_EQ(Global("ran"), 11.0);
    Tick();

    // A delayed script: its time plus one tick.
    ASSERT_NE(AddUIDelayScript(m_pWidget, 1.0f, "delayed = 1"), nullptr);
    // Four ticks bring the delay of 1.0 to exactly 0, which does not count as over. The fifth
    // takes it below 0, and the script runs in the sixth.
    for (int i = 0; i < 5; ++i) Tick();
    EXPECT_EQ(Global("delayed"), 0.0);
    Tick();
    EXPECT_EQ(Global("delayed"), 1.0);
    Tick();

    // A hide: invisible in its second tick, and never calls back.
    static int s_Calls = 0;
    s_Calls = 0;
    struct Count {
        static void Call(UIMover*) { ++s_Calls; }
    };
    UIMover* hide = m_pWidget->AddUIHide();
    ASSERT_NE(hide, nullptr);
    hide->SetFinishCallback(&Count::Call);
    // If this ran, ran would become 100. The 11 at the end shows that a hide skips its script as
    // well as its callback.
    hide->SetFinishScript("ran = 100");
    Tick();
    EXPECT_TRUE(m_pWidget->IsVisible());
    Tick();
    EXPECT_FALSE(m_pWidget->IsVisible());
    Tick();
    EXPECT_FALSE(m_pWidget->HasMovers());
    EXPECT_EQ(s_Calls, 0);
    EXPECT_EQ(Global("ran"), 11.0);
}

TEST_F(Movers, ASineSwaysUntilStoppedThenReturnsAndLetsTheNextRun)
{
    m_pWidget->SetPosition(Vec2(0.5f, 0.5f));
    // x: amplitude 0.1, period 1 s; y: amplitude 0.05, period 2 s, a quarter period ahead.
    ASSERT_NE(m_pWidget->AddUISine(Vec3(0.1f, 1.0f, 0.0f), Vec3(0.05f, 2.0f, 0.5f)), nullptr);
    ProbeLog log;
    m_pWidget->AddMover(new Probe(m_pWidget, &log, 0.0f, 1.0f, true));
    Tick();  // the delay
    EXPECT_EQ(m_pWidget->GetPosition(), Vec2(0.5f, 0.5f));
    // Twelve ticks are 3 s, three periods of x and one and a half of y, so the sine is seen to go
    // on by itself without an end.
    for (int n = 1; n <= 12; ++n) {
        Tick();
        // The sine adds the tick's time before it places the widget: the first tick after the
        // delay already shows clock 0.25, where the base timing would still show progress 0.
        const float clock = FRAME * static_cast<float>(n);
        const float x = 0.5f + std::sin(clock / 1.0f * UISine::TURN) * 0.1f;
        // The third value is a head start in seconds and is divided by the period like the clock:
        // 0.5 / 2.0 is a quarter.
        const float y = 0.5f + std::sin(clock / 2.0f * UISine::TURN + 0.5f / 2.0f * UISine::TURN) * 0.05f;
        EXPECT_NEAR(m_pWidget->GetPosition().x, x, 1e-5) << n;
        EXPECT_NEAR(m_pWidget->GetPosition().y, y, 1e-5) << n;
    }
    EXPECT_TRUE(log.ticks.empty());  // waits behind the sine
    // The sine is at the front. The next tick puts the widget back where it stood before the
    // swaying, and the one after drops the sine and gives the probe its first tick.
    m_pWidget->GetMovers().front()->Stop();
    Tick();
    EXPECT_EQ(m_pWidget->GetPosition(), Vec2(0.5f, 0.5f));
    Tick();
    EXPECT_EQ(log.ticks.size(), 1u);  // the next mover's first tick
}

TEST_F(Movers, ASineAxisWithoutAPeriodStandsStill)
{
    m_pWidget->SetPosition(Vec2(0.5f, 0.5f));
    AddUISine(m_pWidget, Vec3(0.1f, 1.0f, 0.0f), Vec3(0.0f, 0.0f, 0.0f));
    for (int i = 0; i < 3; ++i) Tick();
    // Dividing the clock by a period of 0 would end in a NaN, which an amplitude of 0 does not
    // cancel. The exact comparison fails for a NaN as well as for any drift.
    EXPECT_EQ(m_pWidget->GetPosition().y, 0.5f);
    EXPECT_NE(m_pWidget->GetPosition().x, 0.5f);
}

TEST_F(Movers, APannedChildStartsWhereItStands)
{
    m_pWidget->SetPosition(Vec2(0.2f, 0.2f));
    UIWidget* child = new UIWidget(m_pWidget, "child");
    ASSERT_TRUE(m_pWidget->AddChild(child));
    child->SetPosition(Vec2(0.1f, 0.1f));
    // SetPosition is relative to the parent while GetPosition includes it: 0.2 + 0.1 = 0.3.
    ASSERT_EQ(child->GetPosition(), Vec2(0.3f, 0.3f));
    // The target is relative to the parent as well, so x ends at 0.2 + 0.3 = 0.5, in steps of 0.05
    // from the 0.3 where the child stands. For y the target is 0.2 + 0.1 = 0.3, the present place,
    // so it must not change on the way.
    ASSERT_NE(child->AddUIPan(0.0f, 1.0f, Vec2(0.3f, 0.1f)), nullptr);
    std::vector<float> xs;
    for (int i = 0; i < 6; ++i) {
        child->Tick(FRAME);
        xs.push_back(child->GetPosition().x);
        EXPECT_NEAR(child->GetPosition().y, 0.3f, 1e-6);
    }
    const std::vector<float> expected = {0.3f, 0.3f, 0.35f, 0.4f, 0.45f, 0.5f};
    for (size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], expected[i], 1e-6) << i;

    // A move goes between the points it is given.
    child->AddUIMove(0.0f, 0.5f, Vec2(0.0f, 0.0f), Vec2(0.2f, 0.4f));
    child->Tick(FRAME);  // the pan is deleted, the move counts its delay
    child->Tick(FRAME);
    EXPECT_NEAR(child->GetPosition().x, 0.2f, 1e-6);  // its start, under the parent
    child->Tick(FRAME);
    child->Tick(FRAME);
    // The end point plus the parent's position: 0.2 + 0.2 for x and 0.2 + 0.4 for y.
    EXPECT_NEAR(child->GetPosition().x, 0.4f, 1e-6);
    EXPECT_NEAR(child->GetPosition().y, 0.6f, 1e-6);
}

TEST_F(Movers, FactoriesRefuseANullWidget)
{
    EXPECT_EQ(AddUIMove(nullptr, 0, 1, Vec4(), ""), nullptr);
    EXPECT_EQ(AddUIPan(nullptr, 0, 1, Vec2(), ""), nullptr);
    EXPECT_EQ(AddUISine(nullptr, Vec3(), Vec3()), nullptr);
    EXPECT_EQ(AddUIXFade(nullptr, 0, 1, Vec2(), ""), nullptr);
    EXPECT_EQ(AddUIMoveProgress(nullptr, 1, 0, 1, ""), nullptr);
    EXPECT_EQ(AddUISetImage(nullptr, 0, "x.png", ""), nullptr);
    EXPECT_EQ(AddUIScript(nullptr, "x = 1"), nullptr);
    EXPECT_EQ(AddUIHide(nullptr), nullptr);
    EXPECT_EQ(AddNumCounter(nullptr, Vec2(0, 1), 0, 1, ""), nullptr);
    EXPECT_EQ(AddUIDelayScript(nullptr, 1, ""), nullptr);
    EXPECT_EQ(AddUIDelayAction(nullptr, 1, ui::MoverFinishCallback()), nullptr);
}

// ---- from scripts ----

TEST_F(Movers, ScriptFunctionsQueueMoversWhoseScriptsRunAtTheirEnd)
{
    testfiles::WriteSolidPng("ui_img/mover_blue.png", 2, 2, 0xFF0000FF);
    UIWidget swaying(nullptr, "swaying");
    ui::UIProgress bar(nullptr, "bar");
    SetGlobal("w", m_pWidget);
    SetGlobal("s", &swaying);
    // Passed as a plain UIWidget pointer, so UIMoveProgress has to find out by itself whether the
    // widget is a progress bar.
    SetGlobal("bar", static_cast<UIWidget*>(&bar));
    // select('#', ...) counts returned values, even nil ones, so a sum of 0 proves that the script
    // functions return nothing at all, unlike the C++ factories. The progress mover on w is turned
    // down without an error.
    ASSERT_EQ(Lua(R"(
        done = {}
        local results = 0
        local function count(...) results = results + select('#', ...) end
        count(AddUIMove(w, 0, 0.5, Vec4(0, 0, 0.25, 0.5), "done.move = 1"))
        count(AddUIPan(w, 0, 0.5, Vec2(0.1, 0.2), "done.pan = 1"))
        count(AddUIXFade(w, 0, 0.5, Vec2(1, 0.5), "done.fade = 1"))
        count(UIMoveProgress(w, 0.5, 0, 1, "done.wrong = 1"))
        count(UISetImage(w, 0, "ui_img/mover_blue.png", "done.image = 1"))
        count(AddUIScript(w, "done.script = 1"))
        count(AddNumCounter(w, Vec2(0, 0.5), 10, 1000, "done.counter = 1"))
        count(AddUIDelayScript(w, 0.5, "done.delay = 1"))
        count(AddUIHide(w))
        count(UIMoveProgress(bar, 0.5, 0, 1, "done.progress = 1"))
        count(AddUISine(s, Vec3(0.1, 1, 0), Vec3(0.1, 1, 0)))
        results_seen = results
    )"), "");
    EXPECT_EQ(Global("results_seen"), 0.0);
    EXPECT_EQ(m_pWidget->GetMovers().size(), 8u);  // not the progress mover
    EXPECT_EQ(bar.GetMovers().size(), 1u);
    EXPECT_EQ(swaying.GetMovers().size(), 1u);
    // The counter is only sixth in the queue, yet its start value shows at once.
    EXPECT_EQ(Text(), "10");
    // The movers of w run one after another. The move, pan, fade, counter and delay take four
    // ticks each, the image, script and hide two each: 20 + 6 = 26, and tick 27 deletes the last.
    // Raise the 40 if longer movers are added.
    for (int i = 0; i < 40; ++i) {
        Tick();
        bar.Tick(FRAME);
    }
    EXPECT_FALSE(m_pWidget->HasMovers());
    EXPECT_FALSE(m_pWidget->IsVisible());
    EXPECT_NEAR(m_pWidget->GetPosition().x, 0.1f, 1e-6);
    // The fade ends at alpha 0.5, cut to 0x7F, over the widget's white.
    EXPECT_EQ(m_pWidget->GetColor(), 0x7FFFFFFFu);
    EXPECT_EQ(m_pWidget->GetImageSlot(0)->GetName(), "ui_img/mover_blue.png");
    EXPECT_EQ(Text(), "1,000");
    EXPECT_EQ(bar.GetProgress(), 1.0f);
    // The key is the assert's message, so a failure names the script that did not run. done.wrong
    // must stay nil because a refused mover's script is dropped with it.
    EXPECT_EQ(Lua(R"(
        for _, key in ipairs({ "move", "pan", "fade", "image", "script", "counter", "delay", "progress" }) do
            assert(done[key] == 1, key)
        end
        assert(done.wrong == nil)
    )"), "");
}

TEST_F(Movers, ScriptFunctionsWithNilDoNothingAndWrongTypesRaise)
{
    EXPECT_EQ(Lua(R"(
        AddUIMove(nil, 0, 1, Vec4(0, 0, 1, 1), "")
        AddUIPan(nil, 0, 1, Vec2(0, 0), "")
        AddUISine(nil, Vec3(0, 0, 0), Vec3(0, 0, 0))
        AddUIXFade(nil, 0, 1, Vec2(0, 1), "")
        UIMoveProgress(nil, 1, 0, 1, "")
        UISetImage(nil, 0, "x.png", "")
        AddUIScript(nil, "never = 1")
        AddUIHide(nil)
        AddNumCounter(nil, Vec2(0, 1), 0, 1, "")
        AddUIDelayScript(nil, 1, "")
    )"), "");
    SetGlobal("w", m_pWidget);
    // Each call has one argument of the wrong type or leaves out the script at the end, which is
    // required even when it is empty.
    const char* wrong[] = {
        "AddUIMove(w, 0, 1, Vec2(0, 0), '')",   "AddUIPan(w, 'soon', 1, Vec2(0, 0), '')",
        "AddUISine(w, Vec2(0, 0), Vec3(0, 0, 0))", "AddUIXFade(w, 0, 1, 0.5, '')",
        "UIMoveProgress(w, 1, 0, 1)",           "UISetImage(w, 0, {}, '')",
        "AddUIScript(w, 0 == 0)",               "AddUIHide('w')",
        "AddNumCounter(w, 0, 0, 1, '')",        "AddUIDelayScript(w, 1)",
        "AddUIPan(Vec2(0, 0), 0, 1, Vec2(0, 0), '')",
    };
    for (const char* call : wrong) {
        const std::string error = Lua(call);
        // A call that was accepted returns an empty string, in which the search finds nothing, so
        // it fails here too.
        EXPECT_NE(error.find("No matching overload"), std::string::npos) << call << ": " << error;
    }
    // The arguments are checked before anything is queued, so no rejected call leaves a mover
    // behind.
    EXPECT_FALSE(m_pWidget->HasMovers());
}

TEST_F(Movers, AFinishScriptMayDeleteItsOwnWidget)
{
    UIWidget panel(nullptr, "panel");
    UIWidget* child = new UIWidget(&panel, "child");
    ASSERT_TRUE(panel.AddChild(child));
    UIWidget* sibling = new UIWidget(&panel, "sibling");
    ASSERT_TRUE(panel.AddChild(sibling));
    SetGlobal("panel", &panel);
    SetGlobal("child", child);
    // The first script runs inside the child's own tick and deletes the child with its mover still
    // on the call stack. The second stands behind it in the same queue and must never get its
    // turn.
    ASSERT_EQ(Lua(R"(
        AddUIScript(child, "assert(panel:DeleteChild(child, true)) gone = 1")
        AddUIScript(child, "never = 1")
    )"), "");
    // The sibling's delay action empties its own queue from inside its callback.
    struct Local {
        static void ClearOwnQueue(UIMover* mover) { mover->GetWidget()->DeleteMovers(); }
    };
    sibling->AddUIDelayAction(0.25f, &Local::ClearOwnQueue);
    // Waits behind the delay action, whose callback comes in tick 3 and empties the queue while
    // its own mover is still finishing. Four ticks are too few for 5 s, so only that callback can
    // have removed this one.
    AddUIDelayScript(sibling, 5.0f, "never = 1");
    for (int i = 0; i < 4; ++i) {
        panel.Tick(FRAME);
        // Done between ticks, when no widget is in the middle of its own Tick.
        UIWidget::DestroyPendingWidgets();
    }
    EXPECT_EQ(Global("gone"), 1.0);
    EXPECT_EQ(Global("never"), -1.0);
    EXPECT_EQ(panel.GetWidgetByName("child"), nullptr);
    EXPECT_FALSE(sibling->HasMovers());
}

// ---- on the device ----

TEST_F(Movers, APanelFadesInByTheTimingRules)
{
    testfiles::WriteSolidPng("ui_img/mover_white.png", 2, 2, 0xFFFFFFFF);
    UIWidget panel(nullptr, "panel");
    panel.SetPosition(Vec2(0.0f, 0.0f));
    panel.SetSize(Vec2(1.0f, 1.0f));
    panel.SetOffImage("ui_img/mover_white.png");
    panel.SetColor(1.0f, 1.0f, 1.0f, 0.0f);
    ASSERT_NE(AddUIXFade(&panel, 0.0f, 1.0f, Vec2(0.0f, 1.0f), ""), nullptr);
    // Tick 1 the delay; tick n >= 2 shows alpha (n - 2) / 4.
    const std::vector<std::pair<int, int>> samples = {{2, 0}, {4, 127}, {6, 255}};
    int tick = 0;
    for (const auto& sample : samples) {
        // The count carries on from one sample to the next, so the samples must stay in rising
        // order.
        while (tick < sample.first) {
            panel.Tick(FRAME);
            ++tick;
        }
        Begin();
        panel.Render(false);
        EndAndRead();
        // White at some alpha over black gives that alpha in each colour byte, so the low byte is
        // enough. Tick 4 has alpha 0.5, cut to 127; the tolerance of 1 allows for rounding in the
        // blend.
        EXPECT_NEAR(static_cast<int>(Pixel(100, 50) & 0xFF), sample.second, 1) << "tick " << tick;
    }
}

}  // namespace
