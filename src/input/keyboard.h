#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace input {

// One key's state; its index in the keyboard is its virtual-key code.
struct KeyRecord {
    int32_t code = 0;
    bool changed = false;  // went down or up since the last tick
    bool down = false;
    float time = 0.0f;  // frame-timer total time of the last change
};

class Keyboard;

// Receives key events in registration order. Registers itself with the
// keyboard on construction and leaves it on destruction; a disabled listener
// keeps its place but gets no events.
class KeyboardListener {
public:
    KeyboardListener();
    virtual ~KeyboardListener();

    virtual void OnKeyDown(KeyRecord* key) {}
    virtual void OnKeyUp(KeyRecord* key) {}
    virtual void OnChar(int32_t code) {}
    virtual void OnKeyHeld(KeyRecord* key) {}
    // Never sent by the keyboard; kept for listeners that route repeats.
    virtual void OnKeyRepeat(KeyRecord* key) {}

    void Enable() { m_Enabled = true; }
    void Disable() { m_Enabled = false; }
    bool IsEnabled() const { return m_Enabled; }
    // True while this listener takes the whole keyboard (the open console,
    // where the user types): then only the listeners that take it hear keys,
    // characters and held keys, and the game's others none.
    virtual bool TakesKeyboard() const { return false; }

private:
    KeyboardListener(const KeyboardListener&) = delete;
    KeyboardListener& operator=(const KeyboardListener&) = delete;

    bool m_Enabled;
    Keyboard* m_pKeyboard;
};

// The engine's keyboard: one record per virtual-key code, fed by the window
// procedure and aged once per frame by Tick.
class Keyboard {
public:
    static const int KEY_COUNT = 512;

    static Keyboard& Instance();

    void OnKeyDown(uint32_t code);
    void OnKeyUp(uint32_t code);
    void OnChar(uint32_t code);
    bool Tick(float delta);

    KeyRecord* GetKey(uint32_t code);
    bool IsDown(uint32_t code) const;
    bool IsPressed(uint32_t code) const;
    bool IsReleased(uint32_t code) const;

    void AddListener(KeyboardListener* listener);
    void RemoveListener(KeyboardListener* listener);
    int FindListener(KeyboardListener* listener) const;
    size_t GetListenerCount() const { return m_Listeners.size(); }

private:
    Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // Whether an enabled listener takes the keyboard.
    bool IsTaken() const;
    // Whether an event goes to this listener, `taken` telling whether the
    // keyboard was taken when the event came.
    static bool Hears(const KeyboardListener* listener, bool taken)
    {
        return listener->IsEnabled() && (!taken || listener->TakesKeyboard());
    }

    KeyRecord m_Keys[KEY_COUNT];
    std::vector<KeyboardListener*> m_Listeners;
    // Bumped by every removal, so a running tick can tell that its list moved.
    uint32_t m_RemoveCount;
};

// The platform's own key state, not the key records.
bool IsCtrlDown();
bool IsShiftDown();
bool IsAltDown();
bool IsKeyDown(int virtualKey);
bool IsNumLockOn();

// The clipboard. GetClipboardText is true only when text was read now (the
// string is left as it was otherwise); the setters are true only when the
// platform took the text.
bool GetClipboardText(std::string& text);
bool SetClipboardText(const std::string& text);
bool SetClipboardTextW(const std::u16string& text);

}  // namespace input
