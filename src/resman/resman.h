#pragma once
// The registry of file-backed resources: creators by file extension, and
// every resource made, kept under the name it was first asked for.
#include <cstdint>
#include <string>

#include "num/named_set.h"
#include "resman/resource_file.h"

namespace res {

class ResMan {
public:
    typedef ResourceFile* (*CreateFunc)();
    struct ResourceCreator {
        explicit ResourceCreator(CreateFunc function) : m_Create(function) {}
        CreateFunc m_Create;
    };

    static ResMan& Instance();
    ~ResMan();

    void RegisterExtension(CreateFunc function, const std::string& extension);
    ResourceFile* GetResource(const std::string& name);
    ResourceFile* LoadResource(const std::string& name);
    bool HasResource(const std::string& name) const;
    void ReleaseResource(const std::string& name);
    void ReleaseAll();
    void RestoreAll();
    void ReloadAll();
    void ReleaseTextures();
    // Every ready texture gives its device object back, forced ones too; the
    // device's shutdown calls it so that no texture outlives its device. The
    // resources stay and load again at their next use.
    void ReleaseDeviceObjects();
    // Texture memory of the ready textures: the total in bytes, the three
    // parts in kilobytes; with dump, one line per texture, smallest first.
    void MemoryReport(uint32_t& count, uint32_t& total, uint32_t& compressedKB, uint32_t& uncompressedKB,
                      uint32_t& otherKB, bool dump) const;

    static std::string GetExtension(const std::string& name);
    ResourceCreator* GetCreator(const std::string& name) const;
    int GetResourceCount() const { return m_Resources.GetElementCount(); }

private:
    ResMan();
    ResMan(const ResMan&) = delete;
    ResMan& operator=(const ResMan&) = delete;

    num::NamedSet<ResourceCreator*> m_Creators;
    num::NamedSet<ResourceFile*> m_Resources;
};

}  // namespace res
