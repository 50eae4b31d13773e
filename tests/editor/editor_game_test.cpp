// The level editor in the running sample game: opened with F2 over the main
// menu, a decal picked from the picker and placed with the mouse, the level
// saved with F9 and loaded back with F10, all through injected input.
#include <gtest/gtest.h>

#include <SDL_scancode.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "background/bg_decal.h"
#include "background/bg_editor.h"
#include "background/bg_effect_elements.h"
#include "background/element_brush.h"
#include "background/bg_scene.h"
#include "console/console.h"
#include "editor/editor_main.h"
#include "editor/sprite_selection_panel.h"
#include "editor/sprite_set_panel.h"
#include "gameflow/game_flow_manager.h"
#include "graphics/dx8_graphics.h"
#include "gameflow/ui_popup_manager.h"
#include "gameflow/ui_state.h"
#include "input/keyboard.h"
#include "sample_host.h"
#include "support/game_scratch.h"
#include "support/screenshots.h"
#include "support/typing.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"
#include "util/log.h"
#include "vfx/softbody.h"
#include "win32/dialogs.h"
#include "win32/testing.h"
#include "win32/windows.h"

namespace {

namespace fs = std::filesystem;

const uint32_t WIDTH = 320;
const uint32_t HEIGHT = 240;

using shots::ExpectLooksLike;

std::string g_SavePath;
bool AnswerDialogs(const win32::FileDialogRequest&, std::string& chosen)
{
    chosen = g_SavePath;
    return true;
}

class EditorInGame : public scratch::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        g_SavePath = m_Dir + "/level.lua";
        win32::SetFileDialogHook(AnswerDialogs);
    }
    void TearDown() override
    {
        win32::SetFileDialogHook(nullptr);
        GameTest::TearDown();
    }

    // The game on a copy of the sample's data in the test's folder: the
    // editor writes its snapshots beside the data. The copy holds only what
    // the checkout tracks, so a level a user saved into the sample's data
    // (over the main menu's scene, say) or the editor's snapshots there are
    // not the test's.
    sample::HostOptions OnACopyOfTheData()
    {
        fs::current_path(scratch::SampleGameFolder(m_Dir) + "/data");
        sample::HostOptions options;
        options.width = WIDTH;
        options.height = HEIGHT;
        options.fixedStep = 1.0f / 60.0f;
        options.logFile = m_Dir + "/samplegame.log";
        return options;
    }

    // Starts the game, lets its first screen settle and opens the level
    // editor over that screen's scene; null where any step fails.
    background::BGEditor* StartWithTheEditor(sample::SampleHost& host)
    {
        if (!host.Start()) return nullptr;
        for (int frame = 0; frame < 240 && !sample::SampleHost::IsSettled(); ++frame)
            if (!host.Frame()) return nullptr;
        background::BGScene* scene = Scene();
        if (!scene) return nullptr;
        Press(host, SDL_SCANCODE_F2);
        return scene->GetEditor();
    }

    void Frames(sample::SampleHost& host, int count)
    {
        for (int i = 0; i < count; ++i) ASSERT_TRUE(host.Frame());
    }
    // Frames until the game flow ticks its screen again: a click gives the
    // window the focus, and the flow waits a moment after every focus gain.
    void Settle(sample::SampleHost& host)
    {
        for (int i = 0; i < 60 && !gameflow::GameFlowManager::Instance().IsActive(); ++i) ASSERT_TRUE(host.Frame());
        Frames(host, 2);
    }
    void Press(sample::SampleHost& host, int scancode)
    {
        win32::testing::FeedKeyDown(host.GetWindow(), scancode);
        Frames(host, 1);
        win32::testing::FeedKeyUp(host.GetWindow(), scancode);
        Settle(host);
    }
    void ClickAt(sample::SampleHost& host, const math::Vec2& at)
    {
        const int x = static_cast<int>(at.x * WIDTH);
        const int y = static_cast<int>(at.y * HEIGHT);
        win32::testing::FeedMouseMove(host.GetWindow(), x, y);
        Frames(host, 2);
        win32::testing::FeedMouseButton(host.GetWindow(), 1, true, x, y);
        Frames(host, 1);
        win32::testing::FeedMouseButton(host.GetWindow(), 1, false, x, y);
        Settle(host);
    }
    void ClickRight(sample::SampleHost& host, const math::Vec2& at)
    {
        const int x = static_cast<int>(at.x * WIDTH);
        const int y = static_cast<int>(at.y * HEIGHT);
        win32::testing::FeedMouseMove(host.GetWindow(), x, y);
        Frames(host, 2);
        win32::testing::FeedMouseButton(host.GetWindow(), 3, true, x, y);
        Frames(host, 1);
        win32::testing::FeedMouseButton(host.GetWindow(), 3, false, x, y);
        Settle(host);
    }
    // The picture of the next frames' screen.
    shots::Picture Shot(sample::SampleHost& host, const std::string& name)
    {
        const std::string shot = m_Dir + "/shots/" + name;
        Graphics::Instance()->RequestScreenshot(shot, false);
        for (int i = 0; i < 2; ++i) EXPECT_TRUE(host.Frame());
        return shots::ReadBmp(shot + ".bmp");
    }
    static background::BGScene* Scene()
    {
        auto* state = dynamic_cast<gameflow::UIState*>(gameflow::GameFlowManager::Instance().GetCurrentState());
        return state ? &state->GetScene() : nullptr;
    }
    static int ElementsOf(const background::BGScene& scene, const std::string& image)
    {
        int count = 0;
        for (const auto* list : {&scene.GetFrontElements(), &scene.GetBackElements()})
            for (const background::BGElement* element : *list)
                if (element->GetFileName() == image) ++count;
        return count;
    }
};

TEST_F(EditorInGame, PlacesADecalSavesTheLevelAndLoadsItBack)
{
    const sample::HostOptions options = OnACopyOfTheData();
    sample::SampleHost host(options);
    ASSERT_TRUE(host.Start());
    std::srand(1);
    for (int frame = 0; frame < 240 && !sample::SampleHost::IsSettled(); ++frame) ASSERT_TRUE(host.Frame());
    ASSERT_TRUE(sample::SampleHost::IsSettled());
    background::BGScene* scene = Scene();
    ASSERT_NE(nullptr, scene);

    Press(host, SDL_SCANCODE_F2);
    background::BGEditor* editor = scene->GetEditor();
    ASSERT_NE(nullptr, editor);
    EXPECT_TRUE(fs::exists("autosave/auto_000"));
    Press(host, SDL_SCANCODE_1);
    ASSERT_TRUE(editor->IsPanelVisible());
    auto* panel = static_cast<editor::SpriteSetPanel*>(editor->GetPanel());
    ASSERT_EQ("decals/star.png", panel->GetNames().at(0));

    // A right click on the picker is the UI's: no snapshot is written.
    const int snapshots = editor::EditorMain::GetAutosaveTop();
    ClickRight(host, math::Vec2(0.9f, 0.5f));
    EXPECT_EQ(snapshots, editor::EditorMain::GetAutosaveTop());
    EXPECT_TRUE(editor->IsPanelVisible());

    // The first entry, clicked where it is drawn.
    const ui::UIWidget* entry = panel->GetEntry(0);
    ASSERT_NE(nullptr, entry);
    ClickAt(host, entry->GetPosition() + entry->GetSize() * 0.5f);
    EXPECT_FALSE(editor->IsPanelVisible());
    ASSERT_NE(nullptr, editor->GetBrush());
    EXPECT_EQ("decals/star.png", editor->GetBrush()->GetName());

    ClickAt(host, math::Vec2(0.5f, 0.6f));
    EXPECT_EQ(2, ElementsOf(*scene, "decals/star.png"));  // the placed one and the next in hand

    Frames(host, 2);
    const std::string shot = m_Dir + "/shots/editor";
    Graphics::Instance()->RequestScreenshot(shot, false);
    Frames(host, 2);
    ExpectLooksLike(shot + ".bmp", std::string(TARVIK_TEST_DIR) + "/reference/editor.bmp");

    Press(host, SDL_SCANCODE_F9);
    ASSERT_TRUE(fs::exists(g_SavePath));
    // Without a brush a right click erases the placed decal; the level
    // brings it back, and only it: the decal in hand was not written.
    Press(host, SDL_SCANCODE_SPACE);
    EXPECT_EQ(1, ElementsOf(*scene, "decals/star.png"));
    ClickRight(host, math::Vec2(0.52f, 0.62f));
    EXPECT_EQ(0, ElementsOf(*scene, "decals/star.png"));
    Press(host, SDL_SCANCODE_F10);
    EXPECT_EQ(g_SavePath, scene->GetFileName());
    EXPECT_EQ(1, ElementsOf(*scene, "decals/star.png"));
    host.Finish();
}

// What is typed into the open console is the console's: the editor's keys
// (G grid, U drawing of the UI, H help, V picker, S and C brushes, Space,
// Shift) act on none of it, also when it all waits for one frame; closed,
// the console gives the editor its keys back.
TEST_F(EditorInGame, IgnoresWhatIsTypedIntoTheOpenConsole)
{
    const sample::HostOptions options = OnACopyOfTheData();
    sample::SampleHost host(options);
    background::BGEditor* editor = StartWithTheEditor(host);
    ASSERT_NE(nullptr, editor);
    Press(host, SDL_SCANCODE_1);
    const editor::EditorBrush* brush = editor->GetBrush();
    ASSERT_NE(nullptr, brush);
    ASSERT_TRUE(editor->IsPanelVisible());
    ASSERT_FALSE(editor->IsGridSnap());
    ASSERT_TRUE(editor->IsHelpShown());
    ASSERT_TRUE(ui::GetUIMan().IsRenderEnabled());

    const HWND window = host.GetWindow();
    const std::string typed = "GetUIMan():RefreshActive() s c";
    scratch::FeedPress(window, scratch::KEY_F11);
    ASSERT_TRUE(scratch::FeedTyping(window, typed));
    Frames(host, 1);
    Settle(host);
    console::Console& console = console::GetConsole();
    ASSERT_TRUE(console.IsOpen());
    EXPECT_EQ(typed, console.GetInput());
    EXPECT_EQ(brush, editor->GetBrush());
    EXPECT_TRUE(editor->IsPanelVisible());
    EXPECT_FALSE(editor->IsGridSnap());
    EXPECT_TRUE(editor->IsHelpShown());
    EXPECT_TRUE(ui::GetUIMan().IsRenderEnabled());

    scratch::FeedPress(window, scratch::KEY_F11);
    ASSERT_TRUE(scratch::FeedTyping(window, "gh"));
    Frames(host, 1);
    Settle(host);
    EXPECT_FALSE(console.IsOpen());
    EXPECT_EQ(typed, console.GetInput());
    EXPECT_TRUE(editor->IsGridSnap());
    EXPECT_FALSE(editor->IsHelpShown());
    host.Finish();
}

TEST_F(EditorInGame, PicksTheSampleEffectsFromTheFilePicker)
{
    const sample::HostOptions options = OnACopyOfTheData();
    sample::SampleHost host(options);
    background::BGEditor* editor = StartWithTheEditor(host);
    ASSERT_NE(nullptr, editor);

    // Particles and soft bodies are listed by path; the pick makes the element from the file.
    struct Pick {
        int scancode;
        const char* file;
    };
    for (const Pick& pick : {Pick{SDL_SCANCODE_3, "effects/sparks.p2d"}, Pick{SDL_SCANCODE_6, "effects/banner.sbd"}}) {
        Press(host, pick.scancode);
        auto* panel = dynamic_cast<editor::SpriteSelectionPanel*>(editor->GetPanel());
        ASSERT_NE(nullptr, panel) << pick.file;
        ASSERT_EQ(std::vector<std::string>{pick.file}, panel->GetNames());
        const ui::UIWidget* entry = panel->GetEntry(0);
        ASSERT_NE(nullptr, entry);
        ClickAt(host, entry->GetPosition() + entry->GetSize() * 0.5f);
        EXPECT_FALSE(editor->IsPanelVisible());
        auto* brush = dynamic_cast<background::ElementBrush*>(editor->GetBrush());
        ASSERT_NE(nullptr, brush);
        EXPECT_EQ(pick.file, brush->GetElement()->GetFileName());
        if (auto* system = dynamic_cast<background::BGPartSys*>(brush->GetElement())) {
            EXPECT_NE(nullptr, system->GetSystem());
        }
        if (auto* body = dynamic_cast<background::BGSoftbody*>(brush->GetElement())) {
            ASSERT_NE(nullptr, body->GetSoftbody());
            EXPECT_GT(body->GetSoftbody()->GetSize().x, 0.0f);
        }
        // Placed with a click; the next one of the file is in hand.
        ClickAt(host, math::Vec2(0.4f, 0.5f));
        EXPECT_EQ(2, ElementsOf(*Scene(), pick.file)) << pick.file;
    }

    // The biped picker lists the background animation by its title.
    Press(host, SDL_SCANCODE_4);
    auto* bipeds = dynamic_cast<editor::SpriteSelectionPanel*>(editor->GetPanel());
    ASSERT_NE(nullptr, bipeds);
    EXPECT_EQ(std::vector<std::string>{"sway"}, bipeds->GetNames());
    // Its exit drops the brush with its picker.
    const ui::UIWidget* exit = bipeds->GetWidget()->GetWidgetByName("Exit");
    ASSERT_NE(nullptr, exit);
    ClickAt(host, exit->GetPosition() + exit->GetSize() * 0.5f);
    EXPECT_EQ(nullptr, editor->GetBrush());
    EXPECT_EQ(nullptr, editor->GetPanel());
    host.Finish();

    // A brush loads nothing before its file is picked, so the log tells of
    // no load that failed.
    std::ifstream logFile(options.logFile);
    const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(log.empty());
    for (const char* line :
         {"Failed to load script file", "Error loading Particle system object", "Attempt to cache invalid part2d file",
          "Error loading Softbody object", "Unable to draw array"})
        EXPECT_EQ(std::string::npos, log.find(line)) << line;
}

// The quit question up (the window's close), then F2 and a brush key: the
// picker the brush loads and brings forward comes in beneath the question,
// which looks as it did, and a click on its Yes quits the game.
TEST_F(EditorInGame, TheQuitQuestionStaysOverThePickerOpenedUnderIt)
{
    const sample::HostOptions options = OnACopyOfTheData();
    sample::SampleHost host(options);
    ASSERT_TRUE(host.Start());
    for (int frame = 0; frame < 240 && !sample::SampleHost::IsSettled(); ++frame) ASSERT_TRUE(host.Frame());
    background::BGScene* scene = Scene();
    ASSERT_NE(nullptr, scene);
    win32::testing::FeedClose(host.GetWindow());
    for (int frame = 0; frame < 5 || (frame < 240 && !sample::SampleHost::IsSettled()); ++frame)
        ASSERT_TRUE(host.Frame());
    gameflow::UIPopup* question = gameflow::UIPopupManager::Instance().FindPopup("Yesno", false);
    ASSERT_NE(nullptr, question);
    ASSERT_TRUE(question->IsPanelVisible());
    const ui::UIWidget* yes = question->GetWidget("YesWidget");
    ASSERT_NE(nullptr, yes);
    const math::Vec2 yesAt = yes->GetPosition();
    const math::Vec2 yesSize = yes->GetSize();
    const shots::Picture before = Shot(host, "question");

    Press(host, SDL_SCANCODE_F2);
    background::BGEditor* editor = scene->GetEditor();
    ASSERT_NE(nullptr, editor);
    Press(host, SDL_SCANCODE_1);
    ASSERT_TRUE(editor->IsPanelVisible());
    const std::string shown = sample::SampleHost::VisiblePanels();
    EXPECT_EQ(shown.substr(shown.rfind('+') + 1), "Yesno") << shown;
    // The picker covers the buttons where it is drawn; the box looks the
    // same over it.
    const shots::Picture after = Shot(host, "question_over_picker");
    ASSERT_EQ(before.width, after.width);
    ASSERT_EQ(before.height, after.height);
    const size_t left = static_cast<size_t>(yesAt.x * WIDTH),
                 right = static_cast<size_t>((yesAt.x + yesSize.x) * WIDTH);
    const size_t top = static_cast<size_t>(yesAt.y * HEIGHT),
                 bottom = static_cast<size_t>((yesAt.y + yesSize.y) * HEIGHT);
    int differ = 0;
    for (size_t row = top; row < bottom; ++row)
        for (size_t i = (row * before.width + left) * 3; i < (row * before.width + right) * 3; ++i)
            differ += before.rgb.at(i) != after.rgb.at(i);
    EXPECT_EQ(0, differ);

    const int x = static_cast<int>((yesAt.x + yesSize.x * 0.5f) * WIDTH);
    const int y = static_cast<int>((yesAt.y + yesSize.y * 0.5f) * HEIGHT);
    win32::testing::FeedMouseMove(host.GetWindow(), x, y);
    Frames(host, 2);
    win32::testing::FeedMouseButton(host.GetWindow(), 1, true, x, y);
    Frames(host, 1);
    win32::testing::FeedMouseButton(host.GetWindow(), 1, false, x, y);
    bool quit = false;
    for (int frame = 0; frame < 60 && !quit; ++frame) quit = !host.Frame();
    EXPECT_TRUE(quit);
    host.Finish();
}

// What the game's keyboard heard, as lines, each with the modifiers held at
// its moment. Made after the game's own listeners, it hears a key after
// every listener before it has handled it (a brush key's picker loaded):
// a key handled inside the load of the one before would come first here.
// It hears what the open console takes, as the console does, and the F11
// that closes it too (the console is closed once this listener's turn
// comes).
struct HeardKeys : input::KeyboardListener {
    void Note(const std::string& what)
    {
        lines.push_back(what + (input::IsCtrlDown() ? " with Ctrl" : "") + (input::IsShiftDown() ? " with Shift" : "") +
                        (input::IsAltDown() ? " with Alt" : ""));
        consoleOpen = console::GetConsole().TakesKeyboard();
    }
    void OnKeyDown(input::KeyRecord* key) override { Note("down " + std::to_string(key->code)); }
    void OnKeyUp(input::KeyRecord* key) override { Note("up " + std::to_string(key->code)); }
    void OnChar(int32_t code) override { Note("char " + std::to_string(code)); }
    bool TakesKeyboard() const override { return consoleOpen || console::GetConsole().TakesKeyboard(); }

    std::vector<std::string> lines;
    bool consoleOpen = false;  // as the last key left it
};

// A player's flood of keys in the editor - the brush keys, whose pickers
// load panels, the console, the editor's own toggles, Ctrl and Alt chords -
// all waiting for one frame: each key is handled after the load the one
// before it started, in the order pressed, each with its character and the
// modifiers held with it, and the game runs on.
TEST_F(EditorInGame, AFloodOfKeysIsHandledKeyAfterKey)
{
    const sample::HostOptions options = OnACopyOfTheData();
    sample::SampleHost host(options);
    ASSERT_NE(nullptr, StartWithTheEditor(host));
    struct Chord {
        int modifier;  // held around the key, or 0
        int key;
        std::vector<std::string> heard;  // by the game's keyboard
    };
    // Alt goes to the system, and Alt+Tab with it. Control characters
    // (Tab's, Backspace's, Ctrl's) come as keys only.
    const Chord KEYS[] = {
        {0, SDL_SCANCODE_A, {"down 65", "char 97", "up 65"}},
        {0, SDL_SCANCODE_Z, {"down 90", "char 122", "up 90"}},
        {0, SDL_SCANCODE_1, {"down 49", "char 49", "up 49"}},
        {0, SDL_SCANCODE_SPACE, {"down 32", "char 32", "up 32"}},
        {0, SDL_SCANCODE_TAB, {"down 9", "up 9"}},
        {0, SDL_SCANCODE_UP, {"down 38", "up 38"}},
        {0, SDL_SCANCODE_DOWN, {"down 40", "up 40"}},
        {0, SDL_SCANCODE_LEFT, {"down 37", "up 37"}},
        {0, SDL_SCANCODE_RIGHT, {"down 39", "up 39"}},
        {0, SDL_SCANCODE_BACKSPACE, {"down 8", "up 8"}},
        {0, SDL_SCANCODE_F11, {"down 122", "up 122"}},
        {0, SDL_SCANCODE_F2, {"down 113", "up 113"}},
        {SDL_SCANCODE_LCTRL, SDL_SCANCODE_Z, {"down 17 with Ctrl", "down 90 with Ctrl", "up 90 with Ctrl", "up 17"}},
        {SDL_SCANCODE_LCTRL, SDL_SCANCODE_X, {"down 17 with Ctrl", "down 88 with Ctrl", "up 88 with Ctrl", "up 17"}},
        {0, SDL_SCANCODE_U, {"down 85", "char 117", "up 85"}},
        {0, SDL_SCANCODE_H, {"down 72", "char 104", "up 72"}},
        {0, SDL_SCANCODE_G, {"down 71", "char 103", "up 71"}},
        {0, SDL_SCANCODE_D, {"down 68", "char 100", "up 68"}},
        {0, SDL_SCANCODE_V, {"down 86", "char 118", "up 86"}},
        {SDL_SCANCODE_LSHIFT,
         SDL_SCANCODE_A,
         {"down 16 with Shift", "down 65 with Shift", "char 65 with Shift", "up 65 with Shift", "up 16"}},
        {SDL_SCANCODE_LALT, SDL_SCANCODE_TAB, {}}};
    const int count = static_cast<int>(sizeof(KEYS) / sizeof(KEYS[0]));
    const HWND window = host.GetWindow();
    HeardKeys heard;
    std::vector<std::string> expected;
    for (int i = 0; i < 400; ++i) {
        const Chord& chord = KEYS[(i * 7919) % count];
        if (chord.modifier) win32::testing::FeedKeyDown(window, chord.modifier);
        scratch::FeedPress(window, chord.key);
        if (chord.modifier) win32::testing::FeedKeyUp(window, chord.modifier);
        expected.insert(expected.end(), chord.heard.begin(), chord.heard.end());
    }
    Frames(host, 1);
    Settle(host);
    Frames(host, 30);
    host.Finish();
    // The first difference, and the count.
    size_t same = 0;
    while (same < expected.size() && same < heard.lines.size() && expected[same] == heard.lines[same]) ++same;
    EXPECT_EQ(expected.size(), same) << "the first " << same << " of " << expected.size()
                                     << " heard in order; then expected "
                                     << (same < expected.size() ? expected[same] : std::string("nothing")) << ", heard "
                                     << (same < heard.lines.size() ? heard.lines[same] : std::string("nothing"));
    EXPECT_EQ(expected.size(), heard.lines.size());
}

}  // namespace
