#pragma once
#include <string>

#include "editor/editor_main.h"
#include "math/vector.h"

namespace background {

class BGScene;
class BGElement;

// The level editor of one background scene: the editor frame with the
// scene's eight brushes, its own help text and snapshot name, and an erase
// for right clicks that no brush takes. The scene opens it on F2 and deletes
// it at the next F2; closing it shows the UI again if key U had hidden it.
class BGEditor : public editor::EditorMain {
public:
    // Snapshots after the opening one are named after the level editor.
    static constexpr const char* AUTOSAVE_BASE = "background";

    explicit BGEditor(BGScene* scene);
    ~BGEditor() override;

    BGScene* GetScene() const { return m_pScene; }
    // The erase of a right click: an element, else a path (kept), else a
    // waypoint under the point. The element the active brush holds is
    // never hit.
    bool OnRightClick(const math::Vec2& point) override { return EraseAt(point); }
    bool EraseAt(const math::Vec2& point);

    // The element the active element brush is placing, which a snapshot
    // leaves out; null without one.
    BGElement* GetHeldElement() const;

    static const char* HelpText();

private:
    BGScene* m_pScene;
};

}  // namespace background
