#pragma once
// Where the Direct3D layer's own diagnostics go (refused files, missing GL
// entry points, a refused reset). Without a receiver they go to stderr; the
// engine installs one that feeds its log.

namespace d3d8 {

enum DebugLevel { DEBUG_WARNING, DEBUG_ERROR };

typedef void (*DebugOutput)(DebugLevel level, const char* message);

// Installs the receiver (null: stderr again) and answers the one before.
DebugOutput SetDebugOutput(DebugOutput receiver);

}  // namespace d3d8
