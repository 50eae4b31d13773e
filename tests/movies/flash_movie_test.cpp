/*
 * Builds small SWF movies, writes them to disk and plays them through the flash driver, then
 * checks the pixels, render states, mouse coordinates, callbacks and log lines they leave behind.
 * The fixture brings up the device, then the driver, then opens a scene on a cleared back buffer,
 * so a test can load and render at once; teardown undoes this in reverse. Movies are placed in
 * fractions of the screen, while their shapes are given in twips, 20 to a pixel.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_device.h"
#include "flash/flash_driver.h"
#include "flash/flash_movie.h"
#include "support/swf_writer.h"
#include "input/mouse.h"
#include "ui/ui_manager.h"

using flash::FlashMovie;

namespace {

// Opaque dark blue, a colour none of the movies use, so a pixel that still has it was not drawn
// on.
const uint32_t BLANK = 0xFF000080;

// SWF movies on a running 200 x 100 device, through the UI manager's driver.
class FlashMovieTest : public devicetest::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        StartDevice(200, 100);
        ui::GetUIMan().SetFlashUsed();
        ui::GetUIMan().InitFlash();
        // A fatal failure in SetUp keeps the test body from running without a driver.
        ASSERT_NE(ui::GetUIMan().GetFlashDriver(), nullptr);
        Dev()->Clear(0, nullptr, D3DCLEAR_TARGET, BLANK, 1.0f, 0);
        Dev()->BeginScene();
    }
    void TearDown() override
    {
        Dev()->EndScene();
        ui::GetUIMan().ShutdownFlash();
        DeviceTest::TearDown();
    }
    std::string Write(const std::string& name, const swftest::Movie& movie)
    {
        // A failed write is recorded but does not stop the test; the name is returned so that the
        // call can sit inside Load.
        EXPECT_TRUE(swftest::WriteFile(name, movie.build(true)));
        return name;
    }
    uint32_t Pixel(int x, int y)
    {
        UINT w = 0;
        const std::vector<uint32_t> p = BackBuffer(&w);
        // BackBuffer must run first, as it fills in the row width: at a width of 200, (130, 70) is
        // index 14130. Alpha is forced to FF, so comparisons are about colour alone.
        return p[y * w + x] | 0xFF000000u;
    }
    DWORD RenderState(D3DRENDERSTATETYPE state)
    {
        // 0 is no valid culling mode or blend factor, so a query that fails cannot pass for one of
        // those.
        DWORD value = 0;
        Dev()->GetRenderState(state, &value);
        return value;
    }
    // A 100 x 50 movie with a red rectangle over 10..50 x 10..30 pixels.
    static swftest::Movie RedRectangle(int frames = 1)
    {
        swftest::Movie movie(100, 50, 10, frames);
        // Green differs from both BLANK and the red shape, so a painted background would show up.
        movie.background({0, 255, 0, 255});
        movie.rect_shape(1, 200, 200, 1000, 600, {255, 0, 0, 255});
        movie.place(1, 1, 0, 0);
        // A placed shape stays on the display list, so one place call serves all the frames.
        for (int i = 0; i < frames; ++i) movie.show_frame();
        movie.end();
        return movie;
    }
};

TEST_F(FlashMovieTest, DrawsIntoItsViewportOnlyAndRestoresTheStates)
{
    FlashMovie movie;
    ASSERT_TRUE(movie.Load(Write("red.swf", RedRectangle())));
    EXPECT_EQ(movie.GetFileName(), "red.swf");

    // Reaching past the screen: nothing drawn, nothing restored.
    Dev()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // 0.5 + 0.6 reaches 1.1 of the width. Culling was switched off just before because a restore
    // would turn it to D3DCULL_CCW.
    movie.Render(math::Vec2(0.5f, 0.5f), math::Vec2(0.6f, 0.2f));
    EXPECT_EQ(Pixel(130, 70), BLANK);
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));

    // The lower right quarter: 100 x 50 pixels from (100, 50).
    movie.Render(math::Vec2(0.5f, 0.5f), math::Vec2(0.5f, 0.5f));
    // The movie is drawn at its own size, so the shape lands on 110..150 x 60..80; the points
    // below lie in it or just beside it.
    EXPECT_EQ(Pixel(130, 70), 0xFFFF0000u);
    EXPECT_EQ(Pixel(112, 62), 0xFFFF0000u);
    EXPECT_EQ(Pixel(105, 55), BLANK);  // the movie's background is not drawn
    EXPECT_EQ(Pixel(155, 70), BLANK);
    EXPECT_EQ(Pixel(30, 20), BLANK);  // where the shape would be outside the viewport
    // The mode set above was D3DCULL_NONE, so Render leaves fixed states behind and does not put
    // back what it found.
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
    EXPECT_EQ(RenderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(RenderState(D3DRS_STENCILENABLE), static_cast<DWORD>(FALSE));
}

TEST_F(FlashMovieTest, MasksClipAndTheStencilIsOffAfterwards)
{
    swftest::Movie swf(100, 50, 10, 1);
    swf.rect_shape(1, 0, 0, 1000, 1000, {255, 255, 255, 255});  // mask: left half
    swf.rect_shape(2, 0, 0, 2000, 500, {0, 255, 0, 255});
    swf.rect_shape(3, 0, 0, 2000, 200, {255, 0, 0, 255});  // above the mask's reach
    // The last argument is the clip depth: the mask clips depth 2 but not the red strip at depth
    // 3, which sits 800 / 20 = 40 pixels down.
    swf.place(1, 1, 0, 0, 2);
    swf.place(2, 2, 0, 0);
    swf.place(3, 3, 0, 800);
    swf.show_frame();
    swf.end();
    FlashMovie movie;
    ASSERT_TRUE(movie.Load(Write("mask.swf", swf)));
    movie.Render(math::Vec2(0.0f, 0.0f), math::Vec2(0.5f, 0.5f));
    // In turn: green inside the mask, green cut off right of x = 50, the unmasked strip, and a
    // spot inside the mask but below the green, which shows that the mask's own white is not
    // painted.
    EXPECT_EQ(Pixel(20, 20), 0xFF00FF00u);
    EXPECT_EQ(Pixel(70, 20), BLANK);
    EXPECT_EQ(Pixel(70, 45), 0xFFFF0000u);
    EXPECT_EQ(Pixel(20, 32), BLANK);
    EXPECT_EQ(RenderState(D3DRS_STENCILENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
}

struct EndCount {
    int calls = 0;
    FlashMovie* movie = nullptr;
};
void CountEnd(FlashMovie* movie, void* user)
{
    EndCount* count = static_cast<EndCount*>(user);
    ++count->calls;
    count->movie = movie;
}

TEST_F(FlashMovieTest, LastFrameLoopsOrStaysAndCallsTheEndCallback)
{
    const std::string name = Write("two.swf", RedRectangle(2));
    for (bool looping : {true, false}) {
        FlashMovie movie;
        ASSERT_TRUE(movie.Load(name));
        movie.SetLooping(looping);
        EndCount count;
        movie.SetEndCallback(&CountEnd, &count);
        movie.Update(0.1f);  // one frame at 10 a second: the last one
        // The looping movie is rewound within the same update that reached frame 1, so frame 1 is
        // not seen from outside.
        EXPECT_EQ(movie.GetRoot()->get_current_frame(), looping ? 0 : 1) << looping;
        EXPECT_EQ(count.calls, 1);
        EXPECT_EQ(count.movie, &movie);
        // Back at frame 0 a looping movie reaches its last frame again; a
        // stopped one is still there: either way the callback runs again.
        movie.Update(0.1f);
        EXPECT_EQ(movie.GetRoot()->get_current_frame(), looping ? 0 : 1) << looping;
        EXPECT_EQ(count.calls, 2) << looping;
        movie.SetPaused(true);
        movie.Restart();
        // Restart rewinds but does not lift the pause. The unchanged call count proves it for the
        // looping movie too, which would be back at frame 0 either way.
        movie.Update(0.1f);
        EXPECT_EQ(movie.GetRoot()->get_current_frame(), 0);
        EXPECT_EQ(count.calls, 2);
    }
}

TEST_F(FlashMovieTest, TheMouseReachesTheMovieInItsOwnPixels)
{
    FlashMovie movie;
    ASSERT_TRUE(movie.Load(Write("red.swf", RedRectangle(2))));
    // Render comes before the mouse input because it is the call that tells the movie where it
    // sits on the screen.
    movie.Render(math::Vec2(0.5f, 0.5f), math::Vec2(0.5f, 0.5f));
    input::Mouse& mouse = input::Mouse::Instance();
    mouse.OnMove(math::Vec2(0.75f, 0.6f));
    mouse.OnButtonDown(1);  // the right button counts as the left
    movie.Update(0.0f);
    mouse.OnButtonUp(1);
    int x = -1, y = -1, buttons = -1;
    movie.GetRoot()->get_mouse_state(&x, &y, &buttons);
    // 0.75 * 200 - 100 = 50 across and 0.6 * 100 - 50 = 10 down. The button still reads as pressed
    // because the state dates from the Update, before the release.
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 10);
    EXPECT_EQ(buttons, 1);
    // The mouse is one shared instance, so the position is put back for later tests.
    mouse.OnMove(math::Vec2(0.0f, 0.0f));
}

TEST_F(FlashMovieTest, WithoutTheDriverNothingLoadsAndRenderOnlyRestores)
{
    ui::GetUIMan().ShutdownFlash();  // as a failed device reset leaves it
    FlashMovie movie;
    EXPECT_FALSE(movie.Load(Write("red.swf", RedRectangle())));
    EXPECT_TRUE(devicetest::Logged("Can't create a movie Instance from flash file red.swf"));
    EXPECT_EQ(movie.GetFileName(), "red.swf");
    movie.Update(0.1f);
    movie.Restart();
    Dev()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // This area fits the screen exactly, so unlike one reaching past the edge it does get the
    // states restored.
    movie.Render(math::Vec2(0.0f, 0.0f), math::Vec2(1.0f, 1.0f));
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
    EXPECT_EQ(Pixel(30, 20), BLANK);

    ui::GetUIMan().InitFlash();
    EXPECT_FALSE(movie.Load("missing.swf"));
    // The file was written before the first attempt failed, and the same movie object can load
    // after failures.
    EXPECT_TRUE(movie.Load("red.swf"));
}

TEST_F(FlashMovieTest, BitmapFillSoundAndCommandPlayThroughTheMovie)
{
    swftest::Movie swf(100, 50, 10, 2);
    swf.lossless(5, 3, 2, std::vector<swftest::Color>(6, swftest::Color{0, 0, 255, 255}), false);
    // The trailing 5 fills the shape with the bitmap, so blue rather than white must appear.
    swf.rect_shape(1, 200, 200, 1000, 600, {255, 255, 255, 255}, 5);
    swf.place(1, 1, 0, 0);
    swf.define_sound(2, 3, 1, true, false, 2, {1, 2, 3, 4});
    swf.show_frame();
    swf.fscommand("anything", "at all");
    swf.show_frame();
    swf.end();
    FlashMovie movie;
    ASSERT_TRUE(movie.Load(Write("bitmap.swf", swf)));
    // A sound that cannot be loaded is logged and does not fail the movie.
    EXPECT_TRUE(devicetest::Logged("Unable to load sound"));
    movie.Render(math::Vec2(0.5f, 0.5f), math::Vec2(0.5f, 0.5f));
    EXPECT_EQ(Pixel(130, 70), 0xFF0000FFu);
    EXPECT_EQ(Pixel(30, 20), BLANK);
    // The command belongs to the second frame; clearing the log makes sure the lines checked come
    // from the Update that enters it.
    devicetest::LogLines().clear();
    movie.Update(0.1f);
    EXPECT_TRUE(devicetest::Logged("fs_callback: '"));
    EXPECT_TRUE(devicetest::Logged("   Command  : anything"));
    EXPECT_TRUE(devicetest::Logged("   Argument : at all"));
}

}  // namespace
