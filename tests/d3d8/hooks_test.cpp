// The test hooks: injected failures, call statistics, live default-pool
// objects with the strict Reset, capability profiles; and render targets.
#include <cstdio>
#include <cstring>
#include <fstream>

#include "d3d8/d3dx8.h"
#include "support/d3d8_device.h"
#include "win32/display.h"

using namespace d3d8test;

// Checks the Direct3D 8 device and the hooks that steer it: injected failures, queued cooperative
// levels, the strict Reset, call counts and capability profiles. Each test arms a hook or makes
// its resources, issues plain device calls on the fixture's `dev` or `d3d`, then compares return
// codes, counters or pixels read back. The hooks are free functions that name no device when they
// are set, so a test that switches one on for good, such as the strict Reset, switches it off at
// its end. Tests that begin, present or reset by themselves first call EndScene, while the drawing
// tests draw straight away.
class HooksTest : public DeviceTest {
protected:
    // Builds windowed parameters of the given size. The fields left at zero ask for no depth
    // buffer, so these tests rely on draw order alone.
    D3DPRESENT_PARAMETERS Params(UINT w, UINT h) {
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = w;
        pp.BackBufferHeight = h;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        return pp;
    }
};

// Shows both forms of FailNext: with a count and a number of calls to let through first, and with
// its defaults.
TEST_F(HooksTest, InjectedFailuresFireAtTheirPointThenStop) {
    dev->EndScene();
    // Two failures after one call let through: the first BeginScene works, the second and third
    // fail, the fourth works again.
    d3d8::FailNext(d3d8::FAIL_BEGIN_SCENE, 2, 1);
    EXPECT_EQ(dev->BeginScene(), D3D_OK);
    EXPECT_EQ(dev->EndScene(), D3D_OK);
    EXPECT_TRUE(FAILED(dev->BeginScene()));
    EXPECT_TRUE(FAILED(dev->BeginScene()));
    EXPECT_EQ(dev->BeginScene(), D3D_OK);
    dev->EndScene();

    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(280, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0x144, D3DPOOL_DEFAULT, &vb), D3D_OK);
    BYTE* data = nullptr;
    // With the defaults the very next Lock fails and the one after it succeeds.
    d3d8::FailNext(d3d8::FAIL_LOCK);
    EXPECT_TRUE(FAILED(vb->Lock(0, 0, &data, D3DLOCK_DISCARD)));
    EXPECT_EQ(vb->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
    vb->Unlock();
    vb->Release();
}

// Walks a device from loss to recovery: one injected loss must stick until a Reset succeeds.
TEST_F(HooksTest, PresentLossLastsUntilAReset) {
    dev->EndScene();
    d3d8::FailNext(d3d8::FAIL_PRESENT_LOST);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // No failure is armed for this second Present; it fails because the device is still lost.
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // Queued answers are handed out first, one a call. After the two, the third call reports the
    // device's own state again.
    d3d8::QueueCooperativeLevel({D3DERR_DEVICELOST, D3DERR_DEVICELOST});
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    D3DPRESENT_PARAMETERS pp = Params(32, 16);
    // The failure hits only the first Reset, so the same parameters work on the second.
    d3d8::FailNext(d3d8::FAIL_RESET);
    EXPECT_TRUE(FAILED(dev->Reset(&pp)));
    EXPECT_EQ(dev->Reset(&pp), D3D_OK);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // The reset took the new size and set the states back to their defaults.
    std::vector<uint32_t> p;
    UINT w = 0, h = 0;
    ASSERT_TRUE(d3d8::ReadBackBuffer(dev, p, &w, &h));
    EXPECT_EQ(w, 32u);
    EXPECT_EQ(h, 16u);
    DWORD lighting = 0;
    dev->GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, static_cast<DWORD>(TRUE));
}

// With the strict setting on, Reset is refused until the last default-pool object is released.
TEST_F(HooksTest, StrictResetFailsWhileDefaultPoolObjectsLive) {
    dev->EndScene();
    d3d8::SetStrictReset(true);
    IDirect3DTexture8* dynamic = nullptr;
    IDirect3DTexture8* managed = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    ASSERT_EQ(dev->CreateTexture(8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &dynamic), D3D_OK);
    ASSERT_EQ(dev->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed), D3D_OK);
    ASSERT_EQ(dev->CreateIndexBuffer(64, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib), D3D_OK);
    // The dynamic texture and the index buffer count; the managed texture does not.
    EXPECT_EQ(d3d8::LiveDefaultPoolObjects(dev), 2);
    D3DPRESENT_PARAMETERS pp = Params(64, 64);
    EXPECT_EQ(dev->Reset(&pp), D3DERR_INVALIDCALL);
    // A refused Reset leaves the device needing one, though no Present had lost it.
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    dynamic->Release();
    // The index buffer alone is enough to refuse the Reset.
    EXPECT_EQ(dev->Reset(&pp), D3DERR_INVALIDCALL);
    ib->Release();
    EXPECT_EQ(d3d8::LiveDefaultPoolObjects(dev), 0);
    EXPECT_EQ(dev->Reset(&pp), D3D_OK);  // managed textures may stay
    managed->Release();
    d3d8::SetStrictReset(false);
}

// Counts are of calls made, not of states changed: setting the same value twice counts as two.
TEST_F(HooksTest, StatisticsCountCalls) {
    d3d8::ResetStats();
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    // The quad is one draw of two triangles. The total of two render states checked below also
    // requires that this helper sets none itself.
    PixelQuad(0, 0, 4, 4, 0xFFFFFFFF);
    EXPECT_EQ(d3d8::Stats().setRenderState, 2u);
    EXPECT_EQ(d3d8::Stats().renderStateCalls[D3DRS_ALPHABLENDENABLE], 2u);
    EXPECT_EQ(d3d8::Stats().stageStateCalls[1][D3DTSS_COLOROP], 1u);
    EXPECT_EQ(d3d8::Stats().draws, 1u);
    EXPECT_EQ(d3d8::Stats().primitives, 2u);
}

// The failure is tied to one pair of device type and vertex processing mode, so the mixed mode
// still gets its device.
TEST_F(HooksTest, DeviceCreationFailsPerVertexProcessingMode) {
    d3d8::FailCreateDevice(D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING);
    D3DPRESENT_PARAMETERS pp = Params(16, 16);
    IDirect3DDevice8* other = nullptr;
    EXPECT_TRUE(FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &other)));
    EXPECT_EQ(other, nullptr);
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING, &pp, &other), D3D_OK);
    other->Release();
    // Two kinds at once are refused, as the platform does.
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr,
                                D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &other),
              D3DERR_INVALIDCALL);
}

// A profile is lines of a key and its values; loading it changes what the existing `d3d` object
// reports.
TEST_F(HooksTest, ProfilesComeFromFiles) {
    {
        // The inner block closes the stream, so the text is on disk before the profile is loaded.
        std::ofstream f("old_card.txt");
        f << "# an old card without transform and lighting\n"
             "description Old Card\nadapters 2\ndevcaps 0x80000\ntexturecaps 0x22\nmaxaspect 1\n"
             "ps 0\ndesktop 1024 768 60 23\nmode 640 480 60 23\nmode 800 600 59 23\n";
    }
    ASSERT_TRUE(d3d8::LoadProfile("old_card.txt"));
    EXPECT_EQ(d3d->GetAdapterCount(), 2u);
    D3DADAPTER_IDENTIFIER8 id;
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    EXPECT_STREQ(id.Description, "Old Card");
    D3DCAPS8 caps;
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.DevCaps, 0x80000u);
    EXPECT_EQ(caps.MaxTextureAspectRatio, 1u);
    ASSERT_EQ(d3d->GetAdapterModeCount(0), 2u);
    D3DDISPLAYMODE m;
    // Modes are numbered from zero in file order, so index 1 is the 800 by 600 line with its rate
    // of 59.
    d3d->EnumAdapterModes(0, 1, &m);
    EXPECT_EQ(m.RefreshRate, 59u);
    // The current mode comes from the desktop line, not from the mode lines.
    d3d->GetAdapterDisplayMode(0, &m);
    EXPECT_EQ(m.Format, D3DFMT_R5G6B5);
    // Without hardware transform and lighting only software processing works.
    D3DPRESENT_PARAMETERS pp = Params(16, 16);
    IDirect3DDevice8* other = nullptr;
    EXPECT_TRUE(FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &other)));
    std::remove("old_card.txt");
    EXPECT_FALSE(d3d8::LoadProfile("no_such_profile.txt"));
}

// Draws into a texture, then shows that texture on the back buffer to check both targets.
TEST_F(HooksTest, RenderToSurfaceDrawsIntoATextureUsedLater) {
    IDirect3DTexture8* target = nullptr;
    ASSERT_EQ(dev->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target), D3D_OK);
    IDirect3DSurface8* surface = nullptr;
    target->GetSurfaceLevel(0, &surface);
    ID3DXRenderToSurface* rts = nullptr;
    ASSERT_EQ(D3DXCreateRenderToSurface(dev, 16, 16, D3DFMT_A8R8G8B8, FALSE, D3DFMT_UNKNOWN, &rts), D3D_OK);
    Clear(0xFF000000);
    ASSERT_EQ(rts->BeginScene(surface, nullptr), D3D_OK);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    PixelQuad(0, 0, 8, 4, 0xFFFF0000);  // top rows red
    ASSERT_EQ(rts->EndScene(), D3D_OK);
    // The back buffer is the target again and untouched.
    EXPECT_EQ(Pixel(2, 2), 0xFF000000u);
    dev->SetTexture(0, target);
    // Taking the first argument alone, by default the texture, keeps the quad's white out of the
    // result.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    // The 16 by 16 quad shows one texel per pixel: (21, 21) is texel (1, 1), in the red 8 by 4
    // corner; (21, 30) is texel (1, 10), below it; (30, 21) is texel (10, 1), right of it.
    PixelQuad(20, 20, 36, 36, 0xFFFFFFFF);
    EXPECT_EQ(Pixel(21, 21), 0xFFFF0000u);  // the texture's top stays on top
    EXPECT_EQ(Pixel(21, 30), 0xFF0000FFu);
    EXPECT_EQ(Pixel(30, 21), 0xFF0000FFu);
    // Unbinding makes the device drop its reference before the test releases its own.
    dev->SetTexture(0, nullptr);
    rts->Release();
    surface->Release();
    target->Release();
}

TEST_F(HooksTest, TexturesKeepTheirPixelsThroughLocksAndLevels) {
    IDirect3DTexture8* t = nullptr;
    // Zero levels asks for the full chain: 8x4, 4x2, 2x1 and 1x1, so level 3 is the last.
    ASSERT_EQ(dev->CreateTexture(8, 4, 0, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &t), D3D_OK);
    EXPECT_EQ(t->GetLevelCount(), 4u);
    D3DSURFACE_DESC desc;
    t->GetLevelDesc(3, &desc);
    EXPECT_EQ(desc.Width, 1u);
    EXPECT_EQ(desc.Height, 1u);
    RECT r = {2, 1, 4, 3};
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->LockRect(0, &lr, &r, 0), D3D_OK);
    // The pitch spans the whole level, 8 texels of 2 bytes, even though the locked rectangle is 2
    // texels wide.
    EXPECT_EQ(lr.Pitch, 16);
    *static_cast<uint16_t*>(lr.pBits) = 0xF00F;
    EXPECT_TRUE(FAILED(t->LockRect(0, &lr, nullptr, 0)));  // already locked
    // Unlocked first, so that the next lock can fail only for its rectangle, which is 9 wide on a
    // level of 8.
    t->UnlockRect(0);
    RECT outside = {0, 0, 9, 4};
    EXPECT_TRUE(FAILED(t->LockRect(0, &lr, &outside, 0)));
    IDirect3DSurface8* s = nullptr;
    t->GetSurfaceLevel(0, &s);
    std::vector<uint32_t> p;
    s->ReadARGB(p);
    // The rectangle began at column 2, row 1, so the write landed there. Each 4-bit channel widens
    // by repetition: F, 0, 0, F becomes FF, 00, 00, FF.
    EXPECT_EQ(p[1 * 8 + 2], 0xFF0000FFu);
    s->Release();
    // A default-pool texture locks only when dynamic.
    IDirect3DTexture8* plain = nullptr;
    ASSERT_EQ(dev->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &plain), D3D_OK);
    EXPECT_TRUE(FAILED(plain->LockRect(0, &lr, nullptr, 0)));
    plain->Release();
    t->Release();
}

TEST_F(HooksTest, IndexedDrawsFromBuffersStayInsideTheirVertices) {
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(8 * sizeof(Vertex), D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, kFvf, D3DPOOL_DEFAULT,
                                      &vb),
              D3D_OK);
    ASSERT_EQ(dev->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib),
              D3D_OK);
    BYTE* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
    Vertex* v = reinterpret_cast<Vertex*>(data);
    // Pixel centres lie on whole coordinates, so edges at 3.5 and 11.5 cover columns 4 to 11, and
    // -0.5 to 7.5 covers rows 0 to 7.
    const Vertex corners[4] = {{3.5f, 7.5f, 0, 1, 0xFF00FF00, 0, 0}, {3.5f, -0.5f, 0, 1, 0xFF00FF00, 0, 0},
                               {11.5f, 7.5f, 0, 1, 0xFF00FF00, 0, 0}, {11.5f, -0.5f, 0, 1, 0xFF00FF00, 0, 0}};
    // Only the upper four of the eight vertices are filled; the draw must reach them through the
    // base index.
    for (int i = 0; i < 4; ++i) v[4 + i] = corners[i];
    vb->Unlock();
    ASSERT_EQ(ib->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
    // Both triangles run clockwise on the screen, which the default culling keeps.
    const uint16_t idx[6] = {0, 1, 2, 3, 2, 1};
    std::memcpy(data, idx, sizeof(idx));
    ib->Unlock();
    dev->SetStreamSource(0, vb, sizeof(Vertex));
    // The base is added to each index: 0 to 3 read vertices 4 to 7.
    dev->SetIndices(ib, 4);  // the quad's vertices start at 4
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    Clear(0xFF000000);
    ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
    EXPECT_EQ(Pixel(5, 3), 0xFF00FF00u);
    EXPECT_EQ(Pixel(2, 3), 0xFF000000u);
    // Indices beyond the vertices the call names are refused, not read.
    EXPECT_TRUE(FAILED(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 2)));
    // Starting at index 2, two triangles need indices up to 7, but the 12 bytes hold six.
    EXPECT_TRUE(FAILED(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 2, 2)));  // past the index buffer
    dev->SetStreamSource(0, nullptr, 0);
    dev->SetIndices(nullptr, 0);
    ib->Release();
    vb->Release();
}

// The device must report the same display as the window layer, so both are compared with its
// current values instead of fixed ones.
TEST_F(HooksTest, DisplayModesComeFromTheSharedDisplay) {
    const win32::DisplayMode current = win32::GetCurrentMode();
    D3DDISPLAYMODE m;
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &m), D3D_OK);
    EXPECT_EQ(m.Width, current.width);
    EXPECT_EQ(m.Height, current.height);
    EXPECT_EQ(m.Format, current.bits == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8);
    size_t listed = 0;
    // Modes of other depths are left out of the expected count, as the adapter lists only 16 and
    // 32 bits.
    for (const win32::DisplayMode& mode : win32::GetDisplayModes()) listed += (mode.bits == 16 || mode.bits == 32);
    EXPECT_EQ(d3d->GetAdapterModeCount(0), listed);
}
