#pragma once
// An AVI clip played inside the widget's rectangle, looping or holding its
// last frame, paused and restarted from script. The clip is a movie image of
// the graphics device, which owns its texture through device resets.
#include <string>

#include "ui/ui_widget.h"

class AVI;

namespace ui {

class UIMovieWidget : public UIWidget {
public:
    UIMovieWidget(UIWidget* parent, const std::string& name);
    ~UIMovieWidget() override;

    bool Init(const std::string& name, const math::Vec2& pos, const math::Vec2& size) override;
    bool Load(LuaPlus::LuaObject& table) override;
    bool Tick(float dt) override;
    bool Render(bool force) override;
    void OnDeviceReset() override;
    UIWidget* Clone() override;
    bool SaveProperties(script::WriteLua& writer) override;

    // Registered under "SliderWidget" (ui_moviewidget_lua.cpp).
    static void RegisterLua(lua_State* L);

    // The same file again only restarts the clip; an empty name releases it.
    void SetClip(const std::string& name);
    void Reset();
    void SetLoop(bool looping);
    bool IsLooping() const;
    bool IsPaused() const;
    void PauseClip(bool paused);

    AVI* GetMovie() const { return m_pMovie; }

private:
    void ReleaseClip();

    AVI* m_pMovie = nullptr;
    // The clip as the panel or a script set it, kept also when no clip
    // could be made (no graphics device, as in the tool), so a save keeps it.
    std::string m_ClipName;
    bool m_Looping = true;
};

}  // namespace ui
