#include "ui/ui_mover.h"

#include "ui/ui_manager.h"

namespace ui {

UIMover::UIMover(UIWidget* widget, float delay, float duration, bool removeWhenDone)
    : m_pWidget(widget),
      m_Duration(duration),
      m_Delay(delay),
      m_RemoveWhenDone(removeWhenDone),
      // Written so that a NaN duration is not instant.
      m_Instant(duration <= 0.0f)
{
}

UIMover::~UIMover() = default;

void UIMover::Tick(float dt)
{
    // The delay tick does nothing else, also not the one that makes the delay
    // ready: what is left of dt is not carried into the effect.
    if (!m_Delay.IsReady()) {
        m_Delay.Tick(dt);
        return;
    }
    if (m_Instant) {
        OnFinish();
        m_Finished = true;
        return;
    }
    // Tested before the update, so it turns true on the tick after the one in
    // which the duration ran out.
    m_Finished = m_Duration.IsReady() && m_Delay.IsReady();
    Update(dt);
    if (m_Duration.GetLimit() > 0.0f) {
        m_Duration.Tick(dt);
        if (m_Duration.IsReady() && !m_Stopped) OnFinish();
    }
}

void UIMover::OnFinish()
{
    if (m_Stopped) return;
    if (m_RemoveWhenDone) m_Finished = true;
    // The widget deletes no mover that is inside its finish script or
    // callback: a tick reached from the script, or DeleteMover(s) called by
    // either, stops it instead, and the widget's next tick deletes it once
    // this call has returned.
    m_InScript = true;
    if (!m_FinishScript.empty()) GetUIMan().ExecuteScript(m_FinishScript);
    if (m_FinishCallback.IsBound()) m_FinishCallback(this);
    m_InScript = false;
}

void UIMover::Stop()
{
    m_Duration.SetRemaining(-1.0f);
    m_Stopped = true;
}

}  // namespace ui
