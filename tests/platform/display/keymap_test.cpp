// Key codes and the characters of keys: what programs see in WM_KEYDOWN and WM_CHAR.
#include "platform/display/KeyMap.h"

#include "platform/user/UserKeys.h"

#include <gtest/gtest.h>

using namespace tlx::display;

// Checks the conversions between a key press and what a program receives: SDL keys to virtual key
// codes, virtual keys to control characters, and UTF-8 text to its first character. Each is a
// plain call with no window or keyboard behind it, so layouts are imitated by pairing a key symbol
// with a physical position.
TEST(KeyMap, KeysBecomeThePlatformCodes) {
    struct Case {
        SDL_Keycode key;
        SDL_Scancode scancode;
        bool numLock;
        UINT vk;
    };
    const Case cases[] = {
        {SDLK_a, SDL_SCANCODE_A, false, 'A'},
        {SDLK_z, SDL_SCANCODE_Y, false, 'Z'}, // the key typing "z" on a German keyboard
        {SDLK_0, SDL_SCANCODE_0, false, '0'},
        {SDLK_9, SDL_SCANCODE_9, false, '9'},
        {SDLK_AMPERSAND, SDL_SCANCODE_1, false, '1'}, // a French digit row
        {0xE4, SDL_SCANCODE_APOSTROPHE, false, 0xDE}, // a-umlaut sits where the quote key is
        {SDLK_F1, SDL_SCANCODE_F1, false, VK_F1},
        {SDLK_F12, SDL_SCANCODE_F12, false, VK_F12},
        {SDLK_F13, SDL_SCANCODE_F13, false, 0x7C},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, false, VK_RETURN},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, false, VK_RETURN},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, false, VK_ESCAPE},
        {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, false, VK_NEXT},
        {SDLK_DELETE, SDL_SCANCODE_DELETE, false, VK_DELETE},
        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, false, VK_SHIFT},
        {SDLK_RCTRL, SDL_SCANCODE_RCTRL, false, VK_CONTROL},
        {SDLK_RALT, SDL_SCANCODE_RALT, false, VK_MENU},
        {SDLK_KP_7, SDL_SCANCODE_KP_7, true, VK_NUMPAD0 + 7},
        {SDLK_KP_7, SDL_SCANCODE_KP_7, false, VK_HOME},
        {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, true, VK_DECIMAL},
        {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, false, VK_DELETE},
        {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, true, VK_ADD},
        {SDLK_MINUS, SDL_SCANCODE_MINUS, false, 0xBD},
        {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, false, 0},
    };
    // Letters follow the symbol, so "z" at the Y position gives Z. The ampersand and a-umlaut
    // follow the position instead. Num Lock matters for the keypad: 7 is a digit with it and Home
    // without.
    for (const Case& c : cases)
        EXPECT_EQ(VirtualKeyFromSdl(c.key, c.scancode, c.numLock), c.vk) << "key " << c.key;
}

TEST(KeyMap, KeysWithoutTextYieldTheirControlCharacters) {
    EXPECT_EQ(ControlCharacter(VK_RETURN, false), U'\r');
    EXPECT_EQ(ControlCharacter(VK_RETURN, true), U'\n');
    EXPECT_EQ(ControlCharacter(VK_BACK, false), 8u);
    EXPECT_EQ(ControlCharacter(VK_BACK, true), 0x7Fu);
    EXPECT_EQ(ControlCharacter(VK_TAB, false), 9u);
    EXPECT_EQ(ControlCharacter(VK_ESCAPE, false), 27u);
    // With Ctrl a letter gives its place in the alphabet: C is 67 - 64 = 3, Z is 90 - 64 = 26.
    EXPECT_EQ(ControlCharacter('C', true), 3u);
    EXPECT_EQ(ControlCharacter('Z', true), 26u);
    EXPECT_EQ(ControlCharacter('C', false), 0u); // the screen sends the text of plain keys
    EXPECT_EQ(ControlCharacter(VK_F1, true), 0u);
}

TEST(KeyMap, FirstCharacterOfText) {
    struct Case {
        const char* text;
        char32_t c;
        int length;
    };
    const Case cases[] = {
        {"a", U'a', 1},
        {"\xC3\xA4x", 0xE4, 2},      // a-umlaut
        {"\xE2\x82\xAC", 0x20AC, 3}, // euro sign
        {"\xF0\x9F\x8E\xAC", 0x1F3AC, 4},
        {"", 0, 0},
        {"\xC3", 0, 0},         // cut short
        {"\xC0\xAF", 0, 0},     // overlong
        {"\xED\xA0\x80", 0, 0}, // a surrogate
        {"\x80", 0, 0},         // a continuation byte first
    };
    // The length counts the bytes of the first character only, so the "x" after the a-umlaut is
    // left out. Malformed text gives 0 for both: C0 AF would spell a slash in two bytes where one
    // is enough, and ED A0 80 would be D800.
    for (const Case& c : cases) {
        // Starting at -1 shows that the length is written even for bad text, where 0 is expected.
        int length = -1;
        EXPECT_EQ(FirstCharacter(c.text, &length), c.c) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
    }
}
