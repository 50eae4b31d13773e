#pragma once
// The progress bar: a value between 0 and 1, widget type 1 ("progress").
#include <string>

#include "ui/ui_widget.h"

namespace ui {

class UIProgress : public UIWidget {
public:
    UIProgress(UIWidget* parent, const std::string& name);

    // Held within 0 to 1; a value that is no number counts as 0.
    void SetProgress(float progress);
    float GetProgress() const { return m_Progress; }

private:
    float m_Progress = 0.0f;
};

}  // namespace ui
