#pragma once
// The keyboard and pad walk along a list of widgets, which popups and UI
// states keep alike; what a step does to the widget it reaches is theirs.
#include <cstdint>
#include <vector>

#include "ui/widget_ref.h"

namespace gameflow {

// Moves the index dy places along the list, wrapping to the other end (not a
// modulo: +2 from the next-to-last lands on the first), with the rollover
// sound when it moves. Answers the widget at the index; null when the list is
// empty, the index lies outside it or the entry is null.
ui::UIWidget* StepFocus(const std::vector<ui::WidgetRef>& list, int32_t& index, int32_t dy);

}  // namespace gameflow
