// Typing into the game's window while a frame is busy: a whole burst of keys
// waits in the window layer and one frame takes it. The keys and their
// characters reach the console and the text fields in the order typed, and
// what is typed into the open console reaches nothing else.
#include <gtest/gtest.h>

#include <SDL_scancode.h>

#include <string>

#include "application/game_app.h"
#include "application/window_handler_win32.h"
#include "console/console.h"
#include "font/font_manager.h"
#include "graphics/graphics_util.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "support/app_window.h"
#include "support/test_font.h"
#include "support/typing.h"
#include "support/ui_manager_fixture.h"
#include "ui/ui_widget.h"
#include "win32/testing.h"
#include "win32/windows.h"

namespace {

using scratch::FeedPress;
using scratch::FeedTyping;
using ui::UIWidget;

const char* const FORM = R"(Panel = { Name = 'NewPlayer', Children = {
    { Name = 'Name', Pos = { 0.1, 0.1 }, Size = { 0.5, 0.05 }, CanEdit = 1, Next = 'Place' },
    { Name = 'Place', Pos = { 0.1, 0.2 }, Size = { 0.5, 0.05 }, CanEdit = 1, Text = 'Somewhere' } } })";

class Typing : public uimantest::UIManagerTest {
protected:
    void SetUp() override
    {
        UIManagerTest::SetUp();
        m_pHandler = scratch::OpenAppWindow("TarvikTypingTest", &m_pApp);
        ASSERT_NE(m_pHandler, nullptr);
        FontManager::Instance().AddFont("SmallFont", new testfont::FixedFont("SmallFont", 8, 16));
        ASSERT_FALSE(Console().IsOpen());
        ASSERT_EQ(Console().GetInput(), "");
        Frame();
    }
    void TearDown() override
    {
        // The console is the game's one: it is left closed and empty for the
        // next test.
        input::Keyboard& keyboard = input::Keyboard::Instance();
        if (!Console().IsOpen()) keyboard.OnKeyDown(VK_F11);
        keyboard.OnKeyUp(VK_F11);
        for (size_t i = Console().GetInput().size(); i > 0; --i) {
            keyboard.OnKeyDown(VK_BACK);
            keyboard.OnKeyUp(VK_BACK);
        }
        keyboard.OnKeyDown(VK_F11);
        keyboard.OnKeyUp(VK_F11);
        win32::testing::FeedMouseButton(Hwnd(), 1, false, 0, 0);
        Frame();
        Frame();
        Man().ClearPanels();
        FontManager::Instance().RemoveFont("SmallFont", true);
        scratch::CloseAppWindow(m_pHandler, m_pApp);
        SetScreenSize(800, 600);
        UIManagerTest::TearDown();
    }

    static console::Console& Console() { return console::GetConsole(); }
    HWND Hwnd() { return m_pHandler->GetHandle(); }
    // One frame as the game runs it: every waiting message, the UI, then the
    // devices.
    void Frame()
    {
        m_pHandler->PumpMessages(0.016f);
        Man().Tick(0.016f);
        input::Keyboard::Instance().Tick(0.016f);
        input::Mouse::Instance().Tick(0.016f);
    }
    // A click on a point of the screen, a frame for each step: the field
    // under it gets the caret with its whole text selected.
    void Click(float u, float v)
    {
        const int x = static_cast<int>(u * 800.0f), y = static_cast<int>(v * 600.0f);
        win32::testing::FeedMouseMove(Hwnd(), x, y);
        Frame();
        win32::testing::FeedMouseButton(Hwnd(), 1, true, x, y);
        Frame();
        win32::testing::FeedMouseButton(Hwnd(), 1, false, x, y);
        Frame();
    }

    WindowHandlerWin32* m_pHandler = nullptr;
    GameApp* m_pApp = nullptr;
};

TEST_F(Typing, AConsoleLineTypedInOneFrameRunsWithAllItsCharacters)
{
    FeedPress(Hwnd(), scratch::KEY_F11);
    ASSERT_TRUE(FeedTyping(Hwnd(), "LOG(\"stall test\")"));
    FeedPress(Hwnd(), scratch::KEY_ENTER);
    ASSERT_TRUE(FeedTyping(Hwnd(), "x = 1"));
    Frame();

    ASSERT_TRUE(Console().IsOpen());
    ASSERT_FALSE(Console().GetHistory().empty());
    EXPECT_EQ(Console().GetHistory().back(), "LOG(\"stall test\")");
    EXPECT_TRUE(Logged("MSG_SCRIPT stall test")) << logcap::Text();
    // What came after Enter waits for the next one.
    EXPECT_EQ(Console().GetInput(), "x = 1");
}

TEST_F(Typing, AFieldEditedInOneFrameKeepsTheOrderOfKeysAndCharacters)
{
    ASSERT_NE(Load("form.ui", FORM), nullptr);
    UIWidget* name = Man().GetWidget("Name");
    UIWidget* place = Man().GetWidget("Place");
    Click(0.3f, 0.12f);
    ASSERT_EQ(Man().GetEditText(), &name->GetTextObject());

    ASSERT_TRUE(FeedTyping(Hwnd(), "Ali"));
    FeedPress(Hwnd(), scratch::KEY_BACKSPACE);
    ASSERT_TRUE(FeedTyping(Hwnd(), "x"));
    FeedPress(Hwnd(), scratch::KEY_TAB);
    // The next field's text is selected whole: typing replaces it.
    ASSERT_TRUE(FeedTyping(Hwnd(), "Rome"));
    Frame();

    EXPECT_EQ(name->GetText(), "Alx");
    EXPECT_EQ(place->GetText(), "Rome");
}

TEST_F(Typing, TheOpenConsoleTakesWhatIsTypedUntilItCloses)
{
    ASSERT_NE(Load("form.ui", FORM), nullptr);
    UIWidget* name = Man().GetWidget("Name");
    UIWidget* place = Man().GetWidget("Place");
    Click(0.3f, 0.12f);
    ASSERT_EQ(Man().GetEditText(), &name->GetTextObject());

    // Characters, Backspace, Tab and Enter all go to the console alone.
    FeedPress(Hwnd(), scratch::KEY_F11);
    ASSERT_TRUE(FeedTyping(Hwnd(), "DelayScript(\"loA"));
    FeedPress(Hwnd(), scratch::KEY_BACKSPACE);
    FeedPress(Hwnd(), scratch::KEY_TAB);
    Frame();
    ASSERT_TRUE(Console().IsOpen());
    EXPECT_EQ(Console().GetInput(), "DelayScript(\"lo");
    EXPECT_EQ(name->GetText(), "");
    EXPECT_EQ(Man().GetEditText(), &name->GetTextObject());
    EXPECT_EQ(place->GetText(), "Somewhere");

    FeedPress(Hwnd(), scratch::KEY_ENTER);
    FeedPress(Hwnd(), scratch::KEY_F11);
    // Closed, the console gives the field its keys back.
    ASSERT_TRUE(FeedTyping(Hwnd(), "Ada"));
    Frame();
    EXPECT_FALSE(Console().IsOpen());
    EXPECT_EQ(Console().GetHistory().back(), "DelayScript(\"lo");
    EXPECT_EQ(Console().GetInput(), "");
    EXPECT_EQ(name->GetText(), "Ada");
}

TEST_F(Typing, TheWindowsOwnKeysStillActWhileTheConsoleIsOpen)
{
    FeedPress(Hwnd(), scratch::KEY_F11);
    Frame();
    ASSERT_TRUE(Console().IsOpen());
    // Alt+F4 asks the game to close; without a yes/no box it quits at once.
    win32::testing::FeedKeyDown(Hwnd(), SDL_SCANCODE_LALT);
    win32::testing::FeedKeyDown(Hwnd(), SDL_SCANCODE_F4);
    win32::testing::FeedKeyUp(Hwnd(), SDL_SCANCODE_F4);
    win32::testing::FeedKeyUp(Hwnd(), SDL_SCANCODE_LALT);
    Frame();
    EXPECT_TRUE(m_pHandler->IsQuitting());
}

}  // namespace
