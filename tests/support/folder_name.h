#pragma once
#include <string>

namespace scratch {

// A folder's name made of a text: the text with '/' as '_', or the start of
// a long one and a hash of the whole. What a test makes below its folder (a
// game's data, its per-user folder and the saves in it) must stay within
// the window layer's path limit of 260 bytes whatever the test is called;
// parameterised names run past 100.
std::string FolderName(const std::string& text);

}  // namespace scratch
