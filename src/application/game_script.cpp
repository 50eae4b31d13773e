#include "application/game_script.h"

#include "application/game_app.h"
#include "application/game_rms.h"
#include "graphics/graphics_util.h"
#include "lang/lang_util.h"
#include "util/file_dialog.h"
#include "util/log.h"

namespace {

std::string RunFileDialog(bool save, const std::string& defaultExtension, const std::string& title,
                          const std::string& folder)
{
    // A dialog cannot show over a full-screen display: the display goes to
    // a window for it and back to full screen afterwards, also when the
    // dialog was cancelled. Without an application (the tool) there is no
    // full-screen display to leave.
    const bool wasFullscreen = g_pApp && script::IsFullscreenMode();
    if (wasFullscreen) script::WindowedMode();
    const std::string chosen =
        util::AskFileName(save, defaultExtension.empty() ? std::string("Title") : defaultExtension,
                          title.empty() ? std::string(save ? "Save Level" : "Load Level") : title, folder);
    if (wasFullscreen) script::FullScreenMode();
    return chosen;
}

}  // namespace

std::string GameScript::GetOpenFile(const std::string& defaultExtension, const std::string& title)
{
    return GetOpenFileEx(defaultExtension, title, std::string(), std::string());
}

std::string GameScript::GetSaveFile(const std::string& defaultExtension, const std::string& title)
{
    return GetSaveFileEx(defaultExtension, title, std::string(), std::string());
}

std::string GameScript::GetOpenFileEx(const std::string& defaultExtension, const std::string& title,
                                      const std::string& folder, const std::string&)
{
    return RunFileDialog(false, defaultExtension, title, folder);
}

std::string GameScript::GetSaveFileEx(const std::string& defaultExtension, const std::string& title,
                                      const std::string& folder, const std::string&)
{
    return RunFileDialog(true, defaultExtension, title, folder);
}

GameScript* GetScript()
{
    // The script object belongs to the application; the tool has none.
    return g_pApp ? g_pApp->GetScript() : nullptr;
}

void ShortenPath(std::string& path)
{
    const size_t sep = path.find_last_of("/\\");
    if (sep == std::string::npos) {
        return;
    }
    const std::string folder = path.substr(0, sep);
    const std::string file = path.substr(sep + 1);
    const size_t folderSep = folder.find_last_of("/\\");
    const std::string last = folderSep == std::string::npos ? folder : folder.substr(folderSep + 1);
    path = last + "/" + file;
}

namespace script {

std::string FormatCommaNumber(int value) { return lang::FormatGroupedNumber(value, ',', 3); }

void TakeScreenshot(const std::string& name, bool halfSize)
{
    Graphics* graphics = Graphics::Instance();
    if (!graphics) {
        // The device's own line for a shot it cannot take, then why.
        LOG_MSG(util::MSG_WARNING) << "Unable to take screenshot";
        LOG_MSG(util::MSG_ERROR) << "TakeScreenshot: no graphics device";
        return;
    }
    graphics->RequestScreenshot(name, halfSize);
}

void ReloadImages() {}

void ForceSave()
{
    GameRMS* store = GetRMS();
    if (!store) {
        LOG_MSG(util::MSG_ERROR) << "ForceSave: no application with a save store";
        return;
    }
    store->Save();
}

void StartPlayTestSound() {}

}  // namespace script
