#pragma once
// The plain mover kinds and the factory functions that make them. A factory
// refuses a null widget, builds its kind, fills it, gives it its finish
// script and appends it to the widget's queue, where it plays after the
// movers queued before it. Scripts reach the factories through the global
// functions registered with the class "UIMover" (ui_mover_lua.cpp).
//
// Positions are relative to the widget's parent, as UIWidget::SetPosition
// takes them; colours are four channels of 0 to 1.
#include <cstdint>
#include <string>

#include "math/vector.h"
#include "ui/ui_mover.h"

namespace ui {
class UIWidget;
}

// Drives a progress bar from one value to another over the duration.
class UIMoveProgress : public ui::UIMover {
public:
    UIMoveProgress(ui::UIWidget* widget, float delay, float duration, bool removeWhenDone);
    void SetRange(float from, float to)
    {
        m_From = from;
        m_To = to;
    }
    void Update(float dt) override;
    void OnFinish() override;

private:
    float m_From = 0.0f;
    float m_To = 0.0f;
};

// Gives the widget another mouse-off image once its delay has passed.
class UISetImage : public ui::UIMover {
public:
    UISetImage(ui::UIWidget* widget, float delay);
    void SetImageName(const std::string& name) { m_Image = name; }
    void Update(float) override {}
    void OnFinish() override;

private:
    std::string m_Image;
};

// Fades the widget's colour between two colours; red, green and blue are the
// widget's own when the fade was made.
class UIXFade : public ui::UIMover {
public:
    UIXFade(ui::UIWidget* widget, float delay, float duration, bool removeWhenDone);
    void SetColors(const math::Vec4& start, const math::Vec4& end)
    {
        m_Start = start;
        m_End = end;
    }
    void Update(float dt) override;
    void OnFinish() override;

private:
    math::Vec4 m_Start;
    math::Vec4 m_End;
};

// Runs its finish script once it is first in the queue.
class UIScript : public ui::UIMover {
public:
    UIScript(ui::UIWidget* widget, const std::string& script);
    void Update(float) override {}
};

// Hides the widget. It never runs a finish script or callback.
class UIHide : public ui::UIMover {
public:
    explicit UIHide(ui::UIWidget* widget);
    void Update(float) override {}
    void OnFinish() override;
};

// Moves the widget in a straight line. Two kinds are this one class: UIPan
// starts where the widget stands when the pan is made, UIMove where it is
// told; their factories differ, their steps do not. Each stays a type of its
// own, derived directly from ui::UIMover.
template <class Kind>
class UILineMover : public ui::UIMover {
public:
    UILineMover(ui::UIWidget* widget, float delay, float duration, bool removeWhenDone);
    void SetPath(const math::Vec2& from, const math::Vec2& to)
    {
        m_From = from;
        m_To = to;
    }
    void Update(float dt) override;
    void OnFinish() override;

private:
    math::Vec2 m_From;
    math::Vec2 m_To;
};

struct UIPanKind;
struct UIMoveKind;
using UIPan = UILineMover<UIPanKind>;
using UIMove = UILineMover<UIMoveKind>;

// Sways the widget around its position on a sine per axis, tick after tick,
// until it is stopped (Stop, UIWidget::ClearMovers); then it puts the widget
// back where it was and ends. Movers queued behind it wait until then.
class UISine : public ui::UIMover {
public:
    // A full turn, and the single-precision value the rest of the engine uses.
    static constexpr float TURN = 6.28318f;

    UISine(ui::UIWidget* widget, float delay, float duration, bool removeWhenDone);
    // Each axis: amplitude, period and the phase as a time within the period.
    void SetAxes(const math::Vec2& base, const math::Vec3& x, const math::Vec3& y);
    void Tick(float dt) override;
    void Update(float dt) override;
    void OnFinish() override;
    const math::Vec2& GetBase() const { return m_Base; }

private:
    math::Vec2 m_Base;
    math::Vec2 m_Amplitude;
    math::Vec2 m_Period;
    float m_PhaseX = 0.0f;
    float m_PhaseY = 0.0f;
    float m_Clock = 0.0f;
};

// Counts the widget's text from one whole number to another, written with
// thousands separators ("1,000").
class UINumCounter : public ui::UIMover {
public:
    UINumCounter(ui::UIWidget* widget, float delay, float duration);
    void SetRange(int32_t from, int32_t to)
    {
        m_From = from;
        m_To = to;
    }
    void Update(float dt) override;
    void OnFinish() override;
    static std::string Format(int32_t value);

private:
    int32_t m_From = 0;
    int32_t m_To = 0;
};

// Timers: their finish script or finish callback is their whole effect.
class UIDelayScript : public ui::UIMover {
public:
    UIDelayScript(ui::UIWidget* widget, float time);
    void Update(float) override {}
};

class UIDelayAction : public ui::UIMover {
public:
    UIDelayAction(ui::UIWidget* widget, float time);
    void Update(float) override {}
};

// The factories: each answers the queued mover, or null for a null widget
// (and AddUIMoveProgress for a widget that is no progress bar).
ui::UIMover* AddUIMove(ui::UIWidget* widget, float delay, float duration, const math::Vec4& fromTo,
                       const std::string& script);
ui::UIMover* AddUIPan(ui::UIWidget* widget, float delay, float duration, const math::Vec2& target,
                      const std::string& script);
ui::UIMover* AddUISine(ui::UIWidget* widget, const math::Vec3& x, const math::Vec3& y);
// alpha: from, to.
ui::UIMover* AddUIXFade(ui::UIWidget* widget, float delay, float duration, const math::Vec2& alpha,
                        const std::string& script);
ui::UIMover* AddUIMoveProgress(ui::UIWidget* widget, float duration, float from, float to, const std::string& script);
ui::UIMover* AddUISetImage(ui::UIWidget* widget, float delay, const std::string& image, const std::string& script);
ui::UIMover* AddUIScript(ui::UIWidget* widget, const std::string& script);
ui::UIMover* AddUIHide(ui::UIWidget* widget);
// True while a hide waits in the widget's queue: the widget is on its way out.
bool HasUIHide(const ui::UIWidget* widget);
// time: delay, duration. Sets the widget's text to the start value at once.
ui::UIMover* AddNumCounter(ui::UIWidget* widget, math::Vec2 time, int32_t from, int32_t to,
                           const std::string& script);
ui::UIMover* AddUIDelayScript(ui::UIWidget* widget, float time, const std::string& script);
ui::UIMover* AddUIDelayAction(ui::UIWidget* widget, float time, ui::MoverFinishCallback callback);
