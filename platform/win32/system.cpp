/*
 * Answers a set of Win32 calls with SDL, the C library and the kernel's /proc files: cursors and
 * icons, global memory, the clipboard, per-user folders, the language, message boxes, error texts,
 * machine figures and a registry of one key. Image and memory handles are addresses looked up in
 * process-wide tables, and clipboard text travels in the memory blocks. HasDisplay decides whether
 * cursors, clipboard and boxes go to SDL or stay in the process. A shown box runs in a forked
 * process that shares a small state with the game, through which a stop signal can end it.
 */
#include "win32/system.h"

#include <pthread.h>
#include <signal.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>
#include <pwd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "win32/crt.h"
#include "win32/display_loss.h"
#include "win32/files.h"
#include "win32/internal.h"
#include "win32/sdl_video.h"
#include "win32/sdl_window.h"
#include "win32/testing.h"

namespace win32 {
namespace detail {

namespace {

// Win32 callers often learn no more than null or FALSE; the reason goes to standard error through
// here.
void Complain(const std::string& text) { std::fprintf(stderr, "win32: %s\n", text.c_str()); }

}  // namespace

// True when SDL runs on a driver a person can see. "dummy" and "offscreen" are SDL's drivers
// without a screen, and with them the cursors, the clipboard and the boxes take their in-process
// paths. The call may start SDL's video, through EnsureVideo.
bool HasDisplay()
{
    if (!EnsureVideo()) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
}

}  // namespace detail

// ---- Cursors and icons ----------------------------------------------------

namespace {

// A cursor or an icon; both live in one table and share the code that looks them up and frees
// them. An object is either read from a file, with its pixels in `argb`, or a system object, with
// a `systemId` and no pixels.
struct ImageObject {
    bool cursor = true;
    bool shared = false;  // system objects are never destroyed
    int systemId = 0;
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    // Width times height pixels, top row first, with alpha in the highest byte.
    std::vector<uint32_t> argb;
    // Made by SDLCursorOf when the cursor is first shown, and owned by this object: FreeImage or
    // ResetSystem must free it.
    SDL_Cursor* sdl = nullptr;
};

// The table of images, keyed by each object's own address, which is also its handle, and the state
// of the pointer.
struct Objects {
    std::map<uintptr_t, std::unique_ptr<ImageObject>> images;
    HCURSOR current = nullptr;
    // Counts as Windows does: the pointer shows from 0 upwards, so two hides need two shows.
    int showCount = 0;
};

Objects& GetObjects()
{
    static Objects objects;
    return objects;
}

// The handle is compared with the keys and not dereferenced, so null, a freed handle or a stray
// number gives null. Icons and cursors are both found.
ImageObject* FindImage(HANDLE h)
{
    Objects& o = GetObjects();
    auto it = o.images.find(reinterpret_cast<uintptr_t>(h));
    return it == o.images.end() ? nullptr : it->second.get();
}

// Takes ownership and returns the handle. The address is read before the move, which empties
// `image`; the object itself does not move when the map grows.
HANDLE Keep(std::unique_ptr<ImageObject> image)
{
    HANDLE h = image.get();
    GetObjects().images[reinterpret_cast<uintptr_t>(h)] = std::move(image);
    return h;
}

// Little-endian whatever the machine is. The index is not checked, so the caller must know that at
// + 1 lies inside the vector.
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    // The bytes are widened before the shift, as a byte of 0x80 or more moved up 24 places would
    // overflow a signed int. The caller must know that at + 3 is inside.
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Measures the file by seeking to its end. An empty file, a failed ftell (-1) and a short read all
// give false.
bool ReadWholeFile(const char* name, std::vector<uint8_t>* out)
{
    FILE* f = crt::fopen(name, "rb");
    if (!f) return false;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    // Cursor and icon files are small; anything past 4 MB is not one.
    if (size <= 0 || size > 4 * 1024 * 1024) {
        std::fclose(f);
        return false;
    }
    out->resize(static_cast<size_t>(size));
    const bool ok = std::fread(out->data(), 1, out->size(), f) == out->size();
    std::fclose(f);
    return ok;
}

// Reads a .cur (type 2) or .ico (type 1) file: every field is checked against
// the file's size before it is used.
bool ParseIconFile(const std::vector<uint8_t>& b, bool cursor, ImageObject* out, std::string* error)
{
    // The size is tested first, since the two reads after it need the first four bytes and the
    // count needs the next two.
    if (b.size() < 6 || U16(b, 0) != 0 || U16(b, 2) != (cursor ? 2 : 1)) {
        *error = cursor ? "not a cursor file" : "not an icon file";
        return false;
    }
    const uint32_t count = U16(b, 4);
    // The directory is 6 bytes and 16 more for each entry, so a file with one image has at least
    // 22 bytes before its data.
    if (count == 0 || 6 + 16ull * count > b.size()) {
        *error = "directory runs past the end of the file";
        return false;
    }
    // Picks the entry nearest to 32 by 32, by the sum of both distances: 16x16 scores 32, 48x48
    // scores 32 and 32x32 scores 0. On a tie the earlier entry stays.
    int best = -1;
    int bestScore = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t e = 6 + 16 * static_cast<size_t>(i);
        const uint32_t size = U32(b, e + 8), offset = U32(b, e + 12);
        // The offset is tested before it is subtracted, so the difference cannot wrap below zero.
        // The 40 bytes required here are what makes the header reads further down stay inside the
        // file.
        if (offset >= b.size() || size > b.size() - offset || size < 40) continue;
        // The directory stores a side in one byte, where 0 stands for 256.
        const int w = b[e] ? b[e] : 256, h = b[e + 1] ? b[e + 1] : 256;
        const int score = std::abs(w - 32) + std::abs(h - 32);
        if (best < 0 || score < bestScore) {
            best = static_cast<int>(i);
            bestScore = score;
        }
    }
    if (best < 0) {
        *error = "no image lies inside the file";
        return false;
    }
    const size_t e = 6 + 16 * static_cast<size_t>(best);
    const size_t size = U32(b, e + 8), offset = U32(b, e + 12);
    const uint8_t PNG_SIG[4] = {0x89, 'P', 'N', 'G'};
    if (std::memcmp(&b[offset], PNG_SIG, 4) == 0) {
        *error = "PNG-compressed images are not supported";
        return false;
    }
    // The image starts with a bitmap header; its own width, height and depth count from here on,
    // not those in the directory.
    const uint32_t headerSize = U32(b, offset);
    const int32_t biWidth = static_cast<int32_t>(U32(b, offset + 4));
    // Signed, so a negative height, which bitmaps use for rows stored top first, is refused by the
    // range test below.
    const int32_t biHeight = static_cast<int32_t>(U32(b, offset + 8));
    const uint16_t planes = U16(b, offset + 12);
    const uint16_t bits = U16(b, offset + 14);
    const uint32_t compression = U32(b, offset + 16);
    uint32_t colorsUsed = U32(b, offset + 32);
    // A larger header is accepted as long as it fits the entry, since the palette is found by
    // `headerSize` and not at a fixed 40.
    if (headerSize < 40 || headerSize > size || planes != 1 || compression != 0 ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)) {
        *error = "unsupported image header";
        return false;
    }
    // The height in the header covers the colour rows and the mask rows together, so it must be
    // even: 64 means a picture 32 high. This also bounds both sides to 256.
    if (biWidth < 1 || biWidth > 256 || biHeight < 2 || biHeight > 512 || (biHeight & 1)) {
        *error = "bad image size";
        return false;
    }
    const int width = biWidth, height = biHeight / 2;
    uint32_t paletteSize = 0;
    if (bits <= 8) {
        // A count of 0 means a full palette, 256 colours at 8 bits. A shorter palette is allowed,
        // which is why each pixel's index is checked when it is read.
        paletteSize = colorsUsed ? colorsUsed : (1u << bits);
        if (paletteSize > (1u << bits)) {
            *error = "palette larger than the bit depth allows";
            return false;
        }
    }
    // Rows are padded to whole 32-bit units: 10 pixels at 24 bits are 240 bits, rounded up to 256,
    // so 32 bytes. The mask rows follow the same rule at one bit a pixel.
    const size_t xorStride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    const size_t andStride = ((static_cast<size_t>(width) + 31) / 32) * 4;
    // The parts lie one after another: header, palette, colour rows, mask rows. Each start is
    // worked out from the one before it.
    const size_t paletteAt = offset + headerSize;
    const size_t xorAt = paletteAt + paletteSize * 4;
    const size_t andAt = xorAt + xorStride * static_cast<size_t>(height);
    const size_t end = offset + size;
    // A 32-bit image may come without a mask, since it can carry alpha; the other depths must have
    // one that ends inside the entry.
    const bool hasMask = andAt + andStride * static_cast<size_t>(height) <= end;
    if (andAt > end || (!hasMask && bits != 32)) {
        *error = "image data runs past its entry";
        return false;
    }
    out->width = width;
    out->height = height;
    out->argb.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom first, so for a picture 32 high the top row, y = 0, is read from
        // stored row 31.
        const size_t row = xorAt + xorStride * static_cast<size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            uint32_t px = 0;
            if (bits == 32) {
                // The bytes are blue, green, red, alpha, which read as a little-endian number is
                // already the order `argb` keeps.
                px = U32(b, row + 4 * static_cast<size_t>(x));
                // Noted because some 32-bit images leave all alpha bytes at 0; for those the mask
                // below decides.
                if (px >> 24) anyAlpha = true;
            } else if (bits == 24) {
                const size_t at = row + 3 * static_cast<size_t>(x);
                px = 0xFF000000u | (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 1]) << 8) |
                     b[at];
            } else {
                // Pixels are packed with the leftmost in the highest bits. At 4 bits, x = 3 starts
                // at bit 12: byte 1, shift 8 - 4 - 4 = 0, the low half. x = 2 starts at bit 8 and
                // takes the high half.
                const size_t bit = static_cast<size_t>(x) * bits;
                const uint8_t byte = b[row + bit / 8];
                const uint32_t index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                if (index >= paletteSize) {
                    *error = "pixel names a colour outside the palette";
                    // The output is partly filled by now; LoadImageFile discards the object when
                    // this returns false.
                    return false;
                }
                // Palette entries take four bytes, blue, green, red and one that is not used, so
                // the colour is made opaque here.
                const size_t at = paletteAt + 4 * index;
                px = 0xFF000000u | (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 1]) << 8) |
                     b[at];
            }
            out->argb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = px;
        }
    }
    // Without an alpha channel the AND mask says which pixels are see-through.
    if (!(bits == 32 && anyAlpha) && hasMask) {
        for (int y = 0; y < height; ++y) {
            const size_t row = andAt + andStride * static_cast<size_t>(height - 1 - y);
            for (int x = 0; x < width; ++x) {
                // One bit a pixel, the leftmost in the highest bit; a set bit means see-through.
                const bool clear = (b[row + static_cast<size_t>(x) / 8] >> (7 - x % 8)) & 1;
                uint32_t& px = out->argb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
                // Pixels that stay get full alpha, which a 32-bit image with empty alpha bytes
                // still lacks.
                px = clear ? 0 : (px | 0xFF000000u);
            }
        }
    }
    out->cursor = cursor;
    // A cursor's entry holds its hot spot at bytes 4 and 6, pulled inside the picture: 40 in a
    // cursor 32 wide becomes 31. An icon has none, so it takes its centre.
    out->hotX = cursor ? std::min<int>(U16(b, e + 4), width - 1) : width / 2;
    out->hotY = cursor ? std::min<int>(U16(b, e + 6), height - 1) : height / 2;
    return true;
}

// Reads and parses the file and hands the object to the table. On failure the unique_ptr frees the
// half-made object and the caller gets null, with the reason on standard error.
HANDLE LoadImageFile(const char* name, bool cursor)
{
    std::vector<uint8_t> bytes;
    if (!name || !ReadWholeFile(name, &bytes)) {
        detail::Complain(std::string("cannot read ") + (name ? name : "(null)"));
        return nullptr;
    }
    std::unique_ptr<ImageObject> image(new ImageObject());
    std::string error;
    if (!ParseIconFile(bytes, cursor, image.get(), &error)) {
        detail::Complain(std::string(name) + ": " + error);
        return nullptr;
    }
    return Keep(std::move(image));
}

// Returns the SDL cursor behind an image, making it once and keeping it. Null when there is no
// display or SDL could not make it; nothing is remembered then, so a later call tries again.
SDL_Cursor* SDLCursorOf(ImageObject* c)
{
    if (c->sdl || !detail::HasDisplay()) return c->sdl;
    if (c->systemId) {
        SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
        switch (c->systemId) {
        // An id without a case here gets the arrow.
        case 32513: id = SDL_SYSTEM_CURSOR_IBEAM; break;
        case 32514: id = SDL_SYSTEM_CURSOR_WAIT; break;
        case 32515: id = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
        case 32646: id = SDL_SYSTEM_CURSOR_SIZEALL; break;
        case 32648: id = SDL_SYSTEM_CURSOR_NO; break;
        case 32649: id = SDL_SYSTEM_CURSOR_HAND; break;
        default: break;
        }
        c->sdl = sdl::CreateSystemCursor(id);
    } else if (!c->argb.empty()) {
        // The surface uses the pixels of `argb` in place, without a copy, so the vector must not
        // change while the surface lives. It is freed as soon as the cursor is made.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(c->argb.data(), c->width, c->height, 32, c->width * 4,
                                                            SDL_PIXELFORMAT_ARGB8888);
        if (s) {
            c->sdl = sdl::CreateColorCursor(s, c->hotX, c->hotY);
            SDL_FreeSurface(s);
        }
    }
    return c->sdl;
}

// Gives the same handle for the same id each time, making the object at the first request. Cursors
// and icons have tables of their own, since one number can name either.
HANDLE SystemObject(int id, bool cursor)
{
    static std::map<int, HANDLE> cursors, icons;
    std::map<int, HANDLE>& table = cursor ? cursors : icons;
    auto it = table.find(id);
    // The table remembers only handles; an object no longer in the image table is made anew.
    if (it != table.end() && FindImage(it->second)) return it->second;
    std::unique_ptr<ImageObject> image(new ImageObject());
    image->cursor = cursor;
    image->shared = true;
    image->systemId = id;
    // Without pixels, so GetCursorImage reports 32 by 32 and an empty `argb` for it, and ApplyIcon
    // leaves the window as it was.
    image->width = image->height = 32;
    HANDLE h = Keep(std::move(image));
    table[id] = h;
    return h;
}

// The one place an image leaves the table. The current cursor is cleared first so that it does not
// name a freed object, and the SDL cursor goes before the erase, which deletes the object holding
// its pointer.
void FreeImage(uintptr_t key)
{
    Objects& o = GetObjects();
    auto it = o.images.find(key);
    if (it == o.images.end()) return;
    if (o.current == reinterpret_cast<HCURSOR>(key)) o.current = nullptr;
    if (it->second->sdl) sdl::FreeCursor(it->second->sdl);
    o.images.erase(it);
}

}  // namespace

// Each output may be null when the caller does not want it. False, with nothing written, for a
// handle that is not in the table.
bool GetCursorImage(HCURSOR cursor, int* width, int* height, int* hotX, int* hotY, std::vector<uint32_t>* argb)
{
    ImageObject* c = FindImage(cursor);
    if (!c) return false;
    if (width) *width = c->width;
    if (height) *height = c->height;
    if (hotX) *hotX = c->hotX;
    if (hotY) *hotY = c->hotY;
    if (argb) *argb = c->argb;
    return true;
}

// Both conditions count: with no cursor set the pointer is hidden whatever the count says.
bool IsCursorShown() { return GetObjects().current != nullptr && GetObjects().showCount >= 0; }

namespace detail {
void ApplyIcon(SDL_Window* window, HICON icon)
{
    ImageObject* image = FindImage(icon);
    if (!window || !image || image->argb.empty()) return;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(image->argb.data(), image->width, image->height, 32,
                                                        image->width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return;
    sdl::SetWindowIcon(window, s);
    SDL_FreeSurface(s);
}
}  // namespace detail

}  // namespace win32

using win32::FindImage;
using win32::ImageObject;

// The name is a number carried in a pointer, one of the system cursors, and is not read as text. A
// real name or a module gives null.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    if (instance || !IS_INTRESOURCE(name)) return nullptr;  // there are no module resources here
    return static_cast<HCURSOR>(win32::SystemObject(static_cast<int>(reinterpret_cast<uintptr_t>(name)), true));
}

HCURSOR LoadCursorFromFileA(LPCSTR fileName) { return static_cast<HCURSOR>(win32::LoadImageFile(fileName, true)); }

BOOL DestroyCursor(HCURSOR cursor)
{
    ImageObject* c = FindImage(cursor);
    if (!c) return FALSE;
    // Destroying a system object changes nothing but still answers TRUE, as its handle is shared
    // by all who asked for the id.
    if (!c->shared) win32::FreeImage(reinterpret_cast<uintptr_t>(cursor));
    return TRUE;
}

// Returns the previous handle, null when there was none. A null or unknown handle leaves no cursor
// and hides the pointer.
HCURSOR SetCursor(HCURSOR cursor)
{
    win32::Objects& o = win32::GetObjects();
    HCURSOR old = o.current;
    ImageObject* c = FindImage(cursor);
    o.current = c ? cursor : nullptr;
    if (win32::detail::HasDisplay()) {
        // Null also when SDL could not make the cursor; the pointer is then hidden rather than
        // left in its old shape.
        SDL_Cursor* shown = c ? win32::SDLCursorOf(c) : nullptr;
        if (shown) win32::sdl::SetCursor(shown);
        win32::sdl::ShowCursor(shown && o.showCount >= 0);
    }
    return old;
}

HCURSOR GetCursor() { return win32::GetObjects().current; }

// Moves the count by one and returns it. From 0, a hide gives -1 and hides the pointer, and the
// next show brings it back to 0 and shows it. The count is kept without a display too.
int ShowCursor(BOOL show)
{
    win32::Objects& o = win32::GetObjects();
    o.showCount += show ? 1 : -1;
    if (win32::detail::HasDisplay()) win32::sdl::ShowCursor(o.showCount >= 0 && o.current);
    return o.showCount;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name)
{
    if (instance || !IS_INTRESOURCE(name)) return nullptr;
    return static_cast<HICON>(win32::SystemObject(static_cast<int>(reinterpret_cast<uintptr_t>(name)), false));
}

// The size asked for is ignored: a file gives the entry ParseIconFile chose, and a system object
// is 32 by 32.
HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int, int, UINT flags)
{
    if (type != IMAGE_ICON && type != IMAGE_CURSOR) return nullptr;
    if (flags & LR_LOADFROMFILE) return win32::LoadImageFile(name, type == IMAGE_CURSOR);
    if (!instance && IS_INTRESOURCE(name))
        return win32::SystemObject(static_cast<int>(reinterpret_cast<uintptr_t>(name)), type == IMAGE_CURSOR);
    return nullptr;  // module resources do not exist here
}

// Works because icons sit in the same table as cursors.
BOOL DestroyIcon(HICON icon) { return DestroyCursor(icon); }

// Null asks for the program itself and gets 0x400000, the usual load address of a Windows program.
// It is a token to pass on and does not point at anything here; a named module is not found.
HMODULE GetModuleHandleA(LPCSTR name)
{
    return name ? nullptr : reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x400000));
}

HGDIOBJ GetStockObject(int index)
{
    // A handle is the address of one of these bytes: not null, different for each index and the
    // same at each call. Nothing is stored in them.
    static char brushes[6];
    if (index < 0 || index > NULL_BRUSH) return nullptr;
    return &brushes[index];
}

// ---- Global memory ----------------------------------------------------------

namespace win32 {
namespace {
// A block of global memory; its handle is the address of its data.
struct Block {
    unsigned char* data = nullptr;
    // The size asked for, which for an empty block is 0 although one byte was allocated.
    size_t size = 0;
};
std::map<uintptr_t, Block>& Blocks()
{
    static std::map<uintptr_t, Block> blocks;
    return blocks;
}
// Null for a handle GlobalAlloc did not give or that has been freed. The pointer is good until the
// block is erased.
Block* FindBlock(HGLOBAL h)
{
    auto it = Blocks().find(reinterpret_cast<uintptr_t>(h));
    return it == Blocks().end() ? nullptr : &it->second;
}
}  // namespace
}  // namespace win32

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    // A 32-bit process could not get more than 2 GB anyway.
    if (bytes > 0x7FFFFFFFu) return nullptr;
    // Zero-filled whatever the flags ask for. A request for 0 bytes allocates one, so the caller
    // still gets a handle that is not null.
    unsigned char* data = static_cast<unsigned char*>(std::calloc(bytes ? bytes : 1, 1));
    if (!data) return nullptr;
    win32::Block b;
    b.data = data;
    b.size = bytes;
    HGLOBAL h = data;
    win32::Blocks()[reinterpret_cast<uintptr_t>(h)] = b;
    return h;
}

// Blocks stay where they are, so no count is kept and locking twice gives the same address.
LPVOID GlobalLock(HGLOBAL mem)
{
    win32::Block* b = win32::FindBlock(mem);
    return b ? b->data : nullptr;
}

BOOL GlobalUnlock(HGLOBAL) { return FALSE; }  // blocks never move, so nothing stays locked

HGLOBAL GlobalFree(HGLOBAL mem)
{
    auto it = win32::Blocks().find(reinterpret_cast<uintptr_t>(mem));
    // As on Windows, failure returns the handle and success null. A handle that is not in the
    // table, such as one freed before, is left alone.
    if (it == win32::Blocks().end()) return mem;
    std::free(it->second.data);
    win32::Blocks().erase(it);
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL mem)
{
    win32::Block* b = win32::FindBlock(mem);
    return b ? b->size : 0;
}

// For memory from malloc, such as the text FormatMessageA allocates. A handle from GlobalAlloc
// belongs to GlobalFree: freed here, its entry would stay in the table and point at freed memory.
HLOCAL LocalFree(HLOCAL mem)
{
    std::free(mem);
    return nullptr;
}

// ---- Clipboard --------------------------------------------------------------

namespace win32 {
namespace {
struct Clipboard {
    bool open = false;
    // Tells an empty text from no text at all. Like `text`, it is read only while no display is
    // there.
    bool hasText = false;
    std::string text;                     // UTF-8, the in-process store
    // The clipboard owns these, at most one for each format.
    std::map<UINT, HGLOBAL> handed;       // blocks given out by GetClipboardData
};
Clipboard& GetClipboard()
{
    static Clipboard clipboard;
    return clipboard;
}

// Handles given out by GetClipboardData are invalid after this; EmptyClipboard and ResetSystem
// call it.
void FreeHanded()
{
    for (auto& entry : GetClipboard().handed) GlobalFree(entry.second);
    GetClipboard().handed.clear();
}

// With a display the text comes from the desktop's clipboard, so other programs' text is seen;
// without one, from the in-process store. `utf8` is left as it was when there is none.
bool ReadText(std::string* utf8)
{
    Clipboard& c = GetClipboard();
    if (detail::HasDisplay()) {
        if (!sdl::HasClipboardText()) return false;
        char* text = sdl::GetClipboardText();
        // HasClipboardText said yes, but the display may have gone since, and then the guarded
        // call gives null.
        if (!text) return false;
        *utf8 = text;
        SDL_free(text);
        return true;
    }
    if (!c.hasText) return false;
    *utf8 = c.text;
    return true;
}

// SDL takes the text up to its first zero byte; SetClipboardData has already cut the text at its
// first zero, so nothing is lost here.
bool WriteText(const std::string& utf8)
{
    Clipboard& c = GetClipboard();
    if (detail::HasDisplay()) return sdl::SetClipboardText(utf8.c_str());
    c.text = utf8;
    c.hasText = true;
    return true;
}
}  // namespace
}  // namespace win32

// The clipboard must be open for emptying, setting and reading. A second open fails until
// CloseClipboard, even from the same caller.
BOOL OpenClipboard(HWND)
{
    win32::Clipboard& c = win32::GetClipboard();
    if (c.open) return FALSE;
    c.open = true;
    return TRUE;
}

BOOL CloseClipboard()
{
    win32::Clipboard& c = win32::GetClipboard();
    if (!c.open) return FALSE;
    c.open = false;
    return TRUE;
}

BOOL EmptyClipboard()
{
    win32::Clipboard& c = win32::GetClipboard();
    if (!c.open) return FALSE;
    win32::FreeHanded();
    c.text.clear();
    c.hasText = false;
    if (win32::detail::HasDisplay()) win32::sdl::SetClipboardText("");
    return TRUE;
}

// Converts the caller's block to UTF-8 and stores that. On success the block is freed; on failure
// it still belongs to the caller.
HANDLE SetClipboardData(UINT format, HANDLE data)
{
    win32::Clipboard& c = win32::GetClipboard();
    if (!c.open || (format != CF_TEXT && format != CF_OEMTEXT && format != CF_UNICODETEXT)) return nullptr;
    // The handle must be a live block, as its size is what bounds the reads below.
    win32::Block* b = win32::FindBlock(data);
    if (!b) return nullptr;
    std::string utf8;
    if (format == CF_UNICODETEXT) {
        std::u16string text;
        // Reads low byte first and stops at a zero unit or at the block's end, so a missing
        // terminator does no harm. An odd last byte is left out: 5 bytes hold two units.
        for (size_t i = 0; i + 1 < b->size; i += 2) {
            const char16_t u = static_cast<char16_t>(b->data[i] | (b->data[i + 1] << 8));
            if (!u) break;
            text.push_back(u);
        }
        utf8 = win32::detail::Utf16ToUtf8(text);
    } else {
        // Bounded by the block's size, for a text that lacks its terminating zero.
        const size_t n = strnlen(reinterpret_cast<const char*>(b->data), b->size);
        utf8 = win32::detail::CodePageToUtf8(std::string(reinterpret_cast<const char*>(b->data), n),
                                             format == CF_OEMTEXT ? 437 : 1252);
    }
    if (!win32::WriteText(utf8)) return nullptr;
    // The clipboard owns the block from here on.
    GlobalFree(data);
    // Now only a sign of success: the block is gone, and GlobalLock on this handle finds nothing.
    return data;
}

// Makes a new block from the UTF-8 text, whichever of the three formats it was set in, so text set
// in one can be read in another. The block stays the clipboard's and the caller must not free it.
HANDLE GetClipboardData(UINT format)
{
    win32::Clipboard& c = win32::GetClipboard();
    if (!c.open || (format != CF_TEXT && format != CF_OEMTEXT && format != CF_UNICODETEXT)) return nullptr;
    std::string utf8;
    if (!win32::ReadText(&utf8)) return nullptr;
    std::string bytes;
    if (format == CF_UNICODETEXT) {
        const std::u16string text = win32::detail::Utf8ToUtf16(utf8);
        // Each unit is written low byte first, with two zero bytes after the last: "A" becomes the
        // four bytes 41 00 00 00.
        for (char16_t u : text) {
            bytes.push_back(static_cast<char>(u & 0xFF));
            bytes.push_back(static_cast<char>(u >> 8));
        }
        bytes.append(2, '\0');
    } else {
        bytes = win32::detail::Utf8ToCodePage(utf8, format == CF_OEMTEXT ? 437 : 1252);
        bytes.push_back('\0');
    }
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!h) return nullptr;
    // Copies the terminating zeros too, as they were appended to `bytes`.
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    // A new read in the same format frees the block of the one before, so its pointer must not be
    // used any longer. Blocks of the other formats stay.
    auto old = c.handed.find(format);
    if (old != c.handed.end()) GlobalFree(old->second);
    c.handed[format] = h;
    return h;
}

// Needs no open clipboard. The three text formats are available together or not at all, since each
// is converted from the same text.
BOOL IsClipboardFormatAvailable(UINT format)
{
    if (format != CF_TEXT && format != CF_OEMTEXT && format != CF_UNICODETEXT) return FALSE;
    if (win32::detail::HasDisplay()) return win32::sdl::HasClipboardText() ? TRUE : FALSE;
    return win32::GetClipboard().hasText ? TRUE : FALSE;
}

// ---- Folders and language -----------------------------------------------------

namespace win32 {
namespace {
// Makes each missing folder of the path from the top down. For "/a/b" the part tested is first
// "/a" and at the end "/a/b"; the empty part before the first slash is skipped.
bool MakeDirs(const std::string& path)
{
    std::string part;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            if (!part.empty() && part != "/") {
                struct stat st;
                if (::stat(part.c_str(), &st) != 0) {
                    // Another process may make the folder between the stat and here, so "exists"
                    // is no failure. New folders are open to their owner alone.
                    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
                } else if (!S_ISDIR(st.st_mode)) {
                    return false;
                }
            }
        }
        if (i < path.size()) part.push_back(path[i]);
    }
    return true;
}

// HOME when it is an absolute path, otherwise the user's entry in the password database; empty
// when neither gives one.
std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    if (struct passwd* pw = getpwuid(getuid()))
        if (pw->pw_dir && pw->pw_dir[0] == '/') return pw->pw_dir;
    return std::string();
}
}  // namespace
}  // namespace win32

// Finds the folder, makes it if asked, and copies its path out. The buffer must hold MAX_PATH
// bytes.
BOOL SHGetSpecialFolderPathA(HWND, LPSTR path, int folder, BOOL create)
{
    if (!path) return FALSE;
    // Emptied first, so each failure below leaves the caller an empty string.
    path[0] = 0;
    std::string result;
    // The request to create may come as a bit inside the folder number, so it is taken out before
    // the comparison and looked at again further down.
    const int which = folder & ~CSIDL_FLAG_CREATE;
    if (which == CSIDL_APPDATA || which == CSIDL_LOCAL_APPDATA) {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        // A relative XDG_DATA_HOME is passed over, as if it were not set.
        if (xdg && xdg[0] == '/') {
            result = xdg;
        } else {
            const std::string home = win32::HomeFolder();
            if (!home.empty()) result = home + "/.local/share";
        }
    } else if (which == CSIDL_PERSONAL) {
        result = win32::HomeFolder();
    } else {
        win32::detail::Complain("special folder " + std::to_string(which) + " is not known here");
        return FALSE;
    }
    if (result.empty()) {
        win32::detail::Complain("no per-user folder: neither XDG_DATA_HOME nor a home folder is set");
        return FALSE;
    }
    while (result.size() > 1 && result.back() == '/') result.pop_back();
    // A path of MAX_PATH - 1 bytes is the longest that leaves room for the terminating zero.
    if (result.size() >= MAX_PATH) {
        win32::detail::Complain("per-user folder path is too long: " + result);
        return FALSE;
    }
    if ((create || (folder & CSIDL_FLAG_CREATE)) && !win32::MakeDirs(result)) {
        win32::detail::Complain("cannot create the per-user folder " + result + ": " + std::strerror(errno));
        return FALSE;
    }
    // Checked whether or not creation was asked for, so TRUE means that the folder exists.
    struct stat st;
    if (::stat(result.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        win32::detail::Complain("per-user folder does not exist: " + result);
        return FALSE;
    }
    std::memcpy(path, result.c_str(), result.size() + 1);
    return TRUE;
}

// Turns the environment's locale into a Windows language number. "de_AT.UTF-8" finds "de" (0x07)
// and then "de_AT" (3), giving 3 * 1024 + 7 = 0x0C07. English is the answer when nothing usable is
// set.
LANGID GetUserDefaultUILanguage()
{
    struct Lang {
        const char* code;
        WORD primary;
    };
    static const Lang LANGS[] = {
        {"zh", 0x04}, {"de", 0x07}, {"en", 0x09}, {"es", 0x0A}, {"fr", 0x0C}, {"ja", 0x11}, {"ko", 0x12},
        {"nl", 0x13}, {"pt", 0x16}, {"sv", 0x1D}, {"it", 0x10}, {"ru", 0x19}, {"pl", 0x15}, {"fi", 0x0B},
        {"da", 0x06}, {"nb", 0x14}, {"nn", 0x14}, {"no", 0x14}, {"cs", 0x05}, {"hu", 0x0E}, {"tr", 0x1F},
        {"el", 0x08}, {"ar", 0x01}, {"he", 0x0D}, {"th", 0x1E}, {"uk", 0x22}, {"ca", 0x03}, {"ro", 0x18},
    };
    struct Sub {
        const char* locale;
        WORD sub;
    };
    static const Sub SUBS[] = {{"en_GB", 2}, {"en_AU", 3}, {"en_CA", 4}, {"zh_CN", 2}, {"zh_SG", 4},
                               {"zh_HK", 3}, {"pt_PT", 2}, {"fr_BE", 2}, {"fr_CA", 3}, {"fr_CH", 4},
                               {"de_CH", 2}, {"de_AT", 3}, {"es_MX", 2}, {"nl_BE", 2}, {"nn_NO", 2}};
    const char* vars[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    // Tried in order, the first usable value deciding. Unset, empty and "C" values pass on to the
    // next variable, but a language missing from the table ends the search with English.
    for (const char* var : vars) {
        const char* value = std::getenv(var);
        if (!value || !*value) continue;
        std::string v(value);
        v = v.substr(0, v.find(':'));  // LANGUAGE may list several
        // The last test catches forms such as "C.UTF-8".
        if (v.empty() || v == "C" || v == "POSIX" || v.compare(0, 2, "C.") == 0) continue;
        const std::string code = v.substr(0, 2);
        for (const Lang& l : LANGS) {
            if (code != l.code) continue;
            WORD sub = SUBLANG_DEFAULT;
            // Compares five characters, so an encoding or modifier after the locale does not
            // matter. A region not listed keeps the default.
            for (const Sub& s : SUBS)
                if (v.compare(0, 5, s.locale) == 0) sub = s.sub;
            return MAKELANGID(l.primary, sub);
        }
        return MAKELANGID(0x09, SUBLANG_DEFAULT);  // a language we have no number for
    }
    return MAKELANGID(0x09, SUBLANG_DEFAULT);
}

LANGID GetUserDefaultLangID() { return GetUserDefaultUILanguage(); }

// ---- Message boxes and error texts ---------------------------------------------

namespace win32 {
namespace {
// Set by a test, this answers a box in place of everything else, with or without a display.
testing::MessageBoxHook& Hook()
{
    static testing::MessageBoxHook hook;
    return hook;
}

// Set by a test, this receives the box as it would be shown, with wrapped text and button labels,
// and gives the answer. It is reached only with a display.
testing::ShownBoxHook& ShownHook()
{
    static testing::ShownBoxHook hook;
    return hook;
}

// The answer when nobody can press a button; the low four bits of the type name the set of
// buttons. Neither set with a Retry button answers Retry, which could send the caller round its
// loop without end.
int Unattended(UINT type)
{
    switch (type & 0xF) {
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDCANCEL;
    default: return IDOK;
    }
}

// Characters a line of a shown box holds: some 650 pixels of the box's font.
const size_t BOX_COLUMNS = 72;

// SDL shows a box on X11 in a forked copy of the game, which would keep the
// game's stop-signal catchers (without the heartbeat that ages them: a
// second signal would never end it) and outlive a game that ended. While a
// box is shown, a fork made by the thread showing it is that copy: it gets
// the stop signals' actions from before the catchers, ends with the thread
// that waits for it, and leaves its process id where the game's catcher
// finds it, in memory both share.
struct ShownBox {
    // 0 until the box's process has stored its own id, and again once the box is over.
    std::atomic<pid_t> process{0};
    // The game quits over the box: it was told to stop, or its display
    // went away.
    std::atomic<bool> endedByQuit{false};
    // Another program destroyed the box's window, or ended the box's
    // connection to the display (xkill): the box is closed.
    std::atomic<bool> closedByItsWindow{false};
};
// Without a lock the atomic also works between two processes that map the same memory.
static_assert(std::atomic<pid_t>::is_always_lock_free, "the signal handler reads the box's process");
ShownBox* s_Box = nullptr;  // shared with the box's process
// This and the two below are ordinary memory, which the box's process sees as copied at the fork.
// They must therefore be set before SDL is asked to show the box.
std::atomic<bool> s_Showing{false};
pthread_t s_ShowingThread;
pid_t s_ShowingProcess = 0;

// Before each fork of the thread showing a box, in the game: a display
// that no longer answers the game's own connection (gone before the box, or
// under the box, whose process then ended without an answer) is the game
// quitting over the box. The game learns of the loss here, as nothing else
// reads its connection while SDL waits for the box.
void BeforeBoxProcess()
{
    // The handler runs at each fork of the program, so forks of other threads or made while no box
    // shows are passed over. The process test keeps out a fork made by the box's own process.
    if (!s_Showing.load() || getpid() != s_ShowingProcess || !pthread_equal(pthread_self(), s_ShowingThread)) return;
    // The display is asked only while no quit is known, as the answer could change nothing.
    if (!s_Box->endedByQuit.load() && !DisplayAnswers()) s_Box->endedByQuit = true;
}

void InBoxProcess()
{
    // The forking thread is the one that lives on in the copy and keeps its identity, so this
    // comparison still holds. The process id cannot be compared here, because it is already the
    // copy's.
    if (!s_Showing.load() || !pthread_equal(pthread_self(), s_ShowingThread)) return;
    // The game quits over the box: no box shows, neither in SDL's copy of
    // the game nor in SDL's next kind of box (a program it starts, which
    // would only say on the game's standard error that it found no
    // display).
    if (s_Box->endedByQuit.load() || s_Box->closedByItsWindow.load()) _exit(1);
    // From here on EndShownBox can find this process and kill it.
    s_Box->process.store(getpid());
    // The kernel kills this process when the thread that forked it ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The game may have ended before the line above took effect.
    if (getppid() != s_ShowingProcess) _exit(1);
    detail::RestoreStopSignalsInChild();
}

// Ready to see the box's process; false leaves the box without it (the
// box is still shown).
bool PrepareBoxProcess()
{
    // Runs once in the process: a fork handler cannot be taken back, and registering the pair
    // twice would run it twice at each fork.
    static const bool ready = [] {
        // Shared and anonymous, so it stays one memory after the fork, where ordinary memory would
        // become a separate copy and the game would not see what the box's process writes.
        void* shared = mmap(nullptr, sizeof(ShownBox), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (shared == MAP_FAILED) return false;
        s_Box = new (shared) ShownBox;
        return pthread_atfork(&BeforeBoxProcess, nullptr, &InBoxProcess) == 0;
    }();
    return ready;
}

// Answers a box in order of preference: the test's hook, a box on the display, and at last a line
// on standard error with an answer of its own. Text and caption are UTF-8.
int ShowBox(HWND owner, const std::string& text, const std::string& caption, UINT type)
{
    if (Hook()) return Hook()(owner, text, caption, type);
    // Closing the box without a button, or the game quitting over it, is
    // Cancel where there is one.
    const int closed = (type & 0xF) == MB_OK ? IDOK : ((type & 0xF) == MB_YESNO ? IDNO : IDCANCEL);
    if (detail::HasDisplay()) {
        std::vector<SDL_MessageBoxButtonData> buttons;
        // The first button added is the one the Return key presses, so the order below matters.
        // The labels are literals and so outlive the list.
        auto add = [&buttons](int id, const char* label) {
            SDL_MessageBoxButtonData b;
            b.flags = buttons.empty() ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0;
            b.buttonid = id;
            b.text = label;
            buttons.push_back(b);
        };
        switch (type & 0xF) {
        case MB_OKCANCEL: add(IDOK, "OK"); add(IDCANCEL, "Cancel"); break;
        case MB_ABORTRETRYIGNORE: add(IDABORT, "Abort"); add(IDRETRY, "Retry"); add(IDIGNORE, "Ignore"); break;
        case MB_YESNOCANCEL: add(IDYES, "Yes"); add(IDNO, "No"); add(IDCANCEL, "Cancel"); break;
        case MB_YESNO: add(IDYES, "Yes"); add(IDNO, "No"); break;
        case MB_RETRYCANCEL: add(IDRETRY, "Retry"); add(IDCANCEL, "Cancel"); break;
        default: add(IDOK, "OK"); break;
        }
        SDL_MessageBoxData data;
        // Fields not set below, such as the colour scheme, stay null, which leaves them to SDL.
        std::memset(&data, 0, sizeof(data));
        // The second group of four bits names the icon; any other than the two tested shows as
        // information.
        const UINT icon = type & 0xF0;
        data.flags = icon == MB_ICONHAND ? SDL_MESSAGEBOX_ERROR
                     : icon == MB_ICONEXCLAMATION ? SDL_MESSAGEBOX_WARNING
                                                  : SDL_MESSAGEBOX_INFORMATION;
        data.window = GetSDLWindow(owner);
        data.title = caption.c_str();
        // Kept in a variable because `data` holds only a pointer to it: the string must live until
        // the box is closed. The same goes for `buttons` and `caption`.
        const std::string shown = WrapMessageBoxText(text, BOX_COLUMNS);
        data.message = shown.c_str();
        data.numbuttons = static_cast<int>(buttons.size());
        data.buttons = buttons.data();
        if (ShownHook()) {
            testing::ShownBox box;
            box.caption = data.title;
            box.text = data.message;
            for (const SDL_MessageBoxButtonData& button : buttons) box.buttons.push_back(button.text);
            return ShownHook()(box);
        }
        // SDL reports no button as -1, so a box that was closed without a press keeps a value that
        // is no id.
        int pressed = -1;
        const bool watched = PrepareBoxProcess();
        if (watched) {
            // The shared memory still holds the last box's state, so it is reset first.
            s_Box->process = 0;
            s_Box->closedByItsWindow = false;
            // Over a quit already asked for, no box waits for a person.
            s_Box->endedByQuit = detail::StopSignalCaught();
            s_ShowingThread = pthread_self();
            s_ShowingProcess = getpid();
            // Set last, as the fork handlers and EndShownBox test it before they look at the rest.
            s_Showing = true;
        }
        // Blocks until the box is gone. The fork handlers run inside this call, and the flags read
        // below are what they and the box's process left.
        const bool answered = sdl::ShowMessageBox(&data, &pressed) == 0;
        // A box whose connection ended may have gone with the display:
        // only one that still answers is a box another program closed.
        const bool closedByItsWindow = watched && s_Box->closedByItsWindow.load() && DisplayAnswers();
        // When both flags are set and the display still answers, the box counts as closed by
        // another program.
        const bool endedByQuit = watched && s_Box->endedByQuit.load() && !closedByItsWindow;
        if (watched) {
            // Cleared before anything else, so that a stop signal from here on no longer looks for
            // a process to kill; the ended process's id may soon belong to another.
            s_Showing = false;
            s_Box->process = 0;
        }
        // A box the quit ended is said where a box without a display is.
        // (SDL may take a box process that ended at once for a press.)
        if (endedByQuit) {
            // Prints the text as it was given, without the line breaks put in for the box.
            std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
            return closed;
        }
        if (closedByItsWindow) return closed;
        // When SDL could not show the box at all, control goes on to the standard error line
        // below.
        if (answered) return pressed >= 0 ? pressed : closed;
    }
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    // After the display went away the game is quitting, as over a box.
    return DisplayLost() ? closed : Unattended(type);
}
}  // namespace

// Breaks lines longer than `columns` characters, at a space where there is one. With 5 columns "ab
// cdef" passes the limit at "e": the space becomes a break, "cde" counts as 3 on the new line, and
// the result is "ab", then "cdef". A `columns` of 0 leaves the text as it is.
std::string WrapMessageBoxText(const std::string& text, size_t columns)
{
    if (columns == 0) return text;
    std::string out;
    size_t lineStart = 0;  // where the line being laid out begins in `out`
    size_t chars = 0;      // its characters so far
    size_t lastSpace = std::string::npos;
    size_t charsAtSpace = 0;
    for (const char c : text) {
        out += c;
        // A break already in the text starts the count anew.
        if (c == '\n') {
            lineStart = out.size();
            chars = 0;
            lastSpace = std::string::npos;
            continue;
        }
        // UTF-8 continuation bytes add no character.
        if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;
        ++chars;
        if (c == ' ') {
            lastSpace = out.size() - 1;
            // The count includes the space itself, so subtracting it later leaves just the
            // characters after the space.
            charsAtSpace = chars;
        }
        if (chars <= columns) continue;
        // A space at the very start of the line is not used, as breaking there would leave an
        // empty line.
        if (lastSpace != std::string::npos && lastSpace > lineStart) {
            // The line ends at its last space, which the break replaces.
            out[lastSpace] = '\n';
            lineStart = lastSpace + 1;
            chars -= charsAtSpace;
        } else {
            // A word longer than the line: cut before this character.
            out.insert(out.size() - 1, 1, '\n');
            // The character just added begins the new line. It is one byte long so far, since the
            // bytes that continue a character are skipped above, so the cut does not split it.
            lineStart = out.size() - 1;
            chars = 1;
        }
        // The last space was used up or of no use, and no other follows it on the new line.
        lastSpace = std::string::npos;
    }
    return out;
}

namespace detail {
// Does something only in the box's process, recognised by its id in the shared memory; in the game
// it returns. The flag is set before the exit so that ShowBox finds it when SDL returns.
void EndBoxAsClosed()
{
    if (!s_Box || s_Box->process.load() != getpid()) return;
    s_Box->closedByItsWindow = true;
    _exit(1);
}

// Runs in the stop-signal handler, so it does nothing beyond reading lock-free atomics, setting
// one and calling kill.
void EndShownBox()
{
    if (!s_Box || !s_Showing.load()) return;
    const pid_t box = s_Box->process.load();
    // No box process has stored its id yet. Passing 0 to kill would signal the whole process
    // group, the game included.
    if (box <= 0) return;
    // Set before the kill, so that the thread woken by the process's end already sees why it
    // ended.
    s_Box->endedByQuit = true;
    kill(box, SIGKILL);
}
}  // namespace detail

namespace testing {
void SetMessageBoxHook(MessageBoxHook hook) { Hook() = hook; }
void SetShownBoxHook(ShownBoxHook hook) { ShownHook() = hook; }
}  // namespace testing
}  // namespace win32

// Converts from code page 1252. A null text is shown as empty, and a null caption becomes "Error",
// as on Windows.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    return win32::ShowBox(owner, win32::detail::CodePageToUtf8(text ? text : "", 1252),
                          win32::detail::CodePageToUtf8(caption ? caption : "Error", 1252), type);
}

// The same for UTF-16 text, read up to its terminating zero.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    return win32::ShowBox(owner, win32::detail::Utf16ToUtf8(text ? std::u16string(text) : std::u16string()),
                          win32::detail::Utf16ToUtf8(caption ? std::u16string(caption) : std::u16string(u"Error")),
                          type);
}

// Knows system messages only, in English whatever language is asked for. Returns the length
// without the zero but with the line end: code 5 gives 17 characters and 2 more, so 19. An unknown
// code gives 0.
DWORD FormatMessageA(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPSTR buffer, DWORD size, void*)
{
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer) return 0;
    struct Text {
        DWORD code;
        const char* text;
    };
    static const Text TEXTS[] = {
        {0, "The operation completed successfully."},
        {2, "The system cannot find the file specified."},
        {3, "The system cannot find the path specified."},
        {5, "Access is denied."},
        {6, "The handle is invalid."},
        {8, "Not enough memory resources are available to process this command."},
        {32, "The process cannot access the file because it is being used by another process."},
        {80, "The file exists."},
        {87, "The parameter is incorrect."},
        {112, "There is not enough space on the disk."},
        {123, "The filename, directory name, or volume label syntax is incorrect."},
        {183, "Cannot create a file when that file already exists."},
        {1400, "Invalid window handle."},
        {1407, "Cannot find window class."},
        {1410, "Class already exists."},
        {1411, "Class does not exist."},
    };
    const char* found = nullptr;
    for (const Text& t : TEXTS)
        if (t.code == messageId) found = t.text;
    if (!found) return 0;
    const std::string text = std::string(found) + "\r\n";
    const DWORD n = static_cast<DWORD>(text.size());
    // With this flag `buffer` is really the address of a pointer, which receives a new block;
    // `size` is not looked at. The caller frees the block with LocalFree, which matches the malloc
    // here.
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        char* block = static_cast<char*>(std::malloc(n + 1));
        if (!block) return 0;
        std::memcpy(block, text.c_str(), n + 1);
        *reinterpret_cast<char**>(buffer) = block;
        return n;
    }
    // The zero needs room too: a text of 19 characters is refused at a size of 19 and fits at 20.
    if (size <= n) return 0;
    std::memcpy(buffer, text.c_str(), n + 1);
    return n;
}

// ---- Machine figures ------------------------------------------------------------

namespace win32 {
namespace {
// The version reported to the game; 5.1.2600 is Windows XP.
struct Version {
    DWORD major = 5, minor = 1, build = 2600;
};
Version& ReportedVersion()
{
    static Version v;
    return v;
}
}  // namespace
// Takes effect at the next GetVersion or GetVersionExA, and lasts until ResetSystem.
void SetReportedVersion(DWORD major, DWORD minor, DWORD build)
{
    ReportedVersion().major = major;
    ReportedVersion().minor = minor;
    ReportedVersion().build = build;
}
}  // namespace win32

void GetSystemInfo(LPSYSTEM_INFO info)
{
    if (!info) return;
    // Fields that are not set below read as 0.
    std::memset(info, 0, sizeof(*info));
#if defined(__x86_64__)
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
    info->dwProcessorType = 8664;
#elif defined(__aarch64__)
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM64;
#elif defined(__i386__)
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
    info->dwProcessorType = 586;
#endif
    const long page = sysconf(_SC_PAGESIZE);
    // sysconf gives -1 when it cannot tell, and then the common 4096 stands in.
    info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
    long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    if (cpus < 1) cpus = 1;
    // The mask below has one bit for each processor, so more than 64 cannot be told.
    if (cpus > 64) cpus = 64;
    info->dwNumberOfProcessors = static_cast<DWORD>(cpus);
    // Shifting a 64-bit one by 64 is undefined, so a count of 64 takes all ones directly. 4
    // processors give (1 << 4) - 1 = 0xF.
    info->dwActiveProcessorMask = cpus >= 64 ? ~static_cast<DWORD_PTR_>(0) : ((static_cast<DWORD_PTR_>(1) << cpus) - 1);
    // The address range of a 32-bit Windows program, as fixed figures; it does not describe this
    // process.
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x10000));
    info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x7FFEFFFF));
    info->dwAllocationGranularity = 65536;
    info->wProcessorLevel = 6;
}

BOOL GetVersionExA(LPOSVERSIONINFOA info)
{
    // The caller must fill in the size beforehand. A larger one is accepted, for the extended
    // structure that begins with the same fields; its extra fields are left untouched.
    if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA)) return FALSE;
    const win32::Version& v = win32::ReportedVersion();
    info->dwMajorVersion = v.major;
    info->dwMinorVersion = v.minor;
    info->dwBuildNumber = v.build;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    // An empty string means that no service pack is installed.
    std::memset(info->szCSDVersion, 0, sizeof(info->szCSDVersion));
    return TRUE;
}

DWORD GetVersion()
{
    const win32::Version& v = win32::ReportedVersion();
    // Packs major, minor and build: 5.1.2600 becomes 0x0A280105. The build keeps 15 bits, so the
    // top bit stays 0, which marks the NT family.
    return (v.major & 0xFF) | ((v.minor & 0xFF) << 8) | ((v.build & 0x7FFF) << 16);
}

namespace {

// A figure of /proc/meminfo in bytes ("MemAvailable:   123 kB"), or -1
// when the kernel gives none.
long long MemInfoBytes(const char* name)
{
    std::FILE* file = std::fopen("/proc/meminfo", "r");
    if (!file) return -1;
    const size_t length = std::strlen(name);
    char line[256];
    long long bytes = -1;
    while (std::fgets(line, sizeof(line), file)) {
        // The colon must follow the name directly, so a longer name that begins the same does not
        // match.
        if (std::strncmp(line, name, length) != 0 || line[length] != ':') continue;
        char* end = nullptr;
        const long long kilobytes = std::strtoll(line + length + 1, &end, 10);
        // Without digits `end` stays at the start and the result remains -1. The kernel writes the
        // figure in units of 1024 bytes.
        if (end != line + length + 1 && kilobytes >= 0) bytes = kilobytes * 1024;
        break;
    }
    std::fclose(file);
    return bytes;
}

// What a user process may address: its limit when it has one, else the
// user half of the processor's address space.
ULONGLONG AddressSpace()
{
    struct rlimit limit;
    // 2 to the power of 47, or 128 TB, for a 64-bit process, and 3 GB for a 32-bit one.
    ULONGLONG space = sizeof(void*) == 8 ? 0x800000000000ull : 0xC0000000ull;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<ULONGLONG>(limit.rlim_cur) < space)
        space = static_cast<ULONGLONG>(limit.rlim_cur);
    return space;
}

// The bytes this process has mapped (the first figure of /proc/self/statm,
// in pages).
ULONGLONG MappedBytes()
{
    // A failure counts as 0 mapped bytes, and GlobalMemoryStatusEx then reports the whole address
    // space as available.
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file) return 0;
    unsigned long long pages = 0;
    const bool read = std::fscanf(file, "%llu", &pages) == 1;
    std::fclose(file);
    const long page = sysconf(_SC_PAGESIZE);
    return read ? pages * static_cast<ULONGLONG>(page > 0 ? page : 4096) : 0;
}

}  // namespace

BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX status)
{
    // The length must match exactly, and the caller sets it before the call.
    if (!status || status->dwLength != sizeof(MEMORYSTATUSEX)) return FALSE;
    struct sysinfo si;
    if (sysinfo(&si) != 0) return FALSE;
    // sysinfo counts memory in multiples of this unit; 0 is taken as single bytes.
    const ULONGLONG unit = si.mem_unit ? si.mem_unit : 1;
    status->ullTotalPhys = si.totalram * unit;
    // Available as Windows counts it: free memory and the caches the system
    // gives back on demand, which the kernel sums up as MemAvailable.
    const long long available = MemInfoBytes("MemAvailable");
    status->ullAvailPhys = available >= 0 ? static_cast<ULONGLONG>(available) : (si.freeram + si.bufferram) * unit;
    // The two figures come from different sources. Keeping the available part within the total
    // keeps the load below from going under 0 in unsigned arithmetic.
    if (status->ullAvailPhys > status->ullTotalPhys) status->ullAvailPhys = status->ullTotalPhys;
    // Windows counts memory and swap together here, so the swap is added to the physical figures.
    status->ullTotalPageFile = status->ullTotalPhys + si.totalswap * unit;
    status->ullAvailPageFile = status->ullAvailPhys + si.freeswap * unit;
    status->ullTotalVirtual = AddressSpace();
    const ULONGLONG mapped = MappedBytes();
    // The test keeps the unsigned difference from wrapping when more is mapped than the limit
    // allows.
    status->ullAvailVirtual = mapped < status->ullTotalVirtual ? status->ullTotalVirtual - mapped : 0;
    status->ullAvailExtendedVirtual = 0;
    // The percentage in use: with 2 GB available of 8 the load is 100 - 25 = 75. A total of 0
    // would divide by zero and gives 0.
    status->dwMemoryLoad = status->ullTotalPhys
                               ? static_cast<DWORD>(100 - status->ullAvailPhys * 100 / status->ullTotalPhys)
                               : 0;
    return TRUE;
}

// The older form with no way to report failure: when the figures cannot be read, the caller finds
// zeros and the length.
void GlobalMemoryStatus(LPMEMORYSTATUS status)
{
    if (!status) return;
    MEMORYSTATUSEX ex;
    ex.dwLength = sizeof(ex);
    std::memset(status, 0, sizeof(*status));
    status->dwLength = sizeof(MEMORYSTATUS);
    if (!GlobalMemoryStatusEx(&ex)) return;
    // The figures stop at 32 bits, so a machine with 8 GB reports 4 GB less one byte rather than a
    // value with its high part cut off.
    auto clamp = [](ULONGLONG v) { return static_cast<SIZE_T>(v > 0xFFFFFFFFull ? 0xFFFFFFFFull : v); };
    status->dwMemoryLoad = ex.dwMemoryLoad;
    status->dwTotalPhys = clamp(ex.ullTotalPhys);
    status->dwAvailPhys = clamp(ex.ullAvailPhys);
    status->dwTotalPageFile = clamp(ex.ullTotalPageFile);
    status->dwAvailPageFile = clamp(ex.ullAvailPageFile);
    status->dwTotalVirtual = clamp(ex.ullTotalVirtual);
    status->dwAvailVirtual = clamp(ex.ullAvailVirtual);
}

// ---- The registry ------------------------------------------------------------

namespace {

// The one key there is: the first processor's.
const char PROCESSOR_KEY[] = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
// A token that is compared and not dereferenced, so opening the key allocates nothing.
HKEY ProcessorKey() { return reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x7E570001u)); }

// The processor's model as /proc/cpuinfo names it ("model name", or
// "Processor" or "cpu model" where the processor's family says it so);
// empty when it names none.
std::string ProcessorName()
{
    std::FILE* file = std::fopen("/proc/cpuinfo", "r");
    if (!file) return std::string();
    char line[512];
    std::string name;
    // Ends at the first name that is not empty, so the later processors are not read.
    while (name.empty() && std::fgets(line, sizeof(line), file)) {
        const char* colon = std::strchr(line, ':');
        if (!colon) continue;
        std::string key(line, static_cast<size_t>(colon - line));
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
        // The case matters: the line "processor", which holds a number and comes before the name,
        // must not match "Processor".
        if (key != "model name" && key != "Processor" && key != "cpu model") continue;
        name = colon + 1;
        while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.erase(0, 1);
        while (!name.empty() && (name.back() == '\n' || name.back() == ' ' || name.back() == '\t')) name.pop_back();
    }
    std::fclose(file);
    return name;
}

}  // namespace

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, DWORD, PHKEY result)
{
    // `result` is cleared before the key is looked up, so a failed open leaves the caller a null
    // key.
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (key != HKEY_LOCAL_MACHINE || !subKey || ::strcasecmp(subKey, PROCESSOR_KEY) != 0)
        return ERROR_FILE_NOT_FOUND;
    *result = ProcessorKey();
    return ERROR_SUCCESS;
}

// Follows the registry's way of asking for a size. Without `data` it writes the size needed; with
// too small a buffer it does the same and says ERROR_MORE_DATA, leaving the buffer alone. A name
// of 20 characters needs 21 bytes, with its zero.
LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD*, DWORD* type, BYTE* data, DWORD* size)
{
    if (key != ProcessorKey()) return ERROR_INVALID_HANDLE;
    if (!valueName || ::strcasecmp(valueName, "ProcessorNameString") != 0) return ERROR_FILE_NOT_FOUND;
    const std::string name = ProcessorName();
    if (name.empty()) return ERROR_FILE_NOT_FOUND;
    if (type) *type = REG_SZ;
    const DWORD needed = static_cast<DWORD>(name.size() + 1);
    // With neither `size` nor `data` the call just asks whether the value exists. A buffer without
    // its size cannot be filled.
    if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    if (!data) {
        *size = needed;
        return ERROR_SUCCESS;
    }
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, name.c_str(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

// Opening holds nothing, so there is nothing to release and the same key may be closed more than
// once.
LSTATUS RegCloseKey(HKEY key) { return key == ProcessorKey() ? ERROR_SUCCESS : ERROR_INVALID_HANDLE; }

namespace win32 {
namespace detail {
// Returns clipboard, cursors, the message box hook and the reported version to their state at the
// start. System objects stay, since their handles are remembered in SystemObject's tables.
void ResetSystem()
{
    Clipboard& c = GetClipboard();
    // Must come before the assignment below, which would drop the handles and leave their blocks
    // allocated.
    FreeHanded();
    c = Clipboard();
    Objects& o = GetObjects();
    // The keys are gathered first because FreeImage erases from the map, which would break the
    // loop walking it.
    std::vector<uintptr_t> keys;
    for (auto& entry : o.images)
        if (!entry.second->shared) keys.push_back(entry.first);
    for (uintptr_t k : keys) FreeImage(k);
    for (auto& entry : o.images)
        if (entry.second->sdl) {
            sdl::FreeCursor(entry.second->sdl);
            // Cleared so that SDLCursorOf makes a new one when the object is next shown, instead
            // of using the freed one.
            entry.second->sdl = nullptr;
        }
    o.current = nullptr;
    o.showCount = 0;
    Hook() = nullptr;
    ReportedVersion() = Version();
}
}  // namespace detail
}  // namespace win32
