// The console drawing a line longer than the text path converts, on the
// headless device with a system font, while every log line (a warning the
// drawing itself might write) lands in the console it is drawing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "font/dx8_font.h"
#include "input/keyboard.h"
#include "support/engine_device.h"

using namespace devicetest;

namespace {

const uint32_t F11 = 122, ENTER = 13;

void Key(console::Console& c, uint32_t code)
{
    input::KeyRecord k;
    k.code = static_cast<int32_t>(code);
    k.down = true;
    c.OnKeyDown(&k);
}

class ConsoleLongLine : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        StartDevice(640, 480);
        DX8Font* font = new DX8Font("console");
        font->Create("DejaVu Sans", 0, 16, 400, 0, false);
        ASSERT_TRUE(FontManager::Instance().AddFont("console", font));
        FontManager::Instance().SetDefaultFont(font);
        ASSERT_TRUE(Console().Init("no_such_console.lua"));
        util::Log::Instance().SetCallback(&console::Console::OnLogLine);
    }
    void TearDown() override
    {
        util::Log::Instance().SetCallback(&CaptureLine);
        if (Console().IsOpen()) Key(Console(), F11);
        Console().Shutdown();
        FontManager::Instance().SetDefaultFont(nullptr);
        FontManager::Instance().RemoveFont("console", true);
        DeviceTest::TearDown();
    }
    static console::Console& Console() { return console::GetConsole(); }

    // A frame with the console drawn over black; the pixels that are not.
    int DrawnPixels()
    {
        BeginClearedFrame(0xFF000000);
        Console().Render();
        Gfx()->EndFrame();
        int drawn = 0;
        for (uint32_t pixel : BackBuffer())
            if ((pixel & 0xFFFFFF) != 0) ++drawn;
        return drawn;
    }
};

TEST_F(ConsoleLongLine, ALoggedLineOfFourteenHundredBytesShowsCutWithNoGlyphError)
{
    console::Console& c = Console();
    // A full console: each line added from now on drops the oldest, so a
    // line added while one is drawn moves every string the console holds.
    for (int i = 0; i < 50; ++i) c.AddLine("line " + std::to_string(i) + " of what the console showed before");
    Key(c, F11);
    ASSERT_TRUE(c.IsOpen());
    for (char ch : std::string("LOG(string.rep(\"ab\", 700))")) c.OnChar(ch);
    Key(c, ENTER);

    std::string repeated;
    for (int i = 0; i < 700; ++i) repeated += "ab";
    int holding = 0;
    for (const std::string& line : c.GetLines())
        if (line.find(repeated) != std::string::npos) ++holding;
    ASSERT_EQ(holding, 1) << "the logged line did not reach the console whole";

    // Two frames: the second draws what the first may have added.
    EXPECT_GT(DrawnPixels(), 0);
    EXPECT_GT(DrawnPixels(), 0);
    for (const std::string& line : c.GetLines()) {
        EXPECT_EQ(line.find("Unable to find support for glyph"), std::string::npos) << line;
        EXPECT_EQ(line.find("too long"), std::string::npos) << line;
        EXPECT_EQ(line.find(" cut to "), std::string::npos) << line;
    }
    // The line is still held whole; only its drawing was cut.
    holding = 0;
    for (const std::string& line : c.GetLines())
        if (line.find(repeated) != std::string::npos) ++holding;
    EXPECT_EQ(holding, 1);
}

TEST_F(ConsoleLongLine, ATypedLineLongerThanTheTextPathShowsItsEndWithNoWarning)
{
    console::Console& c = Console();
    Key(c, F11);
    ASSERT_TRUE(c.IsOpen());
    for (int i = 0; i < 1500; ++i) c.OnChar('a' + i % 26);
    c.AddLine("before the frames");
    EXPECT_GT(DrawnPixels(), 0);
    EXPECT_GT(DrawnPixels(), 0);
    EXPECT_EQ(c.GetLines().back(), "before the frames");
    for (int i = 0; i < 1500; ++i) Key(c, 8);  // the singleton keeps its typed line
    EXPECT_EQ(c.GetInput(), "");
}

}  // namespace
