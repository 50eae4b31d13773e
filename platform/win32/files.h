#pragma once
#include "win32/types.h"

BOOL CreateDirectoryA(LPCSTR path, SECURITY_ATTRIBUTES* attributes);
BOOL DeleteFileA(LPCSTR path);
