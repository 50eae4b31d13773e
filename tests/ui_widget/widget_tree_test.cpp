// The widget tree: children by name without regard to case, depth-first
// lookups, refused duplicates, renames, deletion, geometry and colours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/ui_manager.h"
#include "ui/ui_widget.h"
#include "support/widget_fixture.h"

namespace {

using ui::UIWidget;
using widgettest::Child;
using widgettest::Names;

class WidgetTree : public widgettest::LogTest {};

TEST_F(WidgetTree, LooksUpNamesWithoutRegardToCaseDepthFirst)
{
    UIWidget root(nullptr, "root");
    UIWidget* a = Child(root, "a");
    UIWidget* a1 = Child(*a, "ok");
    UIWidget* b = Child(root, "b");
    UIWidget* b1 = Child(*b, "OK2");
    UIWidget* slider = Child(*b, "ok", ui::WT_SLIDER);  // after a's "ok": depth first

    EXPECT_EQ(&root, root.GetWidgetByName("ROOT"));
    EXPECT_EQ(a1, root.GetWidgetByName("OK"));
    EXPECT_EQ(b1, root.GetWidgetByName("ok2"));
    EXPECT_EQ(nullptr, root.GetWidgetByName("missing"));
    EXPECT_EQ(a1, root.FindWidgetByFormat("%s", "Ok"));
    EXPECT_EQ(b1, root.FindWidgetByFormat("ok%d", 2));
    // A name longer than the format buffer finds nothing instead of a cut name.
    EXPECT_EQ(nullptr, root.FindWidgetByFormat("%s%s", std::string(1100, 'x').c_str(), "ok"));

    // Typed lookups stop at the first widget of the name, whatever its kind.
    EXPECT_EQ(nullptr, root.GetWidgetByNameAndType("ok", ui::WT_SLIDER));
    EXPECT_EQ(a1, root.GetWidgetByNameAndType("ok", ui::WT_WIDGET));
    EXPECT_EQ(slider, b->GetWidgetByNameAndType("OK", ui::WT_SLIDER));
    EXPECT_STREQ("slider", slider->GetType());

    UIWidget::WidgetList list;
    root.CollectWidgetsByName("ok", list);
    EXPECT_EQ((std::vector<std::string>{"ok", "ok"}), Names(list));  // case-sensitive substring
    root.GetChildList(list);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), Names(list));
    b1->SetEventScript(ui::WE_MOUSE_OFF, "x = 1");
    list.clear();
    root.CollectScriptedWidgets(list);
    EXPECT_EQ((std::vector<std::string>{"OK2"}), Names(list));
}

TEST_F(WidgetTree, RefusesADuplicateNameAndKeepsTheCallerOwner)
{
    UIWidget root(nullptr, "root");
    UIWidget* first = Child(root, "Button");
    UIWidget* twin = new UIWidget(nullptr, "BUTTON");
    EXPECT_FALSE(root.AddChild(twin));
    EXPECT_EQ(1, widgettest::CountLogged("Widget root already has a child named BUTTON"));
    EXPECT_FALSE(root.InsertChildByName(twin, true, ""));
    EXPECT_EQ(nullptr, twin->GetParent());
    EXPECT_FALSE(twin->IsListed());
    EXPECT_EQ(first, root.GetWidgetByName("button"));
    EXPECT_EQ(1, root.GetElementCount());
    delete twin;  // still the caller's

    EXPECT_FALSE(root.AddChild(nullptr));
    UIWidget unnamed(nullptr, "");
    EXPECT_FALSE(root.AddChild(&unnamed));
}

TEST_F(WidgetTree, InsertsAtTheFrontBeforeANameOrAtTheEnd)
{
    UIWidget root(nullptr, "root");
    Child(root, "b");
    UIWidget* a = new UIWidget(nullptr, "a");
    EXPECT_TRUE(root.InsertChild(a, true, nullptr));
    UIWidget* c = new UIWidget(nullptr, "c");
    EXPECT_TRUE(root.InsertChildByName(c, true, "B"));
    UIWidget* d = new UIWidget(nullptr, "d");
    EXPECT_TRUE(root.InsertChildByName(d, true, "nobody"));  // unknown name: at the end
    EXPECT_EQ((std::vector<std::string>{"a", "c", "b", "d"}), widgettest::ChildNames(root));
    EXPECT_EQ(&root, d->GetParent());
}

TEST_F(WidgetTree, RenameMovesTheChildLastAndRefusesASiblingsName)
{
    UIWidget root(nullptr, "root");
    UIWidget* a = Child(root, "a");
    Child(root, "b");
    Child(root, "c");
    EXPECT_TRUE(a->RenameWidget("z"));
    EXPECT_EQ((std::vector<std::string>{"b", "c", "z"}), widgettest::ChildNames(root));
    EXPECT_EQ(a, root.GetWidgetByName("Z"));

    EXPECT_FALSE(a->RenameWidget("B"));
    EXPECT_EQ("z", a->GetName());
    EXPECT_EQ((std::vector<std::string>{"b", "c", "z"}), widgettest::ChildNames(root));
    EXPECT_EQ(1, widgettest::CountLogged("Unable to rename widget z to B: root has a child of that name"));
    // A refusal changes nothing: the child keeps its name, place and parent.
    EXPECT_FALSE(a->RenameWidget(""));
    EXPECT_EQ("z", a->GetName());
    EXPECT_TRUE(a->IsListed());
    EXPECT_EQ(&root, a->GetParent());
    EXPECT_EQ((std::vector<std::string>{"b", "c", "z"}), widgettest::ChildNames(root));

    // Its own name in other letters is no clash.
    EXPECT_TRUE(a->RenameWidget("Z"));
    a->SetName("y");
    EXPECT_EQ((std::vector<std::string>{"b", "c", "y"}), widgettest::ChildNames(root));
}

TEST_F(WidgetTree, RenamingAPanelPutsItBackOnTopAndAFreeWidgetStaysFree)
{
    ui::UIManager& man = ui::GetUIMan();
    UIWidget* lower = new UIWidget(nullptr, "lower");
    UIWidget* upper = new UIWidget(nullptr, "upper");
    man.AddPanelWidget(lower);
    man.AddPanelWidget(upper);
    EXPECT_TRUE(lower->RenameWidget("renamed"));
    ASSERT_EQ(2u, man.GetPanels().size());
    EXPECT_EQ(upper, man.GetPanels()[0]);
    EXPECT_EQ(lower, man.GetPanels()[1]);
    EXPECT_EQ("renamed", lower->GetName());

    UIWidget free(nullptr, "free");
    EXPECT_TRUE(free.RenameWidget("still_free"));
    EXPECT_EQ(2u, man.GetPanels().size());

    EXPECT_TRUE(man.RemovePanel(lower, true));
    EXPECT_TRUE(man.RemovePanel(upper, true));
    EXPECT_FALSE(man.RemovePanel(&free, true));
}

TEST_F(WidgetTree, DeleteChildDetachesAtOnceAndDestroysAtTheEndOfTheFrame)
{
    UIWidget root(nullptr, "root");
    bool gone = false;
    UIWidget* a = new widgettest::Tracked(&gone, "a");
    ASSERT_TRUE(root.AddChild(a));
    UIWidget* keep = Child(root, "keep");
    UIWidget stranger(nullptr, "keep");

    EXPECT_FALSE(root.DeleteChild(&stranger, true));  // only its name is listed
    EXPECT_EQ(keep, root.GetWidgetByName("keep"));
    EXPECT_FALSE(root.DeleteChild(nullptr, true));

    EXPECT_TRUE(root.DeleteChild(keep, false));
    EXPECT_FALSE(keep->IsListed());
    EXPECT_EQ(&root, keep->GetParent());  // taken out without deletion: keeps its parent
    delete keep;

    ui::GetUIMan().SetFocus(a);
    EXPECT_TRUE(root.DeleteChild(a, true));
    EXPECT_EQ(nullptr, root.GetWidgetByName("a"));
    EXPECT_FALSE(gone);
    EXPECT_EQ(nullptr, ui::GetUIMan().GetFocus());  // the manager lets go at once
    EXPECT_FALSE(root.DeleteChild(a, true));  // not listed any more
    EXPECT_EQ(1u, UIWidget::GetPendingDeleteCount());
    UIWidget::DestroyPendingWidgets();
    EXPECT_TRUE(gone);
    EXPECT_EQ(0u, UIWidget::GetPendingDeleteCount());
}

// A widget that names a parent outside its list (taken out without
// deletion, made for the parent and never added, a clone of either) keeps
// no pointer to that parent once the parent goes, however it goes.
TEST_F(WidgetTree, AParentPointerNeverOutlivesTheParent)
{
    UIWidget root(nullptr, "root");
    UIWidget* box = Child(root, "box");
    box->SetPosition(math::Vec2(0.25f, 0.25f));
    UIWidget* taken = Child(*box, "taken");
    UIWidget* gone = Child(*box, "gone");
    ASSERT_TRUE(box->DeleteChild(taken, false));
    ASSERT_TRUE(box->DeleteChild(gone, false));
    UIWidget* made = new UIWidget(box, "made");
    UIWidget* clone = taken->Clone();
    ASSERT_EQ(box, clone->GetParent());
    // One of them goes before the parent: the parent's end touches it no more.
    delete gone;

    ASSERT_TRUE(root.DeleteChild(box, true));
    UIWidget::DestroyPendingWidgets();
    for (UIWidget* w : {taken, made, clone}) {
        EXPECT_EQ(nullptr, w->GetParent()) << w->GetName();
        EXPECT_EQ(w, w->GetRoot());
        w->SetPositionRelativeToParent(math::Vec2(0.5f, 0.5f));
        EXPECT_EQ(math::Vec2(0.5f, 0.5f), w->GetRelativePosition());
        EXPECT_TRUE(w->GetIsActive());
    }
    delete taken;
    delete made;
    delete clone;

    // A parent deleted directly, with the child still out of its list.
    UIWidget* parent = new UIWidget(nullptr, "parent");
    UIWidget* child = Child(*parent, "child");
    ASSERT_TRUE(parent->DeleteChild(child, false));
    delete parent;
    EXPECT_EQ(nullptr, child->GetParent());
    delete child;
}

TEST_F(WidgetTree, ActiveAndVisibleFollowTheAncestors)
{
    UIWidget panel(nullptr, "panel");
    UIWidget* child = Child(panel, "child");
    UIWidget* leaf = Child(*child, "leaf");
    EXPECT_TRUE(leaf->GetIsActive());
    panel.SetIsActive(false);
    EXPECT_FALSE(leaf->GetIsActive());
    EXPECT_TRUE(leaf->IsVisibleInTree());
    panel.SetIsActive(true);
    panel.SetIsVisible(false);
    EXPECT_FALSE(leaf->GetIsActive());
    EXPECT_FALSE(leaf->IsVisibleInTree());
    EXPECT_TRUE(leaf->GetIsVisible());
    EXPECT_EQ(&panel, leaf->GetRoot());
}

TEST_F(WidgetTree, LinksBecomeTwoWayInsideAPanel)
{
    UIWidget panel(nullptr, "panel");
    UIWidget* a = Child(panel, "a");
    UIWidget* b = Child(panel, "b");
    UIWidget* c = Child(*b, "c");
    a->SetNext("C");
    c->SetNext("elsewhere");
    panel.ResolveLinks();
    EXPECT_EQ("a", c->GetPrev());
    EXPECT_EQ("", a->GetPrev());
    EXPECT_EQ(c, panel.FindLinkedWidget());  // the last child first, depth first
    b->SetIsActive(false);
    EXPECT_EQ(a, panel.FindLinkedWidget());
}

// A link names the widget a name search from the root finds first (the
// widget before its children, in list order); where several link to one
// target, the last linked (children first, in list order) is its "prev".
TEST_F(WidgetTree, LinksFindTheFirstOfANameAndTheLastLinkerWins)
{
    UIWidget panel(nullptr, "panel");
    UIWidget* a = Child(panel, "a");
    UIWidget* deep = Child(*a, "T");
    UIWidget* top = Child(panel, "t");
    UIWidget* b = Child(panel, "b");
    UIWidget* c = Child(*b, "c");
    UIWidget* d = Child(panel, "d");
    a->SetNext("t");
    c->SetNext("D");
    d->SetNext("panel");
    b->SetNext("d");
    deep->SetNext("B");
    panel.ResolveLinks();
    EXPECT_EQ("a", deep->GetPrev());  // "T" under "a" comes before the top-level "t"
    EXPECT_EQ("", top->GetPrev());
    EXPECT_EQ("b", d->GetPrev());  // "c" links first, its parent "b" after it
    EXPECT_EQ("d", panel.GetPrev());
    EXPECT_EQ("T", b->GetPrev());

    // From a subtree, the names are still those of the whole panel.
    c->ResolveLinks();
    EXPECT_EQ("c", d->GetPrev());
}

TEST_F(WidgetTree, SetPositionMovesTheSubtree)
{
    UIWidget parent(nullptr, "parent");
    parent.SetPosition(math::Vec2(0.2f, 0.2f));
    UIWidget* child = Child(parent, "child");
    child->SetPosition(math::Vec2(0.1f, 0.1f));
    UIWidget* leaf = Child(*child, "leaf");
    leaf->SetPosition(math::Vec2(0.05f, 0.0f));
    widgettest::ExpectVec(math::Vec2(0.3f, 0.3f), child->GetPosition());
    widgettest::ExpectVec(math::Vec2(0.35f, 0.3f), leaf->GetPosition());

    parent.SetPosition(math::Vec2(0.5f, 0.5f));
    widgettest::ExpectVec(math::Vec2(0.6f, 0.6f), child->GetPosition());
    widgettest::ExpectVec(math::Vec2(0.65f, 0.6f), leaf->GetPosition());
    widgettest::ExpectVec(math::Vec2(0.05f, 0.0f), leaf->GetRelativePosition());

    child->SetPositionRelativeToParent(parent.GetPosition());
    widgettest::ExpectVec(math::Vec2(0.5f, 0.5f), child->GetPosition());
    widgettest::ExpectVec(math::Vec2(0.55f, 0.5f), leaf->GetPosition());
}

struct ColorCase {
    float r, g, b, a;
    uint32_t packed;
};

TEST_F(WidgetTree, PacksColoursTruncatingEachChannel)
{
    const ColorCase cases[] = {
        {1, 0, 0, 1, 0xFFFF0000u},
        {0.5f, 0.5f, 0.5f, 0.5f, 0x7F7F7F7Fu},
        {0, 0, 1, 0, 0x000000FFu},
        {0.999f, 0.004f, 0.2f, 1, 0xFFFE0133u},
    };
    UIWidget w(nullptr, "w");
    EXPECT_EQ(0xFFFFFFFFu, w.GetColor());
    for (const ColorCase& c : cases) {
        EXPECT_EQ(c.packed, ui::PackColor(c.r, c.g, c.b, c.a));
        w.SetColor(c.r, c.g, c.b, c.a);
        EXPECT_EQ(c.packed, w.GetColor());
    }
}

TEST_F(WidgetTree, NameTables)
{
    EXPECT_STREQ("widget", UIWidget::GetTypeName(99));
    EXPECT_STREQ("drag", UIWidget::GetTypeName(ui::WT_DRAG));
    EXPECT_EQ(ui::WT_VERSLIDER, UIWidget::GetTypeFromName("VerSlider"));
    EXPECT_EQ(0, UIWidget::GetTypeFromName("nothing"));
    EXPECT_STREQ("mouse_off", UIWidget::GetImageName(9));
    EXPECT_STREQ("unchecked", UIWidget::GetImageName(ui::WI_UNCHECKED));
    EXPECT_EQ(ui::WI_BACKGROUND, UIWidget::GetImageFromName("BackGround"));
    EXPECT_EQ(0, UIWidget::GetImageFromName("nothing"));
    EXPECT_STREQ("unknown", UIWidget::GetEventName(28));
    EXPECT_STREQ("unknown", UIWidget::GetEventName(-1));
    EXPECT_STREQ("graph_dropped", UIWidget::GetEventName(27));
    EXPECT_EQ(8, UIWidget::GetEventFromName("LMB_CLICK"));
    EXPECT_EQ(29, UIWidget::GetEventFromName("nothing"));
    const int first = UIWidget::NextNonameNumber();
    EXPECT_EQ(first + 1, UIWidget::NextNonameNumber());
}

TEST_F(WidgetTree, RefusesEventStateAndSlotNumbersOutOfRange)
{
    UIWidget w(nullptr, "w");
    w.SetEventScript(28, "x = 1");
    w.SetEventScript(-1, "x = 1");
    EXPECT_EQ("", w.GetEventScript(28));
    EXPECT_FALSE(w.FireEvent(40));
    EXPECT_FALSE(w.HasEventScripts());
    EXPECT_EQ(4, widgettest::CountLoggedPart("is out of range"));
    EXPECT_FALSE(w.SetStateImage(3, "x.png"));
    EXPECT_FALSE(w.SetImage(9, "x.png"));
    EXPECT_FALSE(w.SetImageFromMemory(-1, "", 0));
    EXPECT_FALSE(w.HasStateImage(3));
    EXPECT_EQ(nullptr, w.GetImageSlot(9));
    EXPECT_EQ(8, widgettest::CountLoggedPart("is out of range"));
}

}  // namespace
