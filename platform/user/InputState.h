// Mouse position and key state shared by the input router, the queue and GetKeyState.
#pragma once

#include "platform/user/User.h"

namespace tlx::user {
POINT CursorPosition();
char32_t TakeKeyText(UINT vk); // the character the last press of vk produced
} // namespace tlx::user
