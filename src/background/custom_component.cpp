/*
 * Holds one record per registered name in a single shared set, which Register fills and both
 * CreateComponent and RegisterBrushes read, so a name must be registered before a scene or an
 * editor frame asks for it.
 */
#include "background/custom_component.h"

#include "background/bg_element.h"
#include "editor/editor_main.h"

namespace background {

num::NamedSet<CustomComponentFactory::CreateComponentData*>& CustomComponentFactory::Instance()
{
    // Built on the first call, so code that registers during static initialisation finds the set
    // ready.
    static num::NamedSet<CreateComponentData*> components(true, true);
    return components;
}

void CustomComponentFactory::Register(const std::string& name, ElementCreator elementCreator, int key,
                                      BrushCreator brushCreator)
{
    // Tested before the allocation, so a repeated name leaves no unused record.
    if (Instance().ElementExists(name)) return;
    CreateComponentData* data = new CreateComponentData();
    data->m_Name = name;
    data->m_Key = key;
    data->m_ElementCreator = elementCreator;
    data->m_BrushCreator = brushCreator;
    Instance().AddElement(name, data);
}

BGElement* CustomComponentFactory::CreateComponent(BGScene* scene, const std::string& typeName)
{
    CreateComponentData* data = Instance().GetElement(typeName);
    if (!data || !data->m_ElementCreator) return nullptr;
    BGElement* element = data->m_ElementCreator(scene);
    // The creator may give null. The type name comes from the record, so it has the registered
    // spelling and not the caller's.
    if (element) {
        element->m_Kind = BGElement::KIND_CUSTOM;
        element->m_TypeName = data->m_Name;
    }
    return element;
}

}  // namespace background

namespace background {

void CustomComponentFactory::RegisterBrushes(editor::EditorMain* frame)
{
    if (!frame) return;
    Instance().ForEach([frame](CreateComponentData* data) {
        if (data->m_BrushCreator) frame->RegisterBrush(data->m_Name, data->m_Key, data->m_BrushCreator);
    });
}

}  // namespace background
