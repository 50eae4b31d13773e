// ".sbd" files: a Lua script assigning the table Softbody.
#include <algorithm>
#include <cassert>
#include <cctype>
#include <cmath>

#include "num/random.h"
#include "script/scripthelper.h"
#include "script/write_lua.h"
#include "util/log.h"
#include "util/text_case.h"
#include "vfx/softbody.h"
#include "vfx/softbody_force.h"

namespace vfx {

namespace {

// Case does not matter, and a name that matches neither paper nor cloth counts as rigid, so a
// misspelt type still gets all four spring kinds (1 + 2 + 4 + 8 = 15) instead of failing the load.
uint32_t SpringKindsFromType(const std::string& type)
{
    if (util::EqualNoCase(type, "paper")) return SFXSoftbody::TYPE_PAPER;
    if (util::EqualNoCase(type, "cloth")) return SFXSoftbody::TYPE_CLOTH;
    return SFXSoftbody::TYPE_RIGID;
}

// Reverses SpringKindsFromType for the three named sets. Any other set is written as rigid: a body
// created with kind 1 alone reads back as 15.
const char* TypeFromSpringKinds(uint32_t kinds)
{
    if (kinds == SFXSoftbody::TYPE_CLOTH) return "cloth";
    if (kinds == SFXSoftbody::TYPE_PAPER) return "paper";
    return "rigid";
}

// Compared with squared lengths, so a vector shorter than about 0.0003 counts as unset. Load and
// Save share it: a start time that Save leaves out is one that Load would not have run.
const float RANGE_EPSILON = 1e-7f;

// The settings of a Softbody table, read whole before the body is touched.
struct SoftbodySettings {
    std::string image;
    std::string type;
    std::string clamping;
    math::Vec2 tension;
    int32_t width = 0;
    int32_t height = 0;
    float tilt = 0.0f;
    float mass = 1.0f;
    float springStrength = 3.0f;
    float gravity = 1.0f;
    float friction = 0.2f;
    bool canOverlap = true;
    bool hasFloor = false;
    math::Vec2 startTime;

    void Read(const LuaPlus::LuaObject& t)
    {
        image = script::GetString(t, "Image", "");
        type = script::GetString(t, "Type", "rigid");
        clamping = script::GetString(t, "Clamping", "");
        tension = script::GetVec2(t, "SpringTension", math::Vec2(0, 0));
        width = script::GetInt(t, "Width", 0);
        height = script::GetInt(t, "Height", 0);
        tilt = script::GetFloat(t, "Tilt", 0.0f);
        mass = script::GetFloat(t, "Mass", 1.0f);
        springStrength = script::GetFloat(t, "SpringStrength", 3.0f);
        gravity = script::GetFloat(t, "Gravity", 1.0f);
        friction = script::GetFloat(t, "Friction", 0.2f);
        canOverlap = script::GetBool(t, "CanOverlap", true);
        // A missing entry means no floor, although m_HasFloor starts out true in a body built in
        // code. Save writes the value either way.
        hasFloor = script::GetBool(t, "HasFloor", false);
        startTime = script::GetVec2(t, "StartTime", math::Vec2(0, 0));
    }

    // NaN fails every one of these comparisons, so it is refused as well.
    bool Valid() const
    {
        // The type can only be empty if the file says so, since a missing one reads as rigid.
        // Gravity may be zero or negative; the tension is not tested because Load clamps it.
        return !image.empty() && !type.empty() && width > 0 && height > 0 && mass > 0.0f && springStrength > 0.0f &&
               friction > 0.0f;
    }
};

}  // namespace

// The caller owns the returned force. Where asserts are compiled out, a null parent yields null
// just as an unknown name does.
SFXSoftbodyForce* SFXSoftbody::CreateForce(const std::string& type, SFXSoftbody* pParent)
{
    assert(pParent && "pParent");
    if (!pParent) return nullptr;
    if (util::EqualNoCase(type, "wind")) return new SFXSoftbodyForceWind(pParent);
    if (util::EqualNoCase(type, "wave")) return new SFXSoftbodyForceWave(pParent);
    return nullptr;
}

bool SFXSoftbody::Load(const std::string& fileName)
{
    LuaPlus::LuaState* pState = script::CreateState();
    if (!pState || !script::LoadScriptFile(pState, fileName)) {
        LOG_MSG(util::MSG_ERROR) << "\t Error loading Softbody object " << fileName;
        if (pState) LuaPlus::LuaState::Destroy(pState);
        return false;
    }
    bool loaded = false;
    {
        // Every Lua object goes out of scope before its state is destroyed.
        const LuaPlus::LuaObject table = script::GetGlobal(pState, "Softbody");
        if (table.IsTable()) loaded = Load(fileName, table);
    }
    // Past the read budget the body is a cut one: the file fails.
    loaded = loaded && script::ReadWithinBudget(pState);
    LuaPlus::LuaState::Destroy(pState);
    return loaded;
}

// Works in a fixed order: settings, points and springs, pins, forces, and last the start time, so
// that the motion run ahead already feels the pins and the forces. Returning at the Valid test
// leaves the body as it was; a failure in Create comes after the new settings were stored.
bool SFXSoftbody::Load(const std::string& fileName, const LuaPlus::LuaObject& table)
{
    SoftbodySettings s;
    s.Read(table);
    if (!s.Valid()) return false;

    const uint32_t springKinds = SpringKindsFromType(s.type);
    // Both parts are forced into range, x to 0.0001..1 and y to 1..2. A file without the entry
    // gives (0, 0) and ends up with (0.0001, 1); one asking for (0.5, 3) gets (0.5, 2).
    m_SpringTension = math::Vec2(std::min(std::max(s.tension.x, 0.0001f), 1.0f),
                                 std::min(std::max(s.tension.y, 1.0f), 2.0f));
    m_Gravity = s.gravity;
    m_DefaultFriction = s.friction;
    m_CanOverlap = s.canOverlap;
    m_HasFloor = s.hasFloor;
    m_StartTime = s.startTime;
    SetTilt(s.tilt, false);

    if (!Create(s.image, s.width, s.height, springKinds, s.mass, s.springStrength)) {
        // A body too large has been reported by Create already.
        if (FitsScratchArrays(s.width, s.height))
            LOG_MSG(util::MSG_ERROR) << "\t Softbody " << fileName << ": unable to set the image " << s.image;
        return false;
    }
    if (!s.clamping.empty()) {
        // An unknown name gives 0 and is passed over, so the body keeps the clamping it has after
        // Create and the load goes on.
        const uint32_t bits = ClampingFromName(s.clamping);
        if (bits) SetClamping(bits);
    }

    // A Forces table takes precedence, and a single Force entry is looked at only without one. Lua
    // arrays count from 1, hence the loop bounds.
    const LuaPlus::LuaObject forces = script::GetField(table, "Forces");
    if (forces.IsTable()) {
        const int count = forces.GetTableCount();
        for (int i = 1; i <= count; ++i) LoadForce(forces.GetByIndex(i));
    } else {
        LoadForce(script::GetField(table, "Force"));
    }

    if (m_StartTime.MagSqr() > RANGE_EPSILON) {
        // Drawn anew at each load, so bodies from one file can begin at different points of their
        // sway. A draw of zero or less runs nothing.
        float t = num::RandomGenerator::Instance().RandomFloat(m_StartTime.x, m_StartTime.y);
        // Every step updates each point, and each spring once for itself and
        // once for every force.
        const double updates = static_cast<double>(Parts.size()) +
                               static_cast<double>(m_Springs.size()) * static_cast<double>(1 + m_Forces.size());
        // Whole steps that fit the limit, turned back into seconds. With 200 points, 700 springs
        // and one force, a step costs 200 + 700 * 2 = 1600 updates, so 10e6 / 1600 = 6250 steps
        // are allowed. The lower bound of 1 keeps the division away from zero.
        const float most = static_cast<float>(std::floor(MAX_START_UPDATES / std::max(updates, 1.0)) * STEP);
        if (t > most) {
            LOG_MSG(util::MSG_WARNING) << "Softbody " << fileName << ": a start time of " << t << " s is cut to "
                                       << most << " s";
            t = most;
        }
        if (t > 0.0f) Tick(t);
    }
    return true;
}

void SFXSoftbody::LoadForce(const LuaPlus::LuaObject& entry)
{
    if (!entry.IsTable()) return;
    // An entry without a type reads as "invalid", which CreateForce answers with null. Such
    // entries are dropped without failing the file.
    SFXSoftbodyForce* pForce = CreateForce(script::GetString(entry, "Type", "invalid"), this);
    if (!pForce) return;
    pForce->Load(entry);
    AddForce(pForce);
}

// Writes the keys that Load reads, so a key renamed here must be renamed in SoftbodySettings too.
// Success is whatever Close reports at the end.
bool SFXSoftbody::Save(const std::string& fileName)
{
    if (!m_Created) return false;
    script::WriteLua w;
    if (!w.Open(fileName)) return false;
    w.BeginTable("Softbody");
    w.WriteString("Image", m_Sprite.GetName());
    w.WriteString("Type", TypeFromSpringKinds(m_SpringKinds));
    // Only the seven named clampings can be stored; for another set of bits the name is empty and
    // the entry is left out.
    const std::string clamping = ClampingName(m_ClampBits);
    if (!clamping.empty()) w.WriteString("Clamping", clamping);
    w.WriteInt("Width", m_W);
    w.WriteInt("Height", m_H);
    w.WriteFloat("Tilt", m_Tilt);
    w.WriteFloat("Mass", m_Mass);
    w.WriteFloat("SpringStrength", m_SpringStrength);
    w.WriteFloat("Gravity", m_Gravity);
    w.WriteFloat("Friction", m_DefaultFriction);
    if (m_SpringTension.MagSqr() > RANGE_EPSILON) w.WriteVec2("SpringTension", m_SpringTension);
    if (m_StartTime.MagSqr() > RANGE_EPSILON) w.WriteVec2("StartTime", m_StartTime);
    w.WriteInt("CanOverlap", m_CanOverlap ? 1 : 0);
    w.WriteInt("HasFloor", m_HasFloor ? 1 : 0);
    if (!m_Forces.empty()) {
        w.BeginTable("Forces");
        for (auto& force : m_Forces) {
            // The entries have no names, so they form the array that Load walks by index. Each
            // force writes its own Type, which CreateForce needs to rebuild it.
            w.BeginTable("");
            force->Save(w);
            w.EndTable(true);
        }
        w.EndTable(true);
    }
    w.EndTable(false);
    return w.Close();
}

}  // namespace vfx
