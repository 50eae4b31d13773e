#pragma once
// How os.exit ends the process. The kit's os.exit reads its code as Lua's
// own does and, with close, closes the calling state as its owner would;
// then it calls the handler, kit-wide and set like the allocator, or
// exit() while none is set. A handler never returns.
namespace LuaPlus {

typedef void (*ExitHandler)(int status);
void SetExitHandler(ExitHandler handler);

}  // namespace LuaPlus
