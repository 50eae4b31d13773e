#pragma once
#include <string>

#include "util/delegate.h"

namespace gameflow {

class UIPopup;

// The registry of the game's popups, looked up by name without regard to case.
class UIPopupManager {
public:
    static UIPopupManager& Instance();

    // Null when no popup of that name is registered; the miss is logged
    // only when asked.
    UIPopup* FindPopup(const std::string& name, bool logMiss) const;
    // The "Yesno" popup with the text and button texts; false when it or one
    // of its widgets is missing.
    bool ShowYesNo(const std::string& textKey, const Delegate<void()>& yes, const Delegate<void()>& no, bool flag,
                   const std::string& yesText, const std::string& noText);

private:
    UIPopupManager() = default;
    UIPopupManager(const UIPopupManager&) = delete;
    UIPopupManager& operator=(const UIPopupManager&) = delete;
};

}  // namespace gameflow
