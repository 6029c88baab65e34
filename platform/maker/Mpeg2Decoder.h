// The MPEG-2 video decoder filter: an MPEG-2 video stream in (in pieces of any size, as a
// splitter or a file gives it), planar 4:2:0 frames out (YV12 or I420) at the size the input
// type announces, timed from the first sample's start at the stream's frame rate. Frames that end
// before the segment start are dropped, so that after a seek the first frame is the one asked for.
#pragma once

#include "platform/maker/CoderFilter.h"

namespace tlx::maker {

IUnknown* CreateMpeg2Decoder();

class Mpeg2Decoder final : public CoderFilter {
public:
    Mpeg2Decoder();
    HRESULT CheckInputType(const AM_MEDIA_TYPE* mtIn) override;
    HRESULT CheckTransform(const AM_MEDIA_TYPE* mtIn, const AM_MEDIA_TYPE* mtOut) override;
    HRESULT GetMediaType(int position, AM_MEDIA_TYPE* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) override;
    HRESULT Receive(IMediaSample* sample) override;

private:
    struct Codec;
};

// The picture size and frame time an MPEG video type announces; false when it gives no size.
bool MpegVideoSize(const AM_MEDIA_TYPE& mt, int* width, int* height, REFERENCE_TIME* frameTime);

} // namespace tlx::maker
