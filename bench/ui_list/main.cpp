// 10,000 rows with two columns inserted into a sorted table (each insert
// scans for its place and lays its texts out), then the table scrolled
// through one row a frame, every frame ticked, laid out where needed and
// drawn with its texts on the headless Direct3D 8 device. Prints inserts
// and scrolled rows per second.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "application/game_app.h"
#include "application/window_handler_win32.h"
#include "d3d8/testing.h"
#include "font/bitmap_font.h"
#include "font/font_manager.h"
#include "graphics/dx8_graphics.h"
#include "graphics/graphics_util.h"
#include "lang/lang_util.h"
#include "ui/ui_list_widget.h"

namespace {

const int kWidth = 800, kHeight = 600, kRows = 10000;

// Writes an uncompressed 32-bit TGA of one colour, rows from the top. The sizes go low byte first:
// a width of 800 (0x0320) is stored as 0x20, 0x03. Shifting from bit 0 up stores each pixel as
// blue, green, red, alpha.
void WriteTga(const std::string& name, int w, int h, uint32_t argb)
{
    std::vector<uint8_t> bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = static_cast<uint8_t>(w);
    bytes[13] = static_cast<uint8_t>(w >> 8);
    bytes[14] = static_cast<uint8_t>(h);
    bytes[15] = static_cast<uint8_t>(h >> 8);
    bytes[16] = 32;
    bytes[17] = 0x28;
    for (int i = 0; i < w * h; ++i)
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(argb >> shift));
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// The steady clock never jumps when the system time is set, so a span cannot come out negative.
double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main()
{
    // Set before the window is made, and only when the caller has not chosen a driver.
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "dummy", 1);
    WindowHandlerWin32* handler = new WindowHandlerWin32(nullptr);
    if (!handler->CreateAppWindow("TarvikListBench", "List bench", 0, 0, kWidth, kHeight)) return 1;
    GameApp* app = new GameApp(handler);
    if (!handler->InitGraphics() || !Graphics::Instance()->CreateDevice(kWidth, kHeight, false, false)) return 1;
    Graphics* g = Graphics::Instance();

    WriteTga("bench_list_font.tga", 8, 8, 0xFFFFFFFF);
    // The stream is a temporary, closed at the end of this statement, so the script is whole on
    // disk before Init reads it. Every glyph shares the same white 6 x 8 corner of the image.
    std::ofstream("bench_list_font.lua") << "Img = 'bench_list_font.tga'\nFont = {}\n"
                                            "for i = 32, 126 do Font[#Font + 1] = { GlyphID = i, x = 0, y = 0, "
                                            "w = 6, h = 8 } end\n";
    BitmapFont* font = new BitmapFont("ListFont");
    if (!font->Init("bench_list_font.lua", 0, 0, false, false, 0)) return 1;
    FontManager::Instance().AddFont("ListFont", font);

    ui::UIListWidget* list = new ui::UIListWidget(nullptr, "Bench", ui::UIListWidget::LT_TABLE,
                                                  ui::UIListWidget::DEFAULT_FLAGS |
                                                      ui::UIListWidget::LF_COLUMN_HEADERS);
    list->Init("Bench", math::Vec2(0.05f, 0.05f), math::Vec2(0.9f, 0.9f));
    list->SetDataFont("ListFont");
    list->SetColumnFont("ListFont");
    // The table already has column 0, which is only named below; this adds column 1, where the
    // scores go.
    list->AddColumn("Score");
    list->SetColumnText("Name", 0);

    // Scrambled names, so every insert scans to a different place.
    const auto inserting = std::chrono::steady_clock::now();
    // A fixed seed gives every run the same names. The product wraps at 32 bits: the first step
    // leaves 87628868, so the first row is "Player 628868".
    uint32_t seed = 12345;
    for (int i = 0; i < kRows; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The sort decides where the row lands, so the score must go to the returned index, and at
        // once: a later insert may move the row.
        const int row = list->InsertItem("Player " + std::to_string(seed % 1000000u), -1);
        list->SetItemText(std::to_string(i), row, 1);
    }
    const double insertSeconds = Seconds(inserting);

    IDirect3DDevice8* device = Dx8Graphics::Instance()->GetD3DDevice();
    // The texts queued by the list are drawn by RenderQueue, so it must come after Render and
    // before EndFrame. The tick is a fixed sixtieth of a second, however long the frame really
    // takes.
    auto frame = [&]() {
        list->Tick(1.0f / 60.0f);
        g->BeginFrame();
        g->SetDefaultRenderStates();
        g->SetDefaultTextureStages();
        g->Clear(0xFF000000, 1.0f, 0, true, false, false);
        list->Render(false);
        FontManager::Instance().RenderQueue();
        g->EndFrame();
        d3d8::Finish(device);
    };
    frame();  // the first layout measures every row
    const auto scrolling = std::chrono::steady_clock::now();
    // Scrolling to the end yields the last first row; the list then goes back to the top.
    const int last = list->ScrollToEnd();
    list->SetVScroll(0, true);
    int frames = 0;
    // Both ends are drawn, so a last position of 9970 would make 9971 frames.
    for (int first = 0; first <= last; ++first, ++frames) {
        list->SetVScroll(first, true);
        frame();
    }
    const double scrollSeconds = Seconds(scrolling);

    std::printf("Sorted inserts of %d rows with two columns: %.0f rows per second (%.3f s)\n", kRows,
                kRows / insertSeconds, insertSeconds);
    std::printf("Scrolled one row a frame through them, %d visible: %.0f rows (frames) per second\n",
                list->GetMaxVisibleRows(0), frames / scrollSeconds);

    // The list goes first, while the fonts and the device it was using still exist.
    delete list;
    FontManager::Instance().Shutdown();
    Graphics::Destroy();
    delete app;
    delete handler;
    return 0;
}
