// The system reference clock (CLSID_SystemClock).
#pragma once

#include "platform/dshow/Interfaces.h"

namespace tlx::dshow {
IUnknown* CreateSystemClock();
} // namespace tlx::dshow
