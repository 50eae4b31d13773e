// The script functions that make and adjust fonts, and the locale they read.
#include "application/game_script.h"

#include <string>
#include <vector>

#include "font/font.h"
#include "font/font_manager.h"
#include "luaplus/luaplus.h"
#include "script/scripthelper.h"
#include "ui/ui_manager.h"
#include "util/engine_globals.h"
#include "util/log.h"
#include "util/text_case.h"

namespace script {

namespace {

struct LocaleCharSet {
    const char* locale;
    uint32_t charSet;
    int lineSpacing;
};

// First match wins; the comparison ignores letter case.
const LocaleCharSet LOCALE_CHARSETS[] = {
    {"korean", 129, 2},
    {"chinese", 136, 2},
    {"taiwanese", 134, 2},
    {"japanese", 128, 2},
};

// Reads the global locale name afresh on each call, so the result follows the latest SetLocale.
// "Korean" gives 129 and 2; "german" matches no row and gives 1 and 0.
void CharSetOfLocale(uint32_t& charSet, int& lineSpacing)
{
    charSet = 1;
    lineSpacing = 0;
    for (const LocaleCharSet& entry : LOCALE_CHARSETS) {
        if (util::EqualNoCase(util::g_LocaleName, entry.locale)) {
            charSet = entry.charSet;
            lineSpacing = entry.lineSpacing;
            return;
        }
    }
}

// Owns the temporary state on every path out of ResetFonts.
struct StateGuard {
    // May be null when no state could be made; the destructor then has nothing to destroy.
    LuaPlus::LuaState* state;
    ~StateGuard()
    {
        if (state) LuaPlus::LuaState::Destroy(state);
    }
};

}  // namespace

// Passes fixed values: no drop shadow, weight 700 and character set 0, so unlike ResizeFont it
// ignores the locale.
void CreateFont(const std::string& name, const std::string& face, int width, int height)
{
    FontManager::Instance().CreateSystemFont(name, face, width, static_cast<uint32_t>(height), false, 0, 700, 0);
}

// A font already known by this name is created again in place, so the manager's object stays the
// same; otherwise a new one is made. dropShadow is handed on only for a new font.
void ResizeFont(const std::string& name, const std::string& face, int width, int height, int weight,
                bool dropShadow)
{
    FontManager& manager = FontManager::Instance();
    Font* font = manager.GetFont(name);
    uint32_t charSet = 1;
    int lineSpacing = 0;
    CharSetOfLocale(charSet, lineSpacing);
    if (font) {
        font->Create(face, width, static_cast<uint32_t>(height), weight, charSet, false);
    } else {
        font = manager.CreateSystemFont(name, face, width, static_cast<uint32_t>(height), dropShadow, 0, weight,
                                        charSet);
        // Creation can fail, and the line spacing below needs a font.
        if (!font) return;
    }
    font->SetLineSpacing(lineSpacing);
}

void SetFontBorder(const std::string& name, bool border)
{
    // An unknown name is ignored without a log line, as in SetFontColorMask.
    if (Font* font = FontManager::Instance().GetFont(name)) font->SetBorder(border);
}

void SetFontColorMask(const std::string& name, float r, float g, float b, float a)
{
    if (Font* font = FontManager::Instance().GetFont(name)) font->SetColorMask(math::Vec4(r, g, b, a));
}

// The name is stored before the UI manager is called, and the next ResizeFont picks its character
// set and line spacing from it.
void SetLocale(const std::string& name)
{
    util::g_LocaleName = name;
    ui::GetUIMan().SetLanguage(name);
    ui::GetUIMan().ReloadLocalizedImages();
}

// Runs the file in a temporary Lua state, copies the language's records out of FONTS, and only
// then replaces fonts. Each early return comes before SetLocale, so a failed load leaves the
// locale as it was too.
void ResetFonts(const std::string& file, const std::string& languageArgument)
{
    // What the game does without the font table: texts whose font it does
    // not make fall back to the default one.
    const char* const withoutFonts = "the game keeps the fonts it had, and texts show in the UI's default font";
    StateGuard guard{script::CreateState()};
    // This text is reported only if no state was made; otherwise LoadScriptFile gets the string to
    // fill in.
    std::string error = "no Lua state to run it in";
    if (!guard.state || !script::LoadScriptFile(guard.state, file, &error)) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load font data " << file << "!";
        script::ReportFileFault(file, "did not load: " + error, withoutFonts);
        return;
    }
    // "default" serves the table lookup only; SetLocale below still receives the empty argument.
    std::string language = languageArgument.empty() ? std::string("default") : languageArgument;
    const LuaPlus::LuaObject fonts = script::GetGlobal(guard.state, "FONTS");
    if (!fonts.IsTable()) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load font data " << file << ". No active FONTS object!";
        script::ReportFileFault(file, "did not load: it holds no table FONTS", withoutFonts);
        return;
    }
    LuaPlus::LuaObject entry = fonts.GetByName(language.c_str());
    // Followed once: a language may borrow another one's list.
    const std::string mapTo = script::GetString(entry, "MapTo", "");
    // If FONTS.austrian has MapTo = "german", the records come from FONTS.german, but the locale
    // is still set to "austrian".
    if (!mapTo.empty()) {
        language = mapTo;
        entry = fonts.GetByName(language.c_str());
    }
    if (!entry.IsTable()) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load font data " << file << ". No active language " << language
                                 << "!";
        // A read stopped by the budget can also leave no table here, so the report tells that
        // apart from a language that is really absent.
        if (script::ReadWithinBudget(guard.state))
            script::ReportFileFault(file, "did not load: its FONTS holds no table " + language, withoutFonts);
        else
            script::ReportFileFault(file, script::DescribeBudgetFault(guard.state), withoutFonts);
        return;
    }
    // The records are read whole before any font changes: read past its
    // budget the list is a cut one, and it fails whole (the line naming the
    // file and the budget is logged), every font kept as it was.
    struct Record {
        std::string name, bitmap, face;
        bool border = false, dropShadow = false;
        int width = 0, height = 0, weight = 0;
        math::Vec4 color;
    };
    std::vector<Record> records;
    const int count = entry.GetTableCount();
    // Lua lists start at 1, so count itself is a valid index.
    for (int i = 1; i <= count && script::ReadWithinBudget(guard.state); ++i) {
        const LuaPlus::LuaObject record = entry.GetByIndex(i);
        script::IsTableEntry(record, "FONTS." + language);
        Record r;
        r.name = script::GetString(record, "Name", "");
        r.bitmap = script::GetString(record, "Bitmap", "");
        // A bitmap font needs only its name and file; the other fields keep their initial values
        // and are not used later.
        if (r.bitmap.empty()) {
            r.face = script::GetString(record, "Face", "");
            r.border = script::GetBool(record, "Border", false);
            r.dropShadow = script::GetBool(record, "HasDropShadow", false);
            r.width = script::GetInt(record, "Width", 0);
            r.height = script::GetInt(record, "Height", 20);
            r.weight = script::GetInt(record, "Weight", 500);
            r.color = script::GetVec4(record, "Color", math::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
        }
        records.push_back(std::move(r));
    }
    if (!script::ReportReadFaults(guard.state, file, withoutFonts)) return;
    // Must precede the loop: ResizeFont reads the locale, and would otherwise give the new fonts
    // the previous language's character set.
    SetLocale(languageArgument);

    FontManager& manager = FontManager::Instance();
    // The old default may be among the fonts removed below, so it is cleared first.
    manager.SetDefaultFont(nullptr);
    for (const Record& r : records) {
        // If two records share a name, the later one replaces the earlier.
        manager.RemoveFont(r.name, true);
        if (!r.bitmap.empty()) {
            manager.CreateBitmapFont(r.name, r.bitmap);
            continue;
        }
        ResizeFont(r.name, r.face, r.width, r.height, r.weight, r.dropShadow);
        // Border and mask look the font up by name, so both do nothing if ResizeFont could not
        // create it.
        SetFontBorder(r.name, r.border);
        SetFontColorMask(r.name, r.color.x, r.color.y, r.color.z, r.color.w);
    }
    // Done once, after the whole list is built, so the UI does not refresh against a half-replaced
    // set.
    ui::GetUIMan().RefreshFonts();
}

}  // namespace script
