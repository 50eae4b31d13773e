// The device report: its lines, the card class, the display modes and the
// device flags, per capability profile of the Direct3D object.
#include <algorithm>
#include <functional>

#include "support/engine_device.h"

using namespace devicetest;

namespace {

// One capability profile and what Init must make of it: its result, the card class, log lines that
// must or must not appear, and two device flags.
struct ReportCase {
    const char* name;
    // Changes only what the case is about. It runs on a baseline that the test has already filled
    // in, so an empty function means the baseline itself.
    std::function<void(d3d8::CapabilityProfile&)> setup;
    bool initOk;
    int32_t cardClass;
    std::vector<const char*> present;
    std::vector<const char*> absent;
    bool square, sixteenBit;
};

class DeviceReport : public DeviceTest, public ::testing::WithParamInterface<ReportCase> {};

D3DDISPLAYMODE Mode(UINT w, UINT h, UINT hz, D3DFORMAT f) { return D3DDISPLAYMODE{w, h, hz, f}; }

}  // namespace

// The profile has to be in place before Create and Init, because the report is made from what the
// Direct3D object answers during Init.
TEST_P(DeviceReport, WritesItsLinesAndSetsItsFlags)
{
    const ReportCase& c = GetParam();
    d3d8::CapabilityProfile profile = d3d8::DefaultProfile();
    profile.ownModes = true;
    profile.ownDesktop = true;
    profile.desktop = Mode(1024, 768, 60, D3DFMT_X8R8G8B8);
    // The baseline mixes one 16-bit mode with two 32-bit ones, so both line formats are reported
    // and the 16-bit flag stays off unless a case changes the modes or the desktop.
    profile.modes = {Mode(640, 480, 60, D3DFMT_R5G6B5), Mode(640, 480, 60, D3DFMT_X8R8G8B8),
                     Mode(1024, 768, 75, D3DFMT_X8R8G8B8)};
    c.setup(profile);
    d3d8::SetProfile(profile);

    Dx8Graphics* graphics = Dx8Graphics::Create();
    // Fatal, since the pointer is used on the next lines. The checks after it are not fatal, so
    // one run shows every line that is missing or unexpected.
    ASSERT_NE(graphics, nullptr);
    EXPECT_EQ(graphics->Init(), c.initOk);
    EXPECT_EQ(graphics->GetCardClass(), c.cardClass);
    for (const char* line : c.present) EXPECT_TRUE(Logged(line)) << "missing: " << line;
    for (const char* line : c.absent) EXPECT_FALSE(Logged(line)) << "unexpected: " << line;
    EXPECT_EQ(graphics->GetDeviceFlag(Dx8Graphics::FLAG_SQUARE_TEXTURES), c.square);
    EXPECT_EQ(graphics->GetDeviceFlag(Dx8Graphics::FLAG_16BIT_BACKBUFFER), c.sixteenBit);
}

// The card class is 0 for DX6, 1 for DX7 and 2 for DX8, and stays 3 when the first adapter's
// capabilities cannot be read. Pixel shader 1.0 counts as no pixel shader and gives class 1.
// Version 1.4 also reports 1.2 and 1.3, but not 2.0. The 16-bit flag has two causes, each with its
// own case: a 16-bit desktop, or no usable 32-bit mode.
INSTANTIATE_TEST_SUITE_P(
    Profiles, DeviceReport,
    ::testing::Values(
        ReportCase{"CommonCard",
                   [](d3d8::CapabilityProfile&) {},
                   true,
                   2,
                   {"System has 1 devices", " - Device supports HAL", " - supports HW T&L : Yes",
                    " - consider graphics card DX8 class.", " - Max texture size : [4096x4096]",
                    " - supports only square textures : No", " - Vertex Shader 1.1 supported",
                    " - Pixel Shader 1.1 supported", " - supports managed resources : Yes",
                    " - [640 x 480 x 16] @ 60(D3DFMT_R5G6B5)", " - [1024 x 768 x 32] @ 75(D3DFMT_X8R8G8B8)",
                    "D3D8 Initialized successfully"},
                   {" - Pixel Shader 1.2 supported", " - Vertex Shader 2.0 supported"},
                   false,
                   false},
        ReportCase{"PixelShader10IsDX7",
                   [](d3d8::CapabilityProfile& p) { p.caps.PixelShaderVersion = D3DPS_VERSION(1, 0); },
                   true,
                   1,
                   {" - consider graphics card DX7 class.", " - No Pixel Shaders supported"},
                   {" - Pixel Shader 1.1 supported"},
                   false,
                   false},
        ReportCase{"PixelShader14",
                   [](d3d8::CapabilityProfile& p) { p.caps.PixelShaderVersion = D3DPS_VERSION(1, 4); },
                   true,
                   2,
                   {" - consider graphics card DX8 class.", " - Pixel Shader 1.2 supported",
                    " - Pixel Shader 1.3 supported", " - Pixel Shader 1.4 supported"},
                   {" - Pixel Shader 2.0 supported"},
                   false,
                   false},
        ReportCase{"NoHardwareTransform",
                   [](d3d8::CapabilityProfile& p) {
                       // Assigned, not masked, so the hardware transform and lighting bit is gone
                       // and only rasterization is left. With both shader versions at zero as
                       // well, the card falls to class 0.
                       p.caps.DevCaps = D3DDEVCAPS_HWRASTERIZATION;
                       p.caps.VertexShaderVersion = 0;
                       p.caps.PixelShaderVersion = 0;
                   },
                   true,
                   0,
                   {" - supports HW T&L : No", " - consider graphics card DX6 class.",
                    " - No Vertex Shader supported", " - No Pixel Shaders supported"},
                   {" - Pixel Shader 1.1 supported"},
                   false,
                   false},
        ReportCase{"SquareByAspect",
                   [](d3d8::CapabilityProfile& p) { p.caps.MaxTextureAspectRatio = 1; },
                   true,
                   2,
                   {" - Max texture aspect: 1"},
                   {},
                   true,
                   false},
        ReportCase{"SixteenBitDesktop",
                   [](d3d8::CapabilityProfile& p) { p.desktop.Format = D3DFMT_R5G6B5; },
                   true,
                   2,
                   {},
                   {},
                   false,
                   true},
        ReportCase{"NoViable32BitMode",
                   [](d3d8::CapabilityProfile& p) {
                       // None of the 32-bit modes is usable: the first two have refresh rates of
                       // 59 and 0, and the third is narrower than it is high. Only the 16-bit mode
                       // remains, so the 16-bit flag is set although the desktop is still 32-bit.
                       p.modes = {Mode(640, 480, 59, D3DFMT_X8R8G8B8), Mode(800, 600, 0, D3DFMT_X8R8G8B8),
                                  Mode(600, 800, 60, D3DFMT_X8R8G8B8), Mode(800, 600, 60, D3DFMT_R5G6B5)};
                   },
                   true,
                   2,
                   {" - [800 x 600 x 16] @ 60(D3DFMT_R5G6B5)"},
                   {" - [640 x 480 x 32] @ 59(D3DFMT_X8R8G8B8)", " - [800 x 600 x 32] @ 0(D3DFMT_X8R8G8B8)"},
                   false,
                   true},
        ReportCase{"CapabilitiesOnlyOnTheSecondAdapter",
                   [](d3d8::CapabilityProfile& p) {
                       // The first adapter fails to give its capabilities and the second one
                       // answers. Init still succeeds, but the system information and the mode
                       // list are left out and the class stays at 3.
                       p.adapterCount = 2;
                       p.capsReadable = false;
                   },
                   true,
                   3,
                   {"Unable to retrieve graphics card capabilities", "System has 2 devices"},
                   {"SYSTEM INFORMATION", "Viable Display Modes"},
                   false,
                   false},
        ReportCase{"NoCapabilitiesAnywhere",
                   [](d3d8::CapabilityProfile& p) {
                       // Neither adapter gives its capabilities, so this is the one case in which
                       // Init returns false.
                       p.capsReadable = false;
                       p.secondCapsReadable = false;
                   },
                   false,
                   3,
                   {"Can't find a valid adaptor!"},
                   {"D3D8 Initialized successfully"},
                   false,
                   false}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

// Choosing an adapter does not stop the search: adapter 0 is taken, yet the hardware line is
// logged for all three.
TEST_F(DeviceTest, AdapterIsTheFirstThatPassesTheHardwareCheck)
{
    d3d8::CapabilityProfile profile = d3d8::DefaultProfile();
    profile.adapterCount = 3;
    d3d8::SetProfile(profile);
    Dx8Graphics* graphics = Dx8Graphics::Create();
    ASSERT_TRUE(graphics->Init());
    EXPECT_EQ(graphics->GetAdapter(), 0);
    EXPECT_EQ(std::count(LogLines().begin(), LogLines().end(), " - Device supports HAL"), 3);
    // The first object has to go before the profile changes, so that the second one starts from
    // the new answers.
    Graphics::Destroy();

    profile.halSupported = false;
    d3d8::SetProfile(profile);
    // The first run logged the hardware line three times. Left in place, those lines would make
    // the check for its absence fail.
    LogLines().clear();
    graphics = Dx8Graphics::Create();
    graphics->Init();
    EXPECT_FALSE(Logged(" - Device supports HAL"));
    // When no adapter passes, the log names index 2, the last of the three.
    EXPECT_TRUE(Logged(" Adapter : 2"));
}

TEST_F(DeviceTest, SixteenBitFlagGivesSixteenBitBackBuffers)
{
    // The desktop depth must be set before StartGraphics, as the 16-bit flag is settled while the
    // graphics object initialises and the device is created from it afterwards.
    ConfigureDesktop(1024, 768, 16);
    ASSERT_TRUE(StartGraphics());
    ASSERT_TRUE(Gfx()->GetDeviceFlag(Dx8Graphics::FLAG_16BIT_BACKBUFFER));
    ASSERT_TRUE(Gfx()->CreateDevice(kWidth, kHeight, false, false));
    EXPECT_EQ(Gfx()->GetPresentParameters().BackBufferFormat, D3DFMT_R5G6B5);
    // The same flag has to decide the format for full screen too; the Windowed check below
    // confirms that these parameters are the full-screen ones.
    Gfx()->BuildPresentParameters(kWidth, kHeight, true);
    EXPECT_EQ(Gfx()->GetPresentParameters().BackBufferFormat, D3DFMT_R5G6B5);
    EXPECT_FALSE(Gfx()->GetPresentParameters().Windowed);
}

TEST(DeviceReportHelpers, OperatingSystemNames)
{
    // For version 5.1 the suite value decides the name: 0x2 alone gives the server, 0x200 alone
    // the home edition, and 0x202, with both bits set, plain Windows XP. So testing one bit
    // without the other would give a wrong name. A version with no entry, such as 5.2, gives
    // "Unknown OS".
    struct Case {
        uint32_t major, minor, suite;
        const char* name;
    } cases[] = {{3, 51, 0, "Windows NT 3.51"},  {4, 0, 0, "Windows 95"},
                 {4, 10, 0, "Windows 98"},       {4, 90, 0, "Windows Me"},
                 {5, 0, 0, "Windows 2000"},      {5, 1, 0x2, "Windows .NET Enterprise Server"},
                 {5, 1, 0x200, "Windows XP Home Edition"}, {5, 1, 0x202, "Windows XP"},
                 {6, 1, 0, "Windows Vista"},     {10, 0, 0, "Unknown OS"}, {5, 2, 0, "Unknown OS"}};
    for (const Case& c : cases) EXPECT_EQ(Dx8Graphics::GetOSName(c.major, c.minor, c.suite), c.name);
}

// Sizes go up to the next multiple of 16 MB: one byte gives 16, and one byte over 16 MB gives 32.
// Exact multiples stay as they are, and zero stays zero.
TEST(DeviceReportHelpers, MegabytesRoundUpToSixteen)
{
    // The unit is 64 bits wide because 8192 MB is 2 to the power of 33 bytes, which a 32-bit
    // product would cut to zero.
    const uint64_t MB = 1ull << 20;
    EXPECT_EQ(Dx8Graphics::BytesToMB(1), 16u);
    EXPECT_EQ(Dx8Graphics::BytesToMB(16 * MB), 16u);
    EXPECT_EQ(Dx8Graphics::BytesToMB(16 * MB + 1), 32u);
    EXPECT_EQ(Dx8Graphics::BytesToMB(0), 0u);
    EXPECT_EQ(Dx8Graphics::BytesToMB(8192 * MB), 8192u);
    EXPECT_STREQ(Dx8Graphics::YesNo(true), "Yes");
}
