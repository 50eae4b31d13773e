#pragma once
// The page's runnable examples, run as the page promises: a "tool" block in
// a fresh state of the tool's own making, with an empty folder as the
// current one; a "game" block in the running game's console state, as a
// line typed into the console runs there (within a frame, so no frame runs
// during it). Each block runs as one chunk named after the page and keeping
// the page's line numbers, so Lua's message names the page's line. A block
// fails when it raises an error (a failed assert among them) or calls
// os.exit, which would end the program running it with the status it gives.
#include <string>

#include "reference_page.h"

namespace reference {

// "" when the block ran without a Lua error, else the failure, naming the
// block's line on the page and Lua's message. `folder` is made empty first
// and is the current folder while the block runs.
std::string RunToolBlock(const Page& page, const Block& block, const std::string& folder);
// The game must be running (its console state standing).
std::string RunGameBlock(const Page& page, const Block& block);

}  // namespace reference
