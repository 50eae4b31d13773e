#include "input/keyboard.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "application/game_app.h"
#include "util/frame_timer.h"
#include "win32/windows.h"

namespace input {

KeyboardListener::KeyboardListener() : m_Enabled(true), m_pKeyboard(&Keyboard::Instance())
{
    m_pKeyboard->AddListener(this);
}

KeyboardListener::~KeyboardListener() { m_pKeyboard->RemoveListener(this); }

Keyboard& Keyboard::Instance()
{
    static Keyboard keyboard;
    return keyboard;
}

Keyboard::Keyboard() : m_RemoveCount(0)
{
    for (int i = 0; i < KEY_COUNT; ++i) m_Keys[i].code = i;
}

KeyRecord* Keyboard::GetKey(uint32_t code) { return code < KEY_COUNT ? &m_Keys[code] : nullptr; }

bool Keyboard::IsDown(uint32_t code) const { return code < KEY_COUNT && m_Keys[code].down; }
bool Keyboard::IsPressed(uint32_t code) const { return code < KEY_COUNT && m_Keys[code].down && m_Keys[code].changed; }
bool Keyboard::IsReleased(uint32_t code) const
{
    return code < KEY_COUNT && !m_Keys[code].down && m_Keys[code].changed;
}

void Keyboard::OnKeyDown(uint32_t code)
{
    KeyRecord* key = GetKey(code);
    if (!key) return;
    key->changed = !key->down;
    const bool wasDown = key->down;
    key->down = true;
    if (wasDown) return;  // the platform's auto-repeat: no event
    key->time = util::FrameTimer::Instance().GetTotalTime();
    // When the keyboard is taken as the key comes, only who takes it hears
    // the key, also when the key makes it let go (F11 closing the console).
    const bool taken = IsTaken();
    // The length is read at every step: a listener added here is called in
    // this dispatch, and after a removal the entry that moved up is skipped.
    for (size_t i = 0; i < m_Listeners.size(); ++i)
        if (Hears(m_Listeners[i], taken)) m_Listeners[i]->OnKeyDown(key);
}

void Keyboard::OnKeyUp(uint32_t code)
{
    KeyRecord* key = GetKey(code);
    if (!key) return;
    key->changed = key->down;
    const bool wasDown = key->down;
    key->down = false;
    if (!wasDown) return;
    key->time = util::FrameTimer::Instance().GetTotalTime();
    const bool taken = IsTaken();
    for (size_t i = 0; i < m_Listeners.size(); ++i)
        if (Hears(m_Listeners[i], taken)) m_Listeners[i]->OnKeyUp(key);
}

void Keyboard::OnChar(uint32_t code)
{
    if (code < 32) return;  // backspace, tab, return and escape arrive as keys only
    const bool taken = IsTaken();
    for (size_t i = 0; i < m_Listeners.size(); ++i)
        if (Hears(m_Listeners[i], taken)) m_Listeners[i]->OnChar(static_cast<int32_t>(code));
}

bool Keyboard::Tick(float)
{
    // Without an application nothing can pause the game, so keys stay live.
    if (g_pApp && g_pApp->IsPaused()) {
        for (KeyRecord& key : m_Keys) {
            key.changed = false;
            key.down = false;
        }
        return false;
    }
    // The listeners registered when the tick starts are the ones it serves. A
    // listener that a held-key handler removes (and perhaps deletes) must not
    // be called afterwards, so while anything was removed each entry is
    // checked against the live list before it is called.
    const std::vector<KeyboardListener*> listeners(m_Listeners);
    const uint32_t removals = m_RemoveCount;
    const bool taken = IsTaken();
    for (KeyRecord& key : m_Keys) {
        key.changed = false;
        if (!key.down) continue;
        for (KeyboardListener* listener : listeners) {
            if (m_RemoveCount != removals && FindListener(listener) < 0) continue;
            if (Hears(listener, taken)) listener->OnKeyHeld(&key);
        }
    }
    return true;
}

bool Keyboard::IsTaken() const
{
    for (const KeyboardListener* listener : m_Listeners)
        if (listener->IsEnabled() && listener->TakesKeyboard()) return true;
    return false;
}

void Keyboard::AddListener(KeyboardListener* listener)
{
    assert(listener && "Adding illegal listener!");
    if (!listener || FindListener(listener) >= 0) return;
    m_Listeners.push_back(listener);
}

void Keyboard::RemoveListener(KeyboardListener* listener)
{
    auto it = std::find(m_Listeners.begin(), m_Listeners.end(), listener);
    if (it == m_Listeners.end()) return;
    m_Listeners.erase(it);
    ++m_RemoveCount;
}

int Keyboard::FindListener(KeyboardListener* listener) const
{
    auto it = std::find(m_Listeners.begin(), m_Listeners.end(), listener);
    return it == m_Listeners.end() ? -1 : static_cast<int>(it - m_Listeners.begin());
}

namespace {
bool Down(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }
}  // namespace

bool IsCtrlDown() { return Down(VK_LCONTROL) || Down(VK_RCONTROL); }
bool IsShiftDown() { return Down(VK_LSHIFT) || Down(VK_RSHIFT); }
bool IsAltDown() { return Down(VK_LMENU) || Down(VK_RMENU); }
bool IsKeyDown(int virtualKey) { return Down(virtualKey); }
bool IsNumLockOn() { return (GetKeyState(VK_NUMLOCK) & 1) != 0; }

bool GetClipboardText(std::string& text)
{
    if (!OpenClipboard(nullptr)) return false;
    // The engine's strings are in the ANSI code page, so the ANSI form is the
    // one to read; the OEM form would garble every accented letter.
    bool read = false;
    if (IsClipboardFormatAvailable(CF_TEXT) || IsClipboardFormatAvailable(CF_OEMTEXT)) {
        HANDLE data = GetClipboardData(CF_TEXT);
        const char* bytes = data ? static_cast<const char*>(GlobalLock(data)) : nullptr;
        if (bytes) {
            const size_t size = GlobalSize(data);
            std::string got(bytes, strnlen(bytes, size));
            GlobalUnlock(data);
            if (!got.empty()) {
                text.swap(got);
                read = true;
            }
        }
    }
    CloseClipboard();
    return read;
}

namespace {
bool PutClipboard(UINT format, const void* bytes, size_t size)
{
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    bool taken = false;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (block) {
        void* p = GlobalLock(block);
        std::memcpy(p, bytes, size);
        GlobalUnlock(block);
        taken = SetClipboardData(format, block) != nullptr;
        if (!taken) GlobalFree(block);  // still ours when the clipboard refused it
    }
    CloseClipboard();
    return taken;
}
}  // namespace

bool SetClipboardText(const std::string& text) { return PutClipboard(CF_TEXT, text.c_str(), text.size() + 1); }

bool SetClipboardTextW(const std::u16string& text)
{
    std::vector<uint8_t> bytes;
    for (char16_t u : text) {
        bytes.push_back(static_cast<uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<uint8_t>(u >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return PutClipboard(CF_UNICODETEXT, bytes.data(), bytes.size());
}

}  // namespace input
