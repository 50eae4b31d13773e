#pragma once
// The engine's callback value: two words naming either an object and one of
// its member functions, or a free function. Copied by value, no allocation,
// invoked with one indirect call whatever it is bound to.
#include <cassert>
#include <cstring>
#include <type_traits>

namespace delegate_detail {
// Stands in for the bound object's class; calls go through the member
// function word with the object word as "this".
class Generic {};
}  // namespace delegate_detail

template <class Signature>
class Delegate;

template <class... Args>
class Delegate<void(Args...)> {
    typedef void (delegate_detail::Generic::*GenericMember)(Args...);
    typedef void (*FreeFunction)(Args...);

    // A member function of single-inheritance classes is one code word plus
    // a zero "this" adjustment; the delegate keeps the code word only.
    static_assert(sizeof(GenericMember) == 2 * sizeof(void*), "member function pointers of two words expected");

    struct StaticInvoker {
        void Invoke(Args... args) { reinterpret_cast<FreeFunction>(reinterpret_cast<void*>(this))(args...); }
    };

public:
    Delegate() = default;
    Delegate(FreeFunction function) { BindStatic(function); }
    template <class C>
    Delegate(C* object, void (C::*member)(Args...))
    {
        BindMember(object, member);
    }
    Delegate(const Delegate&) = default;
    Delegate& operator=(const Delegate&) = default;

    void Clear()
    {
        m_pObject = nullptr;
        m_pFunction = nullptr;
    }
    void BindStatic(FreeFunction function)
    {
        if (!function) {
            Clear();
            return;
        }
        m_pObject = reinterpret_cast<void*>(function);
        m_pFunction = CodeWord(reinterpret_cast<GenericMember>(&StaticInvoker::Invoke));
    }
    template <class C>
    void BindMember(C* object, void (C::*member)(Args...))
    {
        m_pObject = static_cast<void*>(object);
        m_pFunction = member ? CodeWord(reinterpret_cast<GenericMember>(member)) : nullptr;
    }

    bool IsEmpty() const { return !m_pObject && !m_pFunction; }
    bool IsBound() const { return !IsEmpty(); }

    // Callers test IsBound first; an empty delegate does nothing.
    void Invoke(Args... args) const
    {
        if (!m_pFunction) return;
        GenericMember member = FromCodeWord(m_pFunction);
        (static_cast<delegate_detail::Generic*>(m_pObject)->*member)(args...);
    }
    void operator()(Args... args) const { Invoke(args...); }
    // Calls the free function held in the object word.
    void InvokeStatic(Args... args) const
    {
        if (m_pObject) reinterpret_cast<FreeFunction>(m_pObject)(args...);
    }

    void* GetObject() const { return m_pObject; }
    void* GetFunction() const { return m_pFunction; }
    bool operator==(const Delegate& other) const
    {
        return m_pObject == other.m_pObject && m_pFunction == other.m_pFunction;
    }
    bool operator!=(const Delegate& other) const { return !(*this == other); }

private:
    static void* CodeWord(GenericMember member)
    {
        void* words[2];
        std::memcpy(words, &member, sizeof(words));
        assert(!words[1] && "only members of single-inheritance classes can be bound");
        return words[0];
    }
    static GenericMember FromCodeWord(void* code)
    {
        void* words[2] = {code, nullptr};
        GenericMember member;
        std::memcpy(&member, words, sizeof(member));
        return member;
    }

    void* m_pObject = nullptr;
    void* m_pFunction = nullptr;
};
