// Demuxed bytes handed on without a copy: the splitter attaches a reference to its packet to the
// sample instead of copying the bytes into the sample's buffer, when the pin it delivers to reads
// packets from the attached one (a filter says so through TakesAttachedPackets). A source picture
// of noisy video is hundreds of kilobytes, and FFmpeg's decoders share a packet's bytes by
// reference as well. Any other pin gets the bytes in the buffer.
#pragma once

#include "platform/dshow/Interfaces.h"

struct AVPacket;

namespace tlx::dshow {

class CBaseOutputPin;

// Attaches a reference to `packet` to a sample of our allocators; false when the sample cannot
// carry one or the reference cannot be made.
bool AttachPacket(IMediaSample* sample, const AVPacket* packet);
// The packet attached to the sample; null when its buffer holds the bytes.
const AVPacket* AttachedPacket(IMediaSample* sample);
// Whether the pin the output delivers to reads packets attached to samples.
bool DeliversToPacketTaker(const CBaseOutputPin& output);

} // namespace tlx::dshow
