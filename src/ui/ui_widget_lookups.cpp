// The typed lookups of the widget kinds the UI itself holds.
#include "ui/ui_calendar.h"
#include "ui/ui_drag_widget.h"
#include "ui/ui_flashwidget.h"
#include "ui/ui_flex_effect.h"
#include "ui/ui_graph.h"
#include "ui/ui_moviewidget.h"
#include "ui/ui_poly_line.h"
#include "ui/ui_widget.h"

namespace ui {

namespace {

// The type id alone does not prove the class: a kind without its own Clone
// clones as a plain widget that carries the kind's id.
template <class Kind>
Kind* As(UIWidget* widget)
{
    return dynamic_cast<Kind*>(widget);
}

}  // namespace

UIMovieWidget* UIWidget::GetMovieWidgetByName(const std::string& name)
{
    return As<UIMovieWidget>(GetWidgetByNameAndType(name, WT_MOVIE));
}

UIFlashWidget* UIWidget::GetFlashWidgetByName(const std::string& name)
{
    return As<UIFlashWidget>(GetWidgetByNameAndType(name, WT_FLASH));
}

UIDragWidget* UIWidget::GetDragWidgetByName(const std::string& name)
{
    return As<UIDragWidget>(GetWidgetByNameAndType(name, WT_DRAG));
}

UIFlexEffect* UIWidget::GetFlexEffectByName(const std::string& name)
{
    return As<UIFlexEffect>(GetWidgetByNameAndType(name, WT_FLEXEFFECT));
}

UIGraph* UIWidget::GetGraphByName(const std::string& name)
{
    return As<UIGraph>(GetWidgetByNameAndType(name, WT_GRAPH));
}

UIPolyLine* UIWidget::GetPolyLineByName(const std::string& name)
{
    return As<UIPolyLine>(GetWidgetByNameAndType(name, WT_POLYLINE));
}

UICalendar* UIWidget::GetCalendarByName(const std::string& name)
{
    return As<UICalendar>(GetWidgetByNameAndType(name, WT_CALENDAR));
}

}  // namespace ui
