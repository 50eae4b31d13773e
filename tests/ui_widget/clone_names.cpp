// The clone counter of a fresh run: the first two clones are Clone_0 and
// Clone_1, and a clone is not among its parent's children until added.
#include <gtest/gtest.h>

#include <memory>

#include "ui/ui_widget.h"

TEST(WidgetClone, FirstClonesOfARunAreNumberedFromZero)
{
    ui::UIWidget parent(nullptr, "panel");
    ui::UIWidget* button = new ui::UIWidget(nullptr, "button");
    ASSERT_TRUE(parent.AddChild(button));
    button->SetEventScript(ui::WE_LMB_RELEASE, "Clicked()");
    button->SetNext("other");

    std::unique_ptr<ui::UIWidget> first(button->Clone());
    std::unique_ptr<ui::UIWidget> second(button->Clone());
    EXPECT_EQ("Clone_0", first->GetName());
    EXPECT_EQ("Clone_1", second->GetName());
    EXPECT_EQ(&parent, first->GetParent());
    EXPECT_EQ(nullptr, parent.GetWidgetByName("Clone_0"));
    EXPECT_EQ(1, parent.GetElementCount());
    EXPECT_EQ("Clicked()", first->GetEventScript(ui::WE_LMB_RELEASE));
    EXPECT_EQ("other", first->GetNext());

    ASSERT_TRUE(parent.AddChild(first.release()));
    EXPECT_NE(nullptr, parent.GetWidgetByName("clone_0"));
}
