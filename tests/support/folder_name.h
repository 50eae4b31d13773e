#pragma once
// Names of the tests' scratch folders. What a test makes below its folder (a
// game's data, its per-user folder and the saves in it) must stay within the
// window layer's path limit of 260 bytes, whatever the test is called and
// wherever the build tree lies.
#include <filesystem>
#include <string>

namespace scratch {

// A folder's name made of a text: the text with '/' as '_', or the start of
// a long one and a hash of the whole (at most 40 bytes); parameterised test
// names run past 100.
std::string FolderName(const std::string& text);

// Where the scratch folders of `root` go: `root` itself, or, when it is
// longer than 120 bytes (a build tree deep in the file system), a folder
// named after it under ${TMPDIR:-/tmp}/tarvik-tests-<uid>/, made 0700 and
// used only when it is this user's own folder, not a link.
std::filesystem::path PlacedRoot(const std::filesystem::path& root);

// The root given to the test programs a test started from `testFolder`
// (support/process.h): inside that folder, so they clear nothing of the run's.
std::filesystem::path ChildRoot(const std::filesystem::path& testFolder);

}  // namespace scratch
