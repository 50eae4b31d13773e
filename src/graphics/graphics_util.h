#pragma once
// The rendering device every drawing part of the engine works through, its
// vertex layouts, screen units and colour words, and the 2D vertex builders.
#include <cstdint>
#include <string>
#include <vector>

#include "math/matrix.h"
#include "math/vector.h"

class Image;
class DynamicImage;
class AVI;
class ImageCache;
class Font;
namespace math {
class Spline2D;
}

// Screen size in pixels and its derived factors; SetScreenSize sets all six.
extern uint32_t g_ScreenW;
extern uint32_t g_ScreenH;
extern float g_InvScreenW;
extern float g_InvScreenH;
extern float g_AspectHW;
extern float g_AspectWH;
// Pixel position of the game area inside a larger back buffer.
extern int32_t g_DrawOffsetX;
extern int32_t g_DrawOffsetY;

void SetScreenSize(uint32_t width, uint32_t height);

// Colour words are ARGB: alpha in the top byte, blue in the lowest.
inline uint32_t PackColorARGB(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    return ((alpha & 255u) << 24) | ((red & 255u) << 16) | ((green & 255u) << 8) | (blue & 255u);
}
inline uint32_t ColorAlpha(uint32_t color) { return color >> 24; }
inline uint32_t ColorRed(uint32_t color) { return (color >> 16) & 255u; }
inline uint32_t ColorGreen(uint32_t color) { return (color >> 8) & 255u; }
inline uint32_t ColorBlue(uint32_t color) { return color & 255u; }

// The pre-transformed vertex of all 2D drawing.
struct ScreenVertex {
    enum { FVF = 0x144 };
    float x, y, z, rhw;
    uint32_t color;
    float u, v;

    // Pixel position inside the game area: the draw offset is added.
    void Set(float px, float py, uint32_t c, float tu, float tv);
    // Pixel position in the back buffer as given.
    void SetNoOffset(int32_t px, int32_t py, uint32_t c, float tu, float tv);
};
static_assert(sizeof(ScreenVertex) == 28, "ScreenVertex is the device's 28-byte layout");

// The untransformed vertex of 3D drawing.
struct Vertex3D {
    enum { FVF = 0x142 };
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(Vertex3D) == 24, "Vertex3D is the device's 24-byte layout");

// The pre-transformed vertex with two sets of texture coordinates.
struct ScreenVertex2 {
    enum { FVF = 0x244 };
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
    float u2, v2;
};
static_assert(sizeof(ScreenVertex2) == 36, "ScreenVertex2 is the device's 36-byte layout");

// One image placed into a composed image, at its top-left pixel.
struct ImagePart {
    Image* pImage;
    int32_t x;
    int32_t y;
};

class Graphics {
public:
    enum RENDER_STATE {
        RS_ALPHA_BLEND = 0,
        RS_ALPHA_TEST = 1,
        RS_ALPHA_REF = 2,
        RS_LIGHTING = 3,
        RS_Z_WRITE = 4,
        RS_Z_ENABLE = 5,
        RS_SRC_BLEND = 6,
        RS_DEST_BLEND = 7,
        RS_CULL_MODE = 8,
        RENDER_STATE_C = 9
    };
    enum BLEND {
        BLEND_ONE = 3,
        BLEND_ZERO = 4,
        BLEND_SRCCOLOR = 5,
        BLEND_INVSRCCOLOR = 6,
        BLEND_SRCALPHA = 7,
        BLEND_INVSRCALPHA = 8,
        BLEND_DESTCOLOR = 9,
        BLEND_INVDESTCOLOR = 10,
        BLEND_DESTALPHA = 11,
        BLEND_INVDESTALPHA = 12
    };
    enum CULL { CULL_CW = 0, CULL_CCW = 1, CULL_NONE = 2 };
    enum STAGE_TYPE {
        ST_COLOR_ARG1 = 0,
        ST_COLOR_ARG2 = 1,
        ST_ALPHA_ARG1 = 2,
        ST_ALPHA_ARG2 = 3,
        ST_COLOR_OP = 4,
        ST_ALPHA_OP = 5,
        ST_MIP_FILTER = 6,
        STAGE_TYPE_COUNT = 7
    };
    enum STAGE_VALUE {
        SV_MODULATE = 0,
        SV_ADD = 1,
        SV_SELECT_ARG1 = 3,
        SV_SELECT_ARG2 = 4,
        SV_DISABLE = 5,
        SV_DIFFUSE = 6,
        SV_CURRENT = 7,
        SV_TEXTURE = 8,
        SV_TFACTOR = 9,
        SV_LINEAR = 10,
        SV_NONE = 11
    };
    enum PRIMITIVE {
        PRIM_POINTLIST = 0,
        PRIM_LINELIST = 1,
        PRIM_LINESTRIP = 2,
        PRIM_TRIANGLELIST = 3,
        PRIM_TRIANGLESTRIP = 4,
        PRIM_TRIANGLEFAN = 5
    };
    enum TRANSFORM {
        TRANSFORM_WORLD = 0,
        TRANSFORM_VIEW = 1,
        TRANSFORM_PROJECTION = 2,
        TRANSFORM_TEXTURE0 = 3,
        TRANSFORM_TEXTURE7 = 10
    };
    // The device viewport, in the platform's layout.
    struct Viewport {
        uint32_t X;
        uint32_t Y;
        uint32_t Width;
        uint32_t Height;
        float MinZ;
        float MaxZ;
    };

    virtual ~Graphics();

    virtual bool Init() = 0;
    virtual bool CreateDevice(unsigned width, unsigned height, bool fullscreen, bool forceReference) = 0;
    virtual void RegisterImageFormats() = 0;
    // The platform device, opaque to the engine.
    virtual void* GetDevice() { return nullptr; }
    // A new render handler of the SWF player kit, opaque to the engine.
    virtual void* CreateFlashRenderHandler() = 0;
    virtual void GetWidescreenSize(unsigned& width, unsigned& height, bool forBackBuffer) = 0;
    virtual bool Shutdown() = 0;
    virtual bool ReleaseDevice() = 0;
    virtual bool SetSize(unsigned width, unsigned height);
    virtual bool Reset(unsigned width, unsigned height, bool fullscreen) = 0;
    virtual bool BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void Clear(uint32_t color, float depth, unsigned stencil, bool clearTarget, bool clearDepth,
                       bool clearStencil) = 0;
    virtual bool Present() = 0;
    virtual void SetDefaultRenderStates() = 0;
    virtual void SetDefaultTextureStages() = 0;
    virtual void SetTextureStageState(unsigned stage, STAGE_TYPE kind, STAGE_VALUE value) = 0;
    virtual void SetRenderState(RENDER_STATE kind, unsigned value) = 0;
    virtual void SetTexture(unsigned stage, Image* image) = 0;
    virtual void SetTransform(TRANSFORM kind, const math::Matrix& matrix) = 0;
    virtual void SetViewport(const Viewport& viewport) = 0;
    virtual void DrawArray(const ScreenVertex* vertices, unsigned count, PRIMITIVE kind) = 0;
    virtual void DrawIndexed(const ScreenVertex* vertices, unsigned vertexCount, const uint16_t* indices,
                             unsigned indexCount, PRIMITIVE kind) = 0;
    virtual void DrawIndexedDualTex(const ScreenVertex2* vertices, unsigned vertexCount, const uint16_t* indices,
                                    unsigned indexCount, PRIMITIVE kind) = 0;
    virtual void DrawArray3D(const Vertex3D* vertices, unsigned count, PRIMITIVE kind) = 0;
    virtual void DrawIndexed3D(const Vertex3D* vertices, unsigned vertexCount, const uint16_t* indices,
                               unsigned indexCount, PRIMITIVE kind) = 0;
    virtual Image* LoadImage(const std::string& name) = 0;
    virtual Image* LoadImageFromMemory(const void* data, unsigned size) = 0;
    virtual DynamicImage* CreateDynamicImage(uint16_t width, uint16_t height, uint16_t format) = 0;
    virtual Font* CreateFont(const std::string& name) = 0;
    virtual AVI* CreateMovie(const std::string& name) = 0;
    virtual void DeleteMovie(AVI* movie) = 0;
    virtual ImageCache* CreateImageCache(int width, int height, int depth) = 0;
    virtual void SetBilinearFilter(bool on);
    virtual Image* ComposeImage(int width, int height, int depth, const std::vector<ImagePart>& parts) = 0;
    virtual void ReleaseResources();
    virtual void RestoreResources();
    // Makes the listed movies' textures again after a device reset, each
    // with the frame it has on show.
    void RestoreMovies();

    // The one device; null until a back end makes it.
    static Graphics* Instance() { return s_pGraphics; }
    static void Destroy();

    uint16_t GetWidth() const { return m_Width; }
    uint16_t GetHeight() const { return m_Height; }
    bool GetBilinearFilter() const { return m_BilinearFilter; }
    bool IsWindowed() const { return m_Windowed; }
    int32_t GetFrameCount() const { return m_FrameCount; }
    int32_t GetPrimitiveCount() const { return m_FramePrimitives; }
    int32_t GetDrawCallCount() const { return m_FrameDrawCalls; }
    int32_t GetCardClass() const { return m_CardClass; }
    void GetWindowPosition(int32_t& x, int32_t& y) const;
    void SetWindowPosition(int32_t x, int32_t y);

    void SetAdditiveBlend(bool additive);
    void DrawLetterbox();
    void RequestScreenshot(const std::string& name, bool halfSize);
    const std::string& GetScreenshotName() const { return m_ScreenshotName; }
    bool GetScreenshotHalfSize() const { return m_ScreenshotHalf; }
    void SetDrawOffset(int32_t x, int32_t y);
    void GetDrawOffset(int32_t& x, int32_t& y) const;
    void RegisterImageCache(ImageCache* cache);
    void UnregisterImageCache(ImageCache* cache);
    const std::vector<ImageCache*>& GetImageCaches() const { return m_ImageCaches; }
    const std::vector<AVI*>& GetMovies() const { return m_Movies; }

    // The movie class hands in how its textures are released and restored,
    // so that the device release reaches them without knowing the class.
    typedef void (*MovieHook)(AVI* movie);
    static void SetMovieHooks(MovieHook releaseTexture, MovieHook restoreTexture);
    // Likewise the font module hands in how system fonts are made; a device
    // makes them through MakeSystemFont (null while none is handed in).
    typedef Font* (*FontFactory)(const std::string& name);
    static void SetFontFactory(FontFactory factory);
    static Font* MakeSystemFont(const std::string& name);

protected:
    Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    static Graphics* s_pGraphics;

    uint16_t m_Width = 0;
    uint16_t m_Height = 0;
    int32_t m_WindowX = -1;
    int32_t m_WindowY = -1;
    bool m_Windowed = false;
    bool m_BilinearFilter = false;
    int32_t m_FrameCount = 0;
    int32_t m_DrawOffsetX = 0;
    int32_t m_DrawOffsetY = 0;
    std::string m_ScreenshotName;
    bool m_ScreenshotHalf = false;
    int32_t m_FramePrimitives = 0;
    int32_t m_FrameDrawCalls = 0;
    int32_t m_CardClass = 3;
    std::vector<ImageCache*> m_ImageCaches;
    std::vector<AVI*> m_Movies;
};

namespace GraphicsUtil {

const unsigned TEMP_VERTEX_COUNT = 20000;
const unsigned TEMP_INDEX_COUNT = 120000;

extern bool s_SnapToPixel;

ScreenVertex* GetTempVertices();
uint16_t* GetTempIndices();

unsigned BuildQuad(const math::Vec2& position, const math::Vec2& size, const math::Vec2& uvMin,
                   const math::Vec2& uvMax, uint32_t color, ScreenVertex* out);
// Colours for top-left, top-right, bottom-right and bottom-left.
unsigned BuildQuadColors(const math::Vec2& position, const math::Vec2& size, const math::Vec2& uvMin,
                         const math::Vec2& uvMax, const uint32_t colors[4], ScreenVertex* out);
// Corners and their UVs and colours in the order top-left, bottom-left,
// top-right, bottom-right; UVs and colours may be null.
unsigned BuildSpriteQuad(const math::Vec2 corners[4], const math::Vec2* uvs, const uint32_t* colors,
                         ScreenVertex* out);
unsigned BuildRotatedQuad(const math::Vec2& center, const math::Vec2& size, float angle, const math::Vec2& uvMin,
                          const math::Vec2& uvMax, uint32_t color, ScreenVertex* out);
unsigned BuildOrientedQuad(unsigned orientation, const math::Vec2& position, const math::Vec2& size,
                           const math::Vec2& uvMin, const math::Vec2& uvMax, uint32_t color, ScreenVertex* out);
unsigned BuildSegmentQuad(const math::Vec2& from, const math::Vec2& to, float halfWidth, uint32_t colorA,
                          uint32_t colorB, const math::Vec2& uvA, const math::Vec2& uvB, ScreenVertex* out);
unsigned BuildSegmentQuad(const math::Vec2& from, const math::Vec2& to, float halfWidth, uint32_t colorA,
                          uint32_t colorB, ScreenVertex* out);
unsigned QuadToTriangles(const ScreenVertex corners[4], ScreenVertex* out);
unsigned BuildLineQuad(const math::Vec2& from, const math::Vec2& to, float thickness, uint32_t color,
                       ScreenVertex* out);
unsigned BuildDisc(const math::Vec2& center, float radius, uint32_t centerColor, uint32_t rimColor,
                   ScreenVertex* out);
unsigned BuildFadingLineStrip(const math::Vec2& origin, const math::Vec2& scale, const math::Vec2* points,
                              unsigned VertC, float width, ScreenVertex* out, unsigned Max);
unsigned BuildGradientLineStrip(const math::Vec2& origin, const math::Vec2& scale, const math::Vec2* points,
                                unsigned VertC, const math::Vec2& uvStart, const math::Vec2& uvEnd,
                                const math::Vec4& colorStart, const math::Vec4& colorEnd, float widthStart,
                                float widthEnd, ScreenVertex* out, unsigned Max);
unsigned BuildSplineRibbon(const math::Vec2& origin, const math::Vec2& scale, math::Spline2D* spline,
                           float textureOffset, float textureScale, float halfWidth, ScreenVertex* out,
                           unsigned Max);
bool CopyRows(uint8_t* destination, const uint8_t* source, unsigned width, unsigned height, unsigned destPitch,
              unsigned bytesPerPixel);
// Fills the padding of a texture whose picture covers only its top-left
// `width` x `height` pixels with the picture's edges, so that a filtered
// sample at the picture's border reads no padding: the columns right of the
// picture take its last column, then its first (the one a wrapping sample
// left of the picture reads); the rows below it likewise its last row, then
// its first.
void ExtendEdges(uint8_t* texture, unsigned pitch, unsigned bytesPerPixel, unsigned width, unsigned height,
                 unsigned textureWidth, unsigned textureHeight);

}  // namespace GraphicsUtil
