/*
 * One call both moves the caller's index and looks up its widget; dy 0 only looks up.
 */
#include "gameflow/focus_list.h"

#include "audio/audio.h"

namespace gameflow {

ui::UIWidget* StepFocus(const std::vector<ui::WidgetRef>& list, int32_t& index, int32_t dy)
{
    if (list.empty()) return nullptr;
    const int32_t count = static_cast<int32_t>(list.size());
    if (dy != 0) {
        // From index 2 of 3, dy 1 gives 3 and wraps to 0.
        index += dy;
        if (index < 0)
            index = count - 1;
        else if (index >= count)
            index = 0;
        audio::Audio::Instance().PlaySound("button_rollover", 1.0f);
    }
    if (index < 0 || index >= count) return nullptr;
    return list[static_cast<size_t>(index)];
}

}  // namespace gameflow
