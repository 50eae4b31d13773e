// Births, the tick, colours, drawing and hit tests of a particle group.
#include <algorithm>
#include <cassert>
#include <cctype>

#include "dd/dd_man.h"
#include "graphics/graphics_util.h"
#include "num/random.h"
#include "part2d/particle_force.h"
#include "part2d/particle_system.h"
#include "part2d/part_die.h"
#include "part2d/part_group.h"
#include "ui/sprite_set.h"
#include "util/log.h"

namespace part2d {

namespace {

// Each float times 255, truncated, the low eight bits of each packed.
uint32_t PackKey(const math::Vec4& c)
{
    // The step through int32_t matters for negative components: converting a float of -1 or below
    // straight to an unsigned type is undefined, while int32_t to uint32_t wraps. A component of
    // 0.5 gives 127.5 and is stored as 127.
    return PackColorARGB(static_cast<uint32_t>(static_cast<int32_t>(c.x * 255.0f)),
                         static_cast<uint32_t>(static_cast<int32_t>(c.y * 255.0f)),
                         static_cast<uint32_t>(static_cast<int32_t>(c.z * 255.0f)),
                         static_cast<uint32_t>(static_cast<int32_t>(c.w * 255.0f)));
}

// The y paired with an x of 1 when a newborn's random velocity is too short to give a direction;
// normalised, the pair becomes (0.6, 0.8).
const float FALLBACK_DIR_Y = 1.3333334f;
// A full batch: 3333 quads of six vertices.
const unsigned BATCH_LIMIT = 19999;

}  // namespace

PartGroup::PartGroup(Part2D* pOwner) : util::LiveObject("particle group"), m_pOwner(pOwner)
{
    // The table is a plain array without an initialiser, so it is filled here; a group without
    // colour keys draws in opaque white.
    std::fill(m_ColorTable, m_ColorTable + COLOR_TABLE, 0xFFFFFFFFu);
}

// Defined here rather than in the header because the unique_ptr members delete P2DForce and
// PartDie, which are only forward declared there.
PartGroup::~PartGroup() {}

void PartGroup::SetMaxC(int32_t count)
{
    if (count > MAX_POOL) {
        LOG_MSG(util::MSG_WARNING) << "Particle group pool of " << count << " cut to " << MAX_POOL;
        count = MAX_POOL;
    }
    // The old pool goes before the new one is made, so the two are not held together. Particle
    // pointers handed out earlier dangle from here on.
    m_pPool.reset();
    m_MaxC = count;
    if (count >= 1) {
        m_pPool.reset(new Particle[static_cast<size_t>(count)]);
    } else {
        // No pool: a group with no slot is as good as an empty one.
        m_MaxC = 0;
    }
    m_AliveC = 0;
    m_SearchStart = 0;
}

// Searches in a ring from the last slot handed out. With four slots and the start at 2, it tries
// 2, 3, 0, 1. The slot is not marked here: the caller has to set Alive and raise m_AliveC, or the
// next search returns the same one.
Particle* PartGroup::FindFreeSlot()
{
    // Spares a full pool the whole scan, and covers a group without a pool, where both counts are
    // 0.
    if (m_AliveC >= m_MaxC) return nullptr;
    Particle* pool = m_pPool.get();
    for (int32_t i = m_SearchStart; i < m_MaxC; ++i)
        if (!pool[i].Alive) {
            m_SearchStart = i;
            return &pool[i];
        }
    for (int32_t i = 0; i < m_SearchStart; ++i)
        if (!pool[i].Alive) {
            m_SearchStart = i;
            return &pool[i];
        }
    return nullptr;
}

math::Vec2 PartGroup::RandomVelocity() const
{
    return num::RandomGenerator::Instance().RandomVec2(m_MinSpeed, m_MaxSpeed);
}

// Fills in the whole birth state of a free slot from the group's ranges. The two variants below
// call this first and then overwrite position or motion, so a change here reaches them and the
// death actions too.
Particle* PartGroup::SpawnParticle(const math::Vec2& point)
{
    Particle* p = FindFreeSlot();
    if (!p) return nullptr;
    num::RandomGenerator& random = num::RandomGenerator::Instance();
    p->Pos = point + m_Offset + random.RandomVec2(-m_FuzzyBirth, m_FuzzyBirth);
    p->Size = random.RandomVec2(m_SizeFromMin, m_SizeFromMax);
    // The difference is stored rather than the final size, so that Render and HitTest can form
    // Size + SizeDelta * progress. Born at 0.1 and ending at 0.3, a particle has a delta of 0.2
    // and measures 0.2 halfway through its life.
    if (m_LockSize)
        p->SizeDelta = math::Vec2(0.0f, 0.0f);
    else
        p->SizeDelta = random.RandomVec2(m_SizeToMin, m_SizeToMax) - p->Size;
    p->Alive = true;
    p->Dying = false;
    p->AnimTime = 0.0f;
    p->Life.SetLimit(random.RandomFloat(m_Lifespan.x, m_Lifespan.y));
    const math::Vec2 v = RandomVelocity();
    // The length is taken before Dir is normalised, since it becomes the speed: a velocity of
    // (0.3, 0.4) gives Speed 0.5 and Dir (0.6, 0.8).
    const float length = v.Magnitude();
    p->Dir = v;
    p->Speed = length;
    // A floor of zero or less, such as the default -1, is off.
    if (m_MinSpeedMag > 0.0f) p->Speed = std::max(p->Speed, m_MinSpeedMag);
    // Tests the drawn length and not p->Speed, which the floor may have raised although the vector
    // still has no usable direction.
    if (length <= 0.001f) p->Dir = math::Vec2(1.0f, FALLBACK_DIR_Y);
    p->Dir.Normalize();
    // Comes after both sizes are drawn, and copies x to y in the birth size and in the delta, so
    // the particle stays square through its whole life.
    if (m_LockRect) {
        p->Size.y = p->Size.x;
        p->SizeDelta.y = p->SizeDelta.x;
    }
    ++m_AliveC;
    return p;
}

// Position, size and life follow the group's birth rules, with offset and scatter; the motion is
// replaced. The floor on the speed does not apply to the given velocity.
Particle* PartGroup::SpawnParticleWithVelocity(const math::Vec2& point, const math::Vec2& velocity)
{
    Particle* p = SpawnParticle(point);
    if (!p) return nullptr;
    p->Dir = velocity;
    p->Speed = velocity.Magnitude();
    // A particle at rest still needs a direction, because Render lays its quad along Dir.
    if (p->Speed <= 0.0f) p->Dir = math::Vec2(1.0f, 1.0f);
    p->Dir.Normalize();
    return p;
}

Particle* PartGroup::SpawnParticleAt(const math::Vec2& point, const math::Vec2& velocity)
{
    Particle* p = SpawnParticle(point);
    if (!p) return nullptr;
    // Replaces the scattered position, so the particle starts exactly at the point, without the
    // group's offset.
    p->Pos = point;
    p->Dir = velocity;
    p->Speed = velocity.Magnitude();
    p->Dir.Normalize();
    return p;
}

// A long step leaves a backlog that later calls work off one birth at a time. With a rate of 0.1,
// a timer at 0.08 and dt 0.25, the sum is 0.33: it fires and keeps 0.23, enough for the next call
// to fire too. A rate of zero or less turns timed births off.
bool PartGroup::UpdateGenTimer(float dt)
{
    if (m_GenRate <= 0.0f) return false;
    m_GenTimer += dt;
    if (m_GenTimer > m_GenRate) {
        m_GenTimer -= m_GenRate;
        return true;
    }
    return false;
}

bool PartGroup::Generate(float dt, const math::Vec2& rectPos, const math::Vec2& rectSize)
{
    // Checked before the timer, so a group that is inactive or has no image gathers no time and
    // does not start with a backlog.
    if (!m_Active || !m_Sprite.IsLoaded() || !m_pPool) return false;
    if (!UpdateGenTimer(dt)) return false;
    SpawnParticle(num::RandomGenerator::Instance().RandomVec2(rectPos, rectPos + rectSize));
    return true;
}

// Runs the forces over the whole pool first, then ages, moves and buries each particle, and pushes
// the survivors out of obstacles last. Forces therefore set the velocity used for this tick's
// movement, and a particle they mark as Dying is removed in the same tick.
bool PartGroup::Tick(float dt)
{
    if (!m_Active || m_AliveC <= 0 || !m_Sprite.IsLoaded() || !m_pPool) return false;
    Particle* pool = m_pPool.get();
    const unsigned count = static_cast<unsigned>(m_MaxC);
    const math::Vec2 origin = m_pOwner ? m_pOwner->GetPosition() : math::Vec2(0.0f, 0.0f);
    for (auto& force : m_Forces) force->Apply(origin, pool, count, dt);

    const ui::SpriteInstance* sprite = m_Sprite.GetSprite();
    int loops = 0;
    // A death action or trigger naming this group may give birth into a
    // later slot during the walk; the pool itself never moves.
    for (int32_t i = 0; i < m_MaxC; ++i) {
        // A birth into a later slot gets its first update in this same walk, while one into an
        // earlier slot waits for the next tick.
        Particle& p = pool[i];
        if (!p.Alive) continue;
        p.Life.Tick(dt);
        if (p.Life.GetRemaining() < 0.0f) p.Dying = true;
        p.Pos += p.Dir * (dt * p.Speed);
        if (sprite) sprite->AdvanceTime(loops, p.AnimTime, dt, true);
        // Death comes after the movement, so the action and the trigger give birth at the position
        // reached in this tick.
        if (p.Dying) Die(p);
    }
    if (m_ObstacleC > 0) ResolveObstacles();
    return true;
}

// Frees the slot, then runs the death action, the trigger and the callback in that order. This and
// ClearParticles are where m_AliveC goes down as particles end; clearing Alive elsewhere would
// break its match with the flags.
void PartGroup::Die(Particle& part)
{
    // Released before the action runs, so that a birth into this same group can find a slot even
    // when the pool was full.
    part.Alive = false;
    --m_AliveC;
    if (m_pPartDie) m_pPartDie->OnDie(&part);
    // The index may be -1 for no trigger, or lie past the groups the system holds. A trigger
    // naming the group itself is ignored.
    if (m_TriggerIndex >= 0 && m_pOwner && m_TriggerIndex < m_pOwner->GroupC()) {
        PartGroup* target = m_pOwner->GetGroup(static_cast<unsigned>(m_TriggerIndex));
        // Passes the direction and not the full velocity, so a unit Dir gives the new particle a
        // speed of 1.
        if (target && target != this) target->SpawnParticleWithVelocity(part.Pos, part.Dir);
    }
    if (m_DeathCallback.Func) m_DeathCallback.Func(&part, m_DeathCallback.UserData);
}

// Moves particles inside a circle to its rim and leaves their velocity alone. With the centre at
// (0, 0), radius 2 and a particle at (1, 0), n is (-1, 0) and the new position is (2, 0). Circles
// are handled in the order added, so a later one may push a particle back into an earlier one.
void PartGroup::ResolveObstacles()
{
    Particle* pool = m_pPool.get();
    for (int32_t o = 0; o < m_ObstacleC; ++o) {
        const Obstacle& obstacle = m_Obstacles[o];
        for (int32_t i = 0; i < m_MaxC; ++i) {
            Particle& p = pool[i];
            if (!p.Alive) continue;
            const math::Vec2 d = obstacle.Center - p.Pos;
            const float lengthSqr = d.MagSqr();
            if (lengthSqr >= obstacle.RadiusSqr) continue;
            // At the very centre the particle leaves backwards along its way.
            math::Vec2 n = p.Dir;
            if (lengthSqr >= 0.0001f) {
                n = d;
                n.Normalize();
            }
            p.Pos = obstacle.Center - n * obstacle.Radius;
        }
    }
}

bool PartGroup::Render(const math::Vec2& offset, float zoom)
{
    if (!m_Active || m_AliveC <= 0 || !m_Sprite.IsLoaded() || !m_pPool) return false;
    Graphics* graphics = Graphics::Instance();
    if (!graphics) return false;
    ScreenVertex* vertices = GraphicsUtil::GetTempVertices();
    unsigned vertexC = 0;
    if (m_RenderDebug) DebugDraw(offset, zoom);
    if (m_Additive) graphics->SetAdditiveBlend(true);

    const ui::SpriteInstance* sprite = m_Sprite.GetSprite();
    math::Vec2 uv1(0.01f, 0.01f), uv2(0.99f, 0.99f);
    const Particle* pool = m_pPool.get();
    for (int32_t i = 0; i < m_MaxC; ++i) {
        const Particle& p = pool[i];
        if (!p.Alive) continue;
        const float t = p.Life.GetProgress();
        const math::Vec2 s = (p.Size + p.SizeDelta * t) * zoom;
        const math::Vec2 c = (p.Pos - offset) * zoom;
        // Half the quad's axis: the length is the size along the motion plus a part growing with
        // speed. With s.y 0.1, stretch 0.05 and speed 2 the length is 0.2, so the quad reaches 0.1
        // to either side of c.
        const math::Vec2 h = (p.Dir * s.y + p.Dir * (m_StretchSpeed * p.Speed)) * 0.5f;
        // Progress 0.5 picks entry 128. Progress 1 would give 256, one past the table, and is held
        // at 255.
        const int entry = std::min(std::max(static_cast<int>(t * 256.0f), 0), COLOR_TABLE - 1);
        const uint32_t color = m_ColorTable[entry];
        if (sprite) sprite->GetFrameUV(p.AnimTime, uv1, uv2);
        vertexC += GraphicsUtil::BuildSegmentQuad(c - h, c + h, s.x * 0.5f, color, color, uv1, uv2,
                                                  vertices + vertexC);
        // Draws as soon as another quad would not fit: after 3333 quads vertexC is 19998, and six
        // more would pass the limit. The buffer is then filled again from its start.
        if (vertexC + 6 > BATCH_LIMIT) {
            m_Sprite.BindTexture();
            graphics->DrawArray(vertices, vertexC, Graphics::PRIM_TRIANGLELIST);
            vertexC = 0;
        }
    }
    if (vertexC > 0) {
        m_Sprite.BindTexture();
        graphics->DrawArray(vertices, vertexC, Graphics::PRIM_TRIANGLELIST);
    }
    // The blend mode belongs to the shared graphics object, so it is put back for whatever draws
    // next.
    if (m_Additive) graphics->SetAdditiveBlend(false);
    return true;
}

bool PartGroup::DebugDraw(const math::Vec2& offset, float zoom)
{
    if (!m_pOwner || !m_Active || m_AliveC <= 0) return false;
    const math::Vec2 o = m_pOwner->GetPosition() + m_Offset - offset;
    for (auto& force : m_Forces) force->DebugDraw(o * zoom);
    // The box spans the birth scatter around the system's position plus the group's offset.
    dd::DDMan::Instance().AddBox2D((o - m_FuzzyBirth) * zoom, (o + m_FuzzyBirth) * zoom, 0xFFFF0000u, false);
    return true;
}

// Tests an upright box of the particle's current size, edges included. The rotation along Dir and
// the stretch by speed that Render applies are left out. Without a pool m_MaxC is 0 and the loop
// does not run.
bool PartGroup::HitTest(const math::Vec2& point) const
{
    const Particle* pool = m_pPool.get();
    for (int32_t i = 0; i < m_MaxC; ++i) {
        const Particle& p = pool[i];
        if (!p.Alive) continue;
        const math::Vec2 half = (p.Size + p.SizeDelta * p.Life.GetProgress()) * 0.5f;
        const math::Vec2 lo = p.Pos - half, hi = p.Pos + half;
        if (lo.x <= point.x && point.x <= hi.x && lo.y <= point.y && point.y <= hi.y) return true;
    }
    return false;
}

void PartGroup::ClearParticles()
{
    Particle* pool = m_pPool.get();
    for (int32_t i = 0; i < m_MaxC; ++i) pool[i].Alive = false;
    m_AliveC = 0;
    m_SearchStart = 0;
}

void PartGroup::AddColor(float r, float g, float b, float a)
{
    m_ColorKeys.push_back(math::Vec4(r, g, b, a));
    RecalcColors();
}

void PartGroup::ClearColors()
{
    m_ColorKeys.clear();
    RecalcColors();
}

// Spreads the keys over the table in equal segments, each blending towards the next key. With two
// keys step is 128: entries 0 to 127 go from the first to the second, and 128 to 255 hold the
// second, since the last key blends into itself.
void PartGroup::RecalcColors()
{
    if (m_ColorKeys.empty()) {
        std::fill(m_ColorTable, m_ColorTable + COLOR_TABLE, 0xFFFFFFFFu);
        return;
    }
    const size_t keyC = m_ColorKeys.size();
    // More keys than entries leave no segment: the last key takes them all.
    const int step = keyC > COLOR_TABLE ? 0 : COLOR_TABLE / static_cast<int>(keyC);
    int index = 0;
    for (size_t j = 0; step > 0 && j < keyC; ++j) {
        const math::Vec4& from = m_ColorKeys[j];
        const math::Vec4& to = j + 1 < keyC ? m_ColorKeys[j + 1] : from;
        for (int k = 0; k < step; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(step);
            assert(index < COLOR_TABLE && "Index <= COLOR_TABLE");
            m_ColorTable[index++] = PackKey(from + (to - from) * t);
        }
    }
    const uint32_t last = PackKey(m_ColorKeys.back());
    // Fills what the division leaves over: three keys give segments of 85 and 255 entries, so
    // entry 255 is set here.
    std::fill(m_ColorTable + index, m_ColorTable + COLOR_TABLE, last);
}

void PartGroup::AddObstacle(const math::Vec2& center, float radius)
{
    // Once the array is full, further obstacles are dropped silently.
    if (m_ObstacleC >= MAX_OBSTACLES) return;
    Obstacle& o = m_Obstacles[m_ObstacleC++];
    o.Center = center;
    o.Radius = radius;
    // Kept for the distance test in ResolveObstacles, so it has to change together with Radius.
    o.RadiusSqr = radius * radius;
}

void PartGroup::SetImage(const std::string& name)
{
    if (name.empty()) return;
    m_ImageName = name;
    m_Sprite.Create(name, math::Vec2(0.0f, 0.0f), math::Vec2(1.0f, 1.0f), false);
}

// Remakes the pool, so live particles are lost even when the image name is empty and the old image
// stays.
void PartGroup::Setup(int32_t count, const std::string& image)
{
    RecalcColors();
    SetMaxC(count);
    SetImage(image);
}

// The group owns the force; the returned pointer lasts until RemoveForce or the end of the group.
// Tick applies forces in the order they were added.
P2DForce* PartGroup::CreateForce(const std::string& name)
{
    std::string lower = name;
    // MakeForce compares exact lower-case names. The cast is needed because tolower is undefined
    // for negative char values other than EOF.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    P2DForce* pForce = MakeForce(lower);
    if (pForce) m_Forces.emplace_back(pForce);
    return pForce;
}

// Destroys the force as well, so the caller's pointer is dead afterwards. A pointer the group does
// not hold is ignored.
void PartGroup::RemoveForce(P2DForce* pForce)
{
    for (auto it = m_Forces.begin(); it != m_Forces.end(); ++it)
        if (it->get() == pForce) {
            m_Forces.erase(it);
            return;
        }
}

P2DForce* PartGroup::GetForce(int index) const
{
    if (index < 0 || index >= GetForceCount()) return nullptr;
    return m_Forces[static_cast<size_t>(index)].get();
}

// Takes ownership and deletes the previous action; null leaves the group without one.
void PartGroup::SetPartDie(PartDie* pAction) { m_pPartDie.reset(pAction); }

void PartGroup::SetDeathCallback(DeathFunc func, void* userData)
{
    m_DeathCallback.Func = func;
    m_DeathCallback.UserData = userData;
}

void PartGroup::SetSize(const math::Vec2& fromMin, const math::Vec2& fromMax, const math::Vec2& toMin,
                        const math::Vec2& toMax)
{
    m_SizeFromMin = fromMin;
    m_SizeFromMax = fromMax;
    m_SizeToMin = toMin;
    m_SizeToMax = toMax;
}

void PartGroup::SetInitialSpeed(const math::Vec2& minSpeed, const math::Vec2& maxSpeed, float minSpeedMag)
{
    m_MinSpeed = minSpeed;
    m_MaxSpeed = maxSpeed;
    m_MinSpeedMag = minSpeedMag;
}

// Colour keys and forces are added to those already here, so an exact copy needs a group that has
// neither. The active and debug flags, the birth timer, the obstacles and the death callback are
// not carried over.
void PartGroup::CopyFrom(const PartGroup& source)
{
    m_MaxC = source.m_MaxC;
    m_Additive = source.m_Additive;
    m_LockRect = source.m_LockRect;
    m_LockSize = source.m_LockSize;
    m_FuzzyBirth = source.m_FuzzyBirth;
    m_SizeFromMin = source.m_SizeFromMin;
    m_SizeFromMax = source.m_SizeFromMax;
    m_SizeToMin = source.m_SizeToMin;
    m_SizeToMax = source.m_SizeToMax;
    m_Lifespan = source.m_Lifespan;
    m_MinSpeed = source.m_MinSpeed;
    m_MaxSpeed = source.m_MaxSpeed;
    m_MinSpeedMag = source.m_MinSpeedMag;
    m_StretchSpeed = source.m_StretchSpeed;
    m_GenRate = source.m_GenRate;
    m_IsSecondary = source.m_IsSecondary;
    m_TriggerIndex = source.m_TriggerIndex;
    m_Offset = source.m_Offset;
    SetImage(source.m_ImageName);
    m_ColorKeys.insert(m_ColorKeys.end(), source.m_ColorKeys.begin(), source.m_ColorKeys.end());
    // Rebuilt rather than shared, so that its births go to this group's system and each group
    // deletes its own action.
    m_pPartDie.reset(source.m_pPartDie ? PartDie::Create(source.m_pPartDie.get(), m_pOwner) : nullptr);
    RecalcColors();
    SetMaxC(source.m_MaxC);
    for (const auto& force : source.m_Forces) m_Forces.emplace_back(force->Clone());
}

}  // namespace part2d
