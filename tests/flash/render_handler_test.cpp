#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "d3d8/d3d8.h"
#include "d3d8/testing.h"
#include "flash/dx8_flash_driver.h"
#include "support/swf_writer.h"

using namespace gameswf;
using swftest::Color;

namespace {

tu_file* OpenFile(const char* path) { return new tu_file(path, "rb"); }

// A headless 200 x 100 device with a stencil buffer, the movie's player and
// the engine's render handler on it.
class RenderHandler : public ::testing::Test {
protected:
    void SetUp() override
    {
        d3d8::ClearFailures();
        m_D3d = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(m_D3d, nullptr);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 200;
        pp.BackBufferHeight = 100;
        pp.BackBufferFormat = D3DFMT_A8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        ASSERT_EQ(m_D3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &m_Dev),
                  D3D_OK);
        m_Dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000080, 1.0f, 0);
        m_Dev->BeginScene();
        m_Handler = create_render_handler_d3d(m_Dev);
        set_render_handler(m_Handler);
        register_file_opener_callback(OpenFile);
        m_Player = new player();
    }
    void TearDown() override
    {
        m_Player = nullptr;
        set_render_handler(nullptr);
        register_file_opener_callback(nullptr);
        delete m_Handler;
        if (m_Dev) {
            m_Dev->EndScene();
            EXPECT_EQ(m_Dev->Release(), 0u);
        }
        if (m_D3d) m_D3d->Release();
    }
    smart_ptr<root> Load(const std::string& name, const swftest::Movie& movie)
    {
        EXPECT_TRUE(swftest::WriteFile(name, movie.build(false)));
        return m_Player->load_file(name.c_str());
    }
    uint32_t Pixel(int x, int y)
    {
        std::vector<uint32_t> p;
        UINT w = 0, h = 0;
        EXPECT_TRUE(d3d8::ReadBackBuffer(m_Dev, p, &w, &h));
        return p[y * w + x] | 0xFF000000u;
    }

    IDirect3D8* m_D3d = nullptr;
    IDirect3DDevice8* m_Dev = nullptr;
    render_handler* m_Handler = nullptr;
    smart_ptr<player> m_Player;
};

const uint32_t BLANK = 0xFF000080;

TEST_F(RenderHandler, RedRectangleLandsInsideTheViewportOnly)
{
    swftest::Movie movie(100, 50, 10, 1);
    movie.background({0, 255, 0, 255});
    movie.rect_shape(1, 200, 200, 1000, 600, {255, 0, 0, 255});  // 10..50 x 10..30 pixels
    movie.place(1, 1, 0, 0);
    movie.show_frame();
    smart_ptr<root> r = Load("red.swf", movie);
    ASSERT_NE(r, nullptr);
    D3DVIEWPORT8 before = {0, 0, 200, 100, 0, 1};
    m_Dev->SetViewport(&before);
    r->set_display_viewport(100, 50, 100, 50);
    r->set_background_alpha(0);
    r->display();
    EXPECT_EQ(Pixel(130, 70), 0xFFFF0000u);
    EXPECT_EQ(Pixel(112, 62), 0xFFFF0000u);
    EXPECT_EQ(Pixel(105, 55), BLANK);  // inside the viewport, outside the shape
    EXPECT_EQ(Pixel(30, 20), BLANK);   // where the shape would be without the viewport
    EXPECT_EQ(Pixel(155, 70), BLANK);
    D3DVIEWPORT8 after;
    m_Dev->GetViewport(&after);
    EXPECT_EQ(after.X, 0u);
    EXPECT_EQ(after.Width, 200u);
    DWORD op = 0;
    m_Dev->GetTextureStageState(0, D3DTSS_COLOROP, &op);
    EXPECT_EQ(op, static_cast<DWORD>(D3DTOP_MODULATE));
}

TEST_F(RenderHandler, MasksClipThroughTheStencilAndStayUnseen)
{
    swftest::Movie movie(100, 50, 10, 1);
    movie.rect_shape(1, 0, 0, 1000, 1000, {255, 255, 255, 255});  // mask: left half
    movie.rect_shape(2, 0, 0, 2000, 500, {0, 255, 0, 255});
    movie.rect_shape(3, 0, 0, 2000, 200, {255, 0, 0, 255});  // above the mask's reach
    movie.place(1, 1, 0, 0, 2);
    movie.place(2, 2, 0, 0);
    movie.place(3, 3, 0, 800);
    movie.show_frame();
    smart_ptr<root> r = Load("mask.swf", movie);
    ASSERT_NE(r, nullptr);
    r->set_display_viewport(0, 0, 100, 50);
    r->set_background_alpha(0);
    r->display();
    EXPECT_EQ(Pixel(20, 20), 0xFF00FF00u);  // masked content inside the mask
    EXPECT_EQ(Pixel(70, 20), BLANK);        // cut off by the mask
    EXPECT_EQ(Pixel(70, 45), 0xFFFF0000u);  // the depth after the mask is not clipped
    EXPECT_EQ(Pixel(20, 32), BLANK);        // the mask shape itself is not drawn
}

TEST_F(RenderHandler, BitmapsGetPowerOfTwoTexturesAndLeaveTheImageAlone)
{
    image::rgba* im = image::create_rgba(100, 30);
    ASSERT_NE(im, nullptr);
    im->set_pixel(0, 0, 1, 2, 3, 4);
    bitmap_info* bi = m_Handler->create_bitmap_info_rgba(im);
    ASSERT_NE(bi, nullptr);
    bi->add_ref();
    EXPECT_EQ(bi->get_width(), 100);
    EXPECT_EQ(bi->get_height(), 30);
    IDirect3DTexture8* texture = GetBitmapTexture(bi);
    ASSERT_NE(texture, nullptr);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 128u);
    EXPECT_EQ(desc.Height, 32u);
    EXPECT_EQ(im->m_data[0], 1);  // red not swapped in the caller's picture
    EXPECT_EQ(im->m_data[2], 3);
    delete im;
    // The texture goes with its bitmap: ours is the last reference left.
    texture->AddRef();
    bi->drop_ref();
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(m_Handler->create_bitmap_info_empty(), nullptr);
}

}  // namespace

namespace {

TEST_F(RenderHandler, LongLinesSplitWithoutAGap)
{
    std::vector<int16_t> coords;
    // The buffer fills after 124 points; the segment from point 123 to 124
    // spans 40 to 60 pixels, where a split strip would leave its gap.
    for (int i = 0; i < 300; ++i) {
        coords.push_back(static_cast<int16_t>(i < 124 ? i * 800 / 123 : 1200 + (i - 124) * 780 / 175));
        coords.push_back(500);
    }
    coords[4] = coords[2];  // two equal points in a row
    m_Handler->begin_display(rgba(0, 0, 0, 0), 0, 0, 100, 50, 0, 2000, 0, 1000);
    m_Handler->set_cxform(cxform::identity);
    m_Handler->set_matrix(matrix::identity);
    m_Handler->line_style_color(rgba(255, 255, 0, 255));
    m_Handler->line_style_width(200);
    m_Handler->draw_line_strip(coords.data(), 300);
    m_Handler->end_display();
    for (int x = 1; x < 99; ++x) EXPECT_EQ(Pixel(x, 25), 0xFFFFFF00u) << x;
    EXPECT_EQ(Pixel(50, 10), BLANK);
}

}  // namespace
