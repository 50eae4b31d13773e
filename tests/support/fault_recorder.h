#pragma once
// What the game's file fault handler is handed, for tests of the loaders that
// hand it their files: while a FaultRecorder lives it is the handler, and
// every file said is kept as one line, "file fault; instead". The handler
// goes again at the end of the scope, also when a test stops half way.
#include <string>
#include <vector>

namespace faults {

class FaultRecorder {
public:
    FaultRecorder();
    ~FaultRecorder();
    FaultRecorder(const FaultRecorder&) = delete;
    FaultRecorder& operator=(const FaultRecorder&) = delete;

    // The lines said so far, in the order they came.
    const std::vector<std::string>& Said() const;
    // Starts again empty, the files said so far forgotten: a file is said
    // once per handler, so a table's next row may say the same name.
    void Clear();
};

}  // namespace faults
