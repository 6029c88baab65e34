// The MPEG-2 video decoder filter: an MPEG-2 video stream in (in pieces of any size, as a
// splitter or a file gives it), planar 4:2:0 frames out (YV12 or I420) at the size the input
// type announces, in showing order. Each picture takes the time of the sample it started in;
// pictures without one follow the picture before at the stream's frame rate (a stream without any
// time starts at its first sample's). Samples before the segment start are decoded, since a seek
// lands on the key picture before the position, and the pictures that end before it are dropped,
// so that after a seek the first picture delivered is the one showing at the position. A flush
// starts the codec anew.
#pragma once

#include "maker/filters/CoderFilter.h"

#include <atomic>

namespace maker::filters {

IUnknown* CreateMpeg2Decoder();

class Mpeg2Decoder final : public CoderFilter {
public:
    Mpeg2Decoder();
    HRESULT CheckInputType(const AM_MEDIA_TYPE* mtIn) override;
    HRESULT CheckTransform(const AM_MEDIA_TYPE* mtIn, const AM_MEDIA_TYPE* mtOut) override;
    HRESULT GetMediaType(int position, AM_MEDIA_TYPE* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) override;
    HRESULT Receive(IMediaSample* sample) override;
    bool DropsSamplesBeforeSegment() const override { return false; }
    void OnFlush() override;

private:
    struct Codec;
    std::atomic<bool> m_flushed{false};
};

// The picture size and frame time an MPEG video type announces; false when it gives no size.
bool MpegVideoSize(const AM_MEDIA_TYPE& mt, int* width, int* height, REFERENCE_TIME* frameTime);

} // namespace maker::filters
