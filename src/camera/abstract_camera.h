/*
 * Declares a camera base that holds orientation, projection and cached matrices, and a device
 * camera that adds the frame calls. Movement is delegated: the camera's Tick passes itself to an
 * optional CamController, which can steer it through the public methods such as LookAt. Derived
 * cameras supply Begin and End, while the shared state is protected so that they can read the
 * matrices and set the screen size.
 */
#pragma once
#include <cstdint>

#include "graphics/graphics_util.h"
#include "math/matrix.h"
#include "math/vector.h"

namespace camera {

class AbstractCamera;

// Moves a camera once per tick.
class CamController {
public:
    // Virtual because the camera deletes its controller through this base type.
    virtual ~CamController() {}
    // The camera passes itself on each call, so a controller need not store a pointer to it.
    virtual void Tick(AbstractCamera* camera, float delta) = 0;
};

// The eye, its orthonormal frame, the projection numbers and the matrices
// derived from them; frames one device frame through Begin and End.
class AbstractCamera {
public:
    AbstractCamera(const math::Vec3& eye, const math::Vec3& target, const math::Vec3& up, float fieldOfView,
                   float aspect, const math::Vec2& nearFar);
    virtual ~AbstractCamera();

    virtual bool Begin(bool clear) = 0;
    virtual bool End() = 0;
    // Feeds the stored eye, direction, up and projection numbers back through LookAt and
    // SetPerspective, for derived classes that change those members directly.
    virtual void UpdateMatrices();
    // Does nothing unless a derived camera overrides it.
    virtual void Adjust(float, float) {}
    virtual void Tick(float delta);

    void LookAt(const math::Vec3& eye, const math::Vec3& target, const math::Vec3& up);
    void SetPerspective(float fieldOfView, float aspect, const math::Vec2& nearFar);
    bool Clear(bool clearTarget, bool clearStencil, bool clearDepth, float depth, uint32_t stencil);

    const math::Vec3& GetPosition() const { return m_Eye; }
    // Direction, up and right are unit vectors at right angles to each other after LookAt, so
    // GetUp can differ from the up vector that was passed in.
    const math::Vec3& GetDirection() const { return m_Direction; }
    const math::Vec3& GetUp() const { return m_Up; }
    const math::Vec3& GetRight() const { return m_Right; }
    float GetFieldOfView() const { return m_FieldOfView; }
    float GetAspect() const { return m_Aspect; }
    const math::Vec2& GetNearFar() const { return m_NearFar; }
    const math::Matrix& GetView() const { return m_View; }
    const math::Matrix& GetProjection() const { return m_Projection; }
    const math::Frustum& GetFrustum() const { return m_Frustum; }
    uint32_t GetClearColor() const { return m_ClearColor; }
    // Takes effect at the next Clear.
    void SetClearColor(uint32_t color) { m_ClearColor = color; }
    // Null until SetViewport is first called; Begin then leaves the device's viewport alone. The
    // camera keeps ownership.
    const Graphics::Viewport* GetViewport() const { return m_pViewport; }
    void SetViewport(uint32_t width, uint32_t height, uint32_t x, uint32_t y, float minDepth, float maxDepth);
    CamController* GetController() const { return m_pController; }
    // Takes ownership: the controller must come from new and must not be deleted or given to a
    // second camera by the caller.
    void SetController(CamController* controller);
    void CreateKeyboardController();
    void EnableKeyboardController();

    math::Vec3 ScreenToWorldDirection(const math::Vec2& position) const;
    math::Vec3 PixelToWorldDirection(const math::Vec2& pixel) const;
    math::Vec3 ScreenToWorld(const math::Vec2&) const { return math::Vec3(0.0f, 0.0f, 0.0f); }
    void ResetProjection(float, float) { m_Projection.Identity(); }

protected:
    void RebuildMatrices();

    math::Matrix m_View;
    math::Vec3 m_Eye;
    math::Vec3 m_Direction;
    math::Vec3 m_Up;
    math::Vec3 m_Right;
    math::Matrix m_Projection;
    float m_FieldOfView = 0.0f;
    float m_Aspect = 0.0f;
    math::Vec2 m_NearFar;
    math::Frustum m_Frustum;
    math::Matrix m_ViewProjection;
    math::Matrix m_InvViewProjection;
    math::Matrix m_InvView;
    math::Matrix m_InvProjection;
    uint32_t m_ClearColor = 0xFF000000u;
    // Both sizes start at 1 so that PixelToWorldDirection never divides by zero before a derived
    // camera sets them; until then a pixel position counts as a fraction of the screen.
    uint32_t m_ScreenHeight = 1;
    uint32_t m_ScreenWidth = 1;
    Graphics::Viewport* m_pViewport = nullptr;
    CamController* m_pController = nullptr;

private:
    // Copying is barred because two cameras would delete the same viewport and controller.
    AbstractCamera(const AbstractCamera&) = delete;
    AbstractCamera& operator=(const AbstractCamera&) = delete;
};

// The camera that frames the frames of the graphics device.
class FbCamera : public AbstractCamera {
public:
    FbCamera(const math::Vec3& eye, const math::Vec3& target, const math::Vec3& up, float fieldOfView, float aspect,
             const math::Vec2& nearFar);

    bool Begin(bool clear) override;
    bool End() override;
    // Called after End to show the finished frame; returns false when there is no graphics device.
    virtual bool Present();
};

}  // namespace camera
