#pragma once
#include "camera/abstract_camera.h"
#include "input/keyboard.h"

namespace camera {

// Moves the camera with W, A, S, D and turns it with the arrow keys; a held
// key asks once per keyboard tick and the camera's next tick carries it out.
class CamControllerKB : public CamController, public input::KeyboardListener {
public:
    CamControllerKB() = default;

    void Tick(AbstractCamera* camera, float delta) override;
    void OnKeyHeld(input::KeyRecord* key) override;

    const math::Vec2& GetMoveRequest() const { return m_Move; }
    const math::Vec2& GetTurnRequest() const { return m_Turn; }

private:
    math::Vec2 m_Move;
    math::Vec2 m_Turn;
};

}  // namespace camera
