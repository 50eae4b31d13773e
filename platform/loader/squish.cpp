/*
 * Loads libsquish once, on the first Squish() call, and publishes its function table only if every
 * listed symbol was found.
 */
#include "loader/squish.h"

namespace loader {

namespace {

SquishApi Load()
{
    static const char* const SONAMES[] = {"libsquish.so.0", nullptr};
    Library library(SONAMES);
    SquishApi api;
    bool ok = library.IsOpen();
// Resolve stands left of &&, so it still runs after an earlier failure.
#define TARVIK_SQUISH_RESOLVE(name, symbol) ok = library.Resolve(symbol, api.name) && ok;
    TARVIK_SQUISH_FUNCTIONS(TARVIK_SQUISH_RESOLVE)
#undef TARVIK_SQUISH_RESOLVE
    if (!ok) return SquishApi();
    api.loaded = true;
    return api;
}

}  // namespace

const SquishApi& Squish()
{
    static const SquishApi api = Load();
    return api;
}

}  // namespace loader
