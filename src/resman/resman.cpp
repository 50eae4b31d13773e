/*
 * Hands out one shared object per resource name. GetResource answers from the stored set; on a
 * miss LoadResource picks a creator by file extension, lets it make an empty object, opens that
 * and stores it only if opening succeeded. Creators must therefore be registered before the first
 * request for their extension. The remaining calls walk the stored resources to drop, rebuild or
 * measure their device objects, and leave the entries in place.
 */
#include "resman/resman.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "util/log.h"

namespace res {

ResMan& ResMan::Instance()
{
    static ResMan manager;
    return manager;
}

ResMan::ResMan() : m_Creators(true, true), m_Resources(true, true) {}

// Both sets are emptied here by hand because members would otherwise be destroyed in reverse order
// of declaration, a rule that a reordering in the header would silently change.
ResMan::~ResMan()
{
    // Resources first: their destructors may still reach device objects the
    // creators' module owns.
    m_Resources.ClearSet();
    m_Creators.ClearSet();
}

// The extension is given without a dot, as "tga", because lookups ask for the text after the last
// dot. Registering it again swaps the function in the existing creator, so the latest registration
// wins.
void ResMan::RegisterExtension(CreateFunc function, const std::string& extension)
{
    if (ResourceCreator* creator = GetCreator(extension)) {
        LOG_MSG(util::MSG_WARNING) << "Double register extension " << extension << " in resource manager";
        creator->m_Create = function;
        return;
    }
    m_Creators.AddElement(extension, new ResourceCreator(function));
    LOG_MSG(util::MSG_INIT) << "Register extension " << extension << " in resource manager";
}

// "maps/a.tar.gz" gives "gz" and "a." gives an empty string. A name without a dot comes back
// whole, which lets GetCreator take a bare extension as well as a file name.
std::string ResMan::GetExtension(const std::string& name)
{
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

ResMan::ResourceCreator* ResMan::GetCreator(const std::string& name) const
{
    return m_Creators.GetElement(GetExtension(name));
}

ResourceFile* ResMan::GetResource(const std::string& name)
{
    // A stored resource is returned in whatever state it is, released included; nothing is
    // restored here.
    if (ResourceFile* resource = m_Resources.GetElement(name)) return resource;
    return LoadResource(name);
}

ResourceFile* ResMan::LoadResource(const std::string& name)
{
    // An empty name is a caller's slip (an unset image field), not a reason
    // to stop the program: it fails like any missing file.
    if (name.empty()) {
        LOG_MSG(util::MSG_WARNING) << "Unable to find resource " << name;
        return nullptr;
    }
    ResourceCreator* creator = GetCreator(name);
    if (!creator || !creator->m_Create) {
        LOG_MSG(util::MSG_ERROR) << "Unable to find loader function for resource " << name;
        return nullptr;
    }
    ResourceFile* resource = creator->m_Create();
    if (!resource) {
        LOG_MSG(util::MSG_ERROR) << "Unable to find create resource " << name;
        return nullptr;
    }
    // Open reads the file at once. The entry is stored under the name as asked for, while the
    // resource's own m_Name is lower case.
    if (resource->Open(name)) {
        m_Resources.AddElement(name, resource);
        return resource;
    }
    // A failed object is not kept, so the next request for the name tries the file again.
    delete resource;
    LOG_MSG(util::MSG_ERROR) << "Error loading resource " << name;
    return nullptr;
}

bool ResMan::HasResource(const std::string& name) const { return m_Resources.ElementExists(name); }

// A name that is not stored is ignored rather than loaded.
void ResMan::ReleaseResource(const std::string& name)
{
    if (ResourceFile* resource = m_Resources.GetElement(name)) resource->Release();
}

void ResMan::ReleaseAll()
{
    m_Resources.ForEach([](ResourceFile* resource) { resource->Release(); });
}

void ResMan::RestoreAll()
{
    m_Resources.ForEach([](ResourceFile* resource) { resource->Restore(); });
}

void ResMan::ReloadAll()
{
    // Release and Restore are called directly, since the base Reload would go through Load and
    // read each file again.
    m_Resources.ForEach([](ResourceFile* resource) {
        resource->Release();
        resource->Restore();
    });
}

void ResMan::ReleaseTextures()
{
    m_Resources.ForEach([](ResourceFile* resource) {
        if (resource->GetResourceType() == ResourceFile::TYPE_TEXTURE) resource->Release();
    });
}

void ResMan::ReleaseDeviceObjects()
{
    m_Resources.ForEach([](ResourceFile* resource) {
        // Asks for ReleaseDeviceObject because a plain Release may keep the object of some
        // textures.
        if (resource->GetResourceType() == ResourceFile::TYPE_TEXTURE &&
            resource->GetState() == ResourceFile::STATE_READY)
            resource->ReleaseDeviceObject();
    });
}

void ResMan::MemoryReport(uint32_t& count, uint32_t& total, uint32_t& compressedKB, uint32_t& uncompressedKB,
                          uint32_t& otherKB, bool dump) const
{
    count = total = compressedKB = uncompressedKB = otherKB = 0;
    // The parts are summed in bytes and divided once at the end: three textures of 700 bytes give
    // 2100 / 1024 = 2 KB, where dividing each would give 0.
    uint64_t compressed = 0, uncompressed = 0, other = 0;
    std::vector<std::pair<const ResourceFile*, ResourceFile::MemoryUsage>> listed;
    m_Resources.ForEach([&](ResourceFile* resource) {
        if (resource->GetResourceType() != ResourceFile::TYPE_TEXTURE ||
            resource->GetState() != ResourceFile::STATE_READY)
            return;
        ResourceFile::MemoryUsage usage;
        // A texture that reports no figures is left out of the count as well as the sums.
        if (!resource->GetMemoryUsage(usage)) return;
        ++count;
        total += usage.total;
        compressed += usage.compressed;
        uncompressed += usage.uncompressed;
        other += usage.other;
        if (dump) listed.emplace_back(resource, usage);
    });
    compressedKB = static_cast<uint32_t>(compressed / 1024);
    uncompressedKB = static_cast<uint32_t>(uncompressed / 1024);
    otherKB = static_cast<uint32_t>(other / 1024);
    if (!dump) return;
    std::stable_sort(listed.begin(), listed.end(),
                     [](const auto& a, const auto& b) { return a.second.total < b.second.total; });
    for (const auto& entry : listed)
        LOG_MSG(util::MSG_WARNING) << "IMG " << entry.first->GetName() << "[" << entry.second.width << "x"
                                   << entry.second.height << "], " << (entry.second.total / 1024) << "kb";
}

}  // namespace res
