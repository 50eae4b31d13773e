#pragma once
// One playing SWF movie: loaded through the UI manager's flash driver,
// advanced with the frame delta and the mouse, and drawn into a rectangle of
// the screen.
#include <string>

#include "gameswf/gameswf.h"
#include "math/vector.h"

namespace flash {

class FlashMovie {
public:
    typedef void (*EndCallback)(FlashMovie* movie, void* userData);

    FlashMovie() = default;
    FlashMovie(const FlashMovie&) = delete;
    FlashMovie& operator=(const FlashMovie&) = delete;

    // False when there is no driver (none made yet, or lost with a failed
    // device reset) or the file does not give a movie.
    bool Load(const std::string& name);
    void Update(float dt);
    void Restart();
    // Position and size in screen units; a rectangle reaching outside the
    // screen draws nothing.
    void Render(const math::Vec2& position, const math::Vec2& size);

    bool IsLooping() const { return m_Looping; }
    void SetLooping(bool looping) { m_Looping = looping; }
    bool IsPaused() const { return m_Paused; }
    void SetPaused(bool paused) { m_Paused = paused; }
    const std::string& GetFileName() const { return m_FileName; }
    void SetSpeed(float speed) { m_Speed = speed; }
    float GetSpeed() const { return m_Speed; }
    void SetEndCallback(EndCallback callback, void* userData)
    {
        m_pEndCallback = callback;
        m_pUserData = userData;
    }
    gameswf::root* GetRoot() const { return m_pRoot.get_ptr(); }

private:
    gameswf::smart_ptr<gameswf::root> m_pRoot;
    float m_Speed = 1.0f;
    bool m_Paused = false;
    bool m_Looping = true;
    std::string m_FileName;
    EndCallback m_pEndCallback = nullptr;
    void* m_pUserData = nullptr;
    // Where the movie was last drawn, in screen units: the mouse is handed
    // to the movie in its own coordinates over that rectangle.
    math::Vec2 m_ViewPos = math::Vec2(0.0f, 0.0f);
    math::Vec2 m_ViewSize = math::Vec2(1.0f, 1.0f);
};

}  // namespace flash
