/*
 * Finds a widget by name, scales its place to window pixels and feeds the mouse events there,
 * running frames between them so the game meets the move, the press and the release in turn.
 */
#include "sample_drive.h"

#include <vector>

#include "application/game_app.h"
#include "application/window_handler.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"
#include "win32/testing.h"

namespace sample {

ui::UIWidget* VisibleWidget(const std::string& name)
{
    const std::vector<ui::UIWidget*>& panels = ui::GetUIMan().GetPanels();
    // Walked from the back, as the last panel is the frontmost.
    for (auto it = panels.rbegin(); it != panels.rend(); ++it) {
        if (!*it || !(*it)->IsVisible()) continue;
        if (ui::UIWidget* widget = (*it)->GetWidgetByName(name)) return widget;
    }
    return nullptr;
}

bool ClickWidget(SampleHost& host, const std::string& name) { return PressWidgetAt(host, name, 0.5f, 1); }

bool PressWidgetAt(SampleHost& host, const std::string& name, float across, int heldFrames)
{
    const ui::UIWidget* widget = VisibleWidget(name);
    if (!widget) return false;
    const math::Vec2 size = widget->GetSize();
    // Positions are fractions of the window: left edge 0.25, width 0.5 and across 0.5 give 0.5,
    // pixel 400 of 800.
    const math::Vec2 at = widget->GetPosition() + math::Vec2(size.x * across, size.y * 0.5f);
    WindowHandler* window = g_pApp->GetWindowHandler();
    const int x = static_cast<int>(at.x * static_cast<float>(window->GetWidth()));
    const int y = static_cast<int>(at.y * static_cast<float>(window->GetHeight()));
    win32::testing::FeedMouseMove(host.GetWindow(), x, y);
    bool running = host.Frame();
    win32::testing::FeedMouseButton(host.GetWindow(), 1, true, x, y);
    // Frame stands before the &&, so every held frame runs even after one has returned false.
    for (int frame = 0; frame < heldFrames; ++frame) running = host.Frame() && running;
    win32::testing::FeedMouseButton(host.GetWindow(), 1, false, x, y);
    return host.Frame() && running;
}

}  // namespace sample
