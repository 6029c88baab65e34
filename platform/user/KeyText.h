// What a key press types, as the screen driver tells the window system.
#pragma once

namespace tlx::user {

// The text of a press given to InputKey: 0 lets the character follow from the key code and Shift
// (synthesised input); a screen that sends what keys type as text of its own gives kTypesNothing for
// a press whose character does not come with it.
inline constexpr char32_t kTypesNothing = 0xFFFFFFFF;

} // namespace tlx::user
