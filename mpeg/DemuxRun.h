// The demultiplexer's runs as the exported functions use them.
#pragma once

#include "mpeg/mpegdemux.h"

namespace mpdx::demux {

// Each track's output goes to its file in blocks of this size as the run goes on, the rest at its
// end. Measured on a 1 GB stream, writes of 256 KiB beat those of 128 KiB, and those of 512 KiB
// or 1 MiB came out slower. A track's buffer grows with what it holds, so a short track (a small
// or fuzz input) never takes a whole block.
constexpr int OutputBlockSize = 256 * 1024;

// Two one-track runs of mpegdemuxtracks over the same input, made in one pass: the outputs and the
// printed reports are those of the two runs, one after the other. False when that cannot be done
// exactly (either run would fail, both tracks name the same file, the report is too long to hold):
// then nothing is printed and the caller makes the two runs itself; results is set only on true.
bool runTwoInOnePass(const char* input, const DemuxTrack& first, const DemuxTrack& second, int results[2]);

// What demuxTracksUntilStopped returns when its progress asked it to stop.
constexpr int kDemuxStopped = 2;

// mpegdemuxtracks for the program's own long work, which Stop must end at once: an answer other than
// 0 from the progress (called after every packet) ends the run there, its outputs closed, and gives
// kDemuxStopped.
int demuxTracksUntilStopped(const char* input, DemuxTrack* tracks, DemuxProgress progress);

} // namespace mpdx::demux
