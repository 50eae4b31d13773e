#pragma once
// What the editor tests share: a scratch working folder (snapshots go to
// "autosave" under it), a fresh snapshot history, modifier keys held through
// the platform's key state, and a document that keeps one line of text in
// its files so a test can tell which snapshot a load read.
#include <gtest/gtest.h>

#include <SDL_scancode.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor/editor_main.h"
#include "editor/game_base.h"
#include "editor/sprite_selection_panel.h"
#include "editor/sprite_set_panel.h"
#include "input/keyboard.h"
#include "support/log_capture.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"
#include "win32/testing.h"
#include "win32/windows.h"

namespace edtest {

// A document of one line of text; its files hold that line.
class TextDocument : public editor::GameBase {
public:
    bool Save(const std::string& path) override
    {
        m_Saved.push_back(path);
        std::ofstream out(path);
        if (!out) return false;
        out << m_Text;
        return true;
    }
    bool Load(const std::string& path) override
    {
        m_Loaded.push_back(path);
        std::ifstream in(path);
        if (!in) return false;
        m_Text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return true;
    }
    bool BeforeLoad() override
    {
        ++m_BeforeLoads;
        return true;
    }

    std::string m_Text = "opening";
    std::vector<std::string> m_Saved;
    std::vector<std::string> m_Loaded;
    int m_BeforeLoads = 0;
};

// A panel file with the two arrows, the exit button and `entries` entries.
inline void WritePanel(const std::string& file, const std::string& name, int entries)
{
    std::filesystem::create_directories("ui");
    std::ofstream out(file);
    out << "Panel = { Type = \"widget\", Name = \"" << name << "\", Pos = { 0, 0 }, Size = { 1, 1 },\n"
        << "  Children = {\n"
        << "    { Type = \"widget\", Name = \"ArrowUp\", Pos = { 0.9, 0 }, Size = { 0.05, 0.05 } },\n"
        << "    { Type = \"widget\", Name = \"ArrowDown\", Pos = { 0.9, 0.9 }, Size = { 0.05, 0.05 } },\n"
        << "    { Type = \"widget\", Name = \"Exit\", Pos = { 0.95, 0 }, Size = { 0.05, 0.05 } },\n";
    for (int i = 1; i <= entries; ++i)
        out << "    { Type = \"widget\", Name = \"Entry" << i << "\", Pos = { 0, " << i * 0.02
            << " }, Size = { 0.1, 0.02 } },\n";
    out << "  },\n}\n";
}

// Both picker panels' files in the working folder, and no panel of an
// earlier test's folder left loaded.
inline void WritePanels()
{
    for (const char* name : {editor::SpriteSetPanel::PANEL_NAME, editor::SpriteSelectionPanel::PANEL_NAME})
        if (ui::UIWidget* panel = ui::GetUIMan().GetPanel(name)) ui::GetUIMan().RemovePanel(panel, true);
    WritePanel(editor::SpriteSetPanel::PANEL_FILE, editor::SpriteSetPanel::PANEL_NAME,
               editor::SpriteSetPanel::ENTRY_COUNT);
    WritePanel(editor::SpriteSelectionPanel::PANEL_FILE, editor::SpriteSelectionPanel::PANEL_NAME,
               editor::SpriteSelectionPanel::ENTRY_COUNT);
}

inline LRESULT KeyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// A window whose key messages set the platform's modifier state, and the
// snapshot numbering of a new run; each test runs in its own scratch folder.
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        logcap::Start();

        win32::testing::Reset();
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = KeyProc;
        wc.lpszClassName = "EditorTest";
        RegisterClassExA(&wc);
        m_Hwnd =
            CreateWindowExA(0, "EditorTest", "editor", 0x82CA0000u, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
        ShowWindow(m_Hwnd, SW_SHOW);
        Pump();
        editor::EditorMain::ResetAutosaveHistory();
        ui::GetUIMan().SetRenderEnabled(true);
    }
    void TearDown() override
    {
        win32::testing::Reset();
        logcap::Stop();
    }

    void Pump()
    {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }
    void Hold(int scancode, bool down)
    {
        if (down)
            win32::testing::FeedKeyDown(m_Hwnd, scancode);
        else
            win32::testing::FeedKeyUp(m_Hwnd, scancode);
        Pump();
    }
    void HoldCtrl(bool down) { Hold(SDL_SCANCODE_LCTRL, down); }
    void HoldShift(bool down) { Hold(SDL_SCANCODE_LSHIFT, down); }

    static void Key(editor::EditorMain& editor, int code)
    {
        input::KeyRecord key;
        key.code = code;
        key.down = true;
        editor.OnKeyDown(&key);
    }
    static void Held(editor::EditorMain& editor, int code)
    {
        input::KeyRecord key;
        key.code = code;
        key.down = true;
        editor.OnKeyHeld(&key);
    }
    static void Click(editor::EditorMain& editor, int button, const math::Vec2& at)
    {
        editor.OnMouseDown(button, at);
        editor.OnMouseUp(button, at);
    }
    static std::string ReadText(const std::string& path)
    {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    HWND m_Hwnd = nullptr;
};

}  // namespace edtest
