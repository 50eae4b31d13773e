// 10 000 live particles of 8 x 8 pixels in three groups (one of them
// additive, one under a linear force) ticked and drawn at 800 x 600 on the
// headless device. Prints the time of the tick alone and of a whole frame;
// the aims are under 0.5 ms and under 5 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "application/game_app.h"
#include "application/window_handler_win32.h"
#include "graphics/dx8_graphics.h"
#include "num/random.h"
#include "part2d/particle_system.h"

namespace {

// The 300 ticks of 1/60 add up to 5, far under the Lifespan of 1000 given in the group text.
const int kFrames = 300;
const int kParticles = 10000;

// The file is closed even after a short write, because fclose stands first in the return. Its
// result counts too, since buffered bytes may only fail to reach the disk at that point.
bool WriteFile(const std::string& name, const std::string& bytes)
{
    FILE* file = std::fopen(name.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// An 8 x 8 opaque 32-bit TGA with a soft edge.
std::string SparkImage()
{
    // Header bytes left at zero mean no image ID and no colour map, so the pixels follow directly:
    // 18 + 8 * 8 * 4 = 274 bytes in all.
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = 8;
    bytes[14] = 8;
    bytes[16] = 32;
    bytes[17] = 0x28;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // The outer ring, 28 of the 64 pixels, gets alpha 96 and the inner 36 get 255. The
            // pattern is symmetric, so row order does not change the picture.
            const bool edge = x == 0 || y == 0 || x == 7 || y == 7;
            bytes += std::string(3, static_cast<char>(255));
            bytes.push_back(static_cast<char>(edge ? 96 : 255));
        }
    return bytes;
}

// The mean is worked out by the caller as total / kFrames, so Add must run exactly once per frame.
// best starts high enough for the first real time to replace it.
struct Timing {
    double best = 1e9;
    double total = 0;
    void Add(double ms)
    {
        best = std::min(best, ms);
        total += ms;
    }
};

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main()
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tarvik_bench_particles";
    std::filesystem::create_directories(folder);
    const std::string image = (folder / "spark.tga").string();
    // 8 pixels of 800 across; square particles, so 8 pixels along their way too.
    const std::string group = "SizeFromMin = { 0.01, 0.01 }, SizeFromMax = { 0.01, 0.01 }, SizeToMin = { 0.01, 0.01 }, "
                              "SizeToMax = { 0.01, 0.01 }, LockRect = 1, Lifespan = { 1000, 1000 }, "
                              "MinSpeed = { -0.05, -0.05 }, MaxSpeed = { 0.05, 0.05 }, GenRate = 0, Image = '" +
                              image + "', MaxC = 3400, Color = { { 1, 0.8, 0.2, 1 }, { 1, 0.2, 0, 0.5 } }";
    const std::string file = (folder / "bench.p2d").string();
    const std::string text = "Part2D = { { " + group + " }, { " + group + ", Additive = 1 }, { " + group +
                             ", Forces = { { Type = 'linear', Force = { 0, 0.01 } } } } }";
    if (!WriteFile(image, SparkImage()) || !WriteFile(file, text)) {
        std::printf("cannot write the bench files in %s\n", folder.string().c_str());
        return 1;
    }

    WindowHandlerWin32 handler(nullptr);
    if (!handler.CreateAppWindow("TarvikBench", "Particle bench", 0, 0, 800, 600)) return 1;
    GameApp app(&handler);
    Graphics* graphics = nullptr;
    // Instance() is reached only once InitGraphics has succeeded, and the pointer is kept for the
    // frame loop.
    if (!handler.InitGraphics() || !(graphics = Graphics::Instance())->CreateDevice(800, 600, false, false)) {
        std::printf("no headless device\n");
        return 1;
    }

    // A fixed seed makes the spawn positions repeat from run to run.
    num::RandomGenerator::Instance().Seed(1);
    {
        // The inner block ends the system's life before Graphics::Destroy below.
        part2d::Part2D system;
        if (!system.Load(file) || system.GroupC() != 3) {
            std::printf("cannot load %s\n", file.c_str());
            return 1;
        }
        for (int i = 0; i < kParticles; ++i) {
            const math::Vec2 at = num::RandomGenerator::Instance().RandomVec2(math::Vec2(0.05f, 0.05f),
                                                                               math::Vec2(0.95f, 0.95f));
            // Dealing by i % 3 gives group 0 3334 particles and groups 1 and 2 3333 each.
            system.GetGroup(static_cast<unsigned>(i % 3))->SpawnParticle(at);
        }
        // One group is enough to check, as all three name the same image.
        if (!system.GetGroup(0)->GetSprite().IsLoaded()) {
            std::printf("cannot load %s\n", image.c_str());
            return 1;
        }
        // Counted once before the timed loop, so the printed figure is the number live at the
        // start.
        int alive = 0;
        for (int g = 0; g < 3; ++g) alive += system.GetGroup(static_cast<unsigned>(g))->GetAliveCount();

        Timing tick, frame;
        for (int f = 0; f < kFrames; ++f) {
            // Both timings share this start, so a frame's time includes its tick.
            const auto start = std::chrono::steady_clock::now();
            system.Tick(1.0f / 60.0f);
            tick.Add(Since(start));
            if (!graphics->BeginFrame()) {
                std::printf("cannot begin a frame\n");
                return 1;
            }
            graphics->Clear(0xFF000000, 1.0f, 0, true, false, false);
            system.Render(math::Vec2(0, 0), 1.0f);
            graphics->EndFrame();
            frame.Add(Since(start));
        }
        std::printf("particles: %d live in 3 groups (one additive), 8 x 8 pixels, 800 x 600, %d frames\n", alive,
                    kFrames);
        std::printf("  tick:  best %.3f ms, mean %.3f ms (aim: under 0.5 ms)\n", tick.best, tick.total / kFrames);
        std::printf("  frame: best %.3f ms, mean %.3f ms (tick and draw; aim: under 5 ms)\n", frame.best,
                    frame.total / kFrames);
    }
    Graphics::Destroy();
    std::filesystem::remove_all(folder);
    return 0;
}
