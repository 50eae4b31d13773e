/*
 * Exposes the list to Lua through luabind, so that a script call on a list object reaches the C++
 * method directly or through a small forwarding function. The forwarders take the list as their
 * first argument, which lets luabind bind them like methods, and they keep no state. Registration
 * has to come after that of UIWidget, the base class named in the binding, and before any script
 * uses a list.
 */
#include "script/lua_handles.h"

#include "math/vector.h"
#include "ui/ui_list_widget.h"

namespace ui {

namespace {

// The script side speaks UTF-8 and alignment names; the overloads taking
// UTF-16 texts and alignment values stay with the engine side.
void ScriptSetAlignment(UIListWidget& list, const std::string& h, const std::string& v, int column)
{
    // The string arguments select the overload taking names; binding the overloaded method by its
    // bare address would be ambiguous.
    list.SetAlignment(h, v, column);
}

// The row comes before the column here, after the horizontal and vertical names.
void ScriptSetCellAlignment(UIListWidget& list, const std::string& h, const std::string& v, int row, int column)
{
    list.SetCellAlignment(h, v, row, column);
}

// Returns the int from InsertItem unchanged to the script.
int ScriptInsertItem(UIListWidget& list, const std::string& text, int position) { return list.InsertItem(text, position); }

}  // namespace

// The class "ListWidget": no constructor, lists come from panel files and
// "GetListWidgetByName" of "Widget".
void UIListWidget::RegisterLua(lua_State* L)
{
    using namespace luabind;

    // Without a name, module puts the class into Lua's global table. Default arguments of C++ do
    // not carry over to these bindings, so a script passes each parameter: SetVScroll(3, false)
    // moves three rows on, SetVScroll(3, true) goes to row 3.
    module(L)
    [
        class_<UIListWidget, UIWidget>("ListWidget")
            .def("SetColumnFont", &UIListWidget::SetColumnFont)
            .def("SetDataFont", &UIListWidget::SetDataFont)
            .def("SetAlignment", &ScriptSetAlignment)
            .def("SetCellAlignment", &ScriptSetCellAlignment)
            .def("SetItemText", &UIListWidget::SetItemText)
            .def("GetItemText", &UIListWidget::GetItemText)
            .def("SetItemIcon", &UIListWidget::SetItemIcon)
            .def("GetItemIcon", &UIListWidget::GetItemIcon)
            .def("SetItemData", &UIListWidget::SetItemData)
            .def("GetItemData", &UIListWidget::GetItemData)
            .def("ClearAllSelectedItems", &UIListWidget::ClearAllSelectedItems)
            .def("InsertItem", &ScriptInsertItem)
            .def("DeleteItem", &UIListWidget::DeleteItem)
            .def("DeleteAllItems", &UIListWidget::DeleteAllItems)
            .def("AddColumn", &UIListWidget::AddColumn)
            .def("GetColumnText", &UIListWidget::GetColumnText)
            .def("SetColumnText", &UIListWidget::SetColumnText)
            .def("GetItemC", &UIListWidget::GetItemC)
            .def("GetRowC", &UIListWidget::GetRowC)
            .def("GetColumnC", &UIListWidget::GetColumnC)
            .def("GetMaxVisibleRows", &UIListWidget::GetMaxVisibleRows)
            .def("GetMaxVisibleCols", &UIListWidget::GetMaxVisibleCols)
            .def("SetHScroll", &UIListWidget::SetHScroll)
            .def("SetVScroll", &UIListWidget::SetVScroll)
            .def("ClearList", &UIListWidget::ClearList)
            .def("ReSortList", &UIListWidget::ReSortList)
            .def("SetRowHeight", &UIListWidget::SetRowHeight)
            .def("GetRowHeight", &UIListWidget::GetRowHeight)
            .def("SetColumnWidth", &UIListWidget::SetColumnWidth)
            .def("GetColumnWidth", &UIListWidget::GetColumnWidth)
            .def("SetRowSpacing", &UIListWidget::SetRowSpacing)
            .def("GetRowSpacing", &UIListWidget::GetRowSpacing)
            .def("SetColumnSpacing", &UIListWidget::SetColumnSpacing)
            .def("GetColumnSpacing", &UIListWidget::GetColumnSpacing)
            .def("ResetSliders", &UIListWidget::ResetSliders)
    ];
}

}  // namespace ui
