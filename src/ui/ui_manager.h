#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "math/vector.h"

namespace flash {
class FlashDriver;
}

namespace ui {

class UIText;
class UIWidget;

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

    // The widget text that takes the keys, typed characters and text clicks;
    // it alone draws its caret.
    UIText* GetEditText() const { return m_pEditText; }
    void SetEditText(UIText* text) { m_pEditText = text; }

    // Panels: root widgets, drawn bottom (first) to top (last), owned by the manager.
    // Appends the widget at the top unless it is a panel already.
    void AddPanelWidget(UIWidget* widget);
    // False when the widget is no panel (nothing is deleted).
    bool RemovePanel(UIWidget* widget, bool deleteWidget);
    UIWidget* GetPanel(const std::string& name) const;
    const std::vector<UIWidget*>& GetPanels() const { return m_Panels; }

    // Focus, edit text, key navigation and drag. The manager owns none of
    // these widgets; a widget being destroyed calls ForgetWidget.
    void SetFocus(UIWidget* widget);
    UIWidget* GetFocus() const { return m_pFocus; }
    // A widget with editable text becomes focus and edit text with its whole
    // text selected; anything else clears focus, drag target and edit text.
    void SetEditWidget(UIWidget* widget);
    void ClearEditWidget() { SetEditWidget(nullptr); }
    void SetKeyFocus(UIWidget* widget) { m_pKeyFocus = widget; }
    UIWidget* GetKeyFocus() const { return m_pKeyFocus; }
    void SetDragTarget(UIWidget* widget);
    UIWidget* GetDragTarget() const { return m_pDragTarget; }
    const math::Vec2& GetDragStart() const { return m_DragStart; }
    void SetHoverTip(const std::string& name) { m_CurTipID = name; }
    const std::string& GetHoverTip() const { return m_CurTipID; }
    void ForgetWidget(UIWidget* widget);

    const std::string& GetDefaultFontName() const { return m_DefaultFontName; }
    void SetDefaultFontName(const std::string& name) { m_DefaultFontName = name; }
    void CountRenderedWidget() { ++m_RenderedWidgets; }
    int GetRenderedWidgetCount() const { return m_RenderedWidgets; }
    void ResetRenderedWidgetCount() { m_RenderedWidgets = 0; }

    // Runs the text as a Lua chunk in the console's state.
    void ExecuteScript(const std::string& text);

private:
    bool m_InputEnabled = true;
    bool m_FlashEnabled = false;
    flash::FlashDriver* m_pFlashDriver = nullptr;
    int m_DeviceRestores = 0;
    LoadingCallback m_pLoadingCallback = nullptr;
    void* m_pLoadingUser = nullptr;
    std::string m_Language = "English";
    UIText* m_pEditText = nullptr;
    std::vector<UIWidget*> m_Panels;
    UIWidget* m_pFocus = nullptr;
    UIWidget* m_pKeyFocus = nullptr;
    UIWidget* m_pDragTarget = nullptr;
    math::Vec2 m_DragStart;
    std::string m_CurTipID;
    std::string m_DefaultFontName = "SmallFont";
    int m_RenderedWidgets = 0;
};

// The one UI manager, created on first use and destroyed at program exit.
UIManager& GetUIMan();

}  // namespace ui
