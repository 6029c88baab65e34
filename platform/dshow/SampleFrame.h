// A decoded picture handed on without a copy: the decoder attaches a reference to its frame to the
// sample instead of converting the planes into the sample's buffer, when the pin it delivers to
// reads pictures from the attached frame (a filter says so through TakesAttachedFrames). Any other
// pin gets the buffer filled as the media type says.
#pragma once

#include "platform/dshow/Interfaces.h"

struct AVFrame;

namespace tlx::dshow {

class CBaseOutputPin;

// Attaches a reference to `frame` to a sample of our allocators; false when the sample cannot carry
// one or the reference cannot be made.
bool AttachFrame(IMediaSample* sample, const AVFrame* frame);
// The frame attached to the sample; null when its buffer holds the picture.
const AVFrame* AttachedFrame(IMediaSample* sample);
// Whether the pin the output delivers to reads pictures from attached frames.
bool DeliversToFrameTaker(const CBaseOutputPin& output);
// The size the pin the output delivers to scales the pictures to; 0 by 0 when it does not say.
SIZE ScaledSizeDownstream(const CBaseOutputPin& output);

} // namespace tlx::dshow
