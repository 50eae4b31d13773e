// A value of another kind than a loader reads (a text where a number
// belongs, a number where a name does) gives its default, and the loader
// says the file is not used whole, once, naming the file and the value.
// One table of the loaders whose files no game-run row breaks that way,
// each given a file with one such value.
#include <gtest/gtest.h>

#include <string>

#include "application/credit_state.h"
#include "audio/audio_set.h"
#include "audio/bass_audio.h"
#include "console/console.h"
#include "editor/sprite_set_panel.h"
#include "support/ui_image_fixture.h"
#include "ui/ui_manager.h"
#include "ui/ui_skin.h"

namespace {

void LoadSoundBank(const std::string& file)
{
    audio::BassAudio audio;
    audio::AudioSet bank(audio);
    bank.Load(file);
}

void LoadSoundSegments(const std::string& file)
{
    audio::BassAudio audio;
    audio.Init("");  // segments load on a running device only
    audio.LoadSegments(file);
}

void LoadUITheme(const std::string& file) { ui::UISkinManager::Instance().LoadSkins(file); }

// The credits screen reads its lines from its one file as it opens.
void OpenCredits(const std::string& file)
{
    ASSERT_EQ(file, CreditState::CREDITS_FILE);
    CreditState credits(nullptr);
    credits.OnEnter();
    credits.OnExit();
}

void StartConsole(const std::string& file)
{
    // The console takes the log's lines for itself as it is made; the test
    // takes them back to read them.
    console::Console& console = console::GetConsole();
    logcap::Start();
    console.Init(file, "");
    console.Shutdown();
}

void ListEditorSprites(const std::string& file)
{
    editor::SpriteSetPanel panel(nullptr, "Sprites");
    panel.AddSpriteSetFile(file, true);
}

// A panel named as the tips panel stands for one.
void LoadTipsPanel(const std::string& file) { EXPECT_EQ(ui::GetUIMan().AddPanel(file), nullptr); }

struct WrongKindCase {
    const char* name;
    void (*load)(const std::string& file);
    const char* file;
    const char* text;
    const char* said;  // what the file holds that is not used
};

void PrintTo(const WrongKindCase& c, std::ostream* out) { *out << c.name; }

const WrongKindCase CASES[] = {
    {"SoundBank", LoadSoundBank, "kinds/bank.lua", "SoundBank = { { Name = 'click', Filename = '', PitchRand = 'a lot' } }",
     "its PitchRand is a string, not a number"},
    {"SoundSegments", LoadSoundSegments, "kinds/segments.lua",
     "AudioSegments = { { Name = 'intro', File = 'a.ogg', Order = 'first' } }", "its Order is a string, not a number"},
    {"UITheme", LoadUITheme, "kinds/skins.lua", "Skin = { { Name = 'A', ClampSize = 'yes' } }",
     "its ClampSize is a string, not true or false"},
    {"Credits", OpenCredits, CreditState::CREDITS_FILE, "CREDITS = { 'Made by', { 'a table' } }",
     "one of its values is a table, not a text"},
    {"ConsoleScript", StartConsole, "kinds/console.lua", "Console = { TextHeight = 'tall' }",
     "its Console.TextHeight is a string, not a number"},
    {"EditorSpriteList", ListEditorSprites, "kinds/sprites.lua", "Sprites = { { Name = 'leaf' }, { Name = 7 } }",
     "its Name is a number, not a text"},
    {"TipsPanel", LoadTipsPanel, "kinds/tips.ui",
     "Panel = { Name = '_TipsPanel', Children = { { Name = 'Tip', Text = 12 } } }",
     "its Text is a number, not a text"},
};

class WrongKind : public uitest::UIImageTest, public ::testing::WithParamInterface<WrongKindCase> {};

TEST_P(WrongKind, TheFileIsSaidNotUsedWholeOnceNamingTheValue)
{
    const WrongKindCase& c = GetParam();
    StartDevice(64, 48);
    ASSERT_TRUE(testfiles::WriteText(c.file, c.text));
    logcap::Clear();
    c.load(c.file);
    EXPECT_EQ(logcap::Count(std::string(c.file) + " is not used whole: " + c.said +
                            "; the defaults are used in their place"),
              1)
        << logcap::Text();
}

INSTANTIATE_TEST_SUITE_P(Loaders, WrongKind, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<WrongKindCase>& info) { return info.param.name; });

}  // namespace
