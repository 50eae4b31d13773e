#pragma once
// Loads each particle file once, as a template system, and lends ready
// copies of it, so effects that come and go neither read nor parse a file
// each time. Copies come back through ReleaseSystem, cleaned, for the next
// taker.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "num/named_set.h"
#include "part2d/particle_system.h"

namespace part2d {

class Part2DCache {
public:
    // The template (never lent) with its pool of ready copies.
    struct PART_CACHE : public Part2D {
        uint32_t PoolSize = 0;
        // Oldest first.
        std::vector<std::unique_ptr<Part2D>> Cache;
        bool IsValid = false;
    };

    static Part2DCache& Instance();

    Part2DCache();
    virtual ~Part2DCache();

    // A copy with every particle dead and every generation timer at 0; the
    // taker owns it until it gives it back. Null for a file that does not
    // load, and always null with the preload flag. A pool size of 0 leaves
    // the entry's pool size as it was.
    Part2D* GetSystem(const std::string& fileName, uint32_t poolSize, bool preload);
    // Takes a copy back into its entry's pool; deletes a system that belongs
    // to no valid entry. Null is allowed.
    void ReleaseSystem(Part2D* pSystem);
    // Caches every ".p2d" of a folder (in the mounted archives, else on disk)
    // and fills its pool.
    void PreloadFolder(const std::string& Folder, uint32_t poolSize);
    // A new entry for the file, kept even when the file does not load so its
    // failure is reported once.
    PART_CACHE* CacheFile(const std::string& fileName, uint32_t poolSize);
    void FillPool(PART_CACHE* pEntry, uint32_t minimum);

    PART_CACHE* GetEntry(const std::string& fileName) const { return m_Entries.GetElement(fileName); }

private:
    Part2DCache(const Part2DCache&) = delete;
    Part2DCache& operator=(const Part2DCache&) = delete;

    num::NamedSet<PART_CACHE*> m_Entries;
};

}  // namespace part2d
