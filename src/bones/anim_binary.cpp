// Binary animations (".bpp") and the animation pack ("anim/mega.pak"). Every
// record is written and read field by field, little-endian, so the files are
// the same whatever the build's word size; every count read from a file is
// checked against the bytes present before it sizes anything.
#include <algorithm>
#include <cstring>
#include <vector>

#include "bones/biped_anim_manager.h"
#include "num/crc32.h"
#include "ui/ui_manager.h"
#include "util/file_io.h"
#include "util/log.h"
#include "vfs/vfs.h"
#include "win32/windows.h"

namespace bones {

// LoadInitial tries this pack first; when it loads, the single animation files are not read at
// all.
const char* const ANIM_PAK_NAME = "anim/mega.pak";

namespace {

// Collects a record in memory, so a caller can size and check the whole of it before a file sees a
// byte. The order of the calls is the file format: ByteReader must take the fields back in the
// same order and widths.
class ByteWriter {
public:
    void U32(uint32_t v)
    {
        // Low byte first by shifting, independent of the machine's own byte order: 0x01020304 is
        // stored as 04 03 02 01.
        for (int i = 0; i < 4; ++i) m_Bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void I16(int16_t v)
    {
        // The unsigned copy keeps the bit pattern of a negative value, so -2 becomes 0xFFFE and is
        // stored as FE FF.
        const uint16_t u = static_cast<uint16_t>(v);
        m_Bytes.push_back(static_cast<uint8_t>(u));
        m_Bytes.push_back(static_cast<uint8_t>(u >> 8));
    }
    void U8(uint8_t v) { m_Bytes.push_back(v); }
    void Raw(const uint8_t* pData, uint32_t size) { m_Bytes.insert(m_Bytes.end(), pData, pData + size); }
    // A zero-terminated, zero-padded text field of the given width.
    void Text(const std::string& text, uint32_t width)
    {
        // One byte is held back for the terminating zero, so the width must be at least 1. With a
        // width of 8, "spine" is stored as five characters and three zeros, and a text of ten
        // characters keeps its first seven.
        const size_t n = std::min<size_t>(text.size(), width - 1);
        m_Bytes.insert(m_Bytes.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
        m_Bytes.insert(m_Bytes.end(), width - n, 0);
    }
    // Eight bytes a key: three 16-bit values and two single bytes. ByteReader::Key mirrors this
    // order, so a change to one needs the same change to the other.
    void Key(const BoneFrame& key)
    {
        I16(key.rotation);
        I16(key.x);
        I16(key.y);
        U8(key.flags);
        U8(key.reserved);
    }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};

// Reads within [data, data + size); the callers check the room first.
class ByteReader {
public:
    ByteReader(const uint8_t* pData, uint32_t size, uint32_t position)
        : m_pData(pData), m_Size(size), m_Pos(position)
    {
    }
    // Gives 0 for a position at or past the end, where the plain subtraction would wrap to a huge
    // unsigned number and let the callers' room checks pass.
    uint32_t Left() const { return m_Pos < m_Size ? m_Size - m_Pos : 0; }
    uint32_t Position() const { return m_Pos; }
    uint32_t U32()
    {
        uint32_t v = 0;
        // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would
        // be shifted into the sign bit.
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(m_pData[m_Pos + i]) << (8 * i);
        m_Pos += 4;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    int16_t I16()
    {
        // The two bytes are joined as unsigned and only then read as signed: FE FF gives 0xFFFE,
        // which is -2.
        const uint16_t v = static_cast<uint16_t>(m_pData[m_Pos] | (m_pData[m_Pos + 1] << 8));
        m_Pos += 2;
        return static_cast<int16_t>(v);
    }
    uint8_t U8() { return m_pData[m_Pos++]; }
    // A text field: up to its first zero byte, never beyond its width.
    std::string Text(uint32_t width)
    {
        const char* p = reinterpret_cast<const char*>(m_pData + m_Pos);
        const size_t n = strnlen(p, width);
        // The position moves by the full width, however short the text is, so that the next field
        // is read from its own start.
        m_Pos += width;
        return std::string(p, n);
    }
    BoneFrame Key()
    {
        BoneFrame key;
        key.rotation = I16();
        key.x = I16();
        key.y = I16();
        key.flags = U8();
        key.reserved = U8();
        return key;
    }

private:
    const uint8_t* m_pData;
    uint32_t m_Size;
    uint32_t m_Pos;
};

}  // namespace

// Swaps the extension for ".bpp" and puts the whole path, folders included, in lower case:
// "Anim/Walk.sbp" becomes "anim/walk.bpp". An empty result means the file name has no extension,
// which ExportBinaryAll counts as a failure.
std::string BipedAnimManager::GetExportName(const std::string& sourcePath)
{
    const size_t slash = sourcePath.find_last_of("/\\");
    const size_t dot = sourcePath.find_last_of('.');
    // A dot before the last slash belongs to a folder: in "anim.old/walk" it is no extension, and
    // cutting there would lose the file name.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    std::string name = sourcePath.substr(0, dot);
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name + ".bpp";
}

// Returns the number of bones written, or -1 on failure. An animation without bones is written as
// a bare header and returns 0, so callers must test for a negative result and not for zero.
int32_t BipedAnimManager::WriteBinary(const BipedAnimation* pAnimation, util::AbstractFile* pFile)
{
    if (!pAnimation || !pFile) {
        LOG_MSG(util::MSG_ERROR) << "WriteBinary needs an animation and a file";
        return -1;
    }
    // Every bone is written with the animation's frame count of keys, since
    // that is what the reader gives each bone back.
    int32_t frames = std::max<int32_t>(pAnimation->m_FrameCount, 0);
    // The longest bone wins over a smaller m_FrameCount, so no bone loses keys. With a stored
    // count of 10 and a bone of 12 keys, 12 are written for each bone.
    for (const BipedBone& bone : pAnimation->m_Bones) frames = std::max(frames, bone.GetFrameCount());
    const uint64_t total = BppFileSize(pAnimation->m_Bones.size(), static_cast<uint64_t>(frames));
    // Weighed before the first byte is built, because padding short bones can make the file far
    // larger than the keys held in memory.
    if (total > BPP_MAX_FILE_SIZE) {
        LOG_MSG(util::MSG_ERROR) << "Animation " << pAnimation->m_Name << " is too large to write ("
                                 << static_cast<uint64_t>(total) << " bytes)";
        return -1;
    }

    ByteWriter out;
    out.U32(BPP_MAGIC);
    out.U32(BPP_VERSION);
    // Length and bounds are stored as whole thousandths, so 1.5 is written as 1500 and
    // LoadBinaryFrom divides by 1000 again. Digits beyond the third decimal are dropped.
    out.I32(ScaleToInt(pAnimation->m_Length, 1000.0f));
    out.I32(ScaleToInt(pAnimation->m_Min.x, 1000.0f));
    out.I32(ScaleToInt(pAnimation->m_Min.y, 1000.0f));
    out.I32(ScaleToInt(pAnimation->m_Max.x, 1000.0f));
    out.I32(ScaleToInt(pAnimation->m_Max.y, 1000.0f));
    out.I32(frames);
    out.I32(pAnimation->GetBoneCount());
    for (const BipedBone& bone : pAnimation->m_Bones) {
        out.Text(bone.m_Name, NAME_FIELD);
        out.I32(ScaleToInt(bone.m_Height, 1000.0f));
        out.Text(bone.m_Image, NAME_FIELD);
        out.I16(bone.m_SortLeft);
        out.I16(bone.m_SortRight);
        // A short bone repeats its last key up to the frame count; a bone
        // without keys shows the default key throughout.
        for (int32_t i = 0; i < frames; ++i) {
            // With a frame count of 5, a bone of three keys is written as keys 0, 1, 2, 2, 2.
            if (i < bone.GetFrameCount())
                out.Key(bone.m_Frames[static_cast<size_t>(i)]);
            else if (!bone.m_Frames.empty())
                out.Key(bone.m_Frames.back());
            else
                out.Key(DefaultBoneFrame());
        }
    }
    if (!pFile->Write(out.Bytes().data(), static_cast<uint32_t>(out.Bytes().size()))) {
        LOG_MSG(util::MSG_ERROR) << "Unable to write animation " << pAnimation->m_Name << " to " << pFile->GetName();
        return -1;
    }
    return pAnimation->GetBoneCount();
}

bool BipedAnimManager::LoadBinary(const std::string& path, const uint8_t* pData, uint32_t size)
{
    uint32_t position = 0;
    return LoadBinaryFrom(path, pData, size, position, false);
}

// Reads one record starting at the given position. That position is moved to the record's end only
// after the whole record has been read; on a refusal it stays as it was. With fromPak set, the
// animation gets no source file, which makes ExportBinaryAll pass over it.
bool BipedAnimManager::LoadBinaryFrom(const std::string& path, const uint8_t* pData, uint32_t size,
                                      uint32_t& position, bool fromPak)
{
    // LoadAll and LoadScript form the name in the same way, so their lookups find an animation
    // that was stored here.
    const std::string name = FitNameField(vfs::GetFileTitle(path));
    // The animation loaded first stays. The check comes before the data is looked at, so a
    // duplicate costs no parsing.
    if (const BipedAnimation* pExisting = GetAnimation(name)) {
        LOG_MSG(util::MSG_ERROR) << "+Animation " << path << " already exists as " << pExisting->m_Name;
        return false;
    }
    // Null data counts as an empty file and ends in the truncation message below, before a byte is
    // read.
    if (!pData) size = 0;
    ByteReader in(pData, size, position);
    // Only the magic and the version are asked for at first, so a short file of another kind is
    // reported as having the wrong magic and not as a truncated animation.
    if (in.Left() < 8) {
        LOG_MSG(util::MSG_ERROR) << "+Animation file " << path << " is truncated: " << in.Left()
                                 << " bytes where the header needs " << BPP_HEADER_SIZE;
        return false;
    }
    const uint32_t magic = in.U32();
    const uint32_t version = in.U32();
    if (magic != BPP_MAGIC || version != BPP_VERSION) {
        LOG_MSG(util::MSG_ERROR) << "+Animation file has invalid magic or version ID";
        return false;
    }
    // Room for the seven 32-bit fields read next: length, four bounds and two counts. The message
    // adds the 8 bytes already consumed, to show what was present from the record's start.
    if (in.Left() < BPP_HEADER_SIZE - 8) {
        LOG_MSG(util::MSG_ERROR) << "+Animation file " << path << " is truncated: " << in.Left() + 8
                                 << " bytes where the header needs " << BPP_HEADER_SIZE;
        return false;
    }
    const int32_t lengthMs = in.I32();
    const int32_t minX = in.I32();
    const int32_t minY = in.I32();
    const int32_t maxX = in.I32();
    const int32_t maxY = in.I32();
    const int32_t frames = in.I32();
    const int32_t boneCount = in.I32();
    // Refused while still signed; cast to an unsigned type, a count of -1 would turn into a huge
    // one.
    if (frames < 0 || boneCount < 0) {
        LOG_MSG(util::MSG_ERROR) << "+Animation file " << path << " has invalid counts: " << frames << " frames, "
                                 << boneCount << " bones";
        return false;
    }
    const uint64_t needed =
        static_cast<uint64_t>(boneCount) * (BPP_BONE_SIZE + static_cast<uint64_t>(frames) * BPP_KEY_SIZE);
    if (needed > in.Left()) {
        LOG_MSG(util::MSG_ERROR) << "+Animation file " << path << " is truncated: " << boneCount << " bones of "
                                 << frames << " frames need " << static_cast<uint64_t>(needed) << " bytes, "
                                 << in.Left() << " present";
        return false;
    }

    std::unique_ptr<BipedAnimation> pAnimation(new BipedAnimation());
    pAnimation->m_Name = name;
    // The whole path is kept (not cut to a name field): exports go beside it.
    pAnimation->m_File = fromPak ? std::string() : path;
    pAnimation->m_Length = static_cast<float>(lengthMs) / 1000.0f;
    pAnimation->m_Min = math::Vec2(static_cast<float>(minX) / 1000.0f, static_cast<float>(minY) / 1000.0f);
    pAnimation->m_Max = math::Vec2(static_cast<float>(maxX) / 1000.0f, static_cast<float>(maxY) / 1000.0f);
    pAnimation->m_FrameCount = frames;
    pAnimation->m_Bones.resize(static_cast<size_t>(boneCount));
    for (BipedBone& bone : pAnimation->m_Bones) {
        bone.m_Name = in.Text(NAME_FIELD);
        // The file holds no hash, so it is made from the name here. FindBone compares hashes alone
        // and would miss a bone that lacks it.
        bone.m_NameHash = num::HashString(bone.m_Name, true);
        bone.m_Height = static_cast<float>(in.I32()) / 1000.0f;
        bone.m_Image = in.Text(NAME_FIELD);
        bone.m_SortLeft = in.I16();
        bone.m_SortRight = in.I16();
        bone.m_Frames.resize(static_cast<size_t>(frames));
        for (BoneFrame& key : bone.m_Frames) key = in.Key();
    }
    position = in.Position();

    // The counter is a member and runs on across calls, so the loading callback comes at the 10th,
    // 20th and 30th record read, whichever file or pack it came from.
    if (++m_BinaryLoads % 10 == 0) ui::GetUIMan().RunLoadingCallback();
    return AddAnimation(std::move(pAnimation));
}

// Builds the pack in memory and writes it at the end, so one animation that cannot be written
// leaves the file on disk untouched. An empty set writes nothing. Each entry is a name field, a
// 32-bit size and a complete ".bpp" record.
void BipedAnimManager::SavePak(const std::string& path)
{
    if (m_Set.empty()) return;
    ByteWriter body;
    uint32_t count = 0;
    for (const auto& entry : m_Set) {
        const BipedAnimation* pAnimation = entry.second.get();
        util::MemoryFile memory;
        // A new memory file for each animation, so its size is the size of this one record.
        if (!memory.Open("Memfile", util::FILE_WRITE | util::FILE_BINARY) || WriteBinary(pAnimation, &memory) < 0) {
            LOG_MSG(util::MSG_ERROR) << "unable to save Pak file " << path << ": animation " << pAnimation->m_Name
                                     << " could not be written";
            return;
        }
        body.Text(pAnimation->m_Name, NAME_FIELD);
        body.U32(memory.GetSize());
        body.Raw(memory.GetData(), memory.GetSize());
        ++count;
    }
    ByteWriter pak;
    pak.U32(PAK_MAGIC);
    pak.U32(PAK_VERSION);
    pak.U32(count);
    std::vector<uint8_t> bytes = pak.Bytes();
    // The header goes in front last, since the count is known only after the loop.
    bytes.insert(bytes.end(), body.Bytes().begin(), body.Bytes().end());
    std::string reason;
    if (util::WriteWholeFile(path, bytes.data(), static_cast<uint32_t>(bytes.size()), &reason) !=
        util::WHOLE_FILE_WRITTEN)
        LOG_MSG(util::MSG_ERROR) << "unable to save Pak file " << path << ": " << reason;
}

// True means that the pack's structure was sound, not that each animation in it loaded. On false,
// LoadInitial falls back to the single files.
bool BipedAnimManager::LoadPak(const std::string& path)
{
    // Read whole within the budget of a file read whole, then walked in
    // memory.
    vfs::FileBuffer bytes;
    if (!vfs::VFS::Instance().LoadLooseFile(path, bytes, 0)) {
        LOG_MSG(util::MSG_ERROR) << "Unable to load Pak file " << path;
        return false;
    }
    const uint32_t size = bytes.GetSize();
    ByteReader in(bytes.GetData(), size, 0);
    if (in.Left() < PAK_HEADER_SIZE) {
        LOG_MSG(util::MSG_ERROR) << "Pak file " << path << " is truncated: " << size << " bytes where the header needs "
                                 << PAK_HEADER_SIZE;
        return false;
    }
    if (in.U32() != PAK_MAGIC) {
        LOG_MSG(util::MSG_ERROR) << "Error in PAK File Magic #";
        return false;
    }
    if (in.U32() != PAK_VERSION) {
        LOG_MSG(util::MSG_ERROR) << "Error in PAK Version #";
        return false;
    }
    const uint32_t count = in.U32();
    // Walk every entry head before loading anything, so a pack that lies about
    // its entries is refused whole rather than half loaded.
    struct Entry {
        std::string name;
        uint32_t offset;
        uint32_t size;
    };
    // Guards the reserve below: a count needing more entry heads than the remaining bytes could
    // hold is refused before memory is set aside. The product is taken in 64 bits so that a large
    // count cannot wrap.
    if (static_cast<uint64_t>(count) * PAK_ENTRY_HEAD_SIZE > in.Left()) {
        LOG_MSG(util::MSG_ERROR) << "Pak file " << path << " is truncated: " << static_cast<uint64_t>(count) << " entries in "
                                 << in.Left() << " bytes";
        return false;
    }
    std::vector<Entry> entries;
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        // The check above weighed the heads alone. The records between them use up room too, so
        // each head is checked again where it stands.
        if (in.Left() < PAK_ENTRY_HEAD_SIZE) {
            LOG_MSG(util::MSG_ERROR) << "Pak file " << path << " is truncated at the head of entry " << i;
            return false;
        }
        Entry entry;
        entry.name = in.Text(NAME_FIELD);
        entry.size = in.U32();
        entry.offset = in.Position();
        // Comparing with the bytes left, and not adding first, also ensures that offset plus size
        // cannot wrap around 32 bits.
        if (entry.size > in.Left()) {
            LOG_MSG(util::MSG_ERROR) << "Pak file " << path << " is truncated: entry " << entry.name << " claims "
                                     << static_cast<uint64_t>(entry.size) << " bytes, " << in.Left() << " present";
            return false;
        }
        // The reader has no seek, so a new one placed behind the record takes over: offset 100 and
        // size 50 continue at 150.
        ByteReader skip(bytes.GetData(), size, entry.offset + entry.size);
        in = skip;
        entries.push_back(entry);
    }
    // Entries hold offsets into the buffer, not copies, so the buffer must live until this loop
    // ends. A record that is refused is logged by LoadBinaryFrom and the remaining ones still
    // load.
    for (const Entry& entry : entries) {
        uint32_t position = 0;
        LoadBinaryFrom(entry.name, bytes.GetData() + entry.offset, entry.size, position, true);
    }
    return true;
}

// Returns the number of failures, which ConvertAnimations adds to its count of scripts that did
// not load. Animations from the pack are skipped with a warning and do not count.
int32_t BipedAnimManager::ExportBinaryAll()
{
    int32_t failed = 0;
    for (const auto& entry : m_Set) {
        const BipedAnimation* pAnimation = entry.second.get();
        if (pAnimation->m_File.empty()) {
            LOG_MSG(util::MSG_WARNING) << "Animation " << pAnimation->m_Name << " came from " << ANIM_PAK_NAME
                                       << " and has no source file; not exported";
            continue;
        }
        const std::string output = GetExportName(pAnimation->m_File);
        if (output.empty()) {
            LOG_MSG(util::MSG_ERROR) << "Unable to export animation " << pAnimation->m_Name << ": its file "
                                     << pAnimation->m_File << " has no extension";
            ++failed;
            continue;
        }
        // The record is completed in memory before the output is touched, so a refusal by
        // WriteBinary leaves an earlier export in place.
        util::MemoryFile memory;
        if (!memory.Open("Memfile", util::FILE_WRITE | util::FILE_BINARY) || WriteBinary(pAnimation, &memory) < 0) {
            ++failed;
            continue;
        }
        const std::vector<uint8_t> bytes(memory.GetData(), memory.GetData() + memory.GetSize());
        std::string reason;
        const util::WholeFileResult result =
            util::WriteWholeFile(output, bytes.data(), static_cast<uint32_t>(bytes.size()), &reason);
        if (result == util::WHOLE_FILE_NOT_OPENED) {
            LOG_MSG(util::MSG_ERROR) << "Unable to open file " << output << " for exporting animation "
                                     << pAnimation->m_Name << ": " << reason;
            ++failed;
        } else if (result == util::WHOLE_FILE_NOT_WRITTEN) {
            LOG_MSG(util::MSG_ERROR) << "Unable to write file " << output << " for exporting animation "
                                     << pAnimation->m_Name << ": " << reason;
            ++failed;
        }
    }
    return failed;
}

}  // namespace bones
