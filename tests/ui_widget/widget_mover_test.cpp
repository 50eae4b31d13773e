// The mover queue of a widget: strict order, one frame between movers,
// invisible widgets still moving, stopping, and deletions from inside a
// mover's own finish.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/ui_mover.h"
#include "ui/ui_widget.h"
#include "support/widget_fixture.h"

namespace {

using ui::UIWidget;

std::vector<std::string>& Steps()
{
    static std::vector<std::string> steps;
    return steps;
}

// A mover kind that writes down its updates and finishes.
class StepMover : public ui::UIMover {
public:
    StepMover(UIWidget* widget, const std::string& name, float delay, float duration)
        : ui::UIMover(widget, delay, duration, true), m_Name(name)
    {
    }
    ~StepMover() override { Steps().push_back(m_Name + " deleted"); }
    void Update(float) override
    {
        char text[64];
        std::snprintf(text, sizeof(text), "%s %.2f", m_Name.c_str(), GetProgress());
        Steps().push_back(text);
    }
    void OnFinish() override
    {
        if (!IsStopped()) Steps().push_back(m_Name + " finish");
        ui::UIMover::OnFinish();
    }

private:
    std::string m_Name;
};

class WidgetMovers : public widgettest::LogTest {
protected:
    void SetUp() override
    {
        LogTest::SetUp();
        Steps().clear();
    }
    // Ticks the widget and answers the steps of that tick.
    std::vector<std::string> Tick(UIWidget& w, float dt)
    {
        Steps().clear();
        w.Tick(dt);
        return Steps();
    }
};

typedef std::vector<std::string> Strings;

TEST_F(WidgetMovers, TheQueueRunsStrictlyInOrderWithAFrameBetweenMovers)
{
    UIWidget w(nullptr, "w");
    w.AddMover(new StepMover(&w, "first", 0.0f, 1.0f));
    w.AddMover(new StepMover(&w, "second", 0.0f, 0.0f));
    EXPECT_TRUE(w.HasMovers());
    EXPECT_TRUE(w.HasAnimation());

    EXPECT_EQ(Strings{}, Tick(w, 0.25f));  // the delay of 0 still costs a tick
    EXPECT_EQ(Strings{"first 0.00"}, Tick(w, 0.25f));
    EXPECT_EQ(Strings{"first 0.25"}, Tick(w, 0.25f));
    EXPECT_EQ(Strings{"first 0.50"}, Tick(w, 0.25f));
    EXPECT_EQ(Strings{"first 0.75"}, Tick(w, 0.25f));
    EXPECT_EQ((Strings{"first 1.00", "first finish"}), Tick(w, 0.25f));
    // Deleted at the start of the next tick, in which the second gets its first (delay) tick.
    EXPECT_EQ(Strings{"first deleted"}, Tick(w, 0.25f));
    EXPECT_EQ(1u, w.GetMovers().size());
    EXPECT_EQ(Strings{"second finish"}, Tick(w, 0.25f));  // instant: no update
    EXPECT_EQ(Strings{"second deleted"}, Tick(w, 0.25f));
    EXPECT_FALSE(w.HasMovers());
    EXPECT_FALSE(w.HasAnimation());
}

TEST_F(WidgetMovers, AnInvisibleWidgetMovesButTicksNeitherImagesNorChildren)
{
    UIWidget w(nullptr, "w");
    UIWidget* child = widgettest::Child(w, "child");
    child->AddMover(new StepMover(child, "inner", 0.0f, 0.0f));
    w.AddMover(new StepMover(&w, "outer", 0.0f, 0.0f));
    EXPECT_TRUE(w.HasAnimation());
    w.SetIsVisible(false);
    EXPECT_FALSE(w.HasAnimation());
    EXPECT_FALSE(w.Tick(0.1f));
    Steps().clear();
    EXPECT_FALSE(w.Tick(0.1f));
    EXPECT_EQ(Strings{"outer finish"}, Steps());
    w.SetIsVisible(true);
    EXPECT_EQ(Strings{"outer deleted"}, Tick(w, 0.1f));  // the child's delay tick
    EXPECT_EQ(Strings{"inner finish"}, Tick(w, 0.1f));
}

TEST_F(WidgetMovers, ClearMoversStopsEveryMoverWithoutItsFinish)
{
    UIWidget w(nullptr, "w");
    StepMover* running = new StepMover(&w, "a", 0.0f, 1.0f);
    w.AddMover(running);
    w.AddMover(new StepMover(&w, "b", 0.0f, 1.0f));
    Tick(w, 0.1f);
    Tick(w, 0.1f);
    w.ClearMovers();
    EXPECT_TRUE(running->IsStopped());
    // One more update at its end state, then finished without a finish step.
    EXPECT_EQ(Strings{"a 1.00"}, Tick(w, 0.1f));
    EXPECT_EQ(Strings{"a deleted"}, Tick(w, 0.1f));
    EXPECT_EQ(Strings{"b 1.00"}, Tick(w, 0.1f));

    w.DeleteMovers();
    EXPECT_FALSE(w.HasMovers());
    StepMover* one = new StepMover(&w, "one", 0.0f, 1.0f);
    w.AddMover(one);
    w.DeleteMover(one);
    EXPECT_FALSE(w.HasMovers());
}

// Finish callbacks that clear the queue of the widget whose mover is finishing.
UIWidget* s_pWidget = nullptr;
void DeleteAllMovers(ui::UIMover*) { s_pWidget->DeleteMovers(); }
void DeleteThisMover(ui::UIMover* mover) { s_pWidget->DeleteMover(mover); }

TEST_F(WidgetMovers, AFinishThatDeletesItsOwnMoverLeavesItForTheNextTick)
{
    for (auto callback : {&DeleteAllMovers, &DeleteThisMover}) {
        UIWidget w(nullptr, "w");
        s_pWidget = &w;
        StepMover* mover = new StepMover(&w, "m", 0.0f, 0.0f);
        mover->SetFinishCallback(ui::MoverFinishCallback(callback));
        w.AddMover(mover);
        w.AddMover(new StepMover(&w, "next", 0.0f, 0.0f));
        Tick(w, 0.1f);
        Steps().clear();
        w.Tick(0.1f);  // the finish runs and asks for the deletion
        // The mover that is finishing stays; a waiting one goes at once.
        const Strings expected = callback == &DeleteAllMovers ? Strings{"m finish", "next deleted"}
                                                              : Strings{"m finish"};
        EXPECT_EQ(expected, Steps());
        EXPECT_EQ(Strings{"m deleted"}, Tick(w, 0.1f));
        EXPECT_FALSE(w.HasMovers() && w.GetMovers().front() == mover);
    }
    s_pWidget = nullptr;
}

}  // namespace
