#pragma once
// Typing as a player does on a US keyboard, fed to the window layer as SDL
// delivers it: each character is its key going down with the character's
// text and coming up, Shift held around the shifted ones. Nothing is pumped:
// a test feeds a whole burst and then runs one frame, as when a busy frame
// finds many keys waiting.
#include <SDL_scancode.h>

#include <cstring>
#include <string>

#include "win32/testing.h"
#include "win32/windows.h"

namespace scratch {

// The keys typing needs that make no character of their own.
enum TypedKey : int {
    KEY_ENTER = SDL_SCANCODE_RETURN,
    KEY_BACKSPACE = SDL_SCANCODE_BACKSPACE,
    KEY_TAB = SDL_SCANCODE_TAB,
    KEY_F11 = SDL_SCANCODE_F11,
};

// A key pressed and released, with no text.
inline void FeedPress(HWND hwnd, int scancode)
{
    win32::testing::FeedKeyDown(hwnd, scancode);
    win32::testing::FeedKeyUp(hwnd, scancode);
}

// The key of a printable ASCII character and whether it needs Shift; false
// for a character the layout has no key for.
inline bool KeyOfCharacter(char c, int* scancode, bool* shift)
{
    *shift = false;
    if (c >= 'a' && c <= 'z') {
        *scancode = SDL_SCANCODE_A + (c - 'a');
        return true;
    }
    if (c >= 'A' && c <= 'Z') {
        *scancode = SDL_SCANCODE_A + (c - 'A');
        *shift = true;
        return true;
    }
    if (c >= '1' && c <= '9') {
        *scancode = SDL_SCANCODE_1 + (c - '1');
        return true;
    }
    static const char PLAIN[] = "0 -=[]\\;'`,./";
    static const char SHIFTED[] = ")_+{}|:\"~<>?";
    static const int PLAIN_KEYS[] = {SDL_SCANCODE_0,         SDL_SCANCODE_SPACE,       SDL_SCANCODE_MINUS,
                                     SDL_SCANCODE_EQUALS,    SDL_SCANCODE_LEFTBRACKET, SDL_SCANCODE_RIGHTBRACKET,
                                     SDL_SCANCODE_BACKSLASH, SDL_SCANCODE_SEMICOLON,   SDL_SCANCODE_APOSTROPHE,
                                     SDL_SCANCODE_GRAVE,     SDL_SCANCODE_COMMA,       SDL_SCANCODE_PERIOD,
                                     SDL_SCANCODE_SLASH};
    static const int SHIFTED_KEYS[] = {SDL_SCANCODE_0,           SDL_SCANCODE_MINUS,        SDL_SCANCODE_EQUALS,
                                       SDL_SCANCODE_LEFTBRACKET, SDL_SCANCODE_RIGHTBRACKET, SDL_SCANCODE_BACKSLASH,
                                       SDL_SCANCODE_SEMICOLON,   SDL_SCANCODE_APOSTROPHE,   SDL_SCANCODE_GRAVE,
                                       SDL_SCANCODE_COMMA,       SDL_SCANCODE_PERIOD,       SDL_SCANCODE_SLASH};
    static const char SHIFTED_DIGITS[] = "!@#$%^&*(";
    if (c == '\0') return false;
    if (const char* at = std::strchr(PLAIN, c)) {
        *scancode = PLAIN_KEYS[at - PLAIN];
        return true;
    }
    if (const char* at = std::strchr(SHIFTED, c)) {
        *scancode = SHIFTED_KEYS[at - SHIFTED];
        *shift = true;
        return true;
    }
    if (const char* at = std::strchr(SHIFTED_DIGITS, c)) {
        *scancode = SDL_SCANCODE_1 + static_cast<int>(at - SHIFTED_DIGITS);
        *shift = true;
        return true;
    }
    return false;
}

// Types the text; false, having typed what came before, at a character the
// layout has no key for.
inline bool FeedTyping(HWND hwnd, const std::string& text)
{
    for (char c : text) {
        int scancode = 0;
        bool shift = false;
        if (!KeyOfCharacter(c, &scancode, &shift)) return false;
        if (shift) win32::testing::FeedKeyDown(hwnd, SDL_SCANCODE_LSHIFT);
        const char typed[2] = {c, '\0'};
        win32::testing::FeedKeyDown(hwnd, scancode, false, typed);
        win32::testing::FeedKeyUp(hwnd, scancode);
        if (shift) win32::testing::FeedKeyUp(hwnd, SDL_SCANCODE_LSHIFT);
    }
    return true;
}

}  // namespace scratch
