/*
 * Keeps a camera's orientation, projection numbers and combined matrices in step, and brackets a
 * device frame with them. LookAt and SetPerspective both end in RebuildMatrices, so the combined
 * matrices, the inverses and the frustum are refreshed after either call. FbCamera takes its size
 * from the graphics device; a frame runs Begin, drawing, End, then Present. The camera owns its
 * controller and viewport and deletes them itself.
 */
#include "camera/abstract_camera.h"

#include "camera/cam_controller_kb.h"
#include "util/log.h"

namespace camera {

AbstractCamera::AbstractCamera(const math::Vec3& eye, const math::Vec3& target, const math::Vec3& up,
                               float fieldOfView, float aspect, const math::Vec2& nearFar)
{
    LOG_MSG(util::MSG_INIT) << "Camera created";
    // This first rebuild runs before the projection is set; SetPerspective rebuilds again with it
    // in place.
    LookAt(eye, target, up);
    SetPerspective(fieldOfView, aspect, nearFar);
    m_ClearColor = 0xFF000000u;
}

AbstractCamera::~AbstractCamera()
{
    LOG_MSG(util::MSG_COMMENT) << "Camera Destroyed";
    delete m_pController;
    delete m_pViewport;
}

void AbstractCamera::UpdateMatrices()
{
    // The target is a temporary computed before the call, so LookAt can overwrite m_Eye and
    // m_Direction while its other arguments refer to members.
    LookAt(m_Eye, m_Eye + m_Direction, m_Up);
    SetPerspective(m_FieldOfView, m_Aspect, m_NearFar);
}

void AbstractCamera::Tick(float delta)
{
    if (m_pController) m_pController->Tick(this, delta);
}

void AbstractCamera::LookAt(const math::Vec3& eye, const math::Vec3& target, const math::Vec3& up)
{
    m_Eye = eye;
    m_Direction = target - eye;
    m_Direction.Normalize();
    m_Up = up;
    m_Up.Normalize();
    // Up cross direction gives right: up (0, 1, 0) and direction (0, 0, 1) give (1, 0, 0). The
    // target must differ from the eye and up must not be parallel to the direction, or a zero
    // vector is left to normalize.
    m_Right = m_Up.Cross(m_Direction);
    m_Right.Normalize();
    // The given up need not be perpendicular to the direction. Recomputing it from the other two
    // axes squares the frame: up (0, 1, 1) with direction (0, 0, 1) ends as (0, 1, 0).
    m_Up = m_Direction.Cross(m_Right);
    m_Up.Normalize();
    RebuildMatrices();
}

void AbstractCamera::SetPerspective(float fieldOfView, float aspect, const math::Vec2& nearFar)
{
    // The engine draws pre-transformed 2D vertices; the projection stays the
    // identity and the numbers are kept for those that ask.
    m_Projection.Identity();
    m_FieldOfView = fieldOfView;
    m_Aspect = aspect;
    m_NearFar = nearFar;
    RebuildMatrices();
}

void AbstractCamera::RebuildMatrices()
{
    // The products and inverses are cached, so this has to run after a change to m_View or
    // m_Projection.
    m_ViewProjection = math::MatrixMultiply(m_View, m_Projection);
    m_InvViewProjection = m_ViewProjection.Inverse();
    m_InvView = m_View.Inverse();
    m_InvProjection = m_Projection.Inverse();
    m_Frustum.Build(m_View, m_Projection, false, true);
}

bool AbstractCamera::Clear(bool clearTarget, bool clearStencil, bool clearDepth, float depth, uint32_t stencil)
{
    Graphics* graphics = Graphics::Instance();
    // Graphics takes the depth flag before the stencil flag, the reverse of this method's
    // parameters.
    if (graphics) graphics->Clear(m_ClearColor, depth, stencil, clearTarget, clearDepth, clearStencil);
    return true;
}

void AbstractCamera::SetViewport(uint32_t width, uint32_t height, uint32_t x, uint32_t y, float minDepth,
                                 float maxDepth)
{
    // Allocated on the first call and reused later; the initial values are all overwritten below.
    if (!m_pViewport) m_pViewport = new Graphics::Viewport{0, 0, 0, 0, 0.0f, 1.0f};
    m_pViewport->X = x;
    m_pViewport->Y = y;
    m_pViewport->Width = width;
    m_pViewport->Height = height;
    m_pViewport->MinZ = minDepth;
    m_pViewport->MaxZ = maxDepth;
}

void AbstractCamera::SetController(CamController* controller)
{
    // Setting the current controller again must not delete it. Any other pointer, null included,
    // deletes the old one at once, so a controller must not replace itself from inside its own
    // Tick.
    if (controller == m_pController) return;
    delete m_pController;
    m_pController = controller;
}

void AbstractCamera::CreateKeyboardController() { SetController(new CamControllerKB()); }

void AbstractCamera::EnableKeyboardController() { SetController(new CamControllerKB()); }

math::Vec3 AbstractCamera::ScreenToWorldDirection(const math::Vec2& position) const
{
    const float p11 = m_Projection(0, 0);
    const float p22 = m_Projection(1, 1);
    // Maps a position of 0 to 1, with y running down, to -1 to 1 with y up. With the identity
    // projection (0.75, 0.25) gives (0.5, 0.5, 1). The result is not normalized.
    const math::Vec3 d((2.0f * position.x - 1.0f) / p11, -(2.0f * position.y - 1.0f) / p22, 1.0f);
    return m_InvView.TransformNormal(d);
}

math::Vec3 AbstractCamera::PixelToWorldDirection(const math::Vec2& pixel) const
{
    // Pixels become fractions of the screen: (400, 300) on 800 x 600 is (0.5, 0.5).
    return ScreenToWorldDirection(math::Vec2(pixel.x / static_cast<float>(m_ScreenWidth),
                                             pixel.y / static_cast<float>(m_ScreenHeight)));
}

FbCamera::FbCamera(const math::Vec3& eye, const math::Vec3& target, const math::Vec3& up, float fieldOfView,
                   float aspect, const math::Vec2& nearFar)
    : AbstractCamera(eye, target, up, fieldOfView, aspect, nearFar)
{
    Graphics* graphics = Graphics::Instance();
    if (graphics) {
        m_ScreenWidth = graphics->GetWidth();
        m_ScreenHeight = graphics->GetHeight();
    }
    // The device's shape replaces the aspect handed to the base constructor, so 1280 x 720 gives
    // about 1.78. The caller's aspect serves only when the height is 0, which also avoids the
    // division.
    const float screenAspect =
        m_ScreenHeight ? static_cast<float>(m_ScreenWidth) / static_cast<float>(m_ScreenHeight) : aspect;
    SetPerspective(m_FieldOfView, screenAspect, nearFar);
}

bool FbCamera::Begin(bool clear)
{
    Graphics* graphics = Graphics::Instance();
    // On false no frame was opened and no state was set, so the caller should skip drawing and
    // End.
    if (!graphics || !graphics->BeginFrame()) return false;
    graphics->SetTransform(Graphics::TRANSFORM_VIEW, m_View);
    graphics->SetTransform(Graphics::TRANSFORM_PROJECTION, m_Projection);
    if (m_pViewport) graphics->SetViewport(*m_pViewport);
    // Runs even when clear is false; the three flags then ask for nothing to be cleared.
    AbstractCamera::Clear(clear, clear, clear, 1.0f, 0);
    return true;
}

bool FbCamera::End()
{
    Graphics* graphics = Graphics::Instance();
    if (graphics) graphics->EndFrame();
    return true;
}

bool FbCamera::Present()
{
    Graphics* graphics = Graphics::Instance();
    return graphics ? graphics->Present() : false;
}

}  // namespace camera
