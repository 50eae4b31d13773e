#include "loader/library.h"

#include <dlfcn.h>

#include <cstdio>

namespace loader {

Library::Library(const char* const* sonames)
{
    const char* error = nullptr;
    for (const char* const* name = sonames; *name && !m_pHandle; ++name) {
        m_Name = *name;
        m_pHandle = ::dlopen(*name, RTLD_NOW | RTLD_LOCAL);
        if (!m_pHandle && !error) error = ::dlerror();
    }
    if (!m_pHandle) std::fprintf(stderr, "loader: unable to open %s (%s)\n", m_Name.c_str(), error ? error : "");
}

void* Library::Find(const char* name)
{
    if (!m_pHandle) return nullptr;
    void* address = ::dlsym(m_pHandle, name);
    if (!address) std::fprintf(stderr, "loader: %s has no %s\n", m_Name.c_str(), name);
    return address;
}

}  // namespace loader
