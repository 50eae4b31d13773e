#include "script/lua_handles.h"

#include "ui/ui_checkbox.h"
#include "ui/ui_dropdown.h"
#include "ui/ui_flashwidget.h"
#include "ui/ui_graph.h"
#include "ui/ui_list_widget.h"
#include "ui/ui_manager.h"
#include "ui/ui_moviewidget.h"
#include "ui/ui_mover.h"
#include "ui/ui_multiline.h"
#include "ui/ui_progress.h"
#include "ui/ui_slider.h"
#include "ui/ui_widget.h"

namespace ui {

namespace {

// The calls that delete widgets end with ScriptCallReturns, so where no
// frame runs what they deleted goes as they return.
void RefreshActiveFromScript(UIManager& manager)
{
    manager.RefreshActive();
    manager.ScriptCallReturns();
}

// Loading the tips panel again deletes the old one. A panel that the load's
// own scripts deleted is not handed out.
UIWidget* AddPanelFromScript(UIManager& manager, const std::string& file)
{
    UIWidget* panel = manager.AddPanel(file);
    const std::shared_ptr<const bool> life = panel ? panel->GetLife() : nullptr;
    manager.ScriptCallReturns();
    return life && *life ? panel : nullptr;
}

}  // namespace

// The widget classes come first, "Widget" before the kinds that derive from
// it; "UIManager" follows them because its methods hand out widgets, and
// luabind gives each widget the class registered for its own kind. Each kind
// of the UI adds its builder here, in its place; the kinds above the UI
// follow them (AddWidgetKind), except the particle widget, whose class has
// its place among the UI's own.
void UIManager::RegisterLua(lua_State* L)
{
    using namespace luabind;

    static const char* const PLACED_KIND = "part2d";
    const std::vector<WidgetKind>& kinds = GetUIMan().m_Kinds;
    UIWidget::RegisterLua(L);
    UIProgress::RegisterLua(L);
    UISlider::RegisterLua(L);
    UIVerSlider::RegisterLua(L);
    UIDropDown::RegisterLua(L);
    UICheckBox::RegisterLua(L);
    UIMultiLine::RegisterLua(L);
    UIMovieWidget::RegisterLua(L);
    for (const WidgetKind& kind : kinds) {
        if (kind.m_Type == PLACED_KIND && kind.m_Builder) kind.m_Builder(L);
    }
    UIGraph::RegisterLua(L);
    UIListWidget::RegisterLua(L);
    for (const WidgetKind& kind : kinds) {
        if (kind.m_Type != PLACED_KIND && kind.m_Builder) kind.m_Builder(L);
    }
    // The movers come after the widget kinds' classes and before the flash
    // widget's.
    UIMover::RegisterLua(L);
    UIFlashWidget::RegisterLua(L);

    module(L)
    [
        class_<UIManager>("UIManager")
            .def("AddPanel", &AddPanelFromScript)
            .def("GetWidget", &UIManager::GetWidget)
            .def("GetPanel", &UIManager::GetPanel)
            .def("GetFocus", &UIManager::GetFocus)
            .def("SetFocus", &UIManager::SetFocus)
            .def("SetEditWidget", &UIManager::SetEditWidget)
            .def("GetDragTarget", &UIManager::GetDragTarget)
            .def("ExecuteScript", &UIManager::ExecuteScript)
            .def("SavePanel", &UIManager::SavePanel)
            .def("PushPanelToFront", &UIManager::PushPanelToFront)
            .def("PushPanelToBack", &UIManager::PushPanelToBack)
            .def("RefreshActive", &RefreshActiveFromScript)
            .def("ClearEditWidget", &UIManager::ClearEditWidget)
            .def("ForceLeftAlign", &UIManager::ForceLeftAlign)
            .def("AddReplaceWord", &UIManager::AddReplaceWord)
            .def("HasActiveAnimation", &UIManager::HasActiveAnimation)
            .def("EnableInput", &UIManager::EnableInput),
        def("GetUIMan", &GetUIMan)
    ];
}

}  // namespace ui
