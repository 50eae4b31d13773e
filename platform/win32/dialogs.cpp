#include "win32/dialogs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "win32/files.h"
#include "win32/internal.h"
#include "win32/sdl_window.h"

extern char** environ;

namespace {

win32::FileDialogHook s_Hook = nullptr;
win32::FileDialogOutput s_Output = nullptr;
bool s_Told = false;
// A test's stand-in for a machine that runs the chooser's new process late.
void (*s_ChooserStartHook)() = nullptr;

// What the user should know about a dialog goes to the receiver, else to
// standard error.
void Tell(const std::string& text)
{
    if (s_Output)
        s_Output(text.c_str());
    else
        std::fprintf(stderr, "win32: %s\n", text.c_str());
}

// The chooser starts in a folder only when it is given as an absolute path
// (a relative one leaves it on its list of recent files), and takes a name
// ending in "/" for the folder itself. No folder is the working folder.
std::string AbsoluteFolder(const std::string& given)
{
    std::string path = given;
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    std::string folder;
    if (path.empty() || path[0] != '/') {
        char* cwd = ::getcwd(nullptr, 0);
        if (!cwd) return (path.empty() ? std::string(".") : path) + "/";  // nothing better to give
        folder = cwd;
        std::free(cwd);
        if (folder == "/") folder.clear();
    }
    // "." parts and doubled separators go, for the title the chooser shows.
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".") folder += "/" + part;
        start = end + 1;
    }
    return folder + "/";
}

// A dialog that cannot open answers as cancelled, which the user cannot
// tell from nothing happening: the first time in a run, the reason is told.
// Once a run is enough: a missing display or program stays missing, and a
// line for every key press would bury the log.
void TellWhyNoDialog(const std::string& why)
{
    if (s_Told) return;
    s_Told = true;
    Tell("File dialogs cannot open: " + why + "; they answer as cancelled");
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

enum ChooserEnd { CHOOSER_ANSWERED, CHOOSER_CANCELLED, CHOOSER_FAILED };

// What the chooser prints on its standard error is kept up to this many of
// its last bytes: enough for the line that says why it failed, never a
// chatty chooser's whole output.
const size_t CHOOSER_ERROR_KEPT = 2048;
const size_t CHOOSER_EXCERPT = 160;

// The last line the chooser printed on its standard error, cut short and
// with control characters replaced, for the log: "" when it said nothing.
std::string Excerpt(const std::string& said)
{
    const size_t end = said.find_last_not_of("\r\n ");
    if (end == std::string::npos) return std::string();
    const size_t newline = said.find_last_of('\n', end);
    const size_t start = newline == std::string::npos ? 0 : newline + 1;
    std::string line = said.substr(start, end + 1 - start);
    const bool cut = line.size() > CHOOSER_EXCERPT;
    if (cut) line.resize(CHOOSER_EXCERPT);
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return cut ? line + "..." : line;
}

// How often a chooser's wait looks whether it must end before its user
// answers: a person waiting for the game to quit does not see a tenth of
// that, and a wait that sleeps between looks costs the game nothing.
const int CHOOSER_LOOK_MS = 50;

// Whether a chooser on the screen goes before its user answers: the game
// was told to stop (SIGINT, SIGTERM), and its quit, with its save, must not
// wait for a person at the chooser. Each cause of a game's end that a
// chooser must not outlast is looked at here.
bool ChooserMustGo() { return win32::detail::StopSignalCaught(); }

// Gives the descriptor to the process as `target`, open across its exec.
bool PutAt(int fd, int target)
{
    if (fd != target) return ::dup2(fd, target) == target;
    return ::fcntl(fd, F_SETFD, 0) == 0;
}

// Starts the program with the arguments as given (no shell), its standard
// output and error into the given pipes: the process id, or 0 with the
// reason in `failure` (the errno of a program that could not be run). The
// chooser ends with the game however the game ends, also killed at once,
// when nothing of the game runs to end it: the kernel kills it as the
// thread that started it ends.
pid_t StartChooser(const std::string& program, const std::vector<std::string>& args, int out, int err, int& failure)
{
    // Everything the child needs is made before the fork: between the fork
    // and the exec of a process with threads only async-signal-safe calls
    // are made.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The child says through this pipe why it could not run the program;
    // an exec that works closes it unwritten.
    int execFds[2];
    if (::pipe2(execFds, O_CLOEXEC) != 0) {
        failure = errno;
        return 0;
    }
    const pid_t game = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (s_ChooserStartHook) s_ChooserStartHook();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The game may have ended before the line above took effect.
        if (::getppid() != game) ::_exit(127);
        int why = 0;
        if (!PutAt(out, STDOUT_FILENO) || !PutAt(err, STDERR_FILENO)) {
            why = errno;
        } else {
            ::execve(program.c_str(), argv.data(), environ);
            why = errno;
        }
        while (::write(execFds[1], &why, sizeof(why)) < 0 && errno == EINTR) {
        }
        ::_exit(127);
    }
    failure = pid < 0 ? errno : 0;
    ::close(execFds[1]);
    if (pid > 0) {
        int why = 0;
        ssize_t n;
        while ((n = ::read(execFds[0], &why, sizeof(why))) < 0 && errno == EINTR) {
        }
        if (n == static_cast<ssize_t>(sizeof(why))) {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            failure = why;
        }
    }
    ::close(execFds[0]);
    return failure == 0 ? pid : 0;
}

// Runs the chooser and collects what it prints on its standard output. Its
// standard error is the chooser's own business (a desktop's chooser prints
// warnings by the dozen on every run): it goes through a pipe of its own and
// never reaches the game's. Only when the chooser could not start or failed
// (any end but an answer, status 0, or a cancel, status 1) is that told,
// with the last line it printed. A chooser that must go (ChooserMustGo) is
// ended and answers "cancelled", told as such: its end is the game's quit,
// no failure of the chooser.
ChooserEnd RunChooser(const std::string& program, const std::vector<std::string>& args, std::string& output)
{
    // (A chooser asked for once the game must go is ended at the wait's
    // first look, before it could show.)
    int outFds[2];
    int errFds[2];
    if (::pipe2(outFds, O_CLOEXEC) != 0) {
        TellWhyNoDialog(std::string("no pipe to the file chooser (") + std::strerror(errno) + ")");
        return CHOOSER_FAILED;
    }
    if (::pipe2(errFds, O_CLOEXEC) != 0) {
        ::close(outFds[0]);
        ::close(outFds[1]);
        TellWhyNoDialog(std::string("no pipe to the file chooser (") + std::strerror(errno) + ")");
        return CHOOSER_FAILED;
    }
    int failure = 0;
    const pid_t pid = StartChooser(program, args, outFds[1], errFds[1], failure);
    ::close(outFds[1]);
    ::close(errFds[1]);
    if (pid == 0) {
        ::close(outFds[0]);
        ::close(errFds[0]);
        TellWhyNoDialog("the file chooser " + program + " cannot be started (" + std::strerror(failure) + ")");
        return CHOOSER_FAILED;
    }
    // Both pipes are read together: a chooser that fills one while its
    // reader waits on the other would never end.
    std::string said;
    pollfd fds[2] = {{outFds[0], POLLIN, 0}, {errFds[0], POLLIN, 0}};
    int openPipes = 2;
    char buffer[4096];
    bool mustGo = false;
    while (openPipes > 0) {
        mustGo = ChooserMustGo();
        if (mustGo) break;
        const int ready = ::poll(fds, 2, CHOOSER_LOOK_MS);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        for (pollfd& fd : fds) {
            if (fd.fd < 0 || fd.revents == 0) continue;
            const ssize_t n = ::read(fd.fd, buffer, sizeof(buffer));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ::close(fd.fd);
                fd.fd = -1;
                --openPipes;
            } else if (fd.fd == outFds[0]) {
                output.append(buffer, static_cast<size_t>(n));
            } else {
                said.append(buffer, static_cast<size_t>(n));
                if (said.size() > 2 * CHOOSER_ERROR_KEPT) said.erase(0, said.size() - CHOOSER_ERROR_KEPT);
            }
        }
    }
    for (pollfd& fd : fds) {
        if (fd.fd >= 0) ::close(fd.fd);
    }
    // Killed, not asked: the quit waits for it, and a chooser that asks its
    // user about leaving would wait for a person again.
    if (mustGo) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A stop signal from the terminal reaches the chooser too (it is in the
    // game's process group), and may have ended it before the wait saw the
    // game's own: that end is the quit's too, no failure of the chooser.
    if (mustGo || ChooserMustGo()) {
        output.clear();
        Tell("The file dialog answers as cancelled: the game is quitting");
        return CHOOSER_CANCELLED;
    }
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) {
        output.pop_back();
    }
    const std::string excerpt = Excerpt(said);
    const std::string saying = excerpt.empty() ? std::string() : " (it said: " + excerpt + ")";
    if (WIFSIGNALED(status)) {
        TellWhyNoDialog("the file chooser " + program + " was ended by signal " + std::to_string(WTERMSIG(status)) +
                        saying);
        return CHOOSER_FAILED;
    }
    if (!WIFEXITED(status)) return CHOOSER_FAILED;
    if (WEXITSTATUS(status) == 0) return CHOOSER_ANSWERED;
    if (WEXITSTATUS(status) == 1) return CHOOSER_CANCELLED;
    TellWhyNoDialog("the file chooser " + program + " failed with status " + std::to_string(WEXITSTATUS(status)) +
                    saying);
    return CHOOSER_FAILED;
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

// Asks, as the chooser asks about a name typed in full, whether the existing
// file may be replaced: true only for a yes.
bool ConfirmReplace(const std::string& chooser, const std::string& title, const std::string& existing)
{
    const size_t slash = existing.find_last_of('/');
    const std::string name = slash == std::string::npos ? existing : existing.substr(slash + 1);
    const std::string text = "A file named \"" + name + "\" already exists. Do you want to replace it?";
    const std::vector<std::string> args = {"--question",     "--title=" + title,   "--no-markup",
                                           "--text=" + text, "--ok-label=Replace", "--cancel-label=Cancel"};
    std::string output;
    return RunChooser(chooser, args, output) == CHOOSER_ANSWERED;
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
    std::string chooser;
    bool confirmed = false;
    if (s_Hook) {
        confirmed = s_Hook(request, chosen);
    } else if (win32::HeadlessForced()) {
        // Asked to run unattended: a chooser on a display beside it would
        // wait for a person nobody asked for.
        TellWhyNoDialog("the run is headless (TARVIK_HEADLESS)");
    } else if (!win32::DisplayNamed()) {
        TellWhyNoDialog("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    } else {
        chooser = FindChooser();
        if (chooser.empty()) {
            TellWhyNoDialog("the file chooser zenity is not on the search path (PATH); install zenity");
        } else {
            confirmed = RunChooser(chooser, win32::FileDialogArguments(request), chosen) == CHOOSER_ANSWERED;
        }
    }
    if (!confirmed || chosen.empty()) {
        return FALSE;
    }
    const std::string typed = chosen;

    // A typed name without an extension takes the default one, as the
    // platform's dialog does.
    const size_t slash = chosen.find_last_of("/\\");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (!request.defaultExtension.empty() && chosen.find('.', nameStart) == std::string::npos && !Exists(chosen)) {
        chosen += "." + request.defaultExtension;
    }
    if ((ofn->Flags & OFN_PATHMUSTEXIST) && nameStart > 0 && !IsDirectory(chosen.substr(0, nameStart))) {
        // A name typed into a folder that is not there: the caller could not
        // write or read it, and the user would see only that nothing happened.
        const std::string folder = chosen.substr(0, nameStart);
        const bool somethingElse = nameStart > 1 && Exists(chosen.substr(0, nameStart - 1));
        Tell("The file dialog answers as cancelled: the chosen path's folder " + folder +
             (somethingElse ? " is not a folder: " : " does not exist: ") + chosen);
        return FALSE;
    }
    if ((ofn->Flags & OFN_FILEMUSTEXIST) && !Exists(chosen)) {
        return FALSE;
    }
    if (chosen.size() + 1 > ofn->nMaxFile) {
        Tell("The file dialog answers as cancelled: the chosen path is " + std::to_string(chosen.size()) +
             " bytes, longer than the " + std::to_string(ofn->nMaxFile - 1) + " its caller can take: " + chosen);
        return FALSE;
    }
    // The chooser asked about the name as typed, and only when a file of
    // exactly that name was there. The game writes to the name with its
    // default extension, and finds an existing file in any letter case, so
    // whatever file the answer would replace is asked about here, unless it
    // is the one the chooser already asked about.
    if (!chooser.empty() && save && (ofn->Flags & OFN_OVERWRITEPROMPT)) {
        const std::string replaced = win32::HostPath(chosen.c_str());
        const bool chooserAsked = chosen == typed && Exists(typed);
        if (!chooserAsked && Exists(replaced) && !ConfirmReplace(chooser, request.title, replaced)) {
            return FALSE;
        }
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

namespace detail {
void SetChooserStartHook(void (*hook)()) { s_ChooserStartHook = hook; }
}  // namespace detail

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
    args.push_back("--filename=" + AbsoluteFolder(request.initialDir));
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
