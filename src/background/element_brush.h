#pragma once
#include <string>

#include "editor/editor_brush.h"
#include "math/vector.h"

namespace background {

class BGEditor;
class BGElement;
class BGScene;

// The brush base that places one scene element. The element stands in the
// scene's lists from the moment the brush makes it, so the scene draws and
// ticks it while it follows the mouse; a click places it where the mouse
// was and a fresh element of the same name takes its place. Kinds with
// motion take a second click that sets the element's motion vector.
class ElementBrush : public editor::EditorBrush {
public:
    explicit ElementBrush(BGEditor* editor);
    // The element still held is taken out of the scene and deleted.
    ~ElementBrush() override;

    void Render(const math::Vec2& viewOffset, float zoom) override;
    void Tick(float dt) override {}
    void OnLeftUp() override;
    // Erases another element under the mouse, never the held one.
    bool OnRightUp(const math::Vec2& point) override;
    void LayerStep(int n) override;
    void Apply() override { OnLeftUp(); }
    // Turns and then snaps to the nearest quarter below 10 degrees past it.
    void RotateStep(int n) override;
    void Rotate(int n) override;

    virtual void MoveTo(const math::Vec2& point);
    // Files the element again into the list its layer selects.
    virtual void Resort();
    // Each kind makes its element from the name first, then calls this.
    virtual void CreateElement(const std::string& name);
    // The element held before is removed from the scene and deleted.
    virtual void SetElement(BGElement* element);
    virtual bool PreviewsMotion() const { return false; }
    virtual bool HasMotion() const { return false; }

    BGElement* GetElement() const { return m_pElement; }
    float GetRotation() const { return m_Rotation; }
    float GetLayer() const { return m_Layer; }
    bool IsInMotionMode() const { return m_MotionMode; }
    const math::Vec2& GetMotion() const { return m_Motion; }

protected:
    BGEditor* GetBGEditor() const;
    BGScene* GetScene() const;
    // Takes the held element out of the scene without deleting it.
    BGElement* TakeElement();
    static float WrapDegrees(float degrees);

    BGElement* m_pElement = nullptr;
    float m_Rotation = 0.0f;
    float m_Layer = 1.0f;
    math::Vec2 m_LastPos;
    math::Vec2 m_MotionAnchor;
    math::Vec2 m_Motion;
    bool m_MotionMode = false;
};

}  // namespace background
