// The players' profiles on the default screens, driven as a player drives
// them: choosing, making, deleting and scrolling through them.
#include "screens_fixture.h"

namespace shelltest {
namespace {

// With an empty store the change-player button skips the list and goes straight to the creation
// panel. The test then tries to leave that panel by cancel, by OK without a name, and by OK with
// one; the last is what closes it.
TEST_F(Screens, WithoutAProfileChangingThePlayerAsksForOneAndCancelKeepsAsking)
{
    ASSERT_TRUE(StartWithScreens());
    ASSERT_EQ(m_pGame->GetRMS()->GetProfileC(), 0);
    ASSERT_TRUE(ClickWidget("CHANGE_USER"));
    EXPECT_TRUE(Shown("CreateProfile"));
    EXPECT_FALSE(Shown("Profile"));
    EXPECT_EQ(PopupText("CreateProfile", "LOC"), "Somewhere");

    ASSERT_TRUE(ClickWidget("CancelButton"));
    EXPECT_TRUE(Shown("CreateProfile")) << "a first profile must be made";

    // No name is no profile: the panel stays for another try.
    ASSERT_TRUE(ClickWidget("OKWidget"));
    EXPECT_TRUE(Shown("CreateProfile"));
    EXPECT_EQ(m_pGame->GetRMS()->GetProfileC(), 0);

    // The text is fed to the window, not to a widget, so the name field has to be clicked first to
    // receive it.
    ASSERT_TRUE(ClickWidget("NAME"));
    win32::testing::FeedText(m_pWindow->GetHandle(), "Ada");
    ASSERT_TRUE(ClickWidget("OKWidget"));
    EXPECT_FALSE(Shown("CreateProfile"));
    ASSERT_EQ(m_pGame->GetRMS()->GetProfileC(), 1);
    EXPECT_EQ(m_pGame->GetRMS()->GetName(), "Ada");
    // The location was never typed in: it is the text the panel opened with.
    EXPECT_EQ(m_pGame->GetRMS()->GetLocation(), "Somewhere");
}

TEST_F(Screens, DeletingTheOnlyProfileAsksForANewOne)
{
    ASSERT_TRUE(StartWithScreens());
    AddProfiles(1);
    ASSERT_TRUE(ClickWidget("CHANGE_USER"));
    ASSERT_TRUE(Shown("Profile"));
    // Entries count from 1 and names from 0, so the first entry shows Name(0); an entry with no
    // profile behind it reads as an empty string.
    EXPECT_EQ(Entry(1), Name(0));
    EXPECT_EQ(Entry(2), "");

    ASSERT_TRUE(ClickWidget("DeleteProfile"));
    ASSERT_TRUE(Shown("Yesno"));
    EXPECT_EQ(PopupText("Yesno", "YesNoText"), "Delete this player?");
    ASSERT_TRUE(ClickWidget("YesWidget"));
    // With no profile left there is nothing to list, so the creation panel takes the place of both
    // the list and the question.
    EXPECT_EQ(m_pGame->GetRMS()->GetProfileC(), 0);
    EXPECT_TRUE(Shown("CreateProfile"));
    EXPECT_FALSE(Shown("Profile"));
    EXPECT_FALSE(Shown("Yesno"));
}

TEST_F(Screens, DeletingAProfileSelectsTheNextOrTheLast)
{
    ASSERT_TRUE(StartWithScreens());
    AddProfiles(3);
    GameRMS* store = m_pGame->GetRMS();
    ASSERT_TRUE(ClickWidget("CHANGE_USER"));
    ASSERT_TRUE(ClickWidget("ProfileEntry2"));
    ASSERT_EQ(store->GetCurrentProfile(), 1);

    // Index 1 of three goes, so Name(2) moves down from index 2 to 1. The selection stays at index
    // 1 and now means that player.
    ASSERT_TRUE(ClickWidget("DeleteProfile"));
    ASSERT_TRUE(ClickWidget("YesWidget"));
    EXPECT_EQ(store->GetProfileC(), 2);
    EXPECT_EQ(store->GetName(), Name(2)) << "the next profile takes the deleted one's place";
    EXPECT_EQ(Entry(2), Name(2));

    ASSERT_TRUE(ClickWidget("DeleteProfile"));
    ASSERT_TRUE(ClickWidget("NoWidget"));
    EXPECT_EQ(store->GetProfileC(), 2) << "no keeps the profile";

    // The selected profile is now the last of two. Deleting index 1 leaves only index 0, so the
    // selection has to step back to Name(0). As a profile remains, the list stays open.
    ASSERT_TRUE(ClickWidget("DeleteProfile"));
    ASSERT_TRUE(ClickWidget("YesWidget"));
    EXPECT_EQ(store->GetProfileC(), 1);
    EXPECT_EQ(store->GetName(), Name(0)) << "after the last one, the new last is chosen";
    EXPECT_TRUE(Shown("Profile"));

    ASSERT_TRUE(ClickWidget("OkBtn"));
    EXPECT_FALSE(Shown("Profile"));
}

// Room for one more profile opens the creation panel; a full store shows the
// prompt instead.
class NewProfile : public Screens, public ::testing::WithParamInterface<int> {};

TEST_P(NewProfile, OpensTheCreationPanelOrSaysThereAreTooMany)
{
    ASSERT_TRUE(StartWithScreens());
    AddProfiles(GetParam());
    ASSERT_TRUE(ClickWidget("CHANGE_USER"));
    ASSERT_TRUE(ClickWidget("NewProfile"));
    // The prompt opens over the list, which stays shown, while the creation panel replaces it;
    // hence the list is expected only when the store is full.
    const bool full = GetParam() == GameRMS::MAX_PROFILES;
    EXPECT_EQ(Shown("Prompt"), full);
    EXPECT_EQ(Shown("CreateProfile"), !full);
    EXPECT_EQ(Shown("Profile"), full);
    if (full) {
        EXPECT_EQ(PopupText("Prompt", "namebox"), "Too many players");
        EXPECT_EQ(PopupText("Prompt", "messagebox"), "Delete a player before making a new one.");
        ASSERT_TRUE(ClickWidget("btn_ok"));
        EXPECT_FALSE(Shown("Prompt"));
    }
}

// The counts stand for one below the limit and the limit itself. They are written out, so they
// must move with MAX_PROFILES, or the full case is no longer run.
INSTANTIATE_TEST_SUITE_P(Counts, NewProfile, ::testing::Values(6, 7));

TEST_F(Screens, TheProfileListScrollsAndComesBackWithinItsProfiles)
{
    ASSERT_TRUE(StartWithScreens());
    AddProfiles(5);
    GameRMS* store = m_pGame->GetRMS();
    ASSERT_TRUE(ClickWidget("CHANGE_USER"));
    EXPECT_EQ(Entry(1), Name(0));
    EXPECT_EQ(Entry(3), Name(2));
    // Five profiles allow offsets 0 to 4: four clicks reach 4, and the other two must change
    // nothing.
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(ClickWidget("arrowdown"));
    EXPECT_EQ(m_pGame->GetProfileListOffset(), 4) << "the last profile stays at the top";
    EXPECT_EQ(Entry(1), Name(4));
    EXPECT_EQ(Entry(2), "");

    // Two profiles go while the list is closed; the next look shows the last
    // of the three left at the top.
    ASSERT_TRUE(ClickWidget("OkBtn"));
    // Both calls name index 0 because the rest move down after the first, so Name(0) and then
    // Name(1) go. They bypass the list, whose offset is still 4 when it opens again; with three
    // profiles left it has to come down to 2, where Name(4) now is.
    store->DeleteProfile(0);
    store->DeleteProfile(0);
    store->SetProfile(0);
    ASSERT_TRUE(ClickWidget("CHANGE_USER"));
    EXPECT_EQ(m_pGame->GetProfileListOffset(), 2);
    EXPECT_EQ(Entry(1), Name(4));

    // From offset 2 two clicks reach 0, and the third must stop there. Name(2) is the first
    // profile since the deletions.
    ASSERT_TRUE(ClickWidget("arrowup"));
    ASSERT_TRUE(ClickWidget("arrowup"));
    ASSERT_TRUE(ClickWidget("arrowup"));
    EXPECT_EQ(m_pGame->GetProfileListOffset(), 0);
    EXPECT_EQ(Entry(1), Name(2));
}

TEST_F(Screens, AnEntrySelectsItsProfileWhateverTheCaseAndAnEmptyOneMakesANewOne)
{
    ASSERT_TRUE(StartWithScreens());
    AddProfiles(2);
    GameRMS* store = m_pGame->GetRMS();
    ASSERT_TRUE(ClickWidget("CHANGE_USER"));
    ASSERT_EQ(store->GetCurrentProfile(), 1);
    gameflow::UIPopup* list = Popup("Profile");
    ui::UIWidget* first = list->GetWidget("ProfileEntry1");
    // The label is changed to another case of the stored name while profile 1 is current, so the
    // click has to move the selection to 0. The stored spelling coming back afterwards shows that
    // the entry was written again from the store.
    first->SetText("PLAYERA");
    ASSERT_TRUE(ClickWidget("ProfileEntry1"));
    EXPECT_EQ(store->GetCurrentProfile(), 0);
    // The refresh shows the current profile white and the others grey.
    EXPECT_EQ(first->GetText(), Name(0));
    EXPECT_EQ(first->GetTextColor(), ui::PackColor(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(list->GetWidget("ProfileEntry2")->GetTextColor(), ui::PackColor(0.5f, 0.5f, 0.5f, 1.0f));

    // Only two profiles exist, so the third entry is empty, and clicking it acts like asking for a
    // new player.
    ASSERT_TRUE(ClickWidget("ProfileEntry3"));
    EXPECT_TRUE(Shown("CreateProfile"));
    EXPECT_FALSE(Shown("Profile"));
}

// Two players made under one name are both in the list, and each entry
// chooses its own, scrolled or not.
TEST_F(Screens, TwoPlayersOfOneNameCanEachBeChosen)
{
    ASSERT_TRUE(StartWithScreens());
    GameRMS* store = m_pGame->GetRMS();
    for (int made = 0; made < 2; ++made) {
        ASSERT_TRUE(ClickWidget("CHANGE_USER"));
        // With a player made, the list shows first; its button makes another.
        if (made > 0) {
            ASSERT_TRUE(ClickWidget("NewProfile"));
        }
        ASSERT_TRUE(Shown("CreateProfile"));
        ASSERT_TRUE(ClickWidget("NAME"));
        win32::testing::FeedText(m_pWindow->GetHandle(), "Ali");
        ASSERT_TRUE(ClickWidget("OKWidget"));
        // The panel closing on the second pass shows that a name already in use is accepted.
        ASSERT_FALSE(Shown("CreateProfile"));
    }
    ASSERT_EQ(store->GetProfileC(), 2);
    ASSERT_TRUE(ClickWidget("CHANGE_USER"));
    ASSERT_EQ(Entry(1), "Ali");
    ASSERT_EQ(Entry(2), "Ali");

    // The names are equal, so only the store's index and the entries' colours can tell which
    // player was chosen.
    ASSERT_TRUE(ClickWidget("ProfileEntry1"));
    EXPECT_EQ(store->GetCurrentProfile(), 0);
    ASSERT_TRUE(ClickWidget("ProfileEntry2"));
    EXPECT_EQ(store->GetCurrentProfile(), 1);
    gameflow::UIPopup* list = Popup("Profile");
    EXPECT_EQ(list->GetWidget("ProfileEntry2")->GetTextColor(), ui::PackColor(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(list->GetWidget("ProfileEntry1")->GetTextColor(), ui::PackColor(0.5f, 0.5f, 0.5f, 1.0f));

    // Scrolled by one, the first entry shows the second player.
    ASSERT_TRUE(ClickWidget("ProfileEntry1"));
    // Starting from profile 0 gives the last check its meaning: the same entry, clicked after
    // scrolling by one, must now choose index 1 instead of 0.
    ASSERT_EQ(store->GetCurrentProfile(), 0);
    ASSERT_TRUE(ClickWidget("arrowdown"));
    ASSERT_TRUE(ClickWidget("ProfileEntry1"));
    EXPECT_EQ(store->GetCurrentProfile(), 1);
}

}  // namespace
}  // namespace shelltest
