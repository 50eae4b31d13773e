#pragma once
// A value between 0 and 1 shown as a bar: the "empty" image over the whole
// widget and the "full" image over the part the value covers, or, in the
// fade styles, with an opacity that follows the value. The loading screen
// and the progress mover drive it through SetProgress.
#include <string>

#include "ui/ui_widget.h"

namespace ui {

class UIProgress : public UIWidget {
public:
    enum ProgressType { PT_HORZ = 0, PT_VERT = 1, PT_FADE = 2, PT_FADE_HORZ = 3, PT_FADE_VERT = 4, PT_COUNT = 5 };

    UIProgress(UIWidget* parent, const std::string& name);
    ~UIProgress() override;

    bool Init(const std::string& name, const math::Vec2& pos, const math::Vec2& size) override;
    bool Load(LuaPlus::LuaObject& table) override;
    bool Tick(float dt) override;
    bool Render(bool force) override;
    void SetColor(float r, float g, float b, float a) override;
    UIWidget* Clone() override;
    bool SaveProperties(script::WriteLua& writer) override;

    // Clamped to 0..1; a value that is not a number counts as 0.
    void SetProgress(float value);
    float GetProgress() const { return m_Progress; }
    void SetEmptyImage(const std::string& name) { SetImage(WI_EMPTY, name); }
    void SetFullImage(const std::string& name) { SetImage(WI_FULL, name); }

    void SetProgressType(int type) { m_ProgressType = type; }
    int GetProgressType() const { return m_ProgressType; }
    void SetFlipped(bool flipped) { m_Flipped = flipped; }
    bool GetFlipped() const { return m_Flipped; }
    void SetFlipFade(bool flip) { m_FlipFade = flip; }
    bool GetFlipFade() const { return m_FlipFade; }

    // "horz" for a number outside 1..4; horz for a name not listed.
    static const char* GetProgressTypeName(int type);
    static int GetProgressTypeFromName(const std::string& name);

    // The script class "ProgressWidget".
    static void RegisterLua(lua_State* L);

private:
    int m_ProgressType = PT_HORZ;
    float m_Progress = 0.0f;
    bool m_Flipped = false;
    bool m_FlipFade = false;
    uint32_t m_FullColor = 0xFFFFFFFF;
    uint32_t m_EmptyColor = 0xFFFFFFFF;
};

}  // namespace ui
