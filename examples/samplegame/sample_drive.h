#pragma once
// Playing the sample as a person would, for its tests and its frame bench:
// clicks go in through the window layer's input, where the mouse would send
// them, at the place a widget is drawn.
#include <string>

#include "sample_host.h"

namespace ui {
class UIWidget;
}

namespace sample {

// The widget of that name on the frontmost visible panel that has one.
ui::UIWidget* VisibleWidget(const std::string& name);

// A left click on the middle of the widget: the pointer moves there, the
// button goes down and up, a frame each. False when there is no such widget
// or the game ended on the way.
bool ClickWidget(SampleHost& host, const std::string& name);
// The same pressed at `across` of its width (0 its left edge, 1 its right),
// the button held for `heldFrames` frames: a slider's knob goes there.
bool PressWidgetAt(SampleHost& host, const std::string& name, float across, int heldFrames);

}  // namespace sample
