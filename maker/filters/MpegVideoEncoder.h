// The MPEG video encoder filter: uncompressed video in (YV12, I420, YUY2, UYVY, RGB24, RGB32, any
// size and rate), an MPEG-1 or MPEG-2 video elementary stream out, configured by the parameter
// record (VideoEncoderSettings.h). Frames are scaled to the record's size and placed on the
// record's frame grid by their timestamps (repeated or dropped as the rates differ). FFmpeg's
// mpeg1video and mpeg2video encoders do the coding.
#pragma once

#include "maker/filters/CoderFilter.h"
#include "maker/filters/MakerInterfaces.h"

namespace maker::filters {

IUnknown* CreateMpegVideoEncoder();

class MpegVideoEncoder final : public CoderFilter, public IMpegVideoEncoderConfig, public IMpegVideoEncoderVersion {
public:
    MpegVideoEncoder();

    HRESULT QueryInterface(REFIID riid, void** ppv) override { return CoderFilter::QueryInterface(riid, ppv); }
    ULONG AddRef() override { return CoderFilter::AddRef(); }
    ULONG Release() override { return CoderFilter::Release(); }

    HRESULT SetParameters(const BYTE* record) override;
    HRESULT GetParameters(BYTE* record) override;
    HRESULT GetVersion(int* version) override;

    HRESULT CheckInputType(const AM_MEDIA_TYPE* mtIn) override;
    HRESULT CheckTransform(const AM_MEDIA_TYPE* mtIn, const AM_MEDIA_TYPE* mtOut) override;
    HRESULT GetMediaType(int position, AM_MEDIA_TYPE* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) override;
    HRESULT Receive(IMediaSample* sample) override;
    // A decoder's frame is read where it lies.
    bool TakesAttachedFrames() const override { return true; }
    // The frame's picture area, which a decoder may spare work for.
    SIZE ScaledPictureSize() override;

private:
    ~MpegVideoEncoder() override;
    HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;

    struct Codec;
    BYTE m_record[kVideoRecordSize];
};

} // namespace maker::filters
