#include "ui/ui_progress.h"

#include <algorithm>
#include <cmath>

namespace ui {

UIProgress::UIProgress(UIWidget* parent, const std::string& name) : UIWidget(parent, name)
{
    m_WidgetType = WT_PROGRESS;
}

void UIProgress::SetProgress(float progress)
{
    m_Progress = std::isnan(progress) ? 0.0f : std::clamp(progress, 0.0f, 1.0f);
}

}  // namespace ui
