/*
 * Copies a source tree for a test, choosing the files by what git tracks when the root is itself a
 * checkout and by walking the folder otherwise. CopyTracked makes that choice through
 * IsGitCheckout, and both ways end in CopyEntry. Failures travel as text, with an empty string for
 * success, and the first one stops the work, leaving what was already copied in place.
 */
#include "support/checkout.h"

#include <filesystem>
#include <system_error>

namespace checkout {

namespace {

namespace fs = std::filesystem;

// Copies one entry of the tree: a link as a link, a folder with all it holds.
std::string CopyEntry(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    // The listing from git names files only, so the folders above them are made here.
    if (to.has_parent_path()) fs::create_directories(to.parent_path(), error);
    if (!error) fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    return error ? "cannot copy " + from.string() + " to " + to.string() + ": " + error.message() : "";
}

// The names git tracks under `part`, from the top of the work tree.
std::vector<std::string> TrackedNames(const std::string& root, const std::string& part, std::string& failure)
{
    // With -z the names are ended by NUL and left unquoted, so spaces, newlines and non-ASCII
    // letters come through as they are. The "--" keeps a part that starts with a dash from being
    // read as an option.
    const proc::Result listed = Git(root, {"ls-files", "-z", "--cached", "--", part.empty() ? "." : part});
    std::vector<std::string> names;
    if (listed.status != 0) {
        failure = "git ls-files failed in " + root + ": " + listed.err;
        return names;
    }
    size_t at = 0;
    while (at < listed.out.size()) {
        const size_t end = listed.out.find('\0', at);
        names.push_back(listed.out.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    // An empty list is a failure, so a misspelt part does not pass as an empty copy.
    if (names.empty()) failure = "git tracks nothing under " + root + "/" + part;
    return names;
}

}  // namespace

proc::Result Git(const std::string& folder, const std::vector<std::string>& args)
{
    // safe.directory: a checkout owned by another user (a CI runner's, say)
    // is still read.
    std::vector<std::string> argv = {"/usr/bin/env", "git", "-c", "safe.directory=*", "-C", folder};
    // The caller's arguments come last, behind git's own options, so they may begin with a
    // subcommand or with more -c settings.
    argv.insert(argv.end(), args.begin(), args.end());
    return proc::Run(argv, "", 60,
                     {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_OBJECT_DIRECTORY", "GIT_COMMON_DIR",
                      "GIT_CEILING_DIRECTORIES", "GIT_CONFIG_PARAMETERS"});
}

bool GitInstalled() { return proc::Run({"/usr/bin/env", "git", "--version"}, "", 60).status == 0; }

bool IsGitCheckout(const std::string& root)
{
    const proc::Result top = Git(root, {"rev-parse", "--show-toplevel"});
    if (top.status != 0) return false;
    // git ends the path with a newline, which would make it name a different file.
    std::string path = top.out;
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    std::error_code error;
    // A tree unpacked inside some other work tree is not that tree's checkout.
    return fs::equivalent(path, root, error) && !error;
}

std::string CopyTracked(const std::string& root, const std::string& part, const std::string& to)
{
    const fs::path source = part.empty() ? fs::path(root) : fs::path(root) / part;
    std::error_code error;
    // The link itself is looked at, not its target, so a dangling link at the destination also
    // counts as existing.
    if (fs::exists(fs::symlink_status(to, error))) return to + " exists already";
    if (!IsGitCheckout(root)) {
        if (!part.empty()) return CopyEntry(source, to);
        fs::create_directories(to, error);
        if (error) return "cannot make " + to + ": " + error.message();
        // If the folder cannot be opened the loop has no entries, and the error is reported after
        // it.
        for (const fs::directory_entry& entry : fs::directory_iterator(source, error)) {
            const std::string name = entry.path().filename().string();
            // Only folders are skipped by the build prefix: "build-debug/" is left out, while a
            // file "build.sh" is copied.
            if (name == ".git" || (name.compare(0, 5, "build") == 0 && entry.is_directory())) continue;
            const std::string failure = CopyEntry(entry.path(), fs::path(to) / name);
            if (!failure.empty()) return failure;
        }
        return error ? "cannot list " + source.string() + ": " + error.message() : "";
    }

    std::string failure;
    const std::vector<std::string> names = TrackedNames(root, part, failure);
    if (!failure.empty()) return failure;
    // git lists plain paths, so a part such as "./data" has to become "data" before names can be
    // taken relative to it.
    const fs::path prefix = fs::path(part).lexically_normal();
    for (const std::string& name : names) {
        const fs::path from = fs::path(root) / name;
        if (!fs::exists(fs::symlink_status(from, error))) continue;  // deleted in the work tree
        // For part "data", the name "data/maps/a.txt" becomes "maps/a.txt" under the destination.
        // When the part is a single file the result is ".", and the file is copied to the
        // destination's own path.
        const fs::path below = part.empty() ? fs::path(name) : fs::path(name).lexically_relative(prefix);
        failure = CopyEntry(from, below == "." ? fs::path(to) : fs::path(to) / below);
        if (!failure.empty()) return failure;
    }
    return "";
}

std::string MakeRepository(const std::string& folder)
{
    // The order matters: the commit holds what add staged. Identity, signing and hooks are set on
    // the command line so that the user's git configuration cannot stop the commit.
    const std::vector<std::vector<std::string>> steps = {
        {"init", "-q"},
        {"add", "-A", "-f", "."},
        {"-c", "user.name=tarvik tests", "-c", "user.email=tests@localhost", "-c", "commit.gpgsign=false", "-c",
         "core.hooksPath=/dev/null", "commit", "-q", "--no-verify", "-m", "checkout"}};
    for (const std::vector<std::string>& step : steps) {
        const proc::Result run = Git(folder, step);
        if (run.status != 0) return "git " + step[0] + " failed in " + folder + ": " + run.out + run.err;
    }
    return "";
}

}  // namespace checkout
