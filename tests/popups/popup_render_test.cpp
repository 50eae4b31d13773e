// A yes/no box over the dimmed screen and the credits screen, drawn on the
// headless device and compared with reference images. Text is drawn in a
// font of solid blocks, so the pictures do not depend on a font renderer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "application/credit_state.h"
#include "application/game_script.h"
#include "gameflow/ui_popup_animations.h"
#include "gameflow/ui_popup_manager.h"
#include "input/mouse.h"
#include "popup_fixture.h"
#include "support/pictures.h"
#include "support/ui_image_fixture.h"

namespace {

namespace fs = std::filesystem;

// Draws popups and the credits screen at 240 by 160 and checks the pixels read back, then checks
// what window events do with popups. PopupPictures writes images, panels and animations to files
// and loads them into the UI and popup managers. At and ExpectLooksLike read the pixels of the
// last DrawUI, so a draw must come first. WindowPopups builds on it without animations and checks
// widget state instead of pictures. The managers outlive a test, so SetUp and TearDown clear them.
const uint32_t W = 240;
const uint32_t H = 160;

class PopupPictures : public uitest::UIImageTest {
protected:
    void SetUp() override
    {
        UIImageTest::SetUp();
        StartDevice(W, H);
        SetScreenSize(W, H);
        ui::GetUIMan().ClearPanels();
        gameflow::UIPopupManager::Instance().Clear();
        fs::create_directories("popren");
        testfiles::WriteSolidPng("popren/game.png", 4, 4, 0xFF3060C0);
        // Colours are alpha, red, green, blue: this is black at alpha 0x80, which takes away about
        // half of what lies behind it.
        testfiles::WriteSolidPng("popren/dim.png", 4, 4, 0x80000000);
        testfiles::WriteSolidPng("popren/box.png", 4, 4, 0xFF808080);
        testfiles::WriteSolidPng("popren/yes.png", 4, 4, 0xFF20A020);
        testfiles::WriteSolidPng("popren/no.png", 4, 4, 0xFFA02020);
        ASSERT_NE(uitest::AddBlockFont("popren", "popfont"), nullptr);
        // In starts one screen height above the resting place and reaches it in 0.3 seconds. The
        // times passed to Frames depend on this duration.
        testfiles::WriteText("popren/anim.lua",
                             "StartAnimations = { 'In' }\nEndAnimations = { 'Out' }\n"
                             "In = { { From = { 0, -1 }, To = { 0, 0 }, Duration = 0.3 } }\n"
                             "Out = { { To = { 0, 1 }, Duration = 0.3 } }\n");
        gameflow::UIPopupAnimations::Instance().Load("popren/anim.lua");
    }
    void TearDown() override
    {
        gameflow::UIPopupManager::Instance().Clear();
        ui::GetUIMan().ClearPanels();
        FontManager::Instance().RemoveFont("popfont", true);
        UIImageTest::TearDown();
    }

    // The UI's panels drawn over a black frame and read back.
    void DrawUI()
    {
        BeginClearedFrame(uitest::CLEAR);
        ui::GetUIMan().Render();
        EndAndRead();
        // The checks below work with W and H, so a frame of another size would be read at wrong
        // places.
        ASSERT_EQ(m_W, W);
        ASSERT_EQ(m_H, H);
    }
    static void Frames(float seconds)
    {
        // Small steps, as frames would come, instead of one jump: Frames(0.15f) ticks three times,
        // at t = 0, 0.05 and 0.1.
        for (float t = 0.0f; t < seconds; t += 0.05f) ui::GetUIMan().Tick(0.05f);
    }
    // Compares the drawn frame with the reference image, each channel within 1.
    void ExpectLooksLike(const std::string& name)
    {
        pictures::ExpectMatchesReference(pictures::Picture{static_cast<int>(W), static_cast<int>(H), m_Pixels},
                                         std::string(TARVIK_TEST_DIR) + "/reference/" + name,
                                         pictures::Tolerance{1, 0.0});
    }
    // Takes fractions of the screen: At(0.1f, 0.1f) is pixel (24, 16). The colour comes back
    // without its alpha.
    uint32_t At(float x, float y) const { return Pixel(static_cast<int>(x * W), static_cast<int>(y * H)); }
    // The game's screen, the yes/no box and the dimming behind it, all
    // loaded; the box not shown yet.
    void LoadTheQuestion()
    {
        testfiles::WriteText("popren/game.ui",
                             "Panel = { Name = 'Game', Pos = { 0, 0 }, Size = { 1, 1 }, "
                             "MouseOff = 'popren/game.png' }");
        testfiles::WriteText("popren/dim.ui",
                             "Panel = { Name = 'Dim', Pos = { 0, 0 }, Size = { 1, 1 }, "
                             "MouseOff = 'popren/dim.png' }");
        // The box covers 0.2 to 0.8 across and 0.25 to 0.75 down; Yes covers 0.25 to 0.45 and 0.55
        // to 0.675. The tests take their points from these numbers, so move both together.
        testfiles::WriteText(
            "popren/yesno.ui",
            "Panel = { Name = 'Yesno', Pos = { 0, 0 }, Size = { 1, 1 }, Children = {"
            "{ Name = 'Box', Pos = { 0.2, 0.25 }, Size = { 0.6, 0.5 }, MouseOff = 'popren/box.png' },"
            "{ Name = 'YesNoText', Pos = { 0.25, 0.3 }, Size = { 0.5, 0.1 }, Font = 'popfont' },"
            "{ Name = 'YesWidget', Pos = { 0.25, 0.55 }, Size = { 0.2, 0.125 }, MouseOff = 'popren/yes.png', "
            "Font = 'popfont' },"
            "{ Name = 'NoWidget', Pos = { 0.55, 0.55 }, Size = { 0.2, 0.125 }, MouseOff = 'popren/no.png', "
            "Font = 'popfont' } } }");
        ASSERT_NE(ui::GetUIMan().AddPanel("popren/game.ui"), nullptr);
        gameflow::UIPopupManager& popups = gameflow::UIPopupManager::Instance();
        popups.AddPopup("popren/yesno.ui", "");
        popups.SetBackground("popren/dim.ui");
        ASSERT_NE(popups.GetBackground(), nullptr);
    }
};

TEST_F(PopupPictures, AYesNoBoxOverTheDimmedScreen)
{
    // An ASSERT in a helper returns from the helper alone; without this wrapper the test would go
    // on with panels that failed to load.
    ASSERT_NO_FATAL_FAILURE(LoadTheQuestion());
    gameflow::UIPopupManager& popups = gameflow::UIPopupManager::Instance();

    // The screen alone first.
    DrawUI();
    EXPECT_EQ(At(0.1f, 0.1f), 0x3060C0u);

    ASSERT_TRUE(popups.ShowYesNo("QUIT", gameflow::AnswerCallback(), gameflow::AnswerCallback(), false, "Y", "NO"));
    // Half way in, the box is still above its place and the screen half dimmed.
    Frames(0.15f);
    DrawUI();
    // Pixel (120, 112) is plain box once the box rests, above its lower edge at 0.75 and below the
    // buttons, which end at 0.675. Another colour means the box has not arrived.
    EXPECT_NE(At(0.5f, 0.7f), 0x808080u);

    Frames(1.0f);
    DrawUI();
    // The screen behind, dimmed by half.
    const uint32_t dimmed = At(0.1f, 0.1f);
    // Alpha 128 of 255 leaves 127/255 of each channel: 0x30 is 48 and becomes 23.9, so 0x18 within
    // 1. 0x60 and 0xC0 become 47.8 and 95.6.
    EXPECT_NEAR(static_cast<int>(dimmed >> 16), 0x18, 1);
    EXPECT_NEAR(static_cast<int>((dimmed >> 8) & 0xFF), 0x30, 1);
    EXPECT_NEAR(static_cast<int>(dimmed & 0xFF), 0x60, 1);
    ExpectLooksLike("yesno_dimmed.bmp");

    // Shown at once it looks the same.
    popups.HideAll(false, gameflow::PopupCallback());
    ASSERT_TRUE(popups.ShowYesNo("QUIT", gameflow::AnswerCallback(), gameflow::AnswerCallback(), true, "Y", "NO"));
    DrawUI();
    ExpectLooksLike("yesno_dimmed.bmp");
}

// A panel the game loads and brings forward while the question shows (the
// level editor's picker, say) goes beneath the dimming: the box is drawn
// over it as before, and a click on Yes is the box's.
TEST_F(PopupPictures, APanelComingForwardUnderTheQuestionStaysBeneathIt)
{
    ASSERT_NO_FATAL_FAILURE(LoadTheQuestion());
    // The picker covers 0.22 to 0.78 by 0.3 to 0.7, wholly inside the opaque box. Beneath it no
    // yellow shows, so the first test's reference image still fits.
    testfiles::WriteSolidPng("popren/picker.png", 4, 4, 0xFFE0E020);
    // Inside the box, over both buttons, and taking every click it covers.
    testfiles::WriteText("popren/picker.ui",
                         "Panel = { Name = 'Picker', Pos = { 0.22, 0.3 }, Size = { 0.56, 0.4 }, BlockAll = true, "
                         "MouseOff = 'popren/picker.png' }");
    gameflow::UIPopupManager& popups = gameflow::UIPopupManager::Instance();
    popuptest::Answers answers;
    ASSERT_TRUE(popups.ShowYesNo("QUIT", answers.YesCallback(), answers.NoCallback(), true, "Y", "NO"));
    ui::UIManager& manager = ui::GetUIMan();
    ui::UIWidget* picker = manager.AddPanel("popren/picker.ui");
    ASSERT_NE(picker, nullptr);
    manager.PushPanelToFront(picker);
    DrawUI();
    ExpectLooksLike("yesno_dimmed.bmp");

    input::MouseButton button;
    button.index = 0;
    button.down = true;
    // This point lies on Yes and on the picker too. Were the picker above the box, it would take
    // the click and no answer would be recorded.
    const math::Vec2 yes(0.35f, 0.6f);
    manager.OnButtonDown(&button, &yes);
    button.down = false;
    manager.OnButtonUp(&button, &yes);
    EXPECT_EQ(answers.said, (popuptest::Lines{"yes 14 YesWidget"}));
}

TEST_F(PopupPictures, TheCreditsScreenScrolling)
{
    const fs::path home = fs::current_path();
    fs::create_directories("popren/credits/ui");
    fs::create_directories("popren/credits/scripts");
    // The credits files go by relative names, so this folder must be the current one while
    // CreditState is built and entered.
    fs::current_path("popren/credits");
    std::string rows;
    // One widget for each row, named Credits0, Credits1 and so on. They start at y = 1, the lower
    // edge of the screen, out of sight until the scrolling lifts them.
    for (int k = 0; k < CreditState::ROW_COUNT; ++k)
        rows += "{ Name = 'Credits" + std::to_string(k) +
                "', Pos = { 0, 1 }, Size = { 1, 0.05 }, Font = 'popfont', HJust = 'center' },";
    testfiles::WriteText("ui/credits.ui", "Panel = { Name = 'Credits', Pos = { 0, 0 }, Size = { 1, 1 }, Children = { " +
                                              rows + "{ Name = 'ReturnWidget' } } }");
    testfiles::WriteText("scripts/credits.lua",
                         "CREDITS = { '*tarvik', '', '*Programming', 'The tarvik developers', '', '*Thanks', "
                         "'Everyone who played' }");
    std::unique_ptr<CreditState> credits(new CreditState(nullptr));
    fs::current_path(home);
    // The lambda returns to home before the result is checked, because a failed ASSERT leaves the
    // test and later tests would run in the credits folder.
    ASSERT_TRUE([&] {
        fs::current_path("popren/credits");
        const bool entered = credits->OnEnter();
        fs::current_path(home);
        return entered;
    }());
    // Two seconds in fixed steps, so the rows stand at the same height in each run.
    for (int i = 0; i < 40; ++i) credits->Tick(0.05f);
    DrawUI();
    ExpectLooksLike("credits.bmp");
    credits->OnExit();
}

// What the window asks of the popups.
class WindowPopups : public PopupPictures {
protected:
    void SetUp() override
    {
        PopupPictures::SetUp();
        // Replaces the animations the base SetUp loaded. No file of this name is written here, so
        // popups open and close at once and visibility can be checked without running frames.
        gameflow::UIPopupAnimations::Instance().Load("popren/no_animations.lua");
    }
    void TearDown() override
    {
        // One test sets 1024 by 768; putting the size back here works even when an assertion ended
        // that test early.
        SetScreenSize(W, H);
        PopupPictures::TearDown();
    }
};

TEST_F(WindowPopups, ClosingTheWindowAsksTheYesNoBoxAndYesQuits)
{
    testfiles::WriteText("popren/yesno.ui",
                         "Panel = { Name = 'Yesno', Children = { { Name = 'YesNoText' }, "
                         "{ Name = 'YesWidget' }, { Name = 'NoWidget' } } }");
    gameflow::UIPopup* box = gameflow::UIPopupManager::Instance().AddPopup("popren/yesno.ui", "");
    m_pHandler->WindowProc(m_pHandler->GetHandle(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(box->IsPanelVisible());
    EXPECT_EQ(box->GetWidget("YesNoText")->GetText(), "QUIT_YESNO");
    EXPECT_FALSE(m_pHandler->IsQuitting());

    box->GetWidget("NoWidget")->FireEvent(ui::WE_LMB_RELEASE);
    EXPECT_FALSE(box->IsPanelVisible());
    EXPECT_FALSE(m_pHandler->IsQuitting());

    m_pHandler->WindowProc(m_pHandler->GetHandle(), WM_CLOSE, 0, 0);
    box->GetWidget("YesWidget")->FireEvent(ui::WE_LMB_RELEASE);
    EXPECT_TRUE(m_pHandler->IsQuitting());
}

TEST_F(WindowPopups, ClosingTheWindowWithoutAYesNoBoxQuitsAtOnce)
{
    // SetUp cleared the popups and none is added, so nothing can ask. The close must still quit,
    // or the window could not be closed.
    m_pHandler->WindowProc(m_pHandler->GetHandle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(devicetest::Logged("No valid yes/no box created!"));
    EXPECT_TRUE(m_pHandler->IsQuitting());
}

TEST_F(WindowPopups, AWindowTooBigForTheDesktopShowsThePrompt)
{
    testfiles::WriteText("popren/prompt.ui",
                         "Panel = { Name = 'Prompt', Children = { { Name = 'namebox' }, "
                         "{ Name = 'messagebox' }, { Name = 'btn_ok' } } }");
    gameflow::UIPopup* prompt = gameflow::UIPopupManager::Instance().AddPopup("popren/prompt.ui", "");
    SetScreenSize(1024, 768);
    // The switch is refused with false and the prompt says why, in string keys that depend on no
    // translation.
    EXPECT_FALSE(script::WindowedMode());
    ASSERT_TRUE(prompt->IsPanelVisible());
    EXPECT_EQ(prompt->GetWidget("namebox")->GetText(), "RESOLUTION_TOO_SMALL");
    EXPECT_EQ(prompt->GetWidget("messagebox")->GetText(), "RESOLUTION_TOO_SMALL_TXT");
    EXPECT_EQ(prompt->GetWidget("btn_ok")->GetText(), "OK_TXT");
    prompt->GetWidget("btn_ok")->FireEvent(ui::WE_LMB_RELEASE);
    EXPECT_FALSE(prompt->IsPanelVisible());
}

}  // namespace
