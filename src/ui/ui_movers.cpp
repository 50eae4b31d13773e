/*
 * Implements the timed effects a widget can play, together with the functions that create and
 * queue them. Kinds that change a value over time compute it from the progress of the duration in
 * Update, and their OnFinish sets the exact end value before the base class runs the finish script
 * and callback. The free factories turn away a null widget, configure the mover completely and
 * only then hand it to the widget's queue. The UIWidget members at the end forward to those
 * factories without a script. Swaying departs from the base timing by running until it is stopped,
 * and the number counter may end before its duration does.
 */
#include "ui/ui_movers.h"

#include <algorithm>
#include <cmath>

#include "lang/lang_util.h"
#include "ui/ui_progress.h"
#include "ui/ui_widget.h"

using ui::UIMover;
using ui::UIWidget;

namespace {

// Every plain kind takes itself off the queue when it is done.
const bool REMOVE_WHEN_DONE = true;

// Unpacks eight bits per channel into the range 0 to 1 and takes alpha from the argument, ignoring
// the top byte. 0xFF8000 gives (1, 0.502, 0, alpha).
math::Vec4 ColorOf(const UIWidget* widget, float alpha)
{
    const uint32_t c = widget->GetColor();
    return math::Vec4(static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                      static_cast<float>(c & 0xFF) / 255.0f, alpha);
}

// The script is set before AddMover, so the widget receives a finished mover. From then on the
// widget deletes it; callers must not, and the returned pointer is good only while the mover is
// queued.
UIMover* Queue(UIWidget* widget, UIMover* mover, const std::string& script)
{
    mover->SetFinishScript(script);
    widget->AddMover(mover);
    return mover;
}

}  // namespace

// ---- UIMoveProgress ----

UIMoveProgress::UIMoveProgress(UIWidget* widget, float delay, float duration, bool removeWhenDone)
    : UIMover(widget, delay, duration, removeWhenDone)
{
}

// The base Tick calls this before it advances the duration, so each step shows the progress
// reached by the tick before. From 20 to 80 at progress 0.5 sets 50.
void UIMoveProgress::Update(float)
{
    // The factory queues this kind on progress bars only.
    static_cast<ui::UIProgress*>(m_pWidget)->SetProgress(m_From + (m_To - m_From) * GetProgress());
}

void UIMoveProgress::OnFinish()
{
    // The last step stops short of the target and an instant mover has no step at all, so the end
    // value is set here. It comes before the base call so that the finish script already sees it.
    static_cast<ui::UIProgress*>(m_pWidget)->SetProgress(m_To);
    UIMover::OnFinish();
}

// ---- UISetImage ----

UISetImage::UISetImage(UIWidget* widget, float delay) : UIMover(widget, delay, -1.0f, REMOVE_WHEN_DONE) {}

// The constructor's duration of -1 makes this mover instant: the image changes on the first tick
// after the delay, and the finish script runs after the change.
void UISetImage::OnFinish()
{
    m_pWidget->SetOffImage(m_Image);
    UIMover::OnFinish();
}

// ---- UIXFade ----

UIXFade::UIXFade(UIWidget* widget, float delay, float duration, bool removeWhenDone)
    : UIMover(widget, delay, duration, removeWhenDone)
{
}

// Blends all four channels. AddUIXFade gives both ends the same colour, so there only alpha moves:
// from 0 to 1 at progress 0.25 it is 0.25.
void UIXFade::Update(float)
{
    const math::Vec4 c = m_Start + (m_End - m_Start) * GetProgress();
    m_pWidget->SetColor(c.x, c.y, c.z, c.w);
}

void UIXFade::OnFinish()
{
    m_pWidget->SetColor(m_End.x, m_End.y, m_End.z, m_End.w);
    UIMover::OnFinish();
}

// ---- UIScript, UIHide ----

UIScript::UIScript(UIWidget* widget, const std::string& script) : UIMover(widget, 0.0f, 0.0f, REMOVE_WHEN_DONE)
{
    // With a duration of 0 the mover is instant, so the script runs on its first tick once it
    // heads the queue.
    SetFinishScript(script);
}

UIHide::UIHide(UIWidget* widget) : UIMover(widget, 0.0f, 0.0f, REMOVE_WHEN_DONE) {}

void UIHide::OnFinish()
{
    // A repeated call must not hide a widget that has been shown again since.
    if (m_Finished) return;
    // Set by hand because the base step returns on m_Stopped before it would mark the mover
    // finished.
    m_Finished = true;
    // Stopped, so the base step below runs no script and no callback.
    m_Stopped = true;
    m_pWidget->SetIsVisible(false);
    UIMover::OnFinish();
}

// ---- UIPan, UIMove ----

template <class Kind>
UILineMover<Kind>::UILineMover(UIWidget* widget, float delay, float duration, bool removeWhenDone)
    : UIMover(widget, delay, duration, removeWhenDone)
{
}

template <class Kind>
void UILineMover<Kind>::Update(float)
{
    // From (0, 0) to (100, 40) at progress 0.25 places the widget at (25, 10).
    m_pWidget->SetPosition(m_From + (m_To - m_From) * GetProgress());
}

template <class Kind>
void UILineMover<Kind>::OnFinish()
{
    m_pWidget->SetPosition(m_To);
    UIMover::OnFinish();
}

// The template's members are defined in this source file, so other files can link to them only
// through these instantiations. A further line kind needs its own line here.
template class UILineMover<UIPanKind>;
template class UILineMover<UIMoveKind>;

// ---- UISine ----

UISine::UISine(UIWidget* widget, float delay, float duration, bool removeWhenDone)
    : UIMover(widget, delay, duration, removeWhenDone)
{
}

// Each axis vector holds amplitude, period and a time offset in the unit of the period. (10, 2,
// 0.5) sways 10 to either side once every 2, starting at a phase of 0.5 / 2 = 0.25 of TURN.
void UISine::SetAxes(const math::Vec2& base, const math::Vec3& x, const math::Vec3& y)
{
    m_Base = base;
    m_Amplitude = math::Vec2(x.x, y.x);
    m_Period = math::Vec2(x.y, y.y);
    // An axis without a period stands still; its phase would divide by zero.
    m_PhaseX = x.y != 0.0f ? x.z / x.y * TURN : 0.0f;
    m_PhaseY = y.y != 0.0f ? y.z / y.y * TURN : 0.0f;
}

// Its duration makes it instant by the base timing, which would end it on
// its first tick; it sways instead until it is stopped.
void UISine::Tick(float dt)
{
    if (!m_Delay.IsReady()) {
        m_Delay.Tick(dt);
        return;
    }
    // On the tick after Stop the widget goes back to its base position. The base OnFinish returns
    // early for a stopped mover, so no script or callback runs and m_Finished has to be set here.
    if (m_Stopped) {
        OnFinish();
        m_Finished = true;
        return;
    }
    Update(dt);
}

void UISine::Update(float dt)
{
    // The position is computed afresh from the total time and the fixed base, so errors do not add
    // up in the widget's position. Time spent in the delay is not counted, as Tick returns before
    // this.
    m_Clock += dt;
    const float x = m_Period.x != 0.0f ? std::sin(m_Clock / m_Period.x * TURN + m_PhaseX) * m_Amplitude.x : 0.0f;
    const float y = m_Period.y != 0.0f ? std::sin(m_Clock / m_Period.y * TURN + m_PhaseY) * m_Amplitude.y : 0.0f;
    m_pWidget->SetPosition(m_Base + math::Vec2(x, y));
}

void UISine::OnFinish()
{
    m_pWidget->SetPosition(m_Base);
    UIMover::OnFinish();
}

// ---- UINumCounter ----

UINumCounter::UINumCounter(UIWidget* widget, float delay, float duration)
    : UIMover(widget, delay, duration, REMOVE_WHEN_DONE)
{
}

// Groups digits in threes with commas, as in 1,234,567. The factory uses it too, so the starting
// text looks like those that follow.
std::string UINumCounter::Format(int32_t value) { return lang::FormatGroupedNumber(value, ',', 3); }

// Shows the nearest whole number: 0 to 10 at progress 0.25 gives floor(2.5 + 0.5) = 3. The text
// already reaches 10 at progress 0.95, which ends the counter early; with equal ends the first
// update does.
void UINumCounter::Update(float)
{
    // The span is a whole number first (64 bits, so the full range fits),
    // the rest single-precision.
    const float span = static_cast<float>(static_cast<int64_t>(m_To) - m_From);
    const float v = std::floor(static_cast<float>(m_From) + GetProgress() * span + 0.5f);
    // Rounding of large values can step past the ends; the text never does.
    const float low = static_cast<float>(std::min(m_From, m_To)), high = static_cast<float>(std::max(m_From, m_To));
    // Only values strictly between the ends reach the cast below, which keeps it inside the 32-bit
    // range: as a float the largest int32_t rounds up to 2147483648, and casting that would be
    // undefined.
    int32_t value;
    if (v <= low)
        value = std::min(m_From, m_To);
    else if (v >= high)
        value = std::max(m_From, m_To);
    else
        value = static_cast<int32_t>(v);
    m_pWidget->SetText(Format(value));
    // At the target: the duration counts as run out, so this tick finishes.
    if (value == m_To) m_Duration.SetRemaining(-1.0f);
}

// An instant counter gets no Update, so this is where its final number appears.
void UINumCounter::OnFinish()
{
    m_pWidget->SetText(Format(m_To));
    UIMover::OnFinish();
}

// ---- UIDelayScript, UIDelayAction ----

UIDelayScript::UIDelayScript(UIWidget* widget, float time) : UIMover(widget, 0.0f, time, REMOVE_WHEN_DONE) {}

// The wait is passed as the duration, not the delay: a duration finishes in the tick in which it
// runs out, while a delay would put the finish off to the next tick.
UIDelayAction::UIDelayAction(UIWidget* widget, float time) : UIMover(widget, 0.0f, time, REMOVE_WHEN_DONE) {}

// ---- factories ----

UIMover* AddUIMove(UIWidget* widget, float delay, float duration, const math::Vec4& fromTo, const std::string& script)
{
    if (!widget) return nullptr;
    UIMove* mover = new UIMove(widget, delay, duration, REMOVE_WHEN_DONE);
    // The vector packs both points: x and y are the start, z and w the target.
    mover->SetPath(math::Vec2(fromTo.x, fromTo.y), math::Vec2(fromTo.z, fromTo.w));
    return Queue(widget, mover, script);
}

UIMover* AddUIPan(UIWidget* widget, float delay, float duration, const math::Vec2& target, const std::string& script)
{
    if (!widget) return nullptr;
    // The start is read when the mover is queued, not when its turn comes.
    UIPan* mover = new UIPan(widget, delay, duration, REMOVE_WHEN_DONE);
    // Relative to the parent, as SetPosition takes it: a child pans from
    // where it stands.
    mover->SetPath(widget->GetRelativePosition(), target);
    return Queue(widget, mover, script);
}

UIMover* AddUISine(UIWidget* widget, const math::Vec3& x, const math::Vec3& y)
{
    if (!widget) return nullptr;
    // The duration of -1 is never used up, because UISine has its own Tick. The sway does not end
    // by itself, so movers queued behind it wait until it is stopped.
    UISine* mover = new UISine(widget, 0.0f, -1.0f, REMOVE_WHEN_DONE);
    mover->SetAxes(widget->GetRelativePosition(), x, y);
    widget->AddMover(mover);
    return mover;
}

UIMover* AddUIXFade(UIWidget* widget, float delay, float duration, const math::Vec2& alpha, const std::string& script)
{
    if (!widget) return nullptr;
    UIXFade* mover = new UIXFade(widget, delay, duration, REMOVE_WHEN_DONE);
    // The colour is taken now, and each step writes all channels, so a colour set on the widget in
    // the meantime is overwritten once the fade runs.
    mover->SetColors(ColorOf(widget, alpha.x), ColorOf(widget, alpha.y));
    return Queue(widget, mover, script);
}

UIMover* AddUIMoveProgress(UIWidget* widget, float duration, float from, float to, const std::string& script)
{
    // This test is what makes the static_cast in UIMoveProgress valid; other kinds of widget get
    // no mover.
    if (!widget || widget->GetWidgetType() != ui::WT_PROGRESS) return nullptr;
    UIMoveProgress* mover = new UIMoveProgress(widget, 0.0f, duration, REMOVE_WHEN_DONE);
    mover->SetRange(from, to);
    return Queue(widget, mover, script);
}

UIMover* AddUISetImage(UIWidget* widget, float delay, const std::string& image, const std::string& script)
{
    if (!widget) return nullptr;
    UISetImage* mover = new UISetImage(widget, delay);
    mover->SetImageName(image);
    return Queue(widget, mover, script);
}

UIMover* AddUIScript(UIWidget* widget, const std::string& script)
{
    if (!widget) return nullptr;
    UIMover* mover = new UIScript(widget, script);
    widget->AddMover(mover);
    return mover;
}

UIMover* AddUIHide(UIWidget* widget)
{
    if (!widget) return nullptr;
    UIMover* mover = new UIHide(widget);
    widget->AddMover(mover);
    return mover;
}

// Finds a hide anywhere in the queue, also one still waiting behind other movers.
bool HasUIHide(const UIWidget* widget)
{
    if (!widget) return false;
    for (UIMover* mover : widget->GetMovers())
        if (dynamic_cast<UIHide*>(mover)) return true;
    return false;
}

// time.x is the delay and time.y the duration.
UIMover* AddNumCounter(UIWidget* widget, math::Vec2 time, int32_t from, int32_t to, const std::string& script)
{
    if (!widget) return nullptr;
    UINumCounter* mover = new UINumCounter(widget, time.x, time.y);
    mover->SetRange(from, to);
    mover->SetFinishScript(script);
    // At once, also when the counter waits behind other movers.
    widget->SetText(UINumCounter::Format(from));
    widget->AddMover(mover);
    return mover;
}

UIMover* AddUIDelayScript(UIWidget* widget, float time, const std::string& script)
{
    if (!widget) return nullptr;
    return Queue(widget, new UIDelayScript(widget, time), script);
}

// The callback is set before the mover is queued and runs after any finish script, with the mover
// as its argument.
UIMover* AddUIDelayAction(UIWidget* widget, float time, ui::MoverFinishCallback callback)
{
    if (!widget) return nullptr;
    UIMover* mover = new UIDelayAction(widget, time);
    mover->SetFinishCallback(callback);
    widget->AddMover(mover);
    return mover;
}

// ---- the widget's member forms: no finish script ----

namespace ui {

UIMover* UIWidget::AddUIPan(float delay, float duration, const math::Vec2& target)
{
    // The leading :: is needed in these members: the member's own name hides the free function.
    return ::AddUIPan(this, delay, duration, target, std::string());
}

UIMover* UIWidget::AddUIMove(float delay, float duration, const math::Vec2& from, const math::Vec2& to)
{
    return ::AddUIMove(this, delay, duration, math::Vec4(from.x, from.y, to.x, to.y), std::string());
}

UIMover* UIWidget::AddUISine(const math::Vec3& x, const math::Vec3& y) { return ::AddUISine(this, x, y); }

UIMover* UIWidget::AddUIXFade(float delay, float duration, const math::Vec2& alpha)
{
    return ::AddUIXFade(this, delay, duration, alpha, std::string());
}

UIMover* UIWidget::AddUIMoveProgress(float duration, float from, float to)
{
    return ::AddUIMoveProgress(this, duration, from, to, std::string());
}

UIMover* UIWidget::AddUISetImage(float delay, const std::string& image)
{
    return ::AddUISetImage(this, delay, image, std::string());
}

UIMover* UIWidget::AddUIHide() { return ::AddUIHide(this); }

UIMover* UIWidget::AddNumCounter(math::Vec2 time, int32_t from, int32_t to)
{
    return ::AddNumCounter(this, time, from, to, std::string());
}

UIMover* UIWidget::AddUIDelayAction(float time, MoverFinishCallback callback)
{
    return ::AddUIDelayAction(this, time, callback);
}

}  // namespace ui
