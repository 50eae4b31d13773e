#pragma once
#include <vector>

struct lua_State;

namespace math {

// A float curve over 0..1 given by keys and sampled once into 256 entries,
// so a lookup is a multiplication and an array access. Scripts know it as
// "FloatRamp": add keys, Recalc once, then GetValue as often as needed.
class Ramp {
public:
    static const int TABLE_SIZE = 256;

    struct Key {
        float value;
        float position;
    };

    Ramp();
    ~Ramp();

    // The position is clamped to 0..1. The table is not touched until Recalc.
    void AddValue(float value, float position);
    void Recalc();
    float GetValue(float t) const;
    void Clear();
    void GetKey(int index, float& value, float& position) const;
    int GetKeyC() const { return static_cast<int>(m_Keys.size()); }
    // Adds every key of other to this ramp, then recalculates.
    void Append(const Ramp* other);

    const float* GetTable() const { return m_Table; }

    // The script class "FloatRamp" (math/ramp_lua.cpp).
    static void RegisterLua(lua_State* L);

private:
    std::vector<Key> m_Keys;
    float m_Table[TABLE_SIZE];
};

}  // namespace math
