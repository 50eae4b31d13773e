#include "background/bg_scene.h"

#include "luaplus/luaplus.h"
#include "script/scripthelper.h"
#include "util/log.h"

namespace background {

namespace {
const float SCROLL_EDGE = 0.02f;
const float SCROLL_SPEED = 0.8f;
}  // namespace

BGScene::BGScene() : m_Min(0.0f, 0.0f), m_Max(1.0f, 1.0f), m_ViewPos(0.0f, 0.0f) {}

BGScene::~BGScene() {}

bool BGScene::Load(const std::string& path)
{
    m_FileName = path;
    LuaPlus::LuaState* state = script::CreateState();
    const bool loaded = state && script::LoadScriptFile(state, path);
    if (!loaded) LOG_MSG(util::MSG_ERROR) << "Unable to load Background " << path << "!";
    if (state) LuaPlus::LuaState::Destroy(state);
    return loaded;
}

void BGScene::OnMouseDown(int, const math::Vec2&) {}
void BGScene::OnMouseUp(int, const math::Vec2&) {}
void BGScene::OnMouseMove(const math::Vec2&, const math::Vec2&) {}
void BGScene::OnMouseWheel(int, const math::Vec2&) {}
void BGScene::OnKeyDown(input::KeyRecord*) {}
void BGScene::OnKeyHeld(input::KeyRecord*) {}

void BGScene::Tick(float)
{
    // Min or Max may have changed since the view was last placed.
    SetScroll(m_ViewPos);
}

void BGScene::RenderBackground(float zoom) { m_Zoom = zoom; }

void BGScene::RenderForeground(float zoom) { m_Zoom = zoom; }

bool BGScene::ScrollWithMouse(const math::Vec2& mouse, float dt)
{
    const float step = SCROLL_SPEED * dt;
    if (mouse.x < SCROLL_EDGE)
        SetScroll(math::Vec2(m_ViewPos.x - step, m_ViewPos.y));
    else if (mouse.x > 1.0f - SCROLL_EDGE)
        SetScroll(math::Vec2(m_ViewPos.x + step, m_ViewPos.y));
    if (mouse.y < SCROLL_EDGE)
        SetScroll(math::Vec2(m_ViewPos.x, m_ViewPos.y - step));
    else if (mouse.y > 1.0f - SCROLL_EDGE)
        SetScroll(math::Vec2(m_ViewPos.x, m_ViewPos.y + step));
    return true;
}

void BGScene::SetScroll(const math::Vec2& position)
{
    math::Vec2 view = position;
    if (!m_Wrap) {
        // The lower bound first, so a scene narrower than the screen shows
        // its far edge at the screen's.
        const float span = 1.0f / m_Zoom;
        if (view.x < m_Min.x) view.x = m_Min.x;
        if (m_Max.x - span < view.x) view.x = m_Max.x - span;
        if (view.y < m_Min.y) view.y = m_Min.y;
        if (m_Max.y - span < view.y) view.y = m_Max.y - span;
    }
    m_ViewPos = view;
}

}  // namespace background
