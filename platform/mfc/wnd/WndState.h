// Per-thread state of the framework's window half, shared by its source files.
#pragma once

#include "platform/user/User.h"

namespace tlx::mfc {
// The window whose control notifications are ignored while UpdateData moves values into its controls.
HWND& LockoutNotifyWindow();
} // namespace tlx::mfc
