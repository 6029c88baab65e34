// The multiplexer of the build tree's helper program, for tests that multiplex outside the program.
#pragma once

#include "mpeg/MplexDriver.h"
#include "tests/support/TestPaths.h"

inline mpdx::Multiplexer BuildMultiplexer() {
    return mpdx::Multiplexer(TLX_MPLEX_HELPER);
}
