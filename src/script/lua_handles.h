#pragma once
// luabind, with handles for the engine objects whose life the engine ends
// (util::LiveObject). Every binding file includes this header in place of
// <luabind/luabind.hpp>.
//
// luabind wraps a pointer or reference handed to Lua in an instance holder,
// and every conversion of a Lua value back to the C++ object asks that
// holder for the object: the "self" of a method call and every argument,
// by pointer or reference, const or not. A live object leaves for Lua in a
// holder of its own that keeps the object's life record; asked for a
// destroyed object it throws, and luabind turns the throw into a Lua error
// ("widget "HIGHSCORE" was deleted") that stops the calling script as any
// Lua error does. The object itself is never read once it is gone. A class
// registered with a holder type would not help here: luabind uses that type
// only for objects made by constructors and for functions returning the
// holder itself, while the engine hands out raw pointers.
#include <luabind/luabind.hpp>

#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "util/live_object.h"

namespace script {

// The error of a call through a handle whose object is gone.
class DeletedObjectError : public std::runtime_error {
public:
    explicit DeletedObjectError(const std::string& message) : std::runtime_error(message) {}
};

// Makes luabind report a DeletedObjectError with the script's file and line
// in front, as Lua's own errors are. Once per program.
void RegisterDeletedObjectError();

namespace handles {

// Puts the operators of handles (lua_handles.cpp) in place of luabind's own
// in the state's metatable of class instances; once per state, after
// luabind::open. PushLive sees to it for every state that gets a handle.
void InstallOperators(lua_State* L);

using luabind::detail::cast_graph;
using luabind::detail::class_id;

class LiveHolder : public luabind::detail::instance_holder {
public:
    LiveHolder(const util::LiveObject& object, void* pointer, class_id staticId, std::pair<class_id, void*> dynamic,
               bool isConst)
        : instance_holder(isConst),
          m_pLife(object.GetLife()),
          m_pKind(object.GetLiveKind()),
          m_Name(object.GetLiveName()),
          m_pObject(pointer),
          m_StaticId(staticId),
          m_DynamicId(dynamic.first),
          m_pDynamic(dynamic.second)
    {
    }

    std::pair<void*, int> get(const cast_graph& casts, class_id target) const override
    {
        if (target == IDENTIFY_ID) return std::pair<void*, int>(const_cast<LiveHolder*>(this), 0);
        if (!*m_pLife) throw DeletedObjectError(Describe() + " was deleted");
        return casts.cast(m_pObject, m_StaticId, target, m_DynamicId, m_pDynamic);
    }
    // The engine owns the object; a script never takes it over.
    void release() override {}

    // The live holder of an instance, or null for luabind's own holders.
    static const LiveHolder* Of(const luabind::detail::object_rep& instance)
    {
        return static_cast<const LiveHolder*>(instance.get_instance(IDENTIFY_ID).first);
    }
    // None of these reads the object.
    bool IsAlive() const { return *m_pLife; }
    // Two handles name the same object when they share its life record.
    const void* GetIdentity() const { return m_pLife.get(); }
    // The kind, and the name as it was when the handle was made.
    std::string Describe() const { return m_Name.empty() ? m_pKind : std::string(m_pKind) + " \"" + m_Name + "\""; }

private:
    // A class id no class has. Asked for it, a live holder answers with
    // itself, and every other holder with null (luabind's casts know no
    // such class): the operators tell a handle from other instances so.
    static constexpr class_id IDENTIFY_ID = static_cast<class_id>(-2);

    std::shared_ptr<const bool> m_pLife;
    const char* m_pKind;
    std::string m_Name;  // as it was when the handle was made
    void* m_pObject;
    class_id m_StaticId;
    class_id m_DynamicId;
    void* m_pDynamic;
};

// luabind's make_instance with the live holder: the class of the object's
// own kind where one is registered, else the class of its static type.
template <class T>
void PushLive(lua_State* L, T* object)
{
    if (!object) {
        lua_pushnil(L);
        return;
    }
    static const bool s_Registered = (RegisterDeletedObjectError(), true);
    (void)s_Registered;
    InstallOperators(L);
    typedef typename std::remove_const<T>::type Plain;
    Plain* plain = const_cast<Plain*>(object);
    const std::pair<class_id, void*> dynamic = luabind::detail::get_dynamic_class(L, plain);
    luabind::detail::class_rep* cls = luabind::detail::get_pointee_class(L, plain, dynamic.first);
    if (!cls) throw std::runtime_error("Trying to use unregistered class");
    luabind::detail::object_rep* instance = luabind::detail::push_new_instance(L, cls);
    void* storage = instance->allocate(sizeof(LiveHolder));
    try {
        new (storage) LiveHolder(*plain, plain, luabind::detail::registered_class<Plain>::id, dynamic,
                                 std::is_const<T>::value);
    } catch (...) {
        instance->deallocate(storage);
        lua_pop(L, 1);
        throw;
    }
    instance->set_instance(static_cast<LiveHolder*>(storage));
}

// luabind's own converters from Lua (the holder checks the life), with the
// way into Lua replaced.
template <bool IsConst>
struct PointerConverter : luabind::detail::pointer_converter {
    template <class T>
    void apply(lua_State* L, T* object)
    {
        PushLive(L, object);
    }
    template <class T>
    T* apply(lua_State* L, luabind::detail::by_pointer<T> tag, int index)
    {
        return pointer_converter::apply(L, tag, index);
    }
};
template <>
struct PointerConverter<true> : luabind::detail::const_pointer_converter {
    template <class T>
    void apply(lua_State* L, const T* object)
    {
        PushLive(L, object);
    }
    template <class T>
    const T* apply(lua_State* L, luabind::detail::by_const_pointer<T> tag, int index)
    {
        return const_pointer_converter::apply(L, tag, index);
    }
};

template <bool IsConst>
struct ReferenceConverter : luabind::detail::ref_converter {
    template <class T>
    void apply(lua_State* L, T& object)
    {
        PushLive(L, &object);
    }
    template <class T>
    T& apply(lua_State* L, luabind::detail::by_reference<T> tag, int index)
    {
        return ref_converter::apply(L, tag, index);
    }
};
template <>
struct ReferenceConverter<true> : luabind::detail::const_ref_converter {
    template <class T>
    void apply(lua_State* L, const T& object)
    {
        PushLive(L, &object);
    }
    template <class T>
    const T& apply(lua_State* L, luabind::detail::by_const_reference<T> tag, int index)
    {
        return const_ref_converter::apply(L, tag, index);
    }
};

}  // namespace handles
}  // namespace script

namespace luabind {

template <class T>
struct default_converter<T*, typename std::enable_if<util::IsLiveObject<T>::value>::type>
    : script::handles::PointerConverter<std::is_const<T>::value> {};

// What luabind::globals(L)["name"] = pointer hands over.
template <class T>
struct default_converter<T* const, typename std::enable_if<util::IsLiveObject<T>::value>::type>
    : script::handles::PointerConverter<std::is_const<T>::value> {};

template <class T>
struct default_converter<T&, typename std::enable_if<util::IsLiveObject<T>::value>::type>
    : script::handles::ReferenceConverter<std::is_const<T>::value> {};

}  // namespace luabind
