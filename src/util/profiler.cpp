#include "util/profiler.h"

#include <cctype>

#include "util/frame_timer.h"

namespace util {

namespace {
std::string GroupKey(const std::string& name)
{
    std::string key(name);
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}
}  // namespace

Profiler& Profiler::Instance()
{
    static Profiler profiler;
    return profiler;
}

Profiler::Profiler() : m_FrameStart(0.0f), m_FrameLength(0.0f), m_Enabled(false)
{
    Reset();
    AddGroup("Rendering");
    AddGroup("Network");
    AddGroup("Scripts");
    AddGroup("UI");
}

Profiler::~Profiler() = default;

void Profiler::Reset()
{
    for (auto& entry : m_Groups) {
        entry.second->startTime = 0.0f;
        entry.second->accumulatedTime = 0.0f;
    }
    m_FrameStart = 0.0f;
}

void Profiler::BeginFrame()
{
    if (!m_Enabled) return;
    for (auto& entry : m_Groups) {
        entry.second->startTime = 0.0f;
        entry.second->accumulatedTime = 0.0f;
    }
    m_FrameStart = FrameTimer::GetTime();
}

void Profiler::EndFrame()
{
    if (!m_Enabled) return;
    for (auto& entry : m_Groups) {
        entry.second->lastTime = entry.second->accumulatedTime;
        entry.second->accumulatedTime = 0.0f;
    }
    m_FrameLength = FrameTimer::GetTime() - m_FrameStart;
}

void Profiler::StartGroup(const std::string& name)
{
    if (!m_Enabled) return;
    ProfilingGroup* group = FindGroup(name);
    // A start of a running group is ignored: the first start counts.
    if (group && group->startTime == 0.0f) group->startTime = FrameTimer::GetTime();
}

void Profiler::StopGroup(const std::string& name)
{
    if (!m_Enabled) return;
    const float now = FrameTimer::GetTime();
    ProfilingGroup* group = FindGroup(name);
    if (group && group->startTime > 0.0f) {
        group->accumulatedTime += now - group->startTime;
        group->startTime = 0.0f;
    }
}

void Profiler::AddGroupTime(const std::string& name, float seconds)
{
    AddGroup(name)->accumulatedTime += seconds;
}

ProfilingGroup* Profiler::AddGroup(const std::string& name)
{
    std::unique_ptr<ProfilingGroup>& slot = m_Groups[GroupKey(name)];
    if (!slot) slot.reset(new ProfilingGroup(name));
    return slot.get();
}

ProfilingGroup* Profiler::FindGroup(const std::string& name) const
{
    const auto it = m_Groups.find(GroupKey(name));
    return it == m_Groups.end() ? nullptr : it->second.get();
}

float Profiler::GetGroupTime(const std::string& name) const
{
    const ProfilingGroup* group = FindGroup(name);
    return group ? group->lastTime : 0.0f;
}

float Profiler::GetGroupPercent(const std::string& name) const
{
    const ProfilingGroup* group = FindGroup(name);
    if (!group || m_FrameLength == 0.0f) return 0.0f;
    return group->lastTime / m_FrameLength * 100.0f;
}

ProfileScope::ProfileScope(const std::string& name) : m_Name(name), m_StartTime(FrameTimer::GetTime()) {}

ProfileScope::~ProfileScope()
{
    Profiler::Instance().AddGroupTime(m_Name, FrameTimer::GetTime() - m_StartTime);
}

}  // namespace util
