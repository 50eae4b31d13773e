#pragma once
// A particle system: a named, ordered list of particle groups with a
// position, loaded from and saved to ".p2d" files (a Lua script assigning
// the table Part2D, one entry per group).
//
// Particle positions are absolute screen units. The system's position is
// never added to birth points or drawing; it is the origin of the groups'
// forces, of the debug drawing and of the area emitter's births.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "math/vector.h"
#include "part2d/part_group.h"
#include "util/live_object.h"

struct lua_State;

namespace part2d {

class Part2D : public util::LiveObject {
public:
    Part2D();
    virtual ~Part2D();

    // The most particles the pools of a loaded system hold together: twice
    // one group's cap, far above any real effect. Pools a file asks for past
    // it are cut (to nothing once it is spent), with one warning naming the
    // file.
    static constexpr int64_t MAX_LOADED_PARTICLES = 200000;
    // The most groups one file gives: far above any real effect, whose
    // groups number a handful. The table entries past them are not read,
    // with one warning naming the file.
    static constexpr int MAX_LOADED_GROUPS = 1024;

    // Appends the file's groups to those present; false (and nothing
    // changed) when the file cannot be loaded or run.
    bool Load(const std::string& fileName);
    // The name becomes the path even when the file cannot be written.
    bool Save(const std::string& fileName);

    PartGroup* CreateGroup();
    PartGroup* GetGroup(unsigned index) const;
    int GroupC() const { return static_cast<int>(m_Groups.size()); }
    void DeleteGroup(unsigned index);
    void DeleteGroup(PartGroup* pGroup);

    const std::string& GetFileName() const { return m_Name; }
    void SetPosition(const math::Vec2& pos) { m_Position = pos; }
    const math::Vec2& GetPosition() const { return m_Position; }

    bool Tick(float dt);
    // The last two points are accepted for the callers' shape and not used.
    bool Render(const math::Vec2& offset, float zoom, const math::Vec2& clipMin = math::Vec2(0, 0),
                const math::Vec2& clipMax = math::Vec2(1, 1));
    bool Generate(float dt, const math::Vec2& rectPos, const math::Vec2& rectSize);
    void ClearParticles();

    // First-group births; null without groups or with a full pool.
    Particle* SpawnParticle(const math::Vec2& point);
    Particle* SpawnParticleWithVelocity(const math::Vec2& point, const math::Vec2& velocity);
    Particle* SpawnParticleAt(const math::Vec2& point, const math::Vec2& velocity);
    // Births into every group that is not secondary.
    void SpawnAll(const math::Vec2& point);
    void SpawnAllWithVelocity(const math::Vec2& point, const math::Vec2& velocity);
    void SpawnAllAt(const math::Vec2& point, const math::Vec2& velocity);
    void SpawnBurst(int count, const math::Vec2& point);
    void SpawnBurstWithVelocity(int count, const math::Vec2& point, const math::Vec2& velocity);
    void SpawnOnLine(const math::Vec2& a, const math::Vec2& b);
    // With the aspect flag the circle's y is stretched by the screen's
    // width-to-height ratio, so it looks round on the screen.
    void SpawnOnCircle(const math::Vec2& center, float radius, bool aspect);

    void SetDeathCallback(PartGroup::DeathFunc func, void* userData);
    void AddObstacle(const math::Vec2& center, float radius);
    void ClearObstacles();
    bool IsAlive() const;
    bool HitTest(const math::Vec2& point) const;

    // The settings of this system in the target (a new system when null),
    // whose groups are replaced and whose position stays; pools are empty.
    Part2D* Clone(Part2D* pTarget) const;

    // Registers the script classes PartGroup and then Part2D.
    static void RegisterLua(lua_State* L);

private:
    Part2D(const Part2D&) = delete;
    Part2D& operator=(const Part2D&) = delete;

    std::string m_Name;
    std::vector<std::unique_ptr<PartGroup>> m_Groups;
    math::Vec2 m_Position{0.0f, 0.0f};
};

// Births over a rectangle around a system's position at a fixed interval,
// or, in fill mode, as many as the groups have room for.
class AreaEmitter {
public:
    math::Vec2 RandomPoint() const;
    // Births nothing with an interval of 0 or less or a system without
    // groups, where the interval loop would never end.
    void Tick(float dt);

    float m_Timer = 0.0f;
    float m_Interval = 1.0f;
    math::Vec2 m_Min{0.0f, 0.0f};
    math::Vec2 m_Max{0.0f, 0.0f};
    int32_t m_Fill = 0;
    Part2D* m_pSystem = nullptr;
};

}  // namespace part2d
