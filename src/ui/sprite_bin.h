#pragma once
// Collects widget images to draw them later in as few draw calls as
// possible: optionally sorted by texture, written one after another into the
// shared scratch vertices, one draw call per run of one texture surface.
#include "math/vector.h"

namespace ui {

class UISprite;

class SpriteBin {
public:
    static constexpr int MAX_SPRITES = 1000;

    struct Entry {
        UISprite* pSprite;  // not owned; must live until Render
        math::Vec2 pos;
        bool clipped;
        bool rotated;
        math::Vec2 clipMin;
        math::Vec2 clipMax;
        float angle;
    };

    SpriteBin();

    // A full bin or a null sprite refuses the entry with a log line.
    void Add(UISprite* pSprite, const math::Vec2& pos);
    void AddRotated(UISprite* pSprite, float angle);
    void AddClipped(UISprite* pSprite, const math::Vec2& clipMin, const math::Vec2& clipMax);
    // Draws every entry with its position less the offset, then empties the bin.
    void Render(const math::Vec2& offset, bool sort);
    // Orders entries by the address of their texture surface.
    static int CompareTexture(const Entry& a, const Entry& b);
    // Draws the vertices waiting in the scratch array.
    static void Flush();

    int GetSpriteC() const { return m_SpriteC; }

private:
    bool Accepts(const UISprite* pSprite) const;

    Entry m_Sprites[MAX_SPRITES];
    int m_SpriteC = 0;
};

}  // namespace ui
