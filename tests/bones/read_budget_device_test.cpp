// The engine's Lua data files each read under the read budget: a file that
// asks for more than that fails whole with one line naming it, as a broken
// file does, even where what was read before the budget ran out would make
// a working (cut) set. One table of the loaders, each given a file whose
// first entry is good and whose second holds a string of 5,000,000 bytes.
#include <gtest/gtest.h>

#include <string>

#include "audio/audio_set.h"
#include "audio/bass_audio.h"
#include "bones/biped_instance.h"
#include "font/bitmap_font.h"
#include "lang/tables/strman.h"
#include "lang/tables/swear_filter.h"
#include "script/scripthelper.h"
#include "support/biped_fixture.h"
#include "support/ui_image_fixture.h"
#include "ui/sprite_set.h"
#include "ui/ui_manager.h"
#include "ui/ui_skin.h"
#include "vfx/softbody.h"

namespace {

// Five megabytes, past the budget of 4,194,304 string bytes in one read.
#define BIG "local big = string.rep('x', 5000000)\n"

std::string Answer(bool loaded) { return loaded ? "loads" : "fails"; }

std::string LoadSoundBank(const std::string& file)
{
    audio::BassAudio audio;
    audio::AudioSet bank(audio);
    return Answer(bank.Load(file));
}

std::string LoadBipedSkin(const std::string& file)
{
    testfiles::WriteText("budget/sprites.lua", "Sprites = { { Name = 'hat', ImageFile = 'img/red.png', SpriteC = 1 } }");
    ui::SpriteSet::Instance().LoadSet("budget/sprites.lua", false);
    bipedtest::AddAnimation("budget_skin", {bipedtest::Still("head", "head", 0, 0, 0)});
    bones::BipedInstance biped;
    biped.SetAnimation("budget_skin", false);
    return Answer(biped.LoadSkin(file));
}

std::string LoadBitmapFont(const std::string& file)
{
    BitmapFont font("budget");
    return Answer(font.Load(file));
}

std::string LoadStringTable(const std::string& file)
{
    lang::StrMan& strings = lang::StrMan::Instance();
    const bool loaded = strings.LoadScript(file);
    const std::string report = Answer(loaded) + ", " + std::to_string(strings.GetElementCount()) + " strings";
    strings.ClearSet();
    return report;
}

std::string LoadSwearList(const std::string& file)
{
    lang::SwearFilter& swear = lang::SwearFilter::Instance();
    const bool loaded = swear.Load(file);
    const std::string report = Answer(loaded) + ", " + std::to_string(swear.GetEntries().size()) + " words";
    swear.Clear();
    return report;
}

std::string LoadUITheme(const std::string& file)
{
    ui::UISkinManager& skins = ui::UISkinManager::Instance();
    skins.LoadSkins(file);
    return std::to_string(skins.GetElementCount()) + " skins";
}

std::string LoadSoftbody(const std::string& file)
{
    vfx::SFXSoftbody body;
    return Answer(body.Load(file));
}

std::string LoadSpriteSet(const std::string& file)
{
    ui::SpriteSet& sprites = ui::SpriteSet::Instance();
    sprites.LoadSet(file, false);
    const bool made = sprites.GetSprite("budget_first") != nullptr;
    sprites.RemoveElement("budget_first", true);
    return made ? "makes its first sprite" : "makes no sprite";
}

std::string LoadPanel(const std::string& file)
{
    ui::UIWidget* panel = ui::GetUIMan().AddPanel(file);
    if (panel) ui::GetUIMan().RemovePanel(panel, true);
    return Answer(panel != nullptr);
}

std::string LoadSoundSegments(const std::string& file)
{
    audio::BassAudio audio;
    audio.Init("");  // segments load on a running device only
    audio.LoadSegments(file);
    return std::to_string(audio.GetSegments().GetElementCount()) + " segments";
}

struct BudgetCase {
    const char* name;
    std::string (*load)(const std::string& file);
    const char* text;
    const char* report;  // what the load answers and keeps
};

void PrintTo(const BudgetCase& c, std::ostream* out) { *out << c.name; }

const BudgetCase CASES[] = {
    {"SoundBank", LoadSoundBank, BIG "SoundBank = { { Name = 'ok', Filename = '' }, { Name = big, Filename = '' } }",
     "fails"},
    {"BipedSkin", LoadBipedSkin, BIG "Character = { { BodyPart = 'head', Sprite = 'hat' }, { BodyPart = big } }",
     "fails"},
    {"BitmapFont", LoadBitmapFont,
     BIG "Img = 'img/red.png' Font = { { GlyphID = 65, w = 4, h = 4 }, { Glyph = big, w = 4, h = 4 } }", "fails"},
    // The key past the budget reads as empty, and so does its length: the
    // table copies nothing from beyond the text it was given.
    {"StringTable", LoadStringTable, BIG "Strings = { 'A', 'a', big, 'b' }", "fails, 0 strings"},
    {"SwearList", LoadSwearList, BIG "Swear = { { From = 'darn' }, { From = big } }", "fails, 0 words"},
    {"UITheme", LoadUITheme, BIG "Skin = { { Name = 'A' }, { Name = big } }", "0 skins"},
    {"Softbody", LoadSoftbody,
     BIG "Softbody = { Image = 'img/red.png', Width = 2, Height = 2, Forces = { { Type = 'wind' }, { Type = big } } }",
     "fails"},
    {"SpriteSet", LoadSpriteSet,
     BIG "Sprites = { { Name = 'budget_first', ImageFile = 'img/red.png', SpriteC = 1 },"
         "            { Name = big, ImageFile = 'img/red.png', SpriteC = 1 } }",
     "makes no sprite"},
    {"Panel", LoadPanel, BIG "Panel = { Name = 'BudgetPanel', Children = { { Name = 'A' }, { Name = big } } }",
     "fails"},
    {"SoundSegments", LoadSoundSegments,
     BIG "AudioSegments = { { Name = 'ok', File = 'a.ogg' }, { Name = big, File = 'b.ogg' } }", "0 segments"},
};

class PastTheBudget : public uitest::UIImageTest, public ::testing::WithParamInterface<BudgetCase> {};

TEST_P(PastTheBudget, TheFileFailsWholeWithOneLineNamingIt)
{
    const BudgetCase& c = GetParam();
    StartDevice(64, 48);
    testfiles::WriteSolidPng("img/red.png", 8, 8, 0xFFFF0000);
    const std::string file = std::string("budget/") + c.name + ".lua";
    ASSERT_TRUE(testfiles::WriteText(file, c.text));
    logcap::Clear();
    EXPECT_EQ(c.load(file), c.report);
    EXPECT_EQ(logcap::Count("Unable to load " + file +
                            "! Reading it ran out of its read budget of 4,194,304 elements and string bytes"),
              1)
        << logcap::Text();
}

INSTANTIATE_TEST_SUITE_P(Loaders, PastTheBudget, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<BudgetCase>& info) { return info.param.name; });

}  // namespace
