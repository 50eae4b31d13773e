// ".p2d" files: a Lua script assigning the table Part2D, one group table per
// entry, read with the typed readers (every key optional, the lists of
// groups, forces and colour keys up to their caps) and written back in a
// fixed key order.
#include <algorithm>
#include <cstdint>

#include "part2d/particle_force.h"
#include "part2d/particle_system.h"
#include "part2d/part_die.h"
#include "script/scripthelper.h"
#include "script/write_lua.h"
#include "util/log.h"

namespace part2d {

bool Part2D::Load(const std::string& fileName)
{
    // What the game does without the file.
    const char* const withoutFile = "the game shows no particles of it";
    LuaPlus::LuaState* pState = script::CreateState();
    std::string error = "no Lua state to run it in";
    if (!pState || !script::LoadScriptFile(pState, fileName, &error)) {
        LOG_MSG(util::MSG_ERROR) << "\t Error loading Particle system object " << fileName;
        script::ReportNamedFileFault(fileName, "did not load: " + error, withoutFile);
        // A system that holds no file yet takes the name all the same, so
        // what names it (a saved panel) still names the file; one that holds
        // a loaded file stays as it was.
        if (m_Name.empty()) m_Name = fileName;
        if (pState) LuaPlus::LuaState::Destroy(pState);
        return false;
    }
    const std::string oldName = m_Name;
    m_Name = fileName;
    const size_t oldGroups = m_Groups.size();
    {
        // Every Lua object goes out of scope before its state is destroyed.
        const LuaPlus::LuaObject table = script::GetGlobal(pState, "Part2D");
        if (table.IsTable()) {
            int64_t total = 0;
            for (const auto& group : m_Groups) total += group->GetMaxC();
            bool cut = false;
            int made = 0;
            const int count = table.GetTableCount();
            for (int i = 1; i <= count; ++i) {
                const LuaPlus::LuaObject entry = table.GetByIndex(i);
                if (!script::IsTableEntry(entry, "Part2D")) continue;
                if (made == MAX_LOADED_GROUPS) {
                    LOG_MSG(util::MSG_WARNING) << "Particle system " << fileName << " has more than "
                                               << MAX_LOADED_GROUPS << " groups: the rest are dropped";
                    break;
                }
                ++made;
                const int32_t room = static_cast<int32_t>(std::clamp<int64_t>(
                    MAX_LOADED_PARTICLES - total, 0, PartGroup::MAX_POOL));
                m_Groups.emplace_back(new PartGroup(this));
                m_Groups.back()->Load(entry, room);
                // Asked again without the typed reader: a MaxC of the wrong
                // kind was noted once already, by the group's own read.
                const LuaPlus::LuaObject maxC = script::GetField(entry, "MaxC");
                const int asked = maxC.IsNumber() ? script::ToInt(maxC, 100) : 100;
                cut = cut || std::min(asked, PartGroup::MAX_POOL) > room;
                total += m_Groups.back()->GetMaxC();
            }
            if (cut && script::ReadWithinBudget(pState))
                LOG_MSG(util::MSG_WARNING) << "Particle system " << fileName << " asks for more than "
                                           << MAX_LOADED_PARTICLES << " particles: its pools are cut to that";
        } else if (script::ReadWithinBudget(pState)) {
            // It ran, so it loads (adding no group), but an empty file or a
            // lost table shows nothing where the game wants particles.
            LOG_MSG(util::MSG_WARNING) << "Particle system " << fileName << " holds no table Part2D";
            script::ReportFileFault(fileName, script::DescribeNoTable(pState, "Part2D"), withoutFile);
        }
    }
    const bool withinBudget = script::ReportReadFaults(pState, fileName, withoutFile);
    LuaPlus::LuaState::Destroy(pState);
    if (withinBudget) return true;
    // Read past its budget the file fails as a malformed one does: the
    // groups it gave so far go, and the system keeps the name it had.
    m_Groups.resize(oldGroups);
    m_Name = oldName.empty() ? fileName : oldName;
    return false;
}

bool Part2D::Save(const std::string& fileName)
{
    m_Name = fileName;
    script::WriteLua w;
    if (!w.Open(fileName)) return false;
    w.BeginTable("Part2D");
    for (auto& group : m_Groups) group->Save(w);
    w.EndTable(false);
    return w.Close();
}

bool PartGroup::Load(const LuaPlus::LuaObject& t, int32_t poolLimit)
{
    if (t.IsTable()) {
        m_MaxC = script::GetInt(t, "MaxC", 100);
        m_Additive = script::GetBool(t, "Additive", false);
        m_LockRect = script::GetBool(t, "LockRect", false);
        m_LockSize = script::GetBool(t, "LockSize", false);
        m_RenderDebug = script::GetBool(t, "RenderDebug", false);
        m_FuzzyBirth = script::GetVec2(t, "FuzzyBirth", math::Vec2(0.0f, 0.0f));
        m_SizeFromMin = script::GetVec2(t, "SizeFromMin", math::Vec2(0.0f, 0.0f));
        m_SizeFromMax = script::GetVec2(t, "SizeFromMax", math::Vec2(0.0f, 0.0f));
        m_SizeToMin = script::GetVec2(t, "SizeToMin", math::Vec2(0.1f, 0.01f));
        m_SizeToMax = script::GetVec2(t, "SizeToMax", math::Vec2(0.1f, 0.01f));
        m_Lifespan = script::GetVec2(t, "Lifespan", math::Vec2(0.4f, 1.0f));
        m_MinSpeed = script::GetVec2(t, "MinSpeed", math::Vec2(0.0f, 0.0f));
        m_MaxSpeed = script::GetVec2(t, "MaxSpeed", math::Vec2(0.1f, 0.01f));
        m_Offset = script::GetVec2(t, "Offset", math::Vec2(0.0f, 0.0f));
        m_MinSpeedMag = script::GetFloat(t, "MinSpeedMag", -1.0f);
        m_StretchSpeed = script::GetFloat(t, "StretchSpeed", 0.0f);
        m_GenRate = script::GetFloat(t, "GenRate", 1.0f / 60.0f);
        m_IsSecondary = script::GetBool(t, "IsSecondary", false);
        m_TriggerIndex = script::GetInt(t, "TriggerIndex", -1);
        SetImage(script::GetString(t, "Image", ""));

        const LuaPlus::LuaObject forces = script::GetTable(t, "Forces");
        if (forces.IsTable()) {
            const int count = CutList(forces.GetTableCount(), MAX_FORCES, "forces");
            for (int i = 1; i <= count; ++i) LoadForce(forces.GetByIndex(i));
        }
        const LuaPlus::LuaObject colors = script::GetTable(t, "Color");
        if (colors.IsTable()) {
            const int count = CutList(colors.GetTableCount(), MAX_COLOR_KEYS, "colour keys");
            m_ColorKeys.reserve(m_ColorKeys.size() + static_cast<size_t>(count));
            for (int i = 1; i <= count; ++i)
                m_ColorKeys.push_back(script::ToVec4(colors.GetByIndex(i), math::Vec4(1.0f, 1.0f, 1.0f, 1.0f)));
        }
        m_pPartDie.reset(PartDie::Load(script::GetTable(t, "PartDie"), m_pOwner));
    }
    RecalcColors();
    // Past one group's own cap SetMaxC cuts and says so itself.
    if (poolLimit < MAX_POOL) m_MaxC = std::min(m_MaxC, std::max(poolLimit, 0));
    SetMaxC(m_MaxC);
    return true;
}

int PartGroup::CutList(int count, int most, const char* what) const
{
    if (count <= most) return count;
    LOG_MSG(util::MSG_WARNING) << "Particle system " << (m_pOwner ? m_pOwner->GetFileName() : std::string())
                               << ": a group's " << count << " " << what << " are cut to " << most;
    return most;
}

P2DForce* PartGroup::LoadForce(const LuaPlus::LuaObject& value)
{
    if (!script::IsTableEntry(value, "Forces")) return nullptr;
    P2DForce* pForce = CreateForce(script::GetString(value, "Type", "Linear"));
    if (!pForce) return nullptr;
    if (!pForce->Load(value)) {
        RemoveForce(pForce);
        return nullptr;
    }
    return pForce;
}

bool PartGroup::Save(script::WriteLua& w) const
{
    w.BeginTable("");
    w.WriteString("Image", m_ImageName);
    w.WriteInt("MaxC", m_MaxC);
    w.WriteInt("Additive", m_Additive ? 1 : 0);
    w.WriteInt("LockRect", m_LockRect ? 1 : 0);
    w.WriteInt("LockSize", m_LockSize ? 1 : 0);
    w.WriteVec2("FuzzyBirth", m_FuzzyBirth);
    w.WriteVec2("SizeFromMin", m_SizeFromMin);
    w.WriteVec2("SizeFromMax", m_SizeFromMax);
    w.WriteVec2("SizeToMin", m_SizeToMin);
    w.WriteVec2("SizeToMax", m_SizeToMax);
    w.WriteVec2("Lifespan", m_Lifespan);
    w.WriteVec2("MinSpeed", m_MinSpeed);
    w.WriteVec2("MaxSpeed", m_MaxSpeed);
    w.WriteVec2("Offset", m_Offset);
    w.WriteFloat("StretchSpeed", m_StretchSpeed);
    w.WriteFloat("MinSpeedMag", m_MinSpeedMag);
    w.WriteFloat("GenRate", m_GenRate);
    w.WriteInt("IsSecondary", m_IsSecondary ? 1 : 0);
    w.WriteInt("TriggerIndex", m_TriggerIndex);
    if (!m_ColorKeys.empty()) {
        w.BeginTable("Color");
        for (const math::Vec4& c : m_ColorKeys) {
            const std::string r = script::WriteLua::FormatFloat(c.x), g = script::WriteLua::FormatFloat(c.y),
                              b = script::WriteLua::FormatFloat(c.z), a = script::WriteLua::FormatFloat(c.w);
            w.WriteLine("{ %s, %s, %s, %s }, ", r.c_str(), g.c_str(), b.c_str(), a.c_str());
        }
        w.EndTable(true);
    }
    if (m_pPartDie) {
        w.BeginTable("PartDie");
        w.WriteString("Type", m_pPartDie->GetTypeName());
        w.WriteInt("Group", m_pPartDie->GetGroup());
        w.WriteFloat("Probability", static_cast<float>(m_pPartDie->GetProbability()) / 100.0f);
        w.EndTable(true);
    }
    if (!m_Forces.empty()) {
        w.BeginTable("Forces");
        for (const auto& force : m_Forces) force->Save(w);
        w.EndTable(true);
    }
    w.EndTable(true);
    return true;
}

}  // namespace part2d
