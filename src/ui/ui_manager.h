#pragma once

namespace ui {

// The owner of the user interface. Only the loading callback lives here so
// far: loaders of interface data call RunLoadingCallback once per item they
// load, which lets the application advance its loading screen.
class UIManager {
public:
    typedef void (*LoadingCallback)(void* pUser);

    UIManager() = default;
    UIManager(const UIManager&) = delete;
    UIManager& operator=(const UIManager&) = delete;

    void SetLoadingCallback(LoadingCallback pFunction, void* pUser);
    // Calls the loading callback with its user pointer; nothing when none is set.
    void RunLoadingCallback();

private:
    LoadingCallback m_pLoadingCallback = nullptr;
    void* m_pLoadingUser = nullptr;
};

// The one UI manager, created on first use and destroyed at program exit.
UIManager& GetUIMan();

}  // namespace ui
