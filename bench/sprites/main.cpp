// Two 800x600 scenes of 2,000 alpha-blended 32x32 sprites, one axis-aligned
// and one rotated and scaled with bilinear filtering, drawn through our
// Direct3D 8 device (headless) and through SDL2's software renderer in the
// same run. Prints frames per second and the ratio of the two.
#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "d3d8/d3d8.h"
#include "d3d8/testing.h"
#include "graphics/graphics_util.h"

namespace {

const int kWidth = 800, kHeight = 600, kSprites = 2000, kSide = 32;
const double kSeconds = 2.0;

// Position is the top left corner, in pixels, of the unscaled 32 x 32 square; scaling and rotation
// go around that square's centre. The angle is in degrees and the colour is ARGB.
struct Sprite {
    float x, y, angle, scale;
    uint32_t color;
};

std::vector<Sprite> MakeSprites() {
    std::vector<Sprite> s;
    // A fixed seed: both renderers, and every run, get the same scene.
    uint32_t seed = 12345;
    auto rnd = [&]() {
        // The multiplication wraps at 32 bits on purpose. The top 24 bits divided by 2^24 give a
        // value from 0 up to but not including 1, which a float holds exactly.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / 16777216.0f;
    };
    // Corners stay below 768 and 568, so an unrotated sprite lies wholly on the screen. Scale runs
    // from 0.75 to 1.5. Alpha is 0x80 for each sprite, and the last OR keeps each colour channel
    // at 0x40 or more. The braces fix the order of the random draws, so reordering the fields
    // changes the scene.
    for (int i = 0; i < kSprites; ++i)
        s.push_back({rnd() * (kWidth - kSide), rnd() * (kHeight - kSide), rnd() * 360.0f, 0.75f + rnd() * 0.75f,
                     0x80000000u | (static_cast<uint32_t>(rnd() * 0xFFFFFF) & 0xFFFFFF) | 0x00404040u});
    return s;
}

std::vector<uint32_t> SpritePixels() {
    std::vector<uint32_t> p(kSide * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // 15.5 is the centre of pixels 0 to 31. Alpha falls with the distance: the four middle
            // pixels, 0.71 away, get 243, the rim just inside 15 gets about 16, and the corners
            // get 0. Transparent pixels stay white too, so filtering does not pull a dark edge
            // into the disc.
            const float dx = x - 15.5f, dy = y - 15.5f;
            const float d = std::sqrt(dx * dx + dy * dy);
            const uint32_t a = d < 15.0f ? static_cast<uint32_t>(255 * (1.0f - d / 16.0f)) : 0;
            p[y * kSide + x] = (a << 24) | 0xFFFFFF;
        }
    return p;
}

double Elapsed(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Calls the frame until two seconds have passed and divides by the time read again at the end, so
// the overrun of the last frame counts: 100 frames ending at 2.01 s give 49.75. The warm-up frame
// is not counted. A frame has to complete its drawing before it returns, or work still pending
// would go unmeasured.
template <typename F>
double Fps(F frame) {
    frame(0);  // warm up
    int frames = 0;
    auto start = std::chrono::steady_clock::now();
    while (Elapsed(start) < kSeconds) frame(++frames);
    return frames / Elapsed(start);
}

struct Device {
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* dev = nullptr;
    IDirect3DTexture8* tex = nullptr;

    bool Open() {
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        if (!d3d) return false;
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = kWidth;
        pp.BackBufferHeight = kHeight;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev)))
            return false;
        dev->CreateTexture(kSide, kSide, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex);
        D3DLOCKED_RECT lr;
        tex->LockRect(0, &lr, nullptr, 0);
        std::vector<uint32_t> p = SpritePixels();
        // Row by row, because the pitch of the locked texture may be larger than the 128 bytes of
        // a sprite row.
        for (int y = 0; y < kSide; ++y)
            std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, &p[y * kSide], kSide * 4);
        tex->UnlockRect(0);
        // The engine's default 2D states.
        dev->SetRenderState(D3DRS_LIGHTING, FALSE);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        // Pixels with a final alpha of 2 or less are dropped before blending, which covers the
        // empty corners of the sprite.
        dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        dev->SetRenderState(D3DRS_ALPHAREF, 2);
        dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        // Texture alpha times vertex alpha: 243 with 0x80 gives about 122. Direct3D 8 takes the
        // texture's alpha alone by default, and the sprites' half transparency would be lost. The
        // colour operation needs no call, as stage 0 multiplies by default.
        dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        dev->SetVertexShader(ScreenVertex::FVF);
        dev->SetTexture(0, tex);
        return true;
    }
    void Close() {
        // A bound texture is referenced by the device, so it is unbound before its own release.
        // Then the objects go in the reverse order of their creation; the null checks let this run
        // after an Open that stopped early.
        if (dev) dev->SetTexture(0, nullptr);
        if (tex) tex->Release();
        if (dev) dev->Release();
        if (d3d) d3d->Release();
    }

    // batched: all sprites in one draw, as the sprite batcher does; otherwise
    // one draw per sprite, as single widgets do.
    void Frame(const std::vector<Sprite>& sprites, bool rotated, bool batched) {
        const DWORD filter = rotated ? D3DTEXF_LINEAR : D3DTEXF_POINT;
        dev->SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
        dev->SetTextureStageState(0, D3DTSS_MINFILTER, filter);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF202030, 1.0f, 0);
        dev->BeginScene();
        // In the batched case this buffer has to hold all the sprites at once: 2,000 quads of 6
        // vertices, 12,000 in all.
        ScreenVertex* v = GraphicsUtil::GetTempVertices();
        unsigned n = 0;
        for (const Sprite& s : sprites) {
            if (rotated) {
                // Positions and sizes are fractions of the screen. This call gets the sprite's
                // centre: x = 384 gives 400 / 800 = 0.5. Software::Frame keeps the same centre, so
                // both draw the same picture.
                n += GraphicsUtil::BuildRotatedQuad(
                    math::Vec2((s.x + 16) / kWidth, (s.y + 16) / kHeight),
                    math::Vec2(kSide * s.scale / kWidth, kSide * s.scale / kHeight), s.angle, math::Vec2(0, 0),
                    math::Vec2(1, 1), s.color, v + n);
            } else {
                // Rounded down to whole pixels, as the integer casts in Software::Frame do; the
                // positions are not negative, so the two agree.
                n += GraphicsUtil::BuildQuad(math::Vec2(std::floor(s.x) / kWidth, std::floor(s.y) / kHeight),
                                             math::Vec2(static_cast<float>(kSide) / kWidth,
                                                        static_cast<float>(kSide) / kHeight),
                                             math::Vec2(0, 0), math::Vec2(1, 1), s.color, v + n);
            }
            // DrawPrimitiveUP is done with the vertices when it returns, so the next sprite can
            // overwrite them from the start. With n back at 0, the draw after the loop is skipped.
            if (!batched) {
                dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(ScreenVertex));
                n = 0;
            }
        }
        if (n) dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, n / 3, v, sizeof(ScreenVertex));
        dev->EndScene();
        dev->Present(nullptr, nullptr, nullptr, nullptr);
        // Inside the frame, so that its cost falls within the time Fps measures.
        d3d8::Finish(dev);
    }
};

struct Software {
    SDL_Surface* target = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* tex = nullptr;

    bool Open() {
        target = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!target) return false;
        renderer = SDL_CreateSoftwareRenderer(target);
        if (!renderer) return false;
        std::vector<uint32_t> p = SpritePixels();
        // This surface only points at the pixels in p, so p has to live until the texture has been
        // made. The texture has its own copy, and both can go afterwards.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(p.data(), kSide, kSide, 32, kSide * 4,
                                                            SDL_PIXELFORMAT_ARGB8888);
        tex = SDL_CreateTextureFromSurface(renderer, s);
        SDL_FreeSurface(s);
        if (!tex) return false;
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        return true;
    }
    void Close() {
        // The order matters: destroying a renderer also frees its textures, and the renderer draws
        // into the target surface, which therefore goes last.
        if (tex) SDL_DestroyTexture(tex);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (target) SDL_FreeSurface(target);
    }
    void Frame(const std::vector<Sprite>& sprites, bool rotated) {
        SDL_SetTextureScaleMode(tex, rotated ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        SDL_SetRenderDrawColor(renderer, 0x20, 0x20, 0x30, 0xFF);
        SDL_RenderClear(renderer);
        for (const Sprite& s : sprites) {
            // The counterpart of the texture and vertex multiplication set up in Device::Open: the
            // sprite's ARGB colour is split into a colour and an alpha factor.
            SDL_SetTextureColorMod(tex, (s.color >> 16) & 255, (s.color >> 8) & 255, s.color & 255);
            SDL_SetTextureAlphaMod(tex, s.color >> 24);
            if (rotated) {
                const float side = kSide * s.scale;
                // Grows the square around its centre: x = 100 with scale 1.5 gives a side of 48
                // and a left edge of 116 - 24 = 92. With a null centre SDL rotates around the
                // middle of this rectangle.
                SDL_FRect dst = {s.x + 16 - side / 2, s.y + 16 - side / 2, side, side};
                SDL_RenderCopyExF(renderer, tex, nullptr, &dst, s.angle, nullptr, SDL_FLIP_NONE);
            } else {
                SDL_Rect dst = {static_cast<int>(s.x), static_cast<int>(s.y), kSide, kSide};
                SDL_RenderCopy(renderer, tex, nullptr, &dst);
            }
        }
        // SDL may queue the copies above; presenting carries them out, so the drawing falls inside
        // the measured frame.
        SDL_RenderPresent(renderer);
    }
};

}  // namespace

int main() {
    // Has to match the size that Device::Frame divides by when it turns pixels into fractions.
    SetScreenSize(kWidth, kHeight);
    std::vector<Sprite> sprites = MakeSprites();
    Device device;
    Software software;
    if (!device.Open()) {
        std::fprintf(stderr, "bench_sprites: no device\n");
        return 1;
    }
    // No subsystem is needed: the software renderer draws into a surface in memory, without a
    // window.
    if (SDL_Init(0) != 0 || !software.Open()) {
        std::fprintf(stderr, "bench_sprites: no SDL software renderer: %s\n", SDL_GetError());
        return 1;
    }
    std::printf("%d alpha-blended %dx%d sprites at %dx%d, %.0f s per figure\n", kSprites, kSide, kSide, kWidth,
                kHeight, kSeconds);
    for (int rotated = 0; rotated < 2; ++rotated) {
        const char* name = rotated ? "rotated, scaled, bilinear" : "axis-aligned";
        // Six figures in all, three for each scene at two seconds each, so a run measures for
        // about 12 seconds.
        const double batched = Fps([&](int) { device.Frame(sprites, rotated, true); });
        const double single = Fps([&](int) { device.Frame(sprites, rotated, false); });
        const double sdl = Fps([&](int) { software.Frame(sprites, rotated); });
        // Both ratios are over SDL's rate: above 1 the device is faster.
        std::printf("%-26s device batched %8.1f fps  device one draw per sprite %8.1f fps  SDL2 software %8.1f fps"
                    "  ratio %.2f (per sprite %.2f)\n",
                    name, batched, single, sdl, batched / sdl, single / sdl);
    }
    software.Close();
    device.Close();
    SDL_Quit();
    return 0;
}
