#pragma once
// The Windows names the engine calls, given by our own layer over POSIX and
// SDL2. Each area lives in its own header; this one gathers them.
#include "win32/types.h"
#include "win32/crt.h"
#include "win32/files.h"
#include "win32/debug.h"
#include "win32/nls.h"
#include "win32/time.h"
#include "win32/window.h"
#include "win32/stop_signals.h"
#include "win32/input.h"
#include "win32/display.h"
#include "win32/system.h"
#include "win32/dialogs.h"
#include "win32/gdi.h"
