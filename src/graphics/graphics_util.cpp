/*
 * Keeps the screen size, the draw offset and the parts of Graphics shown here, and turns shapes
 * given in fractions of the screen into triangle lists in pixels. The builders in GraphicsUtil
 * take the size from ScreenSize, scale their points by it and write through ScreenVertex::Set,
 * which adds the global draw offset. They return the number of vertices written, so a caller can
 * append several shapes to one buffer and hand the total to a draw call. The two functions at the
 * end fill locked texture memory: CopyRows brings in the pixels and ExtendEdges then fills the
 * padding around them.
 */
#include "graphics/graphics_util.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/image_cache.h"
#include "math/angle.h"
#include "math/spline.h"

// The four ratios are derived from the width and height and must change with them, which is why
// SetScreenSize writes all six. The starting values agree with 800 x 600: 1 / 800 = 0.00125 and
// 600 / 800 = 0.75.
uint32_t g_ScreenW = 800;
uint32_t g_ScreenH = 600;
float g_InvScreenW = 0.00125f;
float g_InvScreenH = 0.0016666667f;
float g_AspectHW = 0.75f;
float g_AspectWH = 1.3333334f;
int32_t g_DrawOffsetX = 0;
int32_t g_DrawOffsetY = 0;

// Both sides must be non-zero, since each is used as a divisor for the ratios.
void SetScreenSize(uint32_t width, uint32_t height)
{
    g_ScreenW = width;
    g_ScreenH = height;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    g_AspectHW = h / w;
    g_AspectWH = w / h;
    g_InvScreenW = 1.0f / w;
    g_InvScreenH = 1.0f / h;
}

// Takes pixels relative to the game area and moves them by the global draw offset, so with an
// offset of 100 a px of 20 lands at 120. The fixed z of 0 and rhw of 1 mark the position as
// already in screen space, with no perspective to apply.
void ScreenVertex::Set(float px, float py, uint32_t c, float tu, float tv)
{
    x = static_cast<float>(g_DrawOffsetX) + px;
    y = static_cast<float>(g_DrawOffsetY) + py;
    z = 0.0f;
    rhw = 1.0f;
    color = c;
    u = tu;
    v = tv;
}

// For positions already measured from the corner of the back buffer. DrawLetterbox needs this, as
// its bars lie outside the game area and the draw offset would push them into it.
void ScreenVertex::SetNoOffset(int32_t px, int32_t py, uint32_t c, float tu, float tv)
{
    x = static_cast<float>(px);
    y = static_cast<float>(py);
    z = 0.0f;
    rhw = 1.0f;
    color = c;
    u = tu;
    v = tv;
}

// ---- Graphics ----

Graphics* Graphics::s_pGraphics = nullptr;

namespace {
// The hooks and the factory are static, so they can be set before a Graphics object exists and
// stay set after Destroy. Each may be null, and each use checks for that.
Graphics::MovieHook s_ReleaseMovie = nullptr;
Graphics::MovieHook s_RestoreMovie = nullptr;
Graphics::FontFactory s_FontFactory = nullptr;
}  // namespace

Graphics::Graphics() {}

Graphics::~Graphics() {}

void Graphics::SetMovieHooks(MovieHook releaseTexture, MovieHook restoreTexture)
{
    s_ReleaseMovie = releaseTexture;
    s_RestoreMovie = restoreTexture;
}

void Graphics::SetFontFactory(FontFactory factory) { s_FontFactory = factory; }

// Gives null while no factory is set, so the caller has to be ready for that.
Font* Graphics::MakeSystemFont(const std::string& name) { return s_FontFactory ? s_FontFactory(name) : nullptr; }

// Shutdown and the destructor run while s_pGraphics still points at the object, so code they reach
// can still find it. The pointer is cleared last, which makes a second call do nothing.
void Graphics::Destroy()
{
    if (!s_pGraphics)
        return;
    s_pGraphics->Shutdown();
    delete s_pGraphics;
    s_pGraphics = nullptr;
}

// The members keep only 16 bits of each side, while SetScreenSize gets the full values, so the two
// agree only up to 65535.
bool Graphics::SetSize(unsigned width, unsigned height)
{
    m_Width = static_cast<uint16_t>(width);
    m_Height = static_cast<uint16_t>(height);
    SetScreenSize(width, height);
    return true;
}

void Graphics::SetBilinearFilter(bool on) { m_BilinearFilter = on; }

// Walks the registered caches first and then the movies, and RestoreResources brings them back in
// the same order. Both lists hold plain pointers that are used here without a check, so an entry
// must leave its list before its object dies.
void Graphics::ReleaseResources()
{
    for (ImageCache* cache : m_ImageCaches)
        cache->Release();
    if (s_ReleaseMovie)
        for (AVI* movie : m_Movies)
            s_ReleaseMovie(movie);
}

void Graphics::RestoreResources()
{
    for (ImageCache* cache : m_ImageCaches)
        cache->Restore();
    RestoreMovies();
}

void Graphics::RestoreMovies()
{
    if (s_RestoreMovie)
        for (AVI* movie : m_Movies)
            s_RestoreMovie(movie);
}

void Graphics::GetWindowPosition(int32_t& x, int32_t& y) const
{
    x = m_WindowX;
    y = m_WindowY;
}

void Graphics::SetWindowPosition(int32_t x, int32_t y)
{
    m_WindowX = x;
    m_WindowY = y;
}

// Additive blending gives source * alpha + destination, the normal kind source * alpha +
// destination * (1 - alpha). A source of 200 at half alpha over 100 becomes 200 in the first case
// and 150 in the second. The alpha test is on only for normal blending.
void Graphics::SetAdditiveBlend(bool additive)
{
    SetRenderState(RS_ALPHA_TEST, additive ? 0 : 1);
    SetRenderState(RS_SRC_BLEND, BLEND_SRCALPHA);
    SetRenderState(RS_DEST_BLEND, additive ? BLEND_ONE : BLEND_INVSRCALPHA);
}

// The bars cover every side of the game area inside the back buffer, and
// set the states they need rather than trusting the frame's last ones: an
// additive or alpha-tested state would otherwise leave them see-through.
void Graphics::DrawLetterbox()
{
    const int32_t W = m_Width, H = m_Height;
    const int32_t ox = g_DrawOffsetX, oy = g_DrawOffsetY;
    // An offset below 1 means there is no border on that axis. With neither border present the
    // function leaves before it touches the shared vertices or any render state.
    if (ox < 1 && oy < 1)
        return;
    // The bars go into the shared scratch buffer, so vertices another caller built there and has
    // not drawn yet are lost. At most four bars of 6 vertices are written, 24 in all.
    ScreenVertex* v = GraphicsUtil::GetTempVertices();
    const uint32_t black = 0xFF000000u;
    unsigned n = 0;
    auto bar = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        v[n++].SetNoOffset(x0, y0, black, 0, 0);
        v[n++].SetNoOffset(x1, y0, black, 0, 0);
        v[n++].SetNoOffset(x1, y1, black, 0, 0);
        v[n++].SetNoOffset(x0, y0, black, 0, 0);
        v[n++].SetNoOffset(x1, y1, black, 0, 0);
        v[n++].SetNoOffset(x0, y1, black, 0, 0);
    };
    // The side bars take the full height, corners included, and the top and bottom bars fit
    // between them, so no pixel is covered twice. With W = 800, H = 600, ox = 100 and oy = 50 the
    // side bars span x 0 to 100 and 900 to 1000 over y 0 to 700, and the other two span x 100 to
    // 900.
    const int32_t fullH = H + 2 * std::max(oy, 0);
    if (ox >= 1) {
        bar(0, 0, ox, fullH);
        bar(W + ox, 0, W + 2 * ox, fullH);
    }
    if (oy >= 1) {
        const int32_t left = std::max(ox, 0);
        bar(left, 0, W + left, oy);
        bar(left, H + oy, W + left, H + 2 * oy);
    }
    // Stage 0 passes the vertex colour and alpha straight through and stage 1 is disabled, so
    // neither a texture nor a leftover stage setting can tint the black.
    SetTexture(0, nullptr);
    SetRenderState(RS_ALPHA_BLEND, 0);
    SetRenderState(RS_ALPHA_TEST, 0);
    SetRenderState(RS_CULL_MODE, CULL_NONE);
    SetTextureStageState(0, ST_COLOR_OP, SV_SELECT_ARG2);
    SetTextureStageState(0, ST_COLOR_ARG2, SV_DIFFUSE);
    SetTextureStageState(0, ST_ALPHA_OP, SV_SELECT_ARG2);
    SetTextureStageState(0, ST_ALPHA_ARG2, SV_DIFFUSE);
    SetTextureStageState(1, ST_COLOR_OP, SV_DISABLE);
    DrawArray(v, n, PRIM_TRIANGLELIST);
    // Back to the engine's defaults for whatever draws next.
    SetTextureStageState(0, ST_COLOR_OP, SV_MODULATE);
    SetTextureStageState(0, ST_ALPHA_OP, SV_MODULATE);
    SetRenderState(RS_ALPHA_BLEND, 1);
    SetRenderState(RS_ALPHA_TEST, 1);
    SetRenderState(RS_CULL_MODE, CULL_CCW);
}

void Graphics::RequestScreenshot(const std::string& name, bool halfSize)
{
    m_ScreenshotName = name;
    m_ScreenshotHalf = halfSize;
}

// Stores the members only. The globals g_DrawOffsetX and g_DrawOffsetY, which ScreenVertex::Set
// and DrawLetterbox read, are separate and stay as they are.
void Graphics::SetDrawOffset(int32_t x, int32_t y)
{
    m_DrawOffsetX = x;
    m_DrawOffsetY = y;
}

void Graphics::GetDrawOffset(int32_t& x, int32_t& y) const
{
    x = m_DrawOffsetX;
    y = m_DrawOffsetY;
}

// Removing the cache first keeps it in the list once however often it registers, so it is released
// and restored once per pass. Registering again moves it to the end of the order.
void Graphics::RegisterImageCache(ImageCache* cache)
{
    UnregisterImageCache(cache);
    m_ImageCaches.push_back(cache);
}

// A cache that was never registered is ignored, which RegisterImageCache relies on for a first
// registration.
void Graphics::UnregisterImageCache(ImageCache* cache)
{
    auto it = std::find(m_ImageCaches.begin(), m_ImageCaches.end(), cache);
    if (it != m_ImageCaches.end())
        m_ImageCaches.erase(it);
}

// ---- GraphicsUtil ----

namespace GraphicsUtil {

// Read by QuadPixels, so it affects the upright quads of BuildQuad and BuildQuadColors and not the
// builders that scale their own corners.
bool s_SnapToPixel = false;

namespace {

// Screen size in pixels as the builders use it: the device's while one
// exists, otherwise the global screen size.
void ScreenSize(float& W, float& H)
{
    Graphics* g = Graphics::Instance();
    // A Graphics object whose size is still zero counts as absent, so the builders do not divide
    // by zero or collapse shapes to a point before SetSize has run.
    if (g && g->GetWidth() && g->GetHeight()) {
        W = g->GetWidth();
        H = g->GetHeight();
    } else {
        W = static_cast<float>(g_ScreenW);
        H = static_cast<float>(g_ScreenH);
    }
}

// Sine and cosine at steps of an eighth of pi, 16 steps making a full turn. The 17th entry repeats
// the first angle, so BuildDisc can read k + 1 for its last slice without wrapping the index.
struct Tables {
    float s[17];
    float c[17];
    Tables()
    {
        for (int k = 0; k <= 16; ++k) {
            s[k] = std::sin(k * 0.39269875f);
            c[k] = std::cos(k * 0.39269875f);
        }
    }
};
const Tables s_Tables;

}  // namespace

// The buffer is made on the first call, is never freed and is the same for all callers. Its
// contents last only until the next user writes to it, so draw or copy them first. The fixed-size
// builders do no bounds check, so the caller must keep its total within TEMP_VERTEX_COUNT.
ScreenVertex* GetTempVertices()
{
    static ScreenVertex* s_pVertices = new ScreenVertex[TEMP_VERTEX_COUNT];
    return s_pVertices;
}

uint16_t* GetTempIndices()
{
    static uint16_t* s_pIndices = new uint16_t[TEMP_INDEX_COUNT];
    return s_pIndices;
}

namespace {
// Direct3D 8 puts pixel centres at whole coordinates, so the edges move back by half a pixel to
// line texels up with pixels: x0 = 10 and w = 64 give edges at 9.5 and 73.5, which cover pixels 10
// to 73. For a positive size both triangles run clockwise on screen, as the default CULL_CCW state
// requires.
unsigned QuadAt(float x0, float y0, float w, float h, const math::Vec2& uvMin, const math::Vec2& uvMax,
                const uint32_t colors[4], ScreenVertex* out)
{
    const float left = x0 - 0.5f, right = x0 + w - 0.5f, top = y0 - 0.5f, bottom = y0 + h - 0.5f;
    // colours: top-left, top-right, bottom-right, bottom-left
    out[0].Set(left, bottom, colors[3], uvMin.x, uvMax.y);
    out[1].Set(left, top, colors[0], uvMin.x, uvMin.y);
    out[2].Set(right, bottom, colors[2], uvMax.x, uvMax.y);
    out[3].Set(right, top, colors[1], uvMax.x, uvMin.y);
    out[4].Set(right, bottom, colors[2], uvMax.x, uvMax.y);
    out[5].Set(left, top, colors[0], uvMin.x, uvMin.y);
    return 6;
}

void QuadPixels(const math::Vec2& position, const math::Vec2& size, float& x0, float& y0, float& w, float& h)
{
    float W, H;
    ScreenSize(W, H);
    if (s_SnapToPixel) {
        // Positions round to the nearest pixel and sizes round up, so a partly covered pixel is
        // kept. The 0.0005 absorbs float noise: 64.0002 stays 64, while 64.3 becomes 65.
        x0 = std::floor(W * position.x + 0.5f);
        y0 = std::floor(H * position.y + 0.5f);
        w = std::ceil(W * size.x - 0.0005f);
        h = std::ceil(H * size.y - 0.0005f);
    } else {
        x0 = W * position.x;
        y0 = H * position.y;
        w = W * size.x;
        h = H * size.y;
    }
}
}  // namespace

unsigned BuildQuad(const math::Vec2& position, const math::Vec2& size, const math::Vec2& uvMin,
                   const math::Vec2& uvMax, uint32_t color, ScreenVertex* out)
{
    float x0, y0, w, h;
    QuadPixels(position, size, x0, y0, w, h);
    const uint32_t colors[4] = {color, color, color, color};
    return QuadAt(x0, y0, w, h, uvMin, uvMax, colors, out);
}

// The colours go clockwise from the top left. BuildSpriteQuad uses another order, so an array made
// for one does not suit the other.
unsigned BuildQuadColors(const math::Vec2& position, const math::Vec2& size, const math::Vec2& uvMin,
                         const math::Vec2& uvMax, const uint32_t colors[4], ScreenVertex* out)
{
    float x0, y0, w, h;
    QuadPixels(position, size, x0, y0, w, h);
    return QuadAt(x0, y0, w, h, uvMin, uvMax, colors, out);
}

// Corners, texture coordinates and colours share one order: top left, bottom left, top right,
// bottom right. A null uvs shows the whole texture and null colours mean opaque white, each
// independent of the other.
unsigned BuildSpriteQuad(const math::Vec2 corners[4], const math::Vec2* uvs, const uint32_t* colors,
                         ScreenVertex* out)
{
    static const math::Vec2 defaultUVs[4] = {math::Vec2(0, 0), math::Vec2(0, 1), math::Vec2(1, 0),
                                             math::Vec2(1, 1)};
    static const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    if (!uvs)
        uvs = defaultUVs;
    if (!colors)
        colors = white;
    float W, H;
    ScreenSize(W, H);
    static const int order[6] = {1, 0, 3, 2, 3, 0};
    for (int i = 0; i < 6; ++i) {
        const int c = order[i];
        out[i].Set(W * corners[c].x - 0.5f, H * corners[c].y - 0.5f, colors[c], uvs[c].x, uvs[c].y);
    }
    return 6;
}

// The angle is in degrees, and a positive one turns the quad counter-clockwise on screen, where y
// points down. The W / H and H / W factors keep both axes at their pixel length and at right
// angles on a screen that is not square. At 800 x 600 a size of 0.1 x 0.1 is 80 x 60 pixels;
// turned by 90 degrees it is 60 wide and 80 high.
unsigned BuildRotatedQuad(const math::Vec2& center, const math::Vec2& size, float angle, const math::Vec2& uvMin,
                          const math::Vec2& uvMax, uint32_t color, ScreenVertex* out)
{
    float W, H;
    ScreenSize(W, H);
    const float r = angle * 0.01745f;
    const float s = std::sin(r);
    // The sine a quarter turn ahead is the cosine of the same angle.
    const float c = std::sin(r + 1.57079f);
    const math::Vec2 A(c * size.x / 2, -s * size.x / 2 * W / H);
    const math::Vec2 B(s * size.y / 2 * H / W, c * size.y / 2);
    const math::Vec2 P1 = center - A - B, P2 = center + A - B, P3 = center + A + B, P4 = center - A + B;
    out[0].Set(W * P1.x, H * P1.y, color, uvMin.x, uvMin.y);
    out[1].Set(W * P2.x, H * P2.y, color, uvMax.x, uvMin.y);
    out[2].Set(W * P3.x, H * P3.y, color, uvMax.x, uvMax.y);
    out[3].Set(W * P1.x, H * P1.y, color, uvMin.x, uvMin.y);
    out[4].Set(W * P3.x, H * P3.y, color, uvMax.x, uvMax.y);
    out[5].Set(W * P4.x, H * P4.y, color, uvMin.x, uvMax.y);
    return 6;
}

// Orientation 1 is a quarter turn clockwise, 2 a half turn, 3 a quarter turn counter-clockwise,
// and other values leave the image upright. The position stays the top left corner of the result
// in every case.
unsigned BuildOrientedQuad(unsigned orientation, const math::Vec2& position, const math::Vec2& size,
                           const math::Vec2& uvMin, const math::Vec2& uvMax, uint32_t color, ScreenVertex* out)
{
    // Swapping the two texture corners flips both axes at once, which equals a half turn and
    // leaves the rectangle unchanged.
    if (orientation == 2)
        return BuildQuad(position, size, uvMax, uvMin, color, out);
    if (orientation != 1 && orientation != 3)
        return BuildQuad(position, size, uvMin, uvMax, color, out);
    float W, H;
    ScreenSize(W, H);
    // A quarter turn exchanges the sides in pixels, so each fraction is converted to the other
    // axis. At 800 x 600 a size of 0.1 x 0.2 is 80 x 120 pixels; down becomes 0.1333, or 80
    // pixels, and across becomes 0.15, or 120 pixels.
    const math::Vec2 down(0, size.x * W / H), across(size.y * H / W, 0);
    const math::Vec2 corners[4] = {position, position + down, position + across, position + across + down};
    const float umin = uvMin.x, vmin = uvMin.y, umax = uvMax.x, vmax = uvMax.y;
    math::Vec2 uvs[4];
    if (orientation == 1) {
        uvs[0] = math::Vec2(umin, vmax);
        uvs[1] = math::Vec2(umax, vmax);
        uvs[2] = math::Vec2(umin, vmin);
        uvs[3] = math::Vec2(umax, vmin);
    } else {
        uvs[0] = math::Vec2(umax, vmin);
        uvs[1] = math::Vec2(umin, vmin);
        uvs[2] = math::Vec2(umax, vmax);
        uvs[3] = math::Vec2(umin, vmax);
    }
    const uint32_t colors[4] = {color, color, color, color};
    return BuildSpriteQuad(corners, uvs, colors, out);
}

// Every caller passes one colour twice; colour A goes to the from end and
// colour B to the to end.
unsigned BuildSegmentQuad(const math::Vec2& from, const math::Vec2& to, float halfWidth, uint32_t colorA,
                          uint32_t colorB, const math::Vec2& uvA, const math::Vec2& uvB, ScreenVertex* out)
{
    float W, H;
    ScreenSize(W, H);
    math::Vec2 n(-(to.y - from.y), to.x - from.x);
    n.Normalize();
    // H cancels out in the second term, so the offset is halfWidth * W pixels long in both
    // directions. A halfWidth of 0.01 on a width of 800 gives 8 pixels on each side. In the
    // vertices below U runs across the segment, and V goes from uvB.y at the from end to uvA.y at
    // the to end.
    const math::Vec2 o(n.x * halfWidth * W, n.y * halfWidth * H * W / H);
    const math::Vec2 F(W * from.x, H * from.y), T(W * to.x, H * to.y);
    out[0].Set(F.x - o.x, F.y - o.y, colorA, uvA.x, uvB.y);
    out[1].Set(T.x + o.x, T.y + o.y, colorB, uvB.x, uvA.y);
    out[2].Set(F.x + o.x, F.y + o.y, colorA, uvB.x, uvB.y);
    out[3].Set(F.x - o.x, F.y - o.y, colorA, uvA.x, uvB.y);
    out[4].Set(T.x - o.x, T.y - o.y, colorB, uvA.x, uvA.y);
    out[5].Set(T.x + o.x, T.y + o.y, colorB, uvB.x, uvA.y);
    return 6;
}

// With both V values at 0.5 the texture is sampled along its middle row, so it acts as a profile
// across the width of the line.
unsigned BuildSegmentQuad(const math::Vec2& from, const math::Vec2& to, float halfWidth, uint32_t colorA,
                          uint32_t colorB, ScreenVertex* out)
{
    return BuildSegmentQuad(from, to, halfWidth, colorA, colorB, math::Vec2(0, 0.5f), math::Vec2(1, 0.5f), out);
}

// Takes the corners in the order of BuildSpriteQuad. They are copied as they stand, so a draw
// offset already in them is not added again. The two arrays must not overlap, because out[0] is
// written before corners[0] is read.
unsigned QuadToTriangles(const ScreenVertex corners[4], ScreenVertex* out)
{
    static const int order[6] = {1, 0, 3, 2, 3, 0};
    for (int i = 0; i < 6; ++i)
        out[i] = corners[order[i]];
    return 6;
}

unsigned BuildLineQuad(const math::Vec2& from, const math::Vec2& to, float thickness, uint32_t color,
                       ScreenVertex* out)
{
    const math::Vec2 mid = (from + to) * 0.5f;
    const math::Vec2 size(thickness, (to - from).Magnitude());
    return BuildRotatedQuad(mid, size, math::AngleBetween(from, to), math::Vec2(0, 0), math::Vec2(1, 1), color,
                            out);
}

// Writes 16 slices of 3 vertices, 48 in all. The radius is a fraction of the screen width on both
// axes, since H cancels out in the y term, so the disc stays round: 0.05 on a width of 800 is 40
// pixels. U goes from the centre to the rim, which lets a texture shape the falloff.
unsigned BuildDisc(const math::Vec2& center, float radius, uint32_t centerColor, uint32_t rimColor,
                   ScreenVertex* out)
{
    float W, H;
    ScreenSize(W, H);
    const float cx = W * center.x, cy = H * center.y;
    unsigned n = 0;
    for (int k = 0; k < 16; ++k) {
        out[n++].Set(cx, cy, centerColor, 0.01f, 0.5f);
        out[n++].Set(cx + W * radius * s_Tables.c[k], cy + H * radius * s_Tables.s[k] * W / H, rimColor, 0.99f,
                     0.5f);
        out[n++].Set(cx + W * radius * s_Tables.c[k + 1], cy + H * radius * s_Tables.s[k + 1] * W / H, rimColor,
                     0.99f, 0.5f);
    }
    return n;
}

namespace {
// One band of 12 vertices around a segment: two quads side by side, the
// middle line at full colour and the edges fading out, so thin lines keep
// their shape.
void Band(const math::Vec2& a, const math::Vec2& b, float wa, float wb, uint32_t ca, uint32_t cb,
          const math::Vec2& uvA, const math::Vec2& uvB, ScreenVertex* out)
{
    // Points and widths are already in pixels here, so the normal is a true right angle on screen.
    // Each width is the distance from the middle line to one edge, which makes the whole band
    // twice as wide.
    math::Vec2 n(-(b.y - a.y), b.x - a.x);
    n.Normalize();
    const math::Vec2 oa = n * wa, ob = n * wb;
    // Clearing the top byte removes the alpha and keeps the colour, so the edge fades without
    // shifting towards black.
    const uint32_t ea = ca & 0x00FFFFFFu, eb = cb & 0x00FFFFFFu;
    // outer minus side to centre
    out[0].Set(a.x - oa.x, a.y - oa.y, ea, uvA.x, uvA.y);
    out[1].Set(b.x - ob.x, b.y - ob.y, eb, uvB.x, uvA.y);
    out[2].Set(a.x, a.y, ca, uvA.x, 0.5f * (uvA.y + uvB.y));
    out[3].Set(a.x, a.y, ca, uvA.x, 0.5f * (uvA.y + uvB.y));
    out[4].Set(b.x - ob.x, b.y - ob.y, eb, uvB.x, uvA.y);
    out[5].Set(b.x, b.y, cb, uvB.x, 0.5f * (uvA.y + uvB.y));
    // centre to outer plus side
    out[6].Set(a.x, a.y, ca, uvA.x, 0.5f * (uvA.y + uvB.y));
    out[7].Set(b.x, b.y, cb, uvB.x, 0.5f * (uvA.y + uvB.y));
    out[8].Set(a.x + oa.x, a.y + oa.y, ea, uvA.x, uvB.y);
    out[9].Set(a.x + oa.x, a.y + oa.y, ea, uvA.x, uvB.y);
    out[10].Set(b.x, b.y, cb, uvB.x, 0.5f * (uvA.y + uvB.y));
    out[11].Set(b.x + ob.x, b.y + ob.y, eb, uvB.x, uvB.y);
}

uint32_t Vec4Color(const math::Vec4& c)
{
    // The clamp comes before the conversion because turning a negative float into an unsigned
    // integer is undefined. The fraction is cut off, so 0.5 becomes 127.
    auto ch = [](float v) { return static_cast<uint32_t>(std::min(1.0f, std::max(0.0f, v)) * 255.0f); };
    return PackColorARGB(ch(c.x), ch(c.y), ch(c.z), ch(c.w));
}
}  // namespace

unsigned BuildFadingLineStrip(const math::Vec2& origin, const math::Vec2& scale, const math::Vec2* points,
                              unsigned VertC, float width, ScreenVertex* out, unsigned Max)
{
    // A strip of fewer than two points has no segment; a strip that would
    // not fit writes nothing.
    if (!points || VertC < 2 || (VertC - 1) * 12 > Max)
        return 0;
    float W, H;
    ScreenSize(W, H);
    unsigned n = 0;
    for (unsigned i = 0; i + 1 < VertC; ++i) {
        const math::Vec2 a((points[i].x - origin.x) * scale.x * W, (points[i].y - origin.y) * scale.y * H);
        const math::Vec2 b((points[i + 1].x - origin.x) * scale.x * W, (points[i + 1].y - origin.y) * scale.y * H);
        // The last argument climbs with the point index and stays below 255, as it divides by the
        // point count: four points give 0, 63, 127 and 191. Multiplying before dividing matters,
        // since i / VertC alone is 0 in integers.
        const uint32_t ca = PackColorARGB(255, 255, 255, 255 * i / VertC);
        const uint32_t cb = PackColorARGB(255, 255, 255, 255 * (i + 1) / VertC);
        Band(a, b, width, width, ca, cb, math::Vec2(0, 0), math::Vec2(1, 1), out + n);
        n += 12;
    }
    return n;
}

unsigned BuildGradientLineStrip(const math::Vec2& origin, const math::Vec2& scale, const math::Vec2* points,
                                unsigned VertC, const math::Vec2& uvStart, const math::Vec2& uvEnd,
                                const math::Vec4& colorStart, const math::Vec4& colorEnd, float widthStart,
                                float widthEnd, ScreenVertex* out, unsigned Max)
{
    if (!points || VertC < 2 || (VertC - 1) * 12 > Max)
        return 0;
    float W, H;
    ScreenSize(W, H);
    unsigned n = 0;
    // At least 1 after the check above, so the divisions are sound. Three points give t values of
    // 0, 0.5 and 1, and the end values are reached exactly at the last point.
    const float last = static_cast<float>(VertC - 1);
    for (unsigned i = 0; i + 1 < VertC; ++i) {
        const float t0 = i / last, t1 = (i + 1) / last;
        const math::Vec2 a((points[i].x - origin.x) * scale.x * W, (points[i].y - origin.y) * scale.y * H);
        const math::Vec2 b((points[i + 1].x - origin.x) * scale.x * W, (points[i + 1].y - origin.y) * scale.y * H);
        const math::Vec4 c0 = colorStart + (colorEnd - colorStart) * t0;
        const math::Vec4 c1 = colorStart + (colorEnd - colorStart) * t1;
        // U advances along the strip with t, while V keeps its start value in uv0 and its end
        // value in uv1 for each segment. Band reads those two as the opposite edges, so V runs
        // across the width.
        const math::Vec2 uv0(uvStart.x + (uvEnd.x - uvStart.x) * t0, uvStart.y);
        const math::Vec2 uv1(uvStart.x + (uvEnd.x - uvStart.x) * t1, uvEnd.y);
        Band(a, b, widthStart + (widthEnd - widthStart) * t0, widthStart + (widthEnd - widthStart) * t1,
             Vec4Color(c0), Vec4Color(c1), uv0, uv1, out + n);
        n += 12;
    }
    return n;
}

// Each pair of neighbouring nodes is cut into the spline's number of draw pieces, with 6 vertices
// per piece: 4 nodes at 5 pieces need 3 * 5 * 6 = 90.
unsigned BuildSplineRibbon(const math::Vec2& origin, const math::Vec2& scale, math::Spline2D* spline,
                           float textureOffset, float textureScale, float halfWidth, ScreenVertex* out,
                           unsigned Max)
{
    if (!spline || spline->GetNodeC() < 2)
        return 0;
    float W, H;
    ScreenSize(W, H);
    // At least one piece per segment, which also keeps the divisions by pieces below valid.
    const int pieces = std::max(1, spline->GetDrawPieces());
    const int segments = spline->GetNodeC() - 1;
    unsigned n = 0;
    float u = textureOffset;
    auto toPixels = [&](const math::Vec2& p) {
        return math::Vec2((p.x - origin.x) * scale.x * W, (p.y - origin.y) * scale.y * H);
    };
    for (int s = 0; s < segments; ++s) {
        math::Vec2 p0, p1, p2, p3;
        spline->GetSegmentPoints(s, p0, p1, p2, p3);
        for (int k = 0; k < pieces; ++k) {
            // A full buffer ends the ribbon early and keeps the whole quads written so far, unlike
            // the line strips, which write nothing when they do not fit.
            if (n + 6 > Max)
                return n;
            const float t0 = static_cast<float>(k) / pieces, t1 = static_cast<float>(k + 1) / pieces;
            const math::Vec2 a = toPixels(spline->Interpolate(p0, p1, p2, p3, t0));
            const math::Vec2 b = toPixels(spline->Interpolate(p0, p1, p2, p3, t1));
            math::Vec2 nrm(-(b.y - a.y), b.x - a.x);
            nrm.Normalize();
            const math::Vec2 o = nrm * (halfWidth * W);
            // U grows by textureScale per piece and carries on across segments, so the texture
            // runs on without a jump at the nodes. It advances per piece and not by length, so
            // longer pieces stretch it.
            const float u1 = u + textureScale;
            out[n++].Set(a.x - o.x, a.y - o.y, 0xFFFFFFFFu, u, 0);
            out[n++].Set(b.x - o.x, b.y - o.y, 0xFFFFFFFFu, u1, 0);
            out[n++].Set(a.x + o.x, a.y + o.y, 0xFFFFFFFFu, u, 1);
            out[n++].Set(a.x + o.x, a.y + o.y, 0xFFFFFFFFu, u, 1);
            out[n++].Set(b.x - o.x, b.y - o.y, 0xFFFFFFFFu, u1, 0);
            out[n++].Set(b.x + o.x, b.y + o.y, 0xFFFFFFFFu, u1, 1);
            u = u1;
        }
    }
    return n;
}

// The source rows are packed without gaps, while the destination may have padding after each row,
// which is left untouched. A pitch shorter than a row returns false before anything is written.
// For 100 pixels of 4 bytes and a pitch of 512, each row copies 400 bytes and skips 112.
bool CopyRows(uint8_t* destination, const uint8_t* source, unsigned width, unsigned height, unsigned destPitch,
              unsigned bytesPerPixel)
{
    const size_t rowBytes = static_cast<size_t>(width) * bytesPerPixel;
    if (destPitch < rowBytes)
        return false;
    if (destPitch == rowBytes) {
        std::memcpy(destination, source, rowBytes * height);
        return true;
    }
    for (unsigned i = 0; i < height; ++i)
        std::memcpy(destination + static_cast<size_t>(i) * destPitch, source + i * rowBytes, rowBytes);
    return true;
}

void ExtendEdges(uint8_t* texture, unsigned pitch, unsigned bytesPerPixel, unsigned width, unsigned height,
                 unsigned textureWidth, unsigned textureHeight)
{
    if (!texture || width == 0 || height == 0 || width > textureWidth || height > textureHeight ||
        static_cast<size_t>(pitch) < static_cast<size_t>(textureWidth) * bytesPerPixel)
        return;
    // The nearer half of the padding repeats the far edge; the rest, which a
    // wrapping sample reaches from the near edge, repeats the near edge.
    const unsigned lastColumns = width + (textureWidth - width + 1) / 2;
    for (unsigned y = 0; y < height; ++y) {
        uint8_t* row = texture + static_cast<size_t>(y) * pitch;
        for (unsigned x = width; x < textureWidth; ++x) {
            const unsigned from = x < lastColumns ? width - 1 : 0;
            std::memcpy(row + static_cast<size_t>(x) * bytesPerPixel, row + static_cast<size_t>(from) * bytesPerPixel,
                        bytesPerPixel);
        }
    }
    // The rows have to come after the columns: they copy the full texture width, including the
    // side padding just filled, and that is what fills the corner.
    const unsigned lastRows = height + (textureHeight - height + 1) / 2;
    const size_t rowBytes = static_cast<size_t>(textureWidth) * bytesPerPixel;
    for (unsigned y = height; y < textureHeight; ++y)
        std::memcpy(texture + static_cast<size_t>(y) * pitch,
                    texture + static_cast<size_t>(y < lastRows ? height - 1 : 0) * pitch, rowBytes);
}

}  // namespace GraphicsUtil
