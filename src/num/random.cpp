/*
 * Produces pseudo-random words with a Mersenne Twister and maps them to integer and real ranges.
 * Seed fills the state array, Regenerate replaces the whole block in place, and Next hands out its
 * words in order, tempered, regenerating when they run out. The same seed and the same order of
 * calls repeat the same sequence.
 */
#include "num/random.h"

#include <ctime>
#include <utility>

namespace num {

namespace {
const int PERIOD = 397;
const uint32_t MATRIX_A = 0x9908B0DFu;

inline uint32_t Temper(uint32_t y)
{
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

template <class T>
T RangedReal(T lo, T hi, double r)
{
    if (lo > hi) std::swap(lo, hi);
    const T value = static_cast<T>(static_cast<double>(lo) + r * (static_cast<double>(hi) - static_cast<double>(lo)));
    if (value < lo) return lo;
    if (value > hi) return hi;
    return value;
}
}  // namespace

RandomGenerator& RandomGenerator::Instance()
{
    static RandomGenerator generator(static_cast<uint32_t>(std::time(nullptr)));
    return generator;
}

RandomGenerator::RandomGenerator() : RandomGenerator(4357u) {}

RandomGenerator::RandomGenerator(uint32_t seed)
{
    Seed(seed);
}

void RandomGenerator::Seed(uint32_t seed)
{
    // An odd first word times an odd multiplier keeps every state word odd, hence non-zero; seeds
    // 4 and 5 therefore start the same sequence.
    m_State[0] = seed | 1u;
    for (int k = 1; k < STATE_SIZE; ++k) m_State[k] = m_State[k - 1] * 69069u;
    m_Next = 0;
    m_Left = 0;
}

void RandomGenerator::Regenerate()
{
    for (int k = 0; k < STATE_SIZE; ++k) {
        // The last word pairs with the already regenerated first one.
        const uint32_t following = m_State[(k + 1) % STATE_SIZE];
        const uint32_t y = (m_State[k] & 0x80000000u) | (following & 0x7FFFFFFFu);
        m_State[k] = m_State[(k + PERIOD) % STATE_SIZE] ^ (y >> 1) ^ ((y & 1u) ? MATRIX_A : 0u);
    }
    // Next returns word 0 itself right after this, so reading resumes at 1 with one word fewer
    // left.
    m_Left = STATE_SIZE - 1;
    m_Next = 1;
}

uint32_t RandomGenerator::Next()
{
    if (--m_Left < 0) {
        Regenerate();
        return Temper(m_State[0]);
    }
    return Temper(m_State[m_Next++]);
}

uint32_t RandomGenerator::NextUInt()
{
    return Next() % 0xFFFFFFFFu;
}

int32_t RandomGenerator::RandomInt(int32_t a, int32_t b)
{
    // Equal bounds consume no word, so the sequence does not advance.
    if (a == b) return a;
    if (a > b) std::swap(a, b);
    // Both ends count: -2 and 3 give a span of 6 and offsets 0..5. Unsigned arithmetic lets wide
    // ranges wrap instead of overflowing.
    const uint32_t span = static_cast<uint32_t>(b) - static_cast<uint32_t>(a) + 1u;
    // The whole 32-bit range wraps the span to 0: every word is a valid offset.
    const uint32_t offset = (span == 0u) ? Next() : Next() % span;
    return static_cast<int32_t>(static_cast<uint32_t>(a) + offset);
}

float RandomGenerator::RandomFloat()
{
    return static_cast<float>(Unit());
}

float RandomGenerator::RandomFloat(float a, float b)
{
    if (a == b) return a;
    return RangedReal<float>(a, b, Unit());
}

double RandomGenerator::RandomDouble()
{
    return Unit();
}

double RandomGenerator::RandomDouble(double a, double b)
{
    if (a == b) return a;
    return RangedReal<double>(a, b, Unit());
}

}  // namespace num
