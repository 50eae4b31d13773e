#pragma once
#include <string>

#include "math/vector.h"

namespace editor {

class EditorMain;
class EditorBrush;

// Makes a new brush for an editor; registered with the editor under a name
// and a key.
typedef EditorBrush* (*BrushCreator)(EditorMain* editor);

// One editing tool of an in-game editor. The editor owns the active brush,
// renders and ticks it and hands it the keys and clicks it does not keep for
// itself; a brush that sets its finished flag is dropped after its tick.
class EditorBrush {
public:
    explicit EditorBrush(EditorMain* editor);
    virtual ~EditorBrush();

    virtual void Render(const math::Vec2& viewOffset, float zoom) = 0;
    virtual void Tick(float dt) {}
    virtual void OnLeftDown() {}
    virtual void OnLeftUp() {}
    // False lets the editor's own erase run after the brush.
    virtual bool OnRightUp(const math::Vec2& point) { return false; }
    virtual void LayerStep(int n) {}
    virtual void OnCtrl() {}
    virtual void OnShift() {}
    virtual void Apply() {}
    virtual bool Query() { return false; }
    // The mouse moved by delta (screen units) while Shift was held.
    virtual void OnDrag(const math::Vec2& delta) {}
    virtual void RotateStep(int n) { Rotate(n); }
    virtual void Notify(int value) {}
    virtual void Rotate(int degrees) {}
    // Alpha stays within 0..1 whatever the step.
    virtual void AlphaStep(float delta);
    virtual int GetValue() { return 0; }
    virtual bool IsFinished() const { return m_Finished; }
    // Queues the status line at the left edge of the screen.
    virtual void DrawName();
    virtual math::Vec2 GetViewOffset() const;
    // The scene point under the mouse: the editor's mouse position over the
    // zoom of the last render, plus the view offset.
    virtual math::Vec2 GetWorldMouse() const;
    // A picker panel hands its chosen entry here.
    virtual void OnPick(const std::string& name) {}

    float GetZoom() const;
    EditorMain* GetEditor() const { return m_pEditor; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    float GetAlpha() const { return m_Alpha; }
    void SetFinished(bool finished) { m_Finished = finished; }
    const std::string& GetStatus() const { return m_Status; }
    void SetStatus(const std::string& status) { m_Status = status; }

protected:
    EditorMain* m_pEditor;
    std::string m_Name;
    float m_Alpha = 1.0f;
    bool m_Finished = false;
    std::string m_Status;

private:
    EditorBrush(const EditorBrush&) = delete;
    EditorBrush& operator=(const EditorBrush&) = delete;
};

}  // namespace editor
