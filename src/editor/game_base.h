#pragma once
#include <string>

namespace editor {

// The document an editor works on: the editor frame saves it, loads it and
// snapshots it for undo through these three operations only, so the frame
// knows nothing of what the document holds.
class GameBase {
public:
    virtual ~GameBase();

    // Writes the document to the file; false when nothing was written.
    virtual bool Save(const std::string& path) = 0;
    // Replaces the document's content by the file's; false when the file
    // could not be read.
    virtual bool Load(const std::string& path) = 0;
    // Called just before every Load; its answer is not used.
    virtual bool BeforeLoad();
};

}  // namespace editor
