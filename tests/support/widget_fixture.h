#pragma once
// What the widget tests share: widgets made in a line, the log captured, the
// events a widget fired, and the interface sounds heard on the no-sound device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "math/vector.h"
#include "ui/ui_widget.h"
#include "util/log.h"

namespace widgettest {

// Lines of the log captured since the test began (support/log_capture.h).
int CountLogged(const std::string& line);
int CountLoggedPart(const std::string& part);

// A widget of a kind id, as a kind's constructor would write it.
class KindWidget : public ui::UIWidget {
public:
    KindWidget(ui::UIWidget* parent, const std::string& name, int type) : ui::UIWidget(parent, name)
    {
        m_WidgetType = type;
    }
};

// A widget that tells when it is destroyed.
class Tracked : public ui::UIWidget {
public:
    Tracked(bool* gone, const std::string& name) : ui::UIWidget(nullptr, name), m_pGone(gone) {}
    ~Tracked() override { *m_pGone = true; }

private:
    bool* m_pGone;
};

// A new child added at the end of the parent's list.
ui::UIWidget* Child(ui::UIWidget& parent, const std::string& name, int type = ui::WT_WIDGET);
// A child with its rectangle given as an offset from the parent's corner.
ui::UIWidget* Box(ui::UIWidget& parent, const std::string& name, float x, float y, float w, float h);
std::vector<std::string> Names(const ui::UIWidget::WidgetList& list);
std::vector<std::string> ChildNames(ui::UIWidget& widget);
void ExpectVec(const math::Vec2& expected, const math::Vec2& actual);

// Events fired through callbacks: "name:event".
std::vector<std::string>& Fired();
void Listen(ui::UIWidget& widget, int event);
void ListenAll(ui::UIWidget& widget);

// Log capture around every test; widgets deleted during the test are destroyed after it.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// The interface sounds: "BUTTON_OVER" and "button_press" are bank entries of
// different levels, so the mix tells which played.
enum { HEARD_OVER = 1, HEARD_PRESS = 2 };
// Once a run; the first call starts audio on the no-sound device.
void StartSounds();
// Mixes long enough for every started sound to end and answers what was heard.
int SoundsHeard();

}  // namespace widgettest
