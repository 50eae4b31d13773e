#pragma once
// The engine's code that runs scripts while it holds objects - a frame, a
// change of screen, the loading or reloading of panels, a script the UI runs
// for a widget - keeps a FrameScope open for as long as it runs. A script can
// reach anything from inside one, so while any scope is open a frame it asks
// for is not run (the application draws the screen as it stands instead) and
// the widgets it deletes are destroyed only once the outermost frame is over:
// no code on the stack finds its object freed or its change of screen
// entered a second time.
namespace util {

class FrameScope {
public:
    FrameScope();
    ~FrameScope();
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;

    static bool IsOpen();
    // True the first time it is asked until the outermost scope closes: a
    // request refused inside a scope is logged once, not once for every
    // turn of a script's loop.
    static bool FirstRefusal();
};

}  // namespace util
