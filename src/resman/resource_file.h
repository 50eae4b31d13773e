#pragma once
// The base of every file-backed resource: it knows where its file is, reads
// it whole, and leaves the making of the device object to its subclass.
#include <cstdint>
#include <string>

#include "vfs/vfs.h"

namespace res {

class Tracked {
public:
    virtual ~Tracked() {}
    virtual void Reload() {}
};

class ResourceFile : public Tracked {
public:
    enum STATE {
        STATE_NEW = 0,
        STATE_LOADING = 1,
        STATE_LOADED = 2,
        STATE_READY = 3,
        STATE_RELEASED = 4,
        STATE_FAILED = 5
    };
    enum { TYPE_TEXTURE = 0, TYPE_FILE = 2 };

    ResourceFile() = default;
    ~ResourceFile() override;

    void Reload() override;
    // Makes the device object from the file buffer.
    virtual void Restore() = 0;
    // Drops the device object.
    virtual void Release() = 0;
    // Drops the device object also where Release would keep it: the device
    // it was made on is going away.
    virtual void ReleaseDeviceObject() { Release(); }
    // Reads the file, then Restore.
    virtual void Load();

    // Gives the resource its file and loads it; false when it cannot be found
    // or ends failed.
    bool Open(const std::string& name);
    // Bytes from memory instead of a file; the caller makes the object.
    void LoadFromMemory(const void* data, uint32_t length);

    // Memory figures of the device object for the memory report; false for
    // resources that hold none.
    struct MemoryUsage {
        uint32_t total = 0;
        uint32_t compressed = 0;
        uint32_t uncompressed = 0;
        uint32_t other = 0;
        uint32_t width = 0;
        uint32_t height = 0;
    };
    virtual bool GetMemoryUsage(MemoryUsage&) const { return false; }

    const std::string& GetName() const { return m_Name; }
    const std::string& GetPath() const { return m_Path; }
    const std::string& GetExtension() const { return m_Extension; }
    uint32_t GetNameHash() const { return m_NameHash; }
    uint32_t GetState() const { return m_State; }
    uint32_t GetResourceType() const { return m_ResourceType; }

protected:
    std::string m_Name;
    std::string m_Path;
    std::string m_Extension;
    uint32_t m_NameHash = 0;
    uint32_t m_ResourceType = TYPE_FILE;
    uint32_t m_State = STATE_NEW;
    vfs::FileBuffer m_FileBuffer;

private:
    ResourceFile(const ResourceFile&) = delete;
    ResourceFile& operator=(const ResourceFile&) = delete;
};

}  // namespace res
