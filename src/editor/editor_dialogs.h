#pragma once
#include <string>

namespace editor {

// The save and open dialogs of the editor's level and prefab files: the full
// path chosen, or "" when cancelled. An empty folder starts in the working
// folder.
std::string AskSaveFile(const std::string& defaultExtension, const std::string& title, const std::string& folder);
std::string AskOpenFile(const std::string& defaultExtension, const std::string& title, const std::string& folder);

// A running game shows its dialogs through its script object, which leaves
// full screen around them; the application installs those here while it
// runs. Without them (null), the platform's dialogs are shown directly.
typedef std::string (*FileDialogFunction)(const std::string& defaultExtension, const std::string& title,
                                          const std::string& folder);
void SetFileDialogs(FileDialogFunction save, FileDialogFunction open);

}  // namespace editor
