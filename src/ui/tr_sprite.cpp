/*
 * Resolves a name to an image, keeps four corners as fractions of the screen, and turns them into
 * two textured triangles. Load looks in the sprite set first and falls back to a texture file;
 * either way m_pImage is what Draw binds, while m_pOwnedImage is filled only for images this
 * object loaded itself. The placing, moving, turning and scaling methods change nothing but the
 * corners, so they work in any order before a draw. For a sprite of the set, Tick picks the
 * frame's UVs and runs the clock; Render and RenderPerspective differ only in the rhw values they
 * hand to Draw.
 */
#include "ui/tr_sprite.h"

#include <cassert>
#include <cmath>

#include "graphics/graphics_util.h"
#include "graphics/image.h"
#include "ui/sprite_set.h"
#include "ui/ui_manager.h"
#include "util/log.h"

namespace {

// Load replaces exactly three characters, so the length of this marker and the count there must
// change together.
const char* const LANGUAGE_MARKER = "###";

// The single-precision factor the quad builders turn with, so a turned
// TrSprite lines up with a turned UISprite of the same angle.
const float DEGREES_TO_RADIANS = 0.01745f;

}  // namespace

TrSprite::TrSprite()
{
    for (uint32_t& color : m_Colors) color = 0xFFFFFFFF;
}

// Settings are applied even when Load finds nothing. The corners are not touched, so the quad
// still has to be placed.
void TrSprite::Create(const std::string& name, bool additive, bool mipFilter, bool visible, uint8_t alphaTest,
                      uint32_t color, const math::Vec2& uv1, const math::Vec2& uv2)
{
    Load(name);
    m_Additive = additive;
    m_MipFilter = mipFilter;
    m_AlphaTest = alphaTest;
    m_Visible = visible;
    SetColor(color);
    m_UV1 = uv1;
    m_UV2 = uv2;
}

void TrSprite::Load(const std::string& name)
{
    // Stored before anything can fail, unlike m_Name, which changes only on success or for an
    // empty name.
    m_GivenName = name;
    if (HasImage()) Release();
    if (name.empty()) {
        m_Name.clear();
        return;
    }
    std::string path = name;
    const size_t marker = path.find(LANGUAGE_MARKER);
    if (marker != std::string::npos) {
        // Only the first marker is replaced: with language "eng", "ui/###/a" becomes "ui/eng/a".
        // The set lookup and the file load both use the expanded path.
        path.replace(marker, 3, ui::GetUIMan().GetLanguage());
        m_Localized = true;
    }
    if (ui::SpriteInstance* sprite = ui::SpriteSet::Instance().GetSprite(path)) {
        // Must come before GetImage and GetFrameSize, which need the texture's image. It answers
        // true even on failure, so the image may still be null, and m_Size then keeps its old
        // value.
        sprite->LoadTexture();
        m_pSprite = sprite;
        m_Time = 0;
        m_LoopCount = 0;
        m_pImage = sprite->GetImage();
        sprite->GetFrameSize(m_Size);
    } else {
        m_pSprite = nullptr;
        Graphics* graphics = Graphics::Instance();
        Image* image = graphics ? graphics->LoadImage(path) : nullptr;
        if (!image) {
            LOG_MSG(util::MSG_ERROR) << "Unable to load image " << path << " into the TrSprite";
            return;
        }
        m_pOwnedImage.reset(image);
        m_pImage = image;
        // A fraction of the screen: an image 256 wide on a screen 1024 wide gives 0.25.
        m_Size = math::Vec2(image->GetWidth() / static_cast<float>(g_ScreenW),
                            image->GetHeight() / static_cast<float>(g_ScreenH));
    }
    // Keeps the marker rather than the expanded path, so that Reload can resolve it under another
    // language.
    m_Name = name;
}

void TrSprite::Reload()
{
    if (m_Localized) Load(std::string(m_Name));
}

void TrSprite::LoadFromMemory(const void* data, int size)
{
    if (HasImage()) Release();
    assert(data != nullptr && "ImageData != NULL");
    assert(size > 0 && "DataSize > 0");
    Graphics* graphics = Graphics::Instance();
    // Repeats the asserted conditions because asserts vanish when NDEBUG is defined.
    if (!data || size <= 0 || !graphics) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load image from memory into the TrSprite";
        return;
    }
    Image* image = graphics->LoadImageFromMemory(data, static_cast<unsigned>(size));
    assert(image != nullptr && "m_pImage != NULL");
    if (!image) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load image from memory into the TrSprite";
        return;
    }
    m_pOwnedImage.reset(image);
    m_pImage = image;
    m_pSprite = nullptr;
}

void TrSprite::Release()
{
    m_pSprite = nullptr;
    m_pImage = nullptr;
    m_pOwnedImage.reset();
}

// The rectangle setters pass top-left, top-right, bottom-right, bottom-left. Draw's UVs and
// RenderPerspective's side lengths rely on that order.
void TrSprite::SetCorners(const math::Vec2& c0, const math::Vec2& c1, const math::Vec2& c2, const math::Vec2& c3)
{
    m_Corners[0] = c0;
    m_Corners[1] = c1;
    m_Corners[2] = c2;
    m_Corners[3] = c3;
}

void TrSprite::SetRect(const math::Vec2& pos, const math::Vec2& size)
{
    SetCorners(pos, math::Vec2(pos.x + size.x, pos.y), pos + size, math::Vec2(pos.x, pos.y + size.y));
}

void TrSprite::SetRectCorners(const math::Vec2& tl, const math::Vec2& br)
{
    SetCorners(tl, math::Vec2(br.x, tl.y), br, math::Vec2(tl.x, br.y));
}

void TrSprite::SetCenterRect(const math::Vec2& m, const math::Vec2& h)
{
    SetCorners(m - h, math::Vec2(m.x + h.x, m.y - h.y), m + h, math::Vec2(m.x - h.x, m.y + h.y));
}

void TrSprite::SetCenterSquare(const math::Vec2& center, float half) { SetCenterRect(center, math::Vec2(half, half)); }

void TrSprite::Move(const math::Vec2& offset)
{
    for (math::Vec2& c : m_Corners) c = c + offset;
}

void TrSprite::MoveX(float dx)
{
    for (math::Vec2& c : m_Corners) c.x += dx;
}

void TrSprite::MoveY(float dy)
{
    for (math::Vec2& c : m_Corners) c.y += dy;
}

void TrSprite::Rotate(const math::Vec2& pivot, float degrees)
{
    // Turned in a space where y counts in screen widths, so a square stays square.
    const float toWidth = static_cast<float>(g_ScreenH) / static_cast<float>(g_ScreenW);
    // On a 1600 by 1200 screen toWidth is 0.75. Turning corner (0.6, 0.5) by 90 degrees about
    // (0.5, 0.5) gives roughly (0.5, 0.633): 160 pixels right of the pivot becomes 160 pixels
    // below it.
    const float a = degrees * DEGREES_TO_RADIANS;
    const float s = std::sin(a), c = std::cos(a);
    const float py = pivot.y * toWidth;
    for (math::Vec2& corner : m_Corners) {
        const float dx = corner.x - pivot.x, dy = corner.y * toWidth - py;
        corner.x = pivot.x + dx * c - dy * s;
        corner.y = (py + dx * s + dy * c) / toWidth;
    }
}

void TrSprite::Scale(const math::Vec2& pivot, float factor)
{
    const float toWidth = static_cast<float>(g_ScreenH) / static_cast<float>(g_ScreenW);
    const float py = pivot.y * toWidth;
    // A factor of 1 leaves the quad as it is, 0 collapses it onto the pivot, and a negative one
    // mirrors it through the pivot.
    for (math::Vec2& corner : m_Corners) {
        corner.x = pivot.x + (corner.x - pivot.x) * factor;
        corner.y = (py + (corner.y * toWidth - py) * factor) / toWidth;
    }
}

math::Vec2 TrSprite::GetCorner(int i) const
{
    assert(i > -1 && i < 4 && "I > -1 && I < 4");
    if (i < 0 || i > 3) return math::Vec2();
    return m_Corners[i];
}

void TrSprite::SetColor(uint32_t color)
{
    for (uint32_t& c : m_Colors) c = color;
}

void TrSprite::SetColors(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3)
{
    m_Colors[0] = c0;
    m_Colors[1] = c1;
    m_Colors[2] = c2;
    m_Colors[3] = c3;
}

uint32_t TrSprite::GetColor(int i) const
{
    assert(i > -1 && i < 4 && "I > -1 && I < 4");
    if (i < 0 || i > 3) return 0;
    return m_Colors[i];
}

bool TrSprite::Tick(float dt)
{
    if (!m_pSprite) return false;
    // Read before the clock moves, so the UVs belong to the time before dt is added. They
    // overwrite any set by SetUV, even while paused, when the clock is advanced by zero.
    m_pSprite->GetFrameUV(m_Time, m_UV1, m_UV2);
    return m_pSprite->AdvanceTime(m_LoopCount, m_Time, m_Paused ? 0.0f : dt, m_Looping);
}

float TrSprite::GetFrameDuration() const { return m_pSprite ? m_pSprite->GetDuration() : 1.0f; }

bool TrSprite::Render()
{
    // Equal values at all corners make the texture interpolation plain linear, without
    // perspective.
    const float rhw[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    return Draw(rhw);
}

bool TrSprite::RenderPerspective(float depth)
{
    // Depth must not be zero. Side heights of 0.4 and 0.2 at depth 2 give 0.2 and 0.1, so the
    // taller side counts as nearer.
    const float left = (m_Corners[3].y - m_Corners[0].y) / depth;
    const float right = (m_Corners[2].y - m_Corners[1].y) / depth;
    const float rhw[4] = {left, right, right, left};
    return Draw(rhw);
}

bool TrSprite::Draw(const float rhw[4])
{
    Graphics* graphics = Graphics::Instance();
    if (!m_Visible || !HasImage() || !graphics) return false;
    const float W = graphics->GetWidth(), H = graphics->GetHeight();
    int32_t offsetX = 0, offsetY = 0;
    graphics->GetDrawOffset(offsetX, offsetY);
    // One UV per corner in corner order, so m_UV1 belongs to corner 0 and m_UV2 to corner 2.
    const math::Vec2 uvs[4] = {m_UV1, math::Vec2(m_UV2.x, m_UV1.y), m_UV2, math::Vec2(m_UV1.x, m_UV2.y)};
    // Triangles 3-0-1 and 1-2-3: the diagonal runs from corner 1 to corner 3.
    static const int ORDER[6] = {3, 0, 1, 1, 2, 3};
    ScreenVertex* vertices = GraphicsUtil::GetTempVertices();
    for (int i = 0; i < 6; ++i) {
        const int c = ORDER[i];
        ScreenVertex& v = vertices[i];
        // With W = 800, a corner x of 0.5 lands at 399.5 plus the draw offset.
        v.x = W * m_Corners[c].x - 0.5f + static_cast<float>(offsetX);
        v.y = H * m_Corners[c].y - 0.5f + static_cast<float>(offsetY);
        v.z = 0;
        v.rhw = rhw[c];
        v.color = m_Colors[c];
        v.u = uvs[c].x;
        v.v = uvs[c].y;
    }
    graphics->SetTexture(0, m_pImage);
    if (m_Additive) graphics->SetAdditiveBlend(true);
    if (m_MipFilter) graphics->SetTextureStageState(0, Graphics::ST_MIP_FILTER, Graphics::SV_LINEAR);
    // Left in force afterwards: what is drawn next inherits the alpha test.
    graphics->SetRenderState(Graphics::RS_ALPHA_TEST, m_AlphaTest);
    graphics->DrawArray(vertices, 6, Graphics::PRIM_TRIANGLELIST);
    // Blending and mip filter are switched off again, not put back to what they were before the
    // call.
    if (m_Additive) graphics->SetAdditiveBlend(false);
    if (m_MipFilter) graphics->SetTextureStageState(0, Graphics::ST_MIP_FILTER, Graphics::SV_NONE);
    return true;
}
