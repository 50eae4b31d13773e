/*
 * Sends each file request to the installed function, or to util::AskFileName when that slot is
 * null. The save and open slots are tested separately, so one can be replaced alone.
 */
#include "editor/editor_dialogs.h"

#include "util/file_dialog.h"

namespace editor {

namespace {

FileDialogFunction s_SaveDialog = nullptr;
FileDialogFunction s_OpenDialog = nullptr;

}  // namespace

std::string AskSaveFile(const std::string& defaultExtension, const std::string& title, const std::string& folder)
{
    if (s_SaveDialog) return s_SaveDialog(defaultExtension, title, folder);
    return util::AskFileName(true, defaultExtension, title, folder);
}

std::string AskOpenFile(const std::string& defaultExtension, const std::string& title, const std::string& folder)
{
    if (s_OpenDialog) return s_OpenDialog(defaultExtension, title, folder);
    return util::AskFileName(false, defaultExtension, title, folder);
}

void SetFileDialogs(FileDialogFunction save, FileDialogFunction open)
{
    // Both slots are overwritten on each call, so passing null for one removes its earlier
    // function.
    s_SaveDialog = save;
    s_OpenDialog = open;
}

}  // namespace editor
