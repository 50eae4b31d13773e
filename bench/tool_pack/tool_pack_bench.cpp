// Packs a generated data tree with the tool and the example pack script, then
// zips the same tree with a fresh zip -9 -r; reads every entry of the archive
// through the engine and of the zip through unzip -p. Prints the times, the
// sizes, the ratios and the number of cores the run had.
// Usage: bench_tool_pack [megabytes=100] [work folder=./tool_pack_work]
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "child_run.h"
#include "vfs/archive.h"
#include "vfs/vfs.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Processor time of the waited-for children so far: on a busy machine it
// says what the wall time cannot.
double ChildCpuSeconds()
{
    // The counters run for the whole life of the process, so callers take the difference around
    // one child. A child is included only once it has ended and been waited for.
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

uint64_t FileSize(const std::string& path)
{
    // A missing file counts as 0 bytes; main relies on this to skip the ratios when there is no
    // zip.
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// Three kinds of game data: Lua text tables, image-like pixel rows (smooth
// gradients with a little noise) and incompressible bytes (audio, packed
// textures).
std::string MakeText(std::mt19937& rng, size_t size)
{
    static const char* const words[] = {"Name", "Pos", "Size", "Image", "Text", "OnClick", "Children",
                                        "button", "panel", "slider", "Color", "Font", "Type"};
    std::string text = "Panel =\n{\n";
    while (text.size() < size) {
        text += "   { Type = \"";
        // 13 is the number of words above; change the two together.
        text += words[rng() % 13];
        text += "\", Name = \"w" + std::to_string(rng() % 1000) + "\", Pos = { 0." +
                std::to_string(rng() % 1000) + ", 0." + std::to_string(rng() % 1000) + " } },\n";
    }
    // The loop overshoots by part of an entry, and the cut brings the text to the exact size,
    // usually in the middle of a line. That does no harm here, as the files are only packed and
    // read back.
    text.resize(size);
    return text;
}

std::string MakeImage(std::mt19937& rng, size_t size)
{
    std::string pixels(size, '\0');
    const uint32_t width = 256;
    // Four bytes a pixel in rows of 256: i = 1028 is pixel 257, so x = 1 and y = 1. When the size
    // is not a multiple of 4, the last one to three bytes stay zero.
    for (size_t i = 0; i + 4 <= size; i += 4) {
        const uint32_t x = static_cast<uint32_t>(i / 4 % width);
        const uint32_t y = static_cast<uint32_t>(i / 4 / width);
        // The noise adds 0 to 3, which keeps neighbouring pixels close but not equal. Sums above
        // 255 wrap around in the cast.
        pixels[i] = static_cast<char>(x + (rng() % 4));
        pixels[i + 1] = static_cast<char>(y * 2 + (rng() % 4));
        pixels[i + 2] = static_cast<char>((x + y) / 2);
        pixels[i + 3] = static_cast<char>(255);
    }
    return pixels;
}

std::string MakeNoise(std::mt19937& rng, size_t size)
{
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    return bytes;
}

// The root folder has to exist already. Returns the bytes generated, which pass the target by less
// than the size of the last file; a target of 0 gives folders without files.
uint64_t GenerateTree(const std::string& root, uint64_t targetBytes)
{
    std::mt19937 rng(20261214);
    static const char* const folders[] = {"ui", "ui_img", "textures", "sounds", "anim", "levels", "scripts"};
    for (const char* f : folders) ::mkdir((root + "/" + f).c_str(), 0755);
    uint64_t total = 0;
    int index = 0;
    while (total < targetBytes) {
        const int kind = index % 5;  // 2 text, 2 image, 1 noise
        // Noise files may be larger, up to 1,501,023 bytes against 601,023 for the others. They
        // average about 751,000 bytes against 301,000, so one file in five makes up about 38% of
        // the data.
        const size_t size = 1024 + rng() % (kind == 4 ? 1500000 : 600000);
        const char* folder = folders[rng() % 7];
        // The running index keeps the names unique whichever folder is drawn.
        std::string name = root + "/" + folder + "/file" + std::to_string(index);
        std::string data;
        if (kind < 2) {
            data = MakeText(rng, size);
            name += ".lua";
        } else if (kind < 4) {
            data = MakeImage(rng, size);
            name += ".raw";
        } else {
            data = MakeNoise(rng, size);
            name += ".bin";
        }
        // The temporary stream is flushed and closed at the end of this statement, before the next
        // file is begun.
        std::ofstream(name, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
        total += data.size();
        ++index;
    }
    return total;
}

}  // namespace

int main(int argc, char** argv)
{
    const uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100;
    const std::string work = argc > 2 ? argv[2] : "tool_pack_work";
    // Deletes whatever the work folder held, including a folder named on the command line, so
    // never pass one with contents worth keeping.
    bench::RunIn(".", {"rm", "-rf", work});
    ::mkdir(work.c_str(), 0755);
    // The children run in other working folders, so the paths given to them have to be absolute.
    // The folder must exist for realpath to resolve it, and with a null second argument the result
    // is allocated and has to be freed.
    char* cwd = ::realpath(work.c_str(), nullptr);
    const std::string base = cwd;
    std::free(cwd);
    const std::string tree = base + "/tree";
    ::mkdir(tree.c_str(), 0755);

    const uint64_t bytes = GenerateTree(tree, megabytes * 1024 * 1024);
    std::printf("tree: %.1f MB in %s\n", static_cast<double>(bytes) / (1024.0 * 1024.0), tree.c_str());

    const std::string script = std::string(TARVIK_SOURCE_DIR) + "/examples/pack_data.lua";
    double cpu = ChildCpuSeconds();
    auto start = std::chrono::steady_clock::now();
    // Runs inside the tree but writes the archive next to it, so the archive cannot become part of
    // its own input. The log is deleted afterwards to leave zip the generated files alone.
    const int toolStatus = bench::RunIn(tree, {TARVIK_TOOL, script, "PackData('" + base + "/tree.pak')"});
    const double toolTime = Seconds(start);
    const double toolCpu = ChildCpuSeconds() - cpu;
    ::unlink((tree + "/Tarvik.log").c_str());

    // zip only brings an existing archive up to date: start from none.
    ::unlink((base + "/tree.zip").c_str());
    start = std::chrono::steady_clock::now();
    cpu = ChildCpuSeconds();
    const int zipStatus = bench::RunIn(tree, {"zip", "-9", "-r", "-q", base + "/tree.zip", "."});
    const double zipTime = Seconds(start);
    const double zipCpu = ChildCpuSeconds() - cpu;

    // Every entry read back, by the engine and by unzip -p.
    start = std::chrono::steady_clock::now();
    uint64_t readBytes = 0;
    bool readAll = true;
    {
        // The inner scope destroys the archive and buffer before the time is taken, so opening,
        // reading and cleaning up all count, as they do for the whole unzip process. The first
        // failure ends the loop.
        vfs::Archive archive;
        readAll = archive.LoadArchive(base + "/tree.pak");
        vfs::FileBuffer buffer;
        for (int i = 0; readAll && i < archive.GetFileCount(); ++i) {
            readAll = archive.GetFile(archive.GetEntry(i)->Name, buffer);
            readBytes += buffer.m_Size;
        }
    }
    const double readTime = Seconds(start);
    start = std::chrono::steady_clock::now();
    const int unzipStatus = bench::RunIn(base, {"unzip", "-p", "-qq", base + "/tree.zip"});
    const double unzipTime = Seconds(start);

    const uint64_t pakSize = FileSize(base + "/tree.pak");
    const uint64_t zipSize = FileSize(base + "/tree.zip");
    cpu_set_t usable;
    // The cores this process may run on, which can be fewer than the machine has, for example
    // under taskset. 0 means the query failed, and the estimate below is then printed as 0.
    const int usableCores = sched_getaffinity(0, sizeof(usable), &usable) == 0 ? CPU_COUNT(&usable) : 0;
    std::printf("cores: %u (the save's workers), %d usable by this run\n", std::thread::hardware_concurrency(),
                usableCores);
    std::printf("tarvik pack_data.lua: %7.2f s  %10llu bytes  (status %d)\n", toolTime,
                static_cast<unsigned long long>(pakSize), toolStatus);
    std::printf("zip -9 -r:            %7.2f s  %10llu bytes  (status %d)\n", zipTime,
                static_cast<unsigned long long>(zipSize), zipStatus);
    std::printf("engine read all:      %7.2f s  %10llu bytes  (%s)\n", readTime,
                static_cast<unsigned long long>(readBytes), readAll ? "ok" : "FAILED");
    std::printf("unzip -p:             %7.2f s  (status %d)\n", unzipTime, unzipStatus);
    // Guards the divisions below; a failed run can leave a size of 0.
    if (zipTime > 0 && zipSize > 0 && readTime > 0) {
        std::printf("time ratio tarvik/zip: %.2f (aim: at most 0.25 on 8 cores, 0.8 on 2)\n", toolTime / zipTime);
        // The estimate spreads the tool's processor time evenly over the usable cores: 40 s on 8
        // cores against 20 s for zip gives 5 / 20 = 0.25. It takes zip as working on one core.
        std::printf("processor seconds: tarvik %.2f (all threads), zip %.2f: on idle cores tarvik would take\n"
                    "about %.2f of zip's time\n",
                    toolCpu, zipCpu, zipCpu > 0 && usableCores > 0 ? toolCpu / usableCores / zipCpu : 0.0);
        std::printf("size ratio tarvik/zip: %.3f (aim: at most 1)\n",
                    static_cast<double>(pakSize) / static_cast<double>(zipSize));
        std::printf("read speed-up over unzip -p: %.2f (aim: at least 4)\n", unzipTime / readTime);
    }
    // Only failed runs or reads make the exit code 1; a missed aim shows in the printed figures
    // alone.
    return toolStatus == 0 && zipStatus == 0 && unzipStatus == 0 && readAll ? 0 : 1;
}
