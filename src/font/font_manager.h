#pragma once
#include <string>

#include "num/named_set.h"

class Font;

// The registry of the game's fonts, keyed by name without regard to case.
class FontManager {
public:
    static FontManager& Instance();
    ~FontManager();

    Font* GetFont(const std::string& name) const { return m_Fonts.GetElement(name); }
    Font* GetDefaultFont() const { return m_pDefaultFont; }
    void SetDefaultFont(Font* font) { m_pDefaultFont = font; }
    // Takes ownership; false (the font not taken) when the name is in use.
    bool AddFont(const std::string& name, Font* font);
    void RemoveFont(const std::string& name, bool deleteFont);
    int GetFontCount() const { return m_Fonts.GetElementCount(); }

    // The first step of the device-reset protocol: every font hears of the loss.
    void OnDeviceLost();
    // The last step, after a successful reset: every font is built again,
    // once fonts are in use (a default font is set).
    void OnDeviceReset();

private:
    FontManager() : m_Fonts(true, true) {}
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;

    num::NamedSet<Font*> m_Fonts;
    Font* m_pDefaultFont = nullptr;
};
