/*
 * Keeps one process-wide record of the desktop mode, the current mode and the list of modes a
 * program may choose, and answers the platform's display calls from it. The record fills itself at
 * the first query, from the environment, SDL or a built-in size, unless ConfigureDisplay has
 * filled it before. A mode change picks an entry of the list and then has the full-screen windows
 * synchronised. Enumeration and the screen metrics read the same record, so they follow the
 * change.
 */
#include "win32/display.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "win32/internal.h"
#include "win32/sdl_video.h"
#include "win32/sdl_window.h"

namespace win32 {

namespace {

struct Display {
    bool configured = false;
    DisplayMode desktop;
    DisplayMode current;
    std::vector<DisplayMode> modes;
};

Display& GetDisplay()
{
    static Display display;
    return display;
}

// Reads "800x600" or "800x600x16"; without a third number the depth stays 32. On false, `mode` is
// left untouched, so the caller's defaults survive a missing or rejected text.
bool ParseMode(const char* text, DisplayMode* mode)
{
    unsigned w = 0, h = 0, b = 32;
    if (!text || std::sscanf(text, "%ux%ux%u", &w, &h, &b) < 2) return false;
    if (w < 320 || h < 200 || w > 16384 || h > 16384 || (b != 16 && b != 24 && b != 32)) return false;
    mode->width = w;
    mode->height = h;
    mode->bits = b;
    mode->frequency = 60;
    return true;
}

// Orders by depth first, then size, then frequency, which fixes the indexes that enumeration hands
// out. Sorting must come first, as std::unique drops only equal neighbours.
void SortModes(std::vector<DisplayMode>& modes)
{
    std::sort(modes.begin(), modes.end(), [](const DisplayMode& a, const DisplayMode& b) {
        if (a.bits != b.bits) return a.bits < b.bits;
        if (a.width != b.width) return a.width < b.width;
        if (a.height != b.height) return a.height < b.height;
        return a.frequency < b.frequency;
    });
    modes.erase(std::unique(modes.begin(), modes.end()), modes.end());
}

// Fills the record on first use. The environment's mode wins over SDL's, and 1024x768 remains when
// neither gives one.
Display& Configured()
{
    Display& d = GetDisplay();
    if (d.configured) return d;
    DisplayMode desktop;
    desktop.width = 1024;
    desktop.height = 768;
    if (!ParseMode(std::getenv("TARVIK_DESKTOP_MODE"), &desktop)) {
        if (detail::HasDisplay()) {
            SDL_DisplayMode m;
            if (sdl::GetDesktopDisplayMode(&m) && m.w > 0 && m.h > 0) {
                desktop.width = static_cast<DWORD>(m.w);
                desktop.height = static_cast<DWORD>(m.h);
                desktop.bits = 32;
                desktop.frequency = m.refresh_rate > 0 ? static_cast<DWORD>(m.refresh_rate) : 60;
            }
        }
    }
    // This writes to the same static object `d` refers to, so `d` is complete on return.
    ConfigureDisplay(desktop);
    return d;
}

void FillDevMode(const DisplayMode& m, LPDEVMODEA out)
{
    // The caller's size is read before the memset wipes it, and put back below.
    const WORD size = out->dmSize;
    std::memset(out, 0, sizeof(DEVMODEA));
    std::memcpy(out->dmDeviceName, "DISPLAY", 8);
    out->dmSize = size ? size : sizeof(DEVMODEA);
    out->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFLAGS | DM_DISPLAYFREQUENCY;
    out->dmBitsPerPel = m.bits;
    out->dmPelsWidth = m.width;
    out->dmPelsHeight = m.height;
    out->dmDisplayFrequency = m.frequency;
}

}  // namespace

// Offers each listed size that fits the desktop, at 16 and 32 bits. A 1024x768 desktop of 32 bits
// gets three sizes, so six modes; its own mode is among them and is not listed twice.
void ConfigureDisplay(const DisplayMode& desktop)
{
    static const DWORD SIZES[][2] = {{640, 480},   {800, 600},   {1024, 768},  {1152, 864},  {1280, 720},
                                     {1280, 800},  {1280, 960},  {1280, 1024}, {1360, 768},  {1366, 768},
                                     {1440, 900},  {1600, 900},  {1600, 1200}, {1680, 1050}, {1920, 1080},
                                     {1920, 1200}, {2560, 1440}, {2560, 1600}, {3840, 2160}};
    std::vector<DisplayMode> modes;
    for (const auto& s : SIZES) {
        if (s[0] > desktop.width || s[1] > desktop.height) continue;
        for (DWORD bits : {16u, 32u}) {
            DisplayMode m;
            m.width = s[0];
            m.height = s[1];
            m.bits = bits;
            m.frequency = desktop.frequency;
            modes.push_back(m);
        }
    }
    ConfigureDisplay(desktop, modes);
}

void ConfigureDisplay(const DisplayMode& desktop, const std::vector<DisplayMode>& modes)
{
    // Configured() would call back into here without end while the flag is still false.
    Display& d = GetDisplay();
    d.configured = true;
    d.desktop = desktop;
    d.current = desktop;
    d.modes = modes;
    // The desktop is always listed, so a return to it finds its entry.
    d.modes.push_back(desktop);
    SortModes(d.modes);
}

DisplayMode GetDesktopMode() { return Configured().desktop; }
DisplayMode GetCurrentMode() { return Configured().current; }
const std::vector<DisplayMode>& GetDisplayModes() { return Configured().modes; }

// A frequency of 0 accepts any; the first match is then the lowest one listed. The listed entry is
// stored, not the request, so the 0 does not end up as the current frequency. With no match the
// current mode stays.
bool SetCurrentMode(const DisplayMode& mode)
{
    Display& d = Configured();
    for (const DisplayMode& m : d.modes) {
        if (m.width == mode.width && m.height == mode.height && m.bits == mode.bits &&
            (mode.frequency == 0 || m.frequency == mode.frequency)) {
            d.current = m;
            return true;
        }
    }
    return false;
}

namespace detail {
// Clears the configured flag too, so the next query works out the desktop afresh.
void ResetDisplay() { GetDisplay() = Display(); }
}  // namespace detail

}  // namespace win32

// Callers count modeIndex up from 0 until FALSE marks the end of the list. The two special indexes
// are handled before the range check, which would refuse them.
BOOL EnumDisplaySettingsA(LPCSTR device, DWORD modeIndex, LPDEVMODEA mode)
{
    if (!mode) return FALSE;
    if (device && *device && std::strcmp(device, "DISPLAY") != 0 && std::strcmp(device, "\\\\.\\DISPLAY1") != 0)
        return FALSE;
    if (modeIndex == ENUM_CURRENT_SETTINGS) {
        win32::FillDevMode(win32::GetCurrentMode(), mode);
        return TRUE;
    }
    if (modeIndex == ENUM_REGISTRY_SETTINGS) {
        win32::FillDevMode(win32::GetDesktopMode(), mode);
        return TRUE;
    }
    const std::vector<win32::DisplayMode>& modes = win32::GetDisplayModes();
    if (modeIndex >= modes.size()) return FALSE;
    win32::FillDevMode(modes[modeIndex], mode);
    return TRUE;
}

// Null returns to the desktop mode. Otherwise the request is laid over the current mode: at
// 1024x768x32, naming only 16 bits asks for 1024x768x16.
LONG ChangeDisplaySettingsA(LPDEVMODEA mode, DWORD flags)
{
    if (!mode) {
        // Back to the mode of the registry: the desktop.
        win32::SetCurrentMode(win32::GetDesktopMode());
        win32::detail::SyncFullScreenWindows();
        return DISP_CHANGE_SUCCESSFUL;
    }
    // Fields not named keep their current values.
    win32::DisplayMode want = win32::GetCurrentMode();
    if (mode->dmFields & DM_PELSWIDTH) want.width = mode->dmPelsWidth;
    if (mode->dmFields & DM_PELSHEIGHT) want.height = mode->dmPelsHeight;
    if (mode->dmFields & DM_BITSPERPEL) want.bits = mode->dmBitsPerPel;
    // Unlike the other fields, an unnamed frequency becomes 0, meaning any, since the current one
    // may not be listed for the new size.
    want.frequency = (mode->dmFields & DM_DISPLAYFREQUENCY) ? mode->dmDisplayFrequency : 0;
    bool listed = false;
    for (const win32::DisplayMode& m : win32::GetDisplayModes())
        if (m.width == want.width && m.height == want.height && m.bits == want.bits &&
            (want.frequency == 0 || m.frequency == want.frequency))
            listed = true;
    // Checked ahead of CDS_TEST, so a test reports a bad mode as a real change would, yet alters
    // nothing.
    if (!listed) return DISP_CHANGE_BADMODE;
    if (flags & CDS_TEST) return DISP_CHANGE_SUCCESSFUL;
    win32::SetCurrentMode(want);
    win32::detail::SyncFullScreenWindows();
    return DISP_CHANGE_SUCCESSFUL;
}

// Screen sizes follow the current mode; the other metrics are fixed values, and an index not
// listed gives 0.
int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXMAXIMIZED: return static_cast<int>(win32::GetCurrentMode().width);
    case SM_CYSCREEN:
    case SM_CYMAXIMIZED: return static_cast<int>(win32::GetCurrentMode().height);
    // The height less the 19 of SM_CYCAPTION: 768 gives 749.
    case SM_CYFULLSCREEN: return static_cast<int>(win32::GetCurrentMode().height) - 19;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CYMENU: return 19;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_MOUSEPRESENT:
    case SM_CMONITORS: return 1;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    default: return 0;
    }
}
