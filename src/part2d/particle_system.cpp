// The particle system: its groups in order, the all-group births, and the
// area emitter.
#include <cassert>
#include <cmath>

#include "graphics/graphics_util.h"
#include "num/random.h"
#include "part2d/particle_system.h"
#include "util/log.h"

namespace part2d {

namespace {
// A little under 2 pi, as systems have always drawn their circle angles.
const float CIRCLE_ANGLE = 6.28318f;
// CreateGroup logs an error once the count passes this, so from the sixth group on, but still
// makes the group. Load appends to the list itself and is not measured against it.
const int BIG_SYSTEM = 5;
}  // namespace

Part2D::Part2D() : util::LiveObject("particle system") {}

Part2D::~Part2D() {}

// The system owns the group. The pointer stays good while more groups are added, since the list
// holds pointers, but not past a Clone into this system, which clears the list.
PartGroup* Part2D::CreateGroup()
{
    m_Groups.emplace_back(new PartGroup(this));
    if (GroupC() > BIG_SYSTEM)
        LOG_MSG(util::MSG_ERROR) << "You're creating a VERY VERY big particle system. Are you sure you know what "
                                    "you're doing?";
    PartGroup* group = m_Groups.back().get();
    group->SetMaxC(100);
    return group;
}

PartGroup* Part2D::GetGroup(unsigned index) const
{
    return index < m_Groups.size() ? m_Groups[index].get() : nullptr;
}

void Part2D::DeleteGroup(unsigned index)
{
    if (index < m_Groups.size()) m_Groups.erase(m_Groups.begin() + static_cast<std::ptrdiff_t>(index));
}

void Part2D::DeleteGroup(PartGroup* pGroup)
{
    for (auto it = m_Groups.begin(); it != m_Groups.end(); ++it)
        if (it->get() == pGroup) {
            m_Groups.erase(it);
            return;
        }
}

bool Part2D::Tick(float dt)
{
    if (m_Groups.empty()) return false;
    // By index: a death callback may look at the groups during the walk.
    for (size_t i = 0; i < m_Groups.size(); ++i) m_Groups[i]->Tick(dt);
    return true;
}

bool Part2D::Render(const math::Vec2& offset, float zoom, const math::Vec2&, const math::Vec2&)
{
    for (auto& group : m_Groups) group->Render(offset, zoom);
    return true;
}

bool Part2D::Generate(float dt, const math::Vec2& rectPos, const math::Vec2& rectSize)
{
    bool fired = false;
    // The flag is set here, never tested, so a birth in one group does not keep the groups after
    // it from running their own Generate.
    for (auto& group : m_Groups)
        if (!group->IsSecondary() && group->Generate(dt, rectPos, rectSize)) fired = true;
    return fired;
}

void Part2D::ClearParticles()
{
    for (auto& group : m_Groups) group->ClearParticles();
}

Particle* Part2D::SpawnParticle(const math::Vec2& point)
{
    // The first group takes the birth even when it is secondary, unlike in the SpawnAll methods.
    return m_Groups.empty() ? nullptr : m_Groups[0]->SpawnParticle(point);
}

Particle* Part2D::SpawnParticleWithVelocity(const math::Vec2& point, const math::Vec2& velocity)
{
    return m_Groups.empty() ? nullptr : m_Groups[0]->SpawnParticleWithVelocity(point, velocity);
}

Particle* Part2D::SpawnParticleAt(const math::Vec2& point, const math::Vec2& velocity)
{
    return m_Groups.empty() ? nullptr : m_Groups[0]->SpawnParticleAt(point, velocity);
}

void Part2D::SpawnAll(const math::Vec2& point)
{
    for (auto& group : m_Groups)
        if (!group->IsSecondary()) group->SpawnParticle(point);
}

void Part2D::SpawnAllWithVelocity(const math::Vec2& point, const math::Vec2& velocity)
{
    for (auto& group : m_Groups)
        if (!group->IsSecondary()) group->SpawnParticleWithVelocity(point, velocity);
}

void Part2D::SpawnAllAt(const math::Vec2& point, const math::Vec2& velocity)
{
    for (auto& group : m_Groups)
        if (!group->IsSecondary()) group->SpawnParticleAt(point, velocity);
}

void Part2D::SpawnBurst(int count, const math::Vec2& point)
{
    // A count of 10 with three groups that are not secondary asks for 30 births; a count of 0 or
    // less asks for none.
    for (int i = 0; i < count; ++i) SpawnAll(point);
}

void Part2D::SpawnBurstWithVelocity(int count, const math::Vec2& point, const math::Vec2& velocity)
{
    for (int i = 0; i < count; ++i) SpawnAllWithVelocity(point, velocity);
}

void Part2D::SpawnOnLine(const math::Vec2& a, const math::Vec2& b)
{
    const math::Vec2 d = b - a;
    num::RandomGenerator& random = num::RandomGenerator::Instance();
    for (auto& group : m_Groups) {
        if (group->IsSecondary()) continue;
        // Drawn inside the loop, so each group gets its own point on the line. From (0, 0) to (4,
        // 2), a t of 0.25 gives (1, 0.5).
        const float t = random.RandomFloat(0.0f, 1.0f);
        group->SpawnParticle(a + d * t);
    }
}

void Part2D::SpawnOnCircle(const math::Vec2& center, float radius, bool aspect)
{
    num::RandomGenerator& random = num::RandomGenerator::Instance();
    for (auto& group : m_Groups) {
        if (group->IsSecondary()) continue;
        const float angle = random.RandomFloat(0.0f, CIRCLE_ANGLE);
        // Sine goes to x and cosine to y, so angle 0 lies straight along +y from the centre.
        // Births fall on the rim, not inside it.
        math::Vec2 offset(std::sin(angle) * radius, std::cos(angle) * radius);
        if (aspect) offset.y *= g_AspectWH;
        group->SpawnParticle(center + offset);
    }
}

void Part2D::SetDeathCallback(PartGroup::DeathFunc func, void* userData)
{
    // Reaches the groups present now; one created or loaded afterwards gets nothing from this
    // call.
    for (auto& group : m_Groups) group->SetDeathCallback(func, userData);
}

void Part2D::AddObstacle(const math::Vec2& center, float radius)
{
    for (auto& group : m_Groups) group->AddObstacle(center, radius);
}

void Part2D::ClearObstacles()
{
    for (auto& group : m_Groups) group->ClearObstacles();
}

bool Part2D::IsAlive() const
{
    for (auto& group : m_Groups)
        if (group->IsActive() && group->GetAliveCount() > 0) return true;
    return false;
}

bool Part2D::HitTest(const math::Vec2& point) const
{
    for (auto& group : m_Groups)
        if (group->HitTest(point)) return true;
    return false;
}

Part2D* Part2D::Clone(Part2D* pTarget) const
{
    // A system cloned into itself would empty its own groups before reading
    // them; it is its own copy already.
    if (pTarget == this) return pTarget;
    if (!pTarget)
        pTarget = new Part2D();
    else
        pTarget->m_Groups.clear();
    // The copy keeps the file name, by which Part2DCache::ReleaseSystem finds the entry it goes
    // back to.
    pTarget->m_Name = m_Name;
    for (auto& group : m_Groups) {
        // Each group is built with the target as its owner and then filled from the source, so no
        // group is shared between the two systems.
        pTarget->m_Groups.emplace_back(new PartGroup(pTarget));
        pTarget->m_Groups.back()->CopyFrom(*group);
    }
    return pTarget;
}

math::Vec2 AreaEmitter::RandomPoint() const { return num::RandomGenerator::Instance().RandomVec2(m_Min, m_Max); }

void AreaEmitter::Tick(float dt)
{
    assert(m_pSystem && "m_pSystem");
    if (!m_pSystem) return;
    m_Timer += dt;
    if (m_Interval <= 0.0f || m_pSystem->GroupC() == 0) return;
    const math::Vec2 origin = m_pSystem->GetPosition();
    // Time left over carries to the next tick: an interval of 0.1 with the timer at 0.25 gives two
    // rounds and leaves 0.05. Secondary groups get births here too.
    while (m_Timer > m_Interval) {
        m_Timer -= m_Interval;
        for (int g = 0; g < m_pSystem->GroupC(); ++g) {
            PartGroup* group = m_pSystem->GetGroup(static_cast<unsigned>(g));
            if (m_Fill == 1) {
                // Zeroing the timer ends the outer loop after this round, since 0 is not above a
                // positive interval; the groups still to come in this round are filled all the
                // same.
                m_Timer = 0.0f;
                // The free count is read once, before the first birth, and each birth draws its
                // own point.
                for (int n = group->GetFreeCount(); n > 0; --n) group->SpawnParticle(origin + RandomPoint());
            } else {
                group->SpawnParticle(origin + RandomPoint());
            }
        }
    }
}

}  // namespace part2d
