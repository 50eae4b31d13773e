// Writes each fuzzer's seed corpus with the engine's own writers (and, for
// the movie formats the engine only reads, the writers its tests build files
// with), so the seeds follow the formats as the engine writes them today.
//   make_seeds <output folder>   (one subfolder per fuzzer)
#include <squish.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#include <zlib.h>

#include "support/sound_files.h"
#include "support/avi_writer.h"
#include "bones/biped_anim_manager.h"
#include "support/bcol_writer.h"
#include "num/crc32.h"
#include "support/swf_writer.h"
#include "ui/sprite_set.h"
#include "util/file_io.h"
#include "util/log.h"
#include "vfs/archive.h"

namespace {
// Builds small, well-formed and deliberately odd input files in memory or through the engine's own
// savers, and drops them in one subfolder per fuzzer. main stores the output folder in g_Root and
// then runs the seed functions one after another; each asks Folder for its subfolder, so g_Root
// has to be set before the first of them. Finished bytes go to disk through WriteBytes or
// WriteFile, while archives, animation packs and sprite caches are saved straight to a path by the
// engine's classes. The input is fixed in the code or read from the source tree, with no random or
// clock value.
std::string g_Root;
typedef std::vector<uint8_t> Bytes;

// Makes both levels on each call and ignores the results, so a folder that already exists is no
// obstacle. Only the last part of g_Root can be created here; its parent must already exist.
std::string Folder(const std::string& name)
{
    const std::string path = g_Root + "/" + name;
    ::mkdir(g_Root.c_str(), 0777);
    ::mkdir(path.c_str(), 0777);
    return path;
}

// Writes by length, not up to a terminator, so zero bytes inside the string reach the file. An
// existing file is replaced, and a path that cannot be opened is passed over.
void WriteFile(const std::string& path, const std::string& bytes)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// Gives an empty string when the file cannot be opened, which LuaSeeds takes as the sign to skip
// it. Binary mode keeps line ends as they are.
std::string ReadSource(const std::string& relative)
{
    std::ifstream in(std::string(TARVIK_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The inputs are written to the current directory under the same relative names that AddFile gets,
// and are removed only after the last SaveArchive. Keep that order, whichever of the two calls
// reads the files.
void ArchiveSeeds()
{
    const std::string dir = Folder("archive");
    WriteFile("seed_text.txt", std::string(2000, 'a') + "tail");
    // The literal holds no zero byte, so its conversion to a string keeps all nine bytes. A zero
    // added in the middle would cut it there.
    WriteFile("seed_noise.bin", "\x01\x7f\x33\xc4\x90\x12\xee\x08\x5a");
    // An entry of length zero, an edge case for both the table and the data region.
    WriteFile("seed_empty.dat", "");
    vfs::Archive archive;
    archive.AddFile("seed_text.txt");
    archive.AddFile("seed_noise.bin");
    archive.AddFile("seed_empty.dat");
    archive.SaveArchive(dir + "/three.pak");
    vfs::Archive single;
    single.AddFile("seed_noise.bin");
    single.SaveArchive(dir + "/one.pak");
    // Entries above the 16 KB that stay cached after a read, one packed and
    // one stored, make a seed past libFuzzer's default 4096-byte inputs.
    std::string ramp, noise;
    // The values wrap at 256 and repeat every 256 bytes (0, 7, 14 and so on), so the 20,000 bytes
    // pack very well.
    for (int i = 0; i < 20000; ++i) ramp += static_cast<char>(i * 7);
    // A linear congruential generator with a fixed start, so the noise is the same on each run.
    // The top byte is used because the low bits of such a generator repeat after a short cycle.
    // Its 17,000 bytes stay above 16 KB (16,384).
    uint32_t x = 12345;
    for (int i = 0; i < 17000; ++i) {
        x = x * 1103515245u + 12345u;
        noise += static_cast<char>(x >> 24);
    }
    ::mkdir("ui", 0777);
    WriteFile("ui/seed_ramp.raw", ramp);
    WriteFile("ui/seed_big.bin", noise);
    vfs::Archive big;
    big.AddFile("ui/seed_ramp.raw");
    big.AddFile("ui/seed_big.bin");
    big.SaveArchive(dir + "/big.pak");
    std::remove("ui/seed_ramp.raw");
    std::remove("ui/seed_big.bin");
    // Works only on an empty folder, so it follows the removal of the two files; a "ui" folder
    // that holds anything else stays.
    std::remove("ui");
    std::remove("seed_text.txt");
    std::remove("seed_noise.bin");
    std::remove("seed_empty.dat");

    // The same archives in the fuzzer's table mode: "T", the data region's
    // length, the data region and the table inflated.
    for (const char* name : {"three", "one", "big"}) {
        // Reads the saved archive back from disk, so the table seeds hold the very data region
        // that SaveArchive wrote. An archive that is absent reads as empty and is skipped by the
        // size check.
        std::ifstream in(dir + "/" + name + ".pak", std::ios::binary);
        const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The data region starts after a 36-byte header; the check also keeps the word reads at
        // 12, 16 and 20 in range.
        if (file.size() < 36) continue;
        auto word = [&](size_t at) {
            // Little-endian: the bytes 10 27 00 00 (hex) give 10,000. The last byte is made
            // unsigned before its shift, since a value of 128 or more would otherwise run into the
            // sign bit of an int.
            return static_cast<uint32_t>(file[at] | (file[at + 1] << 8) | (file[at + 2] << 16) |
                                         (static_cast<uint32_t>(file[at + 3]) << 24));
        };
        // Where the table starts, its packed length and its inflated length; the last one sizes
        // the buffer for uncompress.
        const uint32_t tocOffset = word(12), tocStored = word(16), tocSize = word(20);
        Bytes toc(tocSize);
        uLongf length = tocSize;
        // zlib reads length as the room in toc and sets it to the bytes written. A table that does
        // not inflate gives no seed, but the loop goes on with the next archive.
        if (uncompress(toc.data(), &length, file.data() + tocOffset, tocStored) != Z_OK) continue;
        const uint32_t region = tocOffset - 36;
        // The seed has two bytes for the region's length, so a region over 65,535 bytes cannot be
        // described and is left out.
        if (region > 0xFFFF) continue;
        // Low byte first: a region of 17,200 bytes (0x4330) is written as 0x30, 0x43.
        Bytes seed{'T', static_cast<uint8_t>(region), static_cast<uint8_t>(region >> 8)};
        seed.insert(seed.end(), file.begin() + 36, file.begin() + tocOffset);
        seed.insert(seed.end(), toc.begin(), toc.end());
        WriteBytes(dir + "/table_" + name, seed);
    }
}

// A name, then the folder and extension of a listing, one a line.
void PathSeeds()
{
    // The cases mix slash styles, upper case, a drive letter, a leading slash and dot parts.
    // "/data/one.txt" and "one" have no line break at all, so folder and extension are absent,
    // while the third ends in an empty extension and the last has both empty.
    const std::string dir = Folder("vfs_path");
    const char* seeds[] = {"data/one.txt\ndata\ntxt", "DATA\\two.lua\ndata\nLUA", "data/sub/three.dat\ndata/sub\n",
                           "c:\\game\\data\\one.txt\nsub\ndat", "/data/one.txt", "one", ".\\data\\..\\x.y.z\n\n"};
    int n = 0;
    for (const char* seed : seeds) WriteFile(dir + "/path" + std::to_string(n++), seed);
}

// Lua text in the kit's language, and the engine's own data files.
const char* const LUA_SNIPPETS[] = {
    "local t = {}\nfor i = 1, 10 do\n  if i % 2 == 0 then continue end\n  t[#t + 1] = i << 2 | 1\nend\nreturn t\n",
    "Settings = { name = \"hero\", pos = { 10, 20 }, size = { 1, 2, 3 }, color = { 1, 0.5, 0.25, 1 },\n"
    "  flags = 0xFF336699 & 0xFFFF ^^ 3, shift = 1 >> 1, on = true, count = 7 }\n",
    "local a, b = 5, 3\nx = (a & b) | (a ^^ b) << 1 >> 2\nwhile a > 0 do a = a - 1 if a == 2 then continue end end\n",
    "Items = { { name = 'a', [1] = 2 }, { pos = { 1.5, -2 } }, [\"x\"] = { y = { 1, 2, 3, 4 } } }\n"
    "--[==[ long\ncomment ]==] s = [[text\n]] .. 'q\\'' .. \"\\z  \\x41\"\n",
    "repeat local k = 1 continue until true\n::label:: goto done ::done::\nreturn ... \n",
};

// main calls this for "translate" and "script", so both fuzzers start from the same texts.
void LuaSeeds(const std::string& name)
{
    const std::string dir = Folder(name);
    int n = 0;
    for (const char* text : LUA_SNIPPETS) WriteFile(dir + "/snippet" + std::to_string(n++) + ".lua", text);
    for (const char* file : {"examples/anims/anim/Jump.sbp", "examples/anims/anim/walk.sbp",
                             "examples/anims/bganim/lamp.sbp", "examples/anims/anims.lua"}) {
        const std::string text = ReadSource(file);
        // Keeps what follows the last slash: "examples/anims/anim/Jump.sbp" becomes "Jump.sbp".
        // With no slash, npos + 1 wraps to 0 and the whole name is kept.
        const std::string title = std::string(file).substr(std::string(file).find_last_of('/') + 1);
        if (!text.empty()) WriteFile(dir + "/" + title, text);
    }
}

// Builds bones of unequal length: bone b gets frames - b keys, so walk (3 bones, 4 frames) has 4,
// 3 and 2 keys. When the difference is zero or less the bone has no keys, which is how "still"
// gets one empty bone. The caller owns the result.
std::unique_ptr<bones::BipedAnimation> MakeAnimation(const std::string& name, int bones, int frames)
{
    std::unique_ptr<bones::BipedAnimation> pAnimation(new bones::BipedAnimation());
    pAnimation->m_Name = name;
    pAnimation->m_File = "anim/" + name + ".sbp";
    for (int b = 0; b < bones; ++b) {
        bones::BipedBone bone;
        bone.m_Name = "bone" + std::to_string(b);
        bone.m_NameHash = num::HashString(bone.m_Name, true);
        // The first bone has no image name; later ones get "img1", "img2" and so on, so both cases
        // are written.
        bone.m_Image = b ? "img" + std::to_string(b) : "";
        bone.m_Height = 1.5f * b;
        bone.m_SortLeft = static_cast<int16_t>(b);
        bone.m_SortRight = static_cast<int16_t>(-b);
        for (int k = 0; k < frames - b; ++k) {
            // Values rise with k, and one is negative to exercise the sign: k = 2 gives {60, 40,
            // -40, 0, 0}.
            bones::BoneFrame key = {static_cast<int16_t>(30 * k), static_cast<int16_t>(k * 20),
                                    static_cast<int16_t>(-k * 20), static_cast<uint8_t>(k & 1), 0};
            bone.m_Frames.push_back(key);
            pAnimation->ExtendBounds(key);
        }
        // Runs once the bone has all its keys and before push_back, which stores a copy; changes
        // made to bone after that would be lost.
        pAnimation->AccountBone(bone);
        pAnimation->m_Bones.push_back(bone);
    }
    return pAnimation;
}

// Binary animations and a pack of them, from the writer the converter uses.
void AnimationSeeds()
{
    const std::string bpp = Folder("bpp");
    const std::string pak = Folder("anim_pak");
    bones::BipedAnimManager manager;
    manager.AddAnimation(MakeAnimation("walk", 3, 4));
    manager.AddAnimation(MakeAnimation("jump", 2, 6));
    manager.AddAnimation(MakeAnimation("still", 1, 0));
    // Each animation gets a memory file of its own, so no .bpp seed carries bytes of the one
    // before. A failed open or a negative result from WriteBinary skips that animation only.
    for (const auto& entry : manager.GetSet()) {
        util::MemoryFile memory;
        if (!memory.Open("Memfile", util::FILE_WRITE | util::FILE_BINARY)) continue;
        if (manager.WriteBinary(entry.second.get(), &memory) < 0) continue;
        // Copies the bytes out while memory is still alive; it ends with this pass of the loop.
        WriteBytes(bpp + "/" + entry.second->m_Name + ".bpp", Bytes(memory.GetData(), memory.GetData() + memory.GetSize()));
    }
    manager.SavePak(pak + "/mega.pak");
    bones::BipedAnimManager one;
    one.AddAnimation(MakeAnimation("single", 2, 2));
    one.SavePak(pak + "/single.pak");
}

// Texture files: the encoders the texture tests use, and DDS files built to
// the header the loader reads.
std::vector<uint32_t> Picture(int w, int h)
{
    // Alpha and red rise from 0 to 255 along x, green along y, and blue stays 0x80: in an 8-wide
    // picture x = 7, y = 0 gives 0xFFFF0080. Both sizes must be at least 2, because the ramps
    // divide by w - 1 and h - 1.
    std::vector<uint32_t> p(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[y * w + x] = (uint32_t(x * 255 / (w - 1)) << 24) | (uint32_t(x * 255 / (w - 1)) << 16) |
                           (uint32_t(y * 255 / (h - 1)) << 8) | 0x80;
    return p;
}

// Reorders packed ARGB numbers into bytes: 0xFF804020 becomes 80 40 20 FF with comp 4, and loses
// the FF with comp 3.
Bytes ToRGBA(const std::vector<uint32_t>& argb, int comp)
{
    Bytes out;
    for (uint32_t c : argb) {
        out.push_back((c >> 16) & 255);
        out.push_back((c >> 8) & 255);
        out.push_back(c & 255);
        if (comp == 4) out.push_back(c >> 24);
    }
    return out;
}

// The callback the stb writers call with ctx set to the target Bytes. They may deliver one image
// in several pieces, so it must add to the end and never replace.
void Append(void* ctx, void* data, int size)
{
    Bytes* v = static_cast<Bytes*>(ctx);
    v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// Overwrites four bytes, low byte first, without growing v; at + 4 must not pass its end.
void Put32(Bytes& v, size_t at, uint32_t x)
{
    for (int i = 0; i < 4; ++i) v[at + i] = (x >> (8 * i)) & 255;
}

// Selects the pixel format block in Dds and, through it, whether the pixels are stored plain or as
// squish blocks.
enum DdsKind { DDS_ARGB, DDS_RGB565, DDS_L8, DDS_DXT1, DDS_DXT3, DDS_DXT5 };

// Fills the 128-byte header, then appends the pixels face by face, each face with its whole mip
// chain. For example an 8 x 4 DXT3 with 3 mips adds 32, 16 and 16 bytes, 192 in all.
Bytes Dds(int w, int h, DdsKind kind, int mips, bool cube)
{
    // Four bytes of magic and a 124-byte header. Fields not set below stay zero.
    Bytes f(128, 0);
    std::memcpy(f.data(), "DDS ", 4);
    Put32(f, 4, 124);
    // The flags say which header fields count: caps, height, width and pixel format, plus the mip
    // count when there is more than one level.
    Put32(f, 8, 0x1007 | (mips > 1 ? 0x20000 : 0));
    // The format puts height before width.
    Put32(f, 12, h);
    Put32(f, 16, w);
    Put32(f, 28, mips);
    // The pixel format block starts at 76 and states its own size, 32; the switch fills in the
    // rest of it.
    Put32(f, 76, 32);
    int bytesPerPixel = 0;
    int flags = 0;
    switch (kind) {
    case DDS_ARGB:
        // Flags for RGB with alpha, 32 bits a pixel, then the red, green, blue and alpha masks.
        Put32(f, 80, 0x41), Put32(f, 88, 32), Put32(f, 92, 0xFF0000), Put32(f, 96, 0xFF00), Put32(f, 100, 0xFF);
        Put32(f, 104, 0xFF000000u);
        bytesPerPixel = 4;
        break;
    case DDS_RGB565:
        // The masks take 5, 6 and 5 bits, and no alpha mask is set.
        Put32(f, 80, 0x40), Put32(f, 88, 16), Put32(f, 92, 0xF800), Put32(f, 96, 0x7E0), Put32(f, 100, 0x1F);
        bytesPerPixel = 2;
        break;
    case DDS_L8:
        Put32(f, 80, 0x20000), Put32(f, 88, 8);
        bytesPerPixel = 1;
        break;
    // The block formats are named by a four-character code instead of masks. They leave
    // bytesPerPixel at 0, which sends the pixel loop below to squish.
    case DDS_DXT1: Put32(f, 80, 0x4), std::memcpy(&f[84], "DXT1", 4), flags = squish::kDxt1; break;
    case DDS_DXT3: Put32(f, 80, 0x4), std::memcpy(&f[84], "DXT3", 4), flags = squish::kDxt3; break;
    case DDS_DXT5: Put32(f, 80, 0x4), std::memcpy(&f[84], "DXT5", 4), flags = squish::kDxt5; break;
    }
    // The texture bit is required; the mip and complex bits join it for a chain.
    Put32(f, 108, 0x1000 | (mips > 1 ? 0x400008 : 0));
    // Marks a cube map with all six faces present, to match the six passes of the face loop.
    if (cube) Put32(f, 112, 0x200 | 0xFC00);
    for (int face = 0; face < (cube ? 6 : 1); ++face) {
        // Sizes halve but stop at 1, so 8 x 8 with 4 mips gives 8, 4, 2 and 1.
        for (int l = 0, lw = w, lh = h; l < mips; ++l, lw = std::max(1, lw / 2), lh = std::max(1, lh / 2)) {
            // Picture cannot make a side of 1, so small levels use a picture of at least 2 x 2 and
            // the loop takes just its first lw * lh pixels.
            const std::vector<uint32_t> argb = Picture(std::max(lw, 2), std::max(lh, 2));
            if (bytesPerPixel) {
                // Copies the low bytes of each ARGB number with no colour conversion: four give B,
                // G, R, A, while DDS_RGB565 takes the blue and green bytes as its 16-bit pattern
                // and DDS_L8 takes blue alone.
                for (int i = 0; i < lw * lh; ++i)
                    for (int b = 0; b < bytesPerPixel; ++b) f.push_back((argb[i] >> (8 * b)) & 255);
            } else {
                Bytes rgba = ToRGBA(Picture(std::max(lw, 4), std::max(lh, 4)), 4);
                // squish counts in whole 4 x 4 blocks, so even a 2 x 1 level of DXT3 needs a full
                // 16 bytes.
                Bytes blocks(squish::GetStorageRequirements(lw, lh, flags));
                squish::CompressImage(rgba.data(), lw, lh, blocks.data(), flags);
                f.insert(f.end(), blocks.begin(), blocks.end());
            }
        }
    }
    return f;
}

void TextureSeeds()
{
    const std::string dds = Folder("dds");
    WriteBytes(dds + "/argb.dds", Dds(8, 4, DDS_ARGB, 1, false));
    WriteBytes(dds + "/rgb565_mips.dds", Dds(8, 8, DDS_RGB565, 4, false));
    WriteBytes(dds + "/l8.dds", Dds(4, 4, DDS_L8, 1, false));
    WriteBytes(dds + "/dxt1.dds", Dds(8, 8, DDS_DXT1, 1, false));
    WriteBytes(dds + "/dxt3_mips.dds", Dds(8, 4, DDS_DXT3, 3, false));
    WriteBytes(dds + "/dxt5_cube.dds", Dds(4, 4, DDS_DXT5, 1, true));
    // Six faces of a 2 x 2 and a 1 x 1 level, 20 bytes each, make 120 bytes after the header.
    WriteBytes(dds + "/argb_cube.dds", Dds(2, 2, DDS_ARGB, 2, true));

    const std::string image = Folder("image");
    const int w = 12, h = 6;
    const std::vector<uint32_t> argb = Picture(w, h);
    for (int comp : {3, 4}) {
        const Bytes rgba = ToRGBA(argb, comp);
        // Keeps the pass with alpha from overwriting the files of the first pass.
        const std::string suffix = comp == 4 ? "_alpha" : "";
        Bytes png, tga, bmp;
        // PNG alone takes the row length in bytes, 36 for three components and 48 for four; the
        // other writers expect tightly packed rows.
        stbi_write_png_to_func(Append, &png, w, h, comp, rgba.data(), w * comp);
        stbi_write_tga_to_func(Append, &tga, w, h, comp, rgba.data());
        stbi_write_bmp_to_func(Append, &bmp, w, h, comp, rgba.data());
        WriteBytes(image + "/picture" + suffix + ".png", png);
        WriteBytes(image + "/picture" + suffix + ".tga", tga);
        WriteBytes(image + "/picture" + suffix + ".bmp", bmp);
    }
    Bytes jpg;
    // JPEG holds no alpha, so three components are passed. The temporary from ToRGBA lives until
    // the call returns, which keeps its data() pointer valid.
    stbi_write_jpg_to_func(Append, &jpg, w, h, 3, ToRGBA(argb, 3).data(), 90);
    WriteBytes(image + "/picture.jpg", jpg);
    WriteBytes(image + "/flat.jpg", swftest::EncodeJpeg(8, 8, swftest::Color{10, 200, 30, 255}));
}

void MovieSeeds()
{
    const std::string avi = Folder("avi");
    int n = 0;
    for (int bits : {8, 24, 32}) {
        avitest::AviSpec spec;
        spec.bits = bits;
        spec.frames = 2;
        // Spreads the variants over the three depths: 8 bits gets the absolute index, 24 and 32
        // the relative one, and only 24 carries audio. The MJPEG file below covers the case of no
        // index.
        spec.index = bits == 8 ? avitest::Index::ABSOLUTE : avitest::Index::RELATIVE;
        spec.withAudio = bits == 24;
        WriteBytes(avi + "/raw" + std::to_string(n++) + ".avi", avitest::MakeAvi(spec));
    }
    avitest::AviSpec mjpeg;
    mjpeg.mjpeg = true;
    mjpeg.frames = 2;
    mjpeg.index = avitest::Index::NONE;
    WriteBytes(avi + "/mjpeg.avi", avitest::MakeAvi(mjpeg));

    const std::string swf = Folder("swf");
    const swftest::Color red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
    // The last argument, 3, equals the number of show_frame calls made on this movie; keep the two
    // in step when adding frames.
    swftest::Movie movie(50, 50, 10, 3);
    movie.background(red);
    // The colour list must hold width times height entries: 6 for 3 x 2 here, 4 for 2 x 2 in the
    // next call.
    movie.lossless(5, 3, 2, std::vector<swftest::Color>(6, green), false);
    movie.lossless(6, 2, 2, std::vector<swftest::Color>(4, swftest::Color{10, 10, 10, 128}), true);
    movie.jpeg2(7, swftest::EncodeJpeg(4, 4, blue));
    movie.rect_shape(1, 0, 0, 300, 300, red, -1, false, 20, blue);
    // Refers to bitmap 5, which is why the lossless call comes first.
    movie.rect_shape(2, 0, 0, 300, 300, red, 5, false);
    movie.circle_shape(3, 200, 200, 150, green);
    movie.define_sound(9, 3, 1, true, false, 4, {1, 2, 3, 4, 5, 6, 7, 8});
    movie.place(1, 1, 0, 0, 3);
    movie.place(2, 2, 10, 10);
    movie.place(3, 3, 20, 20);
    movie.show_frame();
    movie.start_sound(9, false, 2);
    movie.fscommand2("a", "b");
    // Moves and removes what the first frame placed at 2 and 3, so the second frame changes
    // existing objects instead of adding new ones.
    movie.move(2, 40, 40);
    movie.remove(3);
    movie.show_frame();
    movie.fscommand("c", "d");
    movie.stop_action();
    movie.show_frame();
    movie.end();
    // One movie is built twice, so the two seeds differ in compression and not in content.
    WriteBytes(swf + "/shapes.swf", movie.build(false));
    WriteBytes(swf + "/shapes_compressed.swf", movie.build(true));

    swftest::Movie bitmaps(20, 20, 12, 1);
    // Six pixel entries, each an index into the two-colour palette.
    bitmaps.lossless_palette(5, 3, 2, {red, green}, {1, 0, 1, 0, 1, 1});
    bitmaps.jpeg3(6, swftest::EncodeJpeg(3, 2, green), std::vector<uint8_t>(6, 77));
    std::vector<uint8_t> tables, picture;
    // Splits one JPEG into its shared tables and its picture data; each part goes into the movie
    // by its own call, tables first, and shape 1 then uses the result as bitmap 8.
    swftest::EncodeJpegSplit(3, 2, blue, tables, picture);
    bitmaps.jpeg_tables(tables);
    bitmaps.bits(8, picture);
    // Passes PNG data through the call used elsewhere for JPEG, so a reader has to tell the two
    // apart by content.
    bitmaps.jpeg2(9, swftest::EncodePng(3, 2, std::vector<swftest::Color>(6, swftest::Color{200, 100, 50, 77})));
    bitmaps.rect_shape(1, 0, 0, 200, 200, red, 8, true);
    bitmaps.place(1, 1, 0, 0);
    bitmaps.show_frame();
    bitmaps.end();
    WriteBytes(swf + "/bitmaps.swf", bitmaps.build(false));

    // A clip that places itself three times: the nesting limit alone would
    // let it ask for 3^16 instances; the movie's budget stops it.
    swftest::Movie self(0, 0, 0, 0);
    // Places character 1, and nested.sprite below gives this same clip the id 1, which closes the
    // loop.
    for (int depth = 1; depth <= 3; ++depth) self.place(depth, 1, 0, 0);
    self.show_frame();
    swftest::Movie nested(10, 10, 10, 1);
    nested.sprite(1, 1, self);
    nested.place(1, 1, 0, 0);
    nested.show_frame();
    nested.end();
    WriteBytes(swf + "/self_placing.swf", nested.build(false));
}

// Cache files written by the sprite set itself: one of each kind of record
// (a vertical strip, a mirrored clipped sprite, a forced one) and an empty set.
void SpriteCacheSeeds()
{
    const std::string dir = Folder("sprite_cache");
    struct Record {
        const char* name;
        const char* file;
        int32_t frames, rate, clipX;
        uint32_t flags;
    };
    const Record records[] = {{"Tall", "img/tall.png", 4, 10, 0, ui::SpriteInstance::SF_VERTICAL},
                              {"Clipped", "img/wide.png", 1, 0, 16, ui::SpriteInstance::SF_FLIP_U},
                              {"Forced", "img/forced.png", 3, 12, 0, ui::SpriteInstance::SF_FORCE}};
    ui::SpriteSet set;
    // Saved before the first AddElement, so this file holds no records.
    set.SaveCache(dir + "/empty.cache");
    for (const Record& r : records) {
        // A successful AddElement leaves the sprite with the set; on refusal it still belongs to
        // this loop, which deletes it.
        ui::SpriteInstance* sprite = new ui::SpriteInstance;
        ui::SpriteInstance::SetName(sprite->m_Name, r.name);
        ui::SpriteInstance::SetName(sprite->m_ImageFile, r.file);
        sprite->m_UV1 = math::Vec2(1, 1);
        sprite->m_FrameCount = r.frames;
        sprite->m_FrameRate = r.rate;
        sprite->m_ClipX = r.clipX;
        sprite->m_Flags = r.flags;
        if (!set.AddElement(r.name, sprite)) delete sprite;
    }
    set.SaveCache(dir + "/three.cache");
}

// The language tables of the string-table tests.
void LanguageTableSeeds()
{
    const std::string bcol = Folder("bcol");
    using lang_test::BcolWriter;
    BcolWriter valid;
    valid.Record(u"OK_TXT", u"Okay").Record(u"GREETING", u"Gr\u00fc\u00df dich, \u3053\u3093\u306b\u3061\u306f\u3002");
    valid.Record(u"RANGE", u"1990\u20132000 well-known \u300c\u6f22\u5b57\u300d\u2026\u2026 1\u3064");
    WriteBytes(bcol + "/valid.bin", valid.Bytes());
    BcolWriter cases;
    // Two keys that differ only in case, with different texts, so a lookup that ignores case finds
    // a clash.
    cases.Record(u"OK_TXT", u"first").Record(u"ok_txt", u"second");
    WriteBytes(bcol + "/cases.bin", cases.Bytes());
    BcolWriter empty;
    // Three edge cases: an empty text, an empty key, and a key with a zero inside. The explicit
    // length 5 keeps the part after the zero, which a plain literal conversion would drop.
    empty.Record(u"EMPTY", u"").Record(u"", u"no key").Record(std::u16string(u"AB\0CD", 5), u"cut");
    WriteBytes(bcol + "/empty.bin", empty.Bytes());
    BcolWriter truncated;
    // Cut comes last in the chain, so the damage falls on the end of the LAST record and ONE stays
    // whole.
    truncated.Record(u"ONE", u"1").Record(u"LAST", u"text").Cut(3);
    WriteBytes(bcol + "/truncated.bin", truncated.Bytes());
    WriteBytes(bcol + "/magic_only.bin", BcolWriter().Bytes());
    BcolWriter wrong(false);
    wrong.Word(0x6C6F6363).Record(u"TWO", u"2");
    WriteBytes(bcol + "/wrong_magic.bin", wrong.Bytes());
    BcolWriter overLong;
    // The short record after the 1,100-character key shows whether reading finds its place again.
    overLong.Record(std::u16string(1100, u'K'), u"long key").Record(u"AFTER", u"found");
    WriteBytes(bcol + "/over_long.bin", overLong.Bytes());
}
}  // namespace

// The save image fuzzer patches an image its store writes itself; its seeds
// are patch lists: none, a profile count and current index, a cut file, a
// file kept with its damaged check, and a few raw bytes.
void RmsSeeds()
{
    const std::string dir = Folder("rms");
    // Appends one five-byte patch, the offset low byte first and then the new value. Each seed
    // starts with its flags byte and cut length, so patches begin at the third byte.
    auto patch = [](Bytes& b, uint32_t offset, uint8_t value) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(offset >> (8 * i)));
        b.push_back(value);
    };
    WriteBytes(dir + "/fresh.bin", Bytes{0, 0});
    Bytes counts{0, 0};
    // Sets the count to 7 and the current index to 6, the last of seven. The third patch hits the
    // first byte of that profile: 285 + 6 * 40751 = 244,791, inside the 285,542-byte image.
    patch(counts, 277, 7);
    patch(counts, 281, 6);
    patch(counts, 285 + 6 * 40751, 'Z');
    WriteBytes(dir + "/counts.bin", counts);
    // Flag 2 with a cut of 200 bytes, leaving 285,342 of the 285,542.
    WriteBytes(dir + "/cut.bin", Bytes{2, 200});
    Bytes damaged{4, 0};
    patch(damaged, 300, 1);
    // Flag 4 leaves the check value alone, so the changed byte at 300 no longer agrees with it.
    WriteBytes(dir + "/damaged.bin", damaged);
    // Flag 8 picks the store that expects 8 more bytes, which the base image, written by the plain
    // store, does not have.
    WriteBytes(dir + "/extra.bin", Bytes{8, 0});
    WriteBytes(dir + "/raw.bin", Bytes{1, 0x74, 0x6C, 0x66, 0x64, 0x81, 0, 0, 0});
    // Field patches: the header's profile count (field 8) and current profile
    // (9) past their range, a name of profile 1 filling its whole text, and
    // the last progress record's rank of profile 0.
    auto field = [](Bytes& b, uint8_t which, uint16_t index, uint32_t value) {
        // Seven bytes a patch: the field byte, a 16-bit index and a 32-bit value, both low byte
        // first. This layout must match the step of 7 in the fuzzer's field mode.
        b.push_back(which);
        b.push_back(static_cast<uint8_t>(index));
        b.push_back(static_cast<uint8_t>(index >> 8));
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    Bytes fields{16, 0};
    // 7 << 5 | 8 is 232: the high three bits pick the header and the low five its field 8. The
    // value 8 is one more than the seven profiles the image has room for.
    field(fields, 7 << 5 | 8, 0, 8);
    field(fields, 7 << 5 | 9, 0, 0xFFFFFFFFu);
    // For a text the value packs a length and a fill byte: 250 characters of 'n'. The fuzzer caps
    // the length at the text's size and writes a terminator only when there is room.
    field(fields, 1 << 5 | 0, 0, 250u << 8 | 'n');
    // Index 1999 counts from 0, and 0x80000000 is the lowest signed 32-bit number.
    field(fields, 0 << 5 | 5, 1999, 0x80000000u);
    WriteBytes(dir + "/fields.bin", fields);
}

// The data loaders: one seed a kind (the first byte), each the same few
// assignments of numbers, texts, tables and entries at sparse indices.
void LoaderSeeds()
{
    const std::string dir = Folder("loaders");
    // Only the first byte changes from kind to kind, so the sixteen passes give 32 files, two for
    // each kind. to_string prints kind as a number, not as a character.
    for (uint8_t kind = 0; kind < 16; ++kind) {
        WriteBytes(dir + "/kind" + std::to_string(kind) + ".bin",
                   Bytes{kind, 0, 0, 0, 5, 2, 1, 3, 0, 2, 7, 4, 0, 0, 1, 12, 0, 200, 4, 13, 1, 170, 0, 5, 0, 1, 3, 0});
        // Shared tables, as a data file's loops make them: T[2] in 64 slots
        // of T[1], T[3] as a field of T[2], T[4] in 1,024 slots of T[3], then
        // fields and entries of T[4] and T[5] (for the animation kind: 64
        // bones naming one table of 1,024 keys).
        WriteBytes(dir + "/shared" + std::to_string(kind) + ".bin",
                   Bytes{kind, 0xF0, 0, 1, 6, 4, 1, 5, 2, 0xF0, 2, 3, 10, 4, 3, 6, 4, 8, 4, 0, 3, 8, 4, 1, 5, 0, 3, 7, 4});
    }
    // Popup animations that name their tables: StartAnimations = { "Show" },
    // EndAnimations = { "Hide" }, each of those 64 slots of one entry with a
    // Duration and a To.
    WriteBytes(dir + "/popup_named.bin", Bytes{12, 10, 0, 0, 13, 10, 1, 0, 15, 0xF0, 2, 4, 6, 0xF0, 3, 4, 6, 0, 4, 0, 5,
                                               4, 4, 3, 5, 8, 5, 0, 9, 8, 5, 1, 7});
}

// The sample decoder: the engine's own sound files are written by the game's
// tools, not by the engine; these are the smallest of each kind the tests
// make (a WAV, a FLAC whose header claims more than it holds, a module).
void SampleSeeds()
{
    const std::string dir = Folder("sample");
    // Takes the file by value, so the mode byte goes in front of a private copy, which is then
    // returned.
    auto withMode = [](uint8_t mode, Bytes file) {
        file.insert(file.begin(), mode);
        return file;
    };
    WriteBytes(dir + "/wav.bin", withMode(0, sound_files::FlatWav(8000, 64, 1000)));
    // The mode bits combine to 10 here and to 5 for the module, so the seeds reach different
    // settings of the fuzzer.
    WriteBytes(dir + "/wav_loop.bin", withMode(2 | 8, sound_files::Wav(8000, 2, {1, -1, 200, -200})));
    WriteBytes(dir + "/flac.bin", withMode(0, sound_files::FlatFlac(8000, 2, 500, 1u << 26)));
    WriteBytes(dir + "/module.bin", withMode(1 | 4, sound_files::Mod(4)));
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_seeds <folder>\n");
        return 2;
    }
    // Clears the mask of each message level first, so the engine classes used below log nothing
    // while the seeds are made.
    for (int level = 0; level < util::MSG_LEVEL_COUNT; ++level) util::Log::Instance().SetLevelMask(level, 0);
    g_Root = argv[1];
    ArchiveSeeds();
    PathSeeds();
    LuaSeeds("translate");
    LuaSeeds("script");
    AnimationSeeds();
    TextureSeeds();
    MovieSeeds();
    LanguageTableSeeds();
    RmsSeeds();
    SpriteCacheSeeds();
    LoaderSeeds();
    SampleSeeds();
    return 0;
}
