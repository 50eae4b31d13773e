/*
 * Gives birth to a particle in a chosen group when another particle dies. Load reads an action
 * from a script table and Create rebuilds one for another system; both end in MakeAction, which
 * picks the class by type name. The group is kept as an index and looked up at each death, so a
 * copied action finds the group of that index in its own system.
 */
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <string>

#include "part2d/particle_system.h"
#include "part2d/part_die.h"
#include "script/scripthelper.h"
#include "util/text_case.h"

namespace part2d {

namespace {

// The caller owns the result, which is null for an unknown type.
PartDie* MakeAction(const std::string& type, Part2D* pSystem, int32_t group, int32_t percent)
{
    if (util::EqualNoCase(type, "part_rebirth")) return new PartDie(pSystem, group, percent);
    if (util::EqualNoCase(type, "part_direction")) return new PartDieDirection(pSystem, group, percent);
    return nullptr;
}

}  // namespace

PartDie::PartDie(Part2D* pBase, int32_t group, int32_t percent)
    : m_pBaseSys(pBase), m_Group(group), m_Probability(percent)
{
    assert(pBase && "pBase");
}

int32_t PartDie::PercentFromProbability(double probability)
{
    if (!(probability == probability)) return 0;
    // In double 0.29 * 100 gives 28.999999999999996, which would truncate to 28; the headroom
    // lifts it to 29.
    const double percent = std::trunc(probability * 100.0 + 0.00005);
    if (percent > 1e9) return 1000000000;
    if (percent < -1e9) return -1000000000;
    return static_cast<int32_t>(percent);
}

PartDie* PartDie::Load(const LuaPlus::LuaObject& value, Part2D* pSystem)
{
    if (!value.IsTable() || !pSystem) return nullptr;
    const std::string type = script::GetString(value, "Type", "part_rebirth");
    const int32_t group = script::GetInt(value, "Group", 0);
    const float probability = script::GetFloat(value, "Probability", 1.0f);
    return MakeAction(type, pSystem, group, PercentFromProbability(probability));
}

PartDie* PartDie::Create(const PartDie* pAction, Part2D* pSystem)
{
    if (!pAction || !pSystem) return nullptr;
    return MakeAction(pAction->GetTypeName(), pSystem, pAction->m_Group, pAction->m_Probability);
}

bool PartDie::Roll() const
{
    if (m_Probability >= 100) return true;
    // The remainder runs 0 to 99, so 30 passes for 0 to 29 and zero or less fails.
    return std::rand() % 100 < m_Probability;
}

void PartDie::OnDie(Particle* pPart)
{
    assert(pPart && m_pBaseSys && "pPart && m_pBaseSys");
    if (!pPart || !m_pBaseSys || !Roll()) return;
    PartGroup* g = m_Group < 0 ? nullptr : m_pBaseSys->GetGroup(static_cast<unsigned>(m_Group));
    if (!g) return;
    g->SpawnParticle(pPart->Pos);
}

void PartDieDirection::OnDie(Particle* pPart)
{
    assert(pPart && m_pBaseSys && "pPart && m_pBaseSys");
    if (!pPart || !m_pBaseSys || !Roll()) return;
    PartGroup* g = m_Group < 0 ? nullptr : m_pBaseSys->GetGroup(static_cast<unsigned>(m_Group));
    if (!g) return;
    const math::Vec2 r = g->RandomVelocity();
    const math::Vec2 d = pPart->Dir;
    const float s = pPart->Speed;
    // The random x goes along n and the negated y along d. With d (1, 0), speed 2 and r (0.5, -1),
    // n is (0, -1) and v is (2, -1).
    const math::Vec2 n(d.y, -d.x);
    const math::Vec2 v = n * (r.x * s) + d * (-r.y * s);
    g->SpawnParticleWithVelocity(pPart->Pos, v);
}

}  // namespace part2d
