#include "application/game_script.h"

#include <cstring>

#include "application/game_app.h"
#include "application/game_rms.h"
#include "graphics/graphics_util.h"
#include "lang/lang_util.h"
#include "util/log.h"
#include "win32/windows.h"

namespace {

// Copies text into a fixed dialog buffer; longer text is cut to fit.
void CopyToBuffer(char* buffer, size_t size, const std::string& text)
{
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

std::string RunFileDialog(bool save, const std::string& defaultExtension, const std::string& title,
                          const std::string& folder)
{
    // A dialog cannot show over a full-screen display: the display goes to
    // a window for it and back to full screen afterwards, also when the
    // dialog was cancelled. Without an application (the tool) there is no
    // full-screen display to leave.
    const bool wasFullscreen = g_pApp && script::IsFullscreenMode();
    if (wasFullscreen) script::WindowedMode();

    char filter[128];
    std::memset(filter, 0, sizeof(filter));
    static const char FILTER[] = "All Files (*.*)\0*.*\0";
    std::memcpy(filter, FILTER, sizeof(FILTER));  // ends with the empty entry

    char fileName[256] = "";
    char fileTitle[256] = "";
    char initialDir[256];
    char dialogTitle[256];
    char defExt[32];
    CopyToBuffer(initialDir, sizeof(initialDir), folder.empty() ? std::string(".") : folder);
    CopyToBuffer(dialogTitle, sizeof(dialogTitle),
                 title.empty() ? std::string(save ? "Save Level" : "Load Level") : title);
    CopyToBuffer(defExt, sizeof(defExt), defaultExtension.empty() ? std::string("Title") : defaultExtension);

    OPENFILENAMEA ofn;
    std::memset(&ofn, 0, sizeof(ofn));
    ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    ofn.hwndOwner = nullptr;
    ofn.lpstrFilter = filter;
    ofn.lpstrFile = fileName;
    ofn.nMaxFile = sizeof(fileName);
    ofn.lpstrFileTitle = fileTitle;
    ofn.nMaxFileTitle = sizeof(fileTitle);
    ofn.lpstrInitialDir = initialDir;
    ofn.lpstrTitle = dialogTitle;
    ofn.lpstrDefExt = defExt;
    ofn.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    if (save) {
        ofn.Flags |= OFN_OVERWRITEPROMPT;
    }

    const BOOL confirmed = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
    if (wasFullscreen) script::FullScreenMode();
    return confirmed ? std::string(fileName) : std::string();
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
