// A person's play-through of the sample game, headless, through the window's
// input only: the pointer moved to where a button is drawn and clicked, text
// typed, every popup opened and left again, the credits visited, a player
// made, the game quit with its Quit button; checked by what shows on the
// screen, the save left behind and the log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "application/game_rms.h"
#include "application/window_handler.h"
#include "gameflow/game_flow_manager.h"
#include "graphics/graphics_util.h"
#include "lang/tables/swear_filter.h"
#include "sample_host.h"
#include "support/game_scratch.h"
#include "support/scratch.h"
#include "support/screenshots.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"
#include "util/log.h"
#include "win32/testing.h"
#include "win32/windows.h"

namespace {

namespace fs = std::filesystem;

const uint32_t WIDTH = 320;
const uint32_t HEIGHT = 240;

class PlayThrough : public scratch::Test {
protected:
    void SetUp() override
    {
        scratch::Test::SetUp();
        m_Home = fs::current_path();
        m_Dir = fs::absolute(m_Dir).string();
        fs::create_directories(m_Dir + "/save");
        fs::create_directories(m_Dir + "/frames");
        setenv("XDG_DATA_HOME", (m_Dir + "/save").c_str(), 1);
        setenv("LANGUAGE", "en", 1);
        win32::testing::Reset();
        win32::testing::SetMessageBoxHook([](HWND, const std::string&, const std::string&, UINT) { return IDOK; });
        // One log a process: the game of an earlier test may have left it
        // open on its own file.
        util::Log::Instance().Close();
    }
    void TearDown() override
    {
        m_pHost.reset();
        util::Log::Instance().Close();
        fs::current_path(m_Home);
        win32::testing::Reset();
        scratch::Test::TearDown();
    }

    // Starts the sample from its data folder, as the README does, and waits
    // for the main menu.
    void StartGame()
    {
        fs::current_path(scratch::SampleGameFolder(m_Dir) + "/data");
        sample::HostOptions options;
        options.width = WIDTH;
        options.height = HEIGHT;
        options.fixedStep = 1.0f / 60.0f;
        options.logFile = m_Dir + "/samplegame.log";
        m_pHost.reset(new sample::SampleHost(options));
        ASSERT_TRUE(m_pHost->Start());
        ASSERT_TRUE(Settle());
        ASSERT_EQ(Shown(), std::vector<std::string>{"MainMenu"});
        // The player's first click into the window, on nothing: the screen
        // holds still for a moment after the window gains the focus.
        const HWND window = m_pHost->GetWindow();
        win32::testing::FeedMouseMove(window, 2, HEIGHT - 2);
        win32::testing::FeedMouseButton(window, 1, true, 2, HEIGHT - 2);
        win32::testing::FeedMouseButton(window, 1, false, 2, HEIGHT - 2);
        for (int frame = 0; frame < 60 && !gameflow::GameFlowManager::Instance().IsActive(); ++frame)
            ASSERT_TRUE(m_pHost->Frame());
        ASSERT_TRUE(m_pHost->Frame());
    }

    // Frames until nothing moves any more; false when the game ended or
    // that takes more than four seconds.
    bool Settle()
    {
        for (int frame = 0; frame < 240; ++frame) {
            if (sample::SampleHost::IsSettled()) return true;
            if (!m_pHost->Frame()) return false;
        }
        return false;
    }

    // The visible panels, back to front.
    static std::vector<std::string> Shown()
    {
        std::vector<std::string> names;
        for (const ui::UIWidget* panel : ui::GetUIMan().GetPanels())
            if (panel && panel->IsVisible()) names.push_back(panel->GetName());
        return names;
    }
    static bool IsShown(const std::string& name)
    {
        for (const std::string& shown : Shown())
            if (shown == name) return true;
        return false;
    }
    static std::string Front()
    {
        const std::vector<std::string> names = Shown();
        return names.empty() ? std::string() : names.back();
    }
    static ui::UIWidget* Panel(const std::string& name)
    {
        for (ui::UIWidget* panel : ui::GetUIMan().GetPanels())
            if (panel && panel->GetName() == name) return panel;
        return nullptr;
    }

    // Where the widget is drawn on the frontmost visible panel that has it,
    // in window pixels; false when no visible panel draws it.
    static bool WhereDrawn(const std::string& name, int& x, int& y)
    {
        const std::vector<ui::UIWidget*>& panels = ui::GetUIMan().GetPanels();
        for (auto it = panels.rbegin(); it != panels.rend(); ++it) {
            if (!*it || !(*it)->IsVisible()) continue;
            const ui::UIWidget* widget = (*it)->GetWidgetByName(name);
            if (!widget || !widget->IsVisible()) continue;
            const math::Vec2 at = widget->GetPosition() + widget->GetSize() * 0.5f;
            x = static_cast<int>(at.x * static_cast<float>(WIDTH));
            y = static_cast<int>(at.y * static_cast<float>(HEIGHT));
            return true;
        }
        return false;
    }

    // The pointer moves onto the button, the left button goes down and up,
    // a frame each; then the screen settles. False when the game ended on
    // the way.
    bool Click(const std::string& name) { return Press(name) && Settle(); }
    // The same without waiting for the screen to settle.
    bool Press(const std::string& name)
    {
        int x = 0, y = 0;
        if (!WhereDrawn(name, x, y)) {
            ADD_FAILURE() << "no button " << name << " on the screen";
            return false;
        }
        const HWND window = m_pHost->GetWindow();
        win32::testing::FeedMouseMove(window, x, y);
        if (!m_pHost->Frame()) return false;
        win32::testing::FeedMouseButton(window, 1, true, x, y);
        if (!m_pHost->Frame()) return false;
        win32::testing::FeedMouseButton(window, 1, false, x, y);
        return m_pHost->Frame();
    }

    // The screen of the next frames, one picture each, taken while `panel`
    // moves; every picture differs from the one before it. The first
    // picture is of the frame the click was made in.
    void ExpectEveryFrameMoves(const std::string& panel, const std::string& what)
    {
        ui::UIWidget* moving = Panel(panel);
        ASSERT_NE(moving, nullptr) << what;
        std::vector<shots::Picture> frames;
        std::vector<float> heights;
        for (int frame = 0; frame < 60 && moving->HasMovers(); ++frame) {
            const std::string name = m_Dir + "/frames/" + what + std::to_string(frame);
            Graphics::Instance()->RequestScreenshot(name, false);
            heights.push_back(moving->GetPosition().y);
            ASSERT_TRUE(m_pHost->Frame());
            frames.push_back(shots::ReadBmp(name + ".bmp"));
        }
        ASSERT_GE(frames.size(), 5u) << what << ": the popup moved for too few frames";
        // The panel stands still at most for the frame its move starts in,
        // and once it has arrived (the hide waits for the dimming's fade).
        const float end = heights.back();
        int still = 0;
        for (size_t i = 1; i < frames.size(); ++i) {
            EXPECT_TRUE(frames[i].rgb != frames[i - 1].rgb)
                << what << ": frame " << i << " shows what frame " << i - 1 << " showed";
            if (heights[i] == heights[i - 1] && heights[i] != end) ++still;
        }
        EXPECT_LE(still, 1) << what << ": the panel stood still on its way";
    }

    fs::path m_Home;
    std::unique_ptr<sample::SampleHost> m_pHost;
};

TEST_F(PlayThrough, EveryPopupOpensAndClosesAndTheGameQuitsFromItsMenu)
{
    ASSERT_NO_FATAL_FAILURE(StartGame());

    // The settings slide in from above, a new picture every frame, and
    // rest on the whole screen over the dimming.
    ASSERT_TRUE(Press("SETTINGS"));
    ASSERT_NO_FATAL_FAILURE(ExpectEveryFrameMoves("Settings", "settings_in"));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Shown(), (std::vector<std::string>{"MainMenu", "PopupBackground", "Settings"}));
    EXPECT_FLOAT_EQ(Panel("Settings")->GetPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(Panel("Settings")->GetPosition().y, 0.0f);

    // The language popup over the settings: choosing English keeps it,
    // Back leaves it, and the settings take clicks again.
    ASSERT_TRUE(Click("Language"));
    EXPECT_EQ(Front(), "Language");
    EXPECT_TRUE(IsShown("Settings"));
    ASSERT_TRUE(Click("english"));
    EXPECT_EQ(Front(), "Language");
    ASSERT_TRUE(Click("Back"));
    EXPECT_FALSE(IsShown("Language"));
    EXPECT_EQ(Front(), "Settings");

    // Resume: the settings leave upwards, moving every frame, and are gone.
    ASSERT_TRUE(Press("Resume"));
    ASSERT_NO_FATAL_FAILURE(ExpectEveryFrameMoves("Settings", "settings_out"));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Shown(), std::vector<std::string>{"MainMenu"});

    // The credits from the settings, their rows centred on the screen, and
    // back to the settings over the menu.
    ASSERT_TRUE(Click("SETTINGS"));
    ASSERT_TRUE(Click("Credits"));
    EXPECT_EQ(Shown(), std::vector<std::string>{"Credits"});
    const ui::UIWidget* row = Panel("Credits")->GetWidgetByName("Credits3");
    ASSERT_NE(row, nullptr);
    EXPECT_FLOAT_EQ(row->GetPosition().x + row->GetSize().x * 0.5f, 0.5f) << "the credits stand off the middle";
    ASSERT_TRUE(Click("ReturnWidget"));
    EXPECT_EQ(Front(), "Settings");
    EXPECT_TRUE(IsShown("MainMenu"));
    ASSERT_TRUE(Click("Resume"));
    EXPECT_EQ(Shown(), std::vector<std::string>{"MainMenu"});

    // No player yet: changing the player asks for a name, Cancel cannot
    // leave that, a typed name can.
    ASSERT_TRUE(Click("CHANGE_USER"));
    EXPECT_EQ(Front(), "CreateProfile");
    ASSERT_TRUE(Click("CancelButton"));
    EXPECT_EQ(Front(), "CreateProfile");
    ASSERT_TRUE(Click("NAME"));
    win32::testing::FeedText(m_pHost->GetWindow(), "Ada");
    ASSERT_TRUE(Click("OKWidget"));
    EXPECT_EQ(Shown(), std::vector<std::string>{"MainMenu"});

    // The players: the list shows Ada; New player opens the name popup in
    // its place and Cancel leaves it now that a player exists.
    ASSERT_TRUE(Click("CHANGE_USER"));
    EXPECT_EQ(Front(), "Profile");
    EXPECT_EQ(Panel("Profile")->GetWidgetByName("ProfileEntry1")->GetText(), "Ada");
    ASSERT_TRUE(Click("NewProfile"));
    EXPECT_EQ(Front(), "CreateProfile");
    EXPECT_FALSE(IsShown("Profile"));
    ASSERT_TRUE(Click("CancelButton"));
    EXPECT_EQ(Shown(), std::vector<std::string>{"MainMenu"});

    // Deleting asks first; No keeps the player and the list.
    ASSERT_TRUE(Click("CHANGE_USER"));
    ASSERT_TRUE(Click("DeleteProfile"));
    EXPECT_EQ(Front(), "Yesno");
    ASSERT_TRUE(Click("NoWidget"));
    EXPECT_FALSE(IsShown("Yesno"));
    EXPECT_EQ(Front(), "Profile");
    EXPECT_EQ(Panel("Profile")->GetWidgetByName("ProfileEntry1")->GetText(), "Ada");
    ASSERT_TRUE(Click("OkBtn"));
    EXPECT_EQ(Shown(), std::vector<std::string>{"MainMenu"});

    // The new-player button of the menu, left with Cancel.
    ASSERT_TRUE(Click("HIGHSCORE"));
    EXPECT_EQ(Front(), "CreateProfile");
    ASSERT_TRUE(Click("CancelButton"));
    EXPECT_EQ(Shown(), std::vector<std::string>{"MainMenu"});

    // Quit asks; No stays, Yes ends the game.
    ASSERT_TRUE(Click("QUIT_GAME"));
    EXPECT_EQ(Front(), "Yesno");
    ASSERT_TRUE(Click("NoWidget"));
    EXPECT_EQ(Shown(), std::vector<std::string>{"MainMenu"});
    ASSERT_TRUE(Click("QUIT_GAME"));
    EXPECT_FALSE(Click("YesWidget")) << "the game did not end";
    m_pHost->Finish();
    m_pHost.reset();

    const std::vector<uint8_t> save = ReadBytes(m_Dir + "/save/Fennlow/samplegame.sav");
    ASSERT_EQ(save.size(), GameRMS::IMAGE_SIZE);
    EXPECT_EQ(save[GameRMS::OFFSET_PROFILE_COUNT], 1u);
    EXPECT_NE(std::string(save.begin(), save.end()).find("Ada"), std::string::npos);

    // A normal run logs no failed draw, no missing file and no failed load.
    std::ifstream logFile(m_Dir + "/samplegame.log");
    const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(log.empty());
    for (const char* line : {"Unable to draw array", "Unable to load file ui_img/", "Failed to load script file",
                             "Error loading", "Attempt to cache invalid"})
        EXPECT_EQ(log.find(line), std::string::npos) << "the log says: " << line << "\n" << log;
}

// A player's name typed with letters of the window's code page beyond
// Latin-1, and the location the popup fills in clicked (which selects it),
// cleared with Backspace and typed anew: both are kept as typed, and after a
// restart the name loads back the same and shows with no glyph missing.
TEST_F(PlayThrough, ATypedNameAndAnEditedLocationAreKeptAsTypedOverARestart)
{
    const std::string name = "Zo\u00eb \u20ac\u2122";  // "Zoë €™" in UTF-8
    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_TRUE(Click("CHANGE_USER"));
    ASSERT_EQ(Front(), "CreateProfile");
    const HWND window = m_pHost->GetWindow();
    ASSERT_TRUE(Click("NAME"));
    win32::testing::FeedText(window, name.c_str());
    ASSERT_TRUE(Click("LOC"));
    const ui::UIWidget* location = Panel("CreateProfile")->GetWidgetByName("LOC");
    ASSERT_EQ(location->GetText(), "Somewhere");
    const int BACKSPACE = 42;  // the key's scancode
    for (int i = 0; i < 3; ++i) {
        win32::testing::FeedKeyDown(window, BACKSPACE);
        win32::testing::FeedKeyUp(window, BACKSPACE);
        ASSERT_TRUE(m_pHost->Frame());
    }
    EXPECT_EQ(location->GetText(), "");
    win32::testing::FeedText(window, "Tartu");
    ASSERT_TRUE(m_pHost->Frame());
    EXPECT_EQ(location->GetText(), "Tartu");
    ASSERT_TRUE(Click("OKWidget"));
    EXPECT_EQ(Shown(), std::vector<std::string>{"MainMenu"});
    EXPECT_EQ(GetRMS()->GetName(), name);
    EXPECT_EQ(GetRMS()->GetLocation(), "Tartu");
    ASSERT_TRUE(Click("QUIT_GAME"));
    EXPECT_FALSE(Click("YesWidget")) << "the game did not end";
    m_pHost->Finish();
    m_pHost.reset();
    // A new start, as after the program ended: the window layer as fresh.
    util::Log::Instance().Close();
    win32::testing::Reset();
    win32::testing::SetMessageBoxHook([](HWND, const std::string&, const std::string&, UINT) { return IDOK; });

    ASSERT_NO_FATAL_FAILURE(StartGame());
    EXPECT_EQ(GetRMS()->GetName(), name);
    EXPECT_EQ(GetRMS()->GetLocation(), "Tartu");
    ASSERT_TRUE(Click("CHANGE_USER"));
    EXPECT_EQ(Panel("Profile")->GetWidgetByName("ProfileEntry1")->GetText(), name);
    m_pHost->Finish();
    m_pHost.reset();
    std::ifstream logFile(m_Dir + "/samplegame.log");
    const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find("Unable to find support for glyph"), std::string::npos) << log;
}

// The swear-word list the sample ships is read by the filter (which a load
// adds to, so a game run before in this process changes nothing).
TEST(SampleData, TheSwearWordListReplacesItsWords)
{
    lang::SwearFilter& filter = lang::SwearFilter::Instance();
    ASSERT_TRUE(filter.Load(std::string(TARVIK_SOURCE_DIR) + "/examples/samplegame/data/scripts/swear.lua"));
    std::string filtered;
    filter.Filter(std::string("darn it, HECK"), filtered);
    EXPECT_EQ(filtered, "**** it, ****");
}

}  // namespace
