// The demultiplexer's runs as the exported functions use them.
#pragma once

#include "mpeg/mpegdemux.h"

namespace mpdx::demux {

// Two one-track runs of mpegdemuxtracks over the same input, made in one pass: the outputs and the
// printed reports are those of the two runs, one after the other. False when that cannot be done
// exactly (either run would fail, both tracks name the same file, the report is too long to hold):
// then nothing is printed and the caller makes the two runs itself; results is set only on true.
bool runTwoInOnePass(const char* input, const DemuxTrack& first, const DemuxTrack& second, int results[2]);

} // namespace mpdx::demux
