// Cameras: the frame they open and close on the device, their frame of
// vectors, and the keyboard controller.
#include <gtest/gtest.h>

#include <cmath>

#include "application/game_app.h"
#include "application/window_handler_win32.h"
#include "camera/abstract_camera.h"
#include "camera/cam_controller_kb.h"
#include "d3d8/testing.h"
#include "graphics/dx8_graphics.h"
#include "input/keyboard.h"
#include "support/engine_device.h"
#include "win32/testing.h"

namespace {

const math::Vec3 EYE(0, 0, -10), TARGET(0, 0, 0), UP(0, 1, 0);
const math::Vec2 NEAR_FAR(1, 1000);

void ExpectNear(const math::Vec3& a, const math::Vec3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// The device fixture's window, application and windowed device.
class CameraTest : public devicetest::DeviceTest {};

}  // namespace

TEST_F(CameraTest, FrameBeginsSetsTransformsClearsAndEnds)
{
    StartDevice(64, 48);
    camera::FbCamera cam(EYE, TARGET, UP, 45.0f, 2.0f, NEAR_FAR);
    cam.SetClearColor(0xFF336699);
    cam.SetViewport(32, 24, 0, 0, 0.0f, 1.0f);

    ASSERT_TRUE(cam.Begin(true));
    const d3d8::CallStats& s = d3d8::Stats();
    EXPECT_EQ(s.beginScene, 1u);
    EXPECT_EQ(s.setTransform, 2u);
    EXPECT_EQ(s.setViewport, 2u);  // the frame's own, then the camera's
    EXPECT_EQ(s.clears, 1u);
    D3DVIEWPORT8 vp{};
    Dx8Graphics::Instance()->GetD3DDevice()->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 32u);
    EXPECT_TRUE(cam.End());
    EXPECT_EQ(s.endScene, 1u);
    EXPECT_TRUE(cam.Present());
    EXPECT_EQ(s.present, 1u);
    EXPECT_EQ(Graphics::Instance()->GetFrameCount(), 1);  // the first frame of the device ends without counting

    std::vector<uint32_t> pixels;
    UINT w = 0, h = 0;
    ASSERT_TRUE(d3d8::ReadBackBuffer(Dx8Graphics::Instance()->GetD3DDevice(), pixels, &w, &h));
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0x336699u);

    // Without the clear flag the device is asked to clear nothing.
    d3d8::ResetStats();
    ASSERT_TRUE(cam.Begin(false));
    EXPECT_EQ(d3d8::Stats().clears, 0u);
    cam.End();
}

TEST_F(CameraTest, BeginFailsWhenTheDeviceCannotBeginAFrame)
{
    StartDevice(64, 48);
    camera::FbCamera cam(EYE, TARGET, UP, 45.0f, 2.0f, NEAR_FAR);
    d3d8::FailNext(d3d8::FAIL_BEGIN_SCENE);
    EXPECT_FALSE(cam.Begin(true));
    EXPECT_EQ(d3d8::Stats().clears, 0u);
    EXPECT_EQ(d3d8::Stats().setTransform, 0u);
}

TEST_F(CameraTest, AspectComesFromTheScreen)
{
    Dx8Graphics::Create()->SetSize(800, 600);
    camera::FbCamera cam(EYE, TARGET, UP, 45.0f, 2.0f, NEAR_FAR);
    EXPECT_FLOAT_EQ(cam.GetAspect(), 1.3333334f);
    EXPECT_FLOAT_EQ(cam.GetFieldOfView(), 45.0f);
    EXPECT_EQ(cam.GetNearFar().y, 1000.0f);
}

TEST_F(CameraTest, LookAtBuildsAnOrthonormalFrame)
{
    Dx8Graphics::Create()->SetSize(800, 600);
    camera::FbCamera cam(EYE, TARGET, UP, 45.0f, 1.0f, NEAR_FAR);
    ExpectNear(cam.GetDirection(), math::Vec3(0, 0, 1));
    ExpectNear(cam.GetRight(), math::Vec3(1, 0, 0));
    ExpectNear(cam.GetUp(), math::Vec3(0, 1, 0));
    // Target on the eye: a zero direction, and right and up follow from it.
    cam.LookAt(EYE, EYE, UP);
    ExpectNear(cam.GetDirection(), math::Vec3(0, 0, 0));
    ExpectNear(cam.GetUp(), math::Vec3(0, 0, 0));
}

TEST_F(CameraTest, KeyboardControllerMovesAndTurnsOnTheNextTick)
{
    Dx8Graphics::Create()->SetSize(800, 600);
    camera::FbCamera cam(EYE, TARGET, UP, 45.0f, 1.0f, NEAR_FAR);
    cam.CreateKeyboardController();
    auto* kb = dynamic_cast<camera::CamControllerKB*>(cam.GetController());
    ASSERT_NE(kb, nullptr);

    // W held for a second at 60 frames: 100 units along the direction.
    for (int i = 0; i < 60; ++i) {
        kb->OnKeyHeld(input::Keyboard::Instance().GetKey('W'));
        cam.Tick(1.0f / 60.0f);
    }
    ExpectNear(cam.GetPosition(), math::Vec3(0, 0, 90));
    EXPECT_EQ(kb->GetMoveRequest().y, 0.0f);

    // Right arrow for a tenth of a second: direction + 0.1 x right.
    kb->OnKeyHeld(input::Keyboard::Instance().GetKey(0x27));
    cam.Tick(0.1f);
    math::Vec3 expected(0.1f, 0.0f, 1.0f);
    expected.Normalize();
    ExpectNear(cam.GetDirection(), expected);

    // The Up arrow tilts the view down.
    kb->OnKeyHeld(input::Keyboard::Instance().GetKey(0x26));
    cam.Tick(0.1f);
    EXPECT_LT(cam.GetDirection().y, 0.0f);

    // Other keys and a tick without a camera change nothing.
    const math::Vec3 before = cam.GetPosition();
    kb->OnKeyHeld(input::Keyboard::Instance().GetKey('Q'));
    kb->Tick(nullptr, 1.0f);
    cam.Tick(1.0f);
    ExpectNear(cam.GetPosition(), before);
}
