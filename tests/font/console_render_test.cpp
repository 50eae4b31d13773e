// The console's drawing through the default font and the font manager's
// queue, on the recording Graphics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "font/font.h"
#include "font/font_manager.h"
#include "support/recording_graphics.h"
#include "support/test_font.h"
#include "input/keyboard.h"
#include "lang/lang_util.h"
#include "util/log.h"

namespace {

// Records what it is asked to print; every printable ASCII glyph 8 x 16.
class TextFont : public testfont::FixedFont {
public:
    TextFont() : FixedFont("console", 8, 16) { RecordOnly(); }
};

void Key(console::Console& c, uint32_t code)
{
    input::KeyRecord k;
    k.code = static_cast<int32_t>(code);
    k.down = true;
    c.OnKeyDown(&k);
}

}  // namespace

TEST(ConsoleRender, LinesAndTheTypedTextAreShownAsTextNeverAsFormats)
{
    SetScreenSize(800, 600);
    RecordingGraphics graphics;
    console::Console& console = console::GetConsole();
    ASSERT_TRUE(console.Init("no_such_console.lua"));
    util::Log::Instance().SetCallback(&console::Console::OnLogLine);
    TextFont* font = new TextFont;
    FontManager::Instance().AddFont("console", font);

    // Closed, or without a default font, it draws nothing.
    console.Render();
    if (!console.IsOpen()) Key(console, 122);
    console.Render();
    EXPECT_TRUE(font->printed.empty());
    FontManager::Instance().SetDefaultFont(font);

    console.Execute("print(\"100%s\")");
    for (char c : std::string("100%s %d")) console.OnChar(c);
    console.Render();

    // The newest line first: the command's echo, then what it printed.
    ASSERT_GE(font->printed.size(), 3u);
    EXPECT_EQ(font->printed[0], u"print(\"100%s\")");
    EXPECT_EQ(font->printed[1].find(u"100%s"), 0u) << lang::FromUnicode(font->printed[1]);
    EXPECT_EQ(font->colors[0], 0xFFFFFFFFu);
    // The typed line goes last, through the queue.
    EXPECT_EQ(font->printed.back(), u"100%s %d");
    EXPECT_TRUE(FontManager::Instance().GetQueue().empty());

    Key(console, 122);
    util::Log::Instance().SetCallback(nullptr);
    console.Shutdown();
    FontManager::Instance().Shutdown();
}
