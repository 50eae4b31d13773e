// The script functions that load string tables.
#include "application/game_app.h"
#include "application/game_script.h"
#include "lang/tables/strman.h"
#include "ui/ui_manager.h"
#include "util/log.h"

namespace script {

bool LoadLanguage(const std::string& nameOrPath)
{
    std::string path = nameOrPath;
    // Without a separator or a dot the argument is a language name, whose
    // file only the application knows.
    if (nameOrPath.find_first_of("/\\.") == std::string::npos) {
        if (!g_pApp) {
            LOG_MSG(util::MSG_ERROR) << "LoadLanguage: no application to find the language " << nameOrPath;
            return false;
        }
        path = g_pApp->GetLocalizationPath(nameOrPath);
    }
    lang::StrMan& table = lang::StrMan::Instance();
    if (!table.Load(path)) return false;
    // A table cut short, or with a length that runs past its end, is not the
    // language asked for: the records before the damage are not kept.
    if (!table.ReadWhole()) {
        table.ClearSet();
        LOG_MSG(util::MSG_ERROR) << "Unable to load Language file " << path
                                 << "! It does not read whole: it is cut short or a length in it runs past its end";
        return false;
    }
    ui::GetUIMan().RefreshText();
    return true;
}

std::string LoadDefaultLanguage()
{
    if (!g_pApp) {
        LOG_MSG(util::MSG_ERROR) << "LoadDefaultLanguage: no application to name the default language";
        return std::string();
    }
    const std::string language = g_pApp->GetDefaultLanguage();
    lang::StrMan::Instance().Load(g_pApp->GetLocalizationPath(language));
    ui::GetUIMan().RefreshText();
    return language;
}

}  // namespace script
