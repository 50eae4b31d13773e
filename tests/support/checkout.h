#pragma once
// The source tree as the checkout has it. Tests that run on the examples or
// the sample's data run on a copy made here, never in the source tree: what a
// user has written there (an archive packed in place, a tool's log, a level
// saved from the editor, its snapshots) belongs to no checkout, and a test
// that saw it would fail for a reason of the user's.
#include <string>
#include <vector>

#include "support/process.h"

namespace checkout {

// git run in `folder` (`git -C folder args...`), with none of the GIT_
// variables that would point it at another repository; it runs for at most
// a minute.
proc::Result Git(const std::string& folder, const std::vector<std::string>& args);

// True when the git program can be run.
bool GitInstalled();

// True when `root` is the top folder of a git work tree that git can read.
bool IsGitCheckout(const std::string& root);

// Copies `root/part` (a file or a folder; "" for the whole tree) to `to`,
// which must not exist yet, as `cp -r` would make it. From a git checkout
// (IsGitCheckout) only the files git tracks are copied, as they stand in the
// work tree (one deleted there is left out); links stay links. Anywhere else,
// such as a tree unpacked from an exported tarball, there is no telling what
// the user added, so everything is copied, except, for the whole tree, the
// build folders at its top ("build*", as .gitignore has them) and ".git".
// Answers "" once the copy is made, or what failed.
std::string CopyTracked(const std::string& root, const std::string& part, const std::string& to);

// Makes `folder` a git repository whose one commit holds every file now in it
// (ignored ones too): a checkout of a test's own. Answers "" or what failed.
std::string MakeRepository(const std::string& folder);

}  // namespace checkout
