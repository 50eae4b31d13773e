// The popup animations: the name lists of the file, the random pick, and the
// movers an animation queues on a panel, followed frame by frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <typeinfo>
#include <vector>

#include "popup_fixture.h"
#include "script/scripthelper.h"
#include "support/bounded_child.h"
#include "support/fault_recorder.h"
#include "support/files.h"
#include "ui/ui_movers.h"

namespace {

using gameflow::PopupCallback;
using gameflow::UIPopup;
using popuptest::Lines;

class Animations : public popuptest::PopupTest {
protected:
    void SetUp() override
    {
        PopupTest::SetUp();
        m_pPanel = ui::GetUIMan().AddPanel(Panel("Box"));
        ASSERT_NE(m_pPanel, nullptr);
        m_pPanel->SetPosition(math::Vec2(0.25f, 0.5f));
    }
    bool Play(const std::string& name, bool hideAtEnd = false,
              const ui::MoverFinishCallback& callback = ui::MoverFinishCallback())
    {
        return Anim().Play(m_pPanel, name, 0.0f, hideAtEnd, callback);
    }
    // The kinds of the panel's queued movers, in order.
    Lines Queue() const
    {
        Lines kinds;
        for (ui::UIMover* mover : m_pPanel->GetMovers()) {
            if (dynamic_cast<UISetImage*>(mover))
                kinds.push_back("image");
            else if (dynamic_cast<UIXFade*>(mover))
                kinds.push_back("fade");
            else if (dynamic_cast<UIMove*>(mover))
                kinds.push_back("move");
            else if (dynamic_cast<UIHide*>(mover))
                kinds.push_back("hide");
            else
                kinds.push_back("other");
        }
        return kinds;
    }
    float X() const { return m_pPanel->GetPosition().x; }
    float Y() const { return m_pPanel->GetPosition().y; }

    ui::UIWidget* m_pPanel = nullptr;
};

TEST_F(Animations, ReadTheNameListsOfTheFile)
{
    struct Case {
        const char* file;
        Lines start;
        Lines end;
    };
    const Case cases[] = {
        {"StartAnimations = { 'A', 'B' }\nEndAnimations = { 'C' }", {"A", "B"}, {"C"}},
        {"StartAnimations = {}", {}, {}},
        {"StartAnimations = 'A'\nEndAnimations = 4", {}, {}},
        // Every key is counted; what is not a string at an index is empty.
        {"StartAnimations = { 'A', 7, Extra = 'x' }", {"A", "", ""}, {}},
    };
    for (const Case& c : cases) {
        UseAnimations(c.file);
        EXPECT_EQ(Anim().GetStartAnimations(), c.start) << c.file;
        EXPECT_EQ(Anim().GetEndAnimations(), c.end) << c.file;
    }
    UseAnimations("StartAnimations = {}");
    EXPECT_EQ(Anim().GetRandomStartAnimation(), "");
    EXPECT_EQ(Anim().GetRandomEndAnimation(), "");
}

TEST_F(Animations, PickWithTheCRuntimesRand)
{
    UseAnimations("StartAnimations = { 'A', 'B', 'C' }\nEndAnimations = { 'D', 'E' }");
    const Lines start = {"A", "B", "C"};
    std::srand(42);
    std::vector<int> draws;
    for (int i = 0; i < 8; ++i) draws.push_back(std::rand());
    std::srand(42);
    for (int i = 0; i < 8; i += 2) {
        EXPECT_EQ(Anim().GetRandomStartAnimation(), start[static_cast<size_t>(draws[i] % 3)]);
        EXPECT_EQ(Anim().GetRandomEndAnimation(), draws[i + 1] % 2 ? "E" : "D");
    }
}

TEST_F(Animations, QueueImageFadeAndMovePerEntryAndTheHideLast)
{
    UseAnimations(
        "Both = { { Anim = 'ui_img/next.png', XFade = { 0, 1 }, To = { 0, 0 } }, { XFade = { -1, 1 } } }\n"
        "Faded = { { XFade = { -0.5, 1 } } }\n");
    ASSERT_TRUE(Play("Both", true));
    EXPECT_EQ(Queue(), (Lines{"image", "fade", "move", "move", "hide"}));
    m_pPanel->DeleteMovers();
    // Only a start alpha above -1 fades.
    ASSERT_TRUE(Play("Faded"));
    EXPECT_EQ(Queue(), (Lines{"fade", "move"}));
}

TEST_F(Animations, TheFirstFromAppliesAtOnceAndAnEmptyEntryHoldsWhereTheLastEnded)
{
    UseAnimations("Slide = { { From = { 0, -1 }, To = { 0.5, 0 }, Duration = 0.5 }, { Duration = 1 } }");
    ASSERT_TRUE(Play("Slide"));
    EXPECT_FLOAT_EQ(X(), 0.0f);
    EXPECT_FLOAT_EQ(Y(), -1.0f);
    Run(0.25f);
    EXPECT_GT(Y(), -1.0f);
    EXPECT_LT(Y(), 0.0f);
    Run(0.4f);
    EXPECT_FLOAT_EQ(X(), 0.5f);
    EXPECT_FLOAT_EQ(Y(), 0.0f);
    // The second entry moves from there to there for its second.
    Run(0.5f);
    EXPECT_FLOAT_EQ(X(), 0.5f);
    EXPECT_FLOAT_EQ(Y(), 0.0f);
    EXPECT_TRUE(m_pPanel->HasMovers());
    Settle();
    EXPECT_FALSE(m_pPanel->HasMovers());
    EXPECT_FLOAT_EQ(Y(), 0.0f);
}

TEST_F(Animations, PosStartsAnEntryAndFromDefaultsToIt)
{
    UseAnimations("Jump = { { Pos = { 0.1, 0.2 }, To = { 0.3, 0.4 }, Duration = 0.1 } }");
    ASSERT_TRUE(Play("Jump"));
    EXPECT_FLOAT_EQ(X(), 0.1f);
    EXPECT_FLOAT_EQ(Y(), 0.2f);
    Settle();
    EXPECT_FLOAT_EQ(X(), 0.3f);
    EXPECT_FLOAT_EQ(Y(), 0.4f);
}

TEST_F(Animations, AFadeInStartsTransparent)
{
    UseAnimations("In = { { XFade = { 0, 1 }, Duration = 0.5 } }");
    ASSERT_TRUE(Play("In"));
    // The first tick is the mover's delay tick.
    ui::GetUIMan().Tick(0.01f);
    ui::GetUIMan().Tick(0.01f);
    EXPECT_LT(ui::UnpackColor(m_pPanel->GetColor()).w, 0.1f);
    Settle();
    EXPECT_EQ(m_pPanel->GetColor() >> 24, 0xFFu);
}

TEST_F(Animations, CallTheFinishCallbackOncePerEntry)
{
    UseAnimations("Three = { { Duration = 0.1 }, { Duration = 0.1, XFade = { 1, 1 } }, { Duration = 0.1 } }");
    struct Finishes {
        std::vector<ui::UIMover*> movers;
        void Finished(ui::UIMover* mover) { movers.push_back(mover); }
    } finishes;
    ASSERT_TRUE(Play("Three", true, ui::MoverFinishCallback(&finishes, &Finishes::Finished)));
    Settle();
    ASSERT_EQ(finishes.movers.size(), 3u);
    EXPECT_NE(finishes.movers[0], finishes.movers[1]);
    EXPECT_NE(finishes.movers[1], finishes.movers[2]);
    EXPECT_FALSE(m_pPanel->GetIsVisible());
}

TEST_F(Animations, PlayNothingForANameThatIsNoTableOrWithoutAFile)
{
    UseAnimations("NotATable = 3\nReal = { {} }");
    m_pPanel->AddUIMove(0.0f, 10.0f, math::Vec2(0, 0), math::Vec2(1, 1));
    for (const char* name : {"", "Missing", "NotATable"}) {
        EXPECT_FALSE(Play(name, true)) << name;
        EXPECT_EQ(Queue(), (Lines{"move"})) << name;
    }
    EXPECT_FALSE(Anim().Play(nullptr, "Real", 0.0f, true, ui::MoverFinishCallback()));

    logcap::Clear();
    Anim().Load(Path("no_such_file.lua"));
    EXPECT_TRUE(logcap::Logged("Unable to load Script from " + Path("no_such_file.lua") + "!"));
    EXPECT_TRUE(Anim().GetStartAnimations().empty());
    EXPECT_FALSE(Play("Real", true));
}

// What the animations file holds, or what stands at its name, and what the
// fault handler is handed for it after the name.
struct AnimationsFault {
    const char* name;
    const char* text;  // null: `standing`
    const testfiles::NotAFile* standing;
    const char* said;  // empty: nothing
};

void PrintTo(const AnimationsFault& c, std::ostream* out) { *out << c.name; }

class AnimationsFaults : public Animations, public ::testing::WithParamInterface<AnimationsFault> {};

// A file that does not load, or loads but leaves popups without some of the
// animations it means, is handed to the game's fault handler once, with the
// reason.
TEST_P(AnimationsFaults, AreSaidToTheFaultHandler)
{
    const AnimationsFault& c = GetParam();
    // Named as the game names it: Lua's messages name the file in full.
    const std::string path = gameflow::UIPopupAnimations::FILE_NAME;
    if (c.standing) {
        ASSERT_TRUE(testfiles::PlaceAt(path, *c.standing));
    } else {
        ASSERT_TRUE(testfiles::WriteText(path, c.text));
    }
    faults::FaultRecorder faults;
    Anim().Load(path);
    Anim().Load(path);
    EXPECT_EQ(faults.Said(), *c.said ? Lines{path + " " + c.said} : Lines{});
}

const testfiles::NotAFile FOLDER = testfiles::NotAFile::FOLDER;
const testfiles::NotAFile FIFO = testfiles::NotAFile::FIFO;
const testfiles::NotAFile LINK_TO_NOTHING = testfiles::NotAFile::LINK_TO_NOTHING;
#define WITHOUT_ANIMATIONS "; popups open and close without animations"

INSTANTIATE_TEST_SUITE_P(
    Files, AnimationsFaults,
    ::testing::Values(
        AnimationsFault{"Whole", "StartAnimations = { 'In' }\nEndAnimations = {}\nIn = { {} }\n", nullptr, ""},
        AnimationsFault{"DoesNotCompile", "StartAnimations = {\n", nullptr,
                        "did not load: infos/popup_anim.lua:2: unexpected symbol near <eof>" WITHOUT_ANIMATIONS},
        AnimationsFault{"Empty", "", nullptr,
                        "did not load: it holds no table StartAnimations or EndAnimations" WITHOUT_ANIMATIONS},
        AnimationsFault{"NamesANumber", "StartAnimations = 5\nEndAnimations = {}\n", nullptr,
                        "is not used whole: its StartAnimations is a number, not a table; the game uses the default "
                        "in its place"},
        AnimationsFault{"NamesAnAnimationItDoesNotHold", "StartAnimations = {}\nEndAnimations = { 'Out' }\n", nullptr,
                        "is not used whole: its EndAnimations names Out, which it holds no table of; a popup that "
                        "picks it opens or closes without an animation"},
        AnimationsFault{"AFolder", nullptr, &FOLDER, "did not load: it is a folder, not a file" WITHOUT_ANIMATIONS},
        AnimationsFault{"AFifo", nullptr, &FIFO, "did not load: it is a FIFO, not a file" WITHOUT_ANIMATIONS},
        AnimationsFault{"ALinkToNothing", nullptr, &LINK_TO_NOTHING,
                        "did not load: it is a link to nothing" WITHOUT_ANIMATIONS}),
    [](const ::testing::TestParamInfo<AnimationsFault>& info) { return std::string(info.param.name); });

// Name lists of one megabyte string named 100,000 times would copy 100 GB.
// The file fails on its read budget with one line naming it, as a broken
// file does: no names, nothing to play; the next file reads whole. The load
// runs in a child stopped past 60 s or 512 MiB (the refusal takes well
// under one).
TEST_F(Animations, NameListsAskingToCopyGigabytesFailWithOneLineNamingTheFile)
{
    const bounded::Limits limits{60.0, 512};
    const bounded::Outcome run = bounded::Run([this] {
        logcap::Clear();
        UseAnimations("local s = string.rep('x', 1000000) StartAnimations = {} EndAnimations = {}\n"
                      "for i = 1, 100000 do StartAnimations[i] = s EndAnimations[i] = s end\n"
                      "Real = { {} }\n");
        std::string report = std::to_string(Anim().GetStartAnimations().size()) + " " +
                             std::to_string(Anim().GetEndAnimations().size()) + " names, " +
                             (Play("Real") ? "plays" : "plays nothing") + "\n" + logcap::MessagesAt("MSG_ERROR");
        UseAnimations("StartAnimations = { 'Real' }\nReal = { {} }");
        return report + "next " + Anim().GetRandomStartAnimation() + (Play("Real") ? " plays" : "") + "\n";
    }, limits);
    ASSERT_TRUE(run.finished) << bounded::Describe(run, limits);
    EXPECT_EQ(run.report, "0 0 names, plays nothing\nUnable to load " + Path("popup_anim.lua") +
                              "! Reading it ran out of its read budget of 4,194,304 elements and string bytes\nnext Real plays\n");
}

// Each play reads its animation afresh under a read budget of its own: an
// animation within the budget plays however many plays came before it, and
// one whose entries go past it plays nothing (a cut list would leave the
// panel where its first entries took it), with one line naming the file.
TEST_F(Animations, EachPlayReadsUnderABudgetOfItsOwnAndPlaysNothingPastIt)
{
    UseAnimations("Near = { { Anim = string.rep('y', 3000000), Duration = 1 } }\n"
                  "Cut = { { To = { 0.5, 0.5 } }, { Anim = string.rep('x', 5000000) } }\n");
    logcap::Clear();
    for (int play = 0; play < 3; ++play) {
        EXPECT_TRUE(Play("Near")) << play;
        EXPECT_EQ(Queue(), (Lines{"image", "move"})) << play;
    }
    EXPECT_FALSE(Play("Cut", true));
    EXPECT_EQ(Queue(), Lines{});
    EXPECT_TRUE(Play("Near"));
    EXPECT_EQ(Queue(), (Lines{"image", "move"}));
    EXPECT_EQ(logcap::MessagesAt("MSG_ERROR"), "Unable to load " + Path("popup_anim.lua") +
                                                   "! Reading it ran out of its read budget of 4,194,304 elements and string bytes\n");
}

TEST_F(Animations, AnEntryWithoutKeysMovesFromWhereThePanelIsToItselfForASecond)
{
    UseAnimations("Still = { {} }");
    ASSERT_TRUE(Play("Still"));
    Run(0.9f);
    EXPECT_TRUE(m_pPanel->HasMovers());
    EXPECT_FLOAT_EQ(X(), 0.25f);
    EXPECT_FLOAT_EQ(Y(), 0.5f);
    Run(0.5f);
    EXPECT_FALSE(m_pPanel->HasMovers());
}

// What popups make of the animations file.
class PopupAnimations : public popuptest::PopupTest {
protected:
    void SetUp() override
    {
        PopupTest::SetUp();
        m_pPopup = Manager().AddPopup(Panel("Box"), "");
        m_pPopup->GetPanel()->SetPosition(math::Vec2(0.2f, 0.3f));
    }
    UIPopup* m_pPopup = nullptr;
};

TEST_F(PopupAnimations, WithoutAFileShowAndHideAtOnce)
{
    Anim().Load(Path("no_such_file.lua"));
    Manager().ShowPopup("Box", PopupCallback(), false);
    EXPECT_TRUE(m_pPopup->IsPanelVisible());
    EXPECT_FALSE(m_pPopup->IsAnimating());
    EXPECT_FLOAT_EQ(m_pPopup->GetPanel()->GetPosition().x, 0.2f);
    Manager().HidePopup("Box", PopupCallback());
    EXPECT_FALSE(m_pPopup->IsPanelVisible());
}

TEST_F(PopupAnimations, AHideAnimationNamingNoTableHidesAtOnce)
{
    UseAnimations("StartAnimations = { 'Typo' }\nEndAnimations = { 'Typo' }");
    Manager().ShowPopup("Box", PopupCallback(), false);
    EXPECT_TRUE(m_pPopup->IsPanelVisible());
    EXPECT_FLOAT_EQ(m_pPopup->GetPanel()->GetPosition().x, 0.2f);
    Manager().HidePopup("Box", PopupCallback());
    EXPECT_FALSE(m_pPopup->IsPanelVisible());
}

TEST_F(PopupAnimations, AHideShowsThePanelForItsWayOut)
{
    UseAnimations(popuptest::TimedAnimations(0.2f));
    // Hidden all along, a popup still plays its way out when hidden.
    m_pPopup->Hide(PopupCallback());
    EXPECT_TRUE(m_pPopup->IsPanelVisible());
    EXPECT_TRUE(m_pPopup->IsAnimating());
    Settle();
    EXPECT_FALSE(m_pPopup->IsPanelVisible());
    EXPECT_FLOAT_EQ(m_pPopup->GetPanel()->GetPosition().y, 1.0f);
}

}  // namespace
