/*
 * Checks that a Delegate calls the free function or member it is bound to, passes arguments in
 * order, compares equal to its copy and does nothing when empty. The bound functions append one
 * number per call to a list, built so that its value shows which function ran and with what
 * arguments.
 */
#include <gtest/gtest.h>

#include <vector>

#include "util/delegate.h"

namespace {

struct Widget;
typedef Delegate<void(Widget*)> FinishDelegate;
typedef Delegate<void(int, Widget*)> EventDelegate;

struct Widget {
    int id = 0;
};

struct Listener {
    virtual ~Listener() = default;
    // A null widget counts as 0, and `base` tells listeners apart: code 9 with widget 5 on base 1
    // records 906.
    void OnEvent(int code, Widget* widget) { calls.push_back(code * 100 + (widget ? widget->id : 0) + base); }
    virtual void OnFinish(Widget* widget) { calls.push_back(-(widget ? widget->id : 0)); }
    std::vector<int> calls;
    int base = 0;
};

struct LoudListener : Listener {
    void OnFinish(Widget* widget) override { calls.push_back(1000 + (widget ? widget->id : 0)); }
};

std::vector<int> g_FreeCalls;
void FreeEvent(int code, Widget* widget) { g_FreeCalls.push_back(code * 10 + (widget ? widget->id : 0)); }

TEST(Delegate, EmptyUntilBoundAndAfterClear)
{
    EventDelegate empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(empty.IsBound());
    EventDelegate fromNull(static_cast<void (*)(int, Widget*)>(nullptr));
    EXPECT_TRUE(fromNull.IsEmpty());
    EXPECT_EQ(fromNull.GetObject(), nullptr);
    EXPECT_EQ(fromNull.GetFunction(), nullptr);

    Listener listener;
    EventDelegate bound(&listener, &Listener::OnEvent);
    EXPECT_TRUE(bound.IsBound());
    bound.Clear();
    EXPECT_TRUE(bound.IsEmpty());
    empty.Invoke(1, nullptr);  // does nothing
    EXPECT_EQ(sizeof(EventDelegate), 2 * sizeof(void*));
}

TEST(Delegate, FreeFunctionsGetTheArgumentsInOrder)
{
    g_FreeCalls.clear();
    Widget w;
    w.id = 7;
    EventDelegate d(FreeEvent);
    // A free function's address sits in the object slot, which helps a delegate stay two pointers
    // wide.
    EXPECT_EQ(d.GetObject(), reinterpret_cast<void*>(&FreeEvent));
    d.Invoke(3, &w);
    d.InvokeStatic(4, nullptr);
    EXPECT_EQ(g_FreeCalls, (std::vector<int>{37, 40}));
}

TEST(Delegate, CopiesCallTheSameMemberOnTheSameObject)
{
    Listener a, b;
    a.base = 1;
    b.base = 2;
    Widget w;
    w.id = 5;
    EventDelegate d(&a, &Listener::OnEvent);
    EventDelegate copy = d;
    EXPECT_EQ(copy, d);
    copy.Invoke(9, &w);
    // Rebinding `d` must leave `copy` on `a`: `b` records 800 + 0 + 2 = 802, while `a` gets 100 +
    // 0 + 1 = 101.
    d.BindMember(&b, &Listener::OnEvent);
    d.Invoke(8, nullptr);
    copy.Invoke(1, nullptr);
    EXPECT_EQ(a.calls, (std::vector<int>{906, 101}));
    EXPECT_EQ(b.calls, (std::vector<int>{802}));
}

TEST(Delegate, VirtualMembersDispatchOnTheObject)
{
    LoudListener loud;
    Listener plain;
    Widget w;
    w.id = 3;
    // Bound through the base class, the call still reaches the override, giving 1000 + 3.
    FinishDelegate d(static_cast<Listener*>(&loud), &Listener::OnFinish);
    d.Invoke(&w);
    d.BindMember(&plain, &Listener::OnFinish);
    d(&w);
    EXPECT_EQ(loud.calls, (std::vector<int>{1003}));
    EXPECT_EQ(plain.calls, (std::vector<int>{-3}));
}

}  // namespace
