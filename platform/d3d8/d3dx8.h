/*
 * Declares the helpers that sit between image data and the device: they turn files in memory into
 * textures, copy and scale pixels between surfaces or raw memory, save a surface, and redirect
 * drawing to a surface. They build on the device's own calls, so a size or format it cannot take
 * is adjusted before a texture is created.
 */
#pragma once
// Our D3DX utility functions: texture files (PNG, JPEG, TGA, BMP, DDS) to
// textures, surface copies with filtering and format conversion, BMP
// saving, render-to-surface and the error-text table.
#include "d3d8/d3d8.h"

// Leaves the choice to the callee: the file's size when loading, 256 when there is no file, a full
// mip chain, or the box filter.
#define D3DX_DEFAULT 0xFFFFFFFFu
// The low 16 bits hold one filter number, not separate flags: LINEAR is 3, which equals NONE |
// POINT. Mask with 0xFFFF and compare for equality.
#define D3DX_FILTER_NONE (1 << 0)
#define D3DX_FILTER_POINT (2 << 0)
#define D3DX_FILTER_LINEAR (3 << 0)
#define D3DX_FILTER_TRIANGLE (4 << 0)
#define D3DX_FILTER_BOX (5 << 0)
// Flags from here on lie above bit 15, which Resample masks off, so they do not change its result.
#define D3DX_FILTER_MIRROR_U (1 << 16)
#define D3DX_FILTER_MIRROR_V (2 << 16)
#define D3DX_FILTER_DITHER (8 << 16)

enum D3DXIMAGE_FILEFORMAT : DWORD {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
    D3DXIFF_PPM = 5,
    D3DXIFF_DIB = 6,
    D3DXIFF_FORCE_DWORD = 0x7fffffff
};

// Describes the file rather than the texture made from it, whose size and format may have been
// adjusted.
typedef struct _D3DXIMAGE_INFO {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
} D3DXIMAGE_INFO;

HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info);
// The pointers are both input and output and may each be null; a null one counts as unspecified
// and gets nothing back.
HRESULT D3DXCheckTextureRequirements(IDirect3DDevice8* device, UINT* width, UINT* height, UINT* mipLevels, DWORD usage,
                                     D3DFORMAT* format, D3DPOOL pool);
HRESULT D3DXCreateTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture);
// The palette arguments of the platform are accepted and ignored (pass null).
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* sourceInfo, void* palette, IDirect3DTexture8** texture);
HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice8* device, const void* data, UINT size,
                                          IDirect3DTexture8** texture);
HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice8* device, const char* path, IDirect3DTexture8** texture);
HRESULT D3DXCreateCubeTextureFromFileInMemory(IDirect3DDevice8* device, const void* data, UINT size,
                                              IDirect3DCubeTexture8** texture);
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface8* dest, const void* destPalette, const RECT* destRect,
                                   IDirect3DSurface8* source, const void* sourcePalette, const RECT* sourceRect,
                                   DWORD filter, D3DCOLOR colorKey);
// Unlike in the surface copy, sourceRect must not be null, because raw memory does not tell its
// size.
HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface8* dest, const void* destPalette, const RECT* destRect,
                                  const void* sourceMemory, D3DFORMAT sourceFormat, UINT sourcePitch,
                                  const void* sourcePalette, const RECT* sourceRect, DWORD filter, D3DCOLOR colorKey);
// Only D3DXIFF_BMP is written (24-bit, alpha dropped, as the platform does).
HRESULT D3DXSaveSurfaceToFileA(const char* path, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface8* surface,
                               const void* palette, const RECT* sourceRect);

typedef struct _D3DXRTS_DESC {
    UINT Width;
    UINT Height;
    D3DFORMAT Format;
    BOOL DepthStencil;
    D3DFORMAT DepthStencilFormat;
} D3DXRTS_DESC;

// Drawing to the surface goes between BeginScene and EndScene, which must be paired so that the
// device gets its earlier target back.
class ID3DXRenderToSurface : public D3D8Object {
public:
    HRESULT GetDevice(IDirect3DDevice8** device);
    HRESULT GetDesc(D3DXRTS_DESC* desc);
    HRESULT BeginScene(IDirect3DSurface8* surface, const D3DVIEWPORT8* viewport);
    HRESULT EndScene();
    // Nothing is done on a lost or reset device; both calls just report success.
    HRESULT OnLostDevice() { return D3D_OK; }
    HRESULT OnResetDevice() { return D3D_OK; }

private:
    friend HRESULT D3DXCreateRenderToSurface(IDirect3DDevice8*, UINT, UINT, D3DFORMAT, BOOL, D3DFORMAT,
                                             ID3DXRenderToSurface**);
    ID3DXRenderToSurface(IDirect3DDevice8* device, const D3DXRTS_DESC& desc);
    ~ID3DXRenderToSurface() override;
    IDirect3DDevice8* m_pDevice;
    D3DXRTS_DESC m_Desc;
    // The device's earlier target and viewport, kept during the redirection. The viewport needs
    // saving too, since Direct3D 8 resets it whenever the render target changes.
    IDirect3DSurface8* m_pSaved = nullptr;
    D3DVIEWPORT8 m_SavedViewport{};
    bool m_OwnScene = false;
    bool m_Active = false;
};
typedef ID3DXRenderToSurface* LPD3DXRENDERTOSURFACE;

HRESULT D3DXCreateRenderToSurface(IDirect3DDevice8* device, UINT width, UINT height, D3DFORMAT format,
                                  BOOL depthStencil, D3DFORMAT depthStencilFormat, ID3DXRenderToSurface** out);

// The name of a result code ("D3DERR_DEVICELOST"), or null when it has none.
const char* DXGetErrorString8A(HRESULT hr);
