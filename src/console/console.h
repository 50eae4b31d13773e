#pragma once
#include <string>
#include <vector>

#include "input/keyboard.h"

namespace LuaPlus {
class LuaState;
}
struct lua_State;
class Image;

namespace console {

// The in-game Lua console, and above all the owner of the Lua state in which
// the running game executes its script strings. It opens and closes with F11,
// keeps the last 50 log lines and commands, and lets the user type Lua with a
// history. Every log line reaches it through the log's text callback.
class Console : public input::KeyboardListener {
public:
    static const size_t MAX_LINES = 50;

    struct KeyBinding {
        int m_Key;
        std::string m_Command;
    };

    Console();
    ~Console() override;

    // Creates the Lua state, runs the console script in it and reads the
    // table "Console". The second argument is not used.
    bool Init(const std::string& scriptFile, const std::string& unused = std::string());
    // Closes the Lua state, running the scripts' finalizers while everything
    // they may reach still stands: the game closes it before its managers go.
    // An open console closes with it, and a line half typed is let go.
    void Shutdown();
    // The class "Console" with "do", and "GetConsole" (console/console_lua.cpp).
    static void RegisterLua(lua_State* L);

    void Execute(const std::string& text);
    // Runs `call`, a call of a function the console script defines and the
    // game calls by name ("OnStartUp()"), as Execute does; one that fails,
    // the function not there included, is also said as a fault of the
    // console script through the file fault handler.
    void CallHook(const std::string& call);
    void ExecuteF(const char* format, ...);
    void AddLine(const std::string& text);
    // The log's text callback: the line goes to the console singleton.
    static void OnLogLine(const char* text);

    bool IsOpen() const { return m_Open; }
    void SetLocked(bool locked) { m_Disabled = locked; }
    void BindKey(int key, const std::string& command);

    // The background strip, the newest lines that fit above the text height
    // and the typed line, in the default font; nothing while closed.
    void Render();

    void OnKeyDown(input::KeyRecord* key) override;
    void OnChar(int32_t code) override;
    // Open, the console takes the whole keyboard: what is typed into it
    // reaches no text field, editor or other listener of the game.
    bool TakesKeyboard() const override { return m_Open && !m_Disabled; }

    LuaPlus::LuaState* GetState() const { return m_pState; }
    const std::vector<std::string>& GetLines() const { return m_Lines; }
    const std::string& GetInput() const { return m_Input; }
    const std::vector<std::string>& GetHistory() const { return m_History; }
    uint32_t GetHistoryIndex() const { return m_HistoryIndex; }
    float GetPromptPos() const { return m_PromptPos; }
    float GetBackgroundHeight() const { return m_BackgroundHeight; }
    float GetTextHeight() const { return m_TextHeight; }

private:
    bool m_Open;
    bool m_Disabled;
    bool m_Echo;
    Image* m_pBackground = nullptr;
    std::vector<std::string> m_Lines;
    std::string m_Input;
    // Execute's work: false when the text failed as it ran (logged).
    bool Run(const std::string& text);

    LuaPlus::LuaState* m_pState;
    std::string m_ScriptFile;
    bool m_Closing = false;  // while Shutdown closes the state
    std::string m_Unused;
    float m_PromptPos;
    float m_BackgroundHeight;
    float m_TextHeight;
    uint32_t m_HistoryIndex;
    std::vector<std::string> m_History;
    std::vector<KeyBinding> m_KeyBindings;
};

// The console singleton, made on first use; also the script function
// "GetConsole".
Console& GetConsole();

}  // namespace console
