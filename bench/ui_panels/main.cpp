// A panel of 500 widgets, each with an image and a short text, loaded from a
// ".ui" file and ticked and drawn by the UI manager each frame on the
// headless Direct3D 8 device; beside it the same 500 quads bound and drawn
// one by one through DrawArray and the same 500 texts printed through the
// font. Prints milliseconds per frame of each and their ratio: what the
// widget tree, its walks and its text objects cost over the bare drawing.
//
// Each side runs in a process of its own (the program starts itself with
// "manager" or "direct"), in turn and in both orders, so neither side
// inherits the other's heap or caches; the figures are medians of the runs.
//
// Then the load of one wide panel: a ".ui" file of a few lines whose loop
// makes 2,000 children with names of their own, and one of 19,999 (with the
// panel itself the manager's bound of 20,000 widgets), each loaded by
// AddPanel and reloaded by RefreshActive (the old panel freed, as the next
// frame would) in a process of its own. The ratio of the two sizes' times
// shows how the cost grows with the widgets: about 10 for a linear load.
// "bench_ui_panels loads" runs this part alone.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "application/game_app.h"
#include "application/window_handler_win32.h"
#include "d3d8/testing.h"
#include "font/bitmap_font.h"
#include "font/font_manager.h"
#include "graphics/dx8_graphics.h"
#include "graphics/graphics_util.h"
#include "ui/ui_manager.h"
#include "ui/ui_sprite.h"
#include "ui/ui_widget.h"

namespace {

const int kWidth = 800, kHeight = 600, kColumns = 25, kRows = 20;
const double kSeconds = 2.0;
const int kRuns = 5;  // processes of each side
const int kLoadRuns = 5;  // processes of each panel size
const int kFewChildren = 2000, kManyChildren = 19999;

// A 32-bit TGA of w x h pixels of one colour.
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

double MillisecondsPerFrame(const std::function<void()>& frame)
{
    using Clock = std::chrono::steady_clock;
    frame();  // textures load outside the figure
    int frames = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    while (elapsed < kSeconds) {
        frame();
        ++frames;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    }
    return elapsed * 1000.0 / frames;
}

struct Cell {
    math::Vec2 pos, size;
    std::u16string text;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs this program for one side and reads the milliseconds it prints; a
// negative figure when the run failed.
double RunSide(const char* self, const char* side, double* second = nullptr)
{
    const std::string command = std::string("'") + self + "' " + side;
    FILE* child = popen(command.c_str(), "r");
    if (!child) return -1;
    double ms = -1, other = -1;
    if (std::fscanf(child, "%lf", &ms) != 1) ms = -1;
    if (second && std::fscanf(child, "%lf", &other) != 1) ms = -1;
    if (second) *second = other;
    return pclose(child) == 0 ? ms : -1;
}

// Loads of the two panel sizes in turn, each in a process of its own;
// prints the medians and their ratios.
int RunLoads(const char* self)
{
    std::vector<double> load[2], refresh[2];
    const int children[2] = {kFewChildren, kManyChildren};
    for (int run = 0; run < kLoadRuns; ++run) {
        for (int size = 0; size < 2; ++size) {
            double refreshMs = -1;
            const double loadMs = RunSide(self, ("load " + std::to_string(children[size])).c_str(), &refreshMs);
            if (loadMs < 0 || refreshMs < 0) {
                std::fprintf(stderr, "A panel load run failed\n");
                return 1;
            }
            load[size].push_back(loadMs);
            refresh[size].push_back(refreshMs);
            std::printf("run %d: %d children: load %.1f ms, refresh %.1f ms\n", run + 1, children[size], loadMs,
                        refreshMs);
        }
    }
    double loadMedian[2], refreshMedian[2];
    for (int size = 0; size < 2; ++size) {
        loadMedian[size] = Median(load[size]);
        refreshMedian[size] = Median(refresh[size]);
        std::printf("Panel of %d children: load %.1f ms, RefreshActive %.1f ms, medians of %d\n", children[size],
                    loadMedian[size], refreshMedian[size], kLoadRuns);
    }
    std::printf("Ratio %d / %d children: load %.1f, RefreshActive %.1f (about 10 is linear)\n", kManyChildren,
                kFewChildren, loadMedian[1] / loadMedian[0], refreshMedian[1] / refreshMedian[0]);
    return 0;
}

int RunBothSides(const char* self)
{
    std::vector<double> managed, direct;
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) < 1) load[0] = -1;
    std::printf("%u cores, load average %.2f at the start\n", std::thread::hardware_concurrency(), load[0]);
    for (int run = 0; run < kRuns; ++run) {
        // Both orders, so that whatever the first process leaves behind
        // (warm files, a busier machine) falls on each side alike.
        const bool managerFirst = run % 2 == 0;
        const double first = RunSide(self, managerFirst ? "manager" : "direct");
        const double second = RunSide(self, managerFirst ? "direct" : "manager");
        if (first < 0 || second < 0) {
            std::fprintf(stderr, "A benchmark run failed\n");
            return 1;
        }
        managed.push_back(managerFirst ? first : second);
        direct.push_back(managerFirst ? second : first);
        std::printf("run %d: manager %.3f ms, direct %.3f ms\n", run + 1, managed.back(), direct.back());
    }
    const double m = Median(managed), d = Median(direct);
    std::printf("UI manager, 500 widgets with images and texts: %.3f ms per frame (tick and render), median of %d\n",
                m, kRuns);
    std::printf("Same quads through DrawArray and texts through the font: %.3f ms per frame, median of %d\n", d,
                kRuns);
    std::printf("Ratio manager / direct: %.2f\n", m / d);
    return RunLoads(self);
}

// One panel of "children" widgets with texts loaded, then reloaded; prints
// the milliseconds of each.
int LoadOnce(int children)
{
    using Clock = std::chrono::steady_clock;
    std::ofstream("bench_ui_wide.ui") << "Panel = { Name = 'Wide', Size = { 1, 1 }, Children = {} }\n"
                                         "for i = 1, "
                                      << children
                                      << " do Panel.Children[i] = { Name = 'C' .. i, Pos = { 0.01, 0.01 }, "
                                         "Size = { 0.05, 0.05 }, Text = 'C' .. i } end\n";
    ui::UIManager& man = ui::GetUIMan();
    auto start = Clock::now();
    ui::UIWidget* panel = man.AddPanel("bench_ui_wide.ui");
    const double loadMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!panel || panel->GetElementCount() != children) return 1;
    start = Clock::now();
    man.RefreshActive();
    man.DestroyPendingWidgets();
    const double refreshMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    ui::UIWidget* fresh = man.GetPanel("Wide");
    if (!fresh || fresh == panel || fresh->GetElementCount() != children) return 1;
    std::printf("%.3f %.3f\n", loadMs, refreshMs);
    man.ClearPanels();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool manager = argc > 1 && std::strcmp(argv[1], "manager") == 0;
    const bool direct = argc > 1 && std::strcmp(argv[1], "direct") == 0;
    const bool loads = argc > 1 && std::strcmp(argv[1], "loads") == 0;
    const int loadChildren = argc > 2 && std::strcmp(argv[1], "load") == 0 ? std::atoi(argv[2]) : 0;
    if (loads) return RunLoads(argv[0]);
    if (!manager && !direct && loadChildren <= 0) return RunBothSides(argv[0]);

    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "dummy", 1);
    WindowHandlerWin32* handler = new WindowHandlerWin32(nullptr);
    if (!handler->CreateAppWindow("TarvikUIBench", "UI bench", 0, 0, kWidth, kHeight)) return 1;
    GameApp* app = new GameApp(handler);
    if (!handler->InitGraphics() || !Graphics::Instance()->CreateDevice(kWidth, kHeight, false, false)) return 1;
    Graphics* g = Graphics::Instance();

    WriteTga("bench_ui_image.tga", 32, 32, 0xC080A0FF);
    WriteTga("bench_ui_font.tga", 8, 8, 0xFFFFFFFF);
    std::ofstream("bench_ui_font.lua") << "Img = 'bench_ui_font.tga'\nFont = {}\n"
                                          "for i = 32, 126 do Font[#Font + 1] = { GlyphID = i, x = 0, y = 0, "
                                          "w = 6, h = 8 } end\n";
    BitmapFont* font = new BitmapFont("SmallFont");
    if (!font->Init("bench_ui_font.lua", 0, 0, false, false, 0)) return 1;
    FontManager::Instance().AddFont("SmallFont", font);
    if (loadChildren > 0) {
        const int status = LoadOnce(loadChildren);
        FontManager::Instance().Shutdown();
        Graphics::Destroy();
        delete app;
        delete handler;
        return status;
    }

    std::vector<Cell> cells;
    std::string panel = "Panel = { Name = 'Bench', Size = { 1, 1 }, Children = {\n";
    const float w = 1.0f / kColumns, h = 1.0f / kRows;
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const int n = row * kColumns + column;
            char line[256];
            std::snprintf(line, sizeof(line),
                          "{ Name = 'W%d', Pos = { %f, %f }, Size = { %f, %f }, MouseOff = 'bench_ui_image.tga', "
                          "Text = 'W%d' },\n",
                          n, column * w, row * h, w * 0.9f, h * 0.9f, n);
            panel += line;
            const std::string text = "W" + std::to_string(n);
            cells.push_back({math::Vec2(column * w, row * h), math::Vec2(w * 0.9f, h * 0.9f),
                             std::u16string(text.begin(), text.end())});
        }
    }
    panel += "} }\n";
    std::ofstream("bench_ui_panel.ui") << panel;
    ui::UIManager& man = ui::GetUIMan();

    IDirect3DDevice8* device = Dx8Graphics::Instance()->GetD3DDevice();
    auto begin = [&]() {
        g->BeginFrame();
        g->SetDefaultRenderStates();
        g->SetDefaultTextureStages();
        g->Clear(0xFF000000, 1.0f, 0, true, false, false);
    };
    auto end = [&]() {
        FontManager::Instance().RenderQueue();
        g->EndFrame();
        d3d8::Finish(device);
    };

    double ms = 0;
    std::vector<ui::UISprite> sprites;
    if (manager) {
        if (!man.AddPanel("bench_ui_panel.ui")) return 1;
        ms = MillisecondsPerFrame([&]() {
            man.Tick(1.0f / 60.0f);
            begin();
            man.Render();
            end();
        });
    } else {
        // The same pictures without the widgets: one sprite per cell, placed
        // once, bound and drawn each frame, and the text printed in the cell.
        sprites.resize(cells.size());
        for (size_t i = 0; i < cells.size(); ++i) {
            sprites[i].Create("bench_ui_image.tga", math::Vec2(0, 0), math::Vec2(1, 1), false);
            sprites[i].SetRect(cells[i].pos, cells[i].size, 0.0f, 1.0f, 0xFFFFFFFF);
        }
        const math::Vec2 border(0.005f, 0.005f);
        ms = MillisecondsPerFrame([&]() {
            begin();
            ScreenVertex quad[6];
            for (size_t i = 0; i < cells.size(); ++i) {
                sprites[i].BindTexture();
                sprites[i].BuildVertices(quad);
                g->DrawArray(quad, 6, Graphics::PRIM_TRIANGLELIST);
                const math::Vec2 inner(cells[i].size.x - 2 * border.x, cells[i].size.y - 2 * border.y);
                font->PrintW(cells[i].text, cells[i].pos + border, inner, 1088 | 4 | 16, 0xFFFFFFFF, false);
                font->OnQueueDrawn();
            }
            end();
        });
    }
    std::printf("%.3f\n", ms);

    sprites.clear();
    man.ClearPanels();
    FontManager::Instance().Shutdown();
    Graphics::Destroy();
    delete app;
    delete handler;
    return 0;
}
