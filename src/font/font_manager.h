#pragma once
// The registry of the game's fonts, keyed by name without regard to case.
// It registers the TrueType files under "fonts/" with the system while it
// runs, makes system and bitmap fonts, keeps the default font, and collects
// printf-style texts during a frame to draw them all at once.
//
// Fonts are deleted while the game runs (ResetFonts makes them again when a
// player picks a language), so a holder of a font pointer notes the
// manager's generation when it looks the font up and looks again by name
// once the generation moved on. Every change to what a name or the default
// stands for moves it on; the set's own mutators are closed to others so no
// change can bypass the count.
#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "font/font.h"
#include "math/vector.h"
#include "num/named_set.h"

class FontManager : public num::NamedSet<Font*> {
public:
    // The formatting buffer holds this many bytes with the terminator.
    static const size_t FORMAT_BUFFER = 1024;

    struct QueuedText {
        std::string Text;
        // null: the default font when the queue is drawn; a font the
        // manager lets go of before then is dropped here too.
        Font* pFont;
        math::Vec2 Position;
        uint32_t Color;
    };

    static FontManager& Instance();
    ~FontManager() override;

    // Registers every "fonts/*.ttf" and makes the system font "Default" of
    // the face the default font. The fourth argument is not used.
    bool Init(const std::string& face, int width, uint32_t height, int unused = 0);
    // Deletes every font and unregisters the TrueType files.
    bool Shutdown();

    // The registered font of the name when there is one (left as it is);
    // null for an empty name or face, or when the device makes no font.
    Font* CreateSystemFont(const std::string& name, const std::string& face, int width, uint32_t height,
                           bool dropShadow, int unused, int weight, uint32_t charSet);
    // Registered even when its description fails to load.
    Font* CreateBitmapFont(const std::string& name, const std::string& file);

    Font* GetFont(const std::string& name) const { return GetElement(name); }
    Font* GetDefaultFont() const { return m_pDefaultFont; }
    void SetDefaultFont(Font* font);
    void GetFontList(std::vector<Font*>& fonts) const;
    // Takes ownership; false (the font not taken) when the name is in use.
    bool AddFont(const std::string& name, Font* font);
    void RemoveFont(const std::string& name, bool deleteFont);
    int GetFontCount() const { return GetElementCount(); }
    // Moves on whenever a font is added, removed or deleted, or the default
    // font changes; never 0, so 0 can stand for "not looked up yet".
    uint64_t GetGeneration() const { return m_Generation; }

    // The first step of the device-reset protocol: every font hears of the loss.
    void OnDeviceLost();
    // The last step, after a successful reset: every font is built again,
    // once fonts are in use (a default font is set).
    void OnDeviceReset();

    // printf-style texts queued with the print colour; a formatted text of
    // 1024 bytes or more is cut to its last whole character within 1023.
    void Printf(const math::Vec2& position, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void Printf(Font* font, const math::Vec2& position, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    // Centred on the position with the font known now.
    void PrintfCentered(const math::Vec2& position, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void PrintfCentered(Font* font, const math::Vec2& position, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    // Draws and empties the queue; the default font, or null when there is no font.
    Font* RenderQueue();

    uint32_t GetPrintColor() const { return m_PrintColor; }
    void SetPrintColor(uint32_t color) { m_PrintColor = color; }
    const std::vector<QueuedText>& GetQueue() const { return m_Queue; }

private:
    // Through the manager's own functions only, which count each change.
    using num::NamedSet<Font*>::ClearSet;
    using num::NamedSet<Font*>::AddElement;
    using num::NamedSet<Font*>::AddElementByKey;
    using num::NamedSet<Font*>::RemoveElement;
    using num::NamedSet<Font*>::RemoveElementByKey;

    FontManager();
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;

    void Queue(Font* font, const math::Vec2& position, const char* format, va_list args, bool centered);

    // What a name or the default stands for changed: font pointers looked
    // up before are looked up again, and queued texts drop what is gone.
    void Changed() { ++m_Generation; }
    void ForgetQueued(const Font* font);

    Font* m_pDefaultFont = nullptr;
    uint64_t m_Generation = 1;
    uint32_t m_PrintColor = 0xFFFFFFFF;
    std::vector<QueuedText> m_Queue;
    // The TrueType files registered by Init, removed again by Shutdown.
    std::vector<std::string> m_FontFiles;
};
