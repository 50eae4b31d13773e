#pragma once
// A textured quad with four free corners: placed as a rectangle, moved,
// turned about any pivot and scaled, drawn with a colour per corner or with
// perspective-correct texturing. It shows a sprite of the sprite set or a
// texture file; "###" in its name stands for the current language.
#include <cstdint>
#include <memory>
#include <string>

#include "math/vector.h"

class Image;

namespace ui {
struct SpriteInstance;
}

class TrSprite {
public:
    TrSprite();
    // Copies share an owned image; the last holder deletes it.
    TrSprite(const TrSprite&) = default;
    TrSprite& operator=(const TrSprite&) = default;
    ~TrSprite() { Release(); }

    void Create(const std::string& name, bool additive, bool mipFilter, bool visible, uint8_t alphaTest,
                uint32_t color, const math::Vec2& uv1, const math::Vec2& uv2);
    void Load(const std::string& name);
    // Loads a localised name again, under the current language.
    void Reload();
    void LoadFromMemory(const void* data, int size);
    void Release();
    bool HasImage() const { return m_pImage || m_pSprite; }

    void SetRect(const math::Vec2& pos, const math::Vec2& size);
    void SetCorners(const math::Vec2& c0, const math::Vec2& c1, const math::Vec2& c2, const math::Vec2& c3);
    void SetCenterSquare(const math::Vec2& center, float half);
    void SetCenterRect(const math::Vec2& center, const math::Vec2& half);
    void SetRectCorners(const math::Vec2& topLeft, const math::Vec2& bottomRight);
    // The stored size is the image's; SetCenter uses it as the half size.
    void SetPosition(const math::Vec2& pos) { SetRect(pos, m_Size); }
    void SetCenter(const math::Vec2& center) { SetCenterRect(center, m_Size); }

    void Move(const math::Vec2& offset);
    void MoveX(float dx);
    void MoveY(float dy);
    // Degrees, clockwise on the screen, about the pivot, with the screen's
    // aspect taken into account.
    void Rotate(const math::Vec2& pivot, float degrees);
    void Scale(const math::Vec2& pivot, float factor);

    math::Vec2 GetCorner(int i) const;
    void SetColor(uint32_t color);
    void SetColors(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3);
    uint32_t GetColor(int i) const;
    void SetUV(const math::Vec2& uv1, const math::Vec2& uv2)
    {
        m_UV1 = uv1;
        m_UV2 = uv2;
    }
    void SetUV1(const math::Vec2& uv) { m_UV1 = uv; }
    void SetUV2(const math::Vec2& uv) { m_UV2 = uv; }
    const math::Vec2& GetUV1() const { return m_UV1; }
    const math::Vec2& GetUV2() const { return m_UV2; }

    bool Tick(float dt);
    float GetFrameDuration() const;

    bool Render();
    // rhw of each side from its length over depth, for trapezoids with
    // vertical sides.
    bool RenderPerspective(float depth);

    void SetVisible(bool visible) { m_Visible = visible; }
    bool IsVisible() const { return m_Visible; }
    void SetAdditive(bool additive) { m_Additive = additive; }
    bool IsAdditive() const { return m_Additive; }
    void SetMipFilter(bool mipFilter) { m_MipFilter = mipFilter; }
    void SetAlphaTest(uint8_t value) { m_AlphaTest = value; }
    void SetPaused(bool paused) { m_Paused = paused; }
    void SetLooping(bool looping) { m_Looping = looping; }
    void SetTime(float time) { m_Time = time; }
    float GetTime() const { return m_Time; }
    int GetLoopCount() const { return m_LoopCount; }
    const math::Vec2& GetSize() const { return m_Size; }
    const std::string& GetName() const { return m_Name; }
    // The name last given to Load, also when it loaded nothing (a missing
    // file, no graphics device as in the tool): what a saved panel names.
    const std::string& GetGivenName() const { return m_GivenName; }
    bool IsLocalized() const { return m_Localized; }
    Image* GetImage() const { return m_pImage; }
    ui::SpriteInstance* GetSprite() const { return m_pSprite; }

private:
    bool Draw(const float rhw[4]);

    bool m_Visible = true;
    math::Vec2 m_Corners[4];
    math::Vec2 m_UV1{0, 0};
    math::Vec2 m_UV2{1, 1};
    uint32_t m_Colors[4];
    Image* m_pImage = nullptr;
    std::shared_ptr<Image> m_pOwnedImage;
    math::Vec2 m_Size;
    bool m_Additive = false;
    bool m_MipFilter = false;
    uint8_t m_AlphaTest = 0;
    ui::SpriteInstance* m_pSprite = nullptr;
    float m_Time = 0;
    bool m_Paused = false;
    bool m_Looping = true;
    int m_LoopCount = 0;
    bool m_Localized = false;
    std::string m_Name;
    std::string m_GivenName;
};
