// Texture files: every format decoded from files the test writes, the
// source-info report, size adaptation, BMP saving and surface copies.
#include <squish.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <zlib.h>

#include "d3d8/d3dx8.h"
#include "d3d8/debug_output.h"
#include "support/d3d8_device.h"

using namespace d3d8test;

namespace {

// A picture with smooth gradients (so JPEG keeps it closely) and, when
// asked, an alpha ramp.
std::vector<uint32_t> Picture(UINT w, UINT h, bool alpha) {
    // Both sizes must be at least 2, as the ramps divide by w - 1 and h - 1. In a picture 32 wide,
    // red is 0 at x = 0, 41 at x = 5 and 255 at x = 31, and alpha follows the same ramp when asked
    // for.
    std::vector<uint32_t> p(w * h);
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x) {
            const uint32_t a = alpha ? (x * 255 / (w - 1)) : 255;
            p[y * w + x] = (a << 24) | ((x * 255 / (w - 1)) << 16) | ((y * 255 / (h - 1)) << 8) | 0x80;
        }
    return p;
}

// Turns packed ARGB values into bytes in r, g, b order, with alpha added only when comp is 4.
// 0x80FF4020 becomes FF 40 20 80, or FF 40 20 with comp 3.
std::vector<uint8_t> ToRGBA(const std::vector<uint32_t>& argb, int comp) {
    std::vector<uint8_t> out;
    for (uint32_t c : argb) {
        out.push_back((c >> 16) & 255);
        out.push_back((c >> 8) & 255);
        out.push_back(c & 255);
        if (comp == 4) out.push_back(c >> 24);
    }
    return out;
}

// Callback for the stb writers, which may deliver a file in several pieces; ctx is the vector that
// collects them.
void Append(void* ctx, void* data, int size) {
    auto* v = static_cast<std::vector<uint8_t>*>(ctx);
    v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

enum Kind { PNG, JPG, TGA, BMP, DDS_ARGB, DDS_DXT1, DDS_DXT5 };

// Writes the value lowest byte first over four bytes that must already exist; the vector does not
// grow.
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = (x >> (8 * i)) & 255;
}

// Builds a DDS file with a single level: 4 bytes of signature, a header of 124 bytes, then the
// pixel data. Height goes to offset 12 and width to 16, which the test of broken files relies on
// when it overwrites them.
std::vector<uint8_t> Dds(const std::vector<uint32_t>& argb, UINT w, UINT h, D3DFORMAT format, bool cube = false) {
    std::vector<uint8_t> f(128, 0);
    std::memcpy(f.data(), "DDS ", 4);
    Put32(f, 4, 124);
    Put32(f, 8, 0x1007);
    Put32(f, 12, h);
    Put32(f, 16, w);
    Put32(f, 76, 32);
    if (format == D3DFMT_A8R8G8B8) {
        Put32(f, 80, 0x41);
        Put32(f, 88, 32);
        Put32(f, 92, 0xFF0000);
        Put32(f, 96, 0xFF00);
        Put32(f, 100, 0xFF);
        Put32(f, 104, 0xFF000000u);
    } else {
        Put32(f, 80, 0x4);
        // The D3DFMT_DXT values are their own four-character codes, so the enum value goes into
        // the header as it is.
        Put32(f, 84, format);
    }
    Put32(f, 108, 0x1000);
    if (cube) Put32(f, 112, 0x200 | 0xFC00);
    // A cube file repeats the same picture for its six faces, one after the other.
    for (int face = 0; face < (cube ? 6 : 1); ++face) {
        if (format == D3DFMT_A8R8G8B8) {
            // Lowest byte first gives b, g, r, a in the file, in line with the masks written
            // above.
            for (uint32_t c : argb)
                for (int i = 0; i < 4; ++i) f.push_back((c >> (8 * i)) & 255);
        } else {
            // Any format other than DXT1 that reaches this branch is packed as DXT5.
            const int flags = format == D3DFMT_DXT1 ? squish::kDxt1 : squish::kDxt5;
            std::vector<uint8_t> rgba = ToRGBA(argb, 4);
            // Blocks cover 4 x 4 pixels: a 32 x 16 picture has 32 blocks, 256 bytes as DXT1 and
            // 512 as DXT5.
            std::vector<uint8_t> blocks(squish::GetStorageRequirements(w, h, flags));
            squish::CompressImage(rgba.data(), w, h, blocks.data(), flags);
            f.insert(f.end(), blocks.begin(), blocks.end());
        }
    }
    return f;
}

// Encodes the picture in memory. Without alpha the stb formats get three bytes a pixel, so the
// file itself has no alpha channel and the loader should report an X8 format.
std::vector<uint8_t> Encode(Kind kind, const std::vector<uint32_t>& argb, UINT w, UINT h, bool alpha) {
    std::vector<uint8_t> file;
    const int comp = alpha ? 4 : 3;
    std::vector<uint8_t> rgba = ToRGBA(argb, comp);
    switch (kind) {
    case PNG: stbi_write_png_to_func(Append, &file, w, h, comp, rgba.data(), w * comp); break;
    // JPEG has no alpha, so three components are passed whatever the flag says. The temporary
    // buffer lives until the call has returned.
    case JPG: stbi_write_jpg_to_func(Append, &file, w, h, 3, ToRGBA(argb, 3).data(), 100); break;
    case TGA: stbi_write_tga_to_func(Append, &file, w, h, comp, rgba.data()); break;
    case BMP: stbi_write_bmp_to_func(Append, &file, w, h, comp, rgba.data()); break;
    case DDS_ARGB: return Dds(argb, w, h, D3DFMT_A8R8G8B8);
    case DDS_DXT1: return Dds(argb, w, h, D3DFMT_DXT1);
    case DDS_DXT5: return Dds(argb, w, h, D3DFMT_DXT5);
    }
    return file;
}

// One file to write and what loading it must give: the format expected both in the source info and
// in the texture, and the tolerance passed to Near.
struct FileCase {
    const char* name;
    Kind kind;
    bool alpha;
    D3DFORMAT reported;
    int tolerance;
};

// GetSurfaceLevel hands out a reference of its own, which is released here; the caller keeps the
// one to the texture.
std::vector<uint32_t> ReadLevel(IDirect3DTexture8* t) {
    IDirect3DSurface8* s = nullptr;
    t->GetSurfaceLevel(0, &s);
    std::vector<uint32_t> p;
    s->ReadARGB(p);
    s->Release();
    return p;
}

}  // namespace

class TextureFile : public DeviceTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(TextureFile, DecodesToTheWrittenPixelsAndReportsItsSourceFormat) {
    const FileCase c = GetParam();
    // Both sides are powers of two, so the default device does not resize the picture and pixels
    // can be compared one to one. They are also multiples of the 4-pixel DXT block.
    const UINT w = 32, h = 16;
    std::vector<uint32_t> picture = Picture(w, h, c.alpha);
    std::vector<uint8_t> file = Encode(c.kind, picture, w, h, c.alpha);
    ASSERT_FALSE(file.empty());
    D3DXIMAGE_INFO info{};
    IDirect3DTexture8* t = nullptr;
    // Default sizes and an unknown format leave both to the file, so the texture shows what the
    // loader chose by itself.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(dev, file.data(), static_cast<UINT>(file.size()), D3DX_DEFAULT,
                                                  D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                  D3DX_FILTER_POINT, D3DX_FILTER_NONE, 0, &info, nullptr, &t),
              D3D_OK);
    EXPECT_EQ(info.Width, w);
    EXPECT_EQ(info.Height, h);
    EXPECT_EQ(info.Format, c.reported);
    D3DSURFACE_DESC desc;
    t->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, c.reported);  // DXT data goes up compressed
    std::vector<uint32_t> got = ReadLevel(t);
    ASSERT_EQ(got.size(), picture.size());
    for (size_t i = 0; i < got.size(); ++i) {
        const uint32_t want = c.alpha ? picture[i] : (picture[i] | 0xFF000000u);
        ASSERT_TRUE(Near(got[i], want, c.tolerance))
            << std::hex << "pixel " << std::dec << i << ": " << std::hex << got[i] << " vs " << want;
    }
    // And it draws: the top-left texel lands on the top-left pixel.
    dev->SetTexture(0, t);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    Clear(0xFF000000);
    PixelQuad(0, 0, w, h, 0xFFFFFFFF);
    // Compares with the decoded texel, not the original picture, so the loss of JPEG or DXT plays
    // no part and the tolerance can be 0.
    EXPECT_TRUE(Near(Pixel(5, 3), got[3 * w + 5], 0));
    dev->SetTexture(0, nullptr);
    t->Release();
}

// Lossless formats must match exactly; JPEG may differ by 6 and the DXT formats by 24. The names
// become part of the test names, where googletest takes only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, TextureFile, ::testing::Values(
    FileCase{"png_alpha", PNG, true, D3DFMT_A8R8G8B8, 0}, FileCase{"png_opaque", PNG, false, D3DFMT_X8R8G8B8, 0},
    FileCase{"jpeg", JPG, false, D3DFMT_X8R8G8B8, 6}, FileCase{"tga_alpha", TGA, true, D3DFMT_A8R8G8B8, 0},
    FileCase{"tga_opaque", TGA, false, D3DFMT_X8R8G8B8, 0}, FileCase{"bmp", BMP, false, D3DFMT_X8R8G8B8, 0},
    FileCase{"dds_argb", DDS_ARGB, true, D3DFMT_A8R8G8B8, 0}, FileCase{"dds_dxt1", DDS_DXT1, false, D3DFMT_DXT1, 24},
    FileCase{"dds_dxt5", DDS_DXT5, true, D3DFMT_DXT5, 24}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

TEST_F(DeviceTest, BrokenFilesAreRefusedWithoutATexture) {
    std::vector<uint8_t> png = Encode(PNG, Picture(8, 8, true), 8, 8, true);
    std::vector<uint8_t> dds = Encode(DDS_DXT5, Picture(8, 8, true), 8, 8, true);
    // An empty file, half a PNG, a DDS without the last 8 of its 192 bytes, which cuts its final
    // DXT5 block in two, and the bare beginnings of a BMP and a JPEG.
    const std::vector<std::vector<uint8_t>> broken = {
        {}, std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2),
        std::vector<uint8_t>(dds.begin(), dds.end() - 8), {'B', 'M', 1, 2, 3}, {0xFF, 0xD8, 0xFF, 0xE0, 0, 0}};
    for (const auto& file : broken) {
        // The pointer starts out as a value that is not null, so the check below proves that a
        // failed load resets it.
        IDirect3DTexture8* t = reinterpret_cast<IDirect3DTexture8*>(1);
        EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileInMemory(dev, file.data(), static_cast<UINT>(file.size()), &t)));
        EXPECT_EQ(t, nullptr);
    }
    // A DDS header claiming a huge image is refused before any allocation.
    std::vector<uint8_t> huge = dds;
    // Offsets 12 and 16 hold height and width. The product of the two does not fit into 32 bits,
    // so size arithmetic in that width would wrap.
    Put32(huge, 12, 0x7FFFFFFF);
    Put32(huge, 16, 0x7FFFFFFF);
    IDirect3DTexture8* t = nullptr;
    EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileInMemory(dev, huge.data(), static_cast<UINT>(huge.size()), &t)));
}

namespace {

// The log callback carries no context pointer, so the text is gathered in a global. It only grows,
// and a test must clear it before it listens.
std::string g_Logged;
void CaptureLog(d3d8::DebugLevel, const char* text) { g_Logged += text; }

// Like Put32 but with a chosen number of bytes: 16384 in two bytes is 00 40.
void PutLe(std::vector<uint8_t>& v, size_t at, uint32_t x, int bytes) {
    for (int i = 0; i < bytes; ++i) v[at + i] = (x >> (8 * i)) & 255;
}

// A TGA header of the given image type claiming width x height 32-bit pixels.
std::vector<uint8_t> TgaHeader(uint8_t type, UINT w, UINT h) {
    std::vector<uint8_t> f(18, 0);
    // Type 2 holds plain pixels and type 10 run-length packets; the cases below use these two.
    f[2] = type;
    PutLe(f, 12, w, 2);
    PutLe(f, 14, h, 2);
    f[16] = 32;
    f[17] = 0x28;
    return f;
}

// Appends one chunk: length, type, data, checksum. The length counts the data alone, while the
// checksum covers type and data. Both are written highest byte first, and type must have four
// characters.
void PngChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    const uint32_t length = static_cast<uint32_t>(data.size());
    for (int i = 3; i >= 0; --i) png.push_back((length >> (8 * i)) & 255);
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    const uint32_t crc = crc32(0, body.data(), static_cast<uInt>(body.size()));
    for (int i = 3; i >= 0; --i) png.push_back((crc >> (8 * i)) & 255);
}

// A PNG whose header claims 16384 x 16384 RGBA pixels, with a few bytes of
// compressed zeros as its image data: 74 bytes.
std::vector<uint8_t> PngClaim() {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Width and height are 00 00 40 00 each, which is 16384 with the highest byte first; then come
    // 8 bits a channel and colour type 6, RGBA.
    std::vector<uint8_t> ihdr = {0, 0, 0x40, 0, 0, 0, 0x40, 0, 8, 6, 0, 0, 0};
    PngChunk(png, "IHDR", ihdr);
    std::vector<uint8_t> zeros(1000, 0), packed(64);
    // Goes in as the room available and comes back as the bytes used.
    uLongf packedSize = packed.size();
    compress2(packed.data(), &packedSize, zeros.data(), zeros.size(), 9);
    // The expected log line names 74 bytes: 8 of signature, 25 for IHDR, 12 for IEND, and 12
    // around the packed data, which leaves 17 for the data itself.
    packed.resize(packedSize);
    PngChunk(png, "IDAT", packed);
    PngChunk(png, "IEND", {});
    return png;
}

// A small JPEG with its frame header changed: another size, another coding.
std::vector<uint8_t> JpegWithFrame(UINT w, UINT h, uint8_t marker) {
    std::vector<uint8_t> f = Encode(JPG, Picture(8, 8, false), 8, 8, false);
    // Looks for the first FF C0, the baseline frame marker. After it come two bytes of length and
    // one of precision, so height sits at i + 5 and width at i + 7, highest byte first. The loop
    // bound keeps i + 8 inside the file.
    for (size_t i = 0; i + 9 < f.size(); ++i) {
        if (f[i] == 0xFF && f[i + 1] == 0xC0) {
            f[i + 1] = marker;
            f[i + 5] = (h >> 8) & 255;
            f[i + 6] = h & 255;
            f[i + 7] = (w >> 8) & 255;
            f[i + 8] = w & 255;
            break;
        }
    }
    return f;
}

// make is a plain function pointer, so a case may use a named function or a lambda without
// captures. The file is built only when its test runs.
struct ClaimCase {
    const char* name;
    std::vector<uint8_t> (*make)();
    const char* logged;  // the refusal's log line, or null when the file loads
};
// Lets googletest print the case by name; it must stay in the namespace of ClaimCase to be found.
void PrintTo(const ClaimCase& c, std::ostream* os) { *os << c.name; }

}  // namespace

class PictureClaim : public DeviceTest, public ::testing::WithParamInterface<ClaimCase> {};

// A file is refused, before anything is allocated for its picture, when its
// bytes cannot hold what its header claims; files that hold it just so load.
TEST_P(PictureClaim, IsRefusedWhenTheFileCannotHoldIt) {
    const std::vector<uint8_t> file = GetParam().make();
    // Text from an earlier case would otherwise satisfy the search below.
    g_Logged.clear();
    d3d8::SetDebugOutput(&CaptureLog);
    IDirect3DTexture8* t = nullptr;
    const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(dev, file.data(), static_cast<UINT>(file.size()),
                                                           D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN,
                                                           D3DPOOL_MANAGED, D3DX_FILTER_POINT, D3DX_FILTER_NONE, 0,
                                                           nullptr, nullptr, &t);
    // The callback is taken off before the checks, so both the early return and the normal end
    // leave none installed.
    d3d8::SetDebugOutput(nullptr);
    // A null text marks a file that must load. EXPECT does not stop the test, so the texture may
    // be missing when it is released.
    if (!GetParam().logged) {
        EXPECT_EQ(hr, D3D_OK) << g_Logged;
        if (t) t->Release();
        return;
    }
    EXPECT_EQ(hr, D3DXERR_INVALIDDATA);
    EXPECT_EQ(t, nullptr);
    // A search for part of the log is enough, which is why the JPEG case can leave out its file
    // size.
    EXPECT_NE(g_Logged.find(GetParam().logged), std::string::npos) << g_Logged;
}

INSTANTIATE_TEST_SUITE_P(Files, PictureClaim, ::testing::Values(
    ClaimCase{"TgaHeaderOnly", [] { return TgaHeader(2, 16384, 16384); },
              "TGA file of 18 bytes cannot hold 16384 x 16384 pixels"},
    ClaimCase{"TgaRunsTooFew", [] {
                  // 64 packets of 5 bytes after 18 header bytes make 338. Each packet stands for
                  // 128 pixels, so together they give 8192, far fewer than claimed.
                  std::vector<uint8_t> f = TgaHeader(10, 16384, 16384);
                  for (int i = 0; i < 64; ++i) f.insert(f.end(), {0xFF, 1, 2, 3, 4});
                  return f;
              },
              "TGA file of 338 bytes cannot hold 16384 x 16384 pixels"},
    ClaimCase{"TgaOneByteShort", [] {
                  std::vector<uint8_t> f = TgaHeader(2, 2, 2);
                  // 2 x 2 pixels of 4 bytes need 16 bytes after the header; one is left off.
                  f.resize(18 + 16 - 1, 0x80);
                  return f;
              },
              "TGA file of 33 bytes cannot hold 2 x 2 pixels"},
    ClaimCase{"TgaRunsJustEnough", [] {
                  // Every packet a full run of 128 pixels: the most a TGA can pack.
                  std::vector<uint8_t> f = TgaHeader(10, 256, 256);
                  // 512 packets of 128 pixels give 65536, exactly 256 x 256, so a limit only
                  // slightly too strict would refuse this file.
                  for (int i = 0; i < 512; ++i) f.insert(f.end(), {0xFF, 1, 2, 3, 4});
                  return f;
              },
              nullptr},
    ClaimCase{"PngClaim", &PngClaim, "PNG file of 74 bytes cannot hold 16384 x 16384 pixels"},
    ClaimCase{"PngOneColourLoads", [] {
                  // A million pixels of one colour pack into a very small file. This guards the
                  // other side: a high compression ratio alone must not cause a refusal.
                  return Encode(PNG, std::vector<uint32_t>(1024 * 1024, 0xFF336699u), 1024, 1024, false);
              },
              nullptr},
    ClaimCase{"BmpHeaderOnly", [] {
                  std::vector<uint8_t> f = Encode(BMP, Picture(2, 2, false), 2, 2, false);
                  // Keeps the 54 header bytes and drops the pixels; offsets 18 and 22 hold width
                  // and height.
                  f.resize(54);
                  PutLe(f, 18, 16384, 4);
                  PutLe(f, 22, 16384, 4);
                  return f;
              },
              "BMP file of 54 bytes cannot hold 16384 x 16384 pixels"},
    ClaimCase{"JpegClaim", [] { return JpegWithFrame(16384, 16384, 0xC0); }, "cannot hold 16384 x 16384 pixels"},
    ClaimCase{"JpegArithmetic", [] { return JpegWithFrame(8, 8, 0xC9); },
              "Arithmetic-coded JPEG files are not supported"}),
    [](const ::testing::TestParamInfo<ClaimCase>& info) { return std::string(info.param.name); });

TEST_F(DeviceTest, CubeDdsMakesACubeTexture) {
    // The last argument asks for a cube; 8 x 8 is the size of one face.
    std::vector<uint8_t> file = Dds(Picture(8, 8, true), 8, 8, D3DFMT_A8R8G8B8, true);
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), static_cast<UINT>(file.size()), &info), D3D_OK);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_CUBETEXTURE);
    IDirect3DCubeTexture8* cube = nullptr;
    ASSERT_EQ(D3DXCreateCubeTextureFromFileInMemory(dev, file.data(), static_cast<UINT>(file.size()), &cube), D3D_OK);
    EXPECT_TRUE(cube->IsCube());
    D3DSURFACE_DESC desc;
    cube->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 8u);
    cube->Release();
}

// Capabilities to give the device, the size of the picture, and the texture size the loader must
// choose.
struct SizeCase {
    const char* name;
    DWORD textureCaps;
    DWORD maxAspect;
    UINT w, h;
    UINT wantW, wantH;
};

class TextureSize : public DeviceTest, public ::testing::WithParamInterface<SizeCase> {
protected:
    void SetUp() override {
        // The profile has to be in place before DeviceTest::SetUp runs, so that the fixture's
        // device comes up with these capabilities.
        d3d8::CapabilityProfile p = d3d8::DefaultProfile();
        p.caps.TextureCaps = GetParam().textureCaps;
        p.caps.MaxTextureAspectRatio = GetParam().maxAspect;
        d3d8::SetProfile(p);
        DeviceTest::SetUp();
    }
};

TEST_P(TextureSize, FollowsTheCapabilities) {
    const SizeCase c = GetParam();
    std::vector<uint8_t> file = Encode(PNG, Picture(c.w, c.h, true), c.w, c.h, true);
    D3DXIMAGE_INFO info{};
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(dev, file.data(), static_cast<UINT>(file.size()), D3DX_DEFAULT,
                                                  D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                  D3DX_FILTER_POINT, D3DX_FILTER_NONE, 0, &info, nullptr, &t),
              D3D_OK);
    D3DSURFACE_DESC desc;
    t->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, c.wantW);
    EXPECT_EQ(desc.Height, c.wantH);
    EXPECT_EQ(info.Width, c.w);  // the source keeps its own size
    EXPECT_EQ(info.Height, c.h);
    t->Release();
}

// With POW2, 100 x 60 grows to 128 x 64, and a square-only device takes the larger side for both.
// In the last case 64 x 16 has a ratio of 4, above the limit of 1, so the height is raised to 64.
// An aspect value of 0 sets no limit.
INSTANTIATE_TEST_SUITE_P(Caps, TextureSize, ::testing::Values(
    SizeCase{"any_size", 0, 0, 100, 60, 100, 60},
    SizeCase{"pow2", D3DPTEXTURECAPS_POW2, 0, 100, 60, 128, 64},
    SizeCase{"square", D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY, 0, 100, 60, 128, 128},
    SizeCase{"aspect_one", D3DPTEXTURECAPS_POW2, 1, 64, 16, 64, 64}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

TEST_F(DeviceTest, BmpSavedFromASurfaceLoadsBackTheSame) {
    IDirect3DSurface8* s = nullptr;
    // The width of 13 is odd on purpose for row handling: in a 24-bit BMP a row takes 39 bytes and
    // has to be padded to 40.
    ASSERT_EQ(dev->CreateImageSurface(13, 7, D3DFMT_A8R8G8B8, &s), D3D_OK);
    std::vector<uint32_t> picture = Picture(13, 7, false);
    ASSERT_TRUE(s->WriteARGB(picture));
    ASSERT_EQ(D3DXSaveSurfaceToFileA("shot.bmp", D3DXIFF_BMP, s, nullptr, nullptr), D3D_OK);
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(dev, "shot.bmp", &t), D3D_OK);
    D3DSURFACE_DESC desc;
    t->GetLevelDesc(0, &desc);
    ASSERT_EQ(desc.Width, 16u);  // the default device wants powers of two
    IDirect3DSurface8* level = nullptr;
    t->GetSurfaceLevel(0, &level);
    IDirect3DSurface8* back = nullptr;
    ASSERT_EQ(dev->CreateImageSurface(13, 7, D3DFMT_A8R8G8B8, &back), D3D_OK);
    std::vector<uint8_t> bytes;
    {
        // The inner block closes the stream, so the file is no longer open when it is removed at
        // the end.
        std::ifstream in("shot.bmp", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    IDirect3DTexture8* exact = nullptr;
    // Asking for 13 x 7 without a filter keeps the picture unscaled; the first load was free to
    // stretch it to the larger texture, so its pixels cannot be compared.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(dev, bytes.data(), static_cast<UINT>(bytes.size()), 13, 7, 1, 0,
                                                  D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                  D3DX_FILTER_NONE, 0, nullptr, nullptr, &exact),
              D3D_OK);
    std::vector<uint32_t> got = ReadLevel(exact);
    // The texture behind it is still 16 wide, with the picture in its top-left corner. Rows
    // therefore start every 16 values in got but every 13 in picture.
    for (UINT y = 0; y < 7; ++y)
        for (UINT x = 0; x < 13; ++x) ASSERT_EQ(got[y * 16 + x], picture[y * 13 + x]) << x << "," << y;
    exact->Release();
    back->Release();
    level->Release();
    t->Release();
    s->Release();
    std::remove("shot.bmp");
}

TEST_F(DeviceTest, HalfSizeCopyOfTheBackBufferAveragesBoxes) {
    Clear(0xFF000000);
    PixelQuad(0, 0, 1, 1, 0xFFFFFFFF);  // one white pixel in the top-left 2x2 box
    PixelQuad(2, 0, 4, 2, 0xFF804020);
    IDirect3DSurface8* bb = nullptr;
    dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb);
    IDirect3DSurface8* half = nullptr;
    ASSERT_EQ(dev->CreateImageSurface(width / 2, height / 2, D3DFMT_A8R8G8B8, &half), D3D_OK);
    // The final 0 means no colour key.
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(half, nullptr, nullptr, bb, nullptr, nullptr, D3DX_FILTER_BOX, 0), D3D_OK);
    std::vector<uint32_t> p;
    half->ReadARGB(p);
    // One white and three black pixels average to 255 / 4 = 63.75, which rounds to 0x40; alpha is
    // 255 in the four of them.
    EXPECT_TRUE(Near(p[0], 0xFF404040u, 1)) << std::hex << p[0];
    // The second box lies wholly within the coloured quad, so its average is exact.
    EXPECT_EQ(p[1], 0xFF804020u);
    // A colour key turns the matching colour transparent.
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(half, nullptr, nullptr, bb, nullptr, nullptr, D3DX_FILTER_BOX, 0xFF804020),
              D3D_OK);
    half->ReadARGB(p);
    // The whole value becomes 0, colour as well as alpha.
    EXPECT_EQ(p[1], 0u);
    half->Release();
    bb->Release();
}

TEST_F(DeviceTest, SurfaceCopiesConvertFormats) {
    IDirect3DSurface8* src = nullptr;
    IDirect3DSurface8* dst = nullptr;
    ASSERT_EQ(dev->CreateImageSurface(8, 8, D3DFMT_A8R8G8B8, &src), D3D_OK);
    ASSERT_EQ(dev->CreateImageSurface(8, 8, D3DFMT_R5G6B5, &dst), D3D_OK);
    src->WriteARGB(std::vector<uint32_t>(64, 0xFFFF8000u));
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(dst, nullptr, nullptr, src, nullptr, nullptr, D3DX_FILTER_NONE, 0), D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(dst->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Red 255 becomes 31 of 31, green 0x80 becomes 32 of 63 and blue stays 0, so the stored value
    // is 0xFC00.
    EXPECT_EQ(*static_cast<uint16_t*>(lr.pBits), (31 << 11) | (32 << 5));
    dst->UnlockRect();
    dst->Release();
    src->Release();
}

TEST(ErrorText, NamesResultCodes) {
    EXPECT_STREQ(DXGetErrorString8A(D3DERR_DEVICELOST), "D3DERR_DEVICELOST");
    EXPECT_STREQ(DXGetErrorString8A(D3DERR_INVALIDCALL), "D3DERR_INVALIDCALL");
    // D3D_OK and S_OK are the same number, so only one name can come back.
    EXPECT_STREQ(DXGetErrorString8A(D3D_OK), "S_OK");
    // An unknown code gives null, not a placeholder text, so a caller must check before printing
    // it.
    EXPECT_EQ(DXGetErrorString8A(static_cast<HRESULT>(0x12345678)), nullptr);
}
