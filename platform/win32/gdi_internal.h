#pragma once
// Shared state of the GDI translation units (not for the engine): the DC
// records of gdi.cpp as the text code of gdi_text.cpp needs them.
#include <cstddef>
#include <cstdint>

#include "win32/gdi.h"

namespace win32 {
namespace detail {

struct DcTextState {
    HGDIOBJ font = nullptr;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    UINT align = TA_LEFT | TA_TOP;
    DWORD mapperFlags = 0;
    int mapMode = MM_TEXT;
};

// The pixels of the bitmap selected into a DC.
struct DibView {
    uint8_t* pixels = nullptr;
    LONG width = 0;
    LONG height = 0;
    size_t stride = 0;
    int bits = 0;
    bool topDown = false;

    // Row y counted from the top of the picture.
    uint8_t* Row(LONG y) const { return pixels + stride * static_cast<size_t>(topDown ? y : height - 1 - y); }
};

// Null for a handle that is not a live DC.
DcTextState* FindDcText(HDC hdc);
// False when the DC has no bitmap selected.
bool SelectedDib(HDC hdc, DibView& view);

// Fonts live in gdi_text.cpp; the object calls of gdi.cpp ask it about them.
bool IsFont(HGDIOBJ object);
bool DeleteFont(HGDIOBJ object);

}  // namespace detail
}  // namespace win32
