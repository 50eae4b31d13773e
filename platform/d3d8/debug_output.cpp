/*
 * Hands each finished line to the installed receiver, or to stderr without one.
 */
#include <atomic>
#include <cstdio>

#include "d3d8/debug_line.h"

namespace d3d8 {

namespace {
std::atomic<DebugOutput> g_Receiver{nullptr};
}

DebugOutput SetDebugOutput(DebugOutput receiver) { return g_Receiver.exchange(receiver); }

DebugLine::~DebugLine()
{
    const std::string text = m_Text.str();
    // Loaded once, so a receiver swapped meanwhile cannot turn null before the call.
    if (DebugOutput receiver = g_Receiver.load()) {
        receiver(m_Level, text.c_str());
        return;
    }
    std::fprintf(stderr, "Direct3D %s: %s\n", m_Level == DEBUG_ERROR ? "error" : "warning", text.c_str());
}

}  // namespace d3d8
