// Pixel tests of the headless device: what the engine's 2D drawing relies on.
#include <cmath>

#include "support/d3d8_device.h"
#include "win32/crt.h"

using namespace d3d8test;

namespace {

// Draws small scenes through the headless device, reads the back buffer and compares single pixels
// or whole areas with values worked out by hand. Most tests set stage 0 to texture times vertex
// colour, clear, change the render states under test, draw quads or raw primitives and then read
// pixels. With no texture bound, that stage leaves the vertex colour as it is, which lets the
// tests pick exact colours. States stay set until changed, so within a test the order of state
// changes and draws is part of what is checked.
void EngineStages(IDirect3DDevice8* dev) {
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

// Builds a square texture and leaves the same colours in texels, packed side values to a row, for
// the test to compare with. The caller owns the returned reference and must release it. The checks
// are EXPECT because the ASSERT macros need a function that returns void.
IDirect3DTexture8* Checker(IDirect3DDevice8* dev, UINT side, std::vector<uint32_t>& texels) {
    IDirect3DTexture8* t = nullptr;
    EXPECT_EQ(dev->CreateTexture(side, side, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DLOCKED_RECT lr;
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    texels.resize(side * side);
    for (UINT y = 0; y < side; ++y)
        for (UINT x = 0; x < side; ++x) {
            // Every texel differs, so a shift by one shows.
            uint32_t c = 0xFF000000u | ((x * 37 + y * 11) & 255) << 16 | ((x * 5 + y * 29) & 255) << 8 |
                         (((x ^ y) & 1) ? 255 : 0);
            // Texel (1, 0), for example, gets red 37, green 5 and blue 255, which is 0xFF2505FF.
            texels[y * side + x] = c;
            // Rows in the locked texture lie Pitch bytes apart, which may be more than side * 4,
            // so the row offset is added to a byte pointer before the cast.
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] = c;
        }
    t->UnlockRect(0);
    return t;
}

}  // namespace

class RenderTest : public DeviceTest {};

TEST_F(RenderTest, TexturedQuadMapsTexelsOneToOneWithPointAndBilinearFiltering) {
    std::vector<uint32_t> texels;
    IDirect3DTexture8* t = Checker(dev, 16, texels);
    EngineStages(dev);
    dev->SetTexture(0, t);
    // The quad is 16 pixels wide for 16 texels, so bilinear filtering must hit texel centres and
    // give the same picture as point sampling. A shift of half a pixel would mix neighbours and
    // fail only in the linear pass.
    for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
        dev->SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
        dev->SetTextureStageState(0, D3DTSS_MINFILTER, filter);
        Clear(0xFF000000);
        PixelQuad(8, 4, 24, 20, 0xFFFFFFFF);
        std::vector<uint32_t> p = Pixels();
        // The quad starts at (8, 4), so texel (x, y) belongs at pixel (x + 8, y + 4).
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(p[(y + 4) * width + x + 8], texels[y * 16 + x]) << "filter " << filter << " at " << x
                                                                           << "," << y;
        // One pixel outside each side must still hold the clear colour: columns 7 and 24, rows 3
        // and 20. The right and bottom edges of the quad are thus exclusive.
        EXPECT_EQ(p[4 * width + 7], 0xFF000000u);
        EXPECT_EQ(p[4 * width + 24], 0xFF000000u);
        EXPECT_EQ(p[3 * width + 8], 0xFF000000u);
        EXPECT_EQ(p[20 * width + 8], 0xFF000000u);
    }
    // Unbinding comes before the release, so the device no longer refers to the texture when the
    // test gives up its own reference.
    dev->SetTexture(0, nullptr);
    t->Release();
}

struct BlendCase {
    D3DBLEND src;
    D3DBLEND dst;
};

class BlendTest : public DeviceTest, public ::testing::WithParamInterface<BlendCase> {};

namespace {
// Models one blend factor in the range 0 to 1. Both arrays are in r, g, b, a order, so for channel
// 3 the colour factors read alpha as well: D3DBLEND_SRCCOLOR then equals D3DBLEND_SRCALPHA.
float Factor(D3DBLEND f, const float s[4], const float d[4], int channel) {
    switch (f) {
    case D3DBLEND_ZERO: return 0;
    case D3DBLEND_ONE: return 1;
    case D3DBLEND_SRCCOLOR: return s[channel];
    case D3DBLEND_INVSRCCOLOR: return 1 - s[channel];
    case D3DBLEND_SRCALPHA: return s[3];
    case D3DBLEND_INVSRCALPHA: return 1 - s[3];
    case D3DBLEND_DESTALPHA: return d[3];
    case D3DBLEND_INVDESTALPHA: return 1 - d[3];
    case D3DBLEND_DESTCOLOR: return d[channel];
    case D3DBLEND_INVDESTCOLOR: return 1 - d[channel];
    // A factor without a formula here gives a value outside the valid range; add its case before
    // listing it in the suite below.
    default: return -1;
    }
}
}  // namespace

TEST_P(BlendTest, EachFactorFollowsItsFormula) {
    const BlendCase c = GetParam();
    // All eight channel values differ and none is 0 or 255, so a swapped channel, or a source
    // factor taken for a destination one, changes the result.
    const uint32_t srcColor = 0x60804020, dstColor = 0xA0305070;
    EngineStages(dev);
    // The clear lays down the destination colour together with its alpha of 0xA0, which the
    // destination alpha factors read later.
    Clear(dstColor);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, c.src);
    dev->SetRenderState(D3DRS_DESTBLEND, c.dst);
    PixelQuad(0, 0, 8, 8, srcColor);
    // channels in r, g, b, a order
    const float s[4] = {0x80 / 255.f, 0x40 / 255.f, 0x20 / 255.f, 0x60 / 255.f};
    const float d[4] = {0x30 / 255.f, 0x50 / 255.f, 0x70 / 255.f, 0xA0 / 255.f};
    const uint32_t got = Pixel(3, 3);
    const int shifts[4] = {16, 8, 0, 24};
    for (int ch = 0; ch < 4; ++ch) {
        // Source times its factor plus destination times its factor. For red with SRCALPHA and
        // INVSRCALPHA that is 128 * 96/255 + 48 * 159/255, about 78.1, so a read value of 78 or 79
        // passes.
        float v = s[ch] * Factor(c.src, s, d, ch) + d[ch] * Factor(c.dst, s, d, ch);
        // The target holds only 0 to 1, so the model is cut the same way. A pair of ONE and ONE
        // would need it: alpha would add up to 96 + 160 = 256.
        v = std::min(1.0f, std::max(0.0f, v));
        // One step of tolerance leaves the device free in how it rounds to 8 bits.
        EXPECT_NEAR(Channel(got, shifts[ch]), v * 255.0f, 1.0f) << "channel " << ch;
    }
}

// Many pairs set the other side to ZERO, so one factor alone decides the result and a failure
// points straight at it. The remaining pairs check that both terms are added.
INSTANTIATE_TEST_SUITE_P(Factors, BlendTest, ::testing::Values(
    BlendCase{D3DBLEND_ZERO, D3DBLEND_ONE}, BlendCase{D3DBLEND_ONE, D3DBLEND_ZERO},
    BlendCase{D3DBLEND_SRCCOLOR, D3DBLEND_ZERO}, BlendCase{D3DBLEND_INVSRCCOLOR, D3DBLEND_ZERO},
    BlendCase{D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA}, BlendCase{D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA},
    BlendCase{D3DBLEND_DESTALPHA, D3DBLEND_ZERO}, BlendCase{D3DBLEND_INVDESTALPHA, D3DBLEND_ZERO},
    BlendCase{D3DBLEND_DESTCOLOR, D3DBLEND_ZERO}, BlendCase{D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO},
    BlendCase{D3DBLEND_ZERO, D3DBLEND_SRCCOLOR}, BlendCase{D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR},
    BlendCase{D3DBLEND_ZERO, D3DBLEND_DESTALPHA}, BlendCase{D3DBLEND_ZERO, D3DBLEND_INVDESTALPHA},
    BlendCase{D3DBLEND_ZERO, D3DBLEND_DESTCOLOR}, BlendCase{D3DBLEND_ONE, D3DBLEND_INVDESTCOLOR},
    BlendCase{D3DBLEND_SRCALPHA, D3DBLEND_ONE}));

TEST_F(RenderTest, AlphaReferenceTwoWithGreaterRejectsTwoAndKeepsThree) {
    EngineStages(dev);
    Clear(0xFF000000);
    // With blending off, a pixel that passes the test is stored as it is, alpha included, so the
    // read-back can be compared exactly.
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    dev->SetRenderState(D3DRS_ALPHAREF, 2);
    dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    // The comparison is strict: 2 > 2 fails and leaves the clear colour, while 3 > 2 passes and
    // stores 0x03FFFFFF.
    PixelQuad(0, 0, 8, 8, 0x02FFFFFF);
    PixelQuad(8, 0, 16, 8, 0x03FFFFFF);
    EXPECT_EQ(Pixel(4, 4), 0xFF000000u);
    EXPECT_EQ(Pixel(12, 4), 0x03FFFFFFu);
}

TEST_F(RenderTest, DefaultCullingKeepsEngineQuadsAndDropsReversedOnes) {
    EngineStages(dev);
    Clear(0xFF000000);
    // Zero is not a valid cull mode, so a GetRenderState that writes nothing cannot pass the
    // check.
    DWORD cull = 0;
    dev->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_CCW));
    // This quad runs clockwise on the screen and survives the default mode, which drops
    // counter-clockwise triangles.
    PixelQuad(0, 0, 8, 8, 0xFFFF0000);
    // The same quad mirrored left to right turns its triangles around.
    Quad(15.5f, -0.5f, 7.5f, 7.5f, 0xFF00FF00);
    EXPECT_EQ(Pixel(4, 4), 0xFFFF0000u);
    EXPECT_EQ(Pixel(12, 4), 0xFF000000u);
    // Now the two quads change roles: the normal one at columns 16 to 23 is dropped and the
    // mirrored one at 24 to 31 is drawn.
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    PixelQuad(16, 0, 24, 8, 0xFF0000FF);
    Quad(31.5f, -0.5f, 23.5f, 7.5f, 0xFF00FF00);
    EXPECT_EQ(Pixel(20, 4), 0xFF000000u);
    EXPECT_EQ(Pixel(28, 4), 0xFF00FF00u);
    // Without culling the mirrored quad must show too, which proves that winding alone made it
    // vanish before.
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    Quad(39.5f, -0.5f, 31.5f, 7.5f, 0xFFFFFF00);
    EXPECT_EQ(Pixel(36, 4), 0xFFFFFF00u);
}

TEST_F(RenderTest, DrawingIsClippedAtTheViewportEdge) {
    EngineStages(dev);
    Clear(0xFF000000);
    // X, Y, width, height and the depth range: columns 10 to 29 and rows 12 to 27.
    D3DVIEWPORT8 vp = {10, 12, 20, 16, 0.0f, 1.0f};
    ASSERT_EQ(dev->SetViewport(&vp), D3D_OK);
    // The quad reaches past the viewport on its four sides, so the white area left behind has the
    // shape of the viewport itself.
    PixelQuad(-100, -100, 200, 200, 0xFFFFFFFF);
    std::vector<uint32_t> p = Pixels();
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x) {
            const bool inside = x >= 10 && x < 30 && y >= 12 && y < 28;
            // ASSERT stops at the first wrong pixel instead of reporting each one of a misplaced
            // area.
            ASSERT_EQ(p[y * width + x], inside ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
        }
    // Clear also stays inside the viewport.
    Clear(0xFF123456);
    // Column 10 is the first one inside; column 9 must keep the black of the first clear, made
    // before the viewport was set.
    EXPECT_EQ(Pixel(10, 12), 0xFF123456u);
    EXPECT_EQ(Pixel(9, 12), 0xFF000000u);
}

TEST_F(RenderTest, LinesEndWhereTheyShould) {
    EngineStages(dev);
    // Two separate segments, one horizontal from (5, 5) to (15, 5) and one vertical from (20, 10)
    // to (20, 20).
    Vertex line[4] = {{5, 5, 0, 1, 0xFFFFFFFF, 0, 0}, {15, 5, 0, 1, 0xFFFFFFFF, 0, 0},
                      {20, 10, 0, 1, 0xFFFFFFFF, 0, 0}, {20, 20, 0, 1, 0xFFFFFFFF, 0, 0}};
    // Two joined segments that share the corner (40, 30).
    Vertex strip[3] = {{30, 30, 0, 1, 0xFFFFFFFF, 0, 0}, {40, 30, 0, 1, 0xFFFFFFFF, 0, 0},
                       {40, 35, 0, 1, 0xFFFFFFFF, 0, 0}};
    // A line covers its first pixel; its last one only while LASTPIXEL is
    // on, which it is by default.
    for (DWORD last : {TRUE, FALSE}) {
        // The first pass leaves the state untouched and so checks the default as well. TRUE has to
        // come first, since the state stays off once it is cleared.
        if (last == FALSE) dev->SetRenderState(D3DRS_LASTPIXEL, FALSE);
        Clear(0xFF000000);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_LINELIST, 2, line, sizeof(Vertex)), D3D_OK);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_LINESTRIP, 2, strip, sizeof(Vertex)), D3D_OK);
        // With the last pixel on, the horizontal line covers x = 5 to 15, eleven pixels; with it
        // off, 5 to 14, ten pixels.
        const int end = last ? 1 : 0;
        for (int x = 0; x < 30; ++x)
            EXPECT_EQ(Pixel(x, 5), (x >= 5 && x < 15 + end) ? 0xFFFFFFFFu : 0xFF000000u) << x << " last " << last;
        for (int y = 0; y < 30; ++y)
            EXPECT_EQ(Pixel(20, y), (y >= 10 && y < 20 + end) ? 0xFFFFFFFFu : 0xFF000000u) << y << " last " << last;
        EXPECT_EQ(Pixel(29, 30), 0xFF000000u);
        EXPECT_EQ(Pixel(30, 30), 0xFFFFFFFFu);
        EXPECT_EQ(Pixel(40, 30), 0xFFFFFFFFu);  // the corner, from the second segment
        // For the strip only its final point depends on the state.
        EXPECT_EQ(Pixel(40, 35), last ? 0xFFFFFFFFu : 0xFF000000u);
        EXPECT_EQ(Pixel(40, 36), 0xFF000000u);
    }
}

TEST_F(RenderTest, UnboundTextureSamplesOpaqueWhite) {
    dev->SetTexture(0, nullptr);
    // The texture is the only colour input and the vertex colour is not white, so white can only
    // come from the empty stage.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    Clear(0xFF000000);
    PixelQuad(0, 0, 4, 4, 0xFF102030);
    EXPECT_EQ(Pixel(1, 1), 0xFFFFFFFFu);
}

TEST_F(RenderTest, TextureFactorAndBlendByCurrentAlphaOnStageOne) {
    // Stage 0 gives the factor's colour with the vertex alpha; stage 1
    // blends the texture over it by that alpha.
    std::vector<uint32_t> texels;
    IDirect3DTexture8* t = Checker(dev, 4, texels);
    // The factor's alpha of 0xFF differs from the vertex alpha of 0x40, so taking alpha from the
    // wrong source shows in the result.
    dev->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF204060);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    dev->SetTexture(1, t);
    // The vertices carry one pair of texture coordinates, while stage 1 would by default look for
    // a second pair.
    dev->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    // Computes arg1 * a + arg2 * (1 - a), where a is the alpha handed on by stage 0.
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_BLENDCURRENTALPHA);
    dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TEXTURE);
    dev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    Clear(0xFF000000);
    PixelQuad(0, 0, 4, 4, 0x40FFFFFF);
    const float a = 0x40 / 255.0f;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint32_t tex = texels[y * 4 + x], got = Pixel(x, y);
            const int shifts[3] = {16, 8, 0};
            const int factor[3] = {0x20, 0x40, 0x60};
            // For the texel at (1, 0), red is 32 * 0.251 + 37 * 0.749, about 35.7.
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(Channel(got, shifts[c]), factor[c] * a + Channel(tex, shifts[c]) * (1 - a), 1.0f);
            // Stage 1 passes the current alpha through, so the vertex alpha arrives unchanged.
            EXPECT_EQ(Channel(got, 24), 0x40);
        }
    dev->SetTexture(1, nullptr);
    t->Release();
}

TEST_F(RenderTest, StencilMasksClipLaterDrawing) {
    EngineStages(dev);
    Clear(0xFF000000);
    // First pass: the quad writes 1 into the stencil buffer wherever it covers, and with colour
    // writes off it leaves the picture black.
    dev->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    dev->SetRenderState(D3DRS_STENCILREF, 1);
    dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    PixelQuad(0, 0, 8, 8, 0xFFFFFFFF);
    // Second pass: the four colour channels are written again, the mask is kept, and only pixels
    // whose stencil value equals the reference of 1 are drawn.
    dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    PixelQuad(0, 0, 16, 16, 0xFF00FF00);
    EXPECT_EQ(Pixel(4, 4), 0xFF00FF00u);
    // This pixel lies within the second quad but outside the 8 x 8 mask.
    EXPECT_EQ(Pixel(12, 12), 0xFF000000u);
}

TEST_F(RenderTest, CameraSpaceCoordinatesGoThroughTheTextureTransform) {
    // Untransformed positions in pixels with an orthographic projection;
    // texture coordinates come from the positions, scaled by the texture
    // matrix to one texel per pixel.
    std::vector<uint32_t> texels;
    IDirect3DTexture8* t = Checker(dev, 8, texels);
    D3DMATRIX proj = {};
    // Maps x from 0..width to -1..1 and y from 0..height to 1..-1, so y grows downwards as on the
    // screen. World and view stay at their identity defaults, which makes camera space equal to
    // the positions given.
    proj._11 = 2.0f / width;
    proj._22 = -2.0f / height;
    proj._33 = 1.0f;
    proj._41 = -1.0f;
    proj._42 = 1.0f;
    proj._44 = 1.0f;
    dev->SetTransform(D3DTS_PROJECTION, &proj);
    D3DMATRIX tm = {};
    // Position 8 becomes texture coordinate 1.0, so eight pixels span the eight texels.
    tm._11 = 1.0f / 8;
    tm._22 = 1.0f / 8;
    tm._33 = 1.0f;
    tm._44 = 1.0f;
    dev->SetTransform(D3DTS_TEXTURE0, &tm);
    dev->SetTexture(0, t);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    // The vertices below hold positions only, so the stage must generate its coordinates; the next
    // state then sends two of them through the matrix.
    dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
    dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetVertexShader(D3DFVF_XYZ);
    const float pts[6][3] = {{0, 0, 0.5f}, {8, 0, 0.5f}, {0, 8, 0.5f}, {8, 0, 0.5f}, {8, 8, 0.5f}, {0, 8, 0.5f}};
    Clear(0xFF000000);
    // The stride is 12 bytes, three floats, and must match the D3DFVF_XYZ format set above.
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, pts, 12), D3D_OK);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(Pixel(x, y), texels[y * 8 + x]) << x << "," << y;
    dev->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(RenderTest, ATextureWrittenWhileBoundDrawsItsNewPixels) {
    // Movies and dynamic images write their texture every frame without
    // binding it again.
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, D3DUSAGE_DYNAMIC, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &t), D3D_OK);
    // The texture is bound once, outside the loop; binding it again inside would hide a device
    // that misses the later write.
    dev->SetTexture(0, t);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    for (uint32_t color : {0xFF112233u, 0xFF445566u}) {
        D3DLOCKED_RECT lr;
        // A discarding lock gives up the old contents, so the loops must fill all 16 texels.
        ASSERT_EQ(t->LockRect(0, &lr, nullptr, D3DLOCK_DISCARD), D3D_OK);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] = color;
        t->UnlockRect(0);
        PixelQuad(0, 0, 4, 4, 0xFFFFFFFF);
        // There is no clear between the passes, so a stale texture would leave the first colour
        // here in the second pass.
        EXPECT_EQ(Pixel(1, 1), color);
    }
    dev->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(RenderTest, SteadyFramesDrawWithoutGrowingOrShrinkingTheHeap) {
    // Widgets and their texts take turns with two textures, so every draw
    // hands the GL library new state to keep for its scene. Once the first
    // frames have run, the heap must hold still through whole frames: memory
    // handed back at a frame's end is paid for again in the next.
    if (crt::HeapBytes() == 0) GTEST_SKIP() << "this allocator does not tell the heap it holds";
    std::vector<uint32_t> texels;
    IDirect3DTexture8* textures[2] = {Checker(dev, 16, texels), Checker(dev, 8, texels)};
    EngineStages(dev);
    const int kDraws = 400, kSteadyFrames = 3;
    std::vector<size_t> heap;
    // Room for all 3 * 401 = 1203 readings is taken beforehand, so that recording them does not
    // itself change the heap being measured.
    heap.reserve(kSteadyFrames * (kDraws + 1));
    auto frame = [&](bool watch) {
        Clear(0xFF000000);
        for (int i = 0; i < kDraws; ++i) {
            // Switching the texture for each draw keeps two neighbouring draws from sharing the
            // same state.
            dev->SetTexture(0, textures[i % 2]);
            PixelQuad(i % 60, i % 50, i % 60 + 4, i % 50 + 4, 0xFFFFFFFF);
            if (watch) heap.push_back(crt::HeapBytes());
        }
        d3d8::Finish(dev);
        // The reading after Finish is the extra one that makes kDraws + 1 per frame.
        if (watch) heap.push_back(crt::HeapBytes());
    };
    // Two frames run unwatched so that the heap can reach its working size before the reference
    // value is taken.
    frame(false);
    frame(false);
    const size_t steady = crt::HeapBytes();
    for (int f = 0; f < kSteadyFrames; ++f) frame(true);
    // The comparison waits until the frames are over, as building a failure message could
    // allocate. Index 406, for example, is frame 1, step 5; step 400 is the reading after Finish.
    for (size_t i = 0; i < heap.size(); ++i)
        ASSERT_EQ(heap[i], steady) << "frame " << i / (kDraws + 1) << ", step " << i % (kDraws + 1);
    dev->SetTexture(0, nullptr);
    for (IDirect3DTexture8* t : textures) t->Release();
}
