// GDI fonts and text over FreeType, with faces found through fontconfig.
// Sizes follow the Windows font mapper: a positive height is the cell
// (usWinAscent + usWinDescent of the face), a negative one the em square.
// Characters a face lacks come from another face, as font linking does.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "loader/fonts.h"
#include "win32/crt.h"
#include "win32/gdi.h"
#include "win32/gdi_internal.h"
#include "win32/system.h"
#include "win32/testing.h"

namespace {

// Starts FreeType and fontconfig on the first call and hands out the same library afterwards. A
// failed start is remembered in `tried`, so later calls return null at once without another
// attempt or message; callers treat null as having no fonts.
FT_Library Library()
{
    static FT_Library library = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (!loader::FontsAvailable()) return library;
        if (FT_Init_FreeType(&library) != 0) {
            std::fprintf(stderr, "gdi: FreeType cannot start\n");
            library = nullptr;
        }
        FcInit();
    }
    return library;
}

// Only ASCII letters are folded. Bytes from 128 up, such as the parts of UTF-8 family names, must
// match exactly, because tolower on them would depend on the C locale.
bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x < 128 && y < 128 && std::tolower(x) != std::tolower(y)) return false;
        if ((x >= 128 || y >= 128) && x != y) return false;
    }
    return true;
}

// ---- Application fonts ------------------------------------------------------

struct AppFace {
    std::vector<std::string> families;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    int index = 0;
};

struct AppFontFile {
    std::string path;
    int references = 0;
    std::vector<AppFace> faces;
};

// Never destroyed: fonts released at program exit still find it.
std::vector<AppFontFile>& AppFonts()
{
    static auto* files = new std::vector<AppFontFile>;
    return *files;
}

// A font file is read by FreeType and fontconfig by its name. Whatever is
// not a regular file there (a FIFO would hold them, and the game, for ever
// at the open) is no font.
bool IsFontFile(const std::string& path) { return crt::IsRegularFileToRead(path.c_str()); }

std::string CanonicalPath(const char* file)
{
    char* full = realpath(file, nullptr);
    if (!full) return std::string();
    std::string path(full);
    std::free(full);
    return path;
}

// fontconfig has no way to forget one application font, so its set is built
// again from the files that remain.
void RebuildAppFontSet()
{
    // Fonts already created keep drawing after this, since each SizedFace holds its own open
    // FreeType face.
    FcConfigAppFontClear(nullptr);
    for (const AppFontFile& file : AppFonts())
        FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(file.path.c_str()));
}

// ---- Faces and fonts --------------------------------------------------------

// One FreeType face at the size a font asked for.
struct SizedFace {
    FT_Face face = nullptr;
    std::string path;
    bool embolden = false;
    // Pixels above and below the baseline; for a font's main face their sum is the cell height
    // that text calls report and fill.
    int ascent = 0;
    int descent = 0;

    ~SizedFace()
    {
        if (face) FT_Done_Face(face);
    }
};

struct FontRequest {
    int height = 0;
    int width = 0;
    int weight = FW_NORMAL;
    bool italic = false;
    DWORD charSet = DEFAULT_CHARSET;
    DWORD quality = DEFAULT_QUALITY;
    std::string face;
};

struct GdiFont {
    FontRequest request;
    std::unique_ptr<SizedFace> main;
    // Faces linked in for characters the main face lacks, by file and index;
    // and the face chosen for each such character (null: none has it).
    std::map<std::string, std::unique_ptr<SizedFace>> linked;
    // Pointers into `linked`, which owns the faces; they stay valid because entries there are not
    // removed before the font itself goes.
    std::unordered_map<char32_t, SizedFace*> linkedFor;
};

// Live fonts by handle, the handle being the object's address. A lookup here is what tells a font
// from other object handles.
std::unordered_map<void*, std::unique_ptr<GdiFont>>& Fonts()
{
    static auto* table = new std::unordered_map<void*, std::unique_ptr<GdiFont>>;
    return *table;
}

GdiFont* FindFont(HGDIOBJ object)
{
    auto it = Fonts().find(object);
    return it == Fonts().end() ? nullptr : it->second.get();
}

// Windows weights are the OpenType weights.
int FcWeightOf(int weight)
{
    // An unset weight counts as normal. The two scales differ: 400 becomes 80 and 700 becomes 200
    // on fontconfig's side.
    if (weight <= 0) weight = FW_NORMAL;
    return static_cast<int>(FcWeightFromOpenTypeDouble(static_cast<double>(std::min(weight, 1000))));
}

const char* LanguageOf(DWORD charSet)
{
    switch (charSet) {
    case SHIFTJIS_CHARSET: return "ja";
    case HANGUL_CHARSET: return "ko";
    case GB2312_CHARSET: return "zh-cn";
    case CHINESEBIG5_CHARSET: return "zh-tw";
    default: return nullptr;
    }
}

// Opens one face of a file and scales it to the request. Null comes back when there is no library,
// the file cannot be opened as a font, the face is bitmap-only or FreeType refuses the size; the
// partly built SizedFace then closes its face by itself.
std::unique_ptr<SizedFace> OpenSized(const std::string& path, int index, bool embolden, const FontRequest& request)
{
    FT_Library library = Library();
    if (!library) return nullptr;
    auto sized = std::make_unique<SizedFace>();
    if (!IsFontFile(path) || FT_New_Face(library, path.c_str(), index, &sized->face) != 0) {
        sized->face = nullptr;
        return nullptr;
    }
    FT_Face face = sized->face;
    sized->path = path;
    sized->embolden = embolden;
    if (!FT_IS_SCALABLE(face)) return nullptr;

    double ascent = 0, descent = 0;
    // The height rule rests on the Windows metrics of the OS/2 table; a version of 0xFFFF marks
    // the table as absent. Without them the face's own ascender and descender serve, and after
    // those its bounding box.
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        ascent = os2->usWinAscent;
        descent = os2->usWinDescent;
    } else {
        ascent = face->ascender;
        descent = -face->descender;
    }
    if (ascent + descent <= 0) {
        ascent = face->bbox.yMax;
        descent = -face->bbox.yMin;
    }
    const double units = face->units_per_EM > 0 ? face->units_per_EM : 2048.0;
    const double cellUnits = std::max(1.0, ascent + descent);
    double ppem;
    int cell = request.height;
    if (cell == 0) cell = 16;
    // A cell height is converted to the em: with 1900 + 500 units of cell, 2048 units per em and
    // height 16, ppem is 16 * 2048 / 2400 = 13.65. A negative height such as -16 is the em itself,
    // so ppem is 16.
    if (cell > 0)
        ppem = cell * units / cellUnits;
    else
        ppem = -cell;
    double wppem = ppem;
    // A requested width is the average character width, so it sets the horizontal scale alone:
    // width 8 with an average of 1000 units in an em of 2048 gives 16.38 pixels per em across.
    // With width 0 both directions scale alike.
    if (request.width > 0) {
        const double average = (os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0) ? os2->xAvgCharWidth
                                                                                            : units * 0.5;
        wppem = request.width * units / average;
    }
    // FreeType takes sizes in 26.6 fixed point, 64 steps to the pixel, and at 72 dpi a point is a
    // pixel: 13.65 becomes 874. At least 1 is passed because 0 would mean "same as the other
    // direction".
    const FT_F26Dot6 h26 = static_cast<FT_F26Dot6>(std::lround(ppem * 64.0));
    const FT_F26Dot6 w26 = static_cast<FT_F26Dot6>(std::lround(wppem * 64.0));
    if (FT_Set_Char_Size(face, std::max<FT_F26Dot6>(w26, 1), std::max<FT_F26Dot6>(h26, 1), 72, 72) != 0)
        return nullptr;
    sized->ascent = static_cast<int>(std::lround(ascent * ppem / units));
    // For a cell request the descent takes the rest, so that rounding cannot change the total: an
    // ascent of 12.67 rounds to 13 and the descent becomes 16 - 13 = 3. An em request rounds both
    // on their own.
    if (cell > 0)
        sized->descent = cell - sized->ascent;
    else
        sized->descent = static_cast<int>(std::lround(descent * ppem / units));
    return sized;
}

// Reads file, face index and synthetic-bold flag from a fontconfig result. The string inside
// belongs to the pattern, so the path is copied out and remains usable once the pattern is
// destroyed. False when the pattern names no file.
bool PatternFile(FcPattern* match, std::string& path, int& index, bool& embolden)
{
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch || !file) return false;
    path = reinterpret_cast<const char*>(file);
    index = 0;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcBool bold = FcFalse;
    embolden = FcPatternGetBool(match, FC_EMBOLDEN, 0, &bold) == FcResultMatch && bold;
    return true;
}

// Builds the fontconfig query for a request; the caller destroys it. Leaving the family out lets
// the language decide the choice, as OpenRequested needs for its second try. Asking for scalable
// faces matters because OpenSized turns others down.
FcPattern* RequestPattern(const FontRequest& request, bool withFamily)
{
    FcPattern* pattern = FcPatternCreate();
    if (withFamily && !request.face.empty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.face.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightOf(request.weight));
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    if (const char* lang = LanguageOf(request.charSet))
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    return pattern;
}

// Applies the configuration's substitutions to the pattern itself, then finds the nearest font.
// Both substitutions must precede FcFontMatch, which expects a completed pattern. The result
// belongs to the caller and may be null.
FcPattern* MatchPattern(FcPattern* pattern)
{
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    return FcFontMatch(nullptr, pattern, &result);
}

bool MatchCoversLanguage(FcPattern* match, const char* lang)
{
    FcLangSet* langs = nullptr;
    if (FcPatternGetLangSet(match, FC_LANG, 0, &langs) != FcResultMatch || !langs) return false;
    return FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>(lang)) != FcLangDifferentLang;
}

// A private font file of the process with the family wins over the system's.
bool FindAppFace(const FontRequest& request, std::string& path, int& index, bool& embolden)
{
    if (request.face.empty()) return false;
    const int wanted = FcWeightOf(request.weight);
    const int slant = request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN;
    int best = -1;
    for (const AppFontFile& file : AppFonts()) {
        for (const AppFace& face : file.faces) {
            bool named = false;
            for (const std::string& family : face.families) named = named || EqualNoCase(family, request.face);
            if (!named) continue;
            // A wrong slant costs 1000, more than weights can differ on fontconfig's scale, so
            // slant is decided first. When upright bold (200) is wanted, an upright regular face
            // (80) scores 120 and beats an italic bold one at 1000; at equal scores the face found
            // first stays.
            const int distance = std::abs(face.weight - wanted) + (face.slant == slant ? 0 : 1000);
            if (best < 0 || distance < best) {
                best = distance;
                path = file.path;
                index = face.index;
                embolden = wanted >= FC_WEIGHT_DEMIBOLD && face.weight < FC_WEIGHT_DEMIBOLD;
            }
        }
    }
    return best >= 0;
}

std::unique_ptr<SizedFace> OpenRequested(const FontRequest& request)
{
    std::string path;
    int index = 0;
    bool embolden = false;
    // A private face that cannot be opened or scaled is not fatal: the search goes on with
    // fontconfig.
    if (FindAppFace(request, path, index, embolden)) {
        if (auto sized = OpenSized(path, index, embolden, request)) return sized;
    }
    FcPattern* pattern = RequestPattern(request, true);
    FcPattern* match = MatchPattern(pattern);
    FcPatternDestroy(pattern);
    const char* lang = LanguageOf(request.charSet);
    // The font mapper weighs the character set above the face name: a face
    // that cannot write the language gives way to one that can.
    if (match && lang && !MatchCoversLanguage(match, lang)) {
        FcPattern* byLanguage = RequestPattern(request, false);
        FcPattern* other = MatchPattern(byLanguage);
        FcPatternDestroy(byLanguage);
        // The language match replaces the first one only if it really covers the language;
        // otherwise the face found by name is kept, and the loser is freed either way.
        if (other && MatchCoversLanguage(other, lang)) {
            FcPatternDestroy(match);
            match = other;
        } else if (other) {
            FcPatternDestroy(other);
        }
    }
    std::unique_ptr<SizedFace> sized;
    if (match && PatternFile(match, path, index, embolden)) sized = OpenSized(path, index, embolden, request);
    if (match) FcPatternDestroy(match);
    return sized;
}

// The face that draws a character: the main face when it has the character,
// else the best face fontconfig knows that has it, else the main face.
SizedFace* FaceFor(GdiFont& font, char32_t code)
{
    FT_Face main = font.main->face;
    if (FT_Get_Char_Index(main, code) != 0) return font.main.get();
    auto known = font.linkedFor.find(code);
    // A stored null records a search that found nothing, which spares the costly sort for that
    // character on later calls.
    if (known != font.linkedFor.end()) return known->second ? known->second : font.main.get();

    SizedFace* chosen = nullptr;
    FcPattern* pattern = RequestPattern(font.request, true);
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, code);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // Gives candidates in order of closeness to the request. Trimming is off (FcFalse), so a font
    // is not dropped for adding no new characters.
    FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    if (sorted) {
        for (int i = 0; i < sorted->nfont && !chosen; ++i) {
            FcCharSet* chars = nullptr;
            if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &chars) != FcResultMatch) continue;
            if (!FcCharSetHasChar(chars, code)) continue;
            FcPattern* rendered = FcFontRenderPrepare(nullptr, pattern, sorted->fonts[i]);
            std::string path;
            int index = 0;
            bool embolden = false;
            if (rendered && PatternFile(rendered, path, index, embolden)) {
                // File and index together name a face, since a collection file holds several.
                // Characters that resolve to the same face share one opened SizedFace.
                const std::string key = path + "#" + std::to_string(index);
                auto it = font.linked.find(key);
                if (it == font.linked.end()) {
                    auto sized = OpenSized(path, index, embolden, font.request);
                    if (sized) it = font.linked.emplace(key, std::move(sized)).first;
                }
                // FreeType is asked again because its active character map may lack what
                // fontconfig's coverage lists; then the next candidate is tried.
                if (it != font.linked.end() && FT_Get_Char_Index(it->second->face, code) != 0)
                    chosen = it->second.get();
            }
            if (rendered) FcPatternDestroy(rendered);
        }
        FcFontSetDestroy(sorted);
    }
    FcCharSetDestroy(wanted);
    FcPatternDestroy(pattern);
    font.linkedFor[code] = chosen;
    return chosen ? chosen : font.main.get();
}

// Loads the glyph of a character into its face's slot, synthetic bold applied.
FT_GlyphSlot LoadGlyph(SizedFace& sized, char32_t code, bool mono)
{
    FT_Face face = sized.face;
    const FT_UInt index = FT_Get_Char_Index(face, code);
    const FT_Int32 flags = mono ? (FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) : (FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL);
    if (FT_Load_Glyph(face, index, flags) != 0) return nullptr;
    // Emboldening also widens the advance, so measuring and drawing both go through this function
    // to agree on positions.
    if (sized.embolden) FT_GlyphSlot_Embolden(face->glyph);
    // The slot belongs to the face and is overwritten by the next load, so a caller must finish
    // with one glyph before asking for another.
    return face->glyph;
}

// Rounds a 26.6 advance to whole pixels: 500 / 64 is 7.8, and (500 + 32) >> 6 gives 8, while 461
// gives 7.
int AdvanceOf(FT_GlyphSlot slot) { return static_cast<int>((slot->advance.x + 32) >> 6); }

// The font a DC draws with: its own, or the process's default face.
GdiFont* DcFont(HDC hdc)
{
    win32::detail::DcTextState* text = win32::detail::FindDcText(hdc);
    if (!text) return nullptr;
    if (GdiFont* font = FindFont(text->font)) return font;
    // Created once, on the first call that needs it, and looked up through the table like any
    // other font. If creation failed the handle is null and the result is null too.
    static HFONT s_Default = CreateFontA(16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "");
    return FindFont(s_Default);
}

// UTF-16 units to code points; a lone surrogate stands for itself.
std::vector<char32_t> CodePoints(const char16_t* text, size_t count)
{
    std::vector<char32_t> codes;
    codes.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            // Each half carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            // The extra step of `i` skips the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        codes.push_back(c);
    }
    return codes;
}

// Blends one pixel by coverage, 0 leaving it and 255 replacing it, and ignores points outside the
// bitmap so glyphs may hang over the edges. Needs 24 or 32 bits per pixel; the fourth byte of a
// 32-bit pixel is left as it is.
void PutPixel(const win32::detail::DibView& dib, LONG x, LONG y, COLORREF color, unsigned coverage)
{
    if (x < 0 || y < 0 || x >= dib.width || y >= dib.height || coverage == 0) return;
    uint8_t* p = dib.Row(y) + static_cast<size_t>(x) * (dib.bits / 8);
    const unsigned channels[3] = {GetBValue(color), GetGValue(color), GetRValue(color)};
    // Adding 127 rounds to nearest: 100 under 255 at coverage 128 is (12700 + 32640 + 127) / 255 =
    // 178. DIB pixels store blue first, hence the order of `channels`.
    for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * (255 - coverage) + channels[c] * coverage + 127) / 255);
}

// Clips the half-open rectangle to the bitmap first, so an inverted or outside one writes nothing.
// Meant for 24 and 32 bits per pixel; Row hides whether rows are stored top-down or bottom-up.
void Fill(const win32::detail::DibView& dib, LONG left, LONG top, LONG right, LONG bottom, COLORREF color)
{
    left = std::max<LONG>(left, 0);
    top = std::max<LONG>(top, 0);
    right = std::min(right, dib.width);
    bottom = std::min(bottom, dib.height);
    const size_t bytes = static_cast<size_t>(dib.bits / 8);
    for (LONG y = top; y < bottom; ++y) {
        uint8_t* row = dib.Row(y);
        for (LONG x = left; x < right; ++x) {
            uint8_t* p = row + static_cast<size_t>(x) * bytes;
            p[0] = GetBValue(color);
            p[1] = GetGValue(color);
            p[2] = GetRValue(color);
            if (bytes == 4) p[3] = 0;
        }
    }
}

}  // namespace

namespace win32 {
namespace detail {

bool IsFont(HGDIOBJ object) { return object && FindFont(object) != nullptr; }

// Erasing the entry closes the main and linked faces. DeleteObject takes the font out of the DCs
// before this call.
bool DeleteFont(HGDIOBJ object) { return Fonts().erase(object) > 0; }

}  // namespace detail

namespace testing {

std::string FontFileOf(HGDIOBJ font)
{
    GdiFont* gdi = FindFont(font);
    return gdi && gdi->main ? gdi->main->path : std::string();
}

}  // namespace testing
}  // namespace win32

int AddFontResourceA(LPCSTR file)
{
    if (!file || !Library()) return 0;
    const std::string path = CanonicalPath(file);
    if (path.empty() || !IsFontFile(path)) return 0;
    for (AppFontFile& known : AppFonts()) {
        if (known.path == path) {
            ++known.references;
            return static_cast<int>(known.faces.size());
        }
    }
    AppFontFile entry;
    entry.path = path;
    entry.references = 1;
    // Starts at 1 to get the first query made; FcFreeTypeQuery then stores the file's real face
    // count, so a collection of 4 readable faces runs the loop 4 times.
    int count = 1;
    for (int index = 0; index < count; ++index) {
        FcPattern* query = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), index, nullptr, &count);
        if (!query) break;
        AppFace face;
        face.index = index;
        FcChar8* family = nullptr;
        for (int i = 0; FcPatternGetString(query, FC_FAMILY, i, &family) == FcResultMatch; ++i)
            face.families.emplace_back(reinterpret_cast<const char*>(family));
        FcPatternGetInteger(query, FC_WEIGHT, 0, &face.weight);
        FcPatternGetInteger(query, FC_SLANT, 0, &face.slant);
        FcPatternDestroy(query);
        entry.faces.push_back(face);
    }
    if (entry.faces.empty()) return 0;
    AppFonts().push_back(entry);
    // The list above serves requests by name, while fontconfig has to know the file too for its
    // own matches and for linked characters.
    FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str()));
    return static_cast<int>(entry.faces.size());
}

BOOL RemoveFontResourceA(LPCSTR file)
{
    if (!file) return FALSE;
    const std::string path = CanonicalPath(file);
    std::vector<AppFontFile>& files = AppFonts();
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i].path != path) continue;
        // Rebuilding reads the list, so the entry has to be erased first.
        if (--files[i].references == 0) {
            files.erase(files.begin() + static_cast<std::ptrdiff_t>(i));
            RebuildAppFontSet();
        }
        return TRUE;
    }
    return FALSE;
}

HFONT CreateFontA(int height, int width, int, int, int weight, DWORD italic, DWORD, DWORD, DWORD charSet, DWORD,
                  DWORD, DWORD quality, DWORD, LPCSTR face)
{
    if (!Library()) return nullptr;
    auto font = std::make_unique<GdiFont>();
    font->request.height = height;
    font->request.width = width < 0 ? -width : width;
    font->request.weight = weight;
    font->request.italic = italic != 0;
    font->request.charSet = charSet;
    font->request.quality = quality;
    font->request.face = face ? face : "";
    font->main = OpenRequested(font->request);
    // Without a usable face no handle is given out; every font in the table thus has a main face,
    // and the code that uses fonts relies on that.
    if (!font->main) return nullptr;
    HFONT handle = reinterpret_cast<HFONT>(font.get());
    Fonts()[handle] = std::move(font);
    return handle;
}

COLORREF SetTextColor(HDC hdc, COLORREF color)
{
    win32::detail::DcTextState* text = win32::detail::FindDcText(hdc);
    if (!text) return CLR_INVALID;
    const COLORREF previous = text->textColor;
    // Storing just the 24 colour bits keeps a previous colour from ever equalling CLR_INVALID, the
    // failure result.
    text->textColor = color & 0xFFFFFF;
    return previous;
}

COLORREF SetBkColor(HDC hdc, COLORREF color)
{
    win32::detail::DcTextState* text = win32::detail::FindDcText(hdc);
    if (!text) return CLR_INVALID;
    const COLORREF previous = text->bkColor;
    text->bkColor = color & 0xFFFFFF;
    return previous;
}

int SetBkMode(HDC hdc, int mode)
{
    win32::detail::DcTextState* text = win32::detail::FindDcText(hdc);
    if (!text || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
    const int previous = text->bkMode;
    text->bkMode = mode;
    return previous;
}

UINT SetTextAlign(HDC hdc, UINT align)
{
    win32::detail::DcTextState* text = win32::detail::FindDcText(hdc);
    if (!text) return GDI_ERROR;
    const UINT previous = text->align;
    text->align = align;
    return previous;
}

DWORD SetMapperFlags(HDC hdc, DWORD flags)
{
    win32::detail::DcTextState* text = win32::detail::FindDcText(hdc);
    if (!text) return GDI_ERROR;
    const DWORD previous = text->mapperFlags;
    text->mapperFlags = flags;
    return previous;
}

int SetMapMode(HDC hdc, int mode)
{
    win32::detail::DcTextState* text = win32::detail::FindDcText(hdc);
    if (!text || mode != MM_TEXT) return 0;
    const int previous = text->mapMode;
    text->mapMode = mode;
    return previous;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    win32::detail::DibView dib;
    if (!rect || !brush || !win32::detail::SelectedDib(hdc, dib) || dib.bits < 24) return 0;
    COLORREF color;
    // Stock brushes are recognised by their handle, which alone decides the colour. The null brush
    // succeeds without painting, and an unlisted brush gives 0.
    if (brush == static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)))
        color = RGB(0, 0, 0);
    else if (brush == static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)))
        color = RGB(255, 255, 255);
    else if (brush == static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)))
        color = RGB(192, 192, 192);
    else if (brush == static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)))
        color = RGB(128, 128, 128);
    else if (brush == static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)))
        color = RGB(64, 64, 64);
    else
        return brush == static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)) ? 1 : 0;
    Fill(dib, rect->left, rect->top, rect->right, rect->bottom, color);
    return 1;
}

DWORD GetFontUnicodeRanges(HDC hdc, LPGLYPHSET set)
{
    GdiFont* font = DcFont(hdc);
    if (!font) return 0;
    std::vector<WCRANGE> ranges;
    DWORD glyphs = 0;
    FT_UInt index = 0;
    FT_ULong code = FT_Get_First_Char(font->main->face, &index);
    // Characters come in rising order and index 0 ends the list. Codes above 0xFFFF are left out
    // because a WCRANGE starts at a 16-bit character.
    while (index != 0 && code <= 0xFFFF) {
        // A code that directly follows the last range extends it: 0x20, 0x21, 0x22, 0x41 become a
        // range of 3 from 0x20 and one of 1 from 0x41. The 0xFFFF check keeps the 16-bit count
        // from wrapping.
        if (!ranges.empty() && ranges.back().wcLow + ranges.back().cGlyphs == code && ranges.back().cGlyphs < 0xFFFF)
            ++ranges.back().cGlyphs;
        else
            ranges.push_back(WCRANGE{static_cast<char16_t>(code), 1});
        ++glyphs;
        code = FT_Get_Next_Char(font->main->face, code, &index);
    }
    const size_t count = std::max<size_t>(ranges.size(), 1);
    // GLYPHSET already declares one range, so the size is taken from the offset of `ranges`: 2
    // ranges need 16 + 2 * 4 = 24 bytes, and a face without any still gets room for 1.
    const DWORD size = static_cast<DWORD>(offsetof(GLYPHSET, ranges) + count * sizeof(WCRANGE));
    if (!set) return size;
    // A nonzero cbThis is the caller's buffer size and must suffice. With 0 the check is skipped,
    // so the buffer must already hold the size an earlier null call returned.
    if (set->cbThis != 0 && set->cbThis < size) return 0;
    set->cbThis = size;
    set->flAccel = 0;
    set->cGlyphsSupported = glyphs;
    set->cRanges = static_cast<DWORD>(ranges.size());
    for (size_t i = 0; i < ranges.size(); ++i) set->ranges[i] = ranges[i];
    return size;
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics)
{
    GdiFont* font = DcFont(hdc);
    if (!font || !metrics) return FALSE;
    const SizedFace& main = *font->main;
    std::memset(metrics, 0, sizeof(*metrics));
    metrics->tmAscent = main.ascent;
    metrics->tmDescent = main.descent;
    metrics->tmHeight = main.ascent + main.descent;
    // What the cell has beyond the em: a 16-pixel cell over an em of 14 pixels leaves 2.
    metrics->tmInternalLeading = metrics->tmHeight - static_cast<LONG>((main.face->size->metrics.y_ppem));
    metrics->tmAveCharWidth = static_cast<LONG>((main.face->size->metrics.max_advance + 32) >> 6) / 2;
    metrics->tmMaxCharWidth = static_cast<LONG>((main.face->size->metrics.max_advance + 32) >> 6);
    metrics->tmWeight = font->request.weight <= 0 ? FW_NORMAL : font->request.weight;
    return TRUE;
}

BOOL GetTextExtentPoint32W(HDC hdc, const char16_t* text, int count, LPSIZE size)
{
    GdiFont* font = DcFont(hdc);
    if (!font || !size || count < 0 || (count > 0 && !text)) return FALSE;
    LONG width = 0;
    const bool mono = font->request.quality == NONANTIALIASED_QUALITY;
    // Uses the same face choice and glyph loading as ExtTextOutW, so measured widths agree with
    // the font's own advances there. A glyph that fails to load adds nothing.
    for (char32_t code : CodePoints(text, static_cast<size_t>(count))) {
        SizedFace* face = FaceFor(*font, code);
        if (FT_GlyphSlot slot = LoadGlyph(*face, code, mono)) width += AdvanceOf(slot);
    }
    size->cx = width;
    size->cy = font->main->ascent + font->main->descent;
    return TRUE;
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, const char16_t* text, UINT count,
                 const INT* dx)
{
    win32::detail::DcTextState* state = win32::detail::FindDcText(hdc);
    GdiFont* font = DcFont(hdc);
    if (!state || !font || (count > 0 && !text)) return FALSE;
    win32::detail::DibView dib;
    if (!win32::detail::SelectedDib(hdc, dib)) return TRUE;  // nothing to draw into
    if (dib.bits < 24) return FALSE;

    const bool mono = font->request.quality == NONANTIALIASED_QUALITY;
    const std::vector<char32_t> codes = CodePoints(text, count);
    const int cell = font->main->ascent + font->main->descent;

    LONG clipLeft = 0, clipTop = 0, clipRight = dib.width, clipBottom = dib.height;
    // The clip box begins as the whole bitmap and can only shrink, so later tests against it also
    // keep the text within the pixels.
    if (rect && (options & ETO_CLIPPED)) {
        clipLeft = std::max<LONG>(clipLeft, rect->left);
        clipTop = std::max<LONG>(clipTop, rect->top);
        clipRight = std::min(clipRight, rect->right);
        clipBottom = std::min(clipBottom, rect->bottom);
    }
    if (rect && (options & ETO_OPAQUE)) Fill(dib, rect->left, rect->top, rect->right, rect->bottom, state->bkColor);

    // The advances first: an opaque background covers the whole string.
    std::vector<int> advances;
    advances.reserve(codes.size());
    LONG total = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
        int advance = 0;
        if (dx) {
            advance = dx[i];
        } else if (FT_GlyphSlot slot = LoadGlyph(*FaceFor(*font, codes[i]), codes[i], mono)) {
            advance = AdvanceOf(slot);
        }
        advances.push_back(advance);
        total += advance;
    }
    if (state->bkMode == OPAQUE) {
        // Limited to the clip box here, as Fill itself knows just the bitmap's edges.
        Fill(dib, std::max(x, static_cast<int>(clipLeft)), std::max(y, static_cast<int>(clipTop)),
             std::min(static_cast<LONG>(x + total), clipRight), std::min(static_cast<LONG>(y + cell), clipBottom),
             state->bkColor);
    }

    // The cell's top is y, so the baseline lies one ascent lower: y = 100 with an ascent of 13
    // gives 113, and a glyph with bitmap_top 10 starts at row 103. Linked faces share this
    // baseline.
    const int baseline = y + font->main->ascent;
    LONG pen = x;
    for (size_t i = 0; i < codes.size(); ++i) {
        SizedFace* face = FaceFor(*font, codes[i]);
        // Loaded again although the first pass may have done so: a face has a single slot, which
        // holds only its latest glyph.
        FT_GlyphSlot slot = LoadGlyph(*face, codes[i], mono);
        if (slot && FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& bitmap = slot->bitmap;
            const LONG left = pen + slot->bitmap_left;
            const LONG top = baseline - slot->bitmap_top;
            for (unsigned row = 0; row < bitmap.rows; ++row) {
                const LONG py = top + static_cast<LONG>(row);
                if (py < clipTop || py >= clipBottom) continue;
                const unsigned char* src = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
                for (unsigned column = 0; column < bitmap.width; ++column) {
                    const LONG px = left + static_cast<LONG>(column);
                    if (px < clipLeft || px >= clipRight) continue;
                    unsigned coverage;
                    // Mono bitmaps pack 8 pixels to a byte, highest bit first: column 10 is bit
                    // 0x20 of byte 1. Grey ones hold one coverage byte per pixel.
                    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                        coverage = (src[column >> 3] & (0x80 >> (column & 7))) ? 255 : 0;
                    else
                        coverage = src[column];
                    PutPixel(dib, px, py, state->textColor, coverage);
                }
            }
        }
        // The pen moves even when the glyph could not be loaded or rendered, so the rest of the
        // string keeps its place.
        pen += advances[i];
    }
    return TRUE;
}
