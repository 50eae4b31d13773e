#pragma once
// Shared libraries the stand-ins open the first time a run needs them. A
// build step that only runs Lua never draws, plays or rasterises text, and
// mapping the software GL stack, SDL, the sound decoders and the font
// libraries at start cost it far more than its own work.
//
// Each library has a header here that includes the library's own header,
// lists the functions the stand-ins call, and maps those names onto a table
// filled with dlsym, so call sites read as plain calls into the library.
// Adding a function is adding its name to the list and one #define beside
// the others. Every table is filled all at once or not at all; the first
// use that finds a library missing says so once on stderr, and the gate
// functions (SdlAvailable and the like) answer false from then on.
#include <string>

namespace loader {

class Library {
public:
    // `sonames`: the names to try, null-terminated.
    explicit Library(const char* const* sonames);
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool IsOpen() const { return m_pHandle != nullptr; }

    template <typename F>
    bool Resolve(const char* name, F& function)
    {
        void* address = Find(name);
        function = reinterpret_cast<F>(address);
        return address != nullptr;
    }

private:
    void* Find(const char* name);

    // Never closed: code of a library may still run in exit handlers.
    void* m_pHandle = nullptr;
    std::string m_Name;
};

// For the leak check of a checked build, which runs at exit: no library is
// unmapped before it. Opening a display, a GL context or a sound device
// brings in libraries the engine never names (a GL driver, X11's helpers, a
// sound server's client), and their owners close them again when the device
// closes (libGLX drops its DRI driver with the display, SDL its GL library
// and sound client with the subsystem). A library unmapped so takes with it
// the pointers to the blocks it keeps and the name the check would excuse
// them by: they are reported as leaks with frames of no module. So in a
// checked build the program's own `dlclose` (library.cpp) closes nothing:
// whoever calls it, whenever, every library loaded stays for the process,
// as a library opened here always does. Plain builds unload as usual.

// SDL's ALSA output, finding no sound card, has ALSA write why on standard
// error, line after line ("ALSA lib confmisc.c:...: cannot find card '0'"),
// before SDL gives up on it: a player on such a machine would read a wall of
// it. This sends ALSA's own error lines nowhere, for the process; SDL's
// answer (no output) stands. Nothing happens where ALSA is not installed.
void QuietAlsaErrors();

}  // namespace loader

// For the library headers: one table slot per listed name, typed from the
// library's own declaration.
#define TARVIK_LOADER_SLOT(name) decltype(&::name) name = nullptr;
// For the loaders: resolves one listed name of `api` from `library`,
// clearing `ok` when it is missing.
#define TARVIK_LOADER_RESOLVE(name) ok = library.Resolve(#name, api.name) && ok;

// For a loader over one library: defines `const Api& Getter()`, whose table
// is filled on the first call from the first of the given sonames that
// opens, every name of `FUNCTIONS` resolved or none.
#define TARVIK_LOADER_DEFINE(Api, Getter, FUNCTIONS, ...)                    \
    namespace {                                                              \
    Api Load##Getter()                                                       \
    {                                                                        \
        static const char* const SONAMES[] = {__VA_ARGS__, nullptr};         \
        ::loader::Library library(SONAMES);                                  \
        Api api;                                                             \
        bool ok = library.IsOpen();                                          \
        FUNCTIONS(TARVIK_LOADER_RESOLVE)                                     \
        if (!ok) return Api();                                               \
        api.loaded = true;                                                   \
        return api;                                                          \
    }                                                                        \
    }                                                                        \
    const Api& Getter()                                                      \
    {                                                                        \
        static const Api api = Load##Getter();                               \
        return api;                                                          \
    }
