#pragma once
// A headless device of 64 × 48 pixels, image files written by the test,
// ".sbd" files from text, and the drawn pixels read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/engine_device.h"
#include "dd/dd_man.h"
#include "num/random.h"
#include "resman/resman.h"
#include "vfx/softbody.h"
#include "support/files.h"

namespace vfxtest {

using testfiles::ReadText;
using testfiles::WriteText;
using testfiles::WriteTga;

const uint32_t BLACK = 0xFF000000;

class SoftbodyTest : public devicetest::DeviceTest {
protected:
    // The test image: 32 × 24 pixels, half the 64 × 48 screen each way, in
    // four coloured quarters with a gradient so misplaced texels show.
    static constexpr int kImageW = 32;
    static constexpr int kImageH = 24;

    void SetUp() override
    {
        DeviceTest::SetUp();
        StartDevice();
        std::vector<uint32_t> pixels;
        for (int y = 0; y < kImageH; ++y)
            for (int x = 0; x < kImageW; ++x) {
                const uint32_t base = (x < kImageW / 2) ? (y < kImageH / 2 ? 0xFFFF0000 : 0xFF00FF00)
                                                         : (y < kImageH / 2 ? 0xFF0000FF : 0xFFFFFF00);
                pixels.push_back(base | static_cast<uint32_t>(x * 4 + y * 2) << 8);
            }
        WriteTga("cloth.tga", kImageW, kImageH, pixels);
        num::RandomGenerator::Instance().Seed(20261214);
        dd::DDMan::Instance().Reset();
    }
    void TearDown() override
    {
        dd::DDMan::Instance().Reset();
        res::ResMan::Instance().ReleaseAll();
        DeviceTest::TearDown();
    }

    void BeginFrame() { BeginClearedFrame(BLACK); }
    std::vector<uint32_t> EndAndRead()
    {
        Gfx()->EndFrame();
        return BackBuffer();
    }

    // A ".sbd" file of the given table body, loaded into the body.
    bool LoadText(vfx::SFXSoftbody& body, const std::string& table, const std::string& name = "body.sbd")
    {
        WriteText(name, table);
        return body.Load(name);
    }
};

// The rest layout of a body, point by point in creation order.
inline std::vector<math::Vec2> Layout(vfx::SFXSoftbody& body)
{
    std::vector<math::Vec2> out;
    for (const auto& p : body.GetParts()) out.push_back(p->Pos);
    return out;
}

}  // namespace vfxtest
