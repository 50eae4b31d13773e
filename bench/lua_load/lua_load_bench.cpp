// Loading a 5 MB Lua data table through the kit (translator included) against
// plain luaL_loadbuffer on the same text. Prints the times and their ratio.
// Then reads the loaded table back through the kit's lookups as a loader
// does (every key of every entry, vectors, strings copied), under the read
// budget a data file's state carries.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "luaplus/luaplus.h"
#include "luaplus/translate.h"

namespace {

// A data file in the shape the engine's loaders read: nested tables of
// numbers, strings and vectors. extra is put into every entry's text.
std::string MakeTable(size_t bytes, const char* text, const char* expression)
{
    std::string s = "Data = {\n";
    char line[512];
    for (int i = 0; s.size() < bytes; ++i) {
        std::snprintf(line, sizeof(line),
                      "  { Name = \"entry_%d\", Text = \"%s\", Pos = {%d.25, %d.5}, Color = {1, 0.5, 0.25, 1},"
                      " Size = %d, Flags = %s, Visible = %s, -- entry %d\n"
                      "    Frames = { %d, %d, %d, %d }, Script = [[OnClick(%d)]] },\n",
                      i, text, i % 1024, i % 768, i * 3, expression, (i & 1) ? "true" : "false", i, i, i + 1,
                      i + 2, i + 3, i);
        s += line;
    }
    s += "}\n";
    return s;
}

struct Times {
    double plain = 1e30;
    double kit = 1e30;
};

double LoadOnce(lua_State* L, const std::string& text, bool translate)
{
    auto start = std::chrono::steady_clock::now();
    int status = translate ? LuaPlus::LoadBuffer(L, text.data(), text.size(), "=bench")
                           : luaL_loadbuffer(L, text.data(), text.size(), "=bench");
    auto end = std::chrono::steady_clock::now();
    if (status != LUA_OK) std::printf("load failed: %s\n", lua_tostring(L, -1));
    lua_pop(L, 1);
    lua_gc(L, LUA_GCCOLLECT, 0);
    return std::chrono::duration<double>(end - start).count();
}

// Best of several rounds, the two sides taking turns so that load on the
// shared machine hits both alike.
void Compare(lua_State* L, const char* what, const std::string& plainText, const std::string& kitText)
{
    Times t;
    LoadOnce(L, plainText, false);  // warms the allocator up
    for (int round = 0; round < 9; ++round) {
        t.plain = std::min(t.plain, LoadOnce(L, plainText, false));
        t.kit = std::min(t.kit, LoadOnce(L, kitText, true));
    }
    std::printf("%-46s %5.2f MB  plain %8.2f ms  kit %8.2f ms  ratio %.3f (%+.1f %%)\n", what,
                kitText.size() / 1048576.0, t.plain * 1e3, t.kit * 1e3, t.kit / t.plain,
                (t.kit / t.plain - 1.0) * 100.0);
}

// What a loader makes of one entry: every key looked up, vectors counted
// and read by index, strings copied.
struct Entry {
    std::string name, text, script;
    double pos[2], color[4], frames[4], size;
    bool flags, visible;
};

void ReadVector(const LuaPlus::LuaObject& table, double* out, int n)
{
    if (table.GetTableCount() != n) return;
    for (int i = 0; i < n; ++i) out[i] = table.GetByIndex(i + 1).GetNumber();
}

std::string Text(const LuaPlus::LuaObject& value)
{
    const char* text = value.GetString();
    return text ? std::string(text) : std::string();
}

double ReadOnce(LuaPlus::LuaState* state, std::vector<Entry>& entries, size_t& count)
{
    auto start = std::chrono::steady_clock::now();
    entries.clear();
    const LuaPlus::LuaObject data = state->GetGlobal("Data");
    const int n = data.GetTableCount();
    for (int i = 1; i <= n; ++i) {
        const LuaPlus::LuaObject t = data.GetByIndex(i);
        Entry e{};
        e.name = Text(t.GetByName("Name"));
        e.text = Text(t.GetByName("Text"));
        e.script = Text(t.GetByName("Script"));
        ReadVector(t.GetByName("Pos"), e.pos, 2);
        ReadVector(t.GetByName("Color"), e.color, 4);
        ReadVector(t.GetByName("Frames"), e.frames, 4);
        e.size = t.GetByName("Size").GetNumber();
        e.flags = t.GetByName("Flags").GetNumber() != 0;
        e.visible = t.GetByName("Visible").GetBoolean();
        entries.push_back(e);
    }
    auto end = std::chrono::steady_clock::now();
    count = entries.size();
    return std::chrono::duration<double>(end - start).count();
}

void Read(LuaPlus::LuaState* state, const std::string& text)
{
    if (state->DoBuffer(text.data(), text.size(), "=bench") != 0) std::printf("load failed\n");
    std::vector<Entry> entries;
    size_t count = 0;
    double best = 1e30;
    for (int round = 0; round < 9; ++round) {
        // A loader's state reads its file once, under a budget of its own.
        state->SetReadBudget(uint64_t{1} << 24);
        best = std::min(best, ReadOnce(state, entries, count));
    }
    // An entry takes 20 lookups, 3 counts of 10 entries and 3 string copies.
    std::printf("%-46s %zu entries  %8.2f ms  %6.0f ns an entry\n", "read back through the kit's lookups", count,
                best * 1e3, best * 1e9 / static_cast<double>(count));
}

}  // namespace

int main()
{
    const size_t size = 5u << 20;
    LuaPlus::LuaState* state = LuaPlus::LuaState::Create();
    lua_State* L = state->GetCState();
    std::string data = MakeTable(size, "hello world", "0x10");
    Compare(L, "plain data table", data, data);
    data = MakeTable(size, "a & b | c << 1 >> 2, continue", "0x10");
    Compare(L, "operator characters inside strings", data, data);
    // Plain Lua cannot compile the extended operators: its side loads the
    // translator's output, so the difference is the translation itself.
    data = MakeTable(size, "hello world", "0x10 | 0x01 << 2");
    std::string translated;
    LuaPlus::TranslateChunk(data.data(), data.size(), "=bench", translated);
    Compare(L, "integer operators in every entry", translated, data);
    Read(state, MakeTable(size, "hello world", "0x10"));
    LuaPlus::LuaState::Destroy(state);
    return 0;
}
