/*
 * Counts the nested scopes in one shared depth and clears the refusal flag when the last of them
 * closes.
 */
#include "util/frame_scope.h"

namespace util {

namespace {

int s_Depth = 0;
bool s_Refused = false;

}  // namespace

FrameScope::FrameScope() { ++s_Depth; }

FrameScope::~FrameScope()
{
    if (--s_Depth == 0) s_Refused = false;
}

bool FrameScope::IsOpen() { return s_Depth > 0; }

bool FrameScope::FirstRefusal()
{
    if (s_Refused) return false;
    s_Refused = true;
    return true;
}

}  // namespace util
