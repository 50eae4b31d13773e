#pragma once
// The Direct3D 8 back end of Graphics: device life and its recovery,
// cached render and stage states, pooled 2D buffers, and the device report.
#include <cstdint>
#include <string>
#include <vector>

#include "d3d8/d3d8.h"
#include "graphics/graphics_util.h"

class WindowHandler;

// A device buffer of fixed capacity.
class GraphicsBuffer {
public:
    GraphicsBuffer(uint32_t capacity, uint32_t stride)
        : m_ByteSize(capacity * stride), m_Capacity(capacity), m_Stride(stride)
    {
    }
    virtual ~GraphicsBuffer() {}
    // Copies count elements in; false when nothing could be written.
    virtual bool Fill(const void* data, uint32_t count) = 0;

    uint32_t GetByteSize() const { return m_ByteSize; }
    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetStride() const { return m_Stride; }

protected:
    uint32_t m_ByteSize;
    uint32_t m_Capacity;
    uint32_t m_Stride;
};

class DX8VertexBuffer : public GraphicsBuffer {
public:
    DX8VertexBuffer(uint32_t capacity, uint32_t stride, uint32_t fvf);
    ~DX8VertexBuffer() override;
    bool Fill(const void* data, uint32_t count) override;
    IDirect3DVertexBuffer8* GetD3DBuffer() const { return m_pBuffer; }
    uint32_t GetFVF() const { return m_FVF; }

private:
    uint32_t m_FVF;
    IDirect3DVertexBuffer8* m_pBuffer = nullptr;
};

class DX8IndexBuffer : public GraphicsBuffer {
public:
    explicit DX8IndexBuffer(uint32_t capacity);
    ~DX8IndexBuffer() override;
    bool Fill(const void* data, uint32_t count) override;
    IDirect3DIndexBuffer8* GetD3DBuffer() const { return m_pBuffer; }

private:
    IDirect3DIndexBuffer8* m_pBuffer = nullptr;
};

// Equal buffers used in turn, so a draw never waits on the one before.
class GraphicsBufferSet {
public:
    explicit GraphicsBufferSet(uint32_t capacity) : m_Capacity(capacity) {}
    virtual ~GraphicsBufferSet();
    // A set of capacity 32 takes at most 31 elements.
    bool Accepts(uint32_t count) const { return static_cast<int32_t>(count) < static_cast<int32_t>(m_Capacity); }
    GraphicsBuffer* Next();
    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetNext() const { return m_Next; }
    const std::vector<GraphicsBuffer*>& GetBuffers() const { return m_Buffers; }

protected:
    std::vector<GraphicsBuffer*> m_Buffers;
    uint32_t m_Next = 0;
    uint32_t m_Capacity;

private:
    GraphicsBufferSet(const GraphicsBufferSet&) = delete;
    GraphicsBufferSet& operator=(const GraphicsBufferSet&) = delete;
};

class DX8VBSet : public GraphicsBufferSet {
public:
    DX8VBSet(uint32_t count, uint32_t capacity, uint32_t stride, uint32_t fvf);
};

class DX8IBSet : public GraphicsBufferSet {
public:
    DX8IBSet(uint32_t count, uint32_t capacity);
};

class Dx8Graphics : public Graphics {
public:
    enum DEVICE_FLAG {
        FLAG_SQUARE_TEXTURES = 0,
        FLAG_16BIT_BACKBUFFER = 1,
        FLAG_OS_MAJOR_6 = 2,
        FLAG_SOFTWARE_VERTEX_PROCESSING = 3,
        DEVICE_FLAG_COUNT = 4
    };
    static constexpr uint32_t RENDER_STATE_MARKER = 0xFFFFFFFFu;
    static constexpr uint32_t STAGE_STATE_MARKER = 12;
    static constexpr uint32_t CACHED_STAGES = 2;

    // Makes the singleton; false (with the first object kept) when one exists.
    static Dx8Graphics* Create();
    static void Delete();
    static Dx8Graphics* Instance();

    ~Dx8Graphics() override;

    bool Init() override;
    bool CreateDevice(unsigned width, unsigned height, bool fullscreen, bool forceReference) override;
    void RegisterImageFormats() override;
    void* GetDevice() override { return m_pd3dDevice; }
    void* CreateFlashRenderHandler() override;
    void GetWidescreenSize(unsigned& width, unsigned& height, bool forBackBuffer) override;
    bool Shutdown() override;
    bool ReleaseDevice() override;
    bool SetSize(unsigned width, unsigned height) override;
    bool Reset(unsigned width, unsigned height, bool fullscreen) override;
    bool BeginFrame() override;
    void EndFrame() override;
    void Clear(uint32_t color, float depth, unsigned stencil, bool clearTarget, bool clearDepth,
               bool clearStencil) override;
    bool Present() override;
    void SetDefaultRenderStates() override;
    void SetDefaultTextureStages() override;
    void SetTextureStageState(unsigned stage, STAGE_TYPE kind, STAGE_VALUE value) override;
    void SetRenderState(RENDER_STATE kind, unsigned value) override;
    void SetTexture(unsigned stage, Image* image) override;
    void SetTransform(TRANSFORM kind, const math::Matrix& matrix) override;
    void SetViewport(const Viewport& viewport) override;
    void DrawArray(const ScreenVertex* vertices, unsigned count, PRIMITIVE kind) override;
    void DrawIndexed(const ScreenVertex* vertices, unsigned vertexCount, const uint16_t* indices, unsigned indexCount,
                     PRIMITIVE kind) override;
    void DrawIndexedDualTex(const ScreenVertex2* vertices, unsigned vertexCount, const uint16_t* indices,
                            unsigned indexCount, PRIMITIVE kind) override;
    void DrawArray3D(const Vertex3D* vertices, unsigned count, PRIMITIVE kind) override;
    void DrawIndexed3D(const Vertex3D* vertices, unsigned vertexCount, const uint16_t* indices, unsigned indexCount,
                       PRIMITIVE kind) override;
    Image* LoadImage(const std::string& name) override;
    Image* LoadImageFromMemory(const void* data, unsigned size) override;
    DynamicImage* CreateDynamicImage(uint16_t width, uint16_t height, uint16_t format) override;
    Font* CreateFont(const std::string& name) override;
    AVI* CreateMovie(const std::string& name) override;
    void DeleteMovie(AVI* movie) override;
    ImageCache* CreateImageCache(int width, int height, int depth) override;
    void SetBilinearFilter(bool on) override;
    Image* ComposeImage(int width, int height, int depth, const std::vector<ImagePart>& parts) override;
    void ReleaseResources() override;
    void RestoreResources() override;

    void SetWindowHandle(HWND window) { m_hWnd = window; }
    // The application's window handler, handed in by the handler that starts
    // the device; the device asks it for the game size, the desktop and the
    // switching flags, and lets it run the reset protocol.
    void SetWindowHandler(WindowHandler* handler) { m_pWindowHandler = handler; }
    WindowHandler* GetWindowHandler() const { return m_pWindowHandler; }
    // The SWF player's render handler is made by the flash code, which
    // registers how before it asks the device for one.
    typedef void* (*FlashRenderHandlerFactory)(IDirect3DDevice8* device);
    static void SetFlashRenderHandlerFactory(FlashRenderHandlerFactory factory);
    HWND GetWindowHandle() const { return m_hWnd; }
    IDirect3DDevice8* GetD3DDevice() const { return m_pd3dDevice; }
    IDirect3D8* GetD3D() const { return m_pD3D; }
    bool IsDeviceLost() const { return m_DeviceLost; }
    bool GetDeviceFlag(unsigned index) const { return index < DEVICE_FLAG_COUNT && m_DeviceFlags[index] != 0; }
    int32_t GetAdapter() const { return m_Adapter; }
    const D3DCAPS8& GetCaps() const { return m_Caps; }
    const D3DPRESENT_PARAMETERS& GetPresentParameters() const { return m_PresentParams; }
    const std::vector<D3DDISPLAYMODE>& GetDisplayModes() const { return m_DisplayModes; }
    uint32_t GetCachedRenderState(unsigned kind) const;
    uint32_t GetCachedStageState(unsigned stage, unsigned kind) const;

    static std::string ErrorString(HRESULT result);

    // Drawing helpers.
    bool GetPrimitiveInfo(PRIMITIVE kind, uint32_t count, D3DPRIMITIVETYPE& type, uint32_t& primitives);
    DX8VertexBuffer* GetVertexBuffer(uint32_t count);
    DX8IndexBuffer* GetIndexBuffer(uint32_t count);
    void FreeBufferPools();
    const std::vector<GraphicsBufferSet*>& GetVertexBufferSets() const { return m_VertexSets; }
    const std::vector<GraphicsBufferSet*>& GetIndexBufferSets() const { return m_IndexSets; }

    // Device report.
    // False when no adapter's capabilities can be read.
    bool LogDeviceReport();
    static std::string GetOSName(uint32_t major, uint32_t minor, uint32_t suiteMask);
    static const char* YesNo(bool flag) { return flag ? "Yes" : "No"; }
    static uint64_t BytesToMB(uint64_t bytes);
    void EnumerateDisplayModes(D3DFORMAT format, uint32_t minWidth, uint32_t minHeight, uint32_t minRefresh);

    bool BuildPresentParameters(unsigned width, unsigned height, bool fullscreen);
    void SetupWindow(unsigned width, unsigned height, bool fullscreen, bool activate);
    void UpdateSize();

protected:
    Dx8Graphics();

private:
    // The window handler of the application, or null while there is none.
    WindowHandler* AppWindow() const { return m_pWindowHandler; }
    // Release, reset with retries, and the window set up again; true only
    // when the device is usable afterwards.
    bool ResetDeviceWithRetries();
    // Writes the requested screenshot at the end of a frame
    // (dx8_graphics_images.cpp).
    void TakeScreenshot();
    // Dynamic textures live in the default pool: dropped before a reset and
    // made again after it (dx8_graphics_images.cpp).
    void ReleaseDynamicImages();
    void RestoreDynamicImages();
    // After a loss seen by Present: the whole reset protocol on the next frame.
    bool RecoverLostDevice();
    void ClearCaches();

    IDirect3D8* m_pD3D = nullptr;
    IDirect3DDevice8* m_pd3dDevice = nullptr;
    D3DDISPLAYMODE m_DesktopMode{};
    D3DCAPS8 m_Caps{};
    D3DPRESENT_PARAMETERS m_PresentParams{};
    bool m_DeviceLost = true;
    // Present saw the loss; the next frame runs the reset protocol.
    bool m_PresentLost = false;
    std::vector<D3DDISPLAYMODE> m_DisplayModes;
    uint8_t m_DeviceFlags[DEVICE_FLAG_COUNT] = {};
    int32_t m_Adapter = 0;
    std::vector<GraphicsBufferSet*> m_VertexSets;
    std::vector<GraphicsBufferSet*> m_IndexSets;
    uint32_t m_RenderStateCache[RENDER_STATE_C];
    uint32_t m_StageStateCache[CACHED_STAGES][STAGE_TYPE_COUNT];
    HWND m_hWnd = nullptr;
    WindowHandler* m_pWindowHandler = nullptr;
};

// Makes the Direct3D 8 device the Graphics singleton (the window handler's
// entry point).
Graphics* CreateGraphics();
