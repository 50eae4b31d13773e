#pragma once
// The display: one fake monitor shared by the window layer and the Direct3D
// stand-in. Its desktop mode comes from TARVIK_DESKTOP_MODE ("1680x1050x32"),
// else from SDL's desktop when a display exists, else 1024 x 768 x 32. Mode
// changes are kept in this record (the user's real screen is never switched);
// the screen metrics follow them, and a popup covering the whole mode is
// shown filling the real screen, its picture scaled (win32/internal.h).
#include <vector>

#include "win32/window.h"

#define CCHDEVICENAME 32
#define CCHFORMNAME 32

typedef struct _devicemodeA {
    BYTE dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    POINT dmPosition;
    DWORD dmDisplayOrientation;
    DWORD dmDisplayFixedOutput;
    SHORT dmColor;
    SHORT dmDuplex;
    SHORT dmYResolution;
    SHORT dmTTOption;
    SHORT dmCollate;
    BYTE dmFormName[CCHFORMNAME];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
} DEVMODEA, *LPDEVMODEA;
typedef DEVMODEA DEVMODE;

#define DM_BITSPERPEL 0x00040000u
#define DM_PELSWIDTH 0x00080000u
#define DM_PELSHEIGHT 0x00100000u
#define DM_DISPLAYFLAGS 0x00200000u
#define DM_DISPLAYFREQUENCY 0x00400000u

#define ENUM_CURRENT_SETTINGS (static_cast<DWORD>(-1))
#define ENUM_REGISTRY_SETTINGS (static_cast<DWORD>(-2))

#define CDS_UPDATEREGISTRY 0x00000001u
#define CDS_TEST 0x00000002u
#define CDS_FULLSCREEN 0x00000004u
#define CDS_RESET 0x40000000u

#define DISP_CHANGE_SUCCESSFUL 0
#define DISP_CHANGE_RESTART 1
#define DISP_CHANGE_FAILED (-1)
#define DISP_CHANGE_BADMODE (-2)
#define DISP_CHANGE_BADFLAGS (-4)
#define DISP_CHANGE_BADPARAM (-5)

BOOL EnumDisplaySettingsA(LPCSTR device, DWORD modeIndex, LPDEVMODEA mode);
LONG ChangeDisplaySettingsA(LPDEVMODEA mode, DWORD flags);
#define EnumDisplaySettings EnumDisplaySettingsA
#define ChangeDisplaySettings ChangeDisplaySettingsA

// System metrics.
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_MOUSEPRESENT 19
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXSIZEFRAME SM_CXFRAME
#define SM_CYSIZEFRAME SM_CYFRAME
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62
#define SM_CMONITORS 80
int GetSystemMetrics(int index);

namespace win32 {

// One display mode of the fake monitor.
struct DisplayMode {
    DWORD width = 0;
    DWORD height = 0;
    DWORD bits = 32;
    DWORD frequency = 60;
    bool operator==(const DisplayMode& o) const
    {
        return width == o.width && height == o.height && bits == o.bits && frequency == o.frequency;
    }
};

// The mode the desktop was in when the process started.
DisplayMode GetDesktopMode();
// The mode the display is in now (after ChangeDisplaySettingsA).
DisplayMode GetCurrentMode();
// Every mode the display offers, sorted by bits, width, height, frequency.
const std::vector<DisplayMode>& GetDisplayModes();
// Switches the display to a listed mode; false when no listed mode matches.
bool SetCurrentMode(const DisplayMode& mode);

// Sets the fake display up: a desktop mode and the modes around it (all
// common sizes up to the desktop, in 16 and 32 bits, plus the desktop
// itself); the current mode becomes the desktop mode.
void ConfigureDisplay(const DisplayMode& desktop);
// The same with an explicit mode list (the desktop is added when missing).
void ConfigureDisplay(const DisplayMode& desktop, const std::vector<DisplayMode>& modes);

}  // namespace win32
