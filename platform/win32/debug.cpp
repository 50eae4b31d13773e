/*
 * Passes debug text to stderr, reading its environment switch only once.
 */
#include "win32/debug.h"

#include <cstdio>
#include <cstdlib>

void OutputDebugStringA(LPCSTR text)
{
    static const bool enabled = std::getenv("TARVIK_DEBUG_OUTPUT") != nullptr;
    if (enabled && text) std::fputs(text, stderr);
}
