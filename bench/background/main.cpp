// A level of 2000 decals of five kinds spread over a world of 3 x 3 screens,
// with a 6 x 6 grid of tiles under them, the view in the world's middle.
// Each frame ticks the scene and draws both of its layers on a headless
// device. Prints the time a frame took; the aim is under 4 ms.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "application/game_app.h"
#include "application/window_handler_win32.h"
#include "background/bg_scene.h"
#include "graphics/dx8_graphics.h"
#include "num/random.h"

namespace {

const int kDecals = 2000;
const int kFrames = 200;

bool WriteFile(const std::string& name, const std::string& bytes)
{
    FILE* file = std::fopen(name.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed whether or not the write succeeded, and a failure to flush on closing
    // counts as a failed write.
    return std::fclose(file) == 0 && ok;
}

// A 16 x 16 opaque 32-bit TGA of one colour.
std::string SolidImage(uint32_t argb)
{
    // An 18-byte header with no palette or name after it: uncompressed true colour, 16 x 16, 32
    // bits a pixel, rows from the top down. Sizes are 16-bit with the low byte first, so the high
    // bytes stay 0.
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = 16;
    bytes[14] = 16;
    bytes[16] = 32;
    bytes[17] = 0x28;
    // TGA keeps the lowest byte of the colour first, as blue, green, red, alpha: 0xFFA0C0E0 is
    // written as E0 C0 A0 FF.
    for (int i = 0; i < 16 * 16; ++i)
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(argb >> shift));
    return bytes;
}

}  // namespace

int main()
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tarvik_bench_background";
    std::filesystem::create_directories(folder);
    const std::string decal = (folder / "decal.tga").string();
    const std::string tile = (folder / "tile.tga").string();
    const std::string level = (folder / "level.lua").string();

    // Level files are measured on a 1024 x 768 screen: the world is 3 x 3 of them.
    num::RandomGenerator& random = num::RandomGenerator::Instance();
    // A fixed seed gives the same level at every run of a build, so times can be compared.
    random.Seed(7);
    const char* const kinds[] = {"decal", "rotdecal", "bobdecal", "glowdecal", "pandecal"};
    // Six tiles of 0.5 each way make 3 units, which are the 3 x 3 screens of the world. The loop
    // below must write Width * Height = 36 tiles.
    std::string text = "BGScene = { Info = { Width = 6, Height = 6, TileSize = { 0.5, 0.5 } }, BackgroundTiles = { ";
    for (int i = 0; i < 36; ++i) text += "{ Img = '" + tile + "' }, ";
    text += "}, Background = {\n";
    char line[512];
    for (int i = 0; i < kDecals; ++i) {
        // i % 5 deals out the kinds in turn, 400 of each. The upper limits of Pos keep Pos plus
        // Size inside the world: 2.95 + 0.05 and 2.94 + 0.06 both come to 3.
        std::snprintf(line, sizeof(line),
                      "{ Type = '%s', Pos = { %f, %f }, Size = { 0.05, 0.06 }, Dir = { %f, %f }, Sort = %f,"
                      " SpriteImg = '%s' },\n",
                      kinds[i % 5], random.RandomFloat(0.0f, 2.95f), random.RandomFloat(0.0f, 2.94f),
                      random.RandomFloat(-0.1f, 0.1f), random.RandomFloat(-0.1f, 0.1f), random.RandomFloat(-1.0f, 1.0f),
                      decal.c_str());
        text += line;
    }
    text += "} }\n";
    if (!WriteFile(decal, SolidImage(0xFFA0C0E0)) || !WriteFile(tile, SolidImage(0xFF304020)) || !WriteFile(level, text)) {
        std::printf("cannot write the bench files in %s\n", folder.string().c_str());
        return 1;
    }

    WindowHandlerWin32 handler(nullptr);
    if (!handler.CreateAppWindow("TarvikBench", "Background bench", 0, 0, 1024, 768)) return 1;
    GameApp app(&handler);
    // InitGraphics has to succeed before the device is made through Graphics::Instance(); the ||
    // stops at the first failure.
    if (!handler.InitGraphics() || !Graphics::Instance()->CreateDevice(1024, 768, false, false)) {
        std::printf("no headless device\n");
        return 1;
    }

    // `best` starts far above any real frame time, so the first frame replaces it.
    double best = 1e9, total = 0;
    {
        // The block ends the scene before Graphics::Destroy below, while the device its images
        // were drawn with still exists.
        background::BGScene scene;
        if (!scene.Load(level)) return 1;
        // The view is one screen wide and high in a world of three, so a scroll of 1 shows the
        // part from 1 to 2, the middle. Most decals are then off screen but are still ticked.
        scene.SetScroll(math::Vec2(1.0f, 1.0f));
        scene.TickAll();
        Graphics* graphics = Graphics::Instance();
        for (int frame = 0; frame < kFrames; ++frame) {
            const auto start = std::chrono::steady_clock::now();
            graphics->BeginFrame();
            // A fixed step, so the scene moves through the same 200 / 60 = 3.3 s however long the
            // frames take.
            scene.Tick(1.0f / 60.0f);
            scene.RenderBackground(1.0f);
            scene.RenderForeground(1.0f);
            graphics->EndFrame();
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            // The mean covers all frames, the first ones with their one-time costs included; the
            // best shows a frame without them.
            best = std::min(best, ms);
            total += ms;
        }
    }
    std::printf("background: %d decals over 3 x 3 screens with 36 tiles, the view in the middle, tick and draw\n",
                kDecals);
    std::printf("  best %.2f ms, mean %.2f ms a frame over %d frames (aim: under 4 ms)\n", best, total / kFrames,
                kFrames);
    std::fflush(stdout);
    Graphics::Destroy();
    std::filesystem::remove_all(folder);
    return 0;
}
