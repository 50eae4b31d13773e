/*
 * Turns image files, or a ready texture, into Direct3D textures and reads their pixels back for
 * masks, copies and composed pictures. CreateTexture decodes the file buffer and leaves the
 * surface ready or failed; Release drops the texture, and binding or reading a released surface
 * restores it first. Reading runs from GetReadableLevel through ReadPixels to the mask and pixel
 * getters, while BlendInto locks the texture itself. The surface owns one reference to its
 * texture, and m_Format decides which reads are possible. Cube textures can be bound but not read.
 */
#include "graphics/dx8_surface.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "d3d8/d3dx8.h"
#include "graphics/graphics_util.h"
#include "resman/resman.h"
#include "util/log.h"
#include "vfs/file_faults.h"

// Null when there is no graphics object, which callers must expect during start and shutdown.
IDirect3DDevice8* GetD3DDevice()
{
    Graphics* graphics = Graphics::Instance();
    return graphics ? static_cast<IDirect3DDevice8*>(graphics->GetDevice()) : nullptr;
}

namespace {

// Clearing the lowest set bit leaves zero for a power of two: 64 & 63 is 0, 96 & 95 is 64. Zero
// passes as well, so SquareSide tests for it separately.
bool IsPow2(uint32_t v) { return (v & (v - 1)) == 0; }

bool SquareTexturesOnly(IDirect3DDevice8* device)
{
    D3DCAPS8 caps{};
    // If the capabilities cannot be read, the texture keeps its ordinary shape.
    if (FAILED(device->GetDeviceCaps(&caps))) return false;
    return (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0;
}

// The side of the square texture for a picture whose larger side is given.
// A power of two that fits is kept: halving it would throw away detail the
// device could have shown.
uint32_t SquareSide(uint32_t larger)
{
    // Other sizes go down to the next step, with 32 as the floor: 800 gives 512, 300 gives 256,
    // 200 gives 128 and 20 gives 32, while 16 is a power of two and stays 16.
    if (larger > 512) return 512;
    if (IsPow2(larger) && larger > 0) return larger;
    if (larger > 256) return 256;
    if (larger > 128) return 128;
    if (larger > 64) return 64;
    return 32;
}

// Lowest byte first, whatever the alignment of p: 00 02 00 00 reads as 0x200. The last byte is
// widened before its shift so that a set top bit does not land in the sign of an int.
uint32_t ReadU32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

}  // namespace

Dx8Surface::~Dx8Surface() { DropTexture(); }

// Resetting the pointer lets Release, CreateTexture and the destructor call this in succession
// without releasing the texture twice.
void Dx8Surface::DropTexture()
{
    if (m_pTexture) m_pTexture->Release();
    m_pTexture = nullptr;
}

void Dx8Surface::RegisterFileFormats()
{
    static bool s_Registered = false;
    // The flag makes later calls do nothing, so an extension is registered once per run.
    if (s_Registered) return;
    s_Registered = true;
    for (const char* extension : {"jpg", "tga", "bmp", "dds", "png"})
        res::ResMan::Instance().RegisterExtension(Create, extension);
    LOG_MSG(util::MSG_INIT) << "File formats registered for surface";
}

// Serves as the factory given to the resource manager. The new surface has no texture until
// CreateTexture runs.
res::ResourceFile* Dx8Surface::Create() { return new Dx8Surface; }

// Takes over the caller's reference without adding one, so the caller must not release the texture
// afterwards. The texture must really be A8R8G8B8, because the readers go by m_Format. Memory is
// counted at four bytes a pixel: 64x32 gives 8192.
Dx8Surface* Dx8Surface::CreateFromTexture(IDirect3DTexture8* texture, int32_t width, int32_t height)
{
    Dx8Surface* surface = new Dx8Surface;
    surface->m_pTexture = texture;
    surface->m_Format = D3DFMT_A8R8G8B8;
    surface->m_Width = width;
    surface->m_Height = height;
    surface->m_MemorySize = width * height * 4;
    surface->m_State = STATE_READY;
    return surface;
}

void Dx8Surface::Release()
{
    // A forced surface keeps both its texture and its state, so the base class must not be told of
    // a release either.
    if (m_Forced) return;
    DropTexture();
    Surface::Release();
}

bool Dx8Surface::SetTexture(unsigned stage)
{
    // A released surface is brought back at its first use. A failed one is not tried again, as its
    // state differs.
    if (m_State == STATE_RELEASED) Restore();
    IDirect3DDevice8* device = GetD3DDevice();
    if (!device) return true;
    if (m_State == STATE_READY && m_pTexture)
        device->SetTexture(stage, m_pTexture);
    else
        device->SetTexture(stage, nullptr);
    return true;
}

void Dx8Surface::CreateTexture()
{
    IDirect3DDevice8* device = GetD3DDevice();
    const uint8_t* bytes = m_FileBuffer.GetData();
    const uint32_t size = m_FileBuffer.GetSize();
    const std::string& fileName = m_FileBuffer.GetName();
    // The old texture goes first, so loading again does not leak it, and a failed load leaves none
    // behind.
    DropTexture();
    // Starting from an error sends a missing device or an empty buffer into the failure branch
    // below.
    HRESULT result = D3DERR_INVALIDCALL;
    // The flag is read at offset 112 and takes four bytes, hence the minimum of 116. The size test
    // stands first so that shorter data is not read past its end.
    m_Cube = size >= 116 && bytes[0] == 0x44 && bytes[1] == 0x44 && bytes[2] == 0x53 && bytes[3] == 0x20 &&
             (ReadU32(bytes + 112) & 0x200) != 0;
    if (device && bytes && size > 0) {
        if (m_Cube) {
            IDirect3DCubeTexture8* cube = nullptr;
            result = D3DXCreateCubeTextureFromFileInMemory(device, bytes, size, &cube);
            // The cube path sets neither size nor format, so the readers test m_Cube before
            // treating the texture as a flat one.
            m_pTexture = cube;
        } else {
            IDirect3DTexture8* texture = nullptr;
            D3DXIMAGE_INFO info{};
            // One mip level is made, in the managed pool, whose textures survive a device reset
            // without being loaded again.
            result = D3DXCreateTextureFromFileInMemoryEx(device, bytes, size, D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                                         D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_POINT,
                                                         D3DX_FILTER_NONE, 0, &info, nullptr, &texture);
            if (SUCCEEDED(result)) {
                // These figures describe the picture in the file; the texture D3DX made for it can
                // have other dimensions.
                m_Width = static_cast<int32_t>(info.Width);
                m_Height = static_cast<int32_t>(info.Height);
                m_Format = info.Format;
                // The first load was needed to learn the picture's size. On a square-only device
                // its texture is given up and the bytes are decoded again: a 640x200 picture
                // becomes 512x512, and the surface then reports 512 for both sides.
                if (SquareTexturesOnly(device)) {
                    texture->Release();
                    texture = nullptr;
                    const uint32_t side = SquareSide(std::max(info.Width, info.Height));
                    LOG_MSG(util::MSG_WARNING) << "Clamping texture size for texture " << m_Name;
                    result = D3DXCreateTextureFromFileInMemoryEx(device, bytes, size, side, side, 1, 0,
                                                                 D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_POINT,
                                                                 D3DX_FILTER_NONE, 0, &info, nullptr, &texture);
                    m_Width = m_Height = static_cast<int32_t>(side);
                    if (SUCCEEDED(result)) m_Format = info.Format;
                }
                // Tested again because the second load may have failed, in which case there is no
                // texture to query.
                if (SUCCEEDED(result)) {
                    // The figure of the texture actually kept, so the memory
                    // report matches what the device holds.
                    D3DSURFACE_DESC desc{};
                    if (SUCCEEDED(texture->GetLevelDesc(0, &desc))) m_MemorySize = static_cast<int32_t>(desc.Size);
                    if (!IsPow2(static_cast<uint32_t>(m_Width)) || !IsPow2(static_cast<uint32_t>(m_Height)))
                        LOG_MSG(util::MSG_ERROR) << "Texture " << fileName << " is " << m_Width << "x" << m_Height
                                                 << ". Only pow2 textures will run correctly on some hardware.";
                }
            }
            m_pTexture = texture;
        }
    }
    // Both paths and the untried case meet here. The failed state makes SetTexture bind nothing
    // instead of restoring the surface at each draw.
    if (FAILED(result) || !m_pTexture) {
        DropTexture();
        m_State = STATE_FAILED;
        const char* text = DXGetErrorString8A(result);
        LOG_MSG(util::MSG_LOAD) << (text ? text : "Unknown error");
        LOG_MSG(util::MSG_LOAD) << "Failed to loaded texture " << fileName;
        // Bytes a device could not make a picture of: the file is no image
        // the game reads. Without a device nothing was tried.
        if (device && bytes && size > 0)
            vfs::ReportFileFault(fileName, "did not load: it is no image the game can read",
                                 "the game draws nothing in its place");
        return;
    }
    m_State = STATE_READY;
    LOG_MSG(util::MSG_LOAD) << "Loaded texture " << fileName;
}

void Dx8Surface::GetMemoryUsage(uint32_t& total, uint32_t& compressed, uint32_t& uncompressed, uint32_t& other)
{
    // Zeroed first, so the early returns report no memory. The size later goes to either
    // compressed or uncompressed, and the total equals their sum.
    total = compressed = uncompressed = other = 0;
    if (!m_pTexture || m_Cube) return;
    D3DSURFACE_DESC desc{};
    if (FAILED(static_cast<IDirect3DTexture8*>(m_pTexture)->GetLevelDesc(0, &desc))) return;
    const uint32_t format = static_cast<uint32_t>(desc.Format);
    // Read into locals before the out-parameters are written: written from
    // desc directly, GCC 12 at -O3 warns of a dangling pointer to desc, a
    // false alarm (the texture keeps no pointer to it).
    const uint32_t size = desc.Size;
    // One range test takes in DXT1 to DXT5, including the DXT2 to DXT4 formats between them.
    const bool dxt = format >= static_cast<uint32_t>(D3DFMT_DXT1) && format <= static_cast<uint32_t>(D3DFMT_DXT5);
    compressed = dxt ? size : 0;
    uncompressed = dxt ? 0 : size;
    total = size;
}

// Gives a lockable surface of 32-bit pixels that the caller must release, or null. Plain formats
// hand out the texture's own level; compressed ones are decoded into a separate copy, so writing
// to the result would not reliably change the texture.
IDirect3DSurface8* Dx8Surface::GetReadableLevel(bool alphaOnly)
{
    if (m_State == STATE_RELEASED) Restore();
    if (!m_pTexture || m_Cube) return nullptr;
    IDirect3DTexture8* texture = static_cast<IDirect3DTexture8*>(m_pTexture);
    // An alpha read needs a format with real alpha. X8R8G8B8 has none and DXT1 has at most one
    // bit, so both serve colour reads alone.
    const bool plain = alphaOnly ? m_Format == D3DFMT_A8R8G8B8
                                 : (m_Format == D3DFMT_A8R8G8B8 || m_Format == D3DFMT_X8R8G8B8);
    const bool compressed = alphaOnly ? m_Format == D3DFMT_DXT5
                                      : (m_Format == D3DFMT_DXT1 || m_Format == D3DFMT_DXT5);
    IDirect3DSurface8* level = nullptr;
    if (!plain && !compressed) return nullptr;
    if (FAILED(texture->GetSurfaceLevel(0, &level))) return nullptr;
    if (plain) return level;
    IDirect3DDevice8* device = GetD3DDevice();
    D3DSURFACE_DESC desc{};
    IDirect3DSurface8* copy = nullptr;
    if (!device || FAILED(level->GetDesc(&desc)) ||
        FAILED(device->CreateImageSurface(desc.Width, desc.Height, D3DFMT_A8R8G8B8, &copy))) {
        level->Release();
        return nullptr;
    }
    const HRESULT loaded = D3DXLoadSurfaceFromSurface(copy, nullptr, nullptr, level, nullptr, nullptr,
                                                      D3DX_FILTER_NONE, 0);
    // The copy no longer depends on the level, so it is released before the result is examined,
    // covering both outcomes.
    level->Release();
    if (FAILED(loaded)) {
        copy->Release();
        return nullptr;
    }
    return copy;
}

// Produces tightly packed rows, free of the surface's pitch. On false the outputs must not be
// used.
bool Dx8Surface::ReadPixels(bool alphaOnly, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height)
{
    IDirect3DSurface8* level = GetReadableLevel(alphaOnly);
    if (!level) return false;
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (FAILED(level->GetDesc(&desc)) || FAILED(level->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        level->Release();
        return false;
    }
    // The result has the size the surface reports, so callers can index by it even where the
    // stored level is smaller.
    width = m_Width;
    height = m_Height;
    pixels.assign(static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)), 0);
    // A level smaller than the picture (a device with a small maximum
    // texture size) is read as far as it goes; the rest stays zero.
    const int32_t rows = std::min<int32_t>(height, static_cast<int32_t>(desc.Height));
    // For a picture 1024 wide with a level 256 wide, 256 pixels are copied to the start of each
    // row and the other 768 stay zero.
    const int32_t columns = std::min<int32_t>(width, static_cast<int32_t>(desc.Width));
    const uint8_t* bits = static_cast<const uint8_t*>(locked.pBits);
    for (int32_t r = 0; r < rows; ++r)
        std::memcpy(&pixels[static_cast<size_t>(r) * width], bits + static_cast<size_t>(r) * locked.Pitch,
                    static_cast<size_t>(columns) * 4);
    const bool unlocked = SUCCEEDED(level->UnlockRect());
    level->Release();
    // A failed unlock discards an alpha read but not a colour read; the pixels have been copied by
    // then.
    return unlocked || !alphaOnly;
}

// The caller owns the mask. Alpha is the top byte of a pixel, so 0x80FF0000 gives 128. Null means
// the format has no usable alpha or the read failed.
AlphaMask* Dx8Surface::GetAlphaMask()
{
    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;
    if (!ReadPixels(true, pixels, width, height)) return nullptr;
    AlphaMask* mask = new AlphaMask;
    mask->Width = width;
    mask->Height = height;
    mask->data.resize(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) mask->data[i] = static_cast<uint8_t>(pixels[i] >> 24);
    return mask;
}

uint32_t* Dx8Surface::GetPixels32()
{
    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;
    if (!ReadPixels(false, pixels, width, height)) return nullptr;
    // The caller must free this with delete[]. The one extra element lies after the pixels and is
    // left unset.
    uint32_t* out = new uint32_t[pixels.size() + 1];
    std::copy(pixels.begin(), pixels.end(), out);
    return out;
}

// Four floats per pixel, lowest byte first, so blue, green, red, alpha. They keep the 0 to 255
// range: 0xFF102030 becomes 48, 32, 16, 255. The caller frees the array with delete[].
float* Dx8Surface::GetPixelsFloat()
{
    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;
    if (!ReadPixels(false, pixels, width, height)) return nullptr;
    float* out = new float[pixels.size() * 4 + 1];
    for (size_t i = 0; i < pixels.size(); ++i) {
        out[i * 4 + 0] = static_cast<float>(pixels[i] & 255u);
        out[i * 4 + 1] = static_cast<float>((pixels[i] >> 8) & 255u);
        out[i * 4 + 2] = static_cast<float>((pixels[i] >> 16) & 255u);
        out[i * 4 + 3] = static_cast<float>(pixels[i] >> 24);
    }
    return out;
}

// Draws this picture at x, y over 32-bit pixels the caller has already locked. The destination's
// pitch is in bytes and may exceed width * 4. A surface of another format leaves the destination
// untouched.
void Dx8Surface::BlendInto(uint8_t* rows, uint32_t pitch, int32_t width, int32_t height, int32_t x, int32_t y)
{
    if (m_Format != D3DFMT_A8R8G8B8 || !m_pTexture || m_Cube) return;
    IDirect3DSurface8* level = nullptr;
    if (FAILED(static_cast<IDirect3DTexture8*>(m_pTexture)->GetSurfaceLevel(0, &level))) return;
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (FAILED(level->GetDesc(&desc)) || FAILED(level->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        level->Release();
        return;
    }
    const int32_t sourceRows = std::min<int32_t>(m_Height, static_cast<int32_t>(desc.Height));
    const int32_t sourceColumns = std::min<int32_t>(m_Width, static_cast<int32_t>(desc.Width));
    const uint8_t* source = static_cast<const uint8_t*>(locked.pBits);
    for (int32_t r = 0; r < sourceRows; ++r) {
        const int32_t dy = y + r;
        // Clipping is per row and per pixel, so a picture may hang over any edge: at y = -5 its
        // first five rows are skipped and the sixth lands on row 0.
        if (dy < 0 || dy >= height) continue;
        const uint32_t* from = reinterpret_cast<const uint32_t*>(source + static_cast<size_t>(r) * locked.Pitch);
        uint32_t* to = reinterpret_cast<uint32_t*>(rows + static_cast<size_t>(dy) * pitch);
        for (int32_t c = 0; c < sourceColumns; ++c) {
            const int32_t dx = x + c;
            if (dx < 0 || dx >= width) continue;
            const uint32_t s = from[c];
            const uint32_t d = to[dx];
            // Integer blending over 255 keeps full-intensity colours and alpha
            // exact: an opaque 255 stays 255 instead of dropping to 254.
            const uint32_t a = ColorAlpha(s);
            // Adding 127 rounds to the nearest value. Source 200 at alpha 128 over 100 gives
            // (25600 + 12700 + 127) / 255 = 150, and alpha 0 returns the destination unchanged.
            auto mix = [a](uint32_t sc, uint32_t dc) { return (sc * a + dc * (255u - a) + 127u) / 255u; };
            // The larger alpha is kept, so laying a faint part over an opaque one does not make
            // the result more transparent.
            to[dx] = PackColorARGB(mix(ColorRed(s), ColorRed(d)), mix(ColorGreen(s), ColorGreen(d)),
                                   mix(ColorBlue(s), ColorBlue(d)), std::max(a, ColorAlpha(d)));
        }
    }
    level->UnlockRect();
    level->Release();
}
