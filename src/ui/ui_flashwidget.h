#pragma once
// An SWF movie played inside the widget's rectangle, fed the mouse and the
// frame time. Panel files cannot make one (the factory has no entry for it):
// a host builds it in code and gives it a movie. Making one switches the UI
// manager's SWF player on.
#include <string>

#include "ui/ui_widget.h"

namespace flash {
class FlashMovie;
}

namespace ui {

class UIFlashWidget : public UIWidget {
public:
    UIFlashWidget(UIWidget* parent, const std::string& name);
    ~UIFlashWidget() override;

    bool Init(const std::string& name, const math::Vec2& pos, const math::Vec2& size) override;
    bool Load(LuaPlus::LuaObject& table) override;
    bool Tick(float dt) override;
    bool Render(bool force) override;
    // The player was made again: the movie loads afresh from its first frame.
    void OnDeviceReset() override;
    UIWidget* Clone() override;
    bool SaveProperties(script::WriteLua& writer) override;

    // Registered under "SliderWidget" (ui_flashwidget_lua.cpp), last of the
    // classes that share the name.
    static void RegisterLua(lua_State* L);

    // The same file again only restarts the movie; an empty name releases it.
    void SetFlashClip(const std::string& name);
    void Reset();
    void SetLoop(bool looping);
    bool IsLooping() const;
    bool IsPaused() const;
    void PauseClip(bool paused);

    flash::FlashMovie* GetMovie() const { return m_pMovie; }

private:
    flash::FlashMovie* m_pMovie = nullptr;
};

}  // namespace ui
