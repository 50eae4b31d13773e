// The panel keys of the widget base: what Load reads from a .ui table and
// Save writes back. SaveProperties is the kinds' own part of a save.
#include "ui/ui_widget.h"
#include "util/log.h"

namespace ui {

// The panel loader (uiman) fills Load and Save with the .ui keys.
bool UIWidget::Load(LuaPlus::LuaObject&)
{
    LOG_MSG(util::MSG_ERROR) << "UIWidget::Load: panel keys are not read yet (" << m_Name << ")";
    return false;
}

bool UIWidget::Save(script::WriteLua&)
{
    LOG_MSG(util::MSG_ERROR) << "UIWidget::Save: panel keys are not written yet (" << m_Name << ")";
    return false;
}

bool UIWidget::SaveProperties(script::WriteLua&) { return true; }

}  // namespace ui
