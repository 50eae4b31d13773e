#pragma once
// The widget that shows one animated biped, scaled to a fixed factor or from
// its bounds, standing on the widget's bottom edge or centred in it. It lives
// with the bones (which sit above the UI) and joins the UI manager's factory
// and script registration through UIBipedWidget::AddToUIManager.
#include <string>

#include "bones/biped_instance.h"
#include "math/vector.h"
#include "ui/ui_widget.h"

struct lua_State;

namespace ui {

class UIBipedWidget : public UIWidget {
public:
    UIBipedWidget(UIWidget* parent, const std::string& name);
    ~UIBipedWidget() override;

    bool Load(LuaPlus::LuaObject& table) override;
    bool Tick(float dt) override;
    bool Render(bool force) override;
    UIWidget* Clone() override;
    bool SaveProperties(script::WriteLua& writer) override;

    // The script class "BipedWidget" (biped_widget_lua.cpp).
    static void RegisterLua(lua_State* L);
    // Makes "biped" a kind of the UI manager's factory, with RegisterLua in
    // the manager's registration. The application calls it before its script
    // registration; a second call changes nothing.
    static void AddToUIManager();

    // Plays the named animation with its default sprites; an empty name does nothing.
    void SetBiped(const std::string& name);
    // Drives an instance the caller owns (never deleted here), or the
    // widget's own one for null, keeping the animation name.
    void SetBipedInstance(bones::BipedInstance* pInstance);
    bones::BipedInstance* GetBipedInstance() const { return m_pBiped; }

    const math::Vec2& GetBipedOffset() const { return m_BipedOffset; }
    void SetBipedOffset(const math::Vec2& offset) { m_BipedOffset = offset; }
    float GetBipedScale() const { return m_BipedScale; }
    void SetBipedScale(float scale)
    {
        m_BipedScale = scale;
        m_NeedsLayout = true;
    }
    bool GetIsCentered() const { return m_CenterBiped; }
    void SetIsCentered(bool centered)
    {
        m_CenterBiped = centered;
        m_NeedsLayout = true;
    }
    bool GetBipedHidden() const { return m_Hidden; }
    void SetBipedHidden(bool hidden) { m_Hidden = hidden; }
    bool GetBipedPaused() const { return m_Paused; }
    void SetBipedPaused(bool paused) { m_Paused = paused; }
    bool NeedsLayout() const { return m_NeedsLayout; }

private:
    void Layout();

    bones::BipedInstance m_Biped;
    bones::BipedInstance* m_pBiped;
    math::Vec2 m_BipedOffset{0.0f, 0.0f};
    float m_BipedScale = 1.0f;  // 0 or less: from the bounds
    bool m_CenterBiped = false;
    bool m_Hidden = false;
    bool m_Paused = false;
    math::Vec2 m_LastSize{0.0f, 0.0f};
    math::Vec2 m_LastPosition{0.0f, 0.0f};
    bool m_NeedsLayout = true;
};

}  // namespace ui
