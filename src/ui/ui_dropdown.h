#pragma once
// A closed box showing the current option and a button; a release on the
// button opens the list of options below the widget, and a release on a row
// chooses it, closes the list and fires "selected". While the list is open
// the UI manager knows the widget as its open drop-down and offers it the
// mouse before the panels; it lets go of it whenever the list closes.
#include <memory>
#include <string>
#include <vector>

#include "ui/ui_widget.h"

namespace ui {

class UIDropDown : public UIWidget {
public:
    UIDropDown(UIWidget* parent, const std::string& name);
    ~UIDropDown() override;

    bool Init(const std::string& name, const math::Vec2& pos, const math::Vec2& size) override;
    bool Load(LuaPlus::LuaObject& table) override;
    bool Tick(float dt) override;
    bool Render(bool force) override;
    bool OnMouseUp(const math::Vec2& pos, int button) override;
    bool OnMouseHeld(const math::Vec2& pos, int button) override;
    bool IsInside(const math::Vec2& pos) override;
    void SetPosition(const math::Vec2& offset) override;
    bool HasVisual() override;
    void SetText(const std::string& text) override;
    void SetWideText(const std::u16string& text) override;
    void RefreshText() override;
    UIWidget* Clone() override;
    void RefreshFont() override;
    bool SaveProperties(script::WriteLua& writer) override;

    // The UTF-8 text becomes an option at the end; the first option made
    // current when there was none. Answers true.
    bool AddOption(const std::string& text);
    // Any index is stored; only one naming an option changes the shown text.
    void SetCurrentOption(int index, bool fireEvent);
    // The first option whose text as added equals the text (letter case
    // counts) becomes current, without the event.
    void SetCurrentOptionFromText(const std::string& text);
    int GetSelected() const { return m_Current; }
    // Empty when the current index names no option.
    std::string GetSelectedText() const;
    std::string GetOriginalSelectedText() const;
    bool IsOpen() const { return m_Open; }
    // Opening tells the manager nothing; closing lets it go of the list.
    void SetOpen(bool open);
    // Every option goes; the shown text and the open flag stay.
    void Clear();
    int GetOptionCount() const { return static_cast<int>(m_Options.size()); }
    const UIText& GetOption(int index) const { return *m_Options[static_cast<size_t>(index)]; }
    bool GetCoversCompletely() const { return m_CoversCompletely; }
    void SetCoversCompletely(bool covers) { m_CoversCompletely = covers; }
    const math::Vec2& GetButtonPos() const { return m_ButtonPos; }
    const math::Vec2& GetButtonSize() const { return m_ButtonSize; }

    // A script class registered as "SliderWidget".
    static void RegisterLua(lua_State* L);

private:
    // The list closed: the manager no longer offers it the mouse first.
    void ReleaseFromManager();

    std::vector<std::unique_ptr<UIText>> m_Options;
    bool m_Open = false;
    int m_Current = -1;
    math::Vec2 m_ButtonPos{0.0f, 0.0f};
    math::Vec2 m_ButtonSize{0.0f, 0.0f};
    bool m_CoversCompletely = false;
};

}  // namespace ui
