#include "flash/flash_movie.h"

#include "flash/flash_driver.h"
#include "graphics/graphics_util.h"
#include "input/mouse.h"
#include "util/log.h"

namespace flash {

bool FlashMovie::Load(const std::string& name)
{
    FlashDriver* driver = FlashDriver::GetCurrent();
    // Without a driver (a device reset that failed took it) there is no
    // player to load through.
    m_pRoot = driver ? driver->LoadMovie(name) : nullptr;
    // The name stays even when the player cannot make the movie: a panel saved
    // meanwhile still names its movie, and the next device reset tries it again.
    m_FileName = name;
    if (!m_pRoot) {
        LOG_MSG(util::MSG_ERROR) << "Can't create a movie Instance from flash file " << name;
        return false;
    }
    return true;
}

void FlashMovie::Update(float dt)
{
    if (!m_pRoot || m_Paused) return;
    // The player takes the mouse in its own stage pixels, over the rectangle
    // the movie was last drawn into.
    input::Mouse& mouse = input::Mouse::Instance();
    const math::Vec2& pos = mouse.GetPosition();
    int x = 0, y = 0;
    if (m_ViewSize.x > 0.0f && m_ViewSize.y > 0.0f) {
        x = static_cast<int>((pos.x - m_ViewPos.x) / m_ViewSize.x * static_cast<float>(m_pRoot->get_movie_width()));
        y = static_cast<int>((pos.y - m_ViewPos.y) / m_ViewSize.y * static_cast<float>(m_pRoot->get_movie_height()));
    }
    const input::MouseButton* left = mouse.GetButton(0);
    const input::MouseButton* right = mouse.GetButton(1);
    const bool down = (left && left->down) || (right && right->down);
    m_pRoot->notify_mouse_state(x, y, down ? 1 : 0);
    m_pRoot->advance(dt * m_Speed);
    if (m_pRoot->get_current_frame() + 1 == m_pRoot->get_frame_count()) {
        if (m_Looping) m_pRoot->goto_frame(0);
        if (m_pEndCallback) m_pEndCallback(this, m_pUserData);
    }
}

void FlashMovie::Restart()
{
    if (m_pRoot) m_pRoot->goto_frame(0);
}

void FlashMovie::Render(const math::Vec2& position, const math::Vec2& size)
{
    if (position.x + size.x > 1.0f || position.y + size.y > 1.0f || position.x < 0.0f || position.y < 0.0f) return;
    Graphics* graphics = Graphics::Instance();
    if (!graphics) return;
    m_ViewPos = position;
    m_ViewSize = size;
    if (m_pRoot) {
        const float w = static_cast<float>(graphics->GetWidth());
        const float h = static_cast<float>(graphics->GetHeight());
        const int x = static_cast<int>(w * position.x) + g_DrawOffsetX;
        const int y = static_cast<int>(h * position.y) + g_DrawOffsetY;
        const int width = static_cast<int>(w * size.x);
        const int height = static_cast<int>(h * size.y);
        m_pRoot->set_display_viewport(x, y, width, height);
        m_pRoot->set_background_alpha(0.0f);
        m_pRoot->display();
    }
    // The render handler leaves its own states behind.
    graphics->SetDefaultRenderStates();
}

}  // namespace flash
