#pragma once
// The globals of the state the built tool runs a build script in, read by
// running the tool itself: the page's checks read the state
// tarvik::CreateToolState makes, and whatever the tool's main adds beside it
// would have no entry they could ask for.
#include <set>
#include <string>
#include <vector>

namespace reference {

// Runs the built tool in `folder` (made empty first) on a script file of
// `scriptText` and a chunk that writes the names of its globals; the names,
// or none with `failure` set to why they could not be read.
std::set<std::string> ToolProcessGlobals(const std::string& scriptText, const std::string& folder,
                                         std::string& failure);

// The globals only one of the two sets holds, each a line naming it.
std::vector<std::string> CompareGlobals(const std::set<std::string>& process, const std::set<std::string>& shared);

}  // namespace reference
