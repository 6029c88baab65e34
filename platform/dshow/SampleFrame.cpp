/*
 * Frame hand-over works only between this layer's own classes, which dynamic_cast detects. A
 * foreign or null sample, or an unconnected or foreign input pin, yields false, null or 0 by 0.
 */
#include "platform/dshow/SampleFrame.h"

#include "platform/dshow/Allocator.h"
#include "platform/dshow/BaseFilter.h"

namespace tlx::dshow {

bool AttachFrame(IMediaSample* sample, const AVFrame* frame) {
    auto* ours = dynamic_cast<CMediaSample*>(sample);
    return ours && ours->AttachFrame(frame);
}

// No reference is added for the caller, who must not free the frame.
const AVFrame* AttachedFrame(IMediaSample* sample) {
    auto* ours = dynamic_cast<CMediaSample*>(sample);
    return ours ? ours->Frame() : nullptr;
}

bool DeliversToFrameTaker(const CBaseOutputPin& output) {
    auto* input = dynamic_cast<CBaseInputPin*>(output.GetConnected());
    return input && input->TakesAttachedFrames();
}

SIZE ScaledSizeDownstream(const CBaseOutputPin& output) {
    auto* input = dynamic_cast<CBaseInputPin*>(output.GetConnected());
    return input ? input->ScaledPictureSize() : SIZE{0, 0};
}

} // namespace tlx::dshow
