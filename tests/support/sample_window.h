#pragma once
// The sample as the in-process rows start it, for the test programs that
// link the sample itself (the header needs its include folder): a small
// window whose clock advances a fixed 1/60 s each frame, so every run of a
// row sees the same frames.
#include <string>

#include "sample_host.h"

namespace scratch {

// A 320x240 window at a fixed step of 1/60 s, its log in `logFile`.
inline sample::HostOptions SmallSampleWindow(const std::string& logFile)
{
    sample::HostOptions options;
    options.width = 320;
    options.height = 240;
    options.fixedStep = 1.0f / 60.0f;
    options.logFile = logFile;
    return options;
}

}  // namespace scratch
