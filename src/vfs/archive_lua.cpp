#include <luabind/luabind.hpp>

#include "vfs/archive.h"

namespace vfs {

void Archive::RegisterLua(lua_State* state)
{
    using namespace luabind;
    module(state)
    [
        class_<Archive>("Archive")
            .def("LoadArchive", &Archive::LoadArchive)
            .def("SaveArchive", &Archive::SaveArchive)
            .def("FileExists", &Archive::FileExists)
            .def("AddFile", &Archive::AddFile),
        // Archives made here live until the program ends; the script does
        // not own them.
        def("CreateArchive", &CreateArchive)
    ];
}

}  // namespace vfs
