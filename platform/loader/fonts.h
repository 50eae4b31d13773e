/*
 * Lets code call both libraries by their usual names though they are opened at run time. Each
 * listed name becomes a typed slot in FontApi, a lookup in the loader and, through the defines at
 * the end, the target of ordinary calls. Ask FontsAvailable() before the first such call: if
 * either library or a single name is missing, every slot is null.
 */
#pragma once
// FreeType and fontconfig: system fonts found and rasterised. One table,
// because fontconfig brings FreeType with it anyway.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>
#include <fontconfig/fcfreetype.h>

#include "loader/library.h"

// X is a macro applied to each name: one use declares the slots, another resolves them. A name
// listed without its define below still compiles at call sites, but then refers to the library's
// own symbol, which must be linked.
#define TARVIK_FREETYPE_FUNCTIONS(X) \
    X(FT_Done_Face) \
    X(FT_Get_Char_Index) \
    X(FT_Get_First_Char) \
    X(FT_Get_Next_Char) \
    X(FT_Get_Sfnt_Table) \
    X(FT_GlyphSlot_Embolden) \
    X(FT_Init_FreeType) \
    X(FT_Load_Glyph) \
    X(FT_New_Face) \
    X(FT_Render_Glyph) \
    X(FT_Set_Char_Size)

// A fontconfig that lacks one of these empties the whole table, FreeType's slots included.
#define TARVIK_FONTCONFIG_FUNCTIONS(X) \
    X(FcCharSetAddChar) \
    X(FcCharSetCreate) \
    X(FcCharSetDestroy) \
    X(FcCharSetHasChar) \
    X(FcConfigAppFontAddFile) \
    X(FcConfigAppFontClear) \
    X(FcConfigSubstitute) \
    X(FcDefaultSubstitute) \
    X(FcFontMatch) \
    X(FcFontRenderPrepare) \
    X(FcFontSetDestroy) \
    X(FcFontSort) \
    X(FcFreeTypeQuery) \
    X(FcInit) \
    X(FcLangSetHasLang) \
    X(FcPatternAddBool) \
    X(FcPatternAddCharSet) \
    X(FcPatternAddInteger) \
    X(FcPatternAddString) \
    X(FcPatternCreate) \
    X(FcPatternDestroy) \
    X(FcPatternGetBool) \
    X(FcPatternGetCharSet) \
    X(FcPatternGetInteger) \
    X(FcPatternGetLangSet) \
    X(FcPatternGetString) \
    X(FcWeightFromOpenTypeDouble)

namespace loader {

struct FontApi {
    // Set last, after every lookup has succeeded.
    bool loaded = false;
    // Expands to fields such as decltype(&::FT_Done_Face) FT_Done_Face, so calls are checked
    // against the library's own signature.
    TARVIK_FREETYPE_FUNCTIONS(TARVIK_LOADER_SLOT)
    TARVIK_FONTCONFIG_FUNCTIONS(TARVIK_LOADER_SLOT)
};

// The table, the libraries opened on the first call (from any thread).
const FontApi& Fonts();
// Opens the libraries when they are not open yet; false when it cannot be used.
inline bool FontsAvailable() { return Fonts().loaded; }

}  // namespace loader

#ifndef TARVIK_LOADER_DEFINITIONS
// Having no parameters, these work for calls and for taking a pointer alike: FT_Done_Face(face)
// becomes (::loader::Fonts().FT_Done_Face)(face). The inner name is not expanded again. They come
// after the library includes, whose declarations they would otherwise rewrite.
#define FT_Done_Face (::loader::Fonts().FT_Done_Face)
#define FT_Get_Char_Index (::loader::Fonts().FT_Get_Char_Index)
#define FT_Get_First_Char (::loader::Fonts().FT_Get_First_Char)
#define FT_Get_Next_Char (::loader::Fonts().FT_Get_Next_Char)
#define FT_Get_Sfnt_Table (::loader::Fonts().FT_Get_Sfnt_Table)
#define FT_GlyphSlot_Embolden (::loader::Fonts().FT_GlyphSlot_Embolden)
#define FT_Init_FreeType (::loader::Fonts().FT_Init_FreeType)
#define FT_Load_Glyph (::loader::Fonts().FT_Load_Glyph)
#define FT_New_Face (::loader::Fonts().FT_New_Face)
#define FT_Render_Glyph (::loader::Fonts().FT_Render_Glyph)
#define FT_Set_Char_Size (::loader::Fonts().FT_Set_Char_Size)
#define FcCharSetAddChar (::loader::Fonts().FcCharSetAddChar)
#define FcCharSetCreate (::loader::Fonts().FcCharSetCreate)
#define FcCharSetDestroy (::loader::Fonts().FcCharSetDestroy)
#define FcCharSetHasChar (::loader::Fonts().FcCharSetHasChar)
#define FcConfigAppFontAddFile (::loader::Fonts().FcConfigAppFontAddFile)
#define FcConfigAppFontClear (::loader::Fonts().FcConfigAppFontClear)
#define FcConfigSubstitute (::loader::Fonts().FcConfigSubstitute)
#define FcDefaultSubstitute (::loader::Fonts().FcDefaultSubstitute)
#define FcFontMatch (::loader::Fonts().FcFontMatch)
#define FcFontRenderPrepare (::loader::Fonts().FcFontRenderPrepare)
#define FcFontSetDestroy (::loader::Fonts().FcFontSetDestroy)
#define FcFontSort (::loader::Fonts().FcFontSort)
#define FcFreeTypeQuery (::loader::Fonts().FcFreeTypeQuery)
#define FcInit (::loader::Fonts().FcInit)
#define FcLangSetHasLang (::loader::Fonts().FcLangSetHasLang)
#define FcPatternAddBool (::loader::Fonts().FcPatternAddBool)
#define FcPatternAddCharSet (::loader::Fonts().FcPatternAddCharSet)
#define FcPatternAddInteger (::loader::Fonts().FcPatternAddInteger)
#define FcPatternAddString (::loader::Fonts().FcPatternAddString)
#define FcPatternCreate (::loader::Fonts().FcPatternCreate)
#define FcPatternDestroy (::loader::Fonts().FcPatternDestroy)
#define FcPatternGetBool (::loader::Fonts().FcPatternGetBool)
#define FcPatternGetCharSet (::loader::Fonts().FcPatternGetCharSet)
#define FcPatternGetInteger (::loader::Fonts().FcPatternGetInteger)
#define FcPatternGetLangSet (::loader::Fonts().FcPatternGetLangSet)
#define FcPatternGetString (::loader::Fonts().FcPatternGetString)
#define FcWeightFromOpenTypeDouble (::loader::Fonts().FcWeightFromOpenTypeDouble)
#endif
