/*
 * Keeps memory device contexts and uncompressed bitmaps in two process-wide tables keyed by the
 * object's own address, which is also the handle the caller gets. Calls that act on an object look
 * its handle up there first, so an unknown one ends in a null, FALSE or 0 result. A context and
 * its bitmap point at each other, and selecting or deleting either one has to update both sides.
 * Text drawing reaches a context through FindDcText and SelectedDib, while fonts are owned by
 * gdi_text.cpp and recognised here through IsFont.
 */
#include "win32/gdi.h"

#include "win32/gdi_internal.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

struct FreeBytes {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
};

struct DibObject {
    BITMAPINFOHEADER header;
    std::vector<RGBQUAD> colours;
    // From calloc: a large section comes as fresh zero pages from the system
    // instead of being written with zeros first.
    std::unique_ptr<uint8_t, FreeBytes> pixels;
    // The DC that holds this bitmap, null when none does. It mirrors DcObject::selected, so the
    // two must change together or a deleted bitmap would leave a dangling pointer in its DC.
    HDC selectedIn = nullptr;
};

struct DcObject {
    DibObject* selected = nullptr;
    win32::detail::DcTextState text;
};

// Every handle given out stays in these tables until it is deleted, so a stale
// or doubled delete is recognised instead of freeing memory twice. The tables
// are never destroyed: objects released at program exit still find them.
std::unordered_map<void*, std::unique_ptr<DibObject>>& Bitmaps()
{
    static auto* table = new std::unordered_map<void*, std::unique_ptr<DibObject>>;
    return *table;
}

std::unordered_map<void*, std::unique_ptr<DcObject>>& Dcs()
{
    static auto* table = new std::unordered_map<void*, std::unique_ptr<DcObject>>;
    return *table;
}

DcObject* FindDc(HDC hdc)
{
    auto it = Dcs().find(hdc);
    return it == Dcs().end() ? nullptr : it->second.get();
}

DibObject* FindBitmap(HGDIOBJ object)
{
    auto it = Bitmaps().find(object);
    return it == Bitmaps().end() ? nullptr : it->second.get();
}

const LONG MAX_DIB_SIDE = 32768;

}  // namespace

HDC CreateCompatibleDC(HDC)
{
    auto dc = std::make_unique<DcObject>();
    HDC handle = reinterpret_cast<HDC>(dc.get());
    Dcs()[handle] = std::move(dc);
    return handle;
}

BOOL DeleteDC(HDC hdc)
{
    DcObject* dc = FindDc(hdc);
    if (!dc) return FALSE;
    // The bitmap outlives the DC; clearing its link lets another DC select it afterwards.
    if (dc->selected) dc->selected->selectedIn = nullptr;
    Dcs().erase(hdc);
    return TRUE;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD)
{
    if (bits) *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || section) return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // A negative height means top-down rows, so sizes are computed from its magnitude while the
    // header keeps the sign.
    const LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biCompression != BI_RGB || h.biPlanes != 1) return nullptr;
    if (h.biWidth <= 0 || h.biWidth > MAX_DIB_SIDE || height <= 0 || height > MAX_DIB_SIDE) return nullptr;
    if (h.biBitCount != 8 && h.biBitCount != 24 && h.biBitCount != 32) return nullptr;

    auto dib = std::make_unique<DibObject>();
    dib->header = h;
    dib->header.biSize = sizeof(BITMAPINFOHEADER);
    // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // units, so 16 bytes rather than 15.
    const size_t stride = ((static_cast<size_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4;
    dib->header.biSizeImage = static_cast<DWORD>(stride * height);
    if (h.biBitCount == 8) {
        // 0 stands for a full table of 256 and larger counts are cut to 256, so the caller must
        // supply that many entries behind the header.
        const DWORD count = (h.biClrUsed == 0 || h.biClrUsed > 256) ? 256 : h.biClrUsed;
        dib->colours.assign(info->bmiColors, info->bmiColors + count);
        dib->header.biClrUsed = count;
    } else {
        dib->header.biClrUsed = 0;
    }
    dib->pixels.reset(static_cast<uint8_t*>(std::calloc(stride * static_cast<size_t>(height), 1)));
    if (!dib->pixels) return nullptr;
    if (bits) *bits = dib->pixels.get();
    // The address is taken before the move below empties the pointer; the object itself stays put,
    // so handle and bits remain valid until DeleteObject.
    HBITMAP handle = reinterpret_cast<HBITMAP>(dib.get());
    Bitmaps()[handle] = std::move(dib);
    return handle;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object)
{
    DcObject* dc = FindDc(hdc);
    if (!dc) return nullptr;
    if (object && win32::detail::IsFont(object)) {
        HGDIOBJ previous = dc->text.font;
        dc->text.font = object;
        return previous;
    }
    DibObject* bitmap = nullptr;
    if (object) {
        bitmap = FindBitmap(object);
        if (!bitmap) return nullptr;
        // One bitmap can be selected into one DC at a time.
        if (bitmap->selectedIn && bitmap->selectedIn != hdc) return nullptr;
    }
    HGDIOBJ previous = dc->selected;
    // The old bitmap is released before the new one is linked, so selecting the bitmap that is
    // already selected ends with its link set again.
    if (dc->selected) dc->selected->selectedIn = nullptr;
    dc->selected = bitmap;
    if (bitmap) bitmap->selectedIn = hdc;
    return previous;
}

namespace win32 {
namespace detail {

DcTextState* FindDcText(HDC hdc)
{
    DcObject* dc = FindDc(hdc);
    return dc ? &dc->text : nullptr;
}

// The view borrows the pixels of the selected bitmap, so it must not be used after that bitmap is
// deleted.
bool SelectedDib(HDC hdc, DibView& view)
{
    DcObject* dc = FindDc(hdc);
    if (!dc || !dc->selected) return false;
    const BITMAPINFOHEADER& h = dc->selected->header;
    view.pixels = dc->selected->pixels.get();
    view.width = h.biWidth;
    view.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    view.bits = h.biBitCount;
    view.stride = ((static_cast<size_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4;
    view.topDown = h.biHeight < 0;
    return true;
}

}  // namespace detail
}  // namespace win32

HGDIOBJ GetCurrentObject(HDC hdc, UINT type)
{
    DcObject* dc = FindDc(hdc);
    if (!dc || type != OBJ_BITMAP) return nullptr;
    return dc->selected;
}

BOOL DeleteObject(HGDIOBJ object)
{
    if (win32::detail::IsFont(object)) {
        // A font still selected somewhere leaves those DCs on their default.
        for (auto& dc : Dcs())
            if (dc.second->text.font == object) dc.second->text.font = nullptr;
        return win32::detail::DeleteFont(object) ? TRUE : FALSE;
    }
    DibObject* bitmap = FindBitmap(object);
    if (!bitmap) return FALSE;
    if (bitmap->selectedIn) {
        if (DcObject* dc = FindDc(bitmap->selectedIn)) dc->selected = nullptr;
    }
    Bitmaps().erase(object);
    return TRUE;
}

int GetObjectA(HGDIOBJ object, int size, LPVOID out)
{
    DibObject* bitmap = FindBitmap(object);
    if (!bitmap || !out || size < static_cast<int>(sizeof(BITMAP))) return 0;
    DIBSECTION ds;
    std::memset(&ds, 0, sizeof(ds));
    const BITMAPINFOHEADER& h = bitmap->header;
    ds.dsBm.bmType = 0;
    ds.dsBm.bmWidth = h.biWidth;
    ds.dsBm.bmHeight = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    ds.dsBm.bmWidthBytes = static_cast<LONG>(((static_cast<size_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4);
    ds.dsBm.bmPlanes = 1;
    ds.dsBm.bmBitsPixel = h.biBitCount;
    ds.dsBm.bmBits = bitmap->pixels.get();
    ds.dsBmih = h;
    // The size offered picks the answer: room for a DIBSECTION gets the full record, less than
    // that gets its leading BITMAP alone.
    if (size >= static_cast<int>(sizeof(DIBSECTION))) {
        std::memcpy(out, &ds, sizeof(DIBSECTION));
        return sizeof(DIBSECTION);
    }
    std::memcpy(out, &ds.dsBm, sizeof(BITMAP));
    return sizeof(BITMAP);
}
