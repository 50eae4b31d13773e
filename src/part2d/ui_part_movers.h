#pragma once
// Movers that make a widget appear or disappear with a burst of particles
// along its outline. While one is first in its widget's queue it replaces
// some or all of the widget's own drawing: UIPartFade fades the widget's
// colour, UIPartZoom zooms a copy of its mouse-off image, and the capturing
// kinds (UIPartScale, UIPartScaleMove, UIPartRotate) scale, move or spin a
// picture of the whole widget taken when the mover was made.
//
// An appearing effect bursts when its time is over and leaves the widget
// active and fully drawn; a disappearing one bursts at its start and leaves
// the widget inactive. Either stays first in the queue until the particles
// of its system's first group have died, so what is queued behind it waits
// for them. The systems are lent by the particle cache and given back.
//
// They sit with the particles, above the UI; their script functions
// "AddUIPartFade" and "AddUIPartZoom" join the UI's mover registration
// through UIPart2DWidget::AddToUIManager.
#include <cstdint>
#include <string>

#include "math/vector.h"
#include "ui/ui_mover.h"
#include "ui/ui_sprite.h"

class ImageCache;
struct lua_State;

namespace ui {
class UIWidget;
}

namespace part2d {

class Part2D;

// The particle side every particle mover has.
class PartMoverBurst {
public:
    // An empty name, or a file the cache cannot give, leaves it without a
    // system: no burst and nothing to wait for.
    explicit PartMoverBurst(const std::string& particleFile);
    ~PartMoverBurst();
    PartMoverBurst(const PartMoverBurst&) = delete;
    PartMoverBurst& operator=(const PartMoverBurst&) = delete;

    // Burst-repeats times one birth on each edge of the widget's rectangle,
    // clockwise from the top-left corner.
    void SpawnOutline(const ui::UIWidget& widget);
    // A disappearing effect bursts on its first step; the particles move.
    void Step(const ui::UIWidget& widget, bool appearing, float dt);
    void Render();
    bool HasLiveParticles() const;

    // What the finishing step does after the kind's own part.
    enum FinishAction {
        FINISH_WAIT,  // the burst just fired or particles live: not finished yet
        FINISH_BASE,  // run the finish script and callback
        FINISH_DONE   // they ran already: nothing more
    };
    // The script and callback run once: a mover whose particles are all gone
    // calls its finishing step on every tick until it is deleted, and an
    // instant appearing one bursts and ends in one call.
    FinishAction Finish(const ui::UIWidget& widget, bool appearing, bool instant);

    Part2D* GetSystem() const { return m_pSystem; }
    int32_t GetBurstRepeats() const { return m_BurstRepeats; }
    bool IsSpawned() const { return m_Spawned; }

private:
    Part2D* m_pSystem = nullptr;
    int32_t m_BurstRepeats = 0;
    bool m_Spawned = false;
    bool m_FinishRan = false;
};

// A picture of a widget, drawn with its children into a render target.
class WidgetPicture {
public:
    WidgetPicture() = default;
    ~WidgetPicture();
    WidgetPicture(const WidgetPicture&) = delete;
    WidgetPicture& operator=(const WidgetPicture&) = delete;

    // Draws the widget with its top-left corner at the given screen point of
    // the target, then puts it back where it stood relative to its parent.
    // Without a device or when the target cannot be drawn into, no picture.
    void Capture(ui::UIWidget& widget, const math::Vec2& at);
    bool IsCaptured() const { return m_Captured; }
    ImageCache* GetTarget() const { return m_pTarget; }

    // The whole target over the screen scaled by s, its top-left corner at
    // the point; rotated by angle degrees about the point as centre when
    // rotated is set. Colour channels 0..255.
    void Draw(const math::Vec2& point, float s, bool rotated, float angle, uint32_t r, uint32_t g, uint32_t b,
              uint32_t a, bool additive);

private:
    ImageCache* m_pTarget = nullptr;
    bool m_Captured = false;
};

// Registers "AddUIPartFade" and "AddUIPartZoom" (ui_part_movers_lua.cpp).
void RegisterPartMoversLua(lua_State* L);

// The steps the kinds below share: each derives from ui::UIMover alone, and
// lets these reach its members instead of repeating them (ui_part_movers.cpp).
struct PartMoverSteps;

}  // namespace part2d

// Fades the widget's colour while its text and children are not drawn.
class UIPartFade : public ui::UIMover {
    friend struct part2d::PartMoverSteps;

public:
    UIPartFade(ui::UIWidget* widget, float delay, float duration, const std::string& particleFile);
    ~UIPartFade() override;

    void PostRender() override;
    void OnFinish() override;
    void Update(float dt) override;

    // Appearing when the start alpha is below the end alpha.
    void SetColors(const math::Vec4& start, const math::Vec4& end);
    const part2d::PartMoverBurst& GetBurst() const { return m_Burst; }
    bool IsAppearing() const { return m_Direction; }

private:
    part2d::PartMoverBurst m_Burst;
    bool m_Direction = false;
    math::Vec4 m_Start{1.0f, 1.0f, 1.0f, 1.0f};
    math::Vec4 m_End{1.0f, 1.0f, 1.0f, 1.0f};
};

// Grows (zoom in) or shrinks a copy of the widget's mouse-off image about
// the widget's centre, its alpha following the size.
class UIPartZoom : public ui::UIMover {
    friend struct part2d::PartMoverSteps;

public:
    UIPartZoom(ui::UIWidget* widget, float delay, float duration, bool zoomIn, const std::string& particleFile);
    ~UIPartZoom() override;

    void PostRender() override;
    void OnFinish() override;
    void Update(float dt) override;

    // A zoom out that hides the widget when the mover is deleted.
    void SetHideAtEnd(bool hide) { m_HideAtEnd = hide; }
    const part2d::PartMoverBurst& GetBurst() const { return m_Burst; }
    const ui::UISprite& GetCopy() const { return m_Copy; }

private:
    part2d::PartMoverBurst m_Burst;
    bool m_Direction;
    ui::UISprite m_Copy;
    math::Vec4 m_Color;
    math::Vec2 m_Position;
    math::Vec2 m_Size;
    bool m_HideAtEnd = false;
};

// Scales the widget's picture about its centre: grows from nothing, or
// shrinks away.
class UIPartScale : public ui::UIMover {
    friend struct part2d::PartMoverSteps;

public:
    UIPartScale(ui::UIWidget* widget, float delay, float duration, bool grow, const std::string& particleFile);
    ~UIPartScale() override;

    void PostRender() override;
    void OnFinish() override;
    void Update(float dt) override;
    void DrawCaptured(uint32_t r, uint32_t g, uint32_t b, uint32_t a, bool additive);

    const part2d::PartMoverBurst& GetBurst() const { return m_Burst; }
    const part2d::WidgetPicture& GetPicture() const { return m_Picture; }

private:
    part2d::PartMoverBurst m_Burst;
    bool m_Direction;
    part2d::WidgetPicture m_Picture;
    math::Vec2 m_Position;
    math::Vec2 m_Size;
};

// Scales the picture while it travels between the widget and a point: from
// the point to the widget when growing, from the widget to the point else.
class UIPartScaleMove : public ui::UIMover {
    friend struct part2d::PartMoverSteps;

public:
    UIPartScaleMove(ui::UIWidget* widget, float delay, float duration, bool grow, const math::Vec2& point,
                    const std::string& particleFile);
    ~UIPartScaleMove() override;

    void PostRender() override;
    void OnFinish() override;
    void Update(float dt) override;
    virtual void DrawCaptured(uint32_t r, uint32_t g, uint32_t b, uint32_t a, bool additive);

    const part2d::PartMoverBurst& GetBurst() const { return m_Burst; }
    const part2d::WidgetPicture& GetPicture() const { return m_Picture; }
    const math::Vec2& GetPicturePosition() const { return m_Position; }

private:
    part2d::PartMoverBurst m_Burst;
    bool m_Direction;
    part2d::WidgetPicture m_Picture;
    math::Vec2 m_Position;
    math::Vec2 m_Size;
    math::Vec2 m_From;
    math::Vec2 m_To;
};

// Scales the picture while spinning it whole turns about the widget's centre.
class UIPartRotate : public ui::UIMover {
    friend struct part2d::PartMoverSteps;

public:
    UIPartRotate(ui::UIWidget* widget, float delay, float duration, int32_t turns, bool grow,
                 const std::string& particleFile);
    ~UIPartRotate() override;

    void PostRender() override;
    void OnFinish() override;
    void Update(float dt) override;
    void DrawCaptured(uint32_t r, uint32_t g, uint32_t b, uint32_t a, bool additive);

    const part2d::PartMoverBurst& GetBurst() const { return m_Burst; }
    const part2d::WidgetPicture& GetPicture() const { return m_Picture; }
    int32_t GetTurns() const { return m_Turns; }

private:
    part2d::PartMoverBurst m_Burst;
    bool m_Direction;
    part2d::WidgetPicture m_Picture;
    math::Vec2 m_Position;
    math::Vec2 m_Size;
    int32_t m_Turns;
};

// The factories: each answers the queued mover, or null for a null widget.
// time: delay, duration.
// alpha: from, to. Sets the widget's colour to the start colour at once.
ui::UIMover* AddUIPartFade(ui::UIWidget* widget, math::Vec2 time, math::Vec2 alpha, const std::string& particleFile,
                           const std::string& script);
ui::UIMover* AddUIPartZoom(ui::UIWidget* widget, math::Vec2 time, bool zoomIn, const std::string& particleFile,
                           const std::string& script);
ui::UIMover* AddUIPartZoomAndHide(ui::UIWidget* widget, math::Vec2 time, bool zoomIn,
                                  const std::string& particleFile, const std::string& script);
// The capturing kinds take their picture here.
ui::UIMover* AddUIPartScale(ui::UIWidget* widget, math::Vec2 time, bool grow, const std::string& particleFile,
                            const std::string& script);
ui::UIMover* AddUIPartScaleMove(ui::UIWidget* widget, float delay, float duration, float x, float y, bool grow,
                                const std::string& particleFile, const std::string& script);
// Whole turns: 2.7 makes 2.
ui::UIMover* AddUIPartRotate(ui::UIWidget* widget, float delay, float duration, float turns, bool grow,
                             const std::string& particleFile, const std::string& script);
