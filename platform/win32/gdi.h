#pragma once
// The GDI names the engine draws bitmaps with: memory device contexts and
// DIB sections, whose pixels live in ordinary memory. Text output is not here.
#include "win32/types.h"

#if __has_include("win32/window.h")
#include "win32/window.h"  // RECT and HGDIOBJ
#else
typedef void* HGDIOBJ;
typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *LPRECT;
#endif

typedef struct HDC__* HDC;
typedef struct HBITMAP__* HBITMAP;

typedef struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;

// 40 bytes, as stored in bitmap files and AVI stream formats.
typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // positive: rows stored bottom-up; negative: top-down
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER, *LPBITMAPINFOHEADER;

typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
} BITMAPINFO, *LPBITMAPINFO;

typedef struct tagBITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
} BITMAP;

typedef struct tagDIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
} DIBSECTION;

#define BI_RGB 0
#define DIB_RGB_COLORS 0
#define OBJ_BITMAP 7

// A memory DC; the argument (a DC to be compatible with, or null for the
// screen) only matters on a real display, so any value is accepted.
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
// DIB sections of 8 (with colour table), 24 and 32 bits without compression;
// the pixels start zeroed. The section argument must be null.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
// Selects a bitmap into a memory DC and returns the one selected before
// (null when there was none). Selecting null deselects.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
// Deleting a bitmap that is still selected also deselects it. A handle that is
// not alive (never made, or deleted already) gives FALSE and is not touched.
BOOL DeleteObject(HGDIOBJ object);
// Fills a BITMAP (or, with room for it, a DIBSECTION) for a bitmap handle;
// returns the bytes written, 0 for a handle that is not a live bitmap.
int GetObjectA(HGDIOBJ object, int size, LPVOID out);
#define GetObject GetObjectA
