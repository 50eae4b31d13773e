// The font script functions on the running headless device: ResetFonts over
// font-definition files, and the locale that ResizeFont reads.
#include <fstream>
#include <string>

#include "application/game_script.h"
#include "font/bitmap_font.h"
#include "font/dx8_font.h"
#include "support/engine_device.h"
#include "resman/resman.h"
#include "ui/ui_manager.h"
#include "util/engine_globals.h"

using namespace devicetest;

namespace {

// Writes Lua font lists into the working directory, runs the script font functions over them on a
// headless device and checks the fonts that FontManager then holds. The manager, the resource
// manager, util::g_LocaleName and the UI language are shared by the whole process, so the fixture
// saves the locale and clears the rest when a test ends. The failure tests first make a font of
// their own and compare its pointer afterwards, which shows whether a refused call replaced it.
// The last test uses no fixture and so has no device.
const char* FONT_FILE =
    "FONTS = {\n"
    "  english = {\n"
    "    { Name = 'Body', Face = 'DejaVu Sans', Height = 18, Weight = 400, Border = true,\n"
    "      Color = { 1, 0.5, 0.25, 1 } },\n"
    "    { Name = 'Icons', Bitmap = 'icons.lua', Face = 'Ignored', Color = { 0, 0, 0, 0 } },\n"
    "  },\n"
    "  german = { MapTo = 'english' },\n"
    "  default = { { Name = 'Plain', Face = 'DejaVu Sans' } },\n"
    "  japanese = { { Name = 'Body', Face = 'MS Gothic', Height = 24 } },\n"
    "}\n";

class ResetFontsTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        StartDevice();
        // The stream is a temporary that closes at the end of the statement, so the whole text is
        // on disk before a test reads it.
        std::ofstream("fonts.lua") << FONT_FILE;
        std::ofstream("icons.lua") << "Img = 'missing.tga'\n";
        m_Locale = util::g_LocaleName;
    }
    void TearDown() override
    {
        // Fonts go first and the resources after them, both before the base class's TearDown.
        FontManager::Instance().Shutdown();
        res::ResMan::Instance().ReleaseAll();
        util::g_LocaleName = m_Locale;
        ui::GetUIMan().SetLanguage("");
        DeviceTest::TearDown();
        std::remove("fonts.lua");
        std::remove("icons.lua");
    }
    // Null when the name is unknown and also when the font is of another class, so one ASSERT_NE
    // on the result checks both.
    static DX8Font* System(const char* name) { return dynamic_cast<DX8Font*>(FontManager::Instance().GetFont(name)); }

    std::string m_Locale;
};

}  // namespace

TEST_F(ResetFontsTest, ALanguageMappedToAnotherUsesItsListAndKeepsItsOwnLocale)
{
    // Gives the manager a default font beforehand; the null check below then shows that ResetFonts
    // drops it along with the old fonts.
    FontManager::Instance().SetDefaultFont(FontManager::Instance().CreateSystemFont("Old", "DejaVu Sans", 0, 20,
                                                                                     false, 0, 400, 0));
    script::ResetFonts("fonts.lua", "german");
    EXPECT_EQ(util::g_LocaleName, "german");
    EXPECT_EQ(ui::GetUIMan().GetLanguage(), "german");
    EXPECT_EQ(FontManager::Instance().GetDefaultFont(), nullptr);

    // The list says Body and the lookup says body: font names ignore case.
    DX8Font* body = System("body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetPixelHeight(), 18u);
    EXPECT_EQ(body->GetCellSize(), 32);
    EXPECT_TRUE(body->GetBorder());
    // The german locale gives character set 1 and no extra line spacing, where japanese gives 128
    // and 2.
    EXPECT_EQ(body->GetCharSet(), 1u);
    EXPECT_EQ(body->GetLineSpacing(), 0);
    // The second and third numbers of Color differ, so swapped channels would fail here.
    EXPECT_FLOAT_EQ(body->GetColorMask().y, 0.5f);
    EXPECT_FLOAT_EQ(body->GetColorMask().z, 0.25f);

    // The bitmap entry ignores Face and Color, and stays although its image is missing.
    Font* icons = FontManager::Instance().GetFont("Icons");
    ASSERT_NE(dynamic_cast<BitmapFont*>(icons), nullptr);
    EXPECT_FLOAT_EQ(icons->GetColorMask().x, 1.0f);
}

TEST_F(ResetFontsTest, AnEmptyLanguageReadsDefaultAndSetsAnEmptyLocale)
{
    // Starts from another locale, so that one left in place fails the next check.
    util::g_LocaleName = "japanese";
    script::ResetFonts("fonts.lua", "");
    EXPECT_EQ(util::g_LocaleName, "");
    DX8Font* plain = System("Plain");
    ASSERT_NE(plain, nullptr);
    // The entry for Plain holds just a name and a face, so height and weight have to be filled in.
    EXPECT_EQ(plain->GetPixelHeight(), 20u);  // the defaults
    EXPECT_EQ(plain->GetWeight(), 500);
    EXPECT_EQ(plain->GetCharSet(), 1u);
    EXPECT_EQ(plain->GetLineSpacing(), 0);
}

TEST_F(ResetFontsTest, JapaneseInCapitalsGivesShiftJisAndTwoPixelsBetweenLines)
{
    script::ResetFonts("fonts.lua", "japanese");
    // Body was built under the lower-case locale by ResetFonts; Caption is built under the
    // capitals, so the loop covers both spellings.
    script::SetLocale("JAPANESE");
    // The japanese list has no Caption, so here ResizeFont makes the font instead of changing one.
    script::ResizeFont("Caption", "MS Gothic", 0, 22, 400, false);
    for (const char* name : {"Body", "Caption"}) {
        DX8Font* font = System(name);
        ASSERT_NE(font, nullptr) << name;
        EXPECT_EQ(font->GetCharSet(), 128u) << name;
        EXPECT_EQ(font->GetLineSpacing(), 2) << name;
    }
    // An existing font is built again in place, without a shadow.
    DX8Font* caption = System("Caption");
    script::ResizeFont("Caption", "DejaVu Sans", 0, 30, 400, true);
    // The pointer has to stay the same for code that keeps it across a resize; the new height of
    // 30 is read through the old pointer.
    EXPECT_EQ(System("Caption"), caption);
    EXPECT_EQ(caption->GetPixelHeight(), 30u);
    EXPECT_FALSE(caption->GetDropShadow());
}

TEST_F(ResetFontsTest, FailuresLeaveTheFontsAlone)
{
    Font* old = FontManager::Instance().CreateSystemFont("Body", "DejaVu Sans", 0, 20, false, 0, 400, 0);
    // A script that runs without error but whose FONTS is a number, not a table.
    std::ofstream("nofonts.lua") << "FONTS = 3\n";
    script::ResetFonts("missing_fonts.lua", "english");
    EXPECT_TRUE(Logged("Unable to load font data missing_fonts.lua!"));
    script::ResetFonts("nofonts.lua", "english");
    EXPECT_TRUE(Logged("Unable to load font data nofonts.lua. No active FONTS object!"));
    // The file does have a default list, but an unknown language does not fall back to it.
    script::ResetFonts("fonts.lua", "klingon");
    EXPECT_TRUE(Logged("Unable to load font data fonts.lua. No active language klingon!"));
    EXPECT_EQ(FontManager::Instance().GetFont("Body"), old);
    std::remove("nofonts.lua");

    script::SetFontBorder("nobody", true);
    script::SetFontColorMask("nobody", 1, 1, 1, 1);
    // CreateFont leaves a name that is already taken alone: the height stays 20, not 40.
    // ResizeFont is the call that rebuilds.
    script::CreateFont("Body", "DejaVu Sans", 0, 40);
    EXPECT_EQ(FontManager::Instance().GetFont("Body"), old);
    EXPECT_EQ(old->GetPixelHeight(), 20u);
}

// A list read past its budget (a 5 MB name here) is a cut one: it fails
// whole, every font and the locale kept, with the line naming the budget.
TEST_F(ResetFontsTest, AListTheReadBudgetCutsLeavesTheFontsAlone)
{
    Font* old = FontManager::Instance().CreateSystemFont("Body", "DejaVu Sans", 0, 20, false, 0, 400, 0);
    util::g_LocaleName = "before";
    // string.rep makes 5,000,000 bytes while the file runs, more than the 4,194,304 allowed. The
    // Body entry of height 30 is valid, so a list applied in part would show as a changed font.
    std::ofstream("bigfonts.lua") << "FONTS = { english = { { Name = 'Body', Face = 'DejaVu Sans', Height = 30 },\n"
                                     "  { Name = string.rep('x', 5000000), Face = 'DejaVu Sans' } } }\n";
    script::ResetFonts("bigfonts.lua", "english");
    std::remove("bigfonts.lua");
    EXPECT_TRUE(Logged("Unable to load bigfonts.lua! Reading it ran out of its read budget of 4,194,304 elements and "
                       "string bytes"));
    EXPECT_EQ(FontManager::Instance().GetFont("Body"), old);
    EXPECT_EQ(old->GetPixelHeight(), 20u);
    EXPECT_EQ(util::g_LocaleName, "before");
}

TEST(FontScriptFunctions, WithoutADeviceNoSystemFontIsMade)
{
    std::vector<std::string> lines;
    // The lambda captures nothing, so it reaches the local vector through a static pointer, which
    // must be set before the callback is installed.
    static std::vector<std::string>* s_Lines = nullptr;
    s_Lines = &lines;
    util::Log::Instance().SetCallback([](const char* text) { s_Lines->push_back(text); });
    script::CreateFont("Tool", "DejaVu Sans", 0, 20);
    // Removed before the vector goes out of scope, or a later log line would be written through a
    // dangling pointer.
    util::Log::Instance().SetCallback(nullptr);
    EXPECT_EQ(FontManager::Instance().GetFont("Tool"), nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Unable to create font Tool: there is no graphics device"), std::string::npos);
    EXPECT_NE(lines[0].find("[MSG_ERROR]"), std::string::npos);
}
