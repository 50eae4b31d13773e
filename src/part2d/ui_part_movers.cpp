#include "part2d/ui_part_movers.h"

#include <cmath>

#include "graphics/graphics_util.h"
#include "graphics/image_cache.h"
#include "part2d/particle_system.h"
#include "part2d/particle_system_cache.h"
#include "ui/ui_widget.h"

using ui::UIMover;
using ui::UIWidget;

namespace part2d {

// ---- the particle side ----

PartMoverBurst::PartMoverBurst(const std::string& particleFile)
{
    if (particleFile.empty()) return;
    m_pSystem = Part2DCache::Instance().GetSystem(particleFile, 0, false);
    // Each repeat makes four spawn calls, one per edge, so a quarter of the first group's maximum
    // uses up that maximum: 100 gives 25 repeats and 100 calls. The division drops the remainder,
    // and a maximum below 4 gives no burst at all.
    if (m_pSystem && m_pSystem->GroupC() > 0) m_BurstRepeats = m_pSystem->GetGroup(0)->GetMaxC() / 4;
}

// The system is on loan from the cache, so it is handed back and not deleted. The pointer is null
// here when no system was obtained.
PartMoverBurst::~PartMoverBurst() { Part2DCache::Instance().ReleaseSystem(m_pSystem); }

void PartMoverBurst::SpawnOutline(const UIWidget& widget)
{
    if (!m_pSystem) return;
    // The corners are read when the burst fires, so it follows a widget that has moved since the
    // mover was made. A widget at (0.2, 0.4) sized (0.4, 0.2) gives br (0.6, 0.6), tr (0.6, 0.4)
    // and bl (0.2, 0.6).
    const math::Vec2 tl = widget.GetPosition();
    const math::Vec2 br = tl + widget.GetSize();
    const math::Vec2 tr(br.x, tl.y);
    const math::Vec2 bl(tl.x, br.y);
    for (int32_t i = 0; i < m_BurstRepeats; ++i) {
        m_pSystem->SpawnOnLine(tl, tr);
        m_pSystem->SpawnOnLine(tr, br);
        m_pSystem->SpawnOnLine(br, bl);
        m_pSystem->SpawnOnLine(bl, tl);
    }
}

void PartMoverBurst::Step(const UIWidget& widget, bool appearing, float dt)
{
    // m_Spawned limits the burst to one per mover and is set even without a system. An appearing
    // effect skips this branch and gets its burst from Finish.
    if (!m_Spawned && !appearing) {
        SpawnOutline(widget);
        m_Spawned = true;
    }
    if (m_pSystem) m_pSystem->Tick(dt);
}

void PartMoverBurst::Render()
{
    if (m_pSystem) m_pSystem->Render(math::Vec2(0.0f, 0.0f), 1.0f, math::Vec2(0.0f, 0.0f), math::Vec2(1.0f, 1.0f));
}

// Counts the first group alone: particles still alive in other groups do not hold the mover back.
bool PartMoverBurst::HasLiveParticles() const
{
    return m_pSystem && m_pSystem->GroupC() > 0 && m_pSystem->GetGroup(0)->GetAliveCount() > 0;
}

// For an appearing mover that is not instant, the first call fires the burst and waits, later
// calls wait while particles live, then one call answers FINISH_BASE and the following ones
// FINISH_DONE. Without a system it still waits that first call. A disappearing mover fires nothing
// here; its burst belongs to Step.
PartMoverBurst::FinishAction PartMoverBurst::Finish(const UIWidget& widget, bool appearing, bool instant)
{
    if (!m_Spawned && appearing) {
        SpawnOutline(widget);
        m_Spawned = true;
        // An instant mover ends in this call: nothing is left to wait for.
        if (!instant) return FINISH_WAIT;
    } else if (HasLiveParticles()) {
        return FINISH_WAIT;
    }
    // The flag is set before FINISH_BASE is returned, so the next call that gets this far answers
    // FINISH_DONE and the script and callback do not run twice.
    if (m_FinishRan) return FINISH_DONE;
    m_FinishRan = true;
    return FINISH_BASE;
}

// ---- the picture of a widget ----

WidgetPicture::~WidgetPicture() { delete m_pTarget; }

void WidgetPicture::Capture(UIWidget& widget, const math::Vec2& at)
{
    Graphics* graphics = Graphics::Instance();
    if (!graphics) return;
    m_pTarget = graphics->CreateImageCache(1024, 1024, 32);
    // If BeginRender fails, the target stays allocated until the destructor deletes it, while
    // m_Captured stays false. Draw therefore tests the flag as well as the pointer.
    if (!m_pTarget || !m_pTarget->BeginRender()) return;
    // Zero alpha keeps the texels around the widget invisible when the picture is blended onto the
    // screen.
    m_pTarget->Clear(PackColorARGB(255, 255, 255, 0));
    // A child is placed by screen position and put back at its offset from
    // its parent, so the picture shows it where it is asked to and the child
    // stays where it stood.
    const math::Vec2 offset = widget.GetRelativePosition();
    widget.SetPositionRelativeToParent(at);
    widget.Render(false);
    widget.SetPosition(offset);
    m_pTarget->EndRender();
    m_Captured = true;
}

void WidgetPicture::Draw(const math::Vec2& point, float s, bool rotated, float angle, uint32_t r, uint32_t g,
                         uint32_t b, uint32_t a, bool additive)
{
    Graphics* graphics = Graphics::Instance();
    if (!m_Captured || !m_pTarget || !graphics) return;
    // The target holds the screen's pixels from its top-left corner, one
    // texel a pixel: the screen's part of it covers the screen, whatever the
    // screen's size (on a 1024-pixel-wide screen, all of its width).
    const float w = static_cast<float>(m_pTarget->GetWidth()), h = static_cast<float>(m_pTarget->GetHeight());
    if (!(w > 0.0f) || !(h > 0.0f)) return;
    // On an 800 by 600 screen with a 1024 by 1024 target this is (0.78125, 0.5859375), the corner
    // where the screen's pixels end in the target. The size check above keeps the divisions from
    // dividing by zero.
    const math::Vec2 uvMax(static_cast<float>(g_ScreenW) / w, static_cast<float>(g_ScreenH) / h);
    const uint32_t color = PackColorARGB(r, g, b, a);
    ScreenVertex* vertices = GraphicsUtil::GetTempVertices();
    // The two builders read the point differently: the rotated quad takes it as its centre, the
    // plain one as its top-left corner. Callers must pass the matching point.
    const unsigned count =
        rotated ? GraphicsUtil::BuildRotatedQuad(point, math::Vec2(s, s), angle, math::Vec2(0.0f, 0.0f), uvMax, color,
                                                 vertices)
                : GraphicsUtil::BuildQuad(point, math::Vec2(s, s), math::Vec2(0.0f, 0.0f), uvMax, color, vertices);
    m_pTarget->SetTexture(0);
    if (additive) {
        graphics->SetRenderState(Graphics::RS_SRC_BLEND, Graphics::BLEND_SRCALPHA);
        graphics->SetRenderState(Graphics::RS_DEST_BLEND, Graphics::BLEND_ONE);
    }
    graphics->DrawArray(vertices, count, Graphics::PRIM_TRIANGLELIST);
    // Render states outlast the draw call, so the usual alpha blend is set again; otherwise
    // whatever is drawn next would also be added to the screen.
    if (additive) {
        graphics->SetRenderState(Graphics::RS_SRC_BLEND, Graphics::BLEND_SRCALPHA);
        graphics->SetRenderState(Graphics::RS_DEST_BLEND, Graphics::BLEND_INVSRCALPHA);
    }
}

}  // namespace part2d

namespace {

// The particle kinds stay first in their queue until their particles died.
const bool REMOVE_WHEN_DONE = false;

// Takes red, green and blue from the widget's packed colour and ignores its alpha in favour of the
// argument: 0xFF336699 with alpha 0.5 gives (0.2, 0.4, 0.6, 0.5).
math::Vec4 ColorOf(const UIWidget* widget, float alpha)
{
    const uint32_t c = widget->GetColor();
    return math::Vec4(static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                      static_cast<float>(c & 0xFF) / 255.0f, alpha);
}

// p is not clamped: 0 gives a, 1 gives b, and a value outside that range overshoots.
math::Vec4 Lerp(const math::Vec4& a, const math::Vec4& b, float p)
{
    return math::Vec4(a.x + (b.x - a.x) * p, a.y + (b.y - a.y) * p, a.z + (b.z - a.z) * p, a.w + (b.w - a.w) * p);
}

// The script is attached before the widget receives the mover, so the mover is complete by the
// time it is queued.
UIMover* Queue(UIWidget* widget, UIMover* mover, const std::string& script)
{
    mover->SetFinishScript(script);
    widget->AddMover(mover);
    return mover;
}

// Whole turns, rounded down; values no turn count can hold give none.
int32_t WholeTurns(float turns)
{
    // Floor rounds towards minus infinity, so 2.7 gives 2 but -0.5 gives -1.
    const float whole = std::floor(turns);
    // Written as a negated range test so that NaN, which fails both comparisons, also ends in 0.
    // It also keeps the cast below defined, since converting a float that int32_t cannot hold is
    // undefined behaviour.
    if (!(whole >= -1.0e6f && whole <= 1.0e6f)) return 0;
    return static_cast<int32_t>(whole);
}

// Also passed for the colour channels, where it makes a white tint.
const uint32_t OPAQUE = 255;

}  // namespace

namespace part2d {

// Written as templates because the kinds hold members of the same names without a common base that
// declares them. A kind must befriend this struct and have the members of the steps it uses, and
// no others: UIPartZoom has no picture, yet shares TakeOverDrawing and Finish.
struct PartMoverSteps {
    // The widget sleeps while the mover draws in its place.
    template <class Mover>
    static void TakeOverDrawing(Mover& m)
    {
        m.m_pWidget->SetIsActive(false);
        m.m_DrawText = false;
        m.m_DrawImage = false;
    }

    template <class Mover>
    static void StepBurst(Mover& m, float dt)
    {
        // A stopped mover neither fires its burst nor moves particles that are already out.
        if (!m.m_Stopped) m.m_Burst.Step(*m.m_pWidget, m.m_Direction, dt);
    }

    // The captured picture until the time is over, then the particles alone.
    template <class Mover>
    static void RenderCaptured(Mover& m)
    {
        // DrawCaptured is the kind's own, so each one decides where its picture goes. The
        // particles come second and lie on top.
        if (!m.m_Duration.IsReady()) m.DrawCaptured(OPAQUE, OPAQUE, OPAQUE, OPAQUE, false);
        m.m_Burst.Render();
    }

    // The captured picture scaled about the widget's centre: growing from
    // nothing, or shrinking to nothing, with the progress.
    template <class Mover>
    static void DrawScaled(Mover& m, uint32_t r, uint32_t g, uint32_t b, uint32_t a, bool additive)
    {
        const float s = m.m_Direction ? m.GetProgress() : 1.0f - m.GetProgress();
        // Steps from the centre back by half the scaled size. A widget at (0.2, 0.4) sized (0.4,
        // 0.2) has its centre at (0.4, 0.5); at s = 0.5 the picture starts at (0.3, 0.45). This
        // holds only for a picture captured at (0, 0), where the target's corner is the widget's
        // corner.
        const math::Vec2 topLeft = m.m_Position + m.m_Size * 0.5f - m.m_Size * (s * 0.5f);
        m.m_Picture.Draw(topLeft, s, false, 0.0f, r, g, b, a, additive);
    }

    // The end every particle mover shares once it has set its widget: its
    // particles decide whether the mover waits for them, ends through the
    // base (finish script and callback), or has ended already.
    template <class Mover>
    static void FinishAfterBurst(Mover& m)
    {
        switch (m.m_Burst.Finish(*m.m_pWidget, m.m_Direction, m.m_Instant)) {
        case PartMoverBurst::FINISH_WAIT:
            // Takes back the finished mark, so the mover stays queued and its finishing step is
            // called again.
            m.m_Finished = false;
            return;
        case PartMoverBurst::FINISH_BASE:
            // The qualified name bypasses virtual dispatch; a plain call would come back to the
            // kind's own OnFinish and recurse.
            m.UIMover::OnFinish();
            return;
        case PartMoverBurst::FINISH_DONE:
            return;
        }
    }

    // A stopped mover ends at once; else the widget wakes as the effect
    // leaves it, fully drawn again when it appeared.
    template <class Mover>
    static void Finish(Mover& m)
    {
        // No burst and no change to the widget on this path; what the widget is left as is up to
        // the mover's destructor.
        if (m.m_Stopped) {
            m.UIMover::OnFinish();
            return;
        }
        // Done before the particles are asked, so an appearing widget already shows itself while
        // its burst plays out. Repeating it on later finishing calls changes nothing.
        m.m_pWidget->SetIsActive(m.m_Direction);
        if (m.m_Direction) m.m_DrawText = m.m_DrawImage = true;
        FinishAfterBurst(m);
    }
};

}  // namespace part2d

using part2d::PartMoverSteps;

// ---- UIPartFade ----

UIPartFade::UIPartFade(UIWidget* widget, float delay, float duration, const std::string& particleFile)
    : UIMover(widget, delay, duration, REMOVE_WHEN_DONE), m_Burst(particleFile)
{
    m_pWidget->SetIsActive(false);
    // The image keeps drawing, in the fading colour.
    m_DrawText = false;
}

// Runs for fades in both directions, so the widget is active once the mover is gone; after a
// fade-out it is the end colour's alpha that remains.
UIPartFade::~UIPartFade() { m_pWidget->SetIsActive(true); }

void UIPartFade::SetColors(const math::Vec4& start, const math::Vec4& end)
{
    m_Start = start;
    m_End = end;
    // Equal alphas count as disappearing, so a fade from 1 to 1 bursts on its first step. Call
    // this before the first Update, which passes the direction on to the burst.
    m_Direction = start.w < end.w;
}

void UIPartFade::Update(float dt)
{
    if (m_Stopped) return;
    const math::Vec4 c = Lerp(m_Start, m_End, GetProgress());
    m_pWidget->SetColor(c.x, c.y, c.z, c.w);
    m_Burst.Step(*m_pWidget, m_Direction, dt);
}

void UIPartFade::PostRender() { m_Burst.Render(); }

void UIPartFade::OnFinish()
{
    if (m_Stopped) {
        UIMover::OnFinish();
        return;
    }
    // Sets the exact end colour, whatever progress the last Update saw.
    m_pWidget->SetColor(m_End.x, m_End.y, m_End.z, m_End.w);
    m_pWidget->SetIsActive(m_Direction);
    if (m_Direction) m_DrawText = true;
    PartMoverSteps::FinishAfterBurst(*this);
}

// ---- UIPartZoom ----

UIPartZoom::UIPartZoom(UIWidget* widget, float delay, float duration, bool zoomIn, const std::string& particleFile)
    : UIMover(widget, delay, duration, REMOVE_WHEN_DONE),
      m_Burst(particleFile),
      m_Direction(zoomIn),
      m_Color(ui::UnpackColor(widget->GetColor())),
      m_Position(widget->GetPosition()),
      m_Size(widget->GetSize())
{
    PartMoverSteps::TakeOverDrawing(*this);
    // The slot can be null; the copy is then created with an empty image name.
    const ui::UISprite* off = widget->GetImageSlot(ui::WI_MOUSE_OFF);
    m_Copy.Create(off ? off->GetName() : std::string(), math::Vec2(0.0f, 0.0f), math::Vec2(1.0f, 1.0f), false);
    m_Copy.SetPos(m_Position);
    m_Copy.SetSize(m_Size);
    // Matches what Update computes at progress 0. A zoom in has its full size here, but zero alpha
    // hides it until the first Update shrinks it.
    m_Copy.SetColor(ui::PackColor(m_Color.x, m_Color.y, m_Color.z, zoomIn ? 0.0f : m_Color.w));
}

UIPartZoom::~UIPartZoom()
{
    // Hiding applies to a zoom out alone, and such a widget is also left asleep, as
    // SetIsActive(true) is skipped.
    if (!m_Direction && m_HideAtEnd)
        m_pWidget->SetIsVisible(false);
    else
        m_pWidget->SetIsActive(true);
}

void UIPartZoom::Update(float dt)
{
    if (m_Stopped) return;
    const float p = GetProgress();
    const float s = m_Direction ? p : 1.0f - p;
    const math::Vec2 size = m_Size * s;
    m_Copy.SetSize(size);
    // Keeps the centre fixed as the size changes. Zooming in at progress 0.25, a widget at (0.2,
    // 0.4) sized (0.4, 0.2) gets a copy of (0.1, 0.05) at (0.35, 0.475), with a quarter of the
    // widget's alpha.
    m_Copy.SetPos(m_Position + m_Size * 0.5f - size * 0.5f);
    m_Copy.SetColor(ui::PackColor(m_Color.x, m_Color.y, m_Color.z, s * m_Color.w));
    m_Burst.Step(*m_pWidget, m_Direction, dt);
}

void UIPartZoom::PostRender()
{
    if (!m_Duration.IsReady()) m_Copy.Render();
    m_Burst.Render();
}

void UIPartZoom::OnFinish() { PartMoverSteps::Finish(*this); }

// ---- UIPartScale ----

UIPartScale::UIPartScale(UIWidget* widget, float delay, float duration, bool grow, const std::string& particleFile)
    : UIMover(widget, delay, duration, REMOVE_WHEN_DONE),
      m_Burst(particleFile),
      m_Direction(grow),
      m_Position(widget->GetPosition()),
      m_Size(widget->GetSize())
{
    PartMoverSteps::TakeOverDrawing(*this);
    // Captured at the target's corner because DrawScaled places the picture by its top-left
    // corner.
    m_Picture.Capture(*m_pWidget, math::Vec2(0.0f, 0.0f));
}

UIPartScale::~UIPartScale() { m_pWidget->SetIsActive(true); }

void UIPartScale::Update(float dt) { PartMoverSteps::StepBurst(*this, dt); }

void UIPartScale::DrawCaptured(uint32_t r, uint32_t g, uint32_t b, uint32_t a, bool additive)
{
    PartMoverSteps::DrawScaled(*this, r, g, b, a, additive);
}

void UIPartScale::PostRender() { PartMoverSteps::RenderCaptured(*this); }

void UIPartScale::OnFinish() { PartMoverSteps::Finish(*this); }

// ---- UIPartScaleMove ----

UIPartScaleMove::UIPartScaleMove(UIWidget* widget, float delay, float duration, bool grow, const math::Vec2& point,
                                 const std::string& particleFile)
    : UIMover(widget, delay, duration, REMOVE_WHEN_DONE),
      m_Burst(particleFile),
      m_Direction(grow),
      m_Position(widget->GetPosition()),
      m_Size(widget->GetSize()),
      m_From(grow ? point : widget->GetPosition()),
      m_To(grow ? widget->GetPosition() : point)
{
    PartMoverSteps::TakeOverDrawing(*this);
    m_Picture.Capture(*m_pWidget, math::Vec2(0.0f, 0.0f));
}

UIPartScaleMove::~UIPartScaleMove()
{
    // Unlike UIPartScale, shrinking away always hides the widget on deletion and leaves it asleep;
    // there is no option for it.
    if (m_Direction)
        m_pWidget->SetIsActive(true);
    else
        m_pWidget->SetIsVisible(false);
}

void UIPartScaleMove::Update(float dt)
{
    // The burst uses the widget's own rectangle, not the travelling picture. m_Position is the
    // corner of the picture at full size: from (0, 0) to (0.4, 0.2) it is (0.1, 0.05) at progress
    // 0.25. As DrawScaled shrinks about the centre, the picture vanishes at the point plus half
    // the widget's size.
    PartMoverSteps::StepBurst(*this, dt);
    // The picture travels also when stopped, so it ends at its target.
    m_Position = m_From + (m_To - m_From) * GetProgress();
}

void UIPartScaleMove::DrawCaptured(uint32_t r, uint32_t g, uint32_t b, uint32_t a, bool additive)
{
    PartMoverSteps::DrawScaled(*this, r, g, b, a, additive);
}

void UIPartScaleMove::PostRender() { PartMoverSteps::RenderCaptured(*this); }

void UIPartScaleMove::OnFinish() { PartMoverSteps::Finish(*this); }

// ---- UIPartRotate ----

UIPartRotate::UIPartRotate(UIWidget* widget, float delay, float duration, int32_t turns, bool grow,
                           const std::string& particleFile)
    : UIMover(widget, delay, duration, REMOVE_WHEN_DONE),
      m_Burst(particleFile),
      m_Direction(grow),
      m_Position(widget->GetPosition()),
      m_Size(widget->GetSize()),
      m_Turns(turns)
{
    // With a size of (0.4, 0.2) the capture point below is (0.3, 0.4), which puts the widget's
    // centre on the screen's centre at (0.5, 0.5), the pivot of the rotated quad.
    PartMoverSteps::TakeOverDrawing(*this);
    // In the middle of the picture, so it spins about its own centre.
    m_Picture.Capture(*m_pWidget, math::Vec2(0.5f - m_Size.x * 0.5f, 0.5f - m_Size.y * 0.5f));
}

UIPartRotate::~UIPartRotate() { m_pWidget->SetIsActive(true); }

void UIPartRotate::Update(float dt) { PartMoverSteps::StepBurst(*this, dt); }

void UIPartRotate::DrawCaptured(uint32_t r, uint32_t g, uint32_t b, uint32_t a, bool additive)
{
    // Two turns at progress 0.25 give 180 degrees, and at progress 1 they give 720, so a growing
    // picture ends upright. Negative turns spin the other way; zero scales without spinning.
    const float p = GetProgress();
    const float s = m_Direction ? p : 1.0f - p;
    const math::Vec2 centre = m_Position + m_Size * 0.5f;
    // The angle follows the progress itself: the picture turns the same way
    // whether it grows or shrinks.
    const float angle = static_cast<float>(m_Turns) * 360.0f * p;
    m_Picture.Draw(centre, s, true, angle, r, g, b, a, additive);
}

void UIPartRotate::PostRender() { PartMoverSteps::RenderCaptured(*this); }

void UIPartRotate::OnFinish() { PartMoverSteps::Finish(*this); }

// ---- factories ----

UIMover* AddUIPartFade(UIWidget* widget, math::Vec2 time, math::Vec2 alpha, const std::string& particleFile,
                       const std::string& script)
{
    if (!widget) return nullptr;
    UIPartFade* mover = new UIPartFade(widget, time.x, time.y, particleFile);
    const math::Vec4 start = ColorOf(widget, alpha.x);
    // Start and end share the widget's red, green and blue, so this factory fades alpha alone.
    mover->SetColors(start, ColorOf(widget, alpha.y));
    Queue(widget, mover, script);
    // Keeps the widget from showing its old colour before the first Update. It must follow the
    // ColorOf calls, which read the current colour.
    widget->SetColor(start.x, start.y, start.z, start.w);
    return mover;
}

UIMover* AddUIPartZoom(UIWidget* widget, math::Vec2 time, bool zoomIn, const std::string& particleFile,
                       const std::string& script)
{
    // Checked before the constructor runs, because its initialisers already read the widget's
    // colour, position and size.
    if (!widget) return nullptr;
    UIPartZoom* mover = new UIPartZoom(widget, time.x, time.y, zoomIn, particleFile);
    mover->SetHideAtEnd(false);
    return Queue(widget, mover, script);
}

UIMover* AddUIPartZoomAndHide(UIWidget* widget, math::Vec2 time, bool zoomIn, const std::string& particleFile,
                              const std::string& script)
{
    if (!widget) return nullptr;
    UIPartZoom* mover = new UIPartZoom(widget, time.x, time.y, zoomIn, particleFile);
    // Has an effect only when zoomIn is false; a zoom in ends just as it does from AddUIPartZoom.
    mover->SetHideAtEnd(true);
    return Queue(widget, mover, script);
}

UIMover* AddUIPartScale(UIWidget* widget, math::Vec2 time, bool grow, const std::string& particleFile,
                        const std::string& script)
{
    if (!widget) return nullptr;
    // The picture is taken inside the constructor, before the mover is queued, so later changes to
    // the widget's look do not show in it.
    return Queue(widget, new UIPartScale(widget, time.x, time.y, grow, particleFile), script);
}

UIMover* AddUIPartScaleMove(UIWidget* widget, float delay, float duration, float x, float y, bool grow,
                            const std::string& particleFile, const std::string& script)
{
    if (!widget) return nullptr;
    return Queue(widget, new UIPartScaleMove(widget, delay, duration, grow, math::Vec2(x, y), particleFile), script);
}

UIMover* AddUIPartRotate(UIWidget* widget, float delay, float duration, float turns, bool grow,
                         const std::string& particleFile, const std::string& script)
{
    if (!widget) return nullptr;
    return Queue(widget, new UIPartRotate(widget, delay, duration, WholeTurns(turns), grow, particleFile), script);
}

// ---- the widget's member forms ----

namespace ui {

UIMover* UIWidget::AddUIPartFade(math::Vec2 time, math::Vec2 alpha, const std::string& particleFile)
{
    // The leading :: is needed: without it the name would find this member, not the free factory.
    return ::AddUIPartFade(this, time, alpha, particleFile, std::string());
}

UIMover* UIWidget::AddUIPartZoom(math::Vec2 time, bool zoomIn, const std::string& particleFile)
{
    return ::AddUIPartZoom(this, time, zoomIn, particleFile, std::string());
}

UIMover* UIWidget::AddUIPartZoomAndHide(math::Vec2 time, bool zoomIn, const std::string& particleFile)
{
    return ::AddUIPartZoomAndHide(this, time, zoomIn, particleFile, std::string());
}

UIMover* UIWidget::AddUIPartScale(math::Vec2 time, bool grow, const std::string& particleFile)
{
    return ::AddUIPartScale(this, time, grow, particleFile, std::string());
}

UIMover* UIWidget::AddUIPartScaleMove(float delay, float duration, float x, float y, bool grow,
                                      const std::string& particleFile)
{
    return ::AddUIPartScaleMove(this, delay, duration, x, y, grow, particleFile, std::string());
}

UIMover* UIWidget::AddUIPartRotate(math::Vec2 time, int32_t turns, bool grow, const std::string& particleFile)
{
    // The trip through float loses nothing that matters: float holds whole numbers exactly up to
    // 16777216, and WholeTurns already turns counts beyond a million into 0.
    return ::AddUIPartRotate(this, time.x, time.y, static_cast<float>(turns), grow, particleFile, std::string());
}

}  // namespace ui
