#pragma once
// The finalizers of luabind's class instances. luabind gives every instance
// one metatable whose __gc calls the object's __finalize, if it has one,
// and then destroys the C++ object: script code run from the collector, at
// any allocation, and an error there skipped the destruction. The kit's
// finalizer queue takes it over: an instance without a __finalize is
// destroyed at once, as before (no script code runs); one with a
// __finalize is queued and finalized where no engine frame is under way,
// and destroyed then whatever its __finalize does. A script class instance
// whose class has a __finalize when it is made is finalized at close too,
// in its turn, if it is still alive then.
#include <lua.hpp>

namespace script {

// After luabind::open. Runs inside a protected call.
void TakeOverInstanceFinalizers(lua_State* L);

}  // namespace script
