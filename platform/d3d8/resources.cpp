/*
 * Implements the reference-counted resources of a Direct3D 8 device: surfaces, 2D and cube
 * textures, and vertex and index buffers. Textures and buffers keep their bytes in system memory,
 * and locks hand out pointers into it; a written texture level is marked dirty and goes to GL when
 * the renderer next uses the texture. Back buffers and render targets live in GL, so locking one
 * copies its pixels out and unlocking writes them back. A texture's level surfaces share its
 * reference count and lifetime. Code here that binds framebuffers then invalidates the renderer's
 * cached state, so that the next draw sets its own again.
 */
#include <algorithm>
#include <cstring>

#include "d3d8/internal.h"
#include "d3d8/testing.h"
#include "d3d8/debug_line.h"

// ---- reference counting ----

ULONG D3D8Object::AddRef() { return OnAddRef(); }
// AddRef and Release go through the On... pair so that surfaces can supply their own counting and
// pass references on to the texture that contains them.
ULONG D3D8Object::Release() { return OnRelease(); }
ULONG D3D8Object::OnAddRef() { return ++m_RefCount; }
ULONG D3D8Object::OnRelease()
{
    // An extra release at zero returns 0 instead of wrapping the unsigned count.
    if (m_RefCount == 0) return 0;
    const ULONG left = --m_RefCount;
    if (left == 0) delete this;
    // The count is returned from a local copy because the object may already be deleted.
    return left;
}

// ---- resources ----

IDirect3DResource8::IDirect3DResource8(IDirect3DDevice8* device, D3DRESOURCETYPE type, D3DPOOL pool, DWORD usage)
    : m_pDevice(device), m_Type(type), m_Pool(pool), m_Usage(usage)
{
    // Each resource keeps its device alive. Default-pool resources are also counted on the device,
    // and m_Counted remembers this for the destructor.
    m_pDevice->AddRef();
    if (pool == D3DPOOL_DEFAULT) {
        m_Counted = true;
        m_pDevice->CountDefaultPool(1);
    }
}

IDirect3DResource8::~IDirect3DResource8()
{
    // The count is corrected before the release, since dropping the reference may destroy the
    // device. Derived destructors run before this one and can still use the device.
    if (m_Counted) m_pDevice->CountDefaultPool(-1);
    m_pDevice->Release();
}

HRESULT IDirect3DResource8::GetDevice(IDirect3DDevice8** device)
{
    if (!device) return D3DERR_INVALIDCALL;
    // The caller receives a reference of its own and has to release it.
    m_pDevice->AddRef();
    *device = m_pDevice;
    return D3D_OK;
}

// ---- surfaces ----

IDirect3DSurface8::IDirect3DSurface8(IDirect3DDevice8* device, Kind kind, UINT width, UINT height, D3DFORMAT format,
                                     D3DPOOL pool, DWORD usage)
    : m_pDevice(device), m_Kind(kind), m_Width(width), m_Height(height), m_Format(format), m_Pool(pool), m_Usage(usage)
{
    // Only memory surfaces own pixel storage, which starts zeroed. The other kinds get their
    // pixels from a texture or from GL.
    if (kind == KIND_MEMORY) m_Memory.assign(d3d8::LevelBytes(format, width, height), 0);
    // Texture levels take no device reference because their texture already holds one, and back
    // buffers take none either. The destructor makes the matching distinctions; the two must
    // change together, or the device's count drifts.
    if (kind != KIND_TEXTURE_LEVEL && kind != KIND_BACK_BUFFER) {
        m_pDevice->AddRef();
        if (kind == KIND_RENDER_TARGET) {
            m_Counted = true;
            m_pDevice->CountDefaultPool(1);
        }
    }
}

IDirect3DSurface8::~IDirect3DSurface8()
{
    if (m_Kind == KIND_TEXTURE_LEVEL) return;  // GL objects belong to the texture
    // The device drops its pointer to this surface before the GL objects go. Its reference is
    // released last, as every step before needs the device.
    m_pDevice->ForgetSurface(this);
    if (m_Framebuffer) d3d8::gl.DeleteFramebuffers(1, &m_Framebuffer);
    if (m_Renderbuffer) d3d8::gl.DeleteRenderbuffers(1, &m_Renderbuffer);
    if (m_DepthStencil) d3d8::gl.DeleteRenderbuffers(1, &m_DepthStencil);
    if (m_Counted) m_pDevice->CountDefaultPool(-1);
    if (m_Kind != KIND_BACK_BUFFER) m_pDevice->Release();
}

// A reference to a texture level is a reference to the whole texture, so a program may release the
// texture and keep using the level. The number returned is then the texture's count.
ULONG IDirect3DSurface8::OnAddRef()
{
    if (m_pContainer) return m_pContainer->AddRef();
    return D3D8Object::OnAddRef();
}

ULONG IDirect3DSurface8::OnRelease()
{
    if (m_pContainer) return m_pContainer->Release();
    return D3D8Object::OnRelease();
}

HRESULT IDirect3DSurface8::GetDevice(IDirect3DDevice8** device)
{
    if (!device) return D3DERR_INVALIDCALL;
    m_pDevice->AddRef();
    *device = m_pDevice;
    return D3D_OK;
}

HRESULT IDirect3DSurface8::GetDesc(D3DSURFACE_DESC* desc)
{
    if (!desc) return D3DERR_INVALIDCALL;
    desc->Format = m_Format;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = m_Usage;
    desc->Pool = m_Pool;
    desc->Size = d3d8::LevelBytes(m_Format, m_Width, m_Height);
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->Width = m_Width;
    desc->Height = m_Height;
    return D3D_OK;
}

// Returns the surface's bytes in system memory, or null for kinds whose pixels live in GL; those
// go through ReadARGB and WriteARGB instead.
uint8_t* IDirect3DSurface8::Bits()
{
    if (m_Kind == KIND_MEMORY) return m_Memory.data();
    if (m_Kind == KIND_TEXTURE_LEVEL) return m_pContainer->LevelBits(m_Face, m_Level);
    return nullptr;
}

UINT IDirect3DSurface8::Pitch() const { return d3d8::RowPitch(m_Format, m_Width); }

// Returns the GL framebuffer to draw into, creating it on first use. Texture levels ask their
// texture for it, and memory surfaces give 0. Creation invalidates the renderer, so callers must
// fetch the handle before they rely on cached state.
unsigned IDirect3DSurface8::RenderTargetHandle()
{
    using d3d8::gl;
    if (m_Kind == KIND_TEXTURE_LEVEL) return m_pContainer->Framebuffer(m_Face, m_Level);
    if (m_Kind == KIND_MEMORY) return 0;
    if (!m_Framebuffer) {
        // A8R8G8B8 keeps its alpha and R5G6B5 its 16 bits; other formats get RGB8 storage, which
        // has no alpha.
        GLenum internal = m_Format == D3DFMT_A8R8G8B8 ? GL_RGBA8 : m_Format == D3DFMT_R5G6B5 ? GL_RGB565 : GL_RGB8;
        gl.GenRenderbuffers(1, &m_Renderbuffer);
        gl.BindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffer);
        gl.RenderbufferStorage(GL_RENDERBUFFER, internal, m_Width, m_Height);
        // Depth and stencil are created along with the colour buffer in the same size, as the
        // attachments of one framebuffer.
        gl.GenRenderbuffers(1, &m_DepthStencil);
        gl.BindRenderbuffer(GL_RENDERBUFFER, m_DepthStencil);
        gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, m_Width, m_Height);
        gl.GenFramebuffers(1, &m_Framebuffer);
        gl.BindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Renderbuffer);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_DepthStencil);
        if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            ::d3d8::DebugLine(::d3d8::DEBUG_ERROR) << "Incomplete framebuffer for a " << m_Width << "x" << m_Height
                                     << " render target";
        // The binds above replaced the framebuffer that the renderer believes is current.
        m_pDevice->GetRenderer().InvalidateAll();
    }
    return m_Framebuffer;
}

namespace {
// Reads the pixels of a framebuffer as ARGB words, rows from the top (our
// framebuffers keep row 0 at the top).
void ReadFramebuffer(unsigned fbo, UINT w, UINT h, uint32_t* out)
{
    using d3d8::gl;
    // Only the read binding changes here, and restoring it is left to the caller: ReadARGB
    // invalidates the renderer after this call.
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    // This format and type pair packs each pixel as 0xAARRGGBB whatever the byte order, so opaque
    // blue reads as 0xFF0000FF. With four bytes a pixel, rows need no padding under GL's default
    // alignment.
    gl.ReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out);
}

// Replaces the pixels of a framebuffer from ARGB words whose first row is the top one. It changes
// a good deal of GL state and therefore invalidates the renderer at its end.
void WriteFramebuffer(IDirect3DDevice8* device, unsigned fbo, UINT w, UINT h, const uint32_t* in)
{
    using d3d8::gl;
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    // DrawPixels sends its pixels through the same per-fragment steps as drawing. Blending, the
    // tests, the scissor box or a colour mask left over from a draw would alter or drop some of
    // them.
    gl.Disable(GL_BLEND);
    gl.Disable(GL_ALPHA_TEST);
    gl.Disable(GL_STENCIL_TEST);
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_SCISSOR_TEST);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // WindowPos sets the raster position in window pixels, untouched by the matrices and the
    // viewport. Position 0, 0 is the start of the top row here.
    gl.WindowPos2i(0, 0);
    gl.DrawPixels(w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, in);
    device->GetRenderer().InvalidateAll();
}
}  // namespace

// Fills the output with one ARGB word per pixel, read from GL or decoded from memory according to
// the kind of surface. The output is resized and zeroed first, whatever it held.
bool IDirect3DSurface8::ReadARGB(std::vector<uint32_t>& out)
{
    out.assign(static_cast<size_t>(m_Width) * m_Height, 0);
    if (m_Kind == KIND_BACK_BUFFER || m_Kind == KIND_RENDER_TARGET) {
        ReadFramebuffer(RenderTargetHandle(), m_Width, m_Height, out.data());
        m_pDevice->GetRenderer().InvalidateAll();
        // Formats other than A8R8G8B8 are reported as opaque: 0x00123456 becomes 0xFF123456.
        if (m_Format != D3DFMT_A8R8G8B8)
            for (uint32_t& p : out) p |= 0xFF000000u;
        return true;
    }
    // Drawing into a render-target texture changes only the GL side, so its system-memory copy is
    // refreshed before it is decoded.
    if (m_Kind == KIND_TEXTURE_LEVEL && m_pContainer->IsRenderTarget()) m_pContainer->Download(m_Face, m_Level);
    return d3d8::DecodeImage(m_Format, m_Width, m_Height, Bits(), Pitch(), out.data());
}

// The counterpart of ReadARGB. Fewer pixels than the surface holds are refused before anything is
// written; surplus ones are ignored.
bool IDirect3DSurface8::WriteARGB(const std::vector<uint32_t>& pixels)
{
    if (pixels.size() < static_cast<size_t>(m_Width) * m_Height) return false;
    if (m_Kind == KIND_BACK_BUFFER || m_Kind == KIND_RENDER_TARGET) {
        WriteFramebuffer(m_pDevice, RenderTargetHandle(), m_Width, m_Height, pixels.data());
        return true;
    }
    if (!d3d8::EncodeImage(m_Format, m_Width, m_Height, pixels.data(), Bits(), Pitch())) return false;
    if (m_Kind == KIND_TEXTURE_LEVEL) {
        // Upload skips render-target textures, so their new pixels must be drawn into the
        // framebuffer at once. Other textures are marked and go up with the next draw that uses
        // them.
        if (m_pContainer->IsRenderTarget()) {
            WriteFramebuffer(m_pDevice, m_pContainer->Framebuffer(m_Face, m_Level), m_Width, m_Height, pixels.data());
        } else {
            m_pContainer->MarkDirty(m_Face, m_Level);
        }
    }
    return true;
}

// Gives the caller a pointer to the surface's pixels in its own format. A second lock before the
// unlock is refused. The lock is counted in the statistics even when it fails.
HRESULT IDirect3DSurface8::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    d3d8::Stats().locks++;
    if (!locked || m_Locked) return D3DERR_INVALIDCALL;
    if (d3d8::ShouldFail(d3d8::FAIL_LOCK)) return D3DERR_INVALIDCALL;
    // The texture tracks locks for each of its levels, so m_Locked stays unused for this kind.
    // LockLevel neither counts the lock nor tests for a forced failure, so neither happens twice.
    if (m_Kind == KIND_TEXTURE_LEVEL) return m_pContainer->LockLevel(m_Face, m_Level, locked, rect, flags);
    RECT r = {0, 0, static_cast<LONG>(m_Width), static_cast<LONG>(m_Height)};
    if (rect) {
        // The rectangle has to lie inside the surface and contain at least one pixel; right and
        // bottom are exclusive.
        if (rect->left < 0 || rect->top < 0 || rect->right > r.right || rect->bottom > r.bottom ||
            rect->left >= rect->right || rect->top >= rect->bottom)
            return D3DERR_INVALIDCALL;
        r = *rect;
    }
    uint8_t* base;
    UINT pitch = Pitch();
    if (m_Kind == KIND_MEMORY) {
        base = m_Memory.data();
    } else {
        // The whole surface is read and converted to its own format, even when only a rectangle is
        // locked. UnlockRect writes the whole surface back, so the pixels outside the rectangle
        // must be right too.
        std::vector<uint32_t> argb;
        ReadARGB(argb);
        m_LockScratch.assign(d3d8::LevelBytes(m_Format, m_Width, m_Height), 0);
        d3d8::EncodeImage(m_Format, m_Width, m_Height, argb.data(), m_LockScratch.data(), pitch);
        base = m_LockScratch.data();
    }
    const bool compressed = d3d8::IsCompressed(m_Format);
    d3d8::FormatInfo f;
    d3d8::GetFormatInfo(m_Format, &f);
    // Compressed formats are addressed in blocks of 4x4 pixels, so a top of 8 is block row 2. For
    // an uncompressed format of 4 bytes a pixel with a pitch of 256, left 10 and top 2 give an
    // offset of 2 * 256 + 40 = 552.
    const UINT row = compressed ? r.top / 4 : r.top;
    const UINT col = compressed ? (r.left / 4) * f.blockBytes : r.left * f.bytesPerPixel;
    locked->pBits = base + row * pitch + col;
    locked->Pitch = static_cast<INT>(pitch);
    m_Locked = true;
    // Remembered until the unlock, which then skips writing back pixels that the caller promised
    // not to change.
    m_LockReadOnly = (flags & D3DLOCK_READONLY) != 0;
    return D3D_OK;
}

HRESULT IDirect3DSurface8::UnlockRect()
{
    if (m_Kind == KIND_TEXTURE_LEVEL) return m_pContainer->UnlockLevel(m_Face, m_Level);
    if (!m_Locked) return D3DERR_INVALIDCALL;
    m_Locked = false;
    // Memory surfaces were changed in place and need no step here. The others have their scratch
    // copy decoded and drawn back into the framebuffer.
    if ((m_Kind == KIND_BACK_BUFFER || m_Kind == KIND_RENDER_TARGET) && !m_LockReadOnly) {
        std::vector<uint32_t> argb(static_cast<size_t>(m_Width) * m_Height);
        d3d8::DecodeImage(m_Format, m_Width, m_Height, m_LockScratch.data(), Pitch(), argb.data());
        WriteFramebuffer(m_pDevice, RenderTargetHandle(), m_Width, m_Height, argb.data());
    }
    // Pointers from the lock must not be used after this, as the scratch copy is emptied.
    m_LockScratch.clear();
    return D3D_OK;
}

// ---- textures ----

namespace {
// Counts the levels of a full mipmap chain down to 1x1, halving each side and stopping it at 1. A
// 256x64 texture takes eight halvings, so it has 9 levels.
UINT MaxLevels(UINT w, UINT h)
{
    UINT n = 1;
    while (w > 1 || h > 1) {
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
        ++n;
    }
    return n;
}
}  // namespace

IDirect3DBaseTexture8::IDirect3DBaseTexture8(IDirect3DDevice8* device, D3DRESOURCETYPE type, UINT width, UINT height,
                                             UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : IDirect3DResource8(device, type, pool, usage), m_Format(format), m_Width(width), m_Height(height)
{
    const UINT most = MaxLevels(width, height);
    // Zero asks for the full chain, and a larger request is cut to it: 20 levels for a 256x64
    // texture become 9. Render targets get a single level whatever was asked.
    m_Levels = (levels == 0 || levels > most) ? most : levels;
    if (usage & D3DUSAGE_RENDERTARGET) m_Levels = 1;
    m_Faces = type == D3DRTYPE_CUBETEXTURE ? 6 : 1;
}

// Second half of construction, kept apart so that an unknown format can be reported by returning
// false. It has to succeed before the texture is used, because the per-level arrays and the GL
// texture are made here.
bool IDirect3DBaseTexture8::Init()
{
    using d3d8::gl;
    d3d8::FormatInfo f;
    if (!d3d8::GetFormatInfo(m_Format, &f)) return false;
    // All per-level arrays share one layout, face * m_Levels + level. In a cube texture with 3
    // levels, face 2 level 1 is entry 7.
    const size_t count = static_cast<size_t>(m_Faces) * m_Levels;
    m_Bits.resize(count);
    // Levels start dirty because GL has no storage for them until Upload sends them.
    m_Dirty.assign(count, true);
    m_LockedLevels.assign(count, false);
    m_Framebuffers.assign(count, 0);
    for (UINT face = 0; face < m_Faces; ++face) {
        for (UINT level = 0; level < m_Levels; ++level) {
            m_Bits[face * m_Levels + level].assign(d3d8::LevelBytes(m_Format, Width(level), Height(level)), 0);
            // Each level gets its surface up front, so asking for the same level twice returns the
            // same object. The container pointer makes its references count on this texture.
            IDirect3DSurface8* s = new IDirect3DSurface8(m_pDevice, IDirect3DSurface8::KIND_TEXTURE_LEVEL, Width(level),
                                                         Height(level), m_Format, m_Pool, m_Usage);
            s->m_pContainer = this;
            s->m_Face = face;
            s->m_Level = level;
            m_Surfaces.push_back(s);
        }
    }
    gl.GenTextures(1, &m_GLTexture);
    const GLenum target = IsCube() ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(target, m_GLTexture);
    // GL expects a full mipmap chain by default. Without this limit a texture with fewer levels
    // would be incomplete under mipmap filters.
    gl.TexParameteri(target, GL_TEXTURE_MAX_LEVEL, m_Levels - 1);
    // The bind above took the place of the first stage's texture on unit 0, so the stages have to
    // be applied again.
    m_pDevice->GetRenderer().StageChanged(0);
    if (IsRenderTarget()) {
        // Render targets live in GL; give them storage now and keep the
        // CPU copy for read-back only.
        for (UINT face = 0; face < m_Faces; ++face) {
            const GLenum t = IsCube() ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
            gl.TexImage2D(t, 0, f.glInternal, m_Width, m_Height, 0, f.glFormat ? f.glFormat : GL_BGRA,
                          f.glType ? f.glType : GL_UNSIGNED_BYTE, nullptr);
        }
        // Storage now exists in GL, and the zeroed system copy must not count as newer than what
        // gets drawn.
        m_Dirty.assign(count, false);
        m_AnyDirty = false;
    }
    return true;
}

// Also works when Init returned early, as the handles are then zero and the lists empty.
IDirect3DBaseTexture8::~IDirect3DBaseTexture8()
{
    using d3d8::gl;
    // The device must drop its pointers first, so that no later draw reaches a texture being
    // destroyed.
    m_pDevice->ForgetTexture(this);
    for (unsigned& fbo : m_Framebuffers)
        if (fbo) gl.DeleteFramebuffers(1, &fbo);
    if (m_GLTexture) gl.DeleteTextures(1, &m_GLTexture);
    for (IDirect3DSurface8* s : m_Surfaces) {
        // The surfaces are deleted directly and not released: a release would be passed to this
        // texture, which is already going away.
        s->m_pContainer = nullptr;
        delete s;
    }
}

// Each level halves the size but no side falls below 1: level 7 of a 256x64 texture is 2x1.
UINT IDirect3DBaseTexture8::Width(UINT level) const { return std::max(1u, m_Width >> level); }
UINT IDirect3DBaseTexture8::Height(UINT level) const { return std::max(1u, m_Height >> level); }

// Adds no reference, so methods that hand the surface to a program must call AddRef themselves.
// Null for a face or level out of range becomes their error result.
IDirect3DSurface8* IDirect3DBaseTexture8::LevelSurface(UINT face, UINT level)
{
    if (face >= m_Faces || level >= m_Levels) return nullptr;
    return m_Surfaces[face * m_Levels + level];
}

uint8_t* IDirect3DBaseTexture8::LevelBits(UINT face, UINT level)
{
    if (face >= m_Faces || level >= m_Levels) return nullptr;
    return m_Bits[face * m_Levels + level].data();
}

UINT IDirect3DBaseTexture8::LevelPitch(UINT level) const { return d3d8::RowPitch(m_Format, Width(level)); }
UINT IDirect3DBaseTexture8::LevelSize(UINT level) const
{
    return d3d8::LevelBytes(m_Format, Width(level), Height(level));
}

// Sets the level's own flag and the summary flag together. Upload tests the summary first and
// would miss a level marked without it.
void IDirect3DBaseTexture8::MarkDirty(UINT face, UINT level)
{
    if (face < m_Faces && level < m_Levels) {
        m_Dirty[face * m_Levels + level] = true;
        m_AnyDirty = true;
    }
}

// Sends the dirty levels to GL and clears their flags. It binds the texture on whatever unit is
// active, so the caller has to select the unit beforehand or restore the bindings later.
void IDirect3DBaseTexture8::Upload()
{
    using d3d8::gl;
    // For render targets GL holds the newest pixels, and an upload would overwrite them with the
    // system copy.
    if (IsRenderTarget() || !m_AnyDirty) return;
    m_AnyDirty = false;
    d3d8::FormatInfo f;
    d3d8::GetFormatInfo(m_Format, &f);
    const GLenum bindTarget = IsCube() ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    gl.BindTexture(bindTarget, m_GLTexture);
    for (UINT face = 0; face < m_Faces; ++face) {
        const GLenum t = IsCube() ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
        for (UINT level = 0; level < m_Levels; ++level) {
            const size_t i = face * m_Levels + level;
            if (!m_Dirty[i]) continue;
            m_Dirty[i] = false;
            // A nonzero block size marks a compressed format, which GL takes through a separate
            // call that needs the size in bytes.
            if (f.blockBytes) {
                gl.CompressedTexImage2D(t, level, f.glInternal, Width(level), Height(level), 0,
                                        static_cast<GLsizei>(m_Bits[i].size()), m_Bits[i].data());
            } else {
                gl.TexImage2D(t, level, f.glInternal, Width(level), Height(level), 0, f.glFormat, f.glType,
                              m_Bits[i].data());
            }
        }
    }
}

// Copies a level from GL into system memory by way of ARGB words, encoded back into the texture's
// format. Nothing is marked dirty, because afterwards both sides agree.
bool IDirect3DBaseTexture8::Download(UINT face, UINT level)
{
    using d3d8::gl;
    if (face >= m_Faces || level >= m_Levels) return false;
    std::vector<uint32_t> argb(static_cast<size_t>(Width(level)) * Height(level));
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, Framebuffer(face, level));
    gl.ReadPixels(0, 0, Width(level), Height(level), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb.data());
    m_pDevice->GetRenderer().InvalidateAll();
    return d3d8::EncodeImage(m_Format, Width(level), Height(level), argb.data(), LevelBits(face, level),
                             LevelPitch(level));
}

// Returns the framebuffer that draws into one level, creating it on first use and keeping it until
// the texture is destroyed. A face or level out of range gives 0.
unsigned IDirect3DBaseTexture8::Framebuffer(UINT face, UINT level)
{
    using d3d8::gl;
    if (face >= m_Faces || level >= m_Levels) return 0;
    unsigned& fbo = m_Framebuffers[face * m_Levels + level];
    if (!fbo) {
        // The attached level needs storage in GL, or the framebuffer would be incomplete. Render
        // targets got theirs in Init, and Upload returns at once for them.
        Upload();
        gl.GenFramebuffers(1, &fbo);
        gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
        const GLenum t = IsCube() ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, t, m_GLTexture, level);
        if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            ::d3d8::DebugLine(::d3d8::DEBUG_ERROR) << "Incomplete framebuffer for a texture level";
        m_pDevice->GetRenderer().InvalidateAll();
    }
    return fbo;
}

// Hands out a pointer straight into the system copy of a level, with no scratch copy in between.
// Different levels may be locked at the same time, but each only once until its unlock.
HRESULT IDirect3DBaseTexture8::LockLevel(UINT face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    if (!locked || face >= m_Faces || level >= m_Levels) return D3DERR_INVALIDCALL;
    const size_t i = face * m_Levels + level;
    if (m_LockedLevels[i]) return D3DERR_INVALIDCALL;
    // Like the platform, a default-pool texture is lockable only when it
    // was made dynamic.
    if (m_Pool == D3DPOOL_DEFAULT && !(m_Usage & D3DUSAGE_DYNAMIC)) return D3DERR_INVALIDCALL;
    const UINT w = Width(level), h = Height(level);
    RECT r = {0, 0, static_cast<LONG>(w), static_cast<LONG>(h)};
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > r.right || rect->bottom > r.bottom ||
            rect->left >= rect->right || rect->top >= rect->bottom)
            return D3DERR_INVALIDCALL;
        r = *rect;
    }
    d3d8::FormatInfo f;
    d3d8::GetFormatInfo(m_Format, &f);
    const UINT pitch = LevelPitch(level);
    const bool compressed = f.blockBytes != 0;
    // Compressed levels are stepped through in 4x4 blocks. With 8-byte blocks, left 8 and top 4
    // give block row 1 and byte 16 within that row.
    const UINT row = compressed ? r.top / 4 : r.top;
    const UINT col = compressed ? (r.left / 4) * f.blockBytes : r.left * f.bytesPerPixel;
    locked->pBits = m_Bits[i].data() + row * pitch + col;
    locked->Pitch = static_cast<INT>(pitch);
    m_LockedLevels[i] = true;
    // The level is marked for upload when it is locked; UnlockLevel merely clears the lock flag.
    // Read-only locks leave the flags alone and so cause no upload.
    if (!(flags & D3DLOCK_READONLY)) {
        m_Dirty[i] = true;
        m_AnyDirty = true;
    }
    return D3D_OK;
}

HRESULT IDirect3DBaseTexture8::UnlockLevel(UINT face, UINT level)
{
    if (face >= m_Faces || level >= m_Levels) return D3DERR_INVALIDCALL;
    const size_t i = face * m_Levels + level;
    if (!m_LockedLevels[i]) return D3DERR_INVALIDCALL;
    m_LockedLevels[i] = false;
    return D3D_OK;
}

IDirect3DTexture8::IDirect3DTexture8(IDirect3DDevice8* device, UINT width, UINT height, UINT levels, DWORD usage,
                                     D3DFORMAT format, D3DPOOL pool)
    : IDirect3DBaseTexture8(device, D3DRTYPE_TEXTURE, width, height, levels, usage, format, pool)
{
}

HRESULT IDirect3DTexture8::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    IDirect3DSurface8* s = LevelSurface(0, level);
    if (!s || !desc) return D3DERR_INVALIDCALL;
    return s->GetDesc(desc);
}

HRESULT IDirect3DTexture8::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface)
{
    IDirect3DSurface8* s = LevelSurface(0, level);
    if (!s || !surface) return D3DERR_INVALIDCALL;
    // The reference lands on the texture, which stays alive until the caller releases the surface.
    s->AddRef();
    *surface = s;
    return D3D_OK;
}

HRESULT IDirect3DTexture8::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    // Counting and forced failures belong to the public lock methods, while LockLevel does the
    // work they share with surface locks.
    d3d8::Stats().locks++;
    if (d3d8::ShouldFail(d3d8::FAIL_LOCK)) return D3DERR_INVALIDCALL;
    return LockLevel(0, level, locked, rect, flags);
}

HRESULT IDirect3DTexture8::UnlockRect(UINT level) { return UnlockLevel(0, level); }

IDirect3DCubeTexture8::IDirect3DCubeTexture8(IDirect3DDevice8* device, UINT edge, UINT levels, DWORD usage,
                                             D3DFORMAT format, D3DPOOL pool)
    : IDirect3DBaseTexture8(device, D3DRTYPE_CUBETEXTURE, edge, edge, levels, usage, format, pool)
{
}

HRESULT IDirect3DCubeTexture8::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    IDirect3DSurface8* s = LevelSurface(0, level);
    if (!s || !desc) return D3DERR_INVALIDCALL;
    return s->GetDesc(desc);
}

HRESULT IDirect3DCubeTexture8::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface8** surface)
{
    // The face value is used directly as an index. The platform and GL both order the faces +X,
    // -X, +Y, -Y, +Z, -Z, so it also works as an offset from GL's first face target.
    IDirect3DSurface8* s = LevelSurface(face, level);
    if (!s || !surface) return D3DERR_INVALIDCALL;
    s->AddRef();
    *surface = s;
    return D3D_OK;
}

HRESULT IDirect3DCubeTexture8::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                                        DWORD flags)
{
    d3d8::Stats().locks++;
    if (d3d8::ShouldFail(d3d8::FAIL_LOCK)) return D3DERR_INVALIDCALL;
    return LockLevel(face, level, locked, rect, flags);
}

HRESULT IDirect3DCubeTexture8::UnlockRect(D3DCUBEMAP_FACES face, UINT level) { return UnlockLevel(face, level); }

// ---- buffers ----

namespace {
// Vertex and index buffers lock the same way: one range of their bytes at a time.
HRESULT LockBufferBytes(std::vector<uint8_t>& bytes, bool& locked, UINT offset, UINT size, BYTE** data)
{
    d3d8::Stats().locks++;
    if (!data || locked) return D3DERR_INVALIDCALL;
    if (d3d8::ShouldFail(d3d8::FAIL_LOCK)) return D3DERR_INVALIDCALL;
    // The remaining length is compared, because offset + size could overflow. In a buffer of 100
    // bytes, offset 90 with size 20 is refused, as only 10 bytes remain. A size of 0 passes with
    // any offset up to the end.
    if (offset > bytes.size() || (size && size > bytes.size() - offset)) return D3DERR_INVALIDCALL;
    *data = bytes.data() + offset;
    // One flag covers the whole buffer, so a second lock fails even for a separate range.
    locked = true;
    return D3D_OK;
}

HRESULT UnlockBuffer(bool& locked)
{
    if (!locked) return D3DERR_INVALIDCALL;
    locked = false;
    return D3D_OK;
}
}  // namespace

IDirect3DVertexBuffer8::IDirect3DVertexBuffer8(IDirect3DDevice8* device, UINT length, DWORD usage, DWORD fvf,
                                               D3DPOOL pool)
    : IDirect3DResource8(device, D3DRTYPE_VERTEXBUFFER, pool, usage), m_Data(length, 0), m_FVF(fvf)
{
}

// The device forgets the buffer first; the base destructor then releases the device reference.
IDirect3DVertexBuffer8::~IDirect3DVertexBuffer8() { m_pDevice->ForgetBuffer(this); }

HRESULT IDirect3DVertexBuffer8::Lock(UINT offset, UINT size, BYTE** data, DWORD flags)
{
    // The flags have no effect: the pointer leads to the buffer's own bytes, so there is nothing
    // to copy or write back.
    return LockBufferBytes(m_Data, m_Locked, offset, size, data);
}

HRESULT IDirect3DVertexBuffer8::Unlock() { return UnlockBuffer(m_Locked); }

HRESULT IDirect3DVertexBuffer8::GetDesc(D3DVERTEXBUFFER_DESC* desc)
{
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, m_Usage, m_Pool, static_cast<UINT>(m_Data.size()), m_FVF};
    return D3D_OK;
}

IDirect3DIndexBuffer8::IDirect3DIndexBuffer8(IDirect3DDevice8* device, UINT length, DWORD usage, D3DFORMAT format,
                                             D3DPOOL pool)
    : IDirect3DResource8(device, D3DRTYPE_INDEXBUFFER, pool, usage), m_Data(length, 0), m_Format(format)
{
}

IDirect3DIndexBuffer8::~IDirect3DIndexBuffer8() { m_pDevice->ForgetBuffer(this); }

HRESULT IDirect3DIndexBuffer8::Lock(UINT offset, UINT size, BYTE** data, DWORD flags)
{
    // Range and lock rules are those of vertex buffers. The offset and size count bytes, not
    // indices, so the third 16-bit index starts at offset 4.
    return LockBufferBytes(m_Data, m_Locked, offset, size, data);
}

HRESULT IDirect3DIndexBuffer8::Unlock() { return UnlockBuffer(m_Locked); }

HRESULT IDirect3DIndexBuffer8::GetDesc(D3DINDEXBUFFER_DESC* desc)
{
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = {m_Format, D3DRTYPE_INDEXBUFFER, m_Usage, m_Pool, static_cast<UINT>(m_Data.size())};
    return D3D_OK;
}
