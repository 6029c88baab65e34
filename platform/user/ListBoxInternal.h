// How a combo box drives its drop-down list.
#pragma once

#include "platform/user/User.h"

namespace tlx::user {
void SetListBoxCombo(HWND list, HWND combo); // notifications go to the combo box
void ListBoxTrack(HWND list, bool on);       // the selection follows the mouse (while dropped down)
} // namespace tlx::user
