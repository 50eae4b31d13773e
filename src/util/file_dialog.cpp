#include "util/file_dialog.h"

#include <cstring>

#include "util/log.h"
#include "win32/windows.h"

namespace util {

namespace {

// Copies text into a fixed dialog buffer; longer text is cut to fit.
void CopyToBuffer(char* buffer, size_t size, const std::string& text)
{
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// The platform tells why a dialog answered as cancelled without the user
// cancelling it (no dialog can open, the chosen path does not fit the buffer
// below or lies in a folder that does not exist); the reason belongs in the
// log.
void LogWhyCancelled(const char* text) { LOG_MSG(MSG_WARNING) << text; }

}  // namespace

std::string AskFileName(bool save, const std::string& defaultExtension, const std::string& title,
                        const std::string& folder)
{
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
    CopyToBuffer(dialogTitle, sizeof(dialogTitle), title);
    CopyToBuffer(defExt, sizeof(defExt), defaultExtension);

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
    if (save) ofn.Flags |= OFN_OVERWRITEPROMPT;

    const win32::FileDialogOutput before = win32::SetFileDialogOutput(&LogWhyCancelled);
    const BOOL confirmed = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
    win32::SetFileDialogOutput(before);
    return confirmed ? std::string(fileName) : std::string();
}

}  // namespace util
