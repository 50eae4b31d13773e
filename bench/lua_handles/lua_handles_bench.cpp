// What a script handle to an engine object costs: method calls from Lua
// through a handle of a class whose life the engine ends (the handle checks
// the object's life on every call) against the same calls through a bare
// luabind pointer of a class of the same shape, and handing the object to
// Lua both ways. Prints nanoseconds per call and their ratio.
#include <chrono>
#include <cstdio>
#include <string>

#include "luaplus/luaplus.h"
#include "script/lua_handles.h"
#include "script/scripthelper.h"

namespace {

// Two classes alike but for their life record.
class Plain {
public:
    explicit Plain(const std::string& name) : m_Name(name) {}
    const std::string& GetName() const { return m_Name; }
    void SetValue(int value) { m_Value = value; }
    int GetValue() const { return m_Value; }
    Plain* Self() { return this; }

private:
    std::string m_Name;
    int m_Value = 0;
};

class Live : public util::LiveObject {
public:
    explicit Live(const std::string& name) : util::LiveObject("widget", &m_Name), m_Name(name) {}
    const std::string& GetName() const { return m_Name; }
    void SetValue(int value) { m_Value = value; }
    int GetValue() const { return m_Value; }
    Live* Self() { return this; }

private:
    std::string m_Name;
    int m_Value = 0;
};

const int kCalls = 1000000;

// The best of five runs of the loop, in nanoseconds per iteration.
double Time(LuaPlus::LuaState* state, const char* body)
{
    const std::string chunk = std::string("for i = 1, ") + std::to_string(kCalls) + " do " + body + " end";
    double best = 1e30;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        if (state->DoString(chunk.c_str()) != 0) {
            std::fprintf(stderr, "%s\n", state->GetLastError().c_str());
            return 0.0;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds < best) best = seconds;
    }
    return best * 1e9 / kCalls;
}

}  // namespace

int main()
{
    LuaPlus::LuaState* state = script::CreateState();
    lua_State* L = state->GetCState();
    using namespace luabind;
    module(L)[class_<Plain>("Plain")
                  .def("GetName", &Plain::GetName)
                  .def("SetValue", &Plain::SetValue)
                  .def("GetValue", &Plain::GetValue)
                  .def("Self", &Plain::Self),
              class_<Live>("Live")
                  .def("GetName", &Live::GetName)
                  .def("SetValue", &Live::SetValue)
                  .def("GetValue", &Live::GetValue)
                  .def("Self", &Live::Self)];
    Plain plain("HIGHSCORE");
    Live live("HIGHSCORE");
    globals(L)["p"] = &plain;
    globals(L)["l"] = &live;

    struct Row {
        const char* what;
        const char* plainBody;
        const char* liveBody;
    };
    const Row rows[] = {
        {"getter", "p:GetValue()", "l:GetValue()"},
        {"setter", "p:SetValue(i)", "l:SetValue(i)"},
        {"string getter", "p:GetName()", "l:GetName()"},
        {"hand out", "p:Self()", "l:Self()"},
    };
    std::printf("%-14s %12s %12s %8s\n", "call", "bare ns", "handle ns", "ratio");
    for (const Row& row : rows) {
        const double bare = Time(state, row.plainBody);
        const double handle = Time(state, row.liveBody);
        std::printf("%-14s %12.1f %12.1f %8.3f\n", row.what, bare, handle, bare > 0.0 ? handle / bare : 0.0);
    }
    LuaPlus::LuaState::Destroy(state);
    return 0;
}
