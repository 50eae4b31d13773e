/*
 * Checks that the shared UI manager runs its loading callback once per call, with the user pointer
 * it was given, and does nothing while none is set; Count records the calls for the test.
 */
#include <gtest/gtest.h>

#include "ui/ui_manager.h"

namespace {
int g_Calls = 0;
void* g_LastUser = nullptr;
void Count(void* pUser)
{
    ++g_Calls;
    g_LastUser = pUser;
}
}  // namespace

TEST(UIManagerLoading, CallbackRunsWithItsUserPointerOnlyWhileSet)
{
    ui::UIManager& manager = ui::GetUIMan();
    EXPECT_EQ(&manager, &ui::GetUIMan());
    g_Calls = 0;
    manager.RunLoadingCallback();  // none set: nothing happens
    EXPECT_EQ(g_Calls, 0);

    int user = 0;
    manager.SetLoadingCallback(Count, &user);
    manager.RunLoadingCallback();
    manager.RunLoadingCallback();
    EXPECT_EQ(g_Calls, 2);
    EXPECT_EQ(g_LastUser, &user);

    // The manager is shared, so no pointer to the local user may stay behind in it.
    manager.SetLoadingCallback(nullptr, nullptr);
    manager.RunLoadingCallback();
    EXPECT_EQ(g_Calls, 2);
}
