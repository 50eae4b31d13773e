/*
 * Keeps one entry per file name: a template loaded once and a queue of clones made from it.
 * GetSystem loads the file on the first request, refills an empty queue and hands out the oldest
 * copy; ReleaseSystem resets a copy and puts it at the back. The way back goes by the copy's own
 * file name, so a copy saved under another path no longer returns to the entry it came from.
 */
#include <algorithm>
#include <cassert>

#include "part2d/particle_system_cache.h"
#include "script/file_list.h"
#include "util/log.h"
#include "vfs/vfs.h"

namespace part2d {

Part2DCache& Part2DCache::Instance()
{
    static Part2DCache cache;
    return cache;
}

Part2DCache::Part2DCache() : m_Entries(true, true) {}

Part2DCache::~Part2DCache()
{
    // The copies go before their templates: the set deletes the entries.
    m_Entries.ForEach(
        [](PART_CACHE* pEntry, void*) {
            for (auto& copy : pEntry->Cache) {
                assert(copy && "Cache element is invalid!");
                copy.reset();
            }
            pEntry->Cache.clear();
        },
        nullptr);
    m_Entries.ClearSet();
}

Part2D* Part2DCache::GetSystem(const std::string& fileName, uint32_t poolSize, bool preload)
{
    PART_CACHE* pEntry = m_Entries.GetElement(fileName);
    if (!pEntry) pEntry = CacheFile(fileName, poolSize);
    // The entry of a file that failed is found above like any other, so the file is not read
    // again.
    if (!pEntry->IsValid) return nullptr;
    // A larger size takes effect only when the queue runs empty: with two copies ready and a new
    // size of 5, both are lent before five more are made.
    if (poolSize != 0) pEntry->PoolSize = poolSize;
    if (pEntry->Cache.empty()) FillPool(pEntry, 1);
    assert(!pEntry->Cache.empty() && "Part cache is empty!");
    if (preload || pEntry->Cache.empty()) return nullptr;
    Part2D* pSystem = pEntry->Cache.front().release();
    pEntry->Cache.erase(pEntry->Cache.begin());
    return pSystem;
}

void Part2DCache::ReleaseSystem(Part2D* pSystem)
{
    if (!pSystem) return;
    PART_CACHE* pEntry = m_Entries.GetElement(pSystem->GetFileName());
    // A template is never lent, so it never comes back here; a stray one
    // must not be deleted under its entry.
    if (pEntry == pSystem) return;
    if (pEntry && pEntry->IsValid) {
        pSystem->ClearParticles();
        for (int g = 0; g < pSystem->GroupC(); ++g) pSystem->GetGroup(static_cast<unsigned>(g))->SetGenTimer(0.0f);
        // The pool size is no upper limit here: the queue takes back every copy, even past it.
        pEntry->Cache.emplace_back(pSystem);
        return;
    }
    delete pSystem;
}

Part2DCache::PART_CACHE* Part2DCache::CacheFile(const std::string& fileName, uint32_t poolSize)
{
    PART_CACHE* pEntry = new PART_CACHE();
    pEntry->IsValid = pEntry->Load(fileName);
    if (pEntry->IsValid) {
        pEntry->PoolSize = poolSize;
        FillPool(pEntry, 0);
    } else {
        LOG_MSG(util::MSG_WARNING) << "Attempt to cache invalid part2d file " << fileName << " ! ";
    }
    m_Entries.AddElement(fileName, pEntry);
    return pEntry;
}

void Part2DCache::FillPool(PART_CACHE* pEntry, uint32_t minimum)
{
    assert(pEntry && pEntry->IsValid && "Cache element is invalid!");
    if (!pEntry || !pEntry->IsValid) return;
    // With a pool size of 0 the minimum decides, so GetSystem's 1 yields one copy and CacheFile's
    // 0 none. A fuller queue is never cut.
    const size_t target = std::max(pEntry->PoolSize, minimum);
    while (pEntry->Cache.size() < target) pEntry->Cache.emplace_back(pEntry->Clone(nullptr));
}

void Part2DCache::PreloadFolder(const std::string& Folder, uint32_t poolSize)
{
    assert(!Folder.empty() && "!Folder.empty()");
    if (Folder.empty()) return;
    std::vector<std::string> names;
    if (vfs::VFS::Instance().ListFiles(names, Folder, "p2d") > 0) {
        // The preload flag leaves the copies in their queue, so the dropped result loses nothing.
        for (const std::string& name : names) GetSystem(name, poolSize, true);
        return;
    }
    script::FileList list;
    list.Build(Folder + "/*.p2d");
    for (int i = 0; i < list.GetFileC(); ++i) GetSystem(list.GetFileName(i), poolSize, true);
}

}  // namespace part2d
