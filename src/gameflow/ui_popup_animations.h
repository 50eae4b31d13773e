#pragma once
#include <string>
#include <vector>

#include "script/state_holder.h"
#include "ui/ui_mover.h"

namespace ui {
class UIWidget;
}

namespace gameflow {

// How popups enter and leave the screen, from "infos/popup_anim.lua": the
// names of the show and the hide animations, and the animation tables they
// name, each a list of entries that queue the UI's movers on a panel. The
// file is read on first use, and again on the first use after Close; without
// it popups show and hide at once.
class UIPopupAnimations : public script::StateHolder {
public:
    static constexpr const char* FILE_NAME = "infos/popup_anim.lua";

    static UIPopupAnimations& Instance();
    ~UIPopupAnimations() override;

    // Closes the file's state, running its finalizers, as the game shuts
    // down: they may call anything a script may (os.exit among them), so
    // they run while the game's exit handler is set, never in the static
    // destruction after it. Reads nothing when the file was never read.
    static void Close();

    // Loads the file into the holder's state and reads the two name lists;
    // the lists stay empty when it does not load.
    void Load(const std::string& fileName = FILE_NAME);

    // A name from the list picked with the C runtime's rand, or empty text
    // for an empty list.
    std::string GetRandomStartAnimation() const;
    std::string GetRandomEndAnimation() const;

    // Drops the widget's queued movers and queues those of the named
    // animation, each entry
    // after the previous one, all with the same delay; with hideAtEnd the
    // widget hides once they have run. The finish callback goes on every
    // entry's move. False, and nothing done, for a null widget, no file, or
    // a name that names no animation table.
    bool Play(ui::UIWidget* widget, const std::string& name, float delay, bool hideAtEnd,
              const ui::MoverFinishCallback& finishCallback);

    const std::vector<std::string>& GetStartAnimations() const { return m_StartAnimations; }
    const std::vector<std::string>& GetEndAnimations() const { return m_EndAnimations; }

private:
    UIPopupAnimations() = default;

    // The one holder, made without reading the file.
    static UIPopupAnimations& Holder();

    // Whether the global is a table of names; one of another kind is noted.
    bool ReadNames(const std::string& global, std::vector<std::string>& names);

    std::vector<std::string> m_StartAnimations;
    std::vector<std::string> m_EndAnimations;
    bool m_Read = false;  // Load ran since the holder was made or closed
};

}  // namespace gameflow
