#pragma once
// The UI manager as the game has it: the console's Lua state with the whole
// UI script interface (where widget event scripts run), panels written by the
// test into its scratch folder, and the log lines of the test.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "luaplus/luaplus.h"
#include "math/vector.h"
#include "script/scripthelper.h"
#include "support/scratch.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

namespace uimantest {

inline std::vector<std::string>& Lines()
{
    static std::vector<std::string> lines;
    return lines;
}
// Each log line as "LEVEL text": the location prefix dropped, the level tag
// moved to the front, so messages compare byte for byte.
inline void CaptureLine(const char* text)
{
    std::string line(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
    std::string level;
    const size_t tag = line.rfind("  [MSG_");
    if (tag != std::string::npos) {
        level = line.substr(tag + 3, line.size() - tag - 4);
        line.erase(tag);
    }
    const size_t prefix = line.find(")> ");
    if (prefix != std::string::npos && line.find('(') < prefix) line.erase(0, prefix + 3);
    Lines().push_back(level + " " + line);
}

class UIManagerTest : public scratch::Test {
protected:
    void SetUp() override
    {
        scratch::Test::SetUp();
        Man().ClearPanels();
        ResetManager();
        console::GetConsole().Init(Path("no_console.lua"));
        lua_State* L = console::GetConsole().GetState()->GetCState();
        math::Vec2::RegisterLua(L);
        ui::UIManager::RegisterLua(L);
        Lines().clear();
        util::Log::Instance().SetCallback(&CaptureLine);
    }
    void TearDown() override
    {
        Man().ClearPanels();
        ResetManager();
        console::GetConsole().Shutdown();
        scratch::Test::TearDown();
    }
    static void ResetManager()
    {
        ui::UIManager& man = Man();
        man.SetEnabled(true);
        man.EnableInput(true);
        man.ClearEditWidget();
        man.SetKeyFocus(nullptr);
        man.SetFocus(nullptr);
        man.SetDragTarget(nullptr);
        man.SetOpenDropDown(nullptr);
        man.SetHoverTip("");
    }

    static ui::UIManager& Man() { return ui::GetUIMan(); }

    void Write(const std::string& name, const std::string& text)
    {
        std::ofstream out(Path(name), std::ios::binary);
        out << text;
    }
    std::string Read(const std::string& name)
    {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ui::UIWidget* Load(const std::string& name, const std::string& text)
    {
        Write(name, text);
        return Man().AddPanel(Path(name));
    }

    // Lua run in the console's state, as event scripts run.
    void Run(const std::string& text) { console::GetConsole().Execute(text); }
    std::string GlobalString(const char* name)
    {
        return script::ToString(script::GetGlobal(console::GetConsole().GetState(), name), "<none>");
    }
    int GlobalInt(const char* name)
    {
        return script::ToInt(script::GetGlobal(console::GetConsole().GetState(), name), -1);
    }

    static bool Logged(const std::string& line)
    {
        for (const std::string& l : Lines())
            if (l == line) return true;
        return false;
    }
    static int CountAt(const std::string& level)
    {
        int n = 0;
        for (const std::string& l : Lines())
            if (l.compare(0, level.size() + 1, level + " ") == 0) ++n;
        return n;
    }
};

}  // namespace uimantest
