/*
 * Runs the clock of one transition half and gives the kinds what they draw with. Update fills the
 * duration counter, then the hold counter, then fires the script and the callback, while Render in
 * the kinds reads progress, colour, texture and UV range.
 */
#include "gameflow/game_transition.h"

#include "console/console.h"
#include "gameflow/transition_manager.h"
#include "graphics/graphics_util.h"

namespace gameflow {

GameTransition::GameTransition(const std::string& name)
    : m_Duration(DEFAULT_DURATION), m_Hold(HOLD_TIME), m_Name(name)
{
}

void GameTransition::Update(float dt)
{
    // Already finished: without this return the script and callback would run again on every
    // further update.
    if (m_Hold.IsReady()) return;
    m_Duration.Tick(dt);
    if (!m_Duration.IsReady()) return;
    // The hold gets the whole dt of the frame that ended the duration, so one long frame can
    // finish both.
    m_Hold.Tick(dt);
    if (!m_Hold.IsReady()) return;
    // The hold ran out in this frame: the only frame that gets here.
    if (!m_Script.empty()) console::GetConsole().Execute(m_Script);
    if (m_Callback.IsBound()) m_Callback(this);
}

float GameTransition::GetFadeValue() const
{
    const float progress = m_Duration.GetProgress();
    // At a progress of 0.25 the out half gives 0.25 and the in half 0.75.
    return m_Reversed ? 1.0f - progress : progress;
}

uint32_t GameTransition::OpaqueColor() const { return PackColorARGB(m_Red, m_Green, m_Blue, 255); }

void GameTransition::BindTexture() const
{
    if (m_pManager) {
        m_pManager->BindImage();
    } else if (Graphics* graphics = Graphics::Instance()) {
        graphics->SetTexture(0, nullptr);
    }
}

void GameTransition::GetUVRange(math::Vec2& uv0, math::Vec2& uv1) const
{
    if (m_pManager) {
        uv0 = m_pManager->GetUV0();
        uv1 = m_pManager->GetUV1();
    } else {
        uv0 = math::Vec2(0.0f, 0.0f);
        uv1 = math::Vec2(1.0f, 1.0f);
    }
}

}  // namespace gameflow
