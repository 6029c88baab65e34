// The screen's key codes as the platform's virtual-key codes, and the characters of keys that produce no
// text on the screen side.
#pragma once

#include "platform/win32/WinTypes.h"

#include <SDL.h>

namespace tlx::display {

// The virtual-key code of a key; 0 for keys the platform has no code for.  Letters and digits follow the
// keyboard layout (the key that types "z" is 'Z'); punctuation keys are named by their position, as the
// platform's codes for them are.  Keypad keys give the digit codes when Num Lock is on and the
// navigation codes otherwise.
UINT VirtualKeyFromSdl(SDL_Keycode key, SDL_Scancode scancode, bool numLock);

// The character a key press yields although the screen sends no text for it: Enter, Backspace, Tab,
// Escape, and the control characters of Ctrl with a letter.  0 when the key yields none.
char32_t ControlCharacter(UINT vk, bool ctrl);

// The first character of a UTF-8 text and how many bytes it takes (0 for an empty or broken text).
char32_t FirstCharacter(const char* utf8, int* length);

} // namespace tlx::display
