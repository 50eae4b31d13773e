#pragma once
// One emitter of a particle system: a fixed pool of particles with the
// settings that decide how they are born, how they grow, move, colour and
// die, and how they are drawn as textured quads stretched along their motion.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "math/vector.h"
#include "part2d/particle.h"
#include "ui/ui_sprite.h"
#include "util/live_object.h"

namespace LuaPlus {
class LuaObject;
}
namespace script {
class WriteLua;
}

namespace part2d {

class Part2D;
class P2DForce;
class PartDie;

class PartGroup : public util::LiveObject {
public:
    enum { COLOR_TABLE = 256, MAX_OBSTACLES = 10 };
    // Larger pools, from a file or a script, are cut to this with a warning.
    static constexpr int32_t MAX_POOL = 100000;
    // What a file's group table may list: one colour key for each entry of
    // the colour table (more keys than entries leave none an entry of its
    // own) and MAX_FORCES forces (a real effect has a few). The entries past
    // them are not read, with a warning naming the file: many groups may
    // name one long list, and each group makes its own copy.
    static constexpr int MAX_COLOR_KEYS = COLOR_TABLE;
    static constexpr int MAX_FORCES = 32;

    typedef void (*DeathFunc)(Particle* pPart, void* pUserData);
    struct DeathCallback {
        DeathFunc Func = nullptr;
        void* UserData = nullptr;
    };

    explicit PartGroup(Part2D* pOwner);
    ~PartGroup();

    // Frees the pool and makes a new one of that many dead particles.
    void SetMaxC(int32_t count);
    int32_t GetMaxC() const { return m_MaxC; }
    int32_t GetAliveCount() const { return m_AliveC; }
    int32_t GetFreeCount() const { return m_MaxC - m_AliveC; }

    // Births take a free slot whether or not the group is active or has an
    // image; null when the pool is full or empty.
    Particle* SpawnParticle(const math::Vec2& point);
    Particle* SpawnParticleWithVelocity(const math::Vec2& point, const math::Vec2& velocity);
    Particle* SpawnParticleAt(const math::Vec2& point, const math::Vec2& velocity);
    math::Vec2 RandomVelocity() const;

    // Adds dt and fires at most once per call, keeping the surplus.
    bool UpdateGenTimer(float dt);
    // One timed birth at a random point of the rectangle; true when the timer
    // fired, even into a full pool.
    bool Generate(float dt, const math::Vec2& rectPos, const math::Vec2& rectSize);
    bool Tick(float dt);
    // Two further vectors handed on by the system are not used.
    bool Render(const math::Vec2& offset, float zoom);
    bool DebugDraw(const math::Vec2& offset, float zoom);
    bool HitTest(const math::Vec2& point) const;
    // Frees every slot without death actions, triggers or callbacks.
    void ClearParticles();

    void AddColor(float r, float g, float b, float a);
    void ClearColors();
    void RecalcColors();
    uint32_t GetColorEntry(int index) const { return m_ColorTable[index]; }
    const std::vector<math::Vec4>& GetColorKeys() const { return m_ColorKeys; }

    void AddObstacle(const math::Vec2& center, float radius);
    void ClearObstacles() { m_ObstacleC = 0; }
    int32_t GetObstacleCount() const { return m_ObstacleC; }

    // An empty name changes nothing.
    void SetImage(const std::string& name);
    const std::string& GetImage() const { return m_ImageName; }
    const ui::UISprite& GetSprite() const { return m_Sprite; }
    ui::UISprite& GetSprite() { return m_Sprite; }
    void Setup(int32_t count, const std::string& image);

    // Matched without regard to case; null (and nothing added) for a name
    // that is no kind.
    P2DForce* CreateForce(const std::string& name);
    P2DForce* LoadForce(const LuaPlus::LuaObject& value);
    void RemoveForce(P2DForce* pForce);
    int GetForceCount() const { return static_cast<int>(m_Forces.size()); }
    P2DForce* GetForce(int index) const;

    void SetPartDie(PartDie* pAction);
    PartDie* GetPartDie() const { return m_pPartDie.get(); }

    // The source's settings, colour keys, forces and death action (made for
    // this group's own system); an empty pool.
    void CopyFrom(const PartGroup& source);
    // The pool is cut to poolLimit when the table asks for more: the system
    // loading a file shares one budget among its groups.
    bool Load(const LuaPlus::LuaObject& table, int32_t poolLimit = MAX_POOL);
    bool Save(script::WriteLua& writer) const;

    void SetDeathCallback(DeathFunc func, void* userData);
    Part2D* GetOwner() const { return m_pOwner; }
    Particle* GetParticles() const { return m_pPool.get(); }

    void SetFuzzyBirth(const math::Vec2& v) { m_FuzzyBirth = v; }
    math::Vec2 GetFuzzyBirth() const { return m_FuzzyBirth; }
    void SetSize(const math::Vec2& fromMin, const math::Vec2& fromMax, const math::Vec2& toMin, const math::Vec2& toMax);
    math::Vec2 GetSizeFromMin() const { return m_SizeFromMin; }
    math::Vec2 GetSizeFromMax() const { return m_SizeFromMax; }
    math::Vec2 GetSizeToMin() const { return m_SizeToMin; }
    math::Vec2 GetSizeToMax() const { return m_SizeToMax; }
    void SetInitialSpeed(const math::Vec2& minSpeed, const math::Vec2& maxSpeed, float minSpeedMag);
    math::Vec2 GetMinSpeed() const { return m_MinSpeed; }
    math::Vec2 GetMaxSpeed() const { return m_MaxSpeed; }
    float GetMinSpeedMag() const { return m_MinSpeedMag; }
    void SetLifespan(const math::Vec2& v) { m_Lifespan = v; }
    math::Vec2 GetLifespan() const { return m_Lifespan; }
    void SetOffset(const math::Vec2& v) { m_Offset = v; }
    math::Vec2 GetOffset() const { return m_Offset; }
    void SetAdditive(bool on) { m_Additive = on; }
    bool GetAdditive() const { return m_Additive; }
    void SetLockRect(bool on) { m_LockRect = on; }
    bool GetLockRect() const { return m_LockRect; }
    void SetLockSize(bool on) { m_LockSize = on; }
    bool GetLockSize() const { return m_LockSize; }
    void SetActive(bool on) { m_Active = on; }
    bool IsActive() const { return m_Active; }
    void SetRenderDebug(bool on) { m_RenderDebug = on; }
    bool GetRenderDebug() const { return m_RenderDebug; }
    void SetIsSecondary(bool on) { m_IsSecondary = on; }
    bool IsSecondary() const { return m_IsSecondary; }
    void SetTriggerIndex(int32_t index) { m_TriggerIndex = index; }
    int32_t GetTriggerIndex() const { return m_TriggerIndex; }
    void SetStretchSpeed(float v) { m_StretchSpeed = v; }
    float GetStretchSpeed() const { return m_StretchSpeed; }
    void SetGenRate(float v) { m_GenRate = v; }
    float GetGenRate() const { return m_GenRate; }
    void SetGenTimer(float v) { m_GenTimer = v; }
    float GetGenTimer() const { return m_GenTimer; }

private:
    PartGroup(const PartGroup&) = delete;
    PartGroup& operator=(const PartGroup&) = delete;

    Particle* FindFreeSlot();
    // A file's list of count entries read up to the first most, with a
    // warning naming the owner's file when that cuts it.
    int CutList(int count, int most, const char* what) const;
    void Die(Particle& part);
    void ResolveObstacles();

    DeathCallback m_DeathCallback;
    Part2D* m_pOwner;
    std::unique_ptr<Particle[]> m_pPool;
    int32_t m_MaxC = 0;
    int32_t m_AliveC = 0;
    int32_t m_SearchStart = 0;
    math::Vec2 m_FuzzyBirth{0.0f, 0.0f};
    math::Vec2 m_SizeFromMin{0.0f, 0.0f};
    math::Vec2 m_SizeFromMax{0.0f, 0.0f};
    math::Vec2 m_SizeToMin{0.1f, 0.01f};
    math::Vec2 m_SizeToMax{0.1f, 0.01f};
    math::Vec2 m_MinSpeed{0.0f, 0.0f};
    math::Vec2 m_MaxSpeed{0.0f, 0.0f};
    float m_MinSpeedMag = -1.0f;
    math::Vec2 m_Lifespan{0.4f, 1.0f};
    math::Vec2 m_Offset{0.0f, 0.0f};
    bool m_Additive = false;
    bool m_LockRect = true;
    bool m_LockSize = false;
    bool m_Active = true;
    bool m_RenderDebug = false;
    bool m_IsSecondary = false;
    int32_t m_TriggerIndex = -1;
    std::vector<std::unique_ptr<P2DForce>> m_Forces;
    std::string m_ImageName;
    ui::UISprite m_Sprite;
    float m_StretchSpeed = 0.0f;
    uint32_t m_ColorTable[COLOR_TABLE];
    std::vector<math::Vec4> m_ColorKeys;
    float m_GenRate = 1.0f / 60.0f;
    float m_GenTimer = 0.0f;
    int32_t m_ObstacleC = 0;
    Obstacle m_Obstacles[MAX_OBSTACLES];
    std::unique_ptr<PartDie> m_pPartDie;
};

}  // namespace part2d
