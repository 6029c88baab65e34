// Key codes: SDL's keys to the platform's virtual-key codes (public values).
#include "platform/display/KeyMap.h"

#include "platform/user/UserKeys.h"
#include "platform/win32/Utf8.h"

namespace tlx::display {

namespace {

// Virtual-key codes the window layer does not name.
constexpr UINT kSelect = 0x29;
constexpr UINT kExecute = 0x2B;
constexpr UINT kSleep = 0x5F;
constexpr UINT kSeparator = 0x6C;
constexpr UINT kOem1 = 0xBA; // ;:
constexpr UINT kOemPlus = 0xBB;
constexpr UINT kOemComma = 0xBC;
constexpr UINT kOemMinus = 0xBD;
constexpr UINT kOemPeriod = 0xBE;
constexpr UINT kOem2 = 0xBF; // /?
constexpr UINT kOem3 = 0xC0; // `~
constexpr UINT kOem4 = 0xDB; // [{
constexpr UINT kOem5 = 0xDC; // \|
constexpr UINT kOem6 = 0xDD; // ]}
constexpr UINT kOem7 = 0xDE; // '"
constexpr UINT kOem102 = 0xE2;

// One row of the table searched by keycode; several keys may share one virtual-key code.
struct KeyCode {
    SDL_Keycode key;
    UINT vk;
};

// Searched from the top by exact keycode, so a key needs one row only. Left and right Shift, Ctrl
// and Alt each fold into the one code without a side, and the three Enter keys all give VK_RETURN;
// code that has only the result can't tell them apart.
constexpr KeyCode kKeys[] = {
    {SDLK_BACKSPACE, VK_BACK},
    {SDLK_TAB, VK_TAB},
    {SDLK_CLEAR, VK_CLEAR},
    {SDLK_RETURN, VK_RETURN},
    {SDLK_RETURN2, VK_RETURN},
    {SDLK_KP_ENTER, VK_RETURN},
    {SDLK_PAUSE, VK_PAUSE},
    {SDLK_CAPSLOCK, VK_CAPITAL},
    {SDLK_ESCAPE, VK_ESCAPE},
    {SDLK_SPACE, VK_SPACE},
    {SDLK_PAGEUP, VK_PRIOR},
    {SDLK_PAGEDOWN, VK_NEXT},
    {SDLK_END, VK_END},
    {SDLK_HOME, VK_HOME},
    {SDLK_LEFT, VK_LEFT},
    {SDLK_UP, VK_UP},
    {SDLK_RIGHT, VK_RIGHT},
    {SDLK_DOWN, VK_DOWN},
    {SDLK_SELECT, kSelect},
    {SDLK_EXECUTE, kExecute},
    {SDLK_PRINTSCREEN, VK_SNAPSHOT},
    {SDLK_INSERT, VK_INSERT},
    {SDLK_DELETE, VK_DELETE},
    {SDLK_HELP, VK_HELP},
    {SDLK_LGUI, VK_LWIN},
    {SDLK_RGUI, VK_RWIN},
    {SDLK_APPLICATION, VK_APPS},
    {SDLK_MENU, VK_APPS},
    {SDLK_SLEEP, kSleep},
    {SDLK_KP_MULTIPLY, VK_MULTIPLY},
    {SDLK_KP_PLUS, VK_ADD},
    {SDLK_KP_COMMA, kSeparator},
    {SDLK_KP_MINUS, VK_SUBTRACT},
    {SDLK_KP_DIVIDE, VK_DIVIDE},
    {SDLK_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDLK_SCROLLLOCK, VK_SCROLL},
    {SDLK_LSHIFT, VK_SHIFT},
    {SDLK_RSHIFT, VK_SHIFT},
    {SDLK_LCTRL, VK_CONTROL},
    {SDLK_RCTRL, VK_CONTROL},
    {SDLK_LALT, VK_MENU},
    {SDLK_RALT, VK_MENU},
    {SDLK_MODE, VK_MENU},
};

// Keypad keys: the code with Num Lock on, and the navigation code without it.
struct PadKey {
    SDL_Keycode key;
    UINT numeric;
    UINT navigation;
};

// The digit codes run on from VK_NUMPAD0, so keypad 7 is VK_NUMPAD0 + 7 with Num Lock on and
// VK_HOME, the same code as the Home key, with it off.
constexpr PadKey kPad[] = {
    {SDLK_KP_0, VK_NUMPAD0, VK_INSERT},      {SDLK_KP_1, VK_NUMPAD0 + 1, VK_END},
    {SDLK_KP_2, VK_NUMPAD0 + 2, VK_DOWN},    {SDLK_KP_3, VK_NUMPAD0 + 3, VK_NEXT},
    {SDLK_KP_4, VK_NUMPAD0 + 4, VK_LEFT},    {SDLK_KP_5, VK_NUMPAD0 + 5, VK_CLEAR},
    {SDLK_KP_6, VK_NUMPAD0 + 6, VK_RIGHT},   {SDLK_KP_7, VK_NUMPAD0 + 7, VK_HOME},
    {SDLK_KP_8, VK_NUMPAD0 + 8, VK_UP},      {SDLK_KP_9, VK_NUMPAD0 + 9, VK_PRIOR},
    {SDLK_KP_PERIOD, VK_DECIMAL, VK_DELETE},
};

// Punctuation keys by position (the platform names these codes after the US keyboard's keys).
struct PositionKey {
    SDL_Scancode scancode;
    UINT vk;
};

// Both the backslash key and the non-US hash key give kOem5.
constexpr PositionKey kPositions[] = {
    {SDL_SCANCODE_SEMICOLON, kOem1},
    {SDL_SCANCODE_EQUALS, kOemPlus},
    {SDL_SCANCODE_COMMA, kOemComma},
    {SDL_SCANCODE_MINUS, kOemMinus},
    {SDL_SCANCODE_PERIOD, kOemPeriod},
    {SDL_SCANCODE_SLASH, kOem2},
    {SDL_SCANCODE_GRAVE, kOem3},
    {SDL_SCANCODE_LEFTBRACKET, kOem4},
    {SDL_SCANCODE_BACKSLASH, kOem5},
    {SDL_SCANCODE_NONUSHASH, kOem5},
    {SDL_SCANCODE_RIGHTBRACKET, kOem6},
    {SDL_SCANCODE_APOSTROPHE, kOem7},
    {SDL_SCANCODE_NONUSBACKSLASH, kOem102},
};

} // namespace

// Tries what the layout puts on the key first (keycode), then where the key sits (scancode), so
// letters follow the user's layout. Gives 0 when neither is known.
UINT VirtualKeyFromSdl(SDL_Keycode key, SDL_Scancode scancode, bool numLock) {
    // SDL's letter keycodes are the lower-case characters, the virtual-key codes the capitals: 'c'
    // (0x63) becomes 'C' (0x43).
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<UINT>(key - SDLK_a + 'A');
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<UINT>(key);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return VK_F1 + static_cast<UINT>(key - SDLK_F1);
    // SDL numbers F13 to F24 apart from F1 to F12, while the virtual-key codes run on without a
    // gap, hence a second range starting at VK_F1 + 12.
    if (key >= SDLK_F13 && key <= SDLK_F24)
        return VK_F1 + 12 + static_cast<UINT>(key - SDLK_F13);
    for (const PadKey& p : kPad)
        if (p.key == key)
            return numLock ? p.numeric : p.navigation;
    for (const KeyCode& k : kKeys)
        if (k.key == key)
            return k.vk;
    // Layouts put other characters on the letter and digit keys (an AZERTY digit row): the key's place.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return static_cast<UINT>(scancode - SDL_SCANCODE_A + 'A');
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return static_cast<UINT>(scancode - SDL_SCANCODE_1 + '1');
    // SDL places the 0 key after 9, not before 1, so the range above can't cover it.
    if (scancode == SDL_SCANCODE_0)
        return '0';
    // A German ö has no row by keycode; its key sits at the semicolon's place and so gives kOem1.
    for (const PositionKey& p : kPositions)
        if (p.scancode == scancode)
            return p.vk;
    return 0;
}

// The character a key types by itself, or 0 for none. Expects codes as VirtualKeyFromSdl gives
// them, letters as capitals: Ctrl+A gives 1, Ctrl+Z gives 26.
char32_t ControlCharacter(UINT vk, bool ctrl) {
    if (ctrl && vk >= 'A' && vk <= 'Z')
        return vk - 'A' + 1;
    switch (vk) {
    case VK_RETURN:
        return ctrl ? U'\n' : U'\r';
    case VK_BACK:
        return ctrl ? 0x7F : 0x08;
    case VK_TAB:
        return ctrl ? 0 : 0x09;
    case VK_ESCAPE:
        return 0x1B;
    }
    return 0;
}

// Reads one character from the start of the text and puts the size ReadUtf8 reports for it in
// length, which must not be null. Null, empty and broken text all give 0 with length 0.
char32_t FirstCharacter(const char* utf8, int* length) {
    *length = 0;
    char32_t c;
    size_t n;
    // The order matters: the null test has to come before the first byte is read, and c and n are
    // used only once ReadUtf8 has succeeded.
    if (!utf8 || !utf8[0] || !ReadUtf8(utf8, 0, c, n))
        return 0; // no text, or broken text
    *length = static_cast<int>(n);
    return c;
}

} // namespace tlx::display
