// Ten cloth bodies of 32 x 24 points, each under a gusting wind, simulated
// for one second of game time (250 fixed steps each) on a headless device.
// Prints the time the simulation took; the aim is under 50 ms.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "application/game_app.h"
#include "application/window_handler_win32.h"
#include "graphics/dx8_graphics.h"
#include "num/random.h"
#include "vfx/softbody.h"

namespace {

const int kBodies = 10;
const int kRounds = 5;

// Succeeds only if every byte went out and the close worked too. The close comes first in the
// return expression, so the file is closed even after a short write, and an error that shows up
// only when the buffer is flushed still counts as a failure.
bool WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(name.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// A 64 x 48 opaque 32-bit TGA.
std::vector<uint8_t> ClothImage()
{
    std::vector<uint8_t> bytes(18, 0);
    // Uncompressed true-colour. The sizes below are 16-bit little-endian fields, and 64 and 48 fit
    // in their low bytes, so the high bytes stay zero. The last header byte declares 8 alpha bits
    // and rows stored from the top down.
    bytes[2] = 2;
    bytes[12] = 64;
    bytes[14] = 48;
    bytes[16] = 32;
    bytes[17] = 0x28;
    for (int i = 0; i < 64 * 48; ++i) {
        // A TGA pixel is stored blue, green, red, alpha. The casts keep the low 8 bits, so blue
        // restarts every 256 pixels.
        bytes.push_back(static_cast<uint8_t>(i));
        bytes.push_back(static_cast<uint8_t>(i >> 3));
        bytes.push_back(200);
        bytes.push_back(255);
    }
    return bytes;
}

}  // namespace

int main()
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tarvik_bench_softbody";
    std::filesystem::create_directories(folder);
    const std::string image = (folder / "cloth.tga").string();
    const std::string body = (folder / "cloth.sbd").string();
    const std::string text = "Softbody = { Image = '" + image +
                             "', Type = 'cloth', Clamping = 'left', Width = 32, Height = 24, Forces = { { Type = "
                             "'wind', Duration = { 0.2, 0.6 }, Delay = { 0, 0.2 }, Acceleration = { 0.5, 2 }, "
                             "Smoothening = 0.3 } } }";
    if (!WriteFile(image, ClothImage()) || !WriteFile(body, std::vector<uint8_t>(text.begin(), text.end()))) {
        std::printf("cannot write the bench files in %s\n", folder.string().c_str());
        return 1;
    }

    WindowHandlerWin32 handler(nullptr);
    if (!handler.CreateAppWindow("TarvikBench", "Soft-body bench", 0, 0, 800, 600)) return 1;
    GameApp app(&handler);
    if (!handler.InitGraphics() || !Graphics::Instance()->CreateDevice(800, 600, false, false)) {
        std::printf("no headless device\n");
        return 1;
    }

    double best = 1e9, total = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Seeds 1 to 5, one per round: the rounds start from different seeds, while every run of
        // the program uses the same five.
        num::RandomGenerator::Instance().Seed(static_cast<uint32_t>(round + 1));
        // Fresh bodies each round, so none carries its state over from an earlier one. Loading
        // ends before the clock starts and stays out of the figure.
        std::vector<std::unique_ptr<vfx::SFXSoftbody>> bodies;
        for (int i = 0; i < kBodies; ++i) {
            bodies.emplace_back(new vfx::SFXSoftbody());
            if (!bodies.back()->Load(body)) {
                std::printf("cannot load %s\n", body.c_str());
                return 1;
            }
        }
        const auto start = std::chrono::steady_clock::now();
        for (auto& b : bodies) b->Tick(1.0f);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // The starting value of 1e9 is there to be replaced by the first round's time.
        best = std::min(best, ms);
        total += ms;
    }
    std::printf("soft bodies: %d cloth bodies of 32 x 24 points with wind, 1 s of game time (250 steps each)\n",
                kBodies);
    std::printf("  best %.2f ms, mean %.2f ms over %d rounds (aim: under 50 ms)\n", best, total / kRounds, kRounds);
    Graphics::Destroy();
    std::filesystem::remove_all(folder);
    return 0;
}
