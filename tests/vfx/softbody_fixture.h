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

namespace vfxtest {

// An uncompressed 32-bit TGA, rows from the top, pixels as ARGB words.
inline void WriteTga(const std::string& name, int width, int height, const std::vector<uint32_t>& argb)
{
    std::vector<uint8_t> bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = static_cast<uint8_t>(width);
    bytes[13] = static_cast<uint8_t>(width >> 8);
    bytes[14] = static_cast<uint8_t>(height);
    bytes[15] = static_cast<uint8_t>(height >> 8);
    bytes[16] = 32;
    bytes[17] = 0x28;
    for (uint32_t p : argb) {
        bytes.push_back(static_cast<uint8_t>(p));
        bytes.push_back(static_cast<uint8_t>(p >> 8));
        bytes.push_back(static_cast<uint8_t>(p >> 16));
        bytes.push_back(static_cast<uint8_t>(p >> 24));
    }
    FILE* file = std::fopen(name.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// The pixels of a TGA written by WriteTga; false when it cannot be read.
inline bool ReadTga(const std::string& name, int& width, int& height, std::vector<uint32_t>& argb)
{
    FILE* file = std::fopen(name.c_str(), "rb");
    if (!file) return false;
    std::vector<uint8_t> bytes;
    int c;
    while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
    if (bytes.size() < 18 || bytes[2] != 2 || bytes[16] != 32) return false;
    width = bytes[12] | (bytes[13] << 8);
    height = bytes[14] | (bytes[15] << 8);
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (bytes.size() < 18 + 4 * count) return false;
    argb.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &bytes[18 + 4 * i];
        argb[i] = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
    return true;
}

inline void WriteText(const std::string& name, const std::string& text)
{
    FILE* file = std::fopen(name.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

inline std::string ReadText(const std::string& name)
{
    std::string text;
    FILE* file = std::fopen(name.c_str(), "rb");
    if (!file) return text;
    int c;
    while ((c = std::fgetc(file)) != EOF) text.push_back(static_cast<char>(c));
    std::fclose(file);
    return text;
}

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
