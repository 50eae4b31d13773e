#pragma once

#include <string>

namespace flash {
class FlashDriver;
}

namespace ui {

// The owner of the user interface. Only the loading callback lives here so
// far: loaders of interface data call RunLoadingCallback once per item they
// load, which lets the application advance its loading screen.
class UIManager {
public:
    typedef void (*LoadingCallback)(void* pUser);

    UIManager() = default;
    ~UIManager();
    UIManager(const UIManager&) = delete;
    UIManager& operator=(const UIManager&) = delete;

    void SetLoadingCallback(LoadingCallback pFunction, void* pUser);
    // Calls the loading callback with its user pointer; nothing when none is set.
    void RunLoadingCallback();

    // The device-reset protocol: the SWF player goes before the device is
    // reset and comes back, with every panel told, only after a successful
    // reset. No SWF player exists until a flash widget enables flash use.
    void ShutdownFlash();
    void RestoreDevice();
    void InitFlash();
    // Flash widgets call this when they are made; InitFlash then starts the player.
    void SetFlashUsed() { m_FlashEnabled = true; }
    // The driver SWF movies load through, or null while there is none.
    flash::FlashDriver* GetFlashDriver() const { return m_pFlashDriver; }
    bool IsFlashEnabled() const { return m_FlashEnabled; }
    int GetDeviceRestoreCount() const { return m_DeviceRestores; }

    // Switches the manager's own keyboard and mouse input on or off; a
    // screen transition keeps it off while it runs.
    void EnableInput(bool enable) { m_InputEnabled = enable; }
    bool IsInputEnabled() const { return m_InputEnabled; }
    // Once a frame, by the game flow: the panels and the tooltip.
    void Tick(float dt);

    // The language localised images read their textures under; "English" until set.
    void SetLanguage(const std::string& name) { m_Language = name; }
    const std::string& GetLanguage() const { return m_Language; }
    // After a language change: the panels' localised images load again.
    void ReloadLocalizedImages();
    // After the fonts were made again: texts take their fonts by name again.
    void RefreshFonts();

private:
    bool m_InputEnabled = true;
    bool m_FlashEnabled = false;
    flash::FlashDriver* m_pFlashDriver = nullptr;
    int m_DeviceRestores = 0;
    LoadingCallback m_pLoadingCallback = nullptr;
    void* m_pLoadingUser = nullptr;
    std::string m_Language = "English";
};

// The one UI manager, created on first use and destroyed at program exit.
UIManager& GetUIMan();

}  // namespace ui
