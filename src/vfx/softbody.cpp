/*
 * Simulates a sprite as a grid of point masses joined by springs. Create lays out the points and
 * links them, SetClamping then pins some of them, and Tick advances the body in fixed steps.
 * Within a step, springs and forces act first, and the points that are not pinned are moved
 * afterwards. The grid and the springs hold bare pointers to the points in Parts, so Clear drops
 * them all together. Until Create has succeeded, clamping and ticking do nothing.
 */
#include "vfx/softbody.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cmath>

#include "graphics/graphics_util.h"
#include "util/log.h"
#include "util/text_case.h"

namespace vfx {

// The spring pass in Step changes velocities by a fixed amount per step, not scaled by this
// length, so another value changes the stiffness of the cloth as well as the cost of a tick.
const float SFXSoftbody::STEP = 0.004f;

namespace {

// The tension rule starts once its ratios are set at all.
const float TENSION_EPSILON = 1e-7f;
// Springs shorter than this have no direction to push along.
const float MIN_SPRING_LENGTH = 0.0001f;
// Tilts this close to zero keep the plain layout.
const float TILT_EPSILON = 0.005f;

struct NamedClamping {
    const char* name;
    uint32_t bits;
};
// The "flag_" rows pin two corners only; "left", "right" and "top" also pin the edge between them.
// The table is read both ways, by name without regard to case and by bits.
const NamedClamping CLAMPINGS[] = {
    {"flag_left", SFXSoftbody::CLAMP_TOP_LEFT | SFXSoftbody::CLAMP_BOTTOM_LEFT},
    {"flag_right", SFXSoftbody::CLAMP_TOP_RIGHT | SFXSoftbody::CLAMP_BOTTOM_RIGHT},
    {"flag_top", SFXSoftbody::CLAMP_TOP_LEFT | SFXSoftbody::CLAMP_TOP_RIGHT},
    {"left", SFXSoftbody::CLAMP_TOP_LEFT | SFXSoftbody::CLAMP_BOTTOM_LEFT | SFXSoftbody::CLAMP_LEFT_EDGE},
    {"right", SFXSoftbody::CLAMP_TOP_RIGHT | SFXSoftbody::CLAMP_BOTTOM_RIGHT | SFXSoftbody::CLAMP_RIGHT_EDGE},
    {"top", SFXSoftbody::CLAMP_TOP_LEFT | SFXSoftbody::CLAMP_TOP_RIGHT | SFXSoftbody::CLAMP_TOP_EDGE},
    {"banner", SFXSoftbody::CLAMP_TOP_LEFT | SFXSoftbody::CLAMP_TOP_RIGHT | SFXSoftbody::CLAMP_BOTTOM_LEFT |
                   SFXSoftbody::CLAMP_BOTTOM_RIGHT},
};

}  // namespace

SFXSoftbody::SFXSoftbody(bool local) : m_Local(local) {}

SFXSoftbody::~SFXSoftbody() { Clear(); }

uint32_t SFXSoftbody::ClampingFromName(const std::string& name)
{
    for (const NamedClamping& c : CLAMPINGS)
        if (util::EqualNoCase(name, c.name)) return c.bits;
    return 0;
}

// The bits have to match a row exactly. A mix that no row lists, such as one with the bottom edge,
// gives an empty string.
const char* SFXSoftbody::ClampingName(uint32_t bits)
{
    for (const NamedClamping& c : CLAMPINGS)
        if (c.bits == bits) return c.name;
    return "";
}

bool SFXSoftbody::FitsScratchArrays(int32_t w, int32_t h)
{
    if (w < 1 || h < 1) return false;
    // 64 bits, so that no width times height can wrap into a small count.
    int64_t vertices, indices;
    // A body one point wide or high is counted as a strip two vertices across: 10 points need 20
    // vertices and 6 * 9 = 54 indices.
    if (w == 1 || h == 1) {
        const int64_t n = w == 1 ? h : w;
        vertices = 2 * n;
        indices = 6 * (n - 1);
    } else {
        // Neighbouring cells share their points, and each cell takes two triangles: 4 x 3 points
        // need 12 vertices and 6 * 3 * 2 = 36 indices.
        vertices = static_cast<int64_t>(w) * h;
        indices = 6 * static_cast<int64_t>(w - 1) * (h - 1);
    }
    return vertices <= GraphicsUtil::TEMP_VERTEX_COUNT && indices <= GraphicsUtil::TEMP_INDEX_COUNT;
}

// Create starts here as well, so pins and forces do not carry over to a new body and have to be
// set again after it.
void SFXSoftbody::Clear()
{
    m_Forces.clear();
    m_Springs.clear();
    m_Grid.clear();
    Parts.clear();
    // The pins went with the points; the bits must say so, or clamping the
    // next body alike would be taken for no change.
    m_ClampBits = 0;
    m_Created = false;
}

bool SFXSoftbody::Create(const std::string& image, int32_t w, int32_t h, uint32_t springKinds, float mass,
                         float springStrength)
{
    // The old body goes before anything is checked, so a failed Create leaves no body at all.
    Clear();
    // Drawing goes through the shared scratch arrays, which have no room to
    // grow: a body that cannot be drawn whole is not made at all.
    if (!FitsScratchArrays(w, h)) {
        LOG_MSG(util::MSG_ERROR) << "Softbody " << image << " of " << w << " x " << h
                                 << " points does not fit the drawing arrays (at most "
                                 << GraphicsUtil::TEMP_VERTEX_COUNT << " vertices and "
                                 << GraphicsUtil::TEMP_INDEX_COUNT << " indices)";
        return false;
    }
    m_Sprite.Create(image, math::Vec2(0, 0), math::Vec2(1, 1), false);
    if (!m_Sprite.IsLoaded()) return false;
    m_Size = math::Vec2(0, 0);
    m_Sprite.GetFrameSize(m_Size, 1.0f);

    m_SpringKinds = springKinds;
    m_W = w;
    m_H = h;
    m_Mass = mass;
    m_SpringStrength = springStrength;

    m_Grid.assign(static_cast<size_t>(w) * static_cast<size_t>(h), nullptr);
    Parts.reserve(m_Grid.size());
    // A body that is not local has m_Pos built into its point positions; Step adds it to the floor
    // height for the same reason.
    const math::Vec2 origin = m_Local ? math::Vec2(0, 0) : m_Pos;
    for (int32_t c = 0; c < w; ++c) {
        for (int32_t r = 0; r < h; ++r) {
            SFXSoftbodyPoint* p = AddPoint(GetRestPosition(c, r) + origin);
            // Col and Row have to be set before the springs are made, as AddSpring measures the
            // layout through them.
            p->Col = c;
            p->Row = r;
            m_Grid[static_cast<size_t>(c + r * w)] = p;
        }
    }
    // Springs need a second pass because the shear springs reach to column c + 1, which the first
    // pass has not made yet at that moment. Neighbours outside the grid come back as null from
    // GetPoint and AddSpring ignores them, so the borders need no checks of their own.
    for (int32_t c = 0; c < w; ++c) {
        for (int32_t r = 0; r < h; ++r) {
            SFXSoftbodyPoint* p = GetPoint(c, r);
            if (springKinds & SPRING_STRUCTURAL) {
                AddSpring(GetPoint(c - 1, r), p, springStrength);
                AddSpring(GetPoint(c, r - 1), p, springStrength);
            }
            if (springKinds & SPRING_SHEAR) {
                AddSpring(GetPoint(c - 1, r - 1), p, springStrength);
                AddSpring(GetPoint(c + 1, r - 1), p, springStrength);
            }
            if (springKinds & SPRING_BEND) {
                AddSpring(GetPoint(c - 2, r), p, 2.0f * springStrength);
                AddSpring(GetPoint(c, r - 2), p, 2.0f * springStrength);
                AddSpring(GetPoint(c - 2, r - 2), p, 2.0f * springStrength);
            }
        }
    }
    // Ties the corners directly, with the top edge and one diagonal three times as strong as the
    // rest. In a body one point wide or high some corners coincide; such a spring has no length
    // and Step passes over it.
    if (springKinds & SPRING_FRAME) {
        SFXSoftbodyPoint* tl = GetPoint(0, 0);
        SFXSoftbodyPoint* tr = GetPoint(w - 1, 0);
        SFXSoftbodyPoint* bl = GetPoint(0, h - 1);
        SFXSoftbodyPoint* br = GetPoint(w - 1, h - 1);
        AddSpring(tl, bl, 2.0f * springStrength);
        AddSpring(tl, br, 2.0f * springStrength);
        AddSpring(bl, br, 2.0f * springStrength);
        AddSpring(tr, br, 2.0f * springStrength);
        AddSpring(tl, tr, 6.0f * springStrength);
        AddSpring(bl, tr, 6.0f * springStrength);
    }
    // Notes the tilt and aspect the layout lengths were measured with, so that
    // RefreshLayoutLengths can tell when they are out of date.
    m_LayoutTilt = m_Tilt;
    m_LayoutAspect = g_AspectHW;
    m_Created = true;
    return true;
}

void SFXSoftbody::SetClamping(uint32_t bits)
{
    // Bits given before Create are not remembered, so clamping has to follow it.
    if (!m_Created || bits == m_ClampBits) return;
    m_ClampBits = bits;
    // The new set replaces the old one rather than adding to it.
    for (auto& p : Parts) p->Pinned = false;
    auto pin = [this](int32_t c, int32_t r) {
        if (SFXSoftbodyPoint* p = GetPoint(c, r)) p->Pinned = true;
    };
    if (bits & CLAMP_TOP_LEFT) pin(0, 0);
    if (bits & CLAMP_TOP_RIGHT) pin(m_W - 1, 0);
    if (bits & CLAMP_BOTTOM_LEFT) pin(0, m_H - 1);
    if (bits & CLAMP_BOTTOM_RIGHT) pin(m_W - 1, m_H - 1);
    // The edge bits leave out the corners, which have bits of their own: with 5 rows this pins
    // rows 1 to 3. A body of two rows has nothing between its corners, and the loop does not run.
    if (bits & CLAMP_LEFT_EDGE)
        for (int32_t r = 1; r < m_H - 1; ++r) pin(0, r);
    if (bits & CLAMP_RIGHT_EDGE)
        for (int32_t r = 1; r < m_H - 1; ++r) pin(m_W - 1, r);
    if (bits & CLAMP_TOP_EDGE)
        for (int32_t c = 1; c < m_W - 1; ++c) pin(c, 0);
    if (bits & CLAMP_BOTTOM_EDGE)
        for (int32_t c = 1; c < m_W - 1; ++c) pin(c, m_H - 1);
}

// Without a rebuild the points stay where they are; the new tilt reaches a local body through the
// floor height and, when the tension rule is on, the layout lengths. A rebuild goes through Create
// and so loses pins and forces.
void SFXSoftbody::SetTilt(float degrees, bool rebuild)
{
    m_Tilt = degrees;
    // The sine of the tilt's size: a tilt to either side lays out alike.
    const float radians = std::fabs(degrees) * math::DEG_TO_RAD;
    m_TiltSin = std::sin(radians);
    m_TiltCos = std::cos(radians);
    if (rebuild) {
        // A copy, because Create sets up m_Sprite anew while it still reads the name.
        const std::string image = m_Sprite.GetName();
        Create(image, m_W, m_H, m_SpringKinds, m_Mass, m_SpringStrength);
    }
}

// Null outside the grid or without a body; the spring layout, the pinning and KeepApart all rely
// on that at the borders.
SFXSoftbodyPoint* SFXSoftbody::GetPoint(int32_t col, int32_t row) const
{
    if (m_Grid.empty() || col < 0 || row < 0 || col >= m_W || row >= m_H) return nullptr;
    return m_Grid[static_cast<size_t>(col + row * m_W)];
}

SFXSoftbodyPoint* SFXSoftbody::AddPoint(const math::Vec2& pos)
{
    // Each point has its own heap block, so the pointers in the grid and the springs stay valid
    // when Parts grows.
    Parts.emplace_back(new SFXSoftbodyPoint());
    SFXSoftbodyPoint* p = Parts.back().get();
    p->Pos = pos;
    p->Mass = m_Mass;
    return p;
}

SFXSoftbodySpring* SFXSoftbody::AddSpring(SFXSoftbodyPoint* pA, SFXSoftbodyPoint* pB, float strength)
{
    if (!pA || !pB) return nullptr;
    m_Springs.emplace_back(new SFXSoftbodySpring());
    SFXSoftbodySpring* s = m_Springs.back().get();
    s->pA = pA;
    s->pB = pB;
    // Straight after Create the two lengths agree but for rounding. Later only LayoutLength
    // follows a change of tilt or aspect, while RestLength keeps the length the spring was made
    // with.
    s->RestLength = (pA->Pos - pB->Pos).Magnitude();
    // A negative strength asks for the body's own.
    s->Strength = strength < 0.0f ? m_SpringStrength : strength;
    s->LayoutLength = LayoutDistance(*s);
    return s;
}

// Gives every spring the same value, replacing the doubled and sixfold strengths that Create hands
// out.
void SFXSoftbody::SetSpringStrength(float strength)
{
    for (auto& s : m_Springs) s->Strength = strength;
}

void SFXSoftbody::AddForce(SFXSoftbodyForce* pForce)
{
    if (pForce) m_Forces.emplace_back(pForce);
}

math::Vec2 SFXSoftbody::GetRestPosition(int32_t col, int32_t row) const
{
    const float c = static_cast<float>(col), r = static_cast<float>(row);
    // The spacing divides by the number of columns, so the last one ends a cell short of the full
    // width: 5 columns over a width of 100 run from -50 to 30. The tilt is not applied here.
    if (!m_Local) {
        return math::Vec2(c * m_Size.x / static_cast<float>(m_W) - 0.5f * m_Size.x,
                          r * m_Size.y / static_cast<float>(m_H) - 0.7f * m_Size.y);
    }
    // Here the first and last columns lie on the sprite's edges: 5 columns over 100 stand 25
    // apart. A single column or row stays at 0, as its divisor would be zero.
    math::Vec2 p(m_W > 1 ? c * m_Size.x / static_cast<float>(m_W - 1) : 0.0f,
                 m_H > 1 ? r * m_Size.y / static_cast<float>(m_H - 1) : 0.0f);
    if (m_Tilt < -TILT_EPSILON || m_Tilt > TILT_EPSILON) {
        // The turn is about the middle of the sprite, hence the shift by half its size before and
        // after.
        const math::Vec2 half = m_Size * 0.5f;
        p -= half;
        const float x = p.x * m_TiltCos - p.y * m_TiltSin;
        const float y = p.x * m_TiltSin + p.y * m_TiltCos;
        // The layout turns in screen units, which are not square.
        p = math::Vec2(x * g_AspectHW, y) + half;
    }
    return p;
}

void SFXSoftbody::Tick(float dt)
{
    // m_InStep turns away a Tick called from within a force while a step is running.
    if (!m_Created || m_InStep) return;
    m_InStep = true;
    // Only whole steps are run and the excess is not carried over: a dt of 0.01 takes three steps,
    // 0.012 in all. A dt of zero or less takes none.
    for (float t = 0.0f; t < dt;) {
        Step();
        // Past about 131000 s a float no longer grows by one step; the tick
        // ends there instead of running forever.
        const float next = t + STEP;
        if (next == t) break;
        t = next;
    }
    m_InStep = false;
}

void SFXSoftbody::Step()
{
    const float h = STEP;
    // Forces see the springs before the spring pass, so what they change there counts in this same
    // step.
    for (auto& force : m_Forces) {
        force->Tick(h);
        force->ApplyToSprings(h, m_Springs);
    }
    // Ratios left at zero switch the rule off, and the layout lengths are then not needed.
    const bool tension = m_SpringTension.MagSqr() > TENSION_EPSILON;
    if (tension) RefreshLayoutLengths();
    for (auto& spring : m_Springs) {
        SFXSoftbodySpring& s = *spring;
        const math::Vec2 d = s.pA->Pos - s.pB->Pos;
        const float len = d.Magnitude();
        // This also meets AdjustTension's demand for a length above zero.
        if (len < MIN_SPRING_LENGTH) continue;
        const math::Vec2 u = d / len;
        // Length 12, rest length 10 and strength 3 give f = 3, drawing both ends together; a
        // compressed spring gives a negative f and drives them apart. Positions stay fixed during
        // this loop, so a spring does not see the effect of those before it.
        float f = (len - s.RestLength) * s.Strength * 0.5f;
        if (tension) f = AdjustTension(&s, len, f);
        if (!s.pA->Pinned) s.pA->Vel -= u * (f / s.pA->Mass);
        if (!s.pB->Pinned) s.pB->Vel += u * (f / s.pB->Mass);
    }
    for (auto& force : m_Forces) force->ApplyToParts(h, Parts);

    // The floor lies at the rest height of the bottom left point. Y grows downwards, so a greater
    // y is below it.
    const float floor = GetRestPosition(0, m_H - 1).y + (m_Local ? 0.0f : m_Pos.y);
    assert(m_DefaultFriction > 0.0f && "m_DefaultFriction > 0.0f");
    // The friction works as a time constant, so a larger value damps less: 0.4 keeps exp(-0.01),
    // about 0.99 of the speed, at each step.
    const float damping = std::exp(-h / m_DefaultFriction);
    for (auto& point : Parts) {
        SFXSoftbodyPoint& p = *point;
        if (p.Pinned) continue;
        p.Vel.y += h * m_Gravity;
        // Moves with the velocity just updated (semi-implicit Euler), which keeps springs steadier
        // than moving first would.
        p.Pos += p.Vel * h;
        if (m_HasFloor && p.Pos.y > floor) p.Pos.y = floor;
        p.Vel *= damping;
        // Neighbours earlier in Parts have already moved in this step and later ones have not, so
        // the order of Parts affects the result.
        if (!m_CanOverlap) KeepApart(p);
    }
}

float SFXSoftbody::LayoutDistance(const SFXSoftbodySpring& spring) const
{
    return (GetRestPosition(spring.pA->Col, spring.pA->Row) - GetRestPosition(spring.pB->Col, spring.pB->Row))
        .Magnitude();
}

void SFXSoftbody::RefreshLayoutLengths()
{
    // Exact comparison is enough, as both values are plain copies of what they are compared with.
    if (m_LayoutTilt == m_Tilt && m_LayoutAspect == g_AspectHW) return;
    m_LayoutTilt = m_Tilt;
    m_LayoutAspect = g_AspectHW;
    for (auto& s : m_Springs) s->LayoutLength = LayoutDistance(*s);
}

float SFXSoftbody::AdjustTension(const SFXSoftbodySpring* pSpring, float t, float f) const
{
    assert(pSpring && pSpring->pA && pSpring->pB && (t > 0.0f) &&
           "pSpring && pSpring->pA && pSpring->pB && (t > 0.0f)");
    // Neither end can move, so the size of the force makes no difference.
    if (pSpring->pA->Pinned && pSpring->pB->Pinned) return f;
    const float rest = pSpring->LayoutLength;
    if (rest > 0.0f) {
        // With limits of 0.8 and 1.2, a ratio of 0.4 scales the force by 0.5 * 0.33 = 0.165, and a
        // ratio of 1.8 by 1.5 * 3 = 4.5. Between the limits it stays as it is.
        const float ratio = t / rest;
        // A compressed spring pushes less, an overstretched one pulls harder.
        if (ratio < m_SpringTension.x)
            f = f * ratio / m_SpringTension.x * 0.33f;
        else if (ratio > m_SpringTension.y)
            f = f * ratio / m_SpringTension.y * 3.0f;
    }
    return f;
}

// Moves only the given point, keeping it between its direct neighbours in grid order. Where two
// neighbours leave too little room for both gaps, the later check wins, so the row below and the
// column to the right decide.
void SFXSoftbody::KeepApart(SFXSoftbodyPoint& point) const
{
    // Two pixels, measured horizontally and used on both axes.
    const float b = 2.0f * g_InvScreenW;
    if (const SFXSoftbodyPoint* n = GetPoint(point.Col, point.Row - 1)) point.Pos.y = std::max(point.Pos.y, n->Pos.y + b);
    if (const SFXSoftbodyPoint* n = GetPoint(point.Col, point.Row + 1)) point.Pos.y = std::min(point.Pos.y, n->Pos.y - b);
    if (const SFXSoftbodyPoint* n = GetPoint(point.Col - 1, point.Row)) point.Pos.x = std::max(point.Pos.x, n->Pos.x + b);
    if (const SFXSoftbodyPoint* n = GetPoint(point.Col + 1, point.Row)) point.Pos.x = std::min(point.Pos.x, n->Pos.x - b);
}

}  // namespace vfx
