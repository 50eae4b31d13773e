#pragma once
#include <string>

#include "background/bg_element.h"
#include "ui/ui_sprite.h"

namespace background {

// A sprite placed in a scene: one image or sprite-set sprite, sized,
// rotated and blended. The sprite is made at the first tick after the image
// name is set; a decal loaded from a record keeps the record's size, one
// placed by a brush takes its image's.
class BGDecal : public BGElement {
public:
    explicit BGDecal(BGScene* scene);
    ~BGDecal() override;

    void Render(const math::Vec2& viewOffset, float zoom) override;
    void Tick(float dt) override;
    void Load(const LuaPlus::LuaObject& record) override;
    void Save(script::WriteLua& writer) override;
    void ReleaseTextures() override;
    void PreloadTextures() override;
    void ResetState() override;
    // True when the image name contains the text (letter case counts).
    bool UsesFile(const std::string& name) const override;
    std::string GetFileName() const override { return m_ImageName; }
    void CopyFrom(const BGElement& other) override;
    void SetFile(const std::string& name) override;

    ui::UISprite& GetSprite() { return m_Sprite; }

    bool m_Additive = false;
    std::string m_ImageName;
    // Time for the swaying, scrolling and glowing kinds; starts at a random
    // point so neighbours do not move in step.
    float m_Timer = 0.0f;
    float m_Alpha = 1.0f;
    float m_InitialAlpha = 1.0f;
    bool m_InitialAdditive = false;
    bool m_Loaded = false;
    bool m_KeepSize = false;

protected:
    // The decal's draw at a screen centre.
    void DrawAt(const math::Vec2& centre, float zoom);
    void DecalTick(float dt);

    ui::UISprite m_Sprite;
};

// Drifts along its direction and re-enters across the view once it leaves.
class BGPanDecal : public BGDecal {
public:
    explicit BGPanDecal(BGScene* scene);
    void Tick(float dt) override;
};

// Turns by 300 degrees a second times the sum of its direction's components.
class BGRotDecal : public BGDecal {
public:
    explicit BGRotDecal(BGScene* scene);
    void Tick(float dt) override;
};

// Sways along its direction by a tenth of it, once every 2 pi seconds.
class BGBobDecal : public BGDecal {
public:
    explicit BGBobDecal(BGScene* scene);
    void Tick(float dt) override;
    void Render(const math::Vec2& viewOffset, float zoom) override;
};

// Scrolls its texture by twice its direction a second.
class BGUVDecal : public BGDecal {
public:
    explicit BGUVDecal(BGScene* scene);
    void Tick(float dt) override;
    void Render(const math::Vec2& viewOffset, float zoom) override;
};

// Pulses its opacity between 0.5 and 1, always drawn additive.
class BGGlowDecal : public BGDecal {
public:
    explicit BGGlowDecal(BGScene* scene);
    void Tick(float dt) override;
    void Render(const math::Vec2& viewOffset, float zoom) override;
};

}  // namespace background
