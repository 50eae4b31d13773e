// The leak check of a checked program runs at exit, after a display, a GL
// context or a sound device has closed and their owners have closed what
// they loaded for them: libGLX drops its DRI driver with the display, SDL
// its GL library as its video stops. A block such a library keeps is
// excused by the library's name, and reachable through its globals, only
// while the library is still mapped: in a checked build none is unmapped
// before the check, whoever closes it.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bass/bass.h"
#include "d3d8/d3d8.h"
#include "loader_helpers.h"
#include "support/leak_check.h"
#include "support/process.h"
#include "support/scratch.h"
#include "support/x_server.h"
#include "win32/sdl_window.h"
#include "win32/testing.h"
#include "win32/windows.h"

namespace fs = std::filesystem;

namespace {

using leakcheck::CHECKED_BUILD;
using leakcheck::GL_DRIVER;
using leakcheck::Mapped;

const char* const HELD_BLOCK_NAME = "loader_held_block";

// Run as a program of its own by the rows below: loads the library, opens
// the device the row names, closes the library as its owner would and
// exits, where the leak check runs.
TEST(HeldBlock, DISABLED_LoadedAroundADeviceAndClosed)
{
    void* library = ::dlopen(TARVIK_HELD_BLOCK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    const char* row = std::getenv("TARVIK_HELD_BLOCK_DEVICE");
    const std::string device = row ? row : "";
    if (device == "display") {
        EXPECT_TRUE(win32::EnsureVideo());
    } else if (device == "headless_gl") {
        loadertest::WithDevice([](IDirect3DDevice8*) {});
    } else if (device == "sound") {
        EXPECT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
        BASS_Free();
    } else if (device != "none") {
        ADD_FAILURE() << "no device named " << device;
    }
    ::dlclose(library);
    EXPECT_TRUE(Mapped(HELD_BLOCK_NAME)) << "unmapped by its dlclose";
}

struct DeviceRow {
    const char* name;
    std::vector<std::string> environment;  // as proc::Run takes it
};

void PrintTo(const DeviceRow& row, std::ostream* out) { *out << row.name; }

class KeepLoaded : public scratch::Test, public ::testing::WithParamInterface<DeviceRow> {};

// Each device on the drivers any machine has (SDL's dummy ones, OSMesa),
// and none at all: the library stays mapped past its dlclose, and its block
// is excused by its name, so the program ends with no leak report.
TEST_P(KeepLoaded, ALibraryClosedAroundADeviceIsStillNamedAtTheLeakCheck)
{
    if (!CHECKED_BUILD) GTEST_SKIP() << "built without AddressSanitizer: no leak check runs, and plain builds unload";
    const std::string self = proc::ThisProgram();
    ASSERT_FALSE(self.empty());
    // Under a name of its own, so its scratch folders are its own.
    const std::string probe = fs::absolute(Path("held_block_probe")).string();
    fs::create_symlink(self, probe);
    {
        std::ofstream supp(Path("held_block.supp"));
        supp << "leak:" << HELD_BLOCK_NAME << "\n";
    }
    std::vector<std::string> environment = GetParam().environment;
    environment.push_back(std::string("TARVIK_HELD_BLOCK_DEVICE=") + GetParam().name);
    environment.push_back("LSAN_OPTIONS=suppressions=" + fs::absolute(Path("held_block.supp")).string() +
                          ":print_suppressions=0");
    environment.push_back("TARVIK_HEADLESS");
    const proc::Result run = proc::Run({probe, "--gtest_also_run_disabled_tests",
                                        "--gtest_filter=HeldBlock.DISABLED_LoadedAroundADeviceAndClosed"},
                                       m_Dir, 300, environment);
    EXPECT_FALSE(run.timedOut) << run.err;
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test."), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("LeakSanitizer"), std::string::npos) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Devices, KeepLoaded,
                         ::testing::Values(DeviceRow{"none", {}}, DeviceRow{"display", {"SDL_VIDEODRIVER=dummy"}},
                                           DeviceRow{"headless_gl", {"SDL_VIDEODRIVER=dummy"}},
                                           DeviceRow{"sound", {"SDL_AUDIODRIVER=dummy"}}),
                         [](const ::testing::TestParamInfo<DeviceRow>& info) { return std::string(info.param.name); });

LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A shown window on the display the environment names; its visual has
// libGLX load the GL driver.
HWND ShowAWindow()
{
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "TarvikDriverRow";
    RegisterClassExA(&wc);
    HWND hwnd = CreateWindowExA(0, "TarvikDriverRow", "tarvik", WS_OVERLAPPEDWINDOW, 0, 0, 200, 150, nullptr,
                                nullptr, nullptr, nullptr);
    if (hwnd) ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}


// Where the leak check looks, the probe below says whether the GL driver is
// still mapped: the exit handler is set before any other of the program's
// (a constructor run ahead of the others), so it runs after every one of
// them and after every static object's destructor, which may stop SDL's
// video and drop a context, and before AddressSanitizer's leak check, set
// when the sanitizer started, which runs last.
void SayWhetherTheDriverIsMappedAtTheEnd()
{
    std::printf("at the end the GL driver is %s\n", Mapped(GL_DRIVER) ? "mapped" : "unmapped");
    std::fflush(stdout);
}

__attribute__((constructor(101))) void WatchTheDriverToTheEnd()
{
    if (std::getenv("TARVIK_GL_DRIVER_ROW")) std::atexit(&SayWhetherTheDriverIsMappedAtTheEnd);
}

// Run as a program of its own on an X server by the rows below: a real
// window, with or without a GL context, let go of as a test program lets go
// of its display; the GL driver its visual loaded is still mapped at the
// end, where the leak check runs.
TEST(GlDriver, DISABLED_LoadedByAWindowAndLetGo)
{
    const char* row = std::getenv("TARVIK_GL_DRIVER_ROW");
    const std::string kind = row ? row : "";
    const int rounds = kind == "two_resets" ? 2 : 1;
    for (int round = 0; round < rounds; ++round) {
        win32::testing::Reset();
        ASSERT_TRUE(win32::testing::HasDisplay()) << SDL_GetError();
        HWND hwnd = ShowAWindow();
        ASSERT_NE(hwnd, nullptr);
        ASSERT_TRUE(Mapped(GL_DRIVER)) << "the window's visual loaded no GL driver";
        if (kind == "context") {
            loadertest::WithDevice([](IDirect3DDevice8*) {}, hwnd);
            // The context stays for the process, as the game's does.
            DestroyWindow(hwnd);
        } else {
            DestroyWindow(hwnd);
            win32::testing::Reset();
        }
    }
    EXPECT_TRUE(Mapped(GL_DRIVER)) << "the GL driver was unmapped before the program's end";
}

class GlDriverKept : public scratch::Test, public ::testing::WithParamInterface<const char*> {};

// The driver is Mesa's under Xvfb on any machine; whether the block it keeps
// shows as a leak once it is unmapped depends on the processor, the
// mapping at the end does not, so each case asks for both. A window let go
// of ("window", and "two_resets", which makes the display again after)
// has libGLX and SDL close the driver and the GL library before the end:
// the checked build's unloading that does nothing keeps them mapped. A GL
// context kept for the process ("context"), as the game keeps its own,
// holds the driver itself, unloaded or not: that case guards the leak
// check of a program that ends with its context, whose blocks the driver
// holds.
TEST_P(GlDriverKept, TillTheLeakCheck)
{
    if (!CHECKED_BUILD) GTEST_SKIP() << "built without AddressSanitizer: no leak check runs, and plain builds unload";
    const std::string xvfb = xserver::FindProgram("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    xserver::XServer server;
    ASSERT_TRUE(server.Start(xvfb, 640, 480));
    const std::string self = proc::ThisProgram();
    ASSERT_FALSE(self.empty());
    const std::string probe = fs::absolute(Path("gl_driver_probe")).string();
    fs::create_symlink(self, probe);
    const proc::Result run = proc::Run({probe, "--gtest_also_run_disabled_tests",
                                        "--gtest_filter=GlDriver.DISABLED_LoadedByAWindowAndLetGo"},
                                       m_Dir, 300,
                                       {"DISPLAY=" + server.Display(), "SDL_VIDEODRIVER=x11",
                                        "TARVIK_HEADLESS", std::string("TARVIK_GL_DRIVER_ROW=") + GetParam()});
    EXPECT_FALSE(run.timedOut) << run.err;
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test."), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("at the end the GL driver is mapped\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("LeakSanitizer"), std::string::npos) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Windows, GlDriverKept, ::testing::Values("window", "context", "two_resets"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
