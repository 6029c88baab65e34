// The filter mapper and the system device enumerator over the registrations in the registry.
#pragma once

#include "platform/dshow/Interfaces.h"

namespace tlx::dshow {
IUnknown* CreateFilterMapper();
IUnknown* CreateDeviceEnumerator();
} // namespace tlx::dshow
