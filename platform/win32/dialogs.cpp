#include "win32/dialogs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

win32::FileDialogHook s_Hook = nullptr;
win32::FileDialogOutput s_Output = nullptr;
bool s_Told = false;

// A dialog that cannot open answers as cancelled, which the user cannot
// tell from nothing happening: the first time in a run, the reason is told.
// Once a run is enough: a missing display or program stays missing, and a
// line for every key press would bury the log.
void TellWhyNoDialog(const std::string& why)
{
    if (s_Told) return;
    s_Told = true;
    const std::string text = "File dialogs cannot open: " + why + "; they answer as cancelled";
    if (s_Output)
        s_Output(text.c_str());
    else
        std::fprintf(stderr, "win32: %s\n", text.c_str());
}

bool HasDisplay()
{
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

// The chooser program on the search path, or empty.
std::string FindChooser()
{
    const char* path = std::getenv("PATH");
    if (!path) {
        return std::string();
    }
    std::string list = path;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        std::string dir = list.substr(start, end - start);
        if (dir.empty()) dir = ".";
        const std::string candidate = dir + "/zenity";
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return std::string();
}

// Runs the program with the arguments as given (no shell) and collects what
// it prints; true when it exits with status 0. A chooser that could not be
// started or that failed (any end but an answer or a cancel, status 1) is
// told as the reason no dialog opened.
bool RunChooser(const std::string& program, const std::vector<std::string>& args, std::string& output)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        TellWhyNoDialog(std::string("no pipe to the file chooser (") + std::strerror(errno) + ")");
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        TellWhyNoDialog("the file chooser " + program + " cannot be started (" + std::strerror(spawned) + ")");
        return false;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof(buffer));
        if (n > 0) {
            output.append(buffer, static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) {
        output.pop_back();
    }
    if (WIFSIGNALED(status)) {
        TellWhyNoDialog("the file chooser " + program + " was ended by signal " + std::to_string(WTERMSIG(status)));
    } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 1) {
        TellWhyNoDialog("the file chooser " + program + " failed with status " +
                        std::to_string(WEXITSTATUS(status)));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && !output.empty();
}

bool IsDirectory(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

BOOL RunDialog(LPOPENFILENAMEA ofn, bool save)
{
    if (!ofn || ofn->lStructSize < OPENFILENAME_SIZE_VERSION_400A || !ofn->lpstrFile || ofn->nMaxFile == 0) {
        return FALSE;
    }
    win32::FileDialogRequest request;
    request.save = save;
    request.title = ofn->lpstrTitle ? ofn->lpstrTitle : "";
    if (request.title.empty()) request.title = save ? "Save As" : "Open";
    request.initialDir = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "";
    request.defaultExtension = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
    if (ofn->lpstrFilter && *ofn->lpstrFilter) {
        // Pairs of description and pattern, each NUL-terminated.
        const char* pattern = ofn->lpstrFilter + std::strlen(ofn->lpstrFilter) + 1;
        request.filter = pattern;
    }
    request.flags = ofn->Flags;

    std::string chosen;
    bool confirmed = false;
    if (s_Hook) {
        confirmed = s_Hook(request, chosen);
    } else if (!HasDisplay()) {
        TellWhyNoDialog("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    } else {
        const std::string chooser = FindChooser();
        if (chooser.empty()) {
            TellWhyNoDialog("the file chooser zenity is not on the search path (PATH); install zenity");
        } else {
            confirmed = RunChooser(chooser, win32::FileDialogArguments(request), chosen);
        }
    }
    if (!confirmed || chosen.empty()) {
        return FALSE;
    }

    // A typed name without an extension takes the default one, as the
    // platform's dialog does.
    const size_t slash = chosen.find_last_of("/\\");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (!request.defaultExtension.empty() && chosen.find('.', nameStart) == std::string::npos && !Exists(chosen)) {
        chosen += "." + request.defaultExtension;
    }
    if ((ofn->Flags & OFN_PATHMUSTEXIST) && nameStart > 0 && !IsDirectory(chosen.substr(0, nameStart))) {
        return FALSE;
    }
    if ((ofn->Flags & OFN_FILEMUSTEXIST) && !Exists(chosen)) {
        return FALSE;
    }
    if (chosen.size() + 1 > ofn->nMaxFile) {
        return FALSE;  // the caller's buffer cannot hold the answer
    }
    std::memcpy(ofn->lpstrFile, chosen.c_str(), chosen.size() + 1);
    ofn->nFileOffset = static_cast<WORD>(nameStart);
    const size_t dot = chosen.find_last_of('.');
    ofn->nFileExtension = static_cast<WORD>(dot != std::string::npos && dot >= nameStart ? dot + 1 : chosen.size());
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        const std::string title = chosen.substr(nameStart);
        const size_t n = title.size() < ofn->nMaxFileTitle - 1 ? title.size() : ofn->nMaxFileTitle - 1;
        std::memcpy(ofn->lpstrFileTitle, title.data(), n);
        ofn->lpstrFileTitle[n] = '\0';
    }
    return TRUE;
}

}  // namespace

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) { return RunDialog(ofn, false); }

BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) { return RunDialog(ofn, true); }

namespace win32 {

void SetFileDialogHook(FileDialogHook hook) { s_Hook = hook; }

FileDialogOutput SetFileDialogOutput(FileDialogOutput receiver)
{
    const FileDialogOutput before = s_Output;
    s_Output = receiver;
    return before;
}

std::vector<std::string> FileDialogArguments(const FileDialogRequest& request)
{
    std::vector<std::string> args;
    args.push_back("--file-selection");
    args.push_back("--title=" + request.title);
    std::string dir = request.initialDir.empty() ? "." : request.initialDir;
    for (char& c : dir) {
        if (c == '\\') c = '/';
    }
    if (dir.back() != '/') dir += '/';
    args.push_back("--filename=" + dir);
    if (!request.filter.empty() && request.filter != "*.*" && request.filter != "*") {
        args.push_back("--file-filter=" + request.filter);
    }
    if (request.save) {
        args.push_back("--save");
        if (request.flags & OFN_OVERWRITEPROMPT) {
            args.push_back("--confirm-overwrite");
        }
    }
    return args;
}

}  // namespace win32
