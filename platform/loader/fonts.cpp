/*
 * Fills the shared font table from both libraries on first use. The define must precede the
 * include, or the header would replace the names being resolved.
 */
#define TARVIK_LOADER_DEFINITIONS
#include "loader/fonts.h"

namespace loader {

namespace {

FontApi Load()
{
    static const char* const FREETYPE[] = {"libfreetype.so.6", nullptr};
    static const char* const FONTCONFIG[] = {"libfontconfig.so.1", nullptr};
    FontApi api;
    bool ok = true;
    {
        Library library(FREETYPE);
        ok = library.IsOpen() && ok;
        TARVIK_FREETYPE_FUNCTIONS(TARVIK_LOADER_RESOLVE)
    }
    {
        Library library(FONTCONFIG);
        ok = library.IsOpen() && ok;
        TARVIK_FONTCONFIG_FUNCTIONS(TARVIK_LOADER_RESOLVE)
    }
    // A fresh table, so slots already resolved are not handed out.
    if (!ok) return FontApi();
    api.loaded = true;
    return api;
}

}  // namespace

const FontApi& Fonts()
{
    static const FontApi api = Load();
    return api;
}

}  // namespace loader
