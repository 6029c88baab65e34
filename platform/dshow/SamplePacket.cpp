/*
 * Packet hand-over needs this layer's own sample and input pin classes; a failed dynamic_cast,
 * also on null, yields false or null.
 */
#include "platform/dshow/SamplePacket.h"

#include "platform/dshow/Allocator.h"
#include "platform/dshow/BaseFilter.h"

namespace tlx::dshow {

bool AttachPacket(IMediaSample* sample, const AVPacket* packet) {
    auto* ours = dynamic_cast<CMediaSample*>(sample);
    return ours && ours->AttachPacket(packet);
}

// The pointer is borrowed: no reference is added for the caller.
const AVPacket* AttachedPacket(IMediaSample* sample) {
    auto* ours = dynamic_cast<CMediaSample*>(sample);
    return ours ? ours->Packet() : nullptr;
}

bool DeliversToPacketTaker(const CBaseOutputPin& output) {
    auto* input = dynamic_cast<CBaseInputPin*>(output.GetConnected());
    return input && input->TakesAttachedPackets();
}

} // namespace tlx::dshow
