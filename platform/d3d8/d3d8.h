/*
 * Declares a Direct3D 8 object model on top of OpenGL. A root object makes devices; a device makes
 * textures, buffers and surfaces and holds the current render, stage, transform and stream state,
 * which its renderer can read as a friend. Objects come from factory calls, since their
 * constructors are not public, and live by reference count. A texture keeps a CPU copy of its
 * levels: a write goes to that copy and marks the level dirty, and Upload brings the GL texture up
 * to date before sampling.
 */
#pragma once
// Our Direct3D 8 device: the object, the device and its resources, shaped
// as the engine calls them, rendered through OpenGL's fixed-function
// pipeline (headless through OSMesa, or into an SDL2 OpenGL window).
#include <cstdint>
#include <memory>
#include <vector>

#include "d3d8/d3d8types.h"

class IDirect3D8;
class IDirect3DDevice8;
class IDirect3DSurface8;
class IDirect3DBaseTexture8;
class IDirect3DTexture8;
class IDirect3DCubeTexture8;
class IDirect3DVertexBuffer8;
class IDirect3DIndexBuffer8;

typedef IDirect3D8* LPDIRECT3D8;
typedef IDirect3DDevice8* LPDIRECT3DDEVICE8;
typedef IDirect3DSurface8* LPDIRECT3DSURFACE8;
typedef IDirect3DBaseTexture8* LPDIRECT3DBASETEXTURE8;
typedef IDirect3DTexture8* LPDIRECT3DTEXTURE8;
typedef IDirect3DCubeTexture8* LPDIRECT3DCUBETEXTURE8;
typedef IDirect3DVertexBuffer8* LPDIRECT3DVERTEXBUFFER8;
typedef IDirect3DIndexBuffer8* LPDIRECT3DINDEXBUFFER8;

namespace d3d8 {
struct TextureStore;
// Naming the class is enough here: the device holds it through unique_ptr, whose deleter needs the
// full type where the device's destructor is defined, outside this header.
class Renderer;
}  // namespace d3d8

// Reference counting as the platform does it: a new object holds one
// reference; the last Release deletes it.
class D3D8Object {
public:
    // Neither call is virtual. A subclass that counts differently, as IDirect3DSurface8 does,
    // overrides OnAddRef and OnRelease instead.
    ULONG AddRef();
    ULONG Release();

protected:
    D3D8Object() = default;
    // Virtual, so that deleting through the base runs the derived destructor, and protected, so
    // that outside code must call Release rather than delete an object or put one on the stack.
    virtual ~D3D8Object() = default;
    // A copy would duplicate the count along with the object, and the two counts would then
    // disagree with the references really held.
    D3D8Object(const D3D8Object&) = delete;
    D3D8Object& operator=(const D3D8Object&) = delete;
    // Called when the count reaches zero; sub-objects owned by a container
    // forward their counting to it instead.
    virtual ULONG OnRelease();
    virtual ULONG OnAddRef();
    // Starts at 1 for the creator, who therefore calls Release without an AddRef first: one AddRef
    // makes it 2, and two Releases bring it to 0.
    ULONG m_RefCount = 1;
};

// Has no data of its own beyond the count: it answers questions about adapters and formats and
// makes devices.
class IDirect3D8 : public D3D8Object {
public:
    UINT GetAdapterCount();
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier);
    UINT GetAdapterModeCount(UINT adapter);
    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out);
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out);
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed);
    // D3D_OK means that the format can be used that way. The D3DX layer probes one format after
    // another with this call, passing the display mode's format as adapterFormat.
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat);
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE samples);
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT renderTargetFormat,
                                   D3DFORMAT depthStencilFormat);
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps);
    // The device's constructor is private with this class as its friend, so a device is obtained
    // through this call.
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device);

private:
    friend IDirect3D8* Direct3DCreate8(UINT sdkVersion);
    IDirect3D8() = default;
};

IDirect3D8* Direct3DCreate8(UINT sdkVersion);

// Common part of textures and buffers. Surfaces do not derive from it, so they carry a device
// pointer, pool, usage and counted flag of their own; a change to one set may be needed in the
// other.
class IDirect3DResource8 : public D3D8Object {
public:
    HRESULT GetDevice(IDirect3DDevice8** device);
    D3DRESOURCETYPE GetType() const { return m_Type; }
    D3DPOOL GetPool() const { return m_Pool; }

protected:
    IDirect3DResource8(IDirect3DDevice8* device, D3DRESOURCETYPE type, D3DPOOL pool, DWORD usage);
    ~IDirect3DResource8() override;
    IDirect3DDevice8* m_pDevice;
    D3DRESOURCETYPE m_Type;
    D3DPOOL m_Pool;
    DWORD m_Usage;
    bool m_Counted = false;  // counted among the device's live default-pool objects
};

// Either stands alone, with its pixels in m_Memory or in GL objects, or is a view of one texture
// level, found through m_pContainer, m_Face and m_Level.
class IDirect3DSurface8 : public D3D8Object {
public:
    HRESULT GetDevice(IDirect3DDevice8** device);
    HRESULT GetDesc(D3DSURFACE_DESC* desc);
    // A null rect means the whole surface. The pointer and pitch handed out are for use until
    // UnlockRect.
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT UnlockRect();

    // For our own layer: what the surface is and where its pixels live.
    enum Kind { KIND_MEMORY, KIND_TEXTURE_LEVEL, KIND_BACK_BUFFER, KIND_RENDER_TARGET };
    // The kind decides where the pixels live, so look at it before using Bits, which is null for
    // surfaces held by GL.
    Kind GetKind() const { return m_Kind; }
    UINT Width() const { return m_Width; }
    UINT Height() const { return m_Height; }
    D3DFORMAT Format() const { return m_Format; }
    // Null for a surface that is not a texture level. No reference is added, so the caller must
    // not Release the result.
    IDirect3DBaseTexture8* Container() const { return m_pContainer; }
    UINT Face() const { return m_Face; }
    UINT Level() const { return m_Level; }
    // Pixels as 32-bit ARGB words, rows from the top; false when unreadable.
    bool ReadARGB(std::vector<uint32_t>& out);
    // Replaces the pixels from 32-bit ARGB words (converted to the format).
    bool WriteARGB(const std::vector<uint32_t>& pixels);
    // Raw bytes of a memory or texture-level surface (null for GL-held ones).
    uint8_t* Bits();
    UINT Pitch() const;
    unsigned RenderTargetHandle();

private:
    friend class IDirect3DDevice8;
    friend class IDirect3DTexture8;
    friend class IDirect3DCubeTexture8;
    friend class IDirect3DBaseTexture8;
    IDirect3DSurface8(IDirect3DDevice8* device, Kind kind, UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                      DWORD usage);
    ~IDirect3DSurface8() override;
    // Because a texture level forwards its counting to the container, holding one level keeps the
    // whole texture alive, and releasing it gives up a reference on the texture.
    ULONG OnAddRef() override;
    ULONG OnRelease() override;

    IDirect3DDevice8* m_pDevice;
    Kind m_Kind;
    UINT m_Width, m_Height;
    D3DFORMAT m_Format;
    D3DPOOL m_Pool;
    DWORD m_Usage;
    // A plain pointer back to the texture, which lists its level surfaces in m_Surfaces. Counted
    // pointers in both directions would form a cycle that could not be freed.
    IDirect3DBaseTexture8* m_pContainer = nullptr;
    UINT m_Face = 0, m_Level = 0;
    std::vector<uint8_t> m_Memory;       // KIND_MEMORY
    std::vector<uint8_t> m_LockScratch;  // GL-held surfaces while locked
    bool m_Locked = false;
    // Kept from LockRect because UnlockRect takes no flags and could not otherwise know how the
    // surface was locked.
    bool m_LockReadOnly = false;
    unsigned m_Renderbuffer = 0;  // KIND_RENDER_TARGET: GL colour renderbuffer
    unsigned m_Framebuffer = 0;   // KIND_RENDER_TARGET / KIND_BACK_BUFFER
    unsigned m_DepthStencil = 0;  // KIND_BACK_BUFFER / KIND_RENDER_TARGET
    bool m_Counted = false;
};

// Serves flat and cube textures alike: storage is indexed by face and level, and the two derived
// classes add no data, just calls of the right shape.
class IDirect3DBaseTexture8 : public IDirect3DResource8 {
public:
    DWORD GetLevelCount() const { return m_Levels; }
    // The request is ignored and 0, the most detailed level, is reported as the previous setting,
    // so no mip level is skipped through this call.
    DWORD SetLOD(DWORD lod) { return 0; }
    DWORD GetLOD() { return 0; }

    // For our own layer.
    D3DFORMAT Format() const { return m_Format; }
    // Each level halves the one before, down to 1: a 64 x 16 texture has a level 5 of 2 x 1.
    UINT Width(UINT level = 0) const;
    UINT Height(UINT level = 0) const;
    unsigned GLHandle() const { return m_GLTexture; }
    bool IsCube() const { return m_Type == D3DRTYPE_CUBETEXTURE; }
    bool IsRenderTarget() const { return (m_Usage & D3DUSAGE_RENDERTARGET) != 0; }
    IDirect3DSurface8* LevelSurface(UINT face, UINT level);
    // Points straight into the CPU copy without a lock. Whoever writes through it must call
    // MarkDirty for that face and level, or GL goes on sampling the old pixels.
    uint8_t* LevelBits(UINT face, UINT level);
    UINT LevelPitch(UINT level) const;
    UINT LevelSize(UINT level) const;
    void MarkDirty(UINT face, UINT level);
    // One flag answers for the whole texture, so a bind need not scan m_Dirty.
    bool NeedsUpload() const { return m_AnyDirty; }
    // Uploads changed levels to the GL texture before it is sampled.
    void Upload();
    // Reads a render-target level back into the CPU copy.
    bool Download(UINT face, UINT level);
    unsigned Framebuffer(UINT face, UINT level);
    // Sampler settings last sent to GL, so binding repeats no calls.
    int m_GLMin = -1, m_GLMag = -1, m_GLWrapS = -1, m_GLWrapT = -1;

protected:
    IDirect3DBaseTexture8(IDirect3DDevice8* device, D3DRESOURCETYPE type, UINT width, UINT height, UINT levels,
                          DWORD usage, D3DFORMAT format, D3DPOOL pool);
    ~IDirect3DBaseTexture8() override;
    // Shared by the flat and cube LockRect calls; a flat texture has the single face 0.
    HRESULT LockLevel(UINT face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT UnlockLevel(UINT face, UINT level);
    // Reports failure as a bool, which a constructor cannot, so its result has to be checked
    // before the texture is handed out.
    bool Init();

    D3DFORMAT m_Format;
    UINT m_Width, m_Height, m_Levels;
    UINT m_Faces;
    // In a cube with 3 levels, face 2 level 1 is entry 2 * 3 + 1 = 7.
    std::vector<std::vector<uint8_t>> m_Bits;  // face * levels + level
    std::vector<bool> m_Dirty;
    // True from the start, so a new texture asks for an upload before any level has been marked.
    bool m_AnyDirty = true;
    std::vector<bool> m_LockedLevels;
    std::vector<IDirect3DSurface8*> m_Surfaces;
    std::vector<unsigned> m_Framebuffers;
    unsigned m_GLTexture = 0;
    friend class IDirect3DDevice8;
    friend class IDirect3DSurface8;
};

class IDirect3DTexture8 : public IDirect3DBaseTexture8 {
public:
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc);
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface);
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT UnlockRect(UINT level);
    // Accepted without effect: changes are tracked for whole levels by MarkDirty, so a rectangle
    // would add nothing.
    HRESULT AddDirtyRect(const RECT* rect) { return D3D_OK; }

private:
    friend class IDirect3DDevice8;
    IDirect3DTexture8(IDirect3DDevice8* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                      D3DPOOL pool);
};

// Takes one edge length because cube faces are square.
class IDirect3DCubeTexture8 : public IDirect3DBaseTexture8 {
public:
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc);
    // The face number runs from 0 to 5, in the same order in which a DDS file stores the faces, so
    // the loader uses its file index directly.
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface8** surface);
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level);

private:
    friend class IDirect3DDevice8;
    IDirect3DCubeTexture8(IDirect3DDevice8* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool);
};

// The vertices sit in a CPU vector and there is no GL buffer among the fields; Data gives draws a
// plain pointer to them.
class IDirect3DVertexBuffer8 : public IDirect3DResource8 {
public:
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags);
    HRESULT Unlock();
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc);
    const uint8_t* Data() const { return m_Data.data(); }
    UINT Size() const { return static_cast<UINT>(m_Data.size()); }

private:
    friend class IDirect3DDevice8;
    IDirect3DVertexBuffer8(IDirect3DDevice8* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
    ~IDirect3DVertexBuffer8() override;
    std::vector<uint8_t> m_Data;
    DWORD m_FVF;
    bool m_Locked = false;
};

class IDirect3DIndexBuffer8 : public IDirect3DResource8 {
public:
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags);
    HRESULT Unlock();
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc);
    const uint8_t* Data() const { return m_Data.data(); }
    UINT Size() const { return static_cast<UINT>(m_Data.size()); }
    // Tells whether an index takes 16 or 32 bits, which a draw must know to step through Data.
    D3DFORMAT Format() const { return m_Format; }

private:
    friend class IDirect3DDevice8;
    IDirect3DIndexBuffer8(IDirect3DDevice8* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    ~IDirect3DIndexBuffer8() override;
    std::vector<uint8_t> m_Data;
    D3DFORMAT m_Format;
    bool m_Locked = false;
};

// Holds the pipeline state that Set calls change and draws use. Bound textures and buffers are
// plain pointers, hence the Forget calls for objects that go away.
class IDirect3DDevice8 : public D3D8Object {
public:
    HRESULT TestCooperativeLevel();
    UINT GetAvailableTextureMem();
    // Hands out a reference that the caller must Release, as Substitute in the D3DX layer does.
    HRESULT GetDirect3D(IDirect3D8** d3d);
    HRESULT GetDeviceCaps(D3DCAPS8* caps);
    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode);
    // Direct3D 8 wants default-pool resources released before this call; m_LiveDefaultPool keeps
    // their number.
    HRESULT Reset(D3DPRESENT_PARAMETERS* params);
    HRESULT Present(const RECT* source, const RECT* dest, HWND destWindow, const void* dirtyRegion);
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface);

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** texture);
    HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture8** texture);
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer8** buffer);
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer8** buffer);
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples, BOOL lockable,
                               IDirect3DSurface8** surface);
    HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface);
    HRESULT CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT count, IDirect3DSurface8* dest,
                      const POINT* destPoints);
    HRESULT UpdateTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* dest);

    HRESULT SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* depthStencil);
    HRESULT GetRenderTarget(IDirect3DSurface8** renderTarget);
    HRESULT GetDepthStencilSurface(IDirect3DSurface8** surface);

    HRESULT BeginScene();
    HRESULT EndScene();
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil);
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix);
    HRESULT SetViewport(const D3DVIEWPORT8* viewport);
    HRESULT GetViewport(D3DVIEWPORT8* viewport);
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value);
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture);
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture);
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value);
    // In Direct3D 8 a fixed-function vertex layout is selected by passing its FVF code as the
    // handle, so nothing has to be created first.
    HRESULT SetVertexShader(DWORD handle);
    HRESULT GetVertexShader(DWORD* handle);
    HRESULT SetPixelShader(DWORD handle);
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride);
    // The base is added to each index before the vertex is fetched: with base 100, index 3 reads
    // vertex 103.
    HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex);

    // Counts primitives, not vertices: 10 triangles take 30 vertices as a list but 12 as a strip.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount);
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                                 UINT primitiveCount);
    // Reads vertices from the caller's memory instead of the bound stream; stride is the bytes
    // from one vertex to the next.
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data, UINT stride);
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT primitiveCount,
                                   const void* indices, D3DFORMAT indexFormat, const void* data, UINT stride);

    // For our own layer.
    d3d8::Renderer& GetRenderer() { return *m_pRenderer; }
    const D3DPRESENT_PARAMETERS& PresentParameters() const { return m_Params; }
    // No reference is added, in contrast to GetBackBuffer, so the caller must not Release it.
    IDirect3DSurface8* BackBuffer() const { return m_pBackBuffer; }
    IDirect3DSurface8* CurrentTarget() const { return m_pRenderTarget; }
    // A signed step, so that one call serves both creation and destruction. m_Counted in an object
    // records that it is part of the number.
    void CountDefaultPool(int delta);
    // m_Textures holds plain pointers; a texture left there after its deletion would be read by
    // the next draw.
    void ForgetTexture(IDirect3DBaseTexture8* texture);
    // Takes an untyped address so that vertex and index buffers can share the call.
    void ForgetBuffer(const void* buffer);
    void ForgetSurface(IDirect3DSurface8* surface);
    bool InScene() const { return m_InScene; }
    // Changes the flag alone; no resource is released or restored here.
    void SetLost(bool lost) { m_Lost = lost; }
    int LiveDefaultPool() const { return m_LiveDefaultPool; }

private:
    friend class IDirect3D8;
    IDirect3DDevice8(IDirect3D8* d3d, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags);
    ~IDirect3DDevice8() override;
    HRESULT CreateBackBuffer();
    void SetDisplayMode();
    void ResetStates();
    // The common form of the public draw calls: plain pointers, so bound buffers and caller memory
    // look the same, with index32 giving the index width.
    HRESULT Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const uint8_t* vertices, UINT vertexCount, UINT stride,
                 const void* indices, bool index32, UINT indexCount, INT baseVertex);

    IDirect3D8* m_pD3D;
    UINT m_Adapter;
    D3DDEVTYPE m_DevType;
    HWND m_FocusWindow;
    DWORD m_BehaviorFlags;
    D3DPRESENT_PARAMETERS m_Params{};
    std::unique_ptr<d3d8::Renderer> m_pRenderer;
    IDirect3DSurface8* m_pBackBuffer = nullptr;
    IDirect3DSurface8* m_pRenderTarget = nullptr;  // the back buffer unless set
    bool m_InScene = false;
    bool m_Lost = false;
    bool m_ModeSet = false;  // this device put the display in its full-screen mode

    // Indexed by the state's enum value and given no initialiser, so it must be filled before the
    // first read, and a state of D3D_RENDERSTATE_COUNT or more must be refused before indexing.
    DWORD m_RenderStates[D3D_RENDERSTATE_COUNT];
    DWORD m_StageStates[D3D_TEXTURESTAGE_COUNT][D3D_TEXTURESTAGESTATE_COUNT];
    IDirect3DBaseTexture8* m_Textures[D3D_TEXTURESTAGE_COUNT] = {};
    D3DMATRIX m_World, m_View, m_Projection, m_TextureMatrix[D3D_TEXTURESTAGE_COUNT];
    D3DVIEWPORT8 m_Viewport{};
    DWORD m_VertexShader = 0;
    IDirect3DVertexBuffer8* m_pStream = nullptr;
    UINT m_StreamStride = 0;
    IDirect3DIndexBuffer8* m_pIndices = nullptr;
    UINT m_BaseVertexIndex = 0;
    int m_LiveDefaultPool = 0;
    friend class d3d8::Renderer;
};
