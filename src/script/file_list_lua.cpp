#include "script/lua_handles.h"

#include <stdexcept>
#include <string>

#include <lua.hpp>

#include "script/file_list.h"

namespace script {

namespace {
// A folder that cannot be listed stops the script, so that a build step
// never goes on with the part it could read. Thrown from the bound
// functions below only: luabind unwinds the C++ frames between and raises
// it as a Lua error with the script's file and line in front.
class ListingError : public std::runtime_error {
public:
    explicit ListingError(const std::string& message) : std::runtime_error(message) {}
};

void PushListingError(lua_State* L, const ListingError& error)
{
    luaL_where(L, 1);
    lua_pushstring(L, error.what());
    lua_concat(L, 2);
}

void LuaBuild(FileList& list, const std::string& pattern)
{
    if (!list.Build(pattern)) throw ListingError("Build: " + list.GetFailure());
}

FileList* LuaSearchDir(const std::string& pattern)
{
    FileList* pList = SearchDir(pattern);
    if (!pList->GetFailure().empty()) throw ListingError("SearchDir: " + pList->GetFailure());
    return pList;
}
}  // namespace

void FileList::RegisterLua(lua_State* L)
{
    using namespace luabind;
    // luabind keeps its handlers for the whole program, in one chain for
    // every state.
    static const bool s_Handled = (register_exception_handler<ListingError>(&PushListingError), true);
    (void)s_Handled;
    module(L)
    [
        class_<FileList>("FileList")
            .def("Build", &LuaBuild)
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
        def("SearchDir", &LuaSearchDir)
    ];
}

}  // namespace script
