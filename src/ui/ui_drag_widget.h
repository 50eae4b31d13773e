#pragma once
// A grip: pressing the left button on it drags a widget (its parent, or the
// grip itself when it sits directly under its panel's root) until the button
// is released. One drag runs at a time, shared by every drag widget.
#include <string>

#include "math/vector.h"
#include "ui/ui_widget.h"

namespace ui {

class UIDragWidget : public UIWidget {
public:
    UIDragWidget(UIWidget* parent, const std::string& name);
    ~UIDragWidget() override;

    bool Load(LuaPlus::LuaObject& table) override;
    bool Tick(float dt) override;
    bool Render(bool force) override;
    bool OnMouseDown(const math::Vec2& pos, int button) override;
    UIWidget* Clone() override;
    bool SaveProperties(script::WriteLua& writer) override;

    // The script class "DragWidget" (ui_drag_widget_lua.cpp); the engine's
    // own registration leaves it out, scripts use GetDragWidgetByName.
    static void RegisterLua(lua_State* L);

    const std::string& GetStartDragScript() const { return m_StartDragScript; }
    void SetStartDragScript(const std::string& script) { m_StartDragScript = script; }
    const std::string& GetEndDragScript() const { return m_EndDragScript; }
    void SetEndDragScript(const std::string& script) { m_EndDragScript = script; }
    bool DoNotPushToFront() const { return m_DoNotPushToFront; }
    // True turns the pushing off.
    void SetPushToFront(bool doNotPush) { m_DoNotPushToFront = doNotPush; }

    UIWidget* GetMovedWidget() const { return m_pMovedWidget; }
    static UIWidget* GetDragged() { return s_pDragged; }
    static const math::Vec2& GetGrabOffset() { return s_GrabOffset; }
    // Every widget's destruction passes here (through the UI manager), so no
    // drag and no grip keeps a pointer to a widget that is gone.
    static void ForgetWidget(UIWidget* widget);

private:
    UIWidget* m_pRoot = nullptr;
    UIWidget* m_pMovedWidget = nullptr;
    std::string m_StartDragScript;
    std::string m_EndDragScript;
    bool m_DoNotPushToFront = false;
    bool m_NeedsInit = true;

    static UIWidget* s_pDragged;
    static math::Vec2 s_GrabOffset;
};

}  // namespace ui
