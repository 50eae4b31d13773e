#pragma once
// An X server of a test's own (Xvfb), for the tests that need a real window:
// started on a free display number, optionally with a window manager that
// places full-screen windows over the whole screen as a desktop's does, and
// with the picture the screen shows read back from the server's frame
// buffer. Both programs are stopped when the object goes.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace xserver {

// The installed program of that name ("Xvfb", "openbox"); empty when there
// is none.
std::string FindProgram(const std::string& name);

// What the screen shows, as 32-bit ARGB words (alpha 0xFF), rows from the top.
struct Screen {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;
    uint32_t At(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
};

class XServer {
public:
    XServer() = default;
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    ~XServer();

    // Xvfb with one screen of that size in 24 bits; with a frame-buffer
    // folder, the screen's picture is kept there for ReadScreen. False when
    // the server did not come up within a minute (it takes well under a
    // second on a quiet machine).
    bool Start(const std::string& xvfb, int width = 1280, int height = 1024, const std::string& frameBufferDir = "");
    // A window manager on the server, its home and caches in `homeDir`;
    // true once it has started managing windows (within a minute at most).
    bool StartWindowManager(const std::string& program, const std::string& homeDir);
    // Ends the server at once (SIGKILL), as a crash or a closed session
    // ends it under the programs on it, and waits until it has gone; the
    // window manager is stopped after it.
    void Kill();
    // ":N", for DISPLAY.
    const std::string& Display() const { return m_Display; }
    // Empty without a frame-buffer folder or when the file cannot be read.
    Screen ReadScreen() const;

private:
    pid_t m_Server = -1;
    pid_t m_Manager = -1;
    std::string m_Display;
    std::string m_FrameBuffer;
};

}  // namespace xserver
