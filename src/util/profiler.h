#pragma once
#include <string>

#include "num/named_set.h"

namespace util {

// One named timing group; times are seconds of the frame timer's time base.
struct ProfilingGroup {
    explicit ProfilingGroup(const std::string& groupName) : name(groupName) {}

    float startTime = 0.0f;        // 0 while the group is not running
    float accumulatedTime = 0.0f;  // gathered in the current frame
    float lastTime = 0.0f;         // gathered in the previous frame
    std::string name;
};

// Where a frame's time goes, by named groups. The profiler starts disabled:
// frames, starts and stops then do nothing, while scopes still add their
// time to their groups.
class Profiler {
public:
    static Profiler& Instance();
    // A profiler of its own with the standard groups; the engine uses Instance.
    Profiler();
    ~Profiler();

    void Reset();
    void BeginFrame();
    void EndFrame();
    void StartGroup(const std::string& name);
    void StopGroup(const std::string& name);
    // Works whether or not the profiler is enabled; creates the group.
    void AddGroupTime(const std::string& name, float seconds);
    ProfilingGroup* AddGroup(const std::string& name);
    ProfilingGroup* FindGroup(const std::string& name) const;
    float GetGroupTime(const std::string& name) const;
    // Share of the last frame, in percent; 0 before a frame has completed.
    float GetGroupPercent(const std::string& name) const;

    int GetGroupC() const { return m_Groups.GetElementCount(); }
    float GetFrameLength() const { return m_FrameLength; }
    bool IsEnabled() const { return m_Enabled; }
    // Nothing in the engine switches it on; diagnostics may.
    void SetEnabled(bool enabled) { m_Enabled = enabled; }

private:
    Profiler(const Profiler&) = delete;
    Profiler& operator=(const Profiler&) = delete;

    // Owning and caseless.
    num::NamedSet<ProfilingGroup*> m_Groups;
    float m_FrameStart;
    float m_FrameLength;
    bool m_Enabled;
};

// Adds its own lifetime to the group of its name.
class ProfileScope {
public:
    explicit ProfileScope(const std::string& name);
    ~ProfileScope();

private:
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

    std::string m_Name;
    float m_StartTime;
};

}  // namespace util
