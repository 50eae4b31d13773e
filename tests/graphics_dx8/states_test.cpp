// Render and stage states: the engine's kinds and values on the device, the
// caches that keep repeated settings away from it, and images bound to stages.
#include <memory>

#include "application/game_script.h"
#include "support/engine_device.h"
#include "graphics/image.h"

using namespace devicetest;

namespace {

// Looks at each setting from two sides: the value the device holds, and the number of calls that
// reached it. The second shows whether the engine's cache let a setting through.
class StatesTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        StartDevice();
        // The defaults come before the statistics are reset, because they set states themselves
        // and their calls would otherwise be counted as the test's own.
        Gfx()->SetDefaultRenderStates();
        d3d8::ResetStats();
    }
    // Asks the device and not the engine's cache, so a setting that the cache swallowed shows up
    // as an old value here.
    DWORD RenderState(D3DRENDERSTATETYPE state)
    {
        DWORD value = 0;
        Dev()->GetRenderState(state, &value);
        return value;
    }
    DWORD StageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state)
    {
        DWORD value = 0;
        Dev()->GetTextureStageState(stage, state, &value);
        return value;
    }
    // Counts calls, not changes: setting a state to the value it already has still adds one.
    uint32_t RenderCalls(D3DRENDERSTATETYPE state) { return d3d8::Stats().renderStateCalls[state]; }
    uint32_t StageCalls(DWORD stage, D3DTEXTURESTAGESTATETYPE state)
    {
        return d3d8::Stats().stageStateCalls[stage][state];
    }
};

// The value is the engine's, the last field what Direct3D must hold after translation.
struct RenderCase {
    Graphics::RENDER_STATE kind;
    unsigned value;
    D3DRENDERSTATETYPE state;
    DWORD device;
};

}  // namespace

TEST_F(StatesTest, RenderStatesMapToTheDevice)
{
    // Besides the direct translations, the table holds values without one of their own: source
    // blend 42 falls back to SRCALPHA, and cull modes 1 and 5 both become counter-clockwise.
    const RenderCase cases[] = {
        {Graphics::RS_ALPHA_BLEND, 0, D3DRS_ALPHABLENDENABLE, 0},
        {Graphics::RS_ALPHA_TEST, 0, D3DRS_ALPHATESTENABLE, 0},
        {Graphics::RS_ALPHA_REF, 77, D3DRS_ALPHAREF, 77},
        {Graphics::RS_LIGHTING, 1, D3DRS_LIGHTING, 1},
        {Graphics::RS_Z_WRITE, 1, D3DRS_ZWRITEENABLE, 1},
        {Graphics::RS_Z_ENABLE, 1, D3DRS_ZENABLE, 1},
        {Graphics::RS_SRC_BLEND, Graphics::BLEND_ONE, D3DRS_SRCBLEND, D3DBLEND_ONE},
        {Graphics::RS_SRC_BLEND, 42, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
        {Graphics::RS_DEST_BLEND, Graphics::BLEND_INVDESTALPHA, D3DRS_DESTBLEND, D3DBLEND_INVDESTALPHA},
        {Graphics::RS_DEST_BLEND, Graphics::BLEND_DESTALPHA, D3DRS_DESTBLEND, D3DBLEND_DESTALPHA},
        {Graphics::RS_CULL_MODE, Graphics::CULL_CW, D3DRS_CULLMODE, D3DCULL_CW},
        {Graphics::RS_CULL_MODE, Graphics::CULL_NONE, D3DRS_CULLMODE, D3DCULL_NONE},
        {Graphics::RS_CULL_MODE, 1, D3DRS_CULLMODE, D3DCULL_CCW},
        {Graphics::RS_CULL_MODE, 5, D3DRS_CULLMODE, D3DCULL_CCW},
    };
    for (const RenderCase& c : cases) {
        Gfx()->SetRenderState(c.kind, c.value);
        EXPECT_EQ(RenderState(c.state), c.device) << c.kind << " " << c.value;
        // The cache keeps the engine's value, not the translated one. For source blend 42 it holds
        // 42 while the device holds SRCALPHA.
        EXPECT_EQ(Gfx()->GetCachedRenderState(c.kind), c.value);
    }
}

TEST_F(StatesTest, RepeatedSettingsReachTheDeviceOnce)
{
    // The cache has just been reset by the defaults, so the first call goes through whatever the
    // device already holds. Only the second is a repeat.
    Gfx()->SetRenderState(Graphics::RS_ALPHA_BLEND, 1);
    Gfx()->SetRenderState(Graphics::RS_ALPHA_BLEND, 1);
    EXPECT_EQ(RenderCalls(D3DRS_ALPHABLENDENABLE), 1u);

    Gfx()->SetTextureStageState(0, Graphics::ST_COLOR_OP, Graphics::SV_ADD);
    Gfx()->SetTextureStageState(0, Graphics::ST_COLOR_OP, Graphics::SV_ADD);
    EXPECT_EQ(StageCalls(0, D3DTSS_COLOROP), 1u);
    EXPECT_EQ(StageState(0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_ADD));

    // Stage 2 is not cached.
    Gfx()->SetTextureStageState(2, Graphics::ST_COLOR_OP, Graphics::SV_ADD);
    Gfx()->SetTextureStageState(2, Graphics::ST_COLOR_OP, Graphics::SV_ADD);
    EXPECT_EQ(StageCalls(2, D3DTSS_COLOROP), 2u);

    Gfx()->SetTextureStageState(0, Graphics::ST_MIP_FILTER, Graphics::SV_NONE);
    EXPECT_EQ(StageState(0, D3DTSS_MIPFILTER), static_cast<DWORD>(D3DTEXF_NONE));

    // Defaults reset both caches, so every kind reaches the device again.
    Gfx()->SetDefaultRenderStates();
    // Reset again after the defaults, so that their own calls are left out and the counts below
    // come from the two settings alone.
    d3d8::ResetStats();
    Gfx()->SetRenderState(Graphics::RS_ALPHA_BLEND, 1);
    Gfx()->SetTextureStageState(0, Graphics::ST_COLOR_OP, Graphics::SV_ADD);
    EXPECT_EQ(RenderCalls(D3DRS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(StageCalls(0, D3DTSS_COLOROP), 1u);
}

// Some functions write stage states straight to the device. They must also make the cache forget
// its value, or a later request for the old value is dropped as a repeat and the device keeps the
// wrong state.
TEST_F(StatesTest, StatesSetBehindTheCacheAreNotSkippedLater)
{
    Gfx()->SetTextureStageState(0, Graphics::ST_COLOR_OP, Graphics::SV_ADD);
    Gfx()->SetTextureStageState(1, Graphics::ST_COLOR_OP, Graphics::SV_MODULATE);
    Gfx()->SetDefaultTextureStages();
    EXPECT_EQ(StageState(0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
    d3d8::ResetStats();

    // The cache held ADD, the device MODULATE: asking for ADD must reach it.
    Gfx()->SetTextureStageState(0, Graphics::ST_COLOR_OP, Graphics::SV_ADD);
    EXPECT_EQ(StageCalls(0, D3DTSS_COLOROP), 1u);
    EXPECT_EQ(StageState(0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_ADD));

    // The dual-texture draw sets stage 1 directly and disables it afterwards.
    ScreenVertex2 v[3] = {};
    const uint16_t idx[3] = {0, 1, 2};
    // The draw needs an open frame. The vertices are all zero because only the stage states it
    // leaves behind matter.
    ASSERT_TRUE(Gfx()->BeginFrame());
    Gfx()->DrawIndexedDualTex(v, 3, idx, 3, Graphics::PRIM_TRIANGLELIST);
    Gfx()->EndFrame();
    EXPECT_EQ(StageState(1, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_DISABLE));
    d3d8::ResetStats();
    // This is the value stage 1 was given before the draw. If it were skipped as a repeat, the
    // stage would stay disabled.
    Gfx()->SetTextureStageState(1, Graphics::ST_COLOR_OP, Graphics::SV_MODULATE);
    EXPECT_EQ(StageCalls(1, D3DTSS_COLOROP), 1u);
    EXPECT_EQ(StageState(1, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
}

TEST_F(StatesTest, DefaultsKeepTheFilterTheGameChose)
{
    // The choice takes effect at once and is also remembered. The defaults then have to apply the
    // remembered filter, not one of their own, in both directions.
    Gfx()->SetBilinearFilter(false);
    EXPECT_EQ(StageState(0, D3DTSS_MAGFILTER), static_cast<DWORD>(D3DTEXF_POINT));
    Gfx()->SetDefaultRenderStates();
    EXPECT_FALSE(Gfx()->GetBilinearFilter());
    EXPECT_EQ(StageState(0, D3DTSS_MAGFILTER), static_cast<DWORD>(D3DTEXF_POINT));
    EXPECT_EQ(StageState(0, D3DTSS_MINFILTER), static_cast<DWORD>(D3DTEXF_POINT));

    Gfx()->SetBilinearFilter(true);
    Gfx()->SetDefaultRenderStates();
    EXPECT_EQ(StageState(0, D3DTSS_MAGFILTER), static_cast<DWORD>(D3DTEXF_LINEAR));

    // The defaults themselves.
    EXPECT_EQ(RenderState(D3DRS_ALPHAREF), 2u);
    // With GREATER and a reference of 2, the alpha test passes values from 3 upwards; 0, 1 and 2
    // fail.
    EXPECT_EQ(RenderState(D3DRS_ALPHAFUNC), static_cast<DWORD>(D3DCMP_GREATER));
    EXPECT_EQ(RenderState(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(RenderState(D3DRS_LIGHTING), 0u);
    DWORD fvf = 0;
    Dev()->GetVertexShader(&fvf);
    EXPECT_EQ(fvf, static_cast<DWORD>(ScreenVertex::FVF));
    // After the defaults each entry holds the marker instead of a value, which is why the next
    // setting of any kind reaches the device.
    for (unsigned kind = 0; kind < Graphics::RENDER_STATE_C; ++kind) {
        EXPECT_EQ(Gfx()->GetCachedRenderState(kind), Dx8Graphics::RENDER_STATE_MARKER);
    }
}

TEST_F(StatesTest, TransformsAndViewports)
{
    math::Matrix m;
    // One element off the diagonal is enough to show that rows and columns keep their places: (3,
    // 0) must arrive as m[3][0], not as m[0][3].
    m(3, 0) = 5.0f;
    // The cast value 11 has to end up as the view transform, which is read back below.
    Gfx()->SetTransform(static_cast<Graphics::TRANSFORM>(11), m);
    D3DMATRIX view{};
    Dev()->GetTransform(D3DTS_VIEW, &view);
    EXPECT_EQ(view.m[3][0], 5.0f);
    Gfx()->SetTransform(Graphics::TRANSFORM_TEXTURE7, m);
    D3DMATRIX tex{};
    Dev()->GetTransform(D3DTS_TEXTURE7, &tex);
    EXPECT_EQ(tex.m[3][0], 5.0f);

    const Graphics::Viewport vp{1, 2, 30, 20, 0.0f, 1.0f};
    Gfx()->SetViewport(vp);
    D3DVIEWPORT8 out{};
    Dev()->GetViewport(&out);
    EXPECT_EQ(out.Width, 30u);
    EXPECT_EQ(out.Y, 2u);

    // Nothing while the device is lost.
    d3d8::FailNext(d3d8::FAIL_BEGIN_SCENE);
    EXPECT_FALSE(Gfx()->BeginFrame());
    ASSERT_TRUE(Gfx()->IsDeviceLost());
    d3d8::ResetStats();
    Gfx()->SetViewport(Graphics::Viewport{0, 0, 10, 10, 0.0f, 1.0f});
    EXPECT_EQ(d3d8::Stats().setViewport, 0u);
}

// The fixture has reset the statistics, so zero calls here means that neither invalid kind got as
// far as the device.
TEST_F(StatesTest, InvalidKindsAreRefusedWithoutTouchingTheCache)
{
    Gfx()->SetRenderState(static_cast<Graphics::RENDER_STATE>(9), 1);
    Gfx()->SetTextureStageState(0, static_cast<Graphics::STAGE_TYPE>(7), Graphics::SV_ADD);
    EXPECT_EQ(d3d8::Stats().setRenderState, 0u);
    EXPECT_EQ(d3d8::Stats().setTextureStageState, 0u);
}

TEST_F(StatesTest, ToggleFilterSwitchesTheFilterAndTheDefaultsKeepIt)
{
    // A toggle depends on the state before it, so the test starts from a known one.
    Gfx()->SetBilinearFilter(true);
    script::ToggleFilter();
    EXPECT_FALSE(Gfx()->GetBilinearFilter());
    EXPECT_EQ(StageState(0, D3DTSS_MINFILTER), static_cast<DWORD>(D3DTEXF_POINT));
    // A UI screen sets the defaults at the start of every frame.
    Gfx()->SetDefaultRenderStates();
    EXPECT_EQ(StageState(0, D3DTSS_MINFILTER), static_cast<DWORD>(D3DTEXF_POINT));
    script::ToggleFilter();
    EXPECT_TRUE(Gfx()->GetBilinearFilter());
    EXPECT_EQ(StageState(0, D3DTSS_MINFILTER), static_cast<DWORD>(D3DTEXF_LINEAR));
}

// Runs without the fixture, since the fixture would create the graphics object that has to be
// absent here.
TEST(ToggleFilterWithoutDevice, LogsAndDoesNothing)
{
    // Fatal, because an instance left over from another test would be toggled instead of giving
    // the message.
    ASSERT_EQ(Graphics::Instance(), nullptr);
    LogLines().clear();
    // No fixture hooks up the log here, so the test installs the callback itself and takes it away
    // again before it ends.
    util::Log::Instance().SetCallback(&CaptureLine);
    script::ToggleFilter();
    util::Log::Instance().SetCallback(nullptr);
    EXPECT_TRUE(Logged("ToggleFilter: no graphics device"));
}

namespace {

std::unique_ptr<Image> FileImage(Dx8Graphics* g, uint32_t argb)
{
    // A failed write gives null, which the test reports through its own ASSERT on the image.
    if (!WriteSolidTga("bound.tga", argb)) return nullptr;
    return std::unique_ptr<Image>(g->LoadImage("bound.tga"));
}

std::unique_ptr<Image> MemoryImage(Dx8Graphics* g, uint32_t argb)
{
    // The bytes are gone when this function returns, so the image can show the right colour later
    // only if loading does not leave it depending on them.
    const std::vector<uint8_t> bytes = SolidTga(argb);
    return std::unique_ptr<Image>(g->LoadImageFromMemory(bytes.data(), static_cast<unsigned>(bytes.size())));
}

std::unique_ptr<Image> Dynamic(Dx8Graphics* g, uint32_t argb)
{
    std::unique_ptr<DynamicImage> image(g->CreateDynamicImage(2, 2, 32));
    // All four pixels share one colour, so the filter cannot change what the middle of the quad
    // shows.
    const uint32_t pixels[4] = {argb, argb, argb, argb};
    if (!image || !image->Upload(pixels)) return nullptr;
    // Ownership moves to a pointer of the base type, so that all three makers have the same
    // signature. On the failure path above, the image is freed by its own pointer.
    return std::unique_ptr<Image>(image.release());
}

// The maker is a plain function pointer that takes the colour, so each case builds its image only
// once its device is running.
struct BindCase {
    const char* name;
    std::unique_ptr<Image> (*make)(Dx8Graphics*, uint32_t);
    uint32_t colour;
};
// googletest finds this by its name and prints the case name; without it a failure would show the
// raw bytes of the struct.
void PrintTo(const BindCase& c, std::ostream* os) { *os << c.name; }

class TextureBind : public StatesTest, public ::testing::WithParamInterface<BindCase> {
protected:
    // A white quad over the middle of the game area, with stage 0 as it is.
    uint32_t DrawQuadAndReadItsMiddle()
    {
        ScreenVertex v[6];
        // Two triangles from (16, 12) to (48, 36) with texture coordinates from 0 to 1. White
        // vertices leave the texture's colour unchanged when the two are multiplied.
        v[0].Set(16, 12, 0xFFFFFFFF, 0, 0);
        v[1].Set(48, 12, 0xFFFFFFFF, 1, 0);
        v[2].Set(48, 36, 0xFFFFFFFF, 1, 1);
        v[3].Set(16, 12, 0xFFFFFFFF, 0, 0);
        v[4].Set(48, 36, 0xFFFFFFFF, 1, 1);
        v[5].Set(16, 36, 0xFFFFFFFF, 0, 1);
        Gfx()->DrawArray(v, 6, Graphics::PRIM_TRIANGLELIST);
        Gfx()->EndFrame();
        // The middle of the quad is x = (16 + 48) / 2 = 32 and y = (12 + 36) / 2 = 24. The frame
        // must have ended before the read.
        return BackBuffer()[24 * kWidth + 32] & 0xFFFFFF;
    }
    void BeginFrame()
    {
        ASSERT_TRUE(Gfx()->BeginFrame());
        Gfx()->SetDefaultRenderStates();
        // Black is neither the white of the bare quad nor the colour of any case, so a quad that
        // was not drawn fails both checks.
        Gfx()->Clear(0xFF000000, 1.0f, 0, true, false, false);
    }
};

}  // namespace

// Sprites, fonts and widgets hand their images to the device; whatever kind
// of image it is, its own texture must be what the quad shows.
TEST_P(TextureBind, QuadShowsTheImageBoundThroughTheDevice)
{
    std::unique_ptr<Image> image = GetParam().make(Gfx(), GetParam().colour);
    ASSERT_TRUE(image);
    BeginFrame();
    Gfx()->SetTexture(0, image.get());
    EXPECT_EQ(DrawQuadAndReadItsMiddle(), GetParam().colour & 0xFFFFFF);

    // Null unbinds: the quad shows its own white again.
    BeginFrame();
    // Binds the image first, so that the null below has something to remove. Drawing the first
    // quad ended its frame, which is why a new one was begun.
    Gfx()->SetTexture(0, image.get());
    Gfx()->SetTexture(0, nullptr);
    EXPECT_EQ(DrawQuadAndReadItsMiddle(), 0xFFFFFFu);
}

// Each kind of image has its own colour, so a texture left over from another case would not pass.
INSTANTIATE_TEST_SUITE_P(Kinds, TextureBind, ::testing::Values(
    BindCase{"FileImage", &FileImage, 0xFF3366CC},
    BindCase{"ImageFromMemory", &MemoryImage, 0xFFC08040},
    BindCase{"DynamicImage", &Dynamic, 0xFF20A060}),
    [](const ::testing::TestParamInfo<BindCase>& info) { return std::string(info.param.name); });
