/*
 * Times named groups within a frame and keeps the totals of the last finished frame for reading.
 * While enabled, BeginFrame clears the running totals and EndFrame moves them to lastTime, which
 * GetGroupTime and GetGroupPercent read. In between, StartGroup with StopGroup, or a ProfileScope,
 * add to them. Readings therefore stay steady while a new frame gathers, and time added between
 * EndFrame and the next BeginFrame is dropped.
 */
#include "util/profiler.h"

#include "util/frame_timer.h"

namespace util {

Profiler& Profiler::Instance()
{
    static Profiler profiler;
    return profiler;
}

Profiler::Profiler() : m_Groups(true, true), m_FrameStart(0.0f), m_FrameLength(0.0f), m_Enabled(false)
{
    Reset();
    AddGroup("Rendering");
    AddGroup("Network");
    AddGroup("Scripts");
    AddGroup("UI");
}

Profiler::~Profiler() = default;

// lastTime and m_FrameLength keep their values, so the getters still report the last finished
// frame after a reset.
void Profiler::Reset()
{
    m_Groups.ForEach([](ProfilingGroup* group) {
        group->startTime = 0.0f;
        group->accumulatedTime = 0.0f;
    });
    m_FrameStart = 0.0f;
}

void Profiler::BeginFrame()
{
    if (!m_Enabled) return;
    // A group still running from the frame before is stopped here, and its open stretch is not
    // counted.
    m_Groups.ForEach([](ProfilingGroup* group) {
        group->startTime = 0.0f;
        group->accumulatedTime = 0.0f;
    });
    m_FrameStart = FrameTimer::GetTime();
}

void Profiler::EndFrame()
{
    if (!m_Enabled) return;
    m_Groups.ForEach([](ProfilingGroup* group) {
        group->lastTime = group->accumulatedTime;
        group->accumulatedTime = 0.0f;
    });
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
    // A stop without a start adds nothing. Start at 2.0 and stop at 2.5 add 0.5, and further pairs
    // in the same frame add up.
    if (group && group->startTime > 0.0f) {
        group->accumulatedTime += now - group->startTime;
        group->startTime = 0.0f;
    }
}

void Profiler::AddGroupTime(const std::string& name, float seconds)
{
    AddGroup(name)->accumulatedTime += seconds;
}

// A name already held returns its existing group with its times untouched. The set owns the group,
// so callers must not delete the pointer.
ProfilingGroup* Profiler::AddGroup(const std::string& name)
{
    ProfilingGroup* group = m_Groups.GetElement(name);
    if (!group) {
        group = new ProfilingGroup(name);
        m_Groups.AddElement(name, group);
    }
    return group;
}

ProfilingGroup* Profiler::FindGroup(const std::string& name) const
{
    return m_Groups.GetElement(name);
}

float Profiler::GetGroupTime(const std::string& name) const
{
    const ProfilingGroup* group = FindGroup(name);
    return group ? group->lastTime : 0.0f;
}

float Profiler::GetGroupPercent(const std::string& name) const
{
    const ProfilingGroup* group = FindGroup(name);
    // Without a measured frame length the division has no meaning. With one, 0.004 s of a 0.016 s
    // frame gives 25.
    if (!group || m_FrameLength == 0.0f) return 0.0f;
    return group->lastTime / m_FrameLength * 100.0f;
}

ProfileScope::ProfileScope(const std::string& name) : m_Name(name), m_StartTime(FrameTimer::GetTime()) {}

ProfileScope::~ProfileScope()
{
    // The time goes to the shared Instance, not to a Profiler constructed separately.
    Profiler::Instance().AddGroupTime(m_Name, FrameTimer::GetTime() - m_StartTime);
}

}  // namespace util
