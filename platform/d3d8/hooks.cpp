/*
 * Holds the switches that make the Direct3D 8 layer fail on demand, along with its call counters.
 * Setters store failure rules, device-creation refusals and queued cooperative-level results in
 * one function-local static, and the layer consults them at the matching points. Asking uses up
 * counted rules and queued results, while creation refusals stay until changed or cleared.
 */
#include <deque>
#include <map>
#include <utility>

#include "d3d8/testing.h"

namespace d3d8 {

namespace {

struct Rule {
    int skip = 0;
    int times = 0;
};

struct Hooks {
    Rule rules[FAIL_POINT_COUNT];
    std::map<std::pair<DWORD, DWORD>, bool> createFailures;
    std::deque<HRESULT> cooperative;
    bool strict = false;
    CallStats stats;
};

Hooks& H()
{
    static Hooks h;
    return h;
}

DWORD VertexProcessing(DWORD flags)
{
    return flags & (D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING |
                    D3DCREATE_SOFTWARE_VERTEXPROCESSING);
}

}  // namespace

void FailNext(FailPoint point, int times, int skip)
{
    if (point < 0 || point >= FAIL_POINT_COUNT) return;
    H().rules[point] = {skip, times};
}

void FailCreateDevice(D3DDEVTYPE type, DWORD vertexProcessing, bool fail)
{
    H().createFailures[{static_cast<DWORD>(type), VertexProcessing(vertexProcessing)}] = fail;
}

void QueueCooperativeLevel(const std::vector<HRESULT>& results)
{
    for (HRESULT r : results) H().cooperative.push_back(r);
}

void ClearFailures()
{
    // Strict reset and the call counters survive this.
    for (Rule& r : H().rules) r = Rule();
    H().createFailures.clear();
    H().cooperative.clear();
}

bool ShouldFail(FailPoint point)
{
    // Skips are used up before failures: with skip 2 and times 1, two calls pass, the third fails
    // and later ones pass again. With times 0 the skip count is not touched.
    Rule& r = H().rules[point];
    if (r.times <= 0) return false;
    if (r.skip > 0) {
        --r.skip;
        return false;
    }
    --r.times;
    return true;
}

bool ShouldFailCreateDevice(D3DDEVTYPE type, DWORD behaviorFlags)
{
    auto it = H().createFailures.find({static_cast<DWORD>(type), VertexProcessing(behaviorFlags)});
    return it != H().createFailures.end() && it->second;
}

bool NextCooperativeLevel(HRESULT* result)
{
    if (H().cooperative.empty()) return false;
    *result = H().cooperative.front();
    H().cooperative.pop_front();
    return true;
}

CallStats& Stats() { return H().stats; }
void ResetStats() { H().stats = CallStats(); }
void SetStrictReset(bool strict) { H().strict = strict; }
bool StrictReset() { return H().strict; }

}  // namespace d3d8
