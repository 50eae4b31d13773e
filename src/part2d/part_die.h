#pragma once
// What a particle group does when one of its particles dies: with a chance,
// a particle of another (or the same) group of the system is born where it
// died. Sparks bursting into smoke and drops splashing are made this way.
#include <cstdint>

namespace LuaPlus {
class LuaObject;
}

namespace part2d {

class Part2D;
struct Particle;

// "part_rebirth": the new particle follows its group's own birth rules.
class PartDie {
public:
    PartDie(Part2D* pBase, int32_t group, int32_t percent);
    virtual ~PartDie() {}

    virtual void OnDie(Particle* pPart);
    virtual const char* GetTypeName() const { return "part_rebirth"; }

    // The action of a "PartDie" record, or null when the value is no table or
    // names no kind.
    static PartDie* Load(const LuaPlus::LuaObject& value, Part2D* pSystem);
    // A copy of the action's kind and settings feeding another system.
    static PartDie* Create(const PartDie* pAction, Part2D* pSystem);
    // The stored whole percent of a chance given as a fraction. Formed in
    // double with a little headroom so every k/100 comes back as k, whether
    // it was read as a float or a double.
    static int32_t PercentFromProbability(double probability);

    // The chance taken with the C runtime's rand, which the application seeds.
    bool Roll() const;

    Part2D* GetSystem() const { return m_pBaseSys; }
    int32_t GetGroup() const { return m_Group; }
    int32_t GetProbability() const { return m_Probability; }

protected:
    Part2D* m_pBaseSys;
    int32_t m_Group;
    int32_t m_Probability;

private:
    PartDie(const PartDie&) = delete;
    PartDie& operator=(const PartDie&) = delete;
};

// "part_direction": the new particle's velocity is its group's random
// velocity turned into the dying particle's frame and scaled by its speed.
class PartDieDirection : public PartDie {
public:
    PartDieDirection(Part2D* pBase, int32_t group, int32_t percent) : PartDie(pBase, group, percent) {}

    void OnDie(Particle* pPart) override;
    const char* GetTypeName() const override { return "part_direction"; }
};

}  // namespace part2d
