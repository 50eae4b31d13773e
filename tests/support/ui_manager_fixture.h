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
#include "support/log_capture.h"
#include "support/scratch.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

namespace uimantest {

// The captured log as "LEVEL message" lines, so messages and their levels
// compare byte for byte.
inline std::vector<std::string> Lines()
{
    std::vector<std::string> lines;
    const std::string& text = logcap::Text();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        std::string level;
        const size_t tag = line.rfind("  [MSG_");
        if (tag != std::string::npos) level = line.substr(tag + 3, line.find(']', tag) - tag - 3);
        lines.push_back(level + " " + logcap::MessageOf(line.c_str()));
    }
    return lines;
}
inline void ClearLog() { logcap::Clear(); }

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
        logcap::Start();
    }
    void TearDown() override
    {
        Man().ClearPanels();
        ResetManager();
        console::GetConsole().Shutdown();
        logcap::Stop();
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
