#!/usr/bin/env python3
"""Fails when a file of platform/ calls SDL where a lost display could hold it.

SDL's video, cursors, clipboard, message boxes and GL contexts talk to the X
server, and SDL waits in loops of its own for some of its answers: a server
that ends inside one leaves the loop spinning for ever. Every such call runs
guarded, through the one file that names them, platform/win32/sdl_video.cpp,
where each SDL function is named only as the first argument of Guarded or
GuardedCall (which run it inside WithDisplay). Anywhere else in platform/,
an SDL function may be named only when it is in NEVER_REACHES_THE_DISPLAY
below, with its reason; any other, a function added to the loader's list or
called straight from SDL's headers included, fails. The loader itself
(platform/loader/), which only lists and resolves the names, is not read.
Usage: check_sdl_calls.py [source root]
"""
import os
import re
import sys

FUNNEL = "platform/win32/sdl_video.cpp"
GUARDS = ("Guarded", "GuardedCall")

# What may be called anywhere, each with why it never reaches the display.
NEVER_REACHES_THE_DISPLAY = {
    "SDL_SetHint": "sets a variable SDL reads later",
    "SDL_GetError": "reads SDL's last error text",
    "SDL_GetCurrentVideoDriver": "reads the started driver's name",
    "SDL_free": "frees SDL's memory",
    "SDL_memset": "fills memory",
    "SDL_zero": "a macro over SDL_memset",
    "SDL_VERSION": "a macro filling in the headers' version",
    "SDL_CreateRGBSurfaceWithFormatFrom": "wraps pixels in memory",
    "SDL_FreeSurface": "frees such a wrapper",
    "SDL_GetKeyFromScancode": "reads SDL's key table",
    "SDL_GL_SetAttribute": "sets what the next GL context asks for",
    "SDL_GL_GetProcAddress": "looks a name up in the loaded GL library",
    "SDL_OpenAudioDevice": "sound only",
    "SDL_CloseAudioDevice": "sound only",
    "SDL_PauseAudioDevice": "sound only",
    "SDL_GetNumAudioDevices": "sound only",
    "SDL_GetAudioDeviceName": "sound only",
}
# Calls allowed only with these exact arguments.
NEVER_REACHES_THE_DISPLAY_CALLS = {
    "SDL_InitSubSystem(SDL_INIT_AUDIO)": "starts sound only",
    "SDL_QuitSubSystem(SDL_INIT_AUDIO)": "stops sound only",
}

LOADER_NAME = re.compile(r"X\((SDL_\w+)\)")
NAME = re.compile(r"\bSDL_\w+")
GUARDED = re.compile(r"\b(?:%s)\(\s*$" % "|".join(GUARDS))


def strip(text):
    """The text with comments and string and character literals blanked,
    newlines kept, so that offsets still give line numbers."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + (c if j < n else ""))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def loader_names(root):
    with open(os.path.join(root, "platform/loader/sdl.h"), encoding="utf-8") as f:
        return set(LOADER_NAME.findall(f.read()))


def faults_in(path, relative, known):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = strip(f.read())
    faults = []
    for match in NAME.finditer(text):
        name = match.group(0)
        rest = text[match.end():]
        called = re.match(r"\s*\(", rest) is not None
        if name not in known and not called:
            continue  # a type, a constant
        if name in NEVER_REACHES_THE_DISPLAY:
            continue
        if any(text.startswith(call, match.start()) for call in NEVER_REACHES_THE_DISPLAY_CALLS):
            continue
        line = text.count("\n", 0, match.start()) + 1
        if relative == FUNNEL:
            if GUARDED.search(text[:match.start()]) and not called:
                continue
            faults.append("%s:%d: %s is named here other than as the first argument of %s"
                          % (relative, line, name, " or ".join(GUARDS)))
        else:
            faults.append("%s:%d: %s is named outside %s, unguarded against a display that goes away "
                          "(add it there, or to this script's list of calls that never reach the display, "
                          "with the reason)" % (relative, line, name, FUNNEL))
    return faults


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    known = loader_names(root)
    faults = []
    for folder, dirs, files in os.walk(os.path.join(root, "platform")):
        dirs.sort()
        relative_folder = os.path.relpath(folder, root)
        if relative_folder == "platform/loader" or relative_folder.startswith("platform/loader/"):
            dirs[:] = []
            continue
        for name in sorted(files):
            if not name.endswith((".cpp", ".h", ".inc")):
                continue
            path = os.path.join(folder, name)
            faults += faults_in(path, os.path.relpath(path, root), known)
    for fault in faults:
        print("check_sdl_calls: " + fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
