// The sample game's soft bodies, loaded from its own files at its window size.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/engine_device.h"
#include "resman/resman.h"
#include "vfx/softbody.h"

namespace {

namespace fs = std::filesystem;

class SampleSoftbody : public devicetest::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // The sample's window.
        StartDevice(640, 480);
        const fs::path data = fs::path(TARVIK_SOURCE_DIR) / "examples" / "samplegame" / "data";
        for (const char* name : {"effects/banner.sbd", "decals/leaf.png"}) {
            fs::create_directories(fs::path(name).parent_path());
            fs::copy_file(data / name, name);
        }
    }
    void TearDown() override
    {
        res::ResMan::Instance().ReleaseAll();
        DeviceTest::TearDown();
    }

    // Every point in pixels, column by column.
    static std::vector<math::Vec2> Pixels(const vfx::SFXSoftbody& body)
    {
        std::vector<math::Vec2> out;
        for (int32_t c = 0; c < body.GetWidth(); ++c)
            for (int32_t r = 0; r < body.GetHeight(); ++r) {
                const math::Vec2& p = body.GetPoint(c, r)->Pos;
                out.emplace_back(p.x * static_cast<float>(g_ScreenW), p.y * static_cast<float>(g_ScreenH));
            }
        return out;
    }
};

// Hung by its top row, the banner settles below it within two seconds and
// then keeps its shape for ten more at sixty frames a second: each row below
// the one above it, the whole within half its image's height of its rest
// shape, and its wave moving no point by a pixel from one frame to the next.
TEST_F(SampleSoftbody, TheBannerHangsBelowItsTopEdgeAndHoldsStillOnceSettled)
{
    vfx::SFXSoftbody banner;
    ASSERT_TRUE(banner.Load("effects/banner.sbd"));
    const int32_t w = banner.GetWidth(), h = banner.GetHeight();
    ASSERT_GE(h, 2);
    for (int32_t c = 0; c < w; ++c) ASSERT_TRUE(banner.GetPoint(c, 0)->Pinned) << c;
    const float imageH = banner.GetSize().y * static_cast<float>(g_ScreenH);
    const std::vector<math::Vec2> rest = Pixels(banner);

    const float frame = 1.0f / 60.0f;
    for (int i = 0; i < 120; ++i) banner.Tick(frame);
    std::vector<math::Vec2> last = Pixels(banner);
    float worstMove = 0.0f, worstGap = 1e9f, worstStray = 0.0f;
    for (int i = 0; i < 600; ++i) {
        banner.Tick(frame);
        const std::vector<math::Vec2> now = Pixels(banner);
        for (size_t k = 0; k < now.size(); ++k) {
            worstMove = std::max(worstMove, (now[k] - last[k]).Magnitude());
            worstStray = std::max(worstStray, (now[k] - rest[k]).Magnitude());
            if (k % static_cast<size_t>(h) != 0) worstGap = std::min(worstGap, now[k].y - now[k - 1].y);
        }
        last = now;
    }
    EXPECT_GT(worstGap, 0.0f) << "a row rose to the one above it";
    EXPECT_LT(worstStray, 0.5f * imageH);
    EXPECT_LT(worstMove, 1.0f);
}

}  // namespace
