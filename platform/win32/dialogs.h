#pragma once
// The common file dialogs. With a display and the zenity program they show a
// real file chooser; otherwise, and in a run asked to be headless
// (TARVIK_HEADLESS) beside a display, every dialog answers "cancelled", and the first
// time in a run the reason is told (see SetFileDialogOutput). A save dialog
// with OFN_OVERWRITEPROMPT asks before it answers the name of an existing
// file, also one typed without its default extension or in another letter
// case; declined, it answers "cancelled". What the chooser prints on its
// standard error never reaches the game's. The chooser ends with the game
// however the game ends; a stop signal the game caught (CatchStopSignals)
// ends an open one, and every dialog then answers "cancelled", so the
// game's quit waits for no person. Tests install a hook that answers
// instead.
#include <string>
#include <vector>

#include "win32/types.h"

typedef UINT_PTR (*LPOFNHOOKPROC)(void*, UINT, WPARAM, LPARAM);

typedef struct tagOFNA {
    DWORD lStructSize;
    void* hwndOwner;  // no owner windows here: the chooser is its own window
    void* hInstance;
    LPCSTR lpstrFilter;
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPSTR lpstrFile;
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
} OPENFILENAMEA, *LPOPENFILENAMEA;

// The size the 32-bit platform gave the structure before its later additions.
#define OPENFILENAME_SIZE_VERSION_400A 76

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_EXPLORER 0x00080000

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn);
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn);

namespace win32 {

// What a dialog was asked to show, as the hook sees it.
struct FileDialogRequest {
    bool save = false;
    std::string title;
    std::string initialDir;
    std::string defaultExtension;
    std::string filter;  // the first pattern of the filter list
    DWORD flags = 0;
};

// Answers a dialog in place of the user, its question about replacing a
// file included: returns true with the chosen path, or false for "cancelled".
typedef bool (*FileDialogHook)(const FileDialogRequest& request, std::string& chosen);

// A null hook restores the real chooser.
void SetFileDialogHook(FileDialogHook hook);

// Where the reason goes that no dialog could open (no display, no chooser
// program, a chooser that could not start or failed, with the last line it
// printed): one line, once per run. A chosen path too long for the caller's
// buffer, or in a folder that does not exist (OFN_PATHMUSTEXIST), and a
// dialog the game's quit ended, are told there too, each time, as the
// dialog answers "cancelled".
// Without a receiver it goes to standard error; the engine installs one that
// feeds its log. Answers the receiver before.
typedef void (*FileDialogOutput)(const char* text);
FileDialogOutput SetFileDialogOutput(FileDialogOutput receiver);

// The arguments the chooser program gets for a request (tests check them):
// it starts in the request's folder made absolute, the working folder when
// none is given.
std::vector<std::string> FileDialogArguments(const FileDialogRequest& request);

}  // namespace win32
