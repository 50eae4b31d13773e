#pragma once
// The widget that runs a particle system inside its rectangle: the system's
// groups emit at random points of the widget, and the system is drawn with
// the widget or, with "ForceOnTop", over its whole panel in the overlay
// pass. It lives with the particles (which sit above the UI) and joins the
// UI manager's factory and script registration through AddToUIManager,
// bringing the particle movers' script functions with it.
#include <string>

#include "ui/ui_widget.h"

struct lua_State;

namespace part2d {
class Part2D;
}

namespace ui {

class UIPart2DWidget : public UIWidget {
public:
    UIPart2DWidget(UIWidget* parent, const std::string& name);
    ~UIPart2DWidget() override;

    bool Init(const std::string& name, const math::Vec2& pos, const math::Vec2& size) override;
    bool Load(LuaPlus::LuaObject& table) override;
    bool Tick(float dt) override;
    bool Render(bool force) override;
    void RenderOverlay() override;
    UIWidget* Clone() override;
    bool SaveProperties(script::WriteLua& writer) override;

    // The script class "Part2DWidget", then "PartGroup" and "Part2D"
    // (ui_particle_widget_lua.cpp).
    static void RegisterLua(lua_State* L);
    // Makes "part2d" a kind of the UI manager's factory with RegisterLua in
    // its place in the manager's registration, and adds the particle movers'
    // script functions to the movers'. The application calls it before its
    // script registration; a second call changes nothing.
    static void AddToUIManager();

    // The same name again keeps the running system (with a warning); an
    // empty name drops it. A file that does not load leaves an empty system
    // holding the name, and the same name again tries the load again.
    void SetPartFile(const std::string& name);
    void SavePartFile(const std::string& name);
    bool IsPaused() const { return m_Paused; }
    // Stops emission; live particles go on moving.
    void SetPaused(bool paused) { m_Paused = paused; }
    part2d::Part2D* GetPartsys() const { return m_pSystem; }
    // Births of the first group at random points of the widget, also while paused.
    void TriggerParticles(int count);
    void ClearParticles();
    bool GetForceOnTop() const { return m_ForceOnTop; }
    void SetForceOnTop(bool onTop) { m_ForceOnTop = onTop; }

private:
    math::Vec2 RandomPoint() const;
    void RenderSystem();

    part2d::Part2D* m_pSystem = nullptr;
    bool m_Loaded = false;  // the held system came from its file or was written to it
    bool m_Paused = false;
    bool m_ForceOnTop = false;
};

}  // namespace ui
