/*
 * Draws the shapes, lines, bitmaps and masks of the gameswf Flash player with the fixed-function
 * pipeline of Direct3D 8. The player sets a matrix, a colour transform and styles, which are only
 * recorded; a draw call turns them into device states, copies the 16-bit coordinates into a
 * dynamic vertex buffer and draws. Drawing belongs between begin_display, which sets up
 * projection, viewport and blending, and end_display. Bitmaps refer to their textures by index
 * into one process-wide list. Around a device reset the handler must first release its device and
 * buffers and then be seated again.
 */
#include "flash/dx8_flash_driver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "d3d8/d3dx8.h"
#include "graphics/graphics_util.h"

namespace gameswf {

namespace {

// One handler exists at a time; its device, texture list and formats are
// the process's.
IDirect3DDevice8* s_pDevice = nullptr;
// A bitmap_info_d3d holds an index into this list. A released texture leaves a null behind and the
// list never shrinks, so the indexes of the other bitmaps stay valid.
std::vector<IDirect3DTexture8*> s_Textures;
// Texture formats for opaque, translucent and alpha-only pictures. ChooseFormats replaces these
// defaults where the device supports a more compact format.
D3DFORMAT s_RgbFormat = D3DFMT_A8R8G8B8;
D3DFORMAT s_RgbaFormat = D3DFMT_A8R8G8B8;
D3DFORMAT s_AlphaFormat = D3DFMT_A8R8G8B8;

const int INITIAL_CAPACITY = 128;
// A line point writes four values, so this must stay a multiple of 4: the buffer is then exactly
// full after 124 points and is not overrun.
const int LINE_BUFFER_VALUES = 496;  // 248 vertices
// The depth test is set to pass always, so this value does not decide what covers what; it only
// has to lie in the depth range 0 to 1, which the projection leaves unchanged.
const float LINE_Z = 1.0f;

// One fill or line style as last set, kept until a draw call hands it to ApplyStyle. For a bitmap,
// m_Color holds the multipliers of the colour transform, and m_Cxform supplies the added part for
// the second pass. The bitmap is borrowed and must live as long as the style is drawn with.
struct StyleRecord {
    // The two bitmap modes come last, as DrawMesh recognises both with one comparison against
    // BITMAP_WRAP.
    enum Mode { DISABLED = 0, COLOR = 1, BITMAP_WRAP = 2, BITMAP_CLAMP = 3 };
    int m_Mode = DISABLED;
    rgba m_Color;
    bitmap_info_d3d* m_pBitmap = nullptr;
    matrix m_BitmapMatrix;
    cxform m_Cxform;
    bool m_SecondPass = false;
    float m_Width = 0;
};

D3DMATRIX Identity()
{
    D3DMATRIX m;
    std::memset(&m, 0, sizeof(m));
    m._11 = m._22 = m._33 = m._44 = 1;
    return m;
}

// The player's matrix has its translation in the third column and multiplies column vectors, while
// Direct3D multiplies row vectors. So the 2 by 2 part is transposed and the translation goes into
// the fourth row.
D3DMATRIX FromKit(const matrix& a)
{
    D3DMATRIX m = Identity();
    m._11 = a.m_[0][0];
    m._12 = a.m_[1][0];
    m._21 = a.m_[0][1];
    m._22 = a.m_[1][1];
    m._41 = a.m_[0][2];
    m._42 = a.m_[1][2];
    return m;
}

D3DCOLOR Packed(const rgba& c) { return D3DCOLOR_ARGB(c.m_a, c.m_r, c.m_g, c.m_b); }

bool Usable(IDirect3D8* d3d, D3DFORMAT display, D3DFORMAT format)
{
    return d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, display, 0, D3DRTYPE_TEXTURE, format) == D3D_OK;
}

// Asks for each kind of picture whether the adapter can use a compact texture format in the
// current display mode. A kind for which none fits keeps A8R8G8B8, as all three do without a
// device.
void ChooseFormats()
{
    s_RgbFormat = s_RgbaFormat = s_AlphaFormat = D3DFMT_A8R8G8B8;
    IDirect3D8* d3d = nullptr;
    D3DDISPLAYMODE mode;
    if (!s_pDevice || s_pDevice->GetDirect3D(&d3d) != D3D_OK || !d3d) return;
    if (s_pDevice->GetDisplayMode(&mode) == D3D_OK) {
        if (Usable(d3d, mode.Format, D3DFMT_DXT1)) s_RgbFormat = D3DFMT_DXT1;
        else if (Usable(d3d, mode.Format, D3DFMT_R8G8B8)) s_RgbFormat = D3DFMT_R8G8B8;
        if (Usable(d3d, mode.Format, D3DFMT_DXT5)) s_RgbaFormat = D3DFMT_DXT5;
        if (Usable(d3d, mode.Format, D3DFMT_A8)) s_AlphaFormat = D3DFMT_A8;
        else if (Usable(d3d, mode.Format, D3DFMT_A8L8)) s_AlphaFormat = D3DFMT_A8L8;
        else if (Usable(d3d, mode.Format, D3DFMT_A8P8)) s_AlphaFormat = D3DFMT_A8P8;
    }
    // GetDirect3D added a reference, which is given back here.
    d3d->Release();
}

// Rounds a texture side up to a power of two: 100 gives 128, 64 stays 64, and anything up to 1
// gives 1.
int PowerOfTwo(int v)
{
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}

// Makes the texture of a new bitmap from pixels in the given format; the
// entry stays null when the device refuses.
bitmap_info_d3d* MakeBitmap(int w, int h, const void* pixels, D3DFORMAT source, UINT pitch, D3DFORMAT wanted,
                            bool retry, image::id_image kind)
{
    // The list entry is made first, so the bitmap has a valid index even when a later step fails.
    s_Textures.push_back(nullptr);
    const int index = static_cast<int>(s_Textures.size()) - 1;
    bitmap_info_d3d* bi = new bitmap_info_d3d(index, w, h, static_cast<int>(pitch), kind);
    if (!s_pDevice) return bi;
    IDirect3DTexture8* texture = nullptr;
    const UINT pw = PowerOfTwo(w), ph = PowerOfTwo(h);
    // Direct3D restores textures of the managed pool after a device reset, so bitmaps need not be
    // made again when the handler is reseated.
    HRESULT hr = s_pDevice->CreateTexture(pw, ph, 1, 0, wanted, D3DPOOL_MANAGED, &texture);
    // A device can refuse the preferred format for this size; the plain 32-bit format is then
    // tried once, if the caller allows it.
    if (hr != D3D_OK && retry && wanted != D3DFMT_A8R8G8B8) {
        hr = s_pDevice->CreateTexture(pw, ph, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
    }
    if (hr != D3D_OK || !texture) {
        log_error("error: can't create texture\n");
        return bi;
    }
    s_Textures[index] = texture;
    IDirect3DSurface8* surface = nullptr;
    if (texture->GetSurfaceLevel(0, &surface) != D3D_OK || !surface) {
        log_error("error: can't get surface\n");
        return bi;
    }
    RECT rect = {0, 0, w, h};
    // No target rectangle is given, so the picture is stretched over the whole surface: 100 by 60
    // pixels fill a texture of 128 by 64. Texture coordinates from 0 to 1 therefore span exactly
    // the picture, which is why ApplyStyle divides by the bitmap's size and not the texture's.
    hr = D3DXLoadSurfaceFromMemory(surface, nullptr, nullptr, pixels, source, pitch, nullptr, &rect, D3DX_DEFAULT, 0);
    if (hr != D3D_OK) log_error("error: can't load surface from memory, result = %d\n", static_cast<int>(hr));
    surface->Release();
    return bi;
}

// Between Release and the next Seat there is no device: the display, draw and mask calls then
// return at once, while the matrix, colour transform and styles are still recorded.
class render_handler_d3d : public render_handler {
public:
    render_handler_d3d(IDirect3DDevice8* device)
        : m_ScreenWidth(static_cast<float>(g_ScreenW)), m_ScreenHeight(static_cast<float>(g_ScreenH))
    {
        Seat(device);
    }

    ~render_handler_d3d() override
    {
        for (IDirect3DTexture8*& t : s_Textures) {
            if (t) t->Release();
            // The place stays in the list as null, so a bitmap deleted after the handler does not
            // release its texture a second time.
            t = nullptr;
        }
        Release();
    }

    // Drops the old device and buffers, takes a reference to the new device and makes the buffers
    // afresh. The position buffer gets the capacity reached so far, so its growth outlasts a
    // reset. A position takes 12 bytes, three floats; the quad's 80 bytes are four vertices of
    // five floats, position and texture coordinates.
    void Seat(IDirect3DDevice8* device)
    {
        Release();
        s_pDevice = device;
        if (!s_pDevice) return;
        s_pDevice->AddRef();
        s_pDevice->CreateVertexBuffer(m_Capacity * 12, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, D3DFVF_XYZ,
                                      D3DPOOL_DEFAULT, &m_pPositions);
        s_pDevice->CreateVertexBuffer(80, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, D3DFVF_XYZ | D3DFVF_TEX1,
                                      D3DPOOL_DEFAULT, &m_pQuad);
        ChooseFormats();
    }

    // Direct3D 8 cannot reset a device while buffers of the default pool exist, so they are
    // released here, but the managed textures stay. The pointers become null, which makes a second
    // call harmless.
    void Release()
    {
        if (m_pPositions) m_pPositions->Release();
        if (m_pQuad) m_pQuad->Release();
        m_pPositions = nullptr;
        m_pQuad = nullptr;
        if (s_pDevice) s_pDevice->Release();
        s_pDevice = nullptr;
    }

    bitmap_info* create_bitmap_info_empty() override { return nullptr; }

    bitmap_info* create_bitmap_info_alpha(int w, int h, uint8_t* data) override
    {
        if (w <= 0 || h <= 0 || !data) return nullptr;
        // Alpha data has one byte per pixel with packed rows, so the width is also the pitch.
        return MakeBitmap(w, h, data, D3DFMT_A8, static_cast<UINT>(w), s_AlphaFormat, false, image::ALPHA);
    }

    bitmap_info* create_bitmap_info_rgb(image::rgb* im) override
    {
        if (!im || !im->m_data || im->m_width <= 0 || im->m_height <= 0) return nullptr;
        std::vector<uint8_t> pixels(static_cast<size_t>(im->m_width) * im->m_height * 4);
        for (int y = 0; y < im->m_height; ++y) {
            const uint8_t* in = im->m_data + static_cast<size_t>(y) * im->m_pitch;
            uint8_t* out = pixels.data() + static_cast<size_t>(y) * im->m_width * 4;
            for (int x = 0; x < im->m_width; ++x, in += 3, out += 4) {
                // A8R8G8B8 lies in memory as blue, green, red, alpha, so the pixel 10, 20, 30
                // becomes the bytes 30, 20, 10, 255. Source rows are m_pitch bytes apart, whereas
                // the copy's rows are packed.
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                out[3] = 255;
            }
        }
        return MakeBitmap(im->m_width, im->m_height, pixels.data(), D3DFMT_A8R8G8B8,
                          static_cast<UINT>(im->m_width * 4), s_RgbFormat, true, image::RGB);
    }

    bitmap_info* create_bitmap_info_rgba(image::rgba* im) override
    {
        if (!im || !im->m_data || im->m_width <= 0 || im->m_height <= 0) return nullptr;
        // Red and blue are swapped in a copy: the picture stays the player's.
        std::vector<uint8_t> pixels(static_cast<size_t>(im->m_width) * im->m_height * 4);
        for (int y = 0; y < im->m_height; ++y) {
            const uint8_t* in = im->m_data + static_cast<size_t>(y) * im->m_pitch;
            uint8_t* out = pixels.data() + static_cast<size_t>(y) * im->m_width * 4;
            for (int x = 0; x < im->m_width; ++x, in += 4, out += 4) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                out[3] = in[3];
            }
        }
        return MakeBitmap(im->m_width, im->m_height, pixels.data(), D3DFMT_A8R8G8B8,
                          static_cast<UINT>(im->m_width * 4), s_RgbaFormat, true, image::RGBA);
    }

    video_handler* create_video_handler() override { return nullptr; }

    void begin_display(rgba background, int vx, int vy, int vw, int vh, float x0, float x1, float y0,
                       float y1) override
    {
        // An empty viewport or range would make the divisions below divide by zero. m_InDisplay is
        // not set in that case.
        if (!s_pDevice || vw <= 0 || vh <= 0 || x1 == x0 || y1 == y0) return;
        D3DMATRIX projection = Identity();
        // Maps x0..x1 to -1..1 and y0..y1 to 1..-1, since y grows downward in the movie. With x0 =
        // 0 and x1 = 400, _11 is 0.005 and _41 is -1, so x = 400 lands on 2 - 1 = 1.
        projection._11 = 2 / (x1 - x0);
        projection._22 = -2 / (y1 - y0);
        projection._41 = -(x1 + x0) / (x1 - x0);
        projection._42 = (y1 + y0) / (y1 - y0);
        D3DMATRIX view = Identity();
        view._41 = 2.0f * vx / vw;
        view._42 = -2.0f * vy / vh;
        s_pDevice->SetTransform(D3DTS_PROJECTION, &projection);
        s_pDevice->SetTransform(D3DTS_VIEW, &view);
        const D3DMATRIX identity = Identity();
        s_pDevice->SetTransform(D3DTS_WORLD, &identity);

        s_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        s_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
        s_pDevice->GetViewport(&m_SavedViewport);
        // A negative offset would turn into a huge DWORD, so it is raised to 0 first.
        D3DVIEWPORT8 viewport = {static_cast<DWORD>(std::max(vx, 0)), static_cast<DWORD>(std::max(vy, 0)),
                                 static_cast<DWORD>(vw), static_cast<DWORD>(vh), 0.0f, 1.0f};
        s_pDevice->SetViewport(&viewport);
        s_pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        s_pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        s_pDevice->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);

        s_pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        s_pDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        s_pDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        s_pDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
        // Stage 0 passes on the texture factor alone, which gives a shape one flat colour. The
        // translucent background below relies on this, as no style has been applied yet.
        s_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        s_pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        // A mirroring matrix reverses the winding of a shape's triangles, and culling would then
        // drop them.
        s_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        s_pDevice->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
        s_pDevice->SetPixelShader(0);
        m_InDisplay = true;

        // An opaque background can be cleared, but a translucent one has to blend with what is
        // there and is drawn as a quad. With alpha 0 the target stays as it is.
        if (background.m_a == 255) {
            D3DRECT r = {static_cast<LONG>(x0), static_cast<LONG>(y0), static_cast<LONG>(x1), static_cast<LONG>(y1)};
            s_pDevice->Clear(1, &r, D3DCLEAR_TARGET, D3DCOLOR_XRGB(background.m_r, background.m_g, background.m_b),
                             1.0f, 0);
        } else if (background.m_a != 0) {
            s_pDevice->SetRenderState(D3DRS_TEXTUREFACTOR, Packed(background));
            // This replaces m_Matrix as well, so the matrix for the first shape has to be set
            // after begin_display.
            set_matrix(matrix::identity);
            const D3DMATRIX world = FromKit(m_Matrix);
            s_pDevice->SetTransform(D3DTS_WORLD, &world);
            const int16_t quad[8] = {Coord(x0), Coord(y0), Coord(x1), Coord(y0), Coord(x0), Coord(y1), Coord(x1), Coord(y1)};
            if (Upload(quad, 4)) s_pDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        }
    }

    void end_display() override
    {
        // The flag shows that begin_display ran to the point of saving the viewport; without it
        // there would be nothing valid to put back.
        if (!s_pDevice || !m_InDisplay) return;
        m_InDisplay = false;
        const D3DMATRIX identity = Identity();
        s_pDevice->SetTransform(D3DTS_VIEW, &identity);
        s_pDevice->SetTransform(D3DTS_WORLD, &identity);
        // Stage 0 gets fixed values here, not those found at begin_display; the viewport is the
        // one state that was saved.
        s_pDevice->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
        s_pDevice->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
        s_pDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
        s_pDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
        s_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        s_pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        s_pDevice->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        s_pDevice->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        s_pDevice->SetViewport(&m_SavedViewport);
    }

    void set_matrix(const matrix& m) override { m_Matrix = m; }
    // The styles apply the colour transform at the moment they are set, so it must be set before
    // them. The matrix is different: it is read when something is drawn.
    void set_cxform(const cxform& cx) override { m_Cxform = cx; }

    void draw_mesh_strip(const void* coords, int count) override { DrawMesh(coords, count, true); }
    void draw_triangle_list(const void* coords, int count) override { DrawMesh(coords, count, false); }

    void draw_line_strip(const void* coords, int count) override
    {
        if (!s_pDevice || !coords || count < 2 || !ApplyStyle(m_Line)) return;
        // Lines go with their own shape's matrix, not the last mesh's.
        const D3DMATRIX world = FromKit(m_Matrix);
        s_pDevice->SetTransform(D3DTS_WORLD, &world);
        // The mean of the two scales times the width, divided by 20 and multiplied by 4: with
        // scales of 1 and a width of 20 the line reaches 4 units to either side.
        const float half = (std::fabs(m_Matrix.get_x_scale()) + std::fabs(m_Matrix.get_y_scale())) * m_Line.m_Width /
                           2 / 20 * 4;
        const int16_t* p = static_cast<const int16_t*>(coords);
        int16_t buffer[LINE_BUFFER_VALUES];
        int used = 0;
        float ox = 0, oy = 0;
        // A point gives two vertices, one on either side, and together they form a triangle strip.
        // The offset is the segment's direction turned by a right angle and scaled to half: a
        // segment from (0, 0) to (10, 0) with half = 4 gives (0, -4). The last point has no
        // segment after it and keeps the previous offset.
        for (int i = 0; i < count; ++i) {
            const float x = p[i * 2], y = p[i * 2 + 1];
            if (i + 1 < count) {
                const float dx = p[i * 2 + 2] - x, dy = p[i * 2 + 3] - y;
                const float l = std::sqrt(dx * dx + dy * dy);
                // Two equal points keep the offset before them.
                if (l > 0) {
                    ox = dy / l * half;
                    oy = -half * dx / l;
                }
            }
            buffer[used++] = Coord(x - ox);
            buffer[used++] = Coord(y - oy);
            buffer[used++] = Coord(x + ox);
            buffer[used++] = Coord(y + oy);
            if (used >= LINE_BUFFER_VALUES) {
                DrawLineBuffer(buffer, used);
                // The next part starts where this one ended, so no gap opens.
                std::memmove(buffer, buffer + used - 4, 4 * sizeof(int16_t));
                used = 4;
            }
        }
        // Four values are left only when the last point filled the buffer; they are the
        // carried-over pair, and that part is already drawn.
        if (used > 4) DrawLineBuffer(buffer, used);
    }

    void fill_style_disable(int side) override
    {
        if (side == 0 || side == 1) m_Fill[side].m_Mode = StyleRecord::DISABLED;
    }

    void fill_style_color(int side, const rgba& color) override
    {
        if (side != 0 && side != 1) return;
        m_Fill[side].m_Mode = StyleRecord::COLOR;
        m_Fill[side].m_Color = m_Cxform.transform(color);
    }

    void fill_style_bitmap(int side, bitmap_info* bi, const matrix& m, bitmap_wrap_mode wm, bitmap_blend_mode) override
    {
        if (side != 0 && side != 1) return;
        StyleRecord& s = m_Fill[side];
        s.m_Mode = wm == WRAP_REPEAT ? StyleRecord::BITMAP_WRAP : StyleRecord::BITMAP_CLAMP;
        s.m_pBitmap = static_cast<bitmap_info_d3d*>(bi);
        s.m_BitmapMatrix = m;
        s.m_Cxform = m_Cxform;
        s.m_SecondPass = false;
        // Clamped multipliers fit a byte once multiplied by 255: 0.5 gives 127. Modulating with
        // them can only darken the texture, so an added part above 1 asks DrawMesh for a second
        // pass.
        for (int i = 0; i < 4; ++i) {
            s.m_Cxform.m_[i][0] = std::clamp(s.m_Cxform.m_[i][0], 0.0f, 1.0f);
            s.m_Cxform.m_[i][1] = std::clamp(s.m_Cxform.m_[i][1], -255.0f, 255.0f);
            if (s.m_Cxform.m_[i][1] > 1) s.m_SecondPass = true;
        }
        s.m_Color = rgba(static_cast<Uint8>(s.m_Cxform.m_[0][0] * 255), static_cast<Uint8>(s.m_Cxform.m_[1][0] * 255),
                         static_cast<Uint8>(s.m_Cxform.m_[2][0] * 255), static_cast<Uint8>(s.m_Cxform.m_[3][0] * 255));
    }

    void line_style_disable() override { m_Line.m_Mode = StyleRecord::DISABLED; }
    void line_style_color(rgba color) override
    {
        m_Line.m_Mode = StyleRecord::COLOR;
        m_Line.m_Color = m_Cxform.transform(color);
    }
    void line_style_width(float width) override { m_Line.m_Width = width; }

    // Draws the texture's alpha in one flat colour: the colour comes from the texture factor and
    // the alpha from the texture, so the alpha of the color argument has no effect. The corners
    // are transformed here by m, so the world matrix is the identity and m_Matrix is not used.
    void draw_bitmap(const matrix& m, bitmap_info* bi, const rect& coords, const rect& uv, rgba color) override
    {
        if (!s_pDevice || !m_pQuad) return;
        s_pDevice->SetRenderState(D3DRS_TEXTUREFACTOR, Packed(color));
        const D3DMATRIX identity = Identity();
        s_pDevice->SetTransform(D3DTS_WORLD, &identity);
        const point a = m.transform(point(coords.m_x_min, coords.m_y_min));
        const point b = m.transform(point(coords.m_x_max, coords.m_y_min));
        const point c = m.transform(point(coords.m_x_min, coords.m_y_max));
        // The matrix keeps a rectangle a parallelogram, so the fourth corner follows from the
        // other three: a (0, 0), b (10, 0) and c (0, 5) give d (10, 5).
        const point d(b.m_x + c.m_x - a.m_x, b.m_y + c.m_y - a.m_y);
        s_pDevice->SetTexture(0, GetBitmapTexture(bi));
        s_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        s_pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        s_pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        s_pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        // A bitmap fill drawn before may have left generated texture coordinates switched on; they
        // would override those of the quad.
        s_pDevice->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        s_pDevice->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        BYTE* data = nullptr;
        if (m_pQuad->Lock(0, 80, &data, D3DLOCK_DISCARD) != D3D_OK || !data) return;
        const float v[20] = {a.m_x, a.m_y, LINE_Z, uv.m_x_min, uv.m_y_min, b.m_x, b.m_y, LINE_Z, uv.m_x_max, uv.m_y_min,
                             c.m_x, c.m_y, LINE_Z, uv.m_x_min, uv.m_y_max, d.m_x, d.m_y, LINE_Z, uv.m_x_max, uv.m_y_max};
        std::memcpy(data, v, sizeof(v));
        m_pQuad->Unlock();
        s_pDevice->SetStreamSource(0, m_pQuad, 20);
        s_pDevice->SetVertexShader(D3DFVF_XYZ | D3DFVF_TEX1);
        s_pDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    }

    void set_antialiased(bool) override {}
    bool test_stencil_buffer(const rect&, uint8_t) override { return false; }

    // The order is begin_submit_mask, the mask's shapes, end_submit_mask, the masked shapes,
    // disable_mask. The stencil is cleared to 0 and the pixels the mask's shapes cover are set to
    // 1. This needs a depth buffer with stencil bits.
    void begin_submit_mask() override
    {
        if (!s_pDevice) return;
        s_pDevice->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        s_pDevice->SetRenderState(D3DRS_STENCILENABLE, TRUE);
        s_pDevice->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
        s_pDevice->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
        s_pDevice->SetRenderState(D3DRS_STENCILREF, 1);
        s_pDevice->SetRenderState(D3DRS_STENCILMASK, 1);
        s_pDevice->SetRenderState(D3DRS_STENCILWRITEMASK, 1);
        s_pDevice->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
        s_pDevice->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
        s_pDevice->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
        // The mask shape marks the stencil only; it is not seen.
        s_pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        s_pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        m_InMask = true;
    }

    void end_submit_mask() override
    {
        if (!s_pDevice) return;
        s_pDevice->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
        s_pDevice->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
        s_pDevice->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
        // The reference value and stencil mask are still 1 from begin_submit_mask, so from here on
        // drawing reaches only the pixels marked 1. Keeping the stencil unchanged lets many shapes
        // share the mask.
        s_pDevice->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
        s_pDevice->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        s_pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        s_pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        m_InMask = false;
    }

    void disable_mask() override
    {
        if (s_pDevice) s_pDevice->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    }

    bool is_visible(const rect& b) override
    {
        // A box that only touches the edge is outside: one with m_x_max = 0 is not visible.
        return b.m_x_max > 0 && b.m_y_max > 0 && b.m_x_min < m_ScreenWidth && b.m_y_min < m_ScreenHeight;
    }

    void open() override {}

    int GetCapacity() const { return m_Capacity; }

private:
    // Casting a float beyond the 16-bit range is undefined, so 40000 is first clamped to 32767. A
    // fraction is cut off toward zero.
    static int16_t Coord(float v) { return static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f)); }

    // Copies the coordinate pairs into the position buffer, adds the depth and leaves the buffer
    // bound, so DrawMesh can draw its second pass without another upload. On false the caller must
    // not draw.
    bool Upload(const int16_t* coords, int count)
    {
        if (!s_pDevice || count <= 0) return false;
        // The buffer grows to exactly the count needed and does not shrink again.
        if (count > m_Capacity) {
            if (m_pPositions) m_pPositions->Release();
            m_pPositions = nullptr;
            m_Capacity = count;
            s_pDevice->CreateVertexBuffer(m_Capacity * 12, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, D3DFVF_XYZ,
                                          D3DPOOL_DEFAULT, &m_pPositions);
        }
        if (!m_pPositions) return false;
        BYTE* data = nullptr;
        // Discarding lets the driver hand out fresh memory while earlier draws still read the old,
        // so the many uploads of a frame need not wait.
        if (m_pPositions->Lock(0, count * 12, &data, D3DLOCK_DISCARD) != D3D_OK || !data) return false;
        float* out = reinterpret_cast<float*>(data);
        for (int i = 0; i < count; ++i) {
            out[i * 3] = coords[i * 2];
            out[i * 3 + 1] = coords[i * 2 + 1];
            out[i * 3 + 2] = 1.0f;
        }
        m_pPositions->Unlock();
        s_pDevice->SetStreamSource(0, m_pPositions, 12);
        s_pDevice->SetVertexShader(D3DFVF_XYZ);
        return true;
    }

    // Sets up stage 0 for a style. It returns false for a disabled one, which tells the caller to
    // draw nothing. The callers have already checked that there is a device.
    bool ApplyStyle(const StyleRecord& s)
    {
        switch (s.m_Mode) {
        case StyleRecord::COLOR:
            s_pDevice->SetRenderState(D3DRS_TEXTUREFACTOR, Packed(s.m_Color));
            s_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
            s_pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
            return true;
        case StyleRecord::BITMAP_WRAP:
        case StyleRecord::BITMAP_CLAMP: {
            s_pDevice->SetRenderState(D3DRS_TEXTUREFACTOR, Packed(s.m_Color));
            IDirect3DTexture8* texture = GetBitmapTexture(s.m_pBitmap);
            // A bitmap without a texture is drawn as a flat shape in the multiplier colour.
            if (!texture) {
                s_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
                s_pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
                return true;
            }
            s_pDevice->SetTexture(0, texture);
            s_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
            s_pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
            const DWORD address = s.m_Mode == StyleRecord::BITMAP_CLAMP ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP;
            s_pDevice->SetTextureStageState(0, D3DTSS_ADDRESSU, address);
            s_pDevice->SetTextureStageState(0, D3DTSS_ADDRESSV, address);
            // The texture stage is fed camera-space positions, to which m_Matrix has already been
            // applied. The inverse leads back to the shape's own coordinates, the bitmap matrix
            // leads on to bitmap pixels, and dividing by the size gives 0 to 1: pixel 50 of a
            // bitmap 200 wide has u = 0.25. The vertices therefore need no texture coordinates.
            matrix t = s.m_BitmapMatrix;
            matrix inverse;
            inverse.set_inverse(m_Matrix);
            t.concatenate(inverse);
            const float w = static_cast<float>(s.m_pBitmap->get_width());
            const float h = static_cast<float>(s.m_pBitmap->get_height());
            D3DMATRIX tm = Identity();
            tm._11 = t.m_[0][0] / w;
            tm._12 = t.m_[1][0] / h;
            tm._21 = t.m_[0][1] / w;
            tm._22 = t.m_[1][1] / h;
            // Camera-space positions arrive as (x, y, z, 1), so the translation belongs in the
            // fourth row.
            tm._41 = t.m_[0][2] / w;
            tm._42 = t.m_[1][2] / h;
            s_pDevice->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
            s_pDevice->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
            s_pDevice->SetTransform(D3DTS_TEXTURE0, &tm);
            return true;
        }
        default:
            return false;
        }
    }

    void DrawMesh(const void* coords, int count, bool strip)
    {
        if (!s_pDevice || !coords || count < 3 || !ApplyStyle(m_Fill[0])) return;
        const D3DMATRIX world = FromKit(m_Matrix);
        s_pDevice->SetTransform(D3DTS_WORLD, &world);
        if (!Upload(static_cast<const int16_t*>(coords), count)) return;
        const D3DPRIMITIVETYPE kind = strip ? D3DPT_TRIANGLESTRIP : D3DPT_TRIANGLELIST;
        // A strip of 5 vertices has 3 triangles; a list of 7 has 2, and the leftover vertex is
        // ignored.
        const UINT primitives = strip ? count - 2 : count / 3;
        if (primitives == 0) return;
        s_pDevice->DrawPrimitive(kind, 0, primitives);
        const StyleRecord& s = m_Fill[0];
        // The second pass draws the same triangles in the flat added colour. With both blend
        // factors at one it is added to what the first pass left, and normal blending is then put
        // back for the draws that follow.
        if (s.m_Mode >= StyleRecord::BITMAP_WRAP && s.m_SecondPass) {
            s_pDevice->SetRenderState(D3DRS_TEXTUREFACTOR,
                                      D3DCOLOR_ARGB(static_cast<int>(s.m_Cxform.m_[3][1]) & 255,
                                                    static_cast<int>(s.m_Cxform.m_[0][1]) & 255,
                                                    static_cast<int>(s.m_Cxform.m_[1][1]) & 255,
                                                    static_cast<int>(s.m_Cxform.m_[2][1]) & 255));
            s_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
            s_pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
            s_pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
            s_pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
            s_pDevice->DrawPrimitive(kind, 0, primitives);
            s_pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            s_pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        }
    }

    void DrawLineBuffer(const int16_t* buffer, int values)
    {
        const int vertices = values / 2;
        // Fewer than three vertices make no triangle.
        if (vertices < 3 || !Upload(buffer, vertices)) return;
        s_pDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, vertices - 2);
    }

    matrix m_Matrix;
    cxform m_Cxform;
    float m_ScreenWidth, m_ScreenHeight;
    IDirect3DVertexBuffer8* m_pPositions = nullptr;
    IDirect3DVertexBuffer8* m_pQuad = nullptr;
    int m_Capacity = INITIAL_CAPACITY;
    D3DVIEWPORT8 m_SavedViewport = {0, 0, 0, 0, 0, 1};
    StyleRecord m_Fill[2];
    StyleRecord m_Line;
    bool m_InDisplay = false;
    bool m_InMask = false;
};

}  // namespace

bitmap_info_d3d::bitmap_info_d3d(int texture_index, int width, int height, int pitch, image::id_image kind)
    : m_TextureIndex(texture_index), m_Width(width), m_Height(height), m_Pitch(pitch), m_Kind(kind) {}

bitmap_info_d3d::~bitmap_info_d3d()
{
    // The place is already null when the texture could not be made or the handler was deleted
    // first.
    if (m_TextureIndex >= 0 && m_TextureIndex < static_cast<int>(s_Textures.size()) && s_Textures[m_TextureIndex]) {
        s_Textures[m_TextureIndex]->Release();
        s_Textures[m_TextureIndex] = nullptr;
    }
}

// The texture is borrowed, as no reference is added. The result is null for a null bitmap, for
// another kind of bitmap_info and for one whose texture was not made or is already released.
IDirect3DTexture8* GetBitmapTexture(const bitmap_info* bitmap)
{
    const bitmap_info_d3d* b = dynamic_cast<const bitmap_info_d3d*>(bitmap);
    if (!b || b->GetTextureIndex() < 0 || b->GetTextureIndex() >= static_cast<int>(s_Textures.size())) return nullptr;
    return s_Textures[b->GetTextureIndex()];
}

render_handler* create_render_handler_d3d(IDirect3DDevice8* device) { return new render_handler_d3d(device); }

// Belongs after a device reset, or serves to move the handler to a new device. A handler of
// another type is ignored.
void reset_render_handler_d3d(IDirect3DDevice8* device, render_handler* handler)
{
    if (render_handler_d3d* h = dynamic_cast<render_handler_d3d*>(handler)) h->Seat(device);
}

// Belongs before a device reset. The handler object and the textures live on, so
// reset_render_handler_d3d can take the same handler up again.
void release_render_handler_d3d(render_handler* handler)
{
    if (render_handler_d3d* h = dynamic_cast<render_handler_d3d*>(handler)) h->Release();
}

}  // namespace gameswf
