/*
 * Turns held keys into camera movement in two stages. OnKeyHeld only records a request of -1 or 1
 * per axis, so opposite keys overwrite each other and the last one reported wins. Tick scales the
 * requests by the elapsed time, applies the move and then the turn through LookAt, and clears both
 * so that a released key stops the camera.
 */
#include "camera/cam_controller_kb.h"

#include "util/log.h"

namespace camera {

void CamControllerKB::OnKeyHeld(input::KeyRecord* key)
{
    if (!key) return;
    switch (key->code) {
    case 0x25: m_Turn.x = -1.0f; break;  // Left arrow
    case 0x26: m_Turn.y = 1.0f; break;   // Up arrow
    case 0x27: m_Turn.x = 1.0f; break;   // Right arrow
    case 0x28: m_Turn.y = -1.0f; break;  // Down arrow
    case 0x41: m_Move.x = -1.0f; break;  // A
    case 0x44: m_Move.x = 1.0f; break;   // D
    case 0x53: m_Move.y = -1.0f; break;  // S
    case 0x57: m_Move.y = 1.0f; break;   // W
    default: break;
    }
}

// A null camera returns before the requests are cleared, so they wait for the next valid tick.
void CamControllerKB::Tick(AbstractCamera* camera, float delta)
{
    if (!camera) {
        LOG_MSG(util::MSG_ERROR) << "Invalid camera passed to Camera Controller";
        return;
    }
    const float moveSpeed = delta * 100.0f;
    const float turnSpeed = delta * 1.0f;
    if (m_Move.x != 0.0f || m_Move.y != 0.0f) {
        const math::Vec3 offset =
            camera->GetRight() * moveSpeed * m_Move.x + camera->GetDirection() * moveSpeed * m_Move.y;
        const math::Vec3 eye = camera->GetPosition() + offset;
        const math::Vec3 direction = camera->GetDirection();
        const math::Vec3 up = camera->GetUp();
        // Aiming at the moved eye plus the old direction slides the camera without turning it.
        camera->LookAt(eye, eye + direction, up);
    }
    if (m_Turn.x != 0.0f || m_Turn.y != 0.0f) {
        const math::Vec3 turn = camera->GetRight() * turnSpeed * m_Turn.x + camera->GetUp() * turnSpeed * -m_Turn.y;
        const math::Vec3 eye = camera->GetPosition();
        const math::Vec3 target = eye + camera->GetDirection() + turn;
        const math::Vec3 up = camera->GetUp();
        camera->LookAt(eye, target, up);
    }
    m_Move = math::Vec2();
    m_Turn = math::Vec2();
}

}  // namespace camera
