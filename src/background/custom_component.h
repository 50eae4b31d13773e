#pragma once
#include <string>

#include "num/named_set.h"

#include "editor/editor_brush.h"

namespace background {

class BGElement;
class BGScene;

// The process-wide registry of element kinds a game adds to its scenes,
// each with the editor brush that places it. Level files name a component
// by its registered name, letter case ignored.
class CustomComponentFactory {
public:
    typedef BGElement* (*ElementCreator)(BGScene* scene);
    typedef editor::BrushCreator BrushCreator;

    struct CreateComponentData {
        std::string m_Name;
        int m_Key = 0;
        ElementCreator m_ElementCreator = nullptr;
        BrushCreator m_BrushCreator = nullptr;
    };

    static num::NamedSet<CreateComponentData*>& Instance();

    // A name registered before keeps its first record.
    static void Register(const std::string& name, ElementCreator elementCreator, int key, BrushCreator brushCreator);
    // The component of that name for the scene, marked as a custom kind;
    // null when the name is unknown or has no element creator.
    static BGElement* CreateComponent(BGScene* scene, const std::string& typeName);
    // Every component with a brush becomes a brush of the editor frame.
    static void RegisterBrushes(editor::EditorMain* frame);
};

}  // namespace background
