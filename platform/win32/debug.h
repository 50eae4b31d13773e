#pragma once
#include "win32/types.h"

// There is no debugger to talk to: the text is dropped unless the
// environment switch TARVIK_DEBUG_OUTPUT is set, when it goes to stderr.
void OutputDebugStringA(LPCSTR text);
