#pragma once
#include <string>

#include "editor/editor_brush.h"
#include "math/spline.h"
#include "math/vector.h"
#include "ui/ui_sprite.h"

namespace editor {
class EditorMain;
}

namespace background {

class BGEditor;
class BGScene;

// The brushes below edit what is not a placed element: paths, waypoints, a
// rectangle saved as a prefab level, and the background tiles.

// Draws a new path point by point. A click appends a point or selects an
// inner one, which then follows the mouse until the next click; the path
// reaches the scene when the brush goes, if it has two points or more.
class SplineBrush : public editor::EditorBrush {
public:
    static constexpr float SAMPLE_SPACING = 0.001f;

    static editor::EditorBrush* Create(editor::EditorMain* editor);
    explicit SplineBrush(BGEditor* editor);
    ~SplineBrush() override;

    void Render(const math::Vec2& viewOffset, float zoom) override;
    // A selected point follows the mouse.
    void Tick(float dt) override;
    void OnLeftUp() override;
    // Removes the selected point, else the point under the mouse.
    bool OnRightUp(const math::Vec2& point) override;
    virtual void FollowMouse();

    math::SplineCache2D& GetSpline() { return m_Spline; }
    int GetSelected() const { return m_Selected; }

private:
    math::SplineCache2D m_Spline;
    int m_Selected = -1;
};

// Adds a waypoint with the lowest free ID at a click; a right click removes
// the waypoint under the mouse and nothing else.
class WayPointBrush : public editor::EditorBrush {
public:
    static editor::EditorBrush* Create(editor::EditorMain* editor);
    explicit WayPointBrush(BGEditor* editor);

    void Render(const math::Vec2& viewOffset, float zoom) override;
    void OnLeftUp() override;
    bool OnRightUp(const math::Vec2& point) override;
};

// Two clicks span a rectangle; the second asks for a file and saves the
// scene's elements inside it there as a level of their own.
class PrefabSaveBrush : public editor::EditorBrush {
public:
    static editor::EditorBrush* Create(editor::EditorMain* editor);
    explicit PrefabSaveBrush(BGEditor* editor);

    void Render(const math::Vec2& viewOffset, float zoom) override;
    void OnLeftUp() override;
    bool OnRightUp(const math::Vec2&) override { return true; }

    bool IsFirstCornerSet() const { return m_FirstSet; }
    const math::Vec2& GetFirstCorner() const { return m_First; }
    const math::Vec2& GetSecondCorner() const { return m_Second; }

private:
    math::Vec2 m_Second;
    math::Vec2 m_First;
    bool m_FirstSet = false;
};

// Sets background tiles, one or all at a click, in quarter turns; without a
// tile grid it sets the scene's background image.
class BackgroundBrush : public editor::EditorBrush {
public:
    static editor::EditorBrush* Create(editor::EditorMain* editor);
    explicit BackgroundBrush(BGEditor* editor);

    void Render(const math::Vec2& viewOffset, float zoom) override;
    void OnLeftUp() override;
    bool OnRightUp(const math::Vec2& point) override;
    void OnCtrl() override;
    // One quarter turn per event, whatever the amount.
    void Rotate(int n) override;
    void OnPick(const std::string& name) override;
    virtual void SetImage(const std::string& name);

    int GetTileRotation() const { return m_TileRotation; }
    bool IsReplaceAll() const { return m_ReplaceAll; }
    const ui::UISprite& GetPreview() const { return m_Preview; }

private:
    // The tile under the mouse, counted from the world's origin.
    void TileUnderMouse(int& column, int& row) const;

    ui::UISprite m_Preview;
    int m_TileRotation = 0;
    bool m_ReplaceAll = false;
};

}  // namespace background
