#pragma once
// Text conversion between code pages and UTF-16. Wide text is char16_t
// throughout (wchar_t is 32 bits here), as it is 16 bits on Windows.
//
// The conversions are strict and never fail on bad input unless asked to:
// a byte sequence that is not UTF-8 becomes U+FFFD (one for each maximal
// broken part, as Windows does), characters beyond the BMP become surrogate
// pairs, and a surrogate without its partner becomes U+FFFD on the way out.
// Code page 1252 is the "ANSI" page (CP_ACP) and 437 the OEM page (CP_OEMCP);
// a character a code page lacks becomes the default character, "?".
#include "win32/files.h"
#include "win32/types.h"

typedef char16_t WCHAR;
typedef const WCHAR* LPCWSTR;
typedef WCHAR* LPWSTR;
typedef BOOL* LPBOOL;

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_UTF8 65001
#define MB_ERR_INVALID_CHARS 0x00000008u
#define WC_ERR_INVALID_CHARS 0x00000080u
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_INVALID_FLAGS 1004
#define ERROR_NO_UNICODE_TRANSLATION 1113

// A length of -1 converts up to and including the terminating zero. An output
// size of 0 asks for the size needed. The result is the number of units or
// bytes written (or needed), 0 on failure with the reason in GetLastError:
// ERROR_INVALID_PARAMETER, ERROR_INVALID_FLAGS, ERROR_INSUFFICIENT_BUFFER
// (the part that fits has been written) or ERROR_NO_UNICODE_TRANSLATION
// (only with the *_ERR_INVALID_CHARS flag).
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR out, int units);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int units, LPSTR out, int bytes,
                        LPCSTR defaultChar, LPBOOL usedDefault);
