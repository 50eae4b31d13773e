// A hundred bipeds of a 12-bone character with 64 x 64-pixel parts, ticked
// and drawn at 800 x 600 on the headless device, frame after frame. Prints
// the time a frame took; the aim is under 8 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "application/game_app.h"
#include "application/window_handler_win32.h"
#include "bones/biped_anim_manager.h"
#include "bones/biped_instance.h"
#include "graphics/dx8_graphics.h"
#include "num/crc32.h"

namespace {

const int kBipeds = 100;
const int kBones = 12;
const int kKeys = 30;
// The first ten frames are dropped from the figures, which leaves 110.
const int kFrames = 120;

bool WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(name.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// A 64 x 64 32-bit TGA with a soft alpha edge, one tint per bone.
std::vector<uint8_t> PartImage(int bone)
{
    // The same kind of header as any plain 32-bit TGA: uncompressed, 64 x 64, rows from the top
    // down, with pixels following as blue, green, red, alpha.
    std::vector<uint8_t> bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = 64;
    bytes[14] = 64;
    bytes[16] = 32;
    bytes[17] = 0x28;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Distance in pixels to the nearest side, 0 on the border itself.
            const int edge = std::min(std::min(x, 63 - x), std::min(y, 63 - y));
            // The largest bone index is 11, which gives 40 + 176 = 216, so the tint fits a byte.
            // The other two channels reach 63 * 4 = 252.
            bytes.push_back(static_cast<uint8_t>(40 + bone * 16));
            bytes.push_back(static_cast<uint8_t>(x * 4));
            bytes.push_back(static_cast<uint8_t>(y * 4));
            // Alpha climbs by 32 a pixel from 0 at the border to 224 at distance 7 and is 255 from
            // there inwards. Pixel (3, 20) has distance 3 and alpha 96. The soft border makes the
            // parts need blending.
            bytes.push_back(static_cast<uint8_t>(edge >= 8 ? 255 : edge * 32));
        }
    return bytes;
}

// Twelve bones swinging about a spine, 30 keys a loop.
std::unique_ptr<bones::BipedAnimation> Character(const std::string& folder)
{
    std::unique_ptr<bones::BipedAnimation> pAnimation(new bones::BipedAnimation());
    pAnimation->m_Name = "bench_walk";
    pAnimation->m_File = "bench_walk.sbp";
    for (int b = 0; b < kBones; ++b) {
        bones::BipedBone bone;
        bone.m_Name = "bone" + std::to_string(b);
        bone.m_NameHash = num::HashString(bone.m_Name, true);
        bone.m_Image = folder + "/part" + std::to_string(b) + ".tga";
        bone.m_Height = 64;
        // The two sort values run in opposite directions: bone 0 has 0 and 12, bone 11 has 11 and
        // 1.
        bone.m_SortLeft = static_cast<int16_t>(b);
        bone.m_SortRight = static_cast<int16_t>(kBones - b);
        for (int k = 0; k < kKeys; ++k) {
            // Runs from -45 to 44 in steps of 12 a key and jumps back when it passes the end; the
            // bone shifts the phase by 30. Key 1 of bone 2 gives (12 + 60) % 90 - 45 = 27.
            const float swing = static_cast<float>((k * 12 + b * 30) % 90 - 45);
            // The horizontal offset is -20, 0 or 20 by bone % 3, and the vertical one is -8 per
            // bone, so the bones form a zigzag column 88 units long.
            bones::BoneFrame key = {bones::ScaleToKey(swing, bones::ROT_SCALE),
                                    bones::ScaleToKey(static_cast<float>((b % 3 - 1) * 20), bones::POS_SCALE),
                                    bones::ScaleToKey(static_cast<float>(-b * 8), bones::POS_SCALE), 1, 0};
            bone.m_Frames.push_back(key);
            pAnimation->ExtendBounds(key);
        }
        // Done once the bone has all its keys. The push_back below copies the bone, so a change
        // made to it later would not reach the animation.
        pAnimation->AccountBone(bone);
        pAnimation->m_Bones.push_back(bone);
    }
    return pAnimation;
}

}  // namespace

int main()
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tarvik_bench_bipeds";
    std::filesystem::create_directories(folder);
    // The part images must be on disk under the names Character gives its bones before LoadSprites
    // asks for them.
    for (int b = 0; b < kBones; ++b) {
        const std::string name = (folder / ("part" + std::to_string(b) + ".tga")).string();
        if (!WriteFile(name, PartImage(b))) {
            std::printf("cannot write the bench files in %s\n", folder.string().c_str());
            return 1;
        }
    }

    WindowHandlerWin32 handler(nullptr);
    if (!handler.CreateAppWindow("TarvikBench", "Biped bench", 0, 0, 800, 600)) return 1;
    GameApp app(&handler);
    Graphics* pGraphics = nullptr;
    // pGraphics is fetched inside the condition because it is wanted only after InitGraphics has
    // succeeded.
    if (!handler.InitGraphics() || !(pGraphics = Graphics::Instance())->CreateDevice(800, 600, false, false)) {
        std::printf("no headless device\n");
        return 1;
    }
    // Must come before the bipeds are made: SetAnimation below finds the character by the name
    // "bench_walk".
    bones::BipedAnimManager::Instance().AddAnimation(Character(folder.string()));

    std::vector<std::unique_ptr<bones::BipedInstance>> bipeds;
    for (int i = 0; i < kBipeds; ++i) {
        bipeds.emplace_back(new bones::BipedInstance());
        bones::BipedInstance& biped = *bipeds.back();
        biped.SetAnimation("bench_walk", false);
        if (!biped.LoadSprites()) {
            std::printf("the part images did not load\n");
            return 1;
        }
        // Ten columns by ten rows, 0.09 and 0.08 apart. Biped 57 is in column 7 and row 5, at
        // (0.68, 0.6).
        biped.SetPosition(math::Vec2(0.05f + 0.09f * static_cast<float>(i % 10), 0.2f + 0.08f * static_cast<float>(i / 10)));
        biped.SetFlipped(i % 2 == 1);
        biped.m_Scale = 0.5f;
        // Starts each biped at another of the 30 keys, so neighbours show different poses.
        biped.SetTime(static_cast<float>(i % kKeys));
    }

    typedef std::chrono::steady_clock Clock;
    auto since = [](Clock::time_point start) {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    std::vector<double> times, ticks;
    for (int frame = 0; frame < kFrames; ++frame) {
        const auto start = Clock::now();
        pGraphics->BeginFrame();
        pGraphics->SetDefaultRenderStates();
        pGraphics->SetDefaultTextureStages();
        pGraphics->Clear(0xFF202020, 1.0f, 0, true, false, false);
        const auto tickStart = Clock::now();
        // All bipeds are ticked before any is drawn, so the ticking can be timed apart. It is
        // still part of the frame time pushed below.
        for (auto& pBiped : bipeds) pBiped->Tick(1.0f / 60.0f);
        ticks.push_back(since(tickStart));
        for (auto& pBiped : bipeds) pBiped->Render(math::Vec2(0, 0));
        pGraphics->EndFrame();
        times.push_back(since(start));
    }
    // The first frames make the textures.
    times.erase(times.begin(), times.begin() + 10);
    // Drops the same ten frames, so the ticking figure covers the same frames as the total.
    ticks.erase(ticks.begin(), ticks.begin() + 10);
    // After sorting, the front is the best frame and the element at half the size is the median:
    // with 110 times, the upper one of the middle pair.
    std::sort(times.begin(), times.end());
    std::sort(ticks.begin(), ticks.end());
    double total = 0;
    for (double t : times) total += t;
    std::printf("bipeds: %d instances of a %d-bone character with 64 x 64 parts, ticked and drawn at 800 x 600\n",
                kBipeds, kBones);
    std::printf("  median %.2f ms, mean %.2f ms, best %.2f ms a frame over %zu frames (aim: under 8 ms)\n",
                times[times.size() / 2], total / static_cast<double>(times.size()), times.front(), times.size());
    std::printf("  of which ticking: median %.3f ms\n", ticks[ticks.size() / 2]);
    // The bipeds hold sprites, so they go while the graphics object still exists.
    bipeds.clear();
    Graphics::Destroy();
    std::filesystem::remove_all(folder);
    return 0;
}
