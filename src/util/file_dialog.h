#pragma once
#include <string>

namespace util {

// The platform's dialog for a file to save (else to open), for "All Files":
// the full path chosen, or "" when cancelled. An empty folder starts in the
// working folder; saving over a file asks first, also when the name was
// typed without the default extension. A path of 256 bytes or more, or one
// in a folder that does not exist, cannot be answered: the dialog answers ""
// and the log says why.
std::string AskFileName(bool save, const std::string& defaultExtension, const std::string& title,
                        const std::string& folder);

}  // namespace util
