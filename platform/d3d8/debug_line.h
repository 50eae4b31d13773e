#pragma once
// One diagnostic line of the layer, built with << and sent to the debug
// output when the statement ends.
#include <sstream>

#include "d3d8/debug_output.h"

namespace d3d8 {

class DebugLine {
public:
    explicit DebugLine(DebugLevel level) : m_Level(level) {}
    ~DebugLine();
    DebugLine(const DebugLine&) = delete;
    DebugLine& operator=(const DebugLine&) = delete;

    template <typename T>
    DebugLine& operator<<(const T& value)
    {
        m_Text << value;
        return *this;
    }

private:
    DebugLevel m_Level;
    std::ostringstream m_Text;
};

}  // namespace d3d8
