// Scripts that delete widgets while the widget tree is being walked: the
// deleted widget leaves its parent's list at once and lives to the end of
// the frame, so the walk that ran the script never touches freed memory
// (these tests run under AddressSanitizer in CI).
#include <gtest/gtest.h>

#include <lua.hpp>

#include <deque>
#include <string>
#include <vector>

#include "console/console.h"
#include "luaplus/luaplus.h"
#include "ui/ui_manager.h"
#include "ui/ui_mover.h"
#include "ui/ui_widget.h"
#include "support/widget_fixture.h"

namespace {

using math::Vec2;
using ui::UIWidget;
using widgettest::Box;

UIWidget* s_pRoot = nullptr;

// DeleteWidget(name): the script's way to delete a widget of the test panel.
int DeleteWidget(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    UIWidget* widget = s_pRoot ? s_pRoot->GetWidgetByName(name) : nullptr;
    const bool deleted = widget && widget->GetParent() && widget->GetParent()->DeleteChild(widget, true);
    lua_pushboolean(L, deleted);
    return 1;
}

// Counts its ticks, so a test sees which widgets a walk reached.
class Counting : public UIWidget {
public:
    Counting(const std::string& name, std::vector<std::string>* ticked, bool* gone)
        : UIWidget(nullptr, name), m_pTicked(ticked), m_pGone(gone)
    {
        m_Size = Vec2(0.2f, 0.2f);
    }
    ~Counting() override { *m_pGone = true; }
    bool Tick(float dt) override
    {
        m_pTicked->push_back(GetName());
        return UIWidget::Tick(dt);
    }

private:
    std::vector<std::string>* m_pTicked;
    bool* m_pGone;
};

// A mover that runs its finish script on the first tick after its delay.
class ScriptMover : public ui::UIMover {
public:
    ScriptMover(UIWidget* widget, const std::string& script) : ui::UIMover(widget, 0.0f, 0.0f, true)
    {
        SetFinishScript(script);
    }
    void Update(float) override {}
};

class WidgetScripts : public widgettest::LogTest {
protected:
    void SetUp() override
    {
        LogTest::SetUp();
        console::Console& console = console::GetConsole();
        if (!console.GetState()) console.Init("scripts/none.lua");
        ASSERT_NE(nullptr, console.GetState());
        lua_register(console.GetState()->GetCState(), "DeleteWidget", &DeleteWidget);
        m_pPanel = new UIWidget(nullptr, "panel");
        m_pPanel->SetSize(Vec2(1, 1));
        s_pRoot = m_pPanel;
    }
    void TearDown() override
    {
        s_pRoot = nullptr;
        delete m_pPanel;
        LogTest::TearDown();
    }
    Counting* Add(UIWidget& parent, const std::string& name, float x, float y)
    {
        m_Gone.push_back(false);
        Counting* w = new Counting(name, &m_Ticked, &m_Gone.back());
        EXPECT_TRUE(parent.AddChild(w));
        w->SetPosition(Vec2(x, y));
        return w;
    }
    bool Gone(size_t index) const { return m_Gone[index]; }

    UIWidget* m_pPanel = nullptr;
    std::vector<std::string> m_Ticked;
    // The destroyed flags; a deque keeps their addresses as it grows.
    std::deque<bool> m_Gone;
};

TEST_F(WidgetScripts, AReleaseScriptDeletingItsOwnWidget)
{
    Counting* button = Add(*m_pPanel, "button", 0.1f, 0.1f);
    button->SetEventScript(ui::WE_LMB_RELEASE, "Deleted = DeleteWidget('button')");
    button->SetSkinElement("any");
    ui::GetUIMan().SetKeyFocus(button);

    EXPECT_TRUE(m_pPanel->OnMouseUp(Vec2(0.2f, 0.2f), 0));
    EXPECT_EQ(nullptr, m_pPanel->GetWidgetByName("button"));
    EXPECT_EQ(0, m_pPanel->GetElementCount());
    EXPECT_FALSE(Gone(0));  // alive to the end of the frame
    // The manager let go of it: its focus, set by the release, is gone too.
    EXPECT_EQ(nullptr, ui::GetUIMan().GetFocus());
    EXPECT_EQ(nullptr, ui::GetUIMan().GetKeyFocus());

    // The rest of the frame walks the panel without it.
    m_pPanel->Tick(0.1f);
    m_pPanel->FireEnterEvents();
    EXPECT_TRUE(m_Ticked.empty());
    UIWidget::DestroyPendingWidgets();
    EXPECT_TRUE(Gone(0));
}

TEST_F(WidgetScripts, AScriptDeletingSiblingsDuringTheTickWalk)
{
    Counting* first = Add(*m_pPanel, "first", 0, 0);
    Add(*m_pPanel, "second", 0, 0);
    Counting* third = Add(*m_pPanel, "third", 0, 0);
    Add(*third, "inner", 0, 0);
    Add(*m_pPanel, "fourth", 0, 0);
    first->AddMover(new ScriptMover(first, "DeleteWidget('second') DeleteWidget('third')"));

    m_pPanel->Tick(0.1f);  // the mover's delay
    EXPECT_EQ((std::vector<std::string>{"first", "second", "third", "inner", "fourth"}), m_Ticked);
    m_Ticked.clear();
    m_pPanel->Tick(0.1f);  // first's mover deletes the two siblings after it
    EXPECT_EQ((std::vector<std::string>{"first", "fourth"}), m_Ticked);
    EXPECT_EQ((std::vector<std::string>{"first", "fourth"}), widgettest::ChildNames(*m_pPanel));
    EXPECT_FALSE(Gone(1));
    UIWidget::DestroyPendingWidgets();
    EXPECT_TRUE(Gone(1));
    EXPECT_TRUE(Gone(2));
    EXPECT_TRUE(Gone(3));  // with its parent
    EXPECT_FALSE(Gone(4));
}

TEST_F(WidgetScripts, AChildsScriptDeletingItsParentAndItsMoverDeletingItsWidget)
{
    Counting* box = Add(*m_pPanel, "box", 0, 0);
    box->SetSize(Vec2(0.5f, 0.5f));
    Counting* button = Add(*box, "button", 0.1f, 0.1f);
    button->SetEventScript(ui::WE_LMB_RELEASE, "DeleteWidget('box')");
    EXPECT_TRUE(m_pPanel->OnMouseUp(Vec2(0.2f, 0.2f), 0));
    EXPECT_EQ(0, m_pPanel->GetElementCount());
    EXPECT_FALSE(Gone(0));
    EXPECT_FALSE(Gone(1));

    // A mover whose finish script deletes the widget it is running on.
    Counting* fader = Add(*m_pPanel, "fader", 0, 0);
    fader->AddMover(new ScriptMover(fader, "DeleteWidget('fader')"));
    m_pPanel->Tick(0.1f);
    m_pPanel->Tick(0.1f);
    EXPECT_EQ(0, m_pPanel->GetElementCount());
    UIWidget::DestroyPendingWidgets();
    EXPECT_TRUE(Gone(0));
    EXPECT_TRUE(Gone(1));
    EXPECT_TRUE(Gone(2));
}

}  // namespace
