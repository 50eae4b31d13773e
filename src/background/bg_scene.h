#pragma once
#include <string>

#include "math/vector.h"

namespace input {
struct KeyRecord;
}

namespace background {

class BGEditor;

// The scrolling 2D world a UI screen shows behind and in front of its
// panels: a view position kept inside the scene's bounds, the zoom of the
// last render, and the level file it was loaded from. Tiles, elements,
// paths, waypoints and the level editor fill it in later; until then the
// scene reads nothing from its level file and draws nothing.
class BGScene {
public:
    // The key that opens and closes the level editor (F2).
    static const int EDITOR_KEY = 113;

    BGScene();
    virtual ~BGScene();

    // Runs the level file; false, with an error naming it, when it cannot
    // be loaded. The file name is kept either way.
    virtual bool Load(const std::string& path);

    // Input of the screen that owns the scene: the open level editor takes
    // it; the UI keeps the points it covers.
    virtual void OnMouseDown(int button, const math::Vec2& position);
    virtual void OnMouseUp(int button, const math::Vec2& position);
    virtual void OnMouseMove(const math::Vec2& from, const math::Vec2& to);
    virtual void OnMouseWheel(int direction, const math::Vec2& position);
    virtual void OnKeyDown(input::KeyRecord* key);
    virtual void OnKeyHeld(input::KeyRecord* key);

    void Tick(float dt);
    // The layer behind the UI panels and the one in front of them.
    void RenderBackground(float zoom);
    void RenderForeground(float zoom);

    // Scrolls when the mouse is within 0.02 of a screen edge, at 0.8
    // screen units a second; true.
    bool ScrollWithMouse(const math::Vec2& mouse, float dt);
    // The view position, kept between Min and Max - 1/zoom unless the
    // scene wraps.
    void SetScroll(const math::Vec2& position);
    void SetMax(const math::Vec2& position) { m_Max = position; }

    BGEditor* GetEditor() const { return m_pEditor; }
    const math::Vec2& GetViewPos() const { return m_ViewPos; }
    float GetZoom() const { return m_Zoom; }
    bool IsWrapping() const { return m_Wrap; }
    const math::Vec2& GetWrapSize() const { return m_Max; }
    const math::Vec2& GetMin() const { return m_Min; }
    const std::string& GetFileName() const { return m_FileName; }

    // A wrapping scene repeats every Max and does not clamp its view.
    bool m_Wrap = false;

private:
    BGScene(const BGScene&) = delete;
    BGScene& operator=(const BGScene&) = delete;

    math::Vec2 m_Min;
    math::Vec2 m_Max;
    // Never opened yet: the level editor comes with the scene's elements.
    BGEditor* m_pEditor = nullptr;
    math::Vec2 m_ViewPos;
    float m_Zoom = 1.0f;
    std::string m_FileName;
};

}  // namespace background
