/*
 * Defines the shared values in one place and fills the disc tables before main, through the
 * constructor of a static object; the list of decal sets starts empty and grows at run time.
 */
#include "util/engine_globals.h"
#include "util/text_case.h"

#include <cmath>
#include <cctype>

namespace util {

namespace {
struct DiscTables {
    DiscTables()
    {
        // k = 4 gives the angle 1.570795, so cos is near 0 and sin near 1. The last entry comes
        // back to the direction of the first.
        for (int k = 0; k < DISC_TABLE_SIZE; ++k) {
            const float angle = static_cast<float>(k) * 3.14159f / 8.0f;
            g_DiscCos[k] = std::cos(angle);
            g_DiscSin[k] = std::sin(angle);
        }
    }
};
}  // namespace

// Order matters: construction runs top to bottom, destruction bottom to top.
std::string g_LocaleName("english");
std::string g_MissingKeyText("INVALID_LOC_STRING");
float g_AnimPositionFactor = 1.0f / 20.0f;
float g_AnimRotationFactor = 1.0f / 2.0f;
float g_DiscCos[DISC_TABLE_SIZE];
float g_DiscSin[DISC_TABLE_SIZE];
static DiscTables s_DiscTables;
std::vector<std::string> g_ExtraDecalSets;
MaskedInt g_MaskedInt;

bool AddExtraDecalSet(const std::string& name)
{
    for (const std::string& listed : g_ExtraDecalSets)
        if (EqualNoCase(listed, name)) return false;
    g_ExtraDecalSets.push_back(name);
    return true;
}

void LinkEngineGlobals() {}

}  // namespace util
