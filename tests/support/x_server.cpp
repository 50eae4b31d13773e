#include "support/x_server.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "support/idle_clock.h"

extern char** environ;

namespace xserver {

namespace {

pid_t Spawn(std::vector<std::string> args, const std::vector<std::string>& environment)
{
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    std::vector<std::string> env = environment;
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    pid_t pid = -1;
    char** chosen = environment.empty() ? environ : envp.data();
    if (posix_spawn(&pid, args[0].c_str(), nullptr, nullptr, argv.data(), chosen) != 0) return -1;
    return pid;
}

bool Exited(pid_t& pid)
{
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) pid = -1;
    return pid <= 0;
}

void Stop(pid_t& pid)
{
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
}

// A program started on a busy machine may take many times its quiet
// moment to come up: a wait for it ends as soon as it shows, and gives up
// only after this long.
const double START_WAIT_SECONDS = 60;

// Waits, in steps of 50 ms for at most START_WAIT_SECONDS of an idle::Clock, until the file exists;
// false as soon as the program that should make it has gone.
bool WaitForFile(const std::string& path, pid_t& pid)
{
    idle::Clock clock;
    while (true) {
        if (access(path.c_str(), F_OK) == 0) return true;
        if (Exited(pid) || !clock.Within(START_WAIT_SECONDS)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The process the X server's lock file names; 0 where there is none.
pid_t LockHolder(const std::string& lock)
{
    FILE* f = std::fopen(lock.c_str(), "r");
    if (!f) return 0;
    long pid = 0;
    if (std::fscanf(f, "%ld", &pid) != 1) pid = 0;
    std::fclose(f);
    return static_cast<pid_t>(pid);
}

uint32_t BigEndian(const std::string& data, size_t at)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data()) + at;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

}  // namespace

std::string FindProgram(const std::string& name)
{
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
        const std::string path = dir + name;
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    return std::string();
}

XServer::~XServer()
{
    Stop(m_Manager);
    Stop(m_Server);
}

bool XServer::Start(const std::string& xvfb, int width, int height, const std::string& frameBufferDir)
{
    for (int n = 90 + static_cast<int>(getpid() % 50); n < 400; ++n) {
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        if (access(lock.c_str(), F_OK) == 0 || access(socket.c_str(), F_OK) == 0) continue;
        const std::string display = ":" + std::to_string(n);
        const std::string size = std::to_string(width) + "x" + std::to_string(height) + "x24";
        // Without -noreset the server starts itself over when its last
        // client leaves, and a program that closes its display and opens it
        // again at once (a test's reset of the window layer) may find it
        // between the two and fail to connect on a busy machine.
        std::vector<std::string> args = {xvfb, display, "-screen", "0", size, "-nolisten", "tcp", "-noreset"};
        if (!frameBufferDir.empty()) {
            args.push_back("-fbdir");
            args.push_back(frameBufferDir);
        }
        m_Server = Spawn(args, {});
        if (m_Server <= 0) return false;
        // Two programs may start a server on one free number at once: the
        // one that lost says "Server is already active" and ends, perhaps
        // only after the winner's socket is there. The number is ours when
        // the lock names our server; otherwise the next one is tried.
        const bool up = WaitForFile(socket, m_Server);
        if (up && LockHolder(lock) == m_Server) {
            m_Display = display;
            if (!frameBufferDir.empty()) m_FrameBuffer = frameBufferDir + "/Xvfb_screen0";
            return true;
        }
        if (!up && m_Server > 0) return false;
        Stop(m_Server);
    }
    return false;
}

bool XServer::StartWindowManager(const std::string& program, const std::string& homeDir)
{
    if (m_Display.empty()) return false;
    const std::string ready = homeDir + "/window_manager_ready";
    unlink(ready.c_str());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        if (key != "DISPLAY" && key != "HOME" && key.compare(0, 4, "XDG_") != 0) env.push_back(entry);
    }
    env.push_back("DISPLAY=" + m_Display);
    env.push_back("HOME=" + homeDir);
    env.push_back("XDG_CONFIG_HOME=" + homeDir + "/config");
    env.push_back("XDG_CACHE_HOME=" + homeDir + "/cache");
    env.push_back("XDG_DATA_HOME=" + homeDir + "/data");
    // The start-up command runs once the manager has taken the screen.
    m_Manager = Spawn({program, "--sm-disable", "--startup", "touch " + ready}, env);
    return m_Manager > 0 && WaitForFile(ready, m_Manager);
}

void XServer::Kill()
{
    if (m_Server > 0) {
        kill(m_Server, SIGKILL);
        int status = 0;
        waitpid(m_Server, &status, 0);
        m_Server = -1;
        // A killed server leaves its lock and socket behind, which would
        // keep its number from the next test's server.
        if (!m_Display.empty()) {
            const std::string number = m_Display.substr(1);
            unlink(("/tmp/.X" + number + "-lock").c_str());
            unlink(("/tmp/.X11-unix/X" + number).c_str());
        }
    }
    Stop(m_Manager);
}

Screen XServer::ReadScreen() const
{
    // An XWD file: a header of big-endian words, the window name, the colour
    // map, then the pixels in the server's own order.
    Screen screen;
    if (m_FrameBuffer.empty()) return screen;
    std::ifstream in(m_FrameBuffer, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 100) return screen;
    const uint32_t headerSize = BigEndian(data, 0), width = BigEndian(data, 16), height = BigEndian(data, 20);
    const uint32_t byteOrder = BigEndian(data, 28), bitsPerPixel = BigEndian(data, 44);
    const uint32_t bytesPerLine = BigEndian(data, 48), colours = BigEndian(data, 76);
    const size_t pixels = size_t(headerSize) + size_t(colours) * 12;
    if (bitsPerPixel != 32 || width == 0 || width > 16384 || height > 16384 || bytesPerLine < width * 4 ||
        data.size() < pixels + size_t(bytesPerLine) * height)
        return screen;
    screen.width = static_cast<int>(width);
    screen.height = static_cast<int>(height);
    screen.argb.resize(size_t(width) * height);
    const unsigned char* base = reinterpret_cast<const unsigned char*>(data.data()) + pixels;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const unsigned char* p = base + size_t(y) * bytesPerLine + size_t(x) * 4;
            const uint32_t word = byteOrder == 0
                                      ? (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0]
                                      : (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
            screen.argb[size_t(y) * width + x] = 0xFF000000u | (word & 0xFFFFFFu);
        }
    }
    return screen;
}

}  // namespace xserver
