#include "loader/library.h"

#include <dlfcn.h>

#include <cstdio>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#define TARVIK_LOADER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVIK_LOADER_ASAN 1
#endif
#endif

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

namespace {

extern "C" void DropAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void QuietAlsaErrors()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Never closed: the handler must stay with the library SDL opens,
        // which is this same one.
        void* alsa = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
        if (!alsa) return;
        typedef void (*Handler)(const char*, int, const char*, int, const char*, ...);
        typedef int (*SetHandler)(Handler);
        if (void* set = ::dlsym(alsa, "snd_lib_error_set_handler")) reinterpret_cast<SetHandler>(set)(&DropAlsaError);
    });
}


}  // namespace loader

// Unloading made a no-op in checked builds (see library.h): this definition
// in the program comes before the C library's in the lookup of every shared
// library, so SDL's, libGLX's and any other's calls land here (the link
// exports it: cmake asks for it by name). It takes no reference away and
// reports success; the library's destructors run at exit, as those of one
// never closed do. The C library's own unloads (its character-set and name
// service modules) do not come here, and it keeps those until exit anyway.
#if defined(TARVIK_LOADER_ASAN)
extern "C" __attribute__((visibility("default"))) int dlclose(void*) noexcept { return 0; }
#endif

// A library opened here keeps its thread-local variables in blocks the C
// library allocates when a thread first touches them. AddressSanitizer
// follows those blocks to have its leak check scan them, and guesses each
// block's bounds from a header it expects in front: a block that happens to
// start 16 bytes past a page boundary hands it a bogus range, and the check
// dies at exit ("Tracer caught signal 11"), in one build every time and in
// the next never, as the heap's layout falls. The check needs no guess: it
// takes whatever the dynamic linker allocates, those blocks among it, as
// reachable. Checked programs that open libraries therefore leave the blocks
// unfollowed; every other part of the leak check stays. Weak, so a program
// that gives its own options keeps them, and ASAN_OPTIONS still wins.
#if defined(TARVIK_LOADER_ASAN)
extern "C" __attribute__((weak)) const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

// The libraries opened here keep some blocks for the life of the process
// (D-Bus, fontconfig, Mesa...): a checked program started by hand, without
// a suppression file, should report only its own leaks and end with its own
// status. The list is platform/loader/lsan.supp, which CTest's runs use too.
// Weak, so a program that lists its own keeps them; LSAN_OPTIONS adds more.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions()
{
    return
#include "loader/lsan_suppressions.inc"
        ;
}

// Those blocks are expected, so the table of the suppressions that matched
// them is not printed at exit: a program that ends with nothing of its own
// leaked prints nothing from the leak check. A leak of its own is reported
// in full all the same. LSAN_OPTIONS (or ASAN_OPTIONS) may ask for the table.
extern "C" __attribute__((weak)) const char* __lsan_default_options() { return "print_suppressions=0"; }
