#pragma once
// The image object of widgets and most 2D drawables: a sprite of the sprite
// set, animated by its own clock, or a texture from a file or from memory,
// drawn as one textured quad.
#include <cstdint>
#include <memory>
#include <string>

#include "math/vector.h"

class Image;
struct AlphaMask;
struct ScreenVertex;

namespace ui {

struct SpriteInstance;

class UISprite {
public:
    UISprite() = default;
    // Copies (list rows are copied) share the owned image and the mask; the
    // last holder deletes them.
    UISprite(const UISprite&) = default;
    UISprite& operator=(const UISprite&) = default;
    ~UISprite() { Release(); }

    bool IsLoaded() const { return m_pImage || m_pSprite; }
    Image* GetImage() const { return m_pImage; }
    const std::string& GetName() const { return m_Name; }
    // The name last given to SetImage, also when it loaded nothing (no such
    // sprite, a missing file, no graphics device as in the tool): what a
    // saved panel names, so saving loses no image.
    const std::string& GetGivenName() const { return m_GivenName; }
    const math::Vec2& GetUV1() const { return m_UV1; }
    const math::Vec2& GetUV2() const { return m_UV2; }
    SpriteInstance* GetSprite() const { return m_pSprite; }
    bool OwnsImage() const { return m_OwnsImage; }

    // A sprite of the sprite set by that name, else an image file when the
    // name ends in a dot and three characters; any other name empties it.
    void SetImage(const std::string& name);
    UISprite* LoadFromMemory(const void* data, int size);
    // SetImage, the natural size of the image or frame, the UV corners and
    // the blending; true also when the image cannot be loaded.
    bool Create(const std::string& name, const math::Vec2& uv1, const math::Vec2& uv2, bool additive);
    void Release();

    // The scale is accepted for the widgets' calling shape and not used.
    void SetRect(const math::Vec2& pos, const math::Vec2& size, float rotation, float scale, uint32_t color);
    void SetPos(const math::Vec2& pos) { m_Pos = pos; }
    void SetSize(const math::Vec2& size) { m_Size = size; }
    const math::Vec2& GetPos() const { return m_Pos; }
    const math::Vec2& GetSize() const { return m_Size; }
    void SetUV(const math::Vec2& uv1, const math::Vec2& uv2)
    {
        m_UV1 = uv1;
        m_UV2 = uv2;
    }
    void SetColor(uint32_t color) { m_Color = color; }
    uint32_t GetColor() const { return m_Color; }
    void SetRotation(float degrees) { m_Rotation = degrees; }
    float GetRotation() const { return m_Rotation; }
    void SetMirrorU(bool mirror) { m_MirrorU = mirror; }
    bool GetMirrorU() const { return m_MirrorU; }
    void SetAdditive(bool additive) { m_Additive = additive; }
    bool IsAdditive() const { return m_Additive; }
    void SetOrientation(int orientation) { m_Orientation = orientation; }
    int GetOrientation() const { return m_Orientation; }
    void SetPaused(bool paused) { m_Paused = paused; }
    bool IsPaused() const { return m_Paused; }
    void SetLooping(bool looping) { m_Looping = looping; }
    bool IsLooping() const { return m_Looping; }
    int GetLoopCount() const { return m_LoopCount; }
    void SetLocalized(bool localized) { m_Localized = localized; }
    bool IsLocalized() const { return m_Localized; }

    bool Render();
    bool RenderRotated();
    bool RenderClipped(const math::Vec2& clipMin, const math::Vec2& clipMax);
    // Six vertices each, shared by the draws above and the sprite batcher.
    void BuildVertices(ScreenVertex* out) const;
    void BuildVerticesClipped(ScreenVertex* out, const math::Vec2& clipMin, const math::Vec2& clipMax) const;
    void BuildVerticesRotated(ScreenVertex* out, float angle) const;
    bool BindTexture() const;

    // Shows the frame of the time before advancing; false on the call that
    // completes a cycle.
    bool Tick(float dt);
    float GetDuration() const;
    void SetTime(float time) { m_Time = time; }
    void SetProgress(float progress) { m_Time = progress * GetDuration(); }
    float GetTime() const { return m_Time; }
    float GetProgress() const { return m_Time / GetDuration(); }
    int GetFrameIndex() const;

    // Unchanged without an image.
    void GetFrameSize(math::Vec2& out, float scale) const;
    void GetImageSize(math::Vec2& out) const;

    bool CreateMask();
    void DeleteMask() { m_pMask.reset(); }
    const AlphaMask* GetMask() const { return m_pMask.get(); }
    bool IsInside(const math::Vec2& point) const;
    bool IsInsideMask(const math::Vec2& point) const;
    // True when the mask's alpha at the texel is above 10.
    bool IsOpaque(int x, int y) const;
    bool OverlapsMask(const UISprite& other) const;

    void UnloadTexture();
    void Preload(bool persistent);
    void ReloadLocalized();

private:
    // The image's UVs as the texture's: a texture the program fills itself
    // (a movie loaded as an image) may be padded past its picture, and UV 1
    // is the picture's far edge.
    math::Vec2 TextureUV(const math::Vec2& uv) const;
    // The texel of the mask under a point of the screen, before clamping.
    void LocalPixel(const math::Vec2& point, float& lx, float& ly) const;

    bool m_OwnsImage = false;
    Image* m_pImage = nullptr;
    std::shared_ptr<Image> m_pOwnedImage;
    bool m_Additive = false;
    math::Vec2 m_UV1{0, 0};
    math::Vec2 m_UV2{1, 1};
    math::Vec2 m_Pos;
    math::Vec2 m_Size;
    float m_Rotation = 0;
    bool m_MirrorU = false;
    uint32_t m_Color = 0xFFFFFFFF;
    std::string m_Name;
    std::string m_GivenName;
    SpriteInstance* m_pSprite = nullptr;
    float m_Time = 0;
    int m_Orientation = 0;
    bool m_Paused = false;
    bool m_Looping = true;
    int m_LoopCount = 0;
    bool m_Localized = false;
    std::shared_ptr<AlphaMask> m_pMask;
};

}  // namespace ui
