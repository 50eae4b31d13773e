// Saves a generated data tree of about 100 MB as a pack archive and reads
// every entry back, and runs a fresh "zip -9 -r" and "unzip -p" on the same
// tree, printing the times, the sizes, their ratios and the number of cores
// the run had (the save deflates on a worker a core).
//
//   bench_archive [WORK_FOLDER]    (default: bench_archive_work)
//
// Build without sanitizers (TARVIK_SANITIZE=OFF) for meaningful figures.
#include <sched.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>

#include "vfs/archive.h"
#include "vfs/vfs.h"

namespace {

// Xorshift generator with 64 bits of state, seeded once in main, so every run draws the same
// numbers and builds the same tree. Each draw depends on all the draws before it: adding, removing
// or reordering a call changes every file generated after it.
struct Random {
    uint64_t state;
    // The + 1 keeps seed 0 from giving state 0, which the shifts and xors in Next would turn into
    // 0 again at every step.
    explicit Random(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // Returns bits 16 to 47 of the state. Callers narrow it further with % or by a cast to a
        // byte.
        return static_cast<uint32_t>(state >> 16);
    }
};

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the test so that the file is closed even after a short write. Its
    // result counts too, since buffered bytes may reach the disk only here.
    return std::fclose(f) == 0 && ok;
}

// Script-like text of exactly `size` bytes, made of a few repeated words so that it deflates well.
// The last word is cut off where the size is reached.
std::vector<uint8_t> Text(Random& rng, size_t size)
{
    static const char* words[] = {"Panel", "= {", "}", "Widget", "\"Name\"", "Type", "Pos", "Size", "0.5,",
                                  "Children", "OnClick", "\"ui/img/button.png\"", "true", "false", "local",
                                  "function", "end", "return", "Text", "Color", "1.0,", "\n", "\n  ", "-- comment"};
    std::vector<uint8_t> out;
    out.reserve(size);
    while (out.size() < size) {
        const char* w = words[rng.Next() % (sizeof(words) / sizeof(words[0]))];
        while (*w && out.size() < size) out.push_back(static_cast<uint8_t>(*w++));
        if (out.size() < size) out.push_back(' ');
    }
    return out;
}

// Smooth gradients with a little noise, like RGBA texture data.
std::vector<uint8_t> Image(Random& rng, int width, int height)
{
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4);
    // fx lies in 1 to 7 and fy in 1 to 5, so each image has its own slopes.
    const int fx = 1 + rng.Next() % 7, fy = 1 + rng.Next() % 5;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &out[(static_cast<size_t>(y) * width + x) * 4];
            // One draw serves the whole pixel: bits 0 and 1 disturb the first channel, bits 2 and
            // 3 the second, each by 0 to 3.
            const uint32_t noise = rng.Next();
            // The cast keeps the low byte, so the gradient wraps round. With fx = 7 and x = 511 it
            // is 3577 / 2 = 1788, which is stored as 252 plus the noise.
            p[0] = static_cast<uint8_t>((x * fx) / 2 + (noise & 3));
            p[1] = static_cast<uint8_t>((y * fy) / 2 + ((noise >> 2) & 3));
            p[2] = static_cast<uint8_t>(((x + y) * 3) / 4);
            // Alpha goes by cells of 16 x 16 pixels and is 0 where the two cell indices add up to
            // a multiple of five. Pixel (80, 0) is in cell (5, 0) and gets 0; pixel (16, 0) is in
            // cell (1, 0) and gets 255.
            p[3] = (x / 16 + y / 16) % 5 == 0 ? 0 : 255;
        }
    return out;
}

// Bytes with next to no redundancy, so deflate gains nothing on them. They exercise the entries
// that the 5 % rule leaves uncompressed.
std::vector<uint8_t> Noise(Random& rng, size_t size)
{
    std::vector<uint8_t> out(size);
    for (auto& b : out) b = static_cast<uint8_t>(rng.Next());
    return out;
}

// Processor time so far of this process's threads, or of its waited-for
// children: on a busy machine it says what the wall time cannot.
double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    // User and system time are added, whole seconds and microseconds apart, so the work the kernel
    // does for file access counts as well.
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int Run(const std::string& command)
{
    // system() gives a wait status, not the plain exit code: a command that exits with 1 shows up
    // here as 256. Callers only test for 0.
    const int rc = std::system(command.c_str());
    if (rc != 0) std::fprintf(stderr, "command failed (%d): %s\n", rc, command.c_str());
    return rc;
}

}  // namespace

int main(int argc, char** argv)
{
    // Whatever this folder holds is deleted before the run, and the folder itself goes at the end
    // of a successful one, so it must be one the bench can have to itself. A run that stops early
    // leaves it behind.
    const std::string work = argc > 1 ? argv[1] : "bench_archive_work";
    if (Run("rm -rf '" + work + "' && mkdir -p '" + work + "/data/text' '" + work + "/data/img' '" + work +
            "/data/bin' '" + work + "/data/small'") != 0)
        return 1;

    std::printf("generating the tree in %s/data ...\n", work.c_str());
    Random rng(2026);
    std::vector<std::string> names;  // relative to work, as scripts add them
    uint64_t total = 0;
    // Writes one file and records it. The order of `names` becomes the order in which the files
    // are added to the archive, and `total` is what the read-back is checked against.
    auto add = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        if (!WriteFile(work + "/" + name, bytes)) {
            std::fprintf(stderr, "cannot write %s\n", name.c_str());
            std::exit(1);
        }
        names.push_back(name);
        total += bytes.size();
    };
    // Expected sizes: 300 scripts of 100 kB on average make 30 MB, 60 images of 512 * 256 * 4 =
    // 524,288 bytes make 31 MB, 40 blobs of about 500 kB make 20 MB, and 2000 small files of about
    // 5 kB make 10 MB.
    for (int i = 0; i < 300; ++i) add("data/text/script" + std::to_string(i) + ".lua", Text(rng, 60000 + rng.Next() % 80000));
    for (int i = 0; i < 60; ++i) add("data/img/tex" + std::to_string(i) + ".raw", Image(rng, 512, 256));
    for (int i = 0; i < 40; ++i) add("data/bin/blob" + std::to_string(i) + ".bin", Noise(rng, 400000 + rng.Next() % 200000));
    for (int i = 0; i < 2000; ++i) add("data/small/s" + std::to_string(i) + ".ui", Text(rng, 2000 + rng.Next() % 6000));
    std::printf("%zu files, %.1f MB\n", names.size(), total / 1e6);

    // The engine: add and save, then load and read every entry.
    const std::string pack = work + "/data.pak";
    std::vector<uint8_t> sink;
    double addTime = 0, saveTime = 0, readTime = 0, saveCpu = 0;
    {
        // Lives only in this block, so the read phase below starts with a new object and has to
        // take everything from the saved file.
        vfs::Archive archive;
        auto start = std::chrono::steady_clock::now();
        for (const std::string& name : names)
            if (!archive.AddFile(work + "/" + name)) return 1;
        addTime = Seconds(start);
        start = std::chrono::steady_clock::now();
        // RUSAGE_SELF sums all threads of the process, so the work of the save's threads is
        // included. The value before the save is subtracted to leave out generating and adding.
        const double cpu = CpuSeconds(RUSAGE_SELF);
        if (!archive.SaveArchive(pack)) return 1;
        saveTime = Seconds(start);
        saveCpu = CpuSeconds(RUSAGE_SELF) - cpu;
    }
    uint64_t readBytes = 0;
    {
        // The clock starts before the archive is loaded, so reading the table is part of the read
        // time, as it is for unzip.
        auto start = std::chrono::steady_clock::now();
        vfs::Archive archive;
        if (!archive.LoadArchive(pack)) return 1;
        vfs::FileBuffer buffer;
        for (int i = 0; i < archive.GetFileCount(); ++i) {
            if (!archive.GetFile(archive.GetEntry(i)->Name, buffer)) return 1;
            readBytes += buffer.m_Size;
        }
        readTime = Seconds(start);
    }
    // Compares the sum of the entry sizes with what was written; the contents are not compared.
    if (readBytes != total) {
        std::fprintf(stderr, "read back %llu bytes of %llu\n", static_cast<unsigned long long>(readBytes),
                     static_cast<unsigned long long>(total));
        return 1;
    }

    // The size of the same archive with every entry and the table deflated
    // by zlib at level 9 (as the engine once packed), by the same 5 % rule:
    // the engine's own deflate must not make it larger.
    uint64_t zlibSize = 36;
    {
        vfs::Archive archive;
        if (!archive.LoadArchive(pack)) return 1;
        vfs::FileBuffer buffer;
        std::vector<uint8_t> packed;
        // One zeroed record of 276 bytes per entry. The table is filled in with real names and
        // numbers because it is deflated too, and its packed size depends on them.
        std::vector<uint8_t> table(static_cast<size_t>(archive.GetFileCount()) * 276, 0);
        auto put = [&](size_t at, uint32_t v) {
            // Writes the lowest byte first: 0x01020304 becomes 04 03 02 01.
            for (int b = 0; b < 4; ++b) table[at + b] = static_cast<uint8_t>(v >> (8 * b));
        };
        for (int i = 0; i < archive.GetFileCount(); ++i) {
            const std::string& name = archive.GetEntry(i)->Name;
            if (!archive.GetFile(name, buffer)) return 1;
            // compress2 takes the room available in `size` and puts the packed length there, so it
            // has to be set anew for every entry. compressBound gives the worst case, so even
            // noise fits.
            uLongf size = compressBound(buffer.m_Size);
            packed.resize(size);
            if (compress2(packed.data(), &size, buffer.m_pData, buffer.m_Size, 9) != Z_OK) return 1;
            // The 5 % rule in whole numbers: deflated data is kept only below 95 % of the
            // original. For 1000 bytes, 949 passes (18,980 < 19,000) but 950 does not (19,000 <
            // 19,000), and the entry counts at its full size.
            const bool compress = size * 20 < static_cast<uint64_t>(buffer.m_Size) * 19;
            const uint32_t stored = compress ? static_cast<uint32_t>(size) : buffer.m_Size;
            const size_t record = static_cast<size_t>(i) * 276;
            std::copy(name.begin(), name.end(), table.begin() + record);
            put(record + 256, static_cast<uint32_t>(zlibSize));
            put(record + 260, stored);
            put(record + 268, buffer.m_Size);
            put(record + 272, compress ? 1 : 2);
            zlibSize += stored;
        }
        uLongf size = compressBound(table.size());
        packed.resize(size);
        if (compress2(packed.data(), &size, table.data(), table.size(), 9) != Z_OK) return 1;
        zlibSize += size;
    }

    // The same tree through zip and unzip; an old zip would only be brought
    // up to date, so there is none.
    if (Run("rm -f '" + work + "/data.zip'") != 0) return 1;
    // Covers every child waited for so far, including the rm and mkdir above, so it is subtracted
    // below to leave the zip run alone.
    const double childCpu = CpuSeconds(RUSAGE_CHILDREN);
    auto start = std::chrono::steady_clock::now();
    // The cd happens in the child shell, so this process keeps its folder and the relative paths
    // used below still hold.
    if (Run("cd '" + work + "' && zip -q -9 -r data.zip data") != 0) return 1;
    const double zipTime = Seconds(start);
    const double zipCpu = CpuSeconds(RUSAGE_CHILDREN) - childCpu;
    start = std::chrono::steady_clock::now();
    if (Run("unzip -p '" + work + "/data.zip' > /dev/null") != 0) return 1;
    const double unzipTime = Seconds(start);

    FILE* f = std::fopen(pack.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    const long packSize = std::ftell(f);
    std::fclose(f);
    f = std::fopen((work + "/data.zip").c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    const long zipSize = std::ftell(f);
    std::fclose(f);

    std::printf("\n%-28s %10s %12s\n", "", "seconds", "MB");
    std::printf("%-28s %10.3f %12.1f\n", "AddFile (read loose files)", addTime, total / 1e6);
    std::printf("%-28s %10.3f %12.1f\n", "SaveArchive", saveTime, packSize / 1e6);
    std::printf("%-28s %10.3f %12.1f\n", "zip -9 -r", zipTime, zipSize / 1e6);
    std::printf("%-28s %10.3f %12.1f\n", "LoadArchive + GetFile all", readTime, readBytes / 1e6);
    std::printf("%-28s %10.3f\n", "unzip -p", unzipTime);
    cpu_set_t usable;
    // Can be lower than hardware_concurrency when the process is bound to some of the cores.
    const int usableCores = sched_getaffinity(0, sizeof(usable), &usable) == 0 ? CPU_COUNT(&usable) : 0;
    std::printf("\ncores: %u (the save's workers), %d usable by this run\n", std::thread::hardware_concurrency(),
                usableCores);
    std::printf("save / zip -9 time:    %.2f  (aim: at most 0.25 on 8 cores, 0.8 on 2)\n", saveTime / zipTime);
    // Spreads the save's processor time evenly over the usable cores and compares it with zip's. A
    // save of 40 s on 8 cores against 20 s for zip gives 40 / 8 / 20 = 0.25.
    std::printf("processor seconds:     save %.2f (all threads), zip -9 %.2f: on idle cores the save\n"
                "                       would take about %.2f of zip's time\n",
                saveCpu, zipCpu, zipCpu > 0 ? saveCpu / usableCores / zipCpu : 0.0);
    std::printf("archive / zip size:    %.3f  (aim: at most 1)\n", static_cast<double>(packSize) / zipSize);
    std::printf("archive / zlib -9 size: %.4f  (%.1f MB as zlib at level 9 packs it; aim: at most 1)\n",
                static_cast<double>(packSize) / zlibSize, zlibSize / 1e6);
    std::printf("unzip -p / read time:  %.2f  (aim: at least 4)\n", unzipTime / readTime);
    Run("rm -rf '" + work + "'");
    return 0;
}
