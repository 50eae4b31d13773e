#pragma once
// The GDI names the engine draws bitmaps and text with: memory device
// contexts, DIB sections whose pixels live in ordinary memory, and fonts
// rasterised by FreeType, found through fontconfig (gdi_text.cpp).
#include "win32/types.h"

#include "win32/window.h"  // RECT and HGDIOBJ

typedef struct HDC__* HDC;
typedef struct HBITMAP__* HBITMAP;
typedef struct HFONT__* HFONT;
typedef DWORD COLORREF;

#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)((c) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))

typedef struct tagSIZE {
    LONG cx;
    LONG cy;
} SIZE, *LPSIZE;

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

// ---- Text -------------------------------------------------------------------

// Character sets of CreateFontA. The CJK sets ask for a face that covers the
// language: a face that lacks it is replaced by one that has it.
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define HANGUL_CHARSET 129
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136

#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_BOLD 700

#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2

#define TRANSPARENT 1
#define OPAQUE 2
#define TA_LEFT 0
#define TA_TOP 0
#define MM_TEXT 1
#define ASPECT_FILTERING 0x0001
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define GDI_ERROR 0xFFFFFFFFu
#define CLR_INVALID 0xFFFFFFFFu

typedef struct tagWCRANGE {
    char16_t wcLow;
    uint16_t cGlyphs;
} WCRANGE;

typedef struct tagGLYPHSET {
    DWORD cbThis;
    DWORD flAccel;
    DWORD cGlyphsSupported;
    DWORD cRanges;
    WCRANGE ranges[1];
} GLYPHSET, *LPGLYPHSET;

typedef struct tagTEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
} TEXTMETRICW;

// Private font files of the process, as a font resource: every face of the
// file is found by its family names until the file is removed as often as it
// was added. Returns the number of faces added, 0 when the file is no font.
int AddFontResourceA(LPCSTR file);
BOOL RemoveFontResourceA(LPCSTR file);

// A positive height is the cell height (ascent plus descent), a negative one
// the em height, 0 a default cell of 16 pixels. A face that no font has is
// replaced by its substitute. Null only when no font exists at all.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR face);

// The text state of a DC. Selecting a font into a DC returns the font that
// was selected before; a DC without a font draws with a default 16-pixel face.
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF SetBkColor(HDC hdc, COLORREF color);
int SetBkMode(HDC hdc, int mode);
UINT SetTextAlign(HDC hdc, UINT align);
DWORD SetMapperFlags(HDC hdc, DWORD flags);
int SetMapMode(HDC hdc, int mode);
// Fills [left, right) x [top, bottom) of the selected bitmap; the stock
// brushes are the only brushes.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);

// The characters of the selected face (not of the faces linked to it); with
// a null set, the size the set needs.
DWORD GetFontUnicodeRanges(HDC hdc, LPGLYPHSET set);
BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics);
// Advances in whole pixels, the cell height as cy.
BOOL GetTextExtentPoint32W(HDC hdc, const char16_t* text, int count, LPSIZE size);
// Draws at (x, y), the top-left of the cell (TA_LEFT | TA_TOP), into the
// selected 24- or 32-bit DIB: grey coverage blending the text colour over the
// background, which is filled first in OPAQUE mode or with ETO_OPAQUE and a
// rectangle. A character the face lacks is taken from a face that has it.
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, const char16_t* text, UINT count,
                 const INT* dx);
