// Device life: creation with its fallbacks, the first frame, the reset
// protocol with injected losses, the loss seen by Present, widescreen sizes.
#include <memory>

#include "support/engine_device.h"
#include "graphics/dx8_surface.h"
#include "resman/resman.h"

using namespace devicetest;

namespace {

// Takes the Direct3D 8 graphics object through creation, loss, reset and shutdown on a device
// whose failures the tests script. A test queues failures or cooperative-level answers first, then
// makes the call that meets them. It judges the outcome by the return value, the lost flag, the
// recorded sleeps, the number of resets, the font events and the log. EventNames strips the font
// events to their names so that their order compares in one step. Two tables of cases cover
// retries and device creation, and a third covers widescreen sizes.
std::vector<std::string> EventNames()
{
    std::vector<std::string> names;
    for (const FontEvent& e : FontEvents()) names.push_back(e.what);
    return names;
}

}  // namespace

TEST_F(DeviceTest, ResetProtocolReleasesEverythingThenRestoresFontsAfterTheReset)
{
    StartDevice();
    AddFonts();
    ASSERT_TRUE(Gfx()->BeginFrame());
    // Without a draw there would be no default-pool buffers, and the reset would have nothing to
    // release.
    DrawSomething();
    Gfx()->EndFrame();
    ASSERT_GT(LivePool(), 0) << "the 2D draw made the pooled default-pool buffers";

    ASSERT_TRUE(m_pHandler->ResetDevice());

    // Strict mode refuses a reset while default-pool objects live, so success
    // shows nothing was leaked; the fonts heard the loss before the release
    // and were rebuilt only once the device worked again.
    EXPECT_EQ(LivePool(), 0);
    EXPECT_FALSE(Gfx()->IsDeviceLost());
    EXPECT_TRUE(Gfx()->GetVertexBufferSets().empty());
    EXPECT_TRUE(Gfx()->GetIndexBufferSets().empty());
    // AddFonts supplies two fonts. Both must hear of the loss before either is rebuilt, so events
    // 0 and 1 are losses and 2 and 3 rebuilds.
    ASSERT_EQ(EventNames(), (std::vector<std::string>{"lost", "lost", "recreate", "recreate"}));
    // Live default-pool objects at the first event prove that the fonts were told before the
    // release.
    EXPECT_GT(FontEvents()[0].liveDefaultPool, 0);
    EXPECT_FALSE(FontEvents()[2].deviceLost);
    // The single 100 ms sleep belongs to the first attempt; the 50 ms rounds come only after a
    // failed reset.
    EXPECT_EQ(Sleeps(), (std::vector<DWORD>{100}));
    EXPECT_EQ(d3d8::Stats().reset, 1u);

    // The next frame draws, making the pools again.
    ASSERT_TRUE(Gfx()->BeginFrame());
    DrawSomething();
    Gfx()->EndFrame();
    EXPECT_EQ(Gfx()->GetVertexBufferSets().size(), 4u);
}

TEST_F(DeviceTest, FailedResetRestoresNothing)
{
    StartDevice();
    AddFonts();
    // One hundred failures outlast the 21 attempts, so no retry can succeed, and enough are left
    // to make BeginFrame fail below as well.
    d3d8::FailNext(d3d8::FAIL_RESET, 100);

    EXPECT_FALSE(m_pHandler->ResetDevice());

    EXPECT_TRUE(Gfx()->IsDeviceLost());
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"lost", "lost"}));
    // One reset, then 20 rounds of 50 ms, each trying again.
    std::vector<DWORD> expected{100};
    expected.insert(expected.end(), 20, 50);
    EXPECT_EQ(Sleeps(), expected);
    EXPECT_EQ(d3d8::Stats().reset, 21u);
    EXPECT_TRUE(Logged("\t\tFailed to reinialize driver!"));
    EXPECT_FALSE(Gfx()->BeginFrame());
}

// One row of the retry table: the first fields are injected, the last three are expected. The name
// becomes part of the test's name, so it must be unique and made of letters and digits.
struct LossCase {
    const char* name;
    int failedResets;                    // injected reset failures
    std::vector<HRESULT> cooperative;    // queued cooperative-level answers
    bool resetOk;
    size_t rounds;                       // 50 ms rounds slept
    uint32_t resets;                     // device resets tried
};

class ResetRetry : public DeviceTest, public ::testing::WithParamInterface<LossCase> {};

TEST_P(ResetRetry, RetriesUntilTheDeviceAnswersAndReportsWhatHappened)
{
    const LossCase& c = GetParam();
    StartDevice();
    AddFonts();
    // Both queues are filled before ResetDevice, which uses them up during its attempts.
    d3d8::FailNext(d3d8::FAIL_RESET, c.failedResets);
    d3d8::QueueCooperativeLevel(c.cooperative);

    EXPECT_EQ(m_pHandler->ResetDevice(), c.resetOk);

    EXPECT_EQ(Gfx()->IsDeviceLost(), !c.resetOk);
    std::vector<DWORD> expected{100};
    expected.insert(expected.end(), c.rounds, 50);
    EXPECT_EQ(Sleeps(), expected);
    EXPECT_EQ(d3d8::Stats().reset, c.resets);
    // Two fonts give two losses, and two rebuilds follow only when the reset worked.
    EXPECT_EQ(EventNames().size(), c.resetOk ? 4u : 2u);
}

// Direct3D's two answers call for different steps: a lost device cannot be reset yet and has to be
// waited for, while "not reset" means it is ready for a reset.
const HRESULT LOST = D3DERR_DEVICELOST;
const HRESULT NOT_RESET = D3DERR_DEVICENOTRESET;

// The first reset comes before the rounds. In LostForAWhileThenReset it fails, three rounds only
// wait, and the fourth resets: 4 rounds, 2 resets. In DeviceAnswersAgainWithoutReset the second
// round finds the device working, so the count stays at 1. In NotResetLastRoundWorks the first
// reset and 19 rounds use up the 20 failures, and round 20 succeeds as reset 21.
INSTANTIATE_TEST_SUITE_P(
    Losses, ResetRetry,
    ::testing::Values(
        LossCase{"FirstResetWorks", 0, {}, true, 0, 1},
        LossCase{"SecondResetWorks", 1, {}, true, 1, 2},
        LossCase{"ThirdResetWorks", 2, {}, true, 2, 3},
        LossCase{"LostForAWhileThenReset", 1, {LOST, LOST, LOST}, true, 4, 2},
        LossCase{"DeviceAnswersAgainWithoutReset", 1, {LOST, D3D_OK}, true, 2, 1},
        // Still lost after every attempt: a failure, never "reset".
        LossCase{"StillLostAfterAllRounds", 1, std::vector<HRESULT>(20, LOST), false, 20, 1},
        LossCase{"NotResetLastRoundWorks", 20, std::vector<HRESULT>(20, NOT_RESET), true, 20, 21}),
    [](const ::testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

TEST_F(DeviceTest, LossSeenByPresentGoesThroughTheProtocolOnTheNextFrame)
{
    StartDevice();
    AddFonts();
    ASSERT_TRUE(Gfx()->BeginFrame());
    DrawSomething();
    Gfx()->EndFrame();
    d3d8::FailNext(d3d8::FAIL_PRESENT_LOST);

    // Present still reports success; the loss shows only in the flag, which the next BeginFrame
    // acts on.
    EXPECT_TRUE(Gfx()->Present());
    EXPECT_TRUE(Gfx()->IsDeviceLost());
    EXPECT_EQ(d3d8::Stats().reset, 0u) << "no bare reset inside Present";

    // The next frame is skipped while the device is reset through the
    // protocol; the one after draws.
    EXPECT_FALSE(Gfx()->BeginFrame());
    EXPECT_FALSE(Gfx()->IsDeviceLost());
    EXPECT_EQ(d3d8::Stats().reset, 1u);
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"lost", "lost", "recreate", "recreate"}));
    ASSERT_TRUE(Gfx()->BeginFrame());
    Gfx()->EndFrame();
    EXPECT_TRUE(Gfx()->Present());
}

TEST_F(DeviceTest, FailedBeginSceneSkipsFramesUntilTheResetWorks)
{
    StartDevice();
    // One failure shapes three frames: the first meets it and sets the lost flag, the second
    // resets the device, and the third draws.
    d3d8::FailNext(d3d8::FAIL_BEGIN_SCENE);
    EXPECT_FALSE(Gfx()->BeginFrame());
    EXPECT_TRUE(Gfx()->IsDeviceLost());
    EXPECT_TRUE(Logged("Failed D3D device BeginScene!"));
    EXPECT_FALSE(Gfx()->BeginFrame()) << "the frame of the reset is skipped even when it works";
    EXPECT_TRUE(Gfx()->BeginFrame());
    Gfx()->EndFrame();
}

TEST_F(DeviceTest, CooperativeLevelFailureNamesTheResult)
{
    StartDevice();
    // Each BeginFrame takes one answer from the queue, so the four calls meet the four results in
    // turn. E_FAIL has no name of its own and ends up as "Unknown!".
    d3d8::QueueCooperativeLevel({D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET, D3DERR_DRIVERINTERNALERROR, E_FAIL});
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(Gfx()->BeginFrame());
    for (const char* line : {"Device Lost!", "Device not Reset!", "Driver Internal Error!", "Unknown!"}) {
        EXPECT_TRUE(Logged(line)) << line;
    }
    EXPECT_FALSE(Gfx()->IsDeviceLost()) << "the flag is left to BeginScene";
}

// One row of the creation table. hwtl says whether the card reports hardware transform and
// lighting, and failing lists the attempts to refuse; the other fields are the expected outcome.
struct CreateCase {
    const char* name;
    bool hwtl;
    std::vector<DWORD> failing;  // vertex-processing kinds that fail on the hardware type
    bool ok;
    bool softwareFlag;
    const char* lastLine;
};

class DeviceCreation : public DeviceTest, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(DeviceCreation, FallsBackFromHardwareToSoftwareVertexProcessing)
{
    const CreateCase& c = GetParam();
    d3d8::CapabilityProfile profile = d3d8::CurrentProfile();
    // Clears only the one capability bit and keeps the rest of the profile. The profile must be in
    // place before StartGraphics, since initialisation already depends on the capabilities.
    if (!c.hwtl) profile.caps.DevCaps &= ~static_cast<DWORD>(D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    d3d8::SetProfile(profile);
    for (DWORD vp : c.failing) d3d8::FailCreateDevice(D3DDEVTYPE_HAL, vp);
    ASSERT_TRUE(StartGraphics());

    EXPECT_EQ(Gfx()->CreateDevice(kWidth, kHeight, false, false), c.ok);
    EXPECT_EQ(Gfx()->GetDeviceFlag(Dx8Graphics::FLAG_SOFTWARE_VERTEX_PROCESSING), c.softwareFlag);
    EXPECT_TRUE(Logged(c.lastLine)) << c.lastLine;
    // A failed creation must leave no device pointer behind.
    EXPECT_EQ(Gfx()->GetD3DDevice() != nullptr, c.ok);
}

const DWORD HW = D3DCREATE_HARDWARE_VERTEXPROCESSING;
const DWORD MIXED = D3DCREATE_MIXED_VERTEXPROCESSING;
const DWORD SW = D3DCREATE_SOFTWARE_VERTEXPROCESSING;

// The attempts run hardware, mixed, software. Mixed logs the same line as hardware and leaves the
// software flag off. SoftwareCard refuses nothing, so it is the missing capability alone that
// leads to software. When all three fail, the software flag stays off too.
INSTANTIATE_TEST_SUITE_P(
    Cards, DeviceCreation,
    ::testing::Values(CreateCase{"Hardware", true, {}, true, false, "Initialized D3D HWTL!"},
                      CreateCase{"Mixed", true, {HW}, true, false, "Initialized D3D HWTL!"},
                      CreateCase{"SoftwareAfterBoth", true, {HW, MIXED}, true, true, "Initialized D3D Software T&L!"},
                      CreateCase{"SoftwareCard", false, {}, true, true, "Initialized D3D Software T&L!"},
                      CreateCase{"Nothing", true, {HW, MIXED, SW}, false, false, "Unable to create 3D Device"}),
    [](const ::testing::TestParamInfo<CreateCase>& info) { return std::string(info.param.name); });

TEST_F(DeviceTest, ReferenceRasterizerOnRequest)
{
    ASSERT_TRUE(StartGraphics());
    EXPECT_TRUE(Gfx()->CreateDevice(kWidth, kHeight, false, true));
    EXPECT_TRUE(Logged("Initialized Reference Rasterizer!"));
    // The reference rasterizer is made at the first attempt, with no pass through the other kinds.
    EXPECT_EQ(d3d8::Stats().createDevice, 1u);
}

TEST_F(DeviceTest, DeviceHasAStencilBufferThatClearClears)
{
    StartDevice();
    // A stencil clear needs a stencil buffer, and this setting has Direct3D create one along with
    // the back buffer.
    EXPECT_TRUE(Gfx()->GetPresentParameters().EnableAutoDepthStencil);
    ASSERT_TRUE(Gfx()->BeginFrame());
    Gfx()->Clear(0xFF102030, 1.0f, 0, true, false, true);
    Gfx()->EndFrame();
    // The back buffer's top byte carries no colour, so it is masked off.
    EXPECT_EQ(BackBuffer()[0] & 0xFFFFFF, 0x102030u);
    // Starts the count afresh, so that the clear made above is not included.
    d3d8::ResetStats();
    // Nothing asked, or only the unused depth buffer: no device call.
    Gfx()->Clear(0xFF000000, 1.0f, 0, false, true, false);
    EXPECT_EQ(d3d8::Stats().clears, 0u);
}

TEST_F(DeviceTest, FirstFrameRetriesWithResetsAndFailsWhenItStillCannotBegin)
{
    ASSERT_TRUE(StartGraphics());
    // One failure is cured by one reset: a single 100 ms wait, then creation succeeds.
    d3d8::FailNext(d3d8::FAIL_BEGIN_SCENE, 1);
    EXPECT_TRUE(Gfx()->CreateDevice(kWidth, kHeight, false, false));
    EXPECT_TRUE(Logged("First BeginScene failed, try Resetting..."));
    EXPECT_EQ(Sleeps(), (std::vector<DWORD>{100}));
    // A second graphics object is refused while one exists, so each part ends the old one before
    // InitGraphics.
    Graphics::Destroy();

    ASSERT_TRUE(m_pHandler->InitGraphics());
    Sleeps().clear();
    // Two failures also spoil the first scene tried after the reset, so creation reports failure.
    d3d8::FailNext(d3d8::FAIL_BEGIN_SCENE, 2);
    EXPECT_FALSE(Gfx()->CreateDevice(kWidth, kHeight, false, false)) << "a device that cannot draw is no device";
    Graphics::Destroy();

    ASSERT_TRUE(m_pHandler->InitGraphics());
    Sleeps().clear();
    LogLines().clear();
    d3d8::FailNext(d3d8::FAIL_BEGIN_SCENE, 1);
    // The device's creation checks the reset point once before the rounds.
    d3d8::FailNext(d3d8::FAIL_RESET, 11, 1);
    EXPECT_FALSE(Gfx()->CreateDevice(kWidth, kHeight, false, false));
    // Each of the 11 rounds waits 100 ms and meets one of the 11 injected reset failures.
    EXPECT_EQ(Sleeps(), std::vector<DWORD>(11, 100));
    EXPECT_TRUE(Logged("Failed to init after resetting device!"));
}

TEST_F(DeviceTest, InitFailsWithoutDirect3DOrCapabilities)
{
    d3d8::FailNext(d3d8::FAIL_CREATE_OBJECT);
    EXPECT_FALSE(StartGraphics());
    EXPECT_TRUE(Logged("Unable to start DX8.. .is it installed ?"));
    // Clears away what the failed start may have left, because InitGraphics below has to make a
    // new object.
    Graphics::Destroy();

    d3d8::CapabilityProfile profile = d3d8::CurrentProfile();
    // Both ways of reading the capabilities are switched off, so initialisation finds no usable
    // adapter.
    profile.capsReadable = false;
    profile.secondCapsReadable = false;
    d3d8::SetProfile(profile);
    LogLines().clear();
    // The process goes on; the caller hears of the failure.
    EXPECT_FALSE(m_pHandler->InitGraphics());
    EXPECT_TRUE(Logged("Can't find a valid adaptor!"));
}

TEST_F(DeviceTest, SecondSingletonIsRefusedAndDeleteTwiceIsHarmless)
{
    ASSERT_TRUE(StartGraphics());
    Graphics* first = Graphics::Instance();
    // The refused call returns null and leaves the first object in place as the instance.
    EXPECT_EQ(Dx8Graphics::Create(), nullptr);
    EXPECT_EQ(Graphics::Instance(), first);
    EXPECT_TRUE(Logged("Unable to create graphics! Already initialized!"));
    Dx8Graphics::Delete();
    EXPECT_EQ(Graphics::Instance(), nullptr);
    Dx8Graphics::Delete();
    EXPECT_TRUE(Logged("Unable to delete graphics! Not yet initialized!"));
}

// One row of the display table: the desktop, the game size, the modes on offer and which size is
// asked for, then the expected size. native is expected only where a mode itself matches the
// game's height.
struct WideCase {
    const char* name;
    uint32_t desktopW, desktopH, gameW, gameH;
    std::vector<std::pair<UINT, UINT>> modes;
    bool forBackBuffer;
    unsigned w, h;
    bool native;
};

class WidescreenSize : public DeviceTest, public ::testing::WithParamInterface<WideCase> {};

TEST_P(WidescreenSize, PicksTheModeOrComputesTheBackBuffer)
{
    const WideCase& c = GetParam();
    ConfigureDesktop(c.desktopW, c.desktopH);
    d3d8::CapabilityProfile profile = d3d8::CurrentProfile();
    // The profile carries this row's modes in place of its own, and an empty list is a case in its
    // own right.
    profile.ownModes = true;
    profile.modes.clear();
    for (const auto& m : c.modes) profile.modes.push_back({m.first, m.second, 60, D3DFMT_X8R8G8B8});
    d3d8::SetProfile(profile);
    ASSERT_TRUE(StartGraphics(c.gameW, c.gameH));

    // Starting from zero ensures that the compared size comes from the call.
    unsigned w = 0, h = 0;
    Gfx()->GetWidescreenSize(w, h, c.forBackBuffer);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(m_pHandler->IsNativeWidescreen(), c.native);
}

// A back buffer keeps the game's height and takes the desktop's shape: 768 * 1920 / 1080 is
// 1365.3, which becomes 1360, and 600 * 1680 / 1050 is exactly 960. A wide mode of the game's own
// height, 1366 by 768, goes before the computed size. For the display, 1280 by 720 is the lowest
// wide mode above 600. With no modes, or only 5:4 and 4:3 ones, the desktop size is returned.
INSTANTIATE_TEST_SUITE_P(
    Displays, WidescreenSize,
    ::testing::Values(
        WideCase{"BackBufferFromDesktopShape", 1920, 1080, 1024, 768, {{1280, 720}, {1920, 1080}}, true, 1360, 768,
                 false},
        WideCase{"NativeModeOfGameHeight", 1920, 1080, 1024, 768, {{1280, 720}, {1366, 768}, {1920, 1080}}, true,
                 1366, 768, true},
        WideCase{"DisplayClosestTallerMode", 1920, 1080, 800, 600, {{1280, 720}, {1600, 900}, {1920, 1080}}, false,
                 1280, 720, false},
        WideCase{"DisplayWithoutModesIsTheScreen", 1920, 1080, 800, 600, {}, false, 1920, 1080, false},
        WideCase{"NarrowModesDoNotQualify", 1280, 1024, 800, 600, {{1280, 1024}, {1024, 768}}, false, 1280, 1024,
                 false},
        WideCase{"BackBufferWithoutModes", 1680, 1050, 800, 600, {}, true, 960, 600, false}),
    [](const ::testing::TestParamInfo<WideCase>& info) { return std::string(info.param.name); });

// Textures the resource manager keeps were made on the device: its shutdown
// takes them along, forced ones included, so the device is really gone and
// nothing of it is freed later at program exit.
TEST_F(DeviceTest, ShutdownTakesTheResourceManagersTexturesAlong)
{
    StartDevice();
    ASSERT_TRUE(WriteSolidTga("shut_plain.tga", 0xFF102030));
    ASSERT_TRUE(WriteSolidTga("shut_forced.tga", 0xFF405060));
    std::unique_ptr<Image> plain(Gfx()->LoadImage("shut_plain.tga"));
    std::unique_ptr<Image> forced(Gfx()->LoadImage("shut_forced.tga"));
    ASSERT_TRUE(plain && forced);
    auto* plainSurface = static_cast<Dx8Surface*>(plain->GetSurface());
    auto* forcedSurface = static_cast<Dx8Surface*>(forced->GetSurface());
    // A forced surface is covered as well, since shutdown must take its texture too.
    forcedSurface->SetForced(true);
    ASSERT_NE(plainSurface->GetTexture(), nullptr);
    ASSERT_NE(forcedSurface->GetTexture(), nullptr);

    IDirect3DDevice8* device = Dev();
    // The extra reference keeps the device object alive past Destroy, so that Release can return
    // the count. Zero means the test held the last reference.
    device->AddRef();
    Graphics::Destroy();
    EXPECT_EQ(device->Release(), 0u) << "a texture still holds the device";
    // The surfaces outlive the graphics object; only their textures are gone, and the state
    // records it.
    for (Dx8Surface* surface : {plainSurface, forcedSurface}) {
        EXPECT_EQ(surface->GetTexture(), nullptr);
        EXPECT_EQ(surface->GetState(), static_cast<uint32_t>(res::ResourceFile::STATE_RELEASED));
    }
    // Releasing the texture does not clear the forced mark.
    EXPECT_TRUE(forcedSurface->IsForced());

    // A new device loads them again at their next bind.
    ASSERT_TRUE(m_pHandler->InitGraphics());
    ASSERT_TRUE(Gfx()->CreateDevice(kWidth, kHeight, false, false));
    // Binding is what loads the texture again; creating the device alone does not.
    EXPECT_TRUE(plain->SetTexture(0));
    EXPECT_NE(plainSurface->GetTexture(), nullptr);
    // Lets go of the texture just loaded on the new device before the test ends.
    res::ResMan::Instance().ReleaseAll();
}
