// The Null Renderer: takes any pushed type and renders nothing, on the clock like any renderer.
#pragma once

#include "platform/dshow/Renderer.h"

namespace tlx::dshow {
IUnknown* CreateNullRenderer();
} // namespace tlx::dshow
