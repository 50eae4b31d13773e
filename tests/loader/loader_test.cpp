// Each media library enters the process with the first call that needs it,
// and works from there; none is there before.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "bass/bass.h"
#include "d3d8/d3d8.h"
#include "d3d8/d3dx8.h"
#include "loader_helpers.h"
#include "win32/gdi.h"
#include "win32/sdl_window.h"

namespace {

using loadertest::Mapped;
using loadertest::WithDevice;

// Appends the lowest byte first, as RIFF files store numbers, whatever the byte order of the
// machine: 16 becomes 10 00 00 00 in hex.
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// 16-bit mono PCM at 8 kHz: a short ramp.
std::vector<uint8_t> Wave()
{
    const uint32_t frames = 64;
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    // The RIFF size leaves out the eight bytes up to and including itself: 36 bytes of remaining
    // headers and 64 * 2 of samples make 164, in a file of 172.
    PutU32(out, 36 + frames * 2);
    for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<uint8_t>(c));
    // The length of the format chunk, which is the four words that follow.
    PutU32(out, 16);
    // Two 16-bit fields written as one word; the low half comes first in the file, giving 01 00 01
    // 00.
    PutU32(out, 1 | (1u << 16));  // PCM, one channel
    PutU32(out, 8000);
    // Bytes per second: 8000 frames of 2 bytes.
    PutU32(out, 16000);
    PutU32(out, 2 | (16u << 16));  // block align, bits
    for (char c : std::string("data")) out.push_back(static_cast<uint8_t>(c));
    PutU32(out, frames * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        // Ends at 63 * 256 = 16128, below the signed limit of 32767, so the ramp does not wrap to
        // negative samples.
        const uint16_t v = static_cast<uint16_t>(i * 256);
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    }
    return out;
}

// One step of the test: the libraries must be absent before `use` runs and mapped once it has
// returned.
struct FirstUse {
    const char* what;
    std::vector<const char*> libraries;
    std::function<void()> use;
};


// In the order a game meets them; each row asserts that no earlier row
// brought its libraries in.
TEST(MediaLibraries, EachIsMappedFromTheFirstCallThatNeedsItAndWorks)
{
    const std::vector<FirstUse> uses = {
        {"a system font", {"libfreetype", "libfontconfig"},
         [] {
             HFONT font = CreateFontA(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH,
                                      "DejaVu Sans");
             EXPECT_NE(font, nullptr);
             if (font) DeleteObject(font);
         }},
        {"a decoded sample", {"libsndfile"},
         [] {
             // Device 0 is BASS's silent one, so no sound hardware is needed. It stays open for
             // the tracker row, which frees it.
             ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
             const std::vector<uint8_t> wave = Wave();
             EXPECT_NE(BASS_SampleLoad(TRUE, wave.data(), 0, static_cast<DWORD>(wave.size()), 1, 0), 0u);
         }},
        {"a tracker module", {"libopenmpt"},
         [] {
             // Not a module: refused by the library, which had to be there
             // to refuse it.
             const std::vector<uint8_t> junk(64, 0x5A);
             EXPECT_EQ(BASS_MusicLoad(TRUE, junk.data(), 0, static_cast<DWORD>(junk.size()), 0, 0), 0u);
             EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
             BASS_Free();
         }},
        {"a window system", {"libSDL2"}, [] { win32::EnsureVideo(); }},
        {"a headless device", {"libOSMesa"},
         [] {
             WithDevice([](IDirect3DDevice8* device) {
                 // A call that must succeed on the device, so the row asks for a working renderer
                 // and not just a mapped library.
                 EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699u, 1.0f, 0), D3D_OK);
             });
         }},
        {"a compressed texture", {"libsquish"},
         [] {
             WithDevice([](IDirect3DDevice8* device) {
                 IDirect3DTexture8* texture = nullptr;
                 ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture), D3D_OK);
                 IDirect3DSurface8* surface = nullptr;
                 ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
                 // Sixteen opaque red pixels fill 4 x 4, exactly one DXT1 block.
                 const std::vector<uint32_t> red(16, 0xFFFF0000u);
                 const RECT rect = {0, 0, 4, 4};
                 // The 16 after the format is the source pitch in bytes: four pixels of four
                 // bytes. Storing plain pixels in a DXT1 surface is what calls for the compressor.
                 EXPECT_EQ(D3DXLoadSurfaceFromMemory(surface, nullptr, nullptr, red.data(), D3DFMT_A8R8G8B8, 16,
                                                     nullptr, &rect, D3DX_FILTER_NONE, 0),
                           D3D_OK);
                 // Read back through the decoder into plain pixels.
                 IDirect3DSurface8* plain = nullptr;
                 ASSERT_EQ(device->CreateImageSurface(4, 4, D3DFMT_A8R8G8B8, &plain), D3D_OK);
                 EXPECT_EQ(D3DXLoadSurfaceFromSurface(plain, nullptr, nullptr, surface, nullptr, nullptr,
                                                      D3DX_FILTER_NONE, 0),
                           D3D_OK);
                 D3DLOCKED_RECT locked{};
                 ASSERT_EQ(plain->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
                 // Pure red survives DXT1's 5-6-5 colours unchanged, so an exact comparison holds.
                 // With rows of four pixels, index 5 is the second pixel of the second row.
                 EXPECT_EQ(static_cast<const uint32_t*>(locked.pBits)[5], 0xFFFF0000u);
                 plain->UnlockRect();
                 plain->Release();
                 // GetSurfaceLevel handed out a reference of its own, which is given back apart
                 // from the texture's.
                 surface->Release();
                 texture->Release();
             });
         }},
    };
    for (const FirstUse& use : uses) {
        // Without this check a library linked in at program start, or brought in by an earlier
        // row, would pass unnoticed.
        for (const char* library : use.libraries) EXPECT_FALSE(Mapped(library)) << library << " before " << use.what;
        use.use();
        // Looked for after `use` has let go of its font or device, so the library must stay mapped
        // beyond the object that needed it.
        for (const char* library : use.libraries) EXPECT_TRUE(Mapped(library)) << library << " after " << use.what;
    }
}

}  // namespace
