#pragma once
// The engine's values that exist before main. They are defined in one
// translation unit, in this order, so they are built in this order and
// destroyed in the reverse one, after every singleton (singletons are
// function-local statics created on first use, so they die in reverse order
// of first use and before these).
//
// Values whose types belong to later modules (the drag grab offset and the
// scene reference size, vectors; the registry of directory scans) live in
// those modules.
#include <string>
#include <vector>

#include "util/timeanddate.h"

namespace util {

// The interface language of the script side; "english" until SetLocale.
extern std::string g_LocaleName;
// The key given for a text that yields no key characters.
extern std::string g_MissingKeyText;
// Stored biped positions are pixels * 20 and rotations degrees * 2.
extern float g_AnimPositionFactor;
extern float g_AnimRotationFactor;
// A disc of 16 wedges: cos and sin of k * 3.14159 / 8 for k = 0..16.
const int DISC_TABLE_SIZE = 17;
extern float g_DiscCos[DISC_TABLE_SIZE];
extern float g_DiscSin[DISC_TABLE_SIZE];
// Further sprite-set files offered by the decal brush.
extern std::vector<std::string> g_ExtraDecalSets;
// Adds a name unless an equal one (letter case ignored) is listed; true when added.
bool AddExtraDecalSet(const std::string& name);
// Built before main; drawing its key takes one value of rand().
extern MaskedInt g_MaskedInt;

// Called by the log so that every program that logs links these values.
void LinkEngineGlobals();

}  // namespace util
