#include "script/lua_handles.h"

#include "script/file_list.h"

namespace script {

void FileList::RegisterLua(lua_State* L)
{
    using namespace luabind;
    module(L)
    [
        class_<FileList>("FileList")
            .def("Build", &FileList::Build)
            .def("GetFileC", &FileList::GetFileC)
            .def("GetFileName", &FileList::GetFileName)
            .def("GetBaseFileName", &FileList::GetBaseFileName)
            .def("GetExtension", &FileList::GetExtension)
            .def("IsDirectory", &FileList::IsDirectory)
            .def("IsHidden", &FileList::IsHidden)
            .def("IsSystem", &FileList::IsSystem)
            .def("IsArchive", &FileList::IsArchive)
            .def("IsReadOnly", &FileList::IsReadOnly)
            .def("Reset", &FileList::Reset)
            .def("SortNumber", &FileList::SortNumber)
            .def("GetRealPath", &FileList::GetRealPath),
        // The list stays in the registry; the script only borrows it.
        def("SearchDir", &SearchDir)
    ];
}

}  // namespace script
