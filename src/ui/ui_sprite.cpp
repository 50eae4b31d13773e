/*
 * Draws one textured rectangle and answers hit tests against its transparency. The picture comes
 * either from a sprite-set entry, which is borrowed and may be animated, or from an image this
 * object owns; m_pImage points at whichever is drawn. SetImage or Create picks the source, SetRect
 * places it, Tick moves the texture corners to the current frame, and the Render methods build six
 * vertices and draw them. Positions and sizes are fractions of the screen, while masks are read in
 * texels, and LocalPixel converts between the two. CreateMask must have succeeded before a mask
 * test can report a hit.
 */
#include "ui/ui_sprite.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

#include "graphics/graphics_util.h"
#include "graphics/image.h"
#include "resman/resman.h"
#include "ui/sprite_set.h"
#include "util/log.h"

namespace ui {

namespace {

// Truncation toward zero of a texel coordinate; values no integer holds
// (a zero-sized sprite gives infinities) land far outside every mask and
// are clamped by the callers.
int Trunc(float value)
{
    // The limits are needed because converting a float that does not fit an int is undefined in
    // C++. They also stay well below the int maximum, so callers can still add their offsets.
    // Within them 2.9 gives 2 and -2.9 gives -2.
    if (value != value) return 0;
    if (value >= 1.0e9f) return 1000000000;
    if (value <= -1.0e9f) return -1000000000;
    return static_cast<int>(value);
}

float ScreenW() { return static_cast<float>(g_ScreenW); }
float ScreenH() { return static_cast<float>(g_ScreenH); }

// Accepts a dot followed by exactly three characters, with at least one before it: "a.tga" passes,
// ".tga" does not.
bool LooksLikeFileName(const std::string& name) { return name.size() > 4 && name[name.size() - 4] == '.'; }

}  // namespace

// Forgets a sprite-set entry without deleting it and deletes an owned image, clearing m_pImage
// first so that it never points at a freed one. The names are kept, which SetImage and
// ReloadLocalized rely on.
void UISprite::Release()
{
    if (m_pSprite) {
        m_pSprite = nullptr;
        m_pImage = nullptr;
    } else if (m_OwnsImage) {
        m_pImage = nullptr;
    }
    m_pOwnedImage.reset();
    m_OwnsImage = false;
    m_pMask.reset();
}

void UISprite::SetImage(const std::string& name)
{
    // Stored before anything can fail, so the requested name survives a failed load; m_Name
    // changes only on success or when the name is empty.
    m_GivenName = name;
    if (name.empty()) {
        Release();
        m_Name.clear();
        m_Localized = false;
        return;
    }
    // Sprite-set names come first, so an entry there hides an image file of the same name. A new
    // entry starts again at time 0.
    if (SpriteInstance* sprite = SpriteSet::Instance().GetSprite(name)) {
        sprite->LoadTexture();
        m_pOwnedImage.reset();
        m_OwnsImage = false;
        m_pSprite = sprite;
        m_Time = 0;
        m_LoopCount = 0;
        m_pImage = sprite->GetImage();
    } else {
        // A name that is neither in the set nor shaped like a file name empties the sprite without
        // a log message or a load attempt.
        if (!LooksLikeFileName(name)) {
            Release();
            return;
        }
        // Dropped before the load, so the old texture's mask goes with it.
        Release();
        Graphics* graphics = Graphics::Instance();
        Image* image = graphics ? graphics->LoadImage(name) : nullptr;
        if (!image) {
            LOG_MSG(util::MSG_ERROR) << "Unable to load image " << name << " into the UI sprite";
            return;
        }
        m_pOwnedImage.reset(image);
        m_OwnsImage = true;
        m_pImage = image;
    }
    m_Name = name;
    // Only a mask that survived the switch to a sprite-set entry is rebuilt here. An image file
    // starts without one until CreateMask is called.
    if (m_pMask) CreateMask();
}

// The return value is this object, or null on failure. The previous picture is released first, so
// after a failure the sprite is empty.
UISprite* UISprite::LoadFromMemory(const void* data, int size)
{
    if (IsLoaded()) Release();
    m_pSprite = nullptr;
    if (!data || size <= 0) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load image from memory: provided null data";
        return nullptr;
    }
    Graphics* graphics = Graphics::Instance();
    Image* image = graphics ? graphics->LoadImageFromMemory(data, static_cast<unsigned>(size)) : nullptr;
    // The device hands back an image also for bytes it could not decode.
    if (image && (!image->GetSurface() || image->GetSurface()->GetState() == res::ResourceFile::STATE_FAILED)) {
        // Nothing owns the image yet, so it has to be deleted here.
        delete image;
        image = nullptr;
    }
    if (!image) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load image from memory: provided invalid data";
        return nullptr;
    }
    m_pOwnedImage.reset(image);
    m_OwnsImage = true;
    m_pImage = image;
    return this;
}

// Only an empty name gives false; true does not promise that an image was found, which is why
// callers check IsLoaded.
bool UISprite::Create(const std::string& name, const math::Vec2& uv1, const math::Vec2& uv2, bool additive)
{
    if (name.empty()) {
        Release();
        return false;
    }
    SetImage(name);
    GetFrameSize(m_Size, 1.0f);
    m_UV1 = uv1;
    m_UV2 = uv2;
    m_Additive = additive;
    // A sprite-set sprite takes frame 0's corners here.
    Tick(0);
    if (m_pMask) CreateMask();
    return true;
}

// The unnamed fourth argument, passed as a scale by callers, does not affect the rectangle.
void UISprite::SetRect(const math::Vec2& pos, const math::Vec2& size, float rotation, float, uint32_t color)
{
    m_Pos = pos;
    m_Size = size;
    m_Rotation = rotation;
    m_Color = color;
}

math::Vec2 UISprite::TextureUV(const math::Vec2& uv) const { return m_pImage ? m_pImage->TextureUV(uv) : uv; }

void UISprite::BuildVertices(ScreenVertex* out) const
{
    math::Vec2 a = TextureUV(m_UV1), b = TextureUV(m_UV2);
    // Swapping only the u coordinates flips the picture left to right while the quad stays in
    // place.
    if (m_MirrorU) std::swap(a.x, b.x);
    GraphicsUtil::BuildOrientedQuad(static_cast<unsigned>(m_Orientation), m_Pos, m_Size, a, b, m_Color, out);
}

void UISprite::BuildVerticesRotated(ScreenVertex* out, float angle) const
{
    math::Vec2 a = TextureUV(m_UV1), b = TextureUV(m_UV2);
    if (m_MirrorU) std::swap(a.x, b.x);
    GraphicsUtil::BuildRotatedQuad(m_Pos, m_Size, angle, a, b, m_Color, out);
}

void UISprite::BuildVerticesClipped(ScreenVertex* out, const math::Vec2& clipMin, const math::Vec2& clipMax) const
{
    // Clipping is worked out for orientation 0 only; a quad turned any other way is built whole.
    if (m_Orientation != 0) {
        BuildVertices(out);
        return;
    }
    math::Vec2 p0 = m_Pos, p1 = m_Pos + m_Size;
    math::Vec2 f0(0, 0), f1(1, 1);
    bool nearClipped = false;
    if (p0.x < clipMin.x) {
        p0.x = clipMin.x;
        // The share of the width cut off at the left: position 0.2, width 0.4 and a clip edge at
        // 0.3 give 0.1 / 0.4 = 0.25, so the texture starts a quarter of the way in.
        f0.x = (clipMin.x - m_Pos.x) / m_Size.x;
        nearClipped = true;
    }
    if (p1.x > clipMax.x) {
        p1.x = clipMax.x;
        // The share at which the right edge now lies: if the same quad ends at 0.6 and the clip at
        // 0.5, this is 1 - 0.1 / 0.4 = 0.75.
        f1.x = 1 - (m_Pos.x + m_Size.x - clipMax.x) / m_Size.x;
    }
    if (p0.y < clipMin.y) {
        p0.y = clipMin.y;
        f0.y = (clipMin.y - m_Pos.y) / m_Size.y;
        nearClipped = true;
    }
    if (p1.y > clipMax.y) {
        p1.y = clipMax.y;
        f1.y = 1 - (m_Pos.y + m_Size.y - clipMax.y) / m_Size.y;
    }
    const math::Vec2 uv1 = TextureUV(m_UV1), uv2 = TextureUV(m_UV2);
    math::Vec2 a, b;
    a.x = uv1.x + (uv2.x - uv1.x) * f0.x;
    a.y = uv1.y + (uv2.y - uv1.y) * f0.y;
    // The far corner is interpolated from the new near corner.
    b.x = a.x + (uv2.x - a.x) * f1.x;
    b.y = a.y + (uv2.y - a.y) * f1.y;
    if (m_MirrorU) std::swap(a.x, b.x);
    // A quad cut at its left or top edge must start exactly at the clip edge;
    // rounding it to a whole pixel would uncover a sliver outside the clip.
    const bool snap = GraphicsUtil::s_SnapToPixel;
    if (nearClipped) GraphicsUtil::s_SnapToPixel = false;
    GraphicsUtil::BuildOrientedQuad(0, p0, p1 - p0, a, b, m_Color, out);
    // The flag is static and affects other quads too, so its earlier value is put back.
    GraphicsUtil::s_SnapToPixel = snap;
}

bool UISprite::BindTexture() const
{
    if (Graphics* graphics = Graphics::Instance()) graphics->SetTexture(0, m_pImage);
    return true;
}

bool UISprite::Render()
{
    if (!IsLoaded()) return false;
    Graphics* graphics = Graphics::Instance();
    if (!graphics) return false;
    // The vertex buffer is a shared temporary one, so it is filled and drawn at once. Six vertices
    // make the two triangles of the quad.
    ScreenVertex* vertices = GraphicsUtil::GetTempVertices();
    BuildVertices(vertices);
    BindTexture();
    if (m_Additive) graphics->SetAdditiveBlend(true);
    graphics->DrawArray(vertices, 6, Graphics::PRIM_TRIANGLELIST);
    // Blending is device state: left on, it would carry over into whatever is drawn next.
    if (m_Additive) graphics->SetAdditiveBlend(false);
    return true;
}

// m_Rotation takes effect only here; Render and RenderClipped draw without it.
bool UISprite::RenderRotated()
{
    if (!IsLoaded()) return false;
    Graphics* graphics = Graphics::Instance();
    if (!graphics) return false;
    ScreenVertex* vertices = GraphicsUtil::GetTempVertices();
    GraphicsUtil::BuildRotatedQuad(m_Pos, m_Size, m_Rotation, m_UV1, m_UV2, m_Color, vertices);
    BindTexture();
    if (m_Additive) graphics->SetAdditiveBlend(true);
    graphics->DrawArray(vertices, 6, Graphics::PRIM_TRIANGLELIST);
    if (m_Additive) graphics->SetAdditiveBlend(false);
    return true;
}

bool UISprite::RenderClipped(const math::Vec2& clipMin, const math::Vec2& clipMax)
{
    if (!IsLoaded()) return false;
    // The longer side stands for both extents in the rejection test, so a sprite of 0.4 by 0.1 is
    // treated as 0.4 high.
    const float s = std::max(m_Size.x, m_Size.y);
    if ((m_Pos.x < clipMin.x && m_Pos.x + s < clipMin.x) || m_Pos.x > clipMax.x ||
        (m_Pos.y < clipMin.y && m_Pos.y + s < clipMin.y) || m_Pos.y > clipMax.y)
        return false;
    Graphics* graphics = Graphics::Instance();
    if (!graphics) return false;
    ScreenVertex* vertices = GraphicsUtil::GetTempVertices();
    BuildVerticesClipped(vertices, clipMin, clipMax);
    BindTexture();
    graphics->DrawArray(vertices, 6, Graphics::PRIM_TRIANGLELIST);
    return true;
}

// Plain images have no frames and give false.
bool UISprite::Tick(float dt)
{
    if (!m_pSprite) return false;
    if (!m_pSprite->GetImage()) {
        m_pSprite->LoadTexture();
        // A texture read again (a new language folder) is the one drawn from now on.
        if (m_pSprite->GetImage()) m_pImage = m_pSprite->GetImage();
    }
    // The corners are read before the time moves on, so the frame shown belongs to the time before
    // this tick. They replace the ones given to Create. While paused the corners are still
    // refreshed, but the time advances by 0.
    m_pSprite->GetFrameUV(m_Time, m_UV1, m_UV2);
    return m_pSprite->AdvanceTime(m_LoopCount, m_Time, m_Paused ? 0.0f : dt, m_Looping);
}

float UISprite::GetDuration() const { return m_pSprite ? m_pSprite->GetDuration() : 1.0f; }

// At 10 frames a second and time 1.25 the running frame is 12, which in a set of 8 is frame 4. The
// unsigned remainder keeps the index in range even for a negative time, and the first test
// prevents a division by zero.
int UISprite::GetFrameIndex() const
{
    if (!m_pSprite || m_pSprite->m_FrameCount < 1) return 0;
    const int frame = Trunc(static_cast<float>(m_pSprite->m_FrameRate) * m_Time);
    return static_cast<int>(static_cast<uint32_t>(frame) % static_cast<uint32_t>(m_pSprite->m_FrameCount));
}

// Without an image the argument stays as it was, so callers set it beforehand. The scale applies
// to plain images only. An image 256 texels wide, shown whole on a screen of 1024 pixels, measures
// 0.25.
void UISprite::GetFrameSize(math::Vec2& out, float scale) const
{
    if (m_pSprite) {
        m_pSprite->GetFrameSize(out);
        return;
    }
    if (!m_pImage) return;
    const float w = static_cast<float>(m_pImage->GetWidth()), h = static_cast<float>(m_pImage->GetHeight());
    out = math::Vec2(w * ((m_UV2.x - m_UV1.x) * scale) / ScreenW(), h * (scale * (m_UV2.y - m_UV1.y)) / ScreenH());
}

// Unlike GetFrameSize this gives zero without an image, and never a negative size when the corners
// are reversed. For a sprite-set entry the corners are those of the current frame.
void UISprite::GetImageSize(math::Vec2& out) const
{
    Image* image = m_pSprite ? m_pSprite->GetImage() : m_pImage;
    if (!image) {
        out = math::Vec2(0, 0);
        return;
    }
    const float w = static_cast<float>(image->GetWidth()), h = static_cast<float>(image->GetHeight());
    out = math::Vec2(std::fabs(w * (m_UV2.x - m_UV1.x)) / ScreenW(), std::fabs(h * (m_UV2.y - m_UV1.y)) / ScreenH());
}

// The old mask goes first, so a failure leaves none. The new mask is owned by this sprite.
bool UISprite::CreateMask()
{
    m_pMask.reset();
    Image* image = m_pSprite ? m_pSprite->GetImage() : m_pImage;
    Surface* surface = image ? image->GetSurface() : nullptr;
    if (!surface) return false;
    m_pMask.reset(surface->GetAlphaMask());
    return m_pMask != nullptr;
}

// All four edges count as inside, so a point on an edge shared by two sprites lies in both.
bool UISprite::IsInside(const math::Vec2& p) const
{
    return m_Pos.x <= p.x && p.x <= m_Pos.x + m_Size.x && m_Pos.y <= p.y && p.y <= m_Pos.y + m_Size.y;
}

void UISprite::LocalPixel(const math::Vec2& p, float& lx, float& ly) const
{
    math::Vec2 fs(0, 0);
    GetFrameSize(fs, 1.0f);
    lx = (p.x - m_Pos.x) * (fs.x / m_Size.x) * ScreenW();
    ly = (p.y - m_Pos.y) * (fs.y / m_Size.y) * ScreenH();
}

bool UISprite::IsInsideMask(const math::Vec2& p) const
{
    if (!m_pMask || m_pMask->Width <= 0 || m_pMask->Height <= 0 || !IsInside(p)) return false;
    float lx, ly;
    LocalPixel(p, lx, ly);
    // The mask is read two texels further in than the point, as the hit
    // tests of existing layouts were tuned against.
    int x = Trunc(lx) + 2, y = Trunc(ly) + 2;
    // The mask covers the whole sheet, so the point is moved to the current frame: with a mask 256
    // wide and a frame starting at 0.25, x grows by 64.
    if (m_pSprite && m_pSprite->m_FrameCount > 1) {
        math::Vec2 a, b;
        m_pSprite->GetFrameUV(m_Time, a, b);
        x += Trunc(m_pMask->Width * a.x);
        y += Trunc(m_pMask->Height * a.y);
    }
    // The offset of two can step past the border: at the right edge of a mask 64 wide, x is 66 and
    // is brought back to 63.
    x = std::min(std::max(x, 0), m_pMask->Width - 1);
    y = std::min(std::max(y, 0), m_pMask->Height - 1);
    return IsOpaque(x, y);
}

bool UISprite::IsOpaque(int x, int y) const
{
    assert(m_pMask && "m_pMask");
    assert((x >= 0) && (x < m_pMask->Width) && "(x>=0) && (x<m_pMask->Width)");
    assert((y >= 0) && (y < m_pMask->Height) && "(y>=0) && (y<m_pMask->Height)");
    // The asserts vanish in builds that define NDEBUG, so the same limits are tested again.
    if (!m_pMask || x < 0 || y < 0 || x >= m_pMask->Width || y >= m_pMask->Height) return false;
    const size_t at = static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(m_pMask->Width);
    // Rows follow one another in the data. Values up to 10 count as transparent, so faint edges do
    // not register as hits.
    return at < m_pMask->data.size() && m_pMask->data[at] > 10;
}

bool UISprite::OverlapsMask(const UISprite& other) const
{
    if (!m_pMask || !other.m_pMask) return false;
    // Rectangles that merely touch go on to the mask test, as the comparisons are strict.
    if (m_Pos.x + m_Size.x < other.m_Pos.x || m_Pos.y + m_Size.y < other.m_Pos.y ||
        other.m_Pos.x + other.m_Size.x < m_Pos.x || other.m_Pos.y + other.m_Size.y < m_Pos.y)
        return false;
    // Both masks are tested at the same texel positions, starting from the
    // corner made of the smaller coordinates of the two rectangles.
    const math::Vec2 corner(std::min(m_Pos.x, other.m_Pos.x), std::min(m_Pos.y, other.m_Pos.y));
    struct Range {
        int x0, x1, y0, y1;
    };
    auto rangeOf = [&corner](const UISprite& s) {
        float lx, ly;
        s.LocalPixel(corner, lx, ly);
        Range r{Trunc(lx) + 2, s.m_pMask->Width - 1, Trunc(ly) + 2, s.m_pMask->Height - 1};
        if (s.m_pSprite && s.m_pSprite->m_FrameCount > 1) {
            math::Vec2 a, b;
            s.m_pSprite->GetFrameUV(s.m_Time, a, b);
            // The far ends must be computed before x0 and y0 move to the frame's start. With a
            // width of 256, x0 at 2 and a frame from 0.25 to 0.5, x1 becomes 130 and x0 then 66.
            r.x1 = r.x0 + Trunc(s.m_pMask->Width * b.x);
            r.y1 = r.y0 + Trunc(s.m_pMask->Height * b.y);
            r.x0 += Trunc(s.m_pMask->Width * a.x);
            r.y0 += Trunc(s.m_pMask->Height * a.y);
        }
        return r;
    };
    const Range a = rangeOf(*this), b = rangeOf(other);
    const int maxX = std::min(m_pMask->Width, other.m_pMask->Width) - 1;
    const int maxY = std::min(m_pMask->Height, other.m_pMask->Height) - 1;
    auto clamp = [](int v, int hi) { return std::min(std::max(v, 0), hi); };
    // The later start and the earlier end give the common range, held within the smaller mask so
    // that IsOpaque's limits hold for both. If the start lies after the end, the loops do not run.
    const int x0 = clamp(std::max(a.x0, b.x0), maxX), x1 = clamp(std::min(a.x1, b.x1), maxX);
    const int y0 = clamp(std::max(a.y0, b.y0), maxY), y1 = clamp(std::min(a.y1, b.y1), maxY);
    // An empty mask makes an upper limit of -1, which has to be caught before the loops read
    // anything.
    if (maxX < 0 || maxY < 0) return false;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (IsOpaque(x, y) && other.IsOpaque(x, y)) return true;
    return false;
}

// For a sprite-set entry, Tick loads the texture again once it finds the image gone.
void UISprite::UnloadTexture()
{
    if (m_pSprite)
        m_pSprite->UnloadTexture();
    else if (m_pImage)
        res::ResMan::Instance().ReleaseResource(m_pImage->GetName());
}

void UISprite::Preload(bool persistent)
{
    // Loaded first, because the entry may have no image to ask for a surface until then.
    if (m_pSprite) m_pSprite->LoadTexture();
    Image* image = m_pSprite ? m_pSprite->GetImage() : m_pImage;
    Surface* surface = image ? image->GetSurface() : nullptr;
    if (!surface) return;
    if (persistent) surface->SetForced(true);
    if (!m_pSprite) surface->SetTexture(0);
}

void UISprite::ReloadLocalized()
{
    // SetImage receives m_Name itself by reference, so nothing on its way may clear that string
    // before the last use. A sprite-set animation restarts from time 0.
    if (m_Localized) SetImage(m_Name);
}

}  // namespace ui
