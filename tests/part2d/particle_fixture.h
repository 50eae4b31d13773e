#pragma once
// A headless device of 64 × 48 pixels with a white test image, particle
// files written from text, both random sources seeded, and the drawn pixels
// read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/engine_device.h"
#include "dd/dd_man.h"
#include "num/random.h"
#include "part2d/particle_system.h"
#include "resman/resman.h"
#include "support/files.h"

namespace part2dtest {

using testfiles::ReadText;
using testfiles::WriteText;

const uint32_t BLACK = 0xFF000000;

class Part2DTest : public devicetest::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        StartDevice();
        ASSERT_TRUE(devicetest::WriteSolidTga("spark.tga", 0xFFFFFFFF));
        num::RandomGenerator::Instance().Seed(20261214);
        std::srand(1);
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

    // A group that draws (it has the test image) and whose births carry no
    // randomness: born exactly at the point, size s, the given velocity and
    // a life of ten seconds.
    part2d::PartGroup* PlainGroup(part2d::Part2D& system, const math::Vec2& velocity,
                                  const math::Vec2& size = math::Vec2(0.1f, 0.1f))
    {
        part2d::PartGroup* g = system.CreateGroup();
        g->SetImage("spark.tga");
        g->SetInitialSpeed(velocity, velocity, -1.0f);
        g->SetSize(size, size, size, size);
        g->SetLifespan(math::Vec2(10.0f, 10.0f));
        return g;
    }

    // A ".p2d" file of the given text, loaded into the system.
    bool LoadText(part2d::Part2D& system, const std::string& text, const std::string& name = "test.p2d")
    {
        WriteText(name, text);
        return system.Load(name);
    }

    bool LogContains(const std::string& piece) const
    {
        for (const std::string& line : devicetest::LogLines())
            if (line.find(piece) != std::string::npos) return true;
        return false;
    }
    int LogCount(const std::string& piece) const
    {
        int n = 0;
        for (const std::string& line : devicetest::LogLines())
            if (line.find(piece) != std::string::npos) ++n;
        return n;
    }
};

}  // namespace part2dtest
