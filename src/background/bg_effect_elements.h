#pragma once
#include <string>

#include "background/bg_element.h"

namespace vfx {
class SFXSoftbody;
}
namespace bones {
class BipedInstance;
}
namespace part2d {
class Part2D;
}

namespace background {

// A soft body from a soft-body file, stretched over its image. The element
// owns the body; the body's size replaces the record's.
class BGSoftbody : public BGElement {
public:
    explicit BGSoftbody(BGScene* scene);
    ~BGSoftbody() override;

    void Render(const math::Vec2& viewOffset, float zoom) override;
    void DebugDraw(const math::Vec2& viewOffset, float zoom) override;
    void PreloadTextures() override;
    void Tick(float dt) override;
    void Load(const LuaPlus::LuaObject& record) override;
    void Save(script::WriteLua& writer) override;
    // Loaded alpha and blending, and the body rebuilt from its file.
    void ResetState() override;
    std::string GetFileName() const override { return m_FileName; }
    void CopyFrom(const BGElement& other) override;
    void SetFile(const std::string& name) override;

    vfx::SFXSoftbody* GetSoftbody() const { return m_pSoftbody; }

    std::string m_FileName;
    float m_Alpha = 1.0f;
    float m_InitialAlpha = 1.0f;
    bool m_Additive = false;
    bool m_InitialAdditive = false;

private:
    // The element's top-left corner relative to the view, wrapped.
    math::Vec2 BodyOffset(const math::Vec2& viewOffset) const;

    vfx::SFXSoftbody* m_pSoftbody = nullptr;
};

// A biped playing one animation. The element owns the biped; the
// animation's box replaces the record's size.
class BGBiped : public BGElement {
public:
    explicit BGBiped(BGScene* scene);
    ~BGBiped() override;

    void Render(const math::Vec2& viewOffset, float zoom) override;
    void Tick(float dt) override;
    void Load(const LuaPlus::LuaObject& record) override;
    void Save(script::WriteLua& writer) override;
    // Half the size on each axis.
    void RecalcRadius() override;
    void ReleaseTextures() override;
    void PreloadTextures() override;
    void ResetState() override;
    std::string GetFileName() const override { return m_FileName; }
    void CopyFrom(const BGElement& other) override;
    // An empty name keeps the current biped.
    void SetFile(const std::string& name) override;

    bones::BipedInstance* GetBiped() const { return m_pBiped; }

    std::string m_FileName;

private:
    bones::BipedInstance* m_pBiped = nullptr;
};

// A particle system borrowed from the particle cache, emitting over the
// element's rectangle; it goes back to the cache with the element.
class BGPartSys : public BGElement {
public:
    explicit BGPartSys(BGScene* scene);
    ~BGPartSys() override;

    void Render(const math::Vec2& viewOffset, float zoom) override;
    void PreloadTextures() override;
    void Tick(float dt) override;
    void Load(const LuaPlus::LuaObject& record) override;
    void Save(script::WriteLua& writer) override;
    void ResetState() override;
    std::string GetFileName() const override { return m_FileName; }
    void CopyFrom(const BGElement& other) override;
    void SetFile(const std::string& name) override;

    part2d::Part2D* GetSystem() const { return m_pSystem; }

    std::string m_FileName;

private:
    void ReleaseSystem();

    part2d::Part2D* m_pSystem = nullptr;
};

}  // namespace background
