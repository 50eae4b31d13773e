/*
 * Queues sprites and draws them as triangle lists, six vertices each. The add methods store the
 * position and the clip bounds or angle as they are at that moment. Render walks the queue, builds
 * vertices into the shared scratch array and calls Flush when the surface changes, when six more
 * vertices would not fit, and at the end.
 */
#include "ui/sprite_bin.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "graphics/graphics_util.h"
#include "graphics/image.h"
#include "ui/ui_sprite.h"
#include "util/log.h"

namespace ui {

namespace {

// Vertices written into the scratch array and not drawn yet; one counter for
// every bin, as only one bin renders at a time.
unsigned s_WaitingVertices = 0;

const Surface* SurfaceOf(const SpriteBin::Entry& entry)
{
    const Image* image = entry.pSprite ? entry.pSprite->GetImage() : nullptr;
    return image ? image->GetSurface() : nullptr;
}

}  // namespace

SpriteBin::SpriteBin()
{
    for (Entry& entry : m_Sprites) entry = Entry{nullptr, math::Vec2(), false, false, math::Vec2(), math::Vec2(), 0};
}

bool SpriteBin::Accepts(const UISprite* pSprite) const
{
    if (!pSprite) {
        LOG_MSG(util::MSG_ERROR) << "Sprite bin: no sprite to add";
        return false;
    }
    if (m_SpriteC >= MAX_SPRITES) {
        LOG_MSG(util::MSG_ERROR) << "Sprite bin full: " << MAX_SPRITES << " sprites wait already";
        return false;
    }
    return true;
}

void SpriteBin::Add(UISprite* pSprite, const math::Vec2& pos)
{
    if (!Accepts(pSprite)) return;
    const float rotation = pSprite->GetRotation();
    m_Sprites[m_SpriteC++] = Entry{pSprite, pos, false, std::fabs(rotation) > 0, math::Vec2(), math::Vec2(), rotation};
}

void SpriteBin::AddRotated(UISprite* pSprite, float angle)
{
    if (!pSprite) return;
    pSprite->SetRotation(angle);
    Add(pSprite, pSprite->GetPos());
}

void SpriteBin::AddClipped(UISprite* pSprite, const math::Vec2& clipMin, const math::Vec2& clipMax)
{
    if (!Accepts(pSprite)) return;
    m_Sprites[m_SpriteC++] = Entry{pSprite, pSprite->GetPos(), true, false, clipMin, clipMax, 0};
}

int SpriteBin::CompareTexture(const Entry& a, const Entry& b)
{
    // std::less gives unrelated pointers one consistent order, which std::sort needs and a plain <
    // does not promise.
    const std::less<const Surface*> before;
    const Surface* sa = SurfaceOf(a);
    const Surface* sb = SurfaceOf(b);
    if (before(sa, sb)) return -1;
    if (before(sb, sa)) return 1;
    return 0;
}

void SpriteBin::Flush()
{
    if (s_WaitingVertices == 0) return;
    if (Graphics* graphics = Graphics::Instance())
        graphics->DrawArray(GraphicsUtil::GetTempVertices(), s_WaitingVertices, Graphics::PRIM_TRIANGLELIST);
    // Reset even when there is no Graphics to draw with, so the next vertices start at the front
    // of the array again.
    s_WaitingVertices = 0;
}

void SpriteBin::Render(const math::Vec2& offset, bool sort)
{
    if (m_SpriteC == 0) return;
    Graphics* graphics = Graphics::Instance();
    if (!graphics) {
        m_SpriteC = 0;
        return;
    }
    // std::sort may reorder entries of the same surface, so overlapping sprites are sure to keep
    // the order they were added in only when sort is false.
    if (sort)
        std::sort(m_Sprites, m_Sprites + m_SpriteC,
                  [](const Entry& a, const Entry& b) { return CompareTexture(a, b) < 0; });
    ScreenVertex* vertices = GraphicsUtil::GetTempVertices();
    Image* current = m_Sprites[0].pSprite->GetImage();
    graphics->SetTexture(0, current);
    for (int i = 0; i < m_SpriteC; ++i) {
        Entry& entry = m_Sprites[i];
        Image* image = entry.pSprite->GetImage();
        // A sprite that lost its image does not end the current run.
        if (!image) continue;
        // Surfaces are compared, not images, so two images on one surface share a draw call. When
        // the first sprite has no image, current starts as null, and the first sprite that has one
        // sets the texture here.
        if (!current || image->GetSurface() != current->GetSurface()) {
            Flush();
            current = image;
            graphics->SetTexture(0, current);
        } else if (s_WaitingVertices + 6 > GraphicsUtil::TEMP_VERTEX_COUNT) {
            Flush();
            graphics->SetTexture(0, current);
        }
        // This moves the sprite itself, and Render does not put the old position back.
        entry.pSprite->SetPos(entry.pos - offset);
        // Worked out after any Flush above, as that sets the counter back to 0.
        ScreenVertex* out = vertices + s_WaitingVertices;
        if (entry.clipped)
            entry.pSprite->BuildVerticesClipped(out, entry.clipMin, entry.clipMax);
        else if (entry.rotated)
            entry.pSprite->BuildVerticesRotated(out, entry.angle);
        else
            entry.pSprite->BuildVertices(out);
        s_WaitingVertices += 6;
    }
    // Draws the last run, which no change of surface has flushed.
    Flush();
    m_SpriteC = 0;
}

}  // namespace ui
