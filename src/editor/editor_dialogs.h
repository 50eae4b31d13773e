#pragma once
#include <string>

namespace editor {

// The platform's save and open dialogs, as the script object shows them:
// the full path chosen, or "" when cancelled. An empty folder starts in the
// working folder.
std::string AskSaveFile(const std::string& defaultExtension, const std::string& title, const std::string& folder);
std::string AskOpenFile(const std::string& defaultExtension, const std::string& title, const std::string& folder);

}  // namespace editor
