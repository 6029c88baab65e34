// The audio renderer on SDL2: 16-bit PCM queued to an SDL audio device a little ahead of its
// time. Its clock is the count of samples the device has played (running on the system clock
// while nothing plays); its volume is in hundredths of a decibel, 0 (full) to -10000 (silent),
// applied to the samples in software.
#pragma once

#include "platform/dshow/Interfaces.h"

namespace tlx::dshow {
IUnknown* CreateAudioRenderer();
} // namespace tlx::dshow
