// Filling the animation manager: the pack at first use, the binary files and
// ".sbp" descriptions of the mounted archives, or the ".sbp" files on disk;
// and the tool's conversion of every description into a binary file.
#include <algorithm>
#include <string>
#include <vector>

#include "bones/biped_anim_manager.h"
#include "num/crc32.h"
#include "script/scripthelper.h"
#include "ui/ui_manager.h"
#include "util/file_io.h"
#include "util/log.h"
#include "vfs/file_faults.h"
#include "vfs/vfs.h"
#include "win32/windows.h"

namespace bones {

BipedAnimManager& BipedAnimManager::Instance()
{
    static BipedAnimManager s_Manager;
    static const bool s_Loaded = (s_Manager.LoadInitial(), true);
    (void)s_Loaded;
    return s_Manager;
}

void BipedAnimManager::LoadInitial()
{
    bool pakPresent = false;
    {
        util::FileIO file;
        pakPresent = file.Open(ANIM_PAK_NAME, util::FILE_READ | util::FILE_BINARY);
    }
    if (pakPresent && LoadPak(ANIM_PAK_NAME)) {
        LOG_MSG(util::MSG_INIT) << "Loaded animations from PAK file";
        return;
    }
    const char* const instead = "the game loads the animations from their own files";
    if (pakPresent)
        script::ReportFileFault(ANIM_PAK_NAME, "did not load: it is no animation pack the game can read whole",
                                instead);
    else
        vfs::ReportUnreadableFileFault(ANIM_PAK_NAME, instead);
    LoadAll();
}

void BipedAnimManager::Reload()
{
    ClearSet();
    LoadAll();
}

std::vector<std::string> ListDiskScripts()
{
    std::vector<std::string> paths;
    for (const char* folder : {"anim", "bganim"}) {
        std::vector<std::string> names;
        WIN32_FIND_DATAA data;
        const std::string pattern = std::string(folder) + "/*.sbp";
        HANDLE find = FindFirstFileA(pattern.c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) continue;
        do {
            // A FIFO or device named like a description is no description:
            // passed over as a folder is.
            if (!(data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM)))
                names.push_back(data.cFileName);
        } while (FindNextFileA(find, &data));
        FindClose(find);
        // Sorted, so every run loads and reports in the same order.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) paths.push_back(std::string(folder) + "/" + name);
    }
    return paths;
}

void BipedAnimManager::LoadAll()
{
    vfs::VFS& files = vfs::VFS::Instance();
    std::vector<std::string> names;
    int found = files.ListFiles(names, "anim", "bpp");
    found += files.ListFiles(names, "bganim", "bpp");
    if (found > 0) {
        for (const std::string& name : names) {
            vfs::FileBuffer buffer;
            std::string why;
            if (!files.LoadFile(name, buffer, &why)) {
                LOG_MSG(util::MSG_ERROR) << "+Unable to load Animation " << name << "!";
                script::ReportPresentFileFault(name, "did not load: " + (why.empty() ? "it cannot be read" : why),
                                               "the game shows no animation of it, nor of the files after it");
                return;
            }
            // One loaded before (a reload) is kept, and no fault.
            const bool known = GetAnimation(FitNameField(vfs::GetFileTitle(name))) != nullptr;
            if (!LoadBinary(name, buffer) && !known)
                script::ReportFileFault(name, "did not load: it is no animation the game can read",
                                        "the game shows no animation of it");
        }
    }
    int scripts = files.ListFiles(names, "anim", "sbp");
    scripts += files.ListFiles(names, "bganim", "sbp");
    if (scripts > 0) {
        // The binary names are in the list too; their animations are present,
        // so LoadScript passes over them.
        for (const std::string& name : names) LoadScript(name);
        return;
    }
    for (const std::string& path : ListDiskScripts()) LoadScript(path);
}

bool BipedAnimManager::LoadBinary(const std::string& path, vfs::FileBuffer& buffer)
{
    uint32_t position = buffer.m_Position;
    const bool loaded = LoadBinaryFrom(path, buffer.GetData(), buffer.GetSize(), position, false);
    buffer.m_Position = position;
    return loaded;
}

int32_t BipedAnimManager::ConvertAnimations()
{
    // A description that does not load is an animation not exported: the
    // build step must hear of it, while the others are still written.
    int32_t failed = 0;
    for (const std::string& path : ListDiskScripts())
        if (!LoadScript(path)) ++failed;
    return failed + ExportBinaryAll();
}

}  // namespace bones
