#pragma once
// Xlib, for what SDL leaves to the program: what happens when the X server
// it draws on goes away. The library is the one SDL's X11 driver opened.
#include <X11/Xlib.h>

#include "loader/library.h"

#define TARVIK_X11_FUNCTIONS(X) \
    X(XConnectionNumber) \
    X(XEventsQueued) \
    X(XFree) \
    X(XGetWindowAttributes) \
    X(XGetWindowProperty) \
    X(XInternAtom) \
    X(XSetErrorHandler) \
    X(XSetIOErrorExitHandler) \
    X(XSetIOErrorHandler) \
    X(XSync)

namespace loader {

struct X11Api {
    bool loaded = false;
    TARVIK_X11_FUNCTIONS(TARVIK_LOADER_SLOT)
};

// The table, the library opened on the first call (from any thread).
const X11Api& X11();
// Opens the library when it is not open yet; false when it cannot be used.
inline bool X11Available() { return X11().loaded; }

}  // namespace loader

#ifndef TARVIK_LOADER_DEFINITIONS
#define XConnectionNumber (::loader::X11().XConnectionNumber)
#define XEventsQueued (::loader::X11().XEventsQueued)
#define XFree (::loader::X11().XFree)
#define XGetWindowAttributes (::loader::X11().XGetWindowAttributes)
#define XGetWindowProperty (::loader::X11().XGetWindowProperty)
#define XInternAtom (::loader::X11().XInternAtom)
#define XSetErrorHandler (::loader::X11().XSetErrorHandler)
#define XSetIOErrorExitHandler (::loader::X11().XSetIOErrorExitHandler)
#define XSetIOErrorHandler (::loader::X11().XSetIOErrorHandler)
#define XSync (::loader::X11().XSync)
#endif
