#pragma once
// An engine object a script can hold while the engine, or another script,
// ends its life: widgets of every kind, particle systems and their groups,
// scenes and their waypoints, the file lists of SearchDir. Scripts hold such
// objects through handles (script/lua_handles.h) that share the object's life
// record: a flag that turns false when the object is destroyed. The record
// belongs to this one life, not to the address, so a handle never reaches a
// newer object made where the old one was. The record is made when the
// object is first handed to a script; objects that never meet a script pay
// nothing but its pointer.
#include <memory>
#include <string>
#include <type_traits>

namespace util {

class LiveObject {
public:
    // True while the object lives; the object sets it false as it goes.
    std::shared_ptr<const bool> GetLife() const
    {
        if (!m_pLife) m_pLife = std::make_shared<bool>(true);
        return m_pLife;
    }
    // What an error calls the object ("widget", "particle group" ...), and
    // its name where its kind has one.
    const char* GetLiveKind() const { return m_pLiveKind; }
    std::string GetLiveName() const { return m_pLiveName ? *m_pLiveName : std::string(); }

protected:
    // The name, when given, is a member of the object itself, read when the
    // object is handed to a script.
    explicit LiveObject(const char* kind, const std::string* name = nullptr) : m_pLiveKind(kind), m_pLiveName(name) {}
    // A copy lives a life of its own, and names no member of its original.
    LiveObject(const LiveObject& other) : m_pLiveKind(other.m_pLiveKind) {}
    LiveObject& operator=(const LiveObject&) { return *this; }
    ~LiveObject()
    {
        if (m_pLife) *m_pLife = false;
    }

private:
    mutable std::shared_ptr<bool> m_pLife;
    const char* m_pLiveKind;
    const std::string* m_pLiveName = nullptr;
};

template <class T>
struct IsLiveObject : std::is_base_of<LiveObject, T> {};

}  // namespace util

// Pointers and references of these objects cross into Lua only through the
// converters of script/lua_handles.h. They are declared here, beside the
// base, so a file that hands such an object to luabind without including
// that header fails to compile, instead of giving a script a bare pointer.
namespace luabind {
template <class T, class Enable>
struct default_converter;
template <class T>
struct default_converter<T*, typename std::enable_if<util::IsLiveObject<T>::value>::type>;
template <class T>
struct default_converter<T* const, typename std::enable_if<util::IsLiveObject<T>::value>::type>;
template <class T>
struct default_converter<T&, typename std::enable_if<util::IsLiveObject<T>::value>::type>;
}  // namespace luabind
