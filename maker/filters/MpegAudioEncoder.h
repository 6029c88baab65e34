// The MPEG audio encoder filter: 8- or 16-bit PCM of any rate and channel count in, an MPEG-1
// layer II elementary stream out (FFmpeg's mp2 encoder), stereo (mono stays mono; more channels
// are mixed down) at the rate set through its interface. With internal resampling off, a source
// rate that layer II can carry is kept and only other rates are converted.
#pragma once

#include "maker/filters/CoderFilter.h"
#include "maker/filters/MakerInterfaces.h"

namespace maker::filters {

IUnknown* CreateMpegAudioEncoder();

class MpegAudioEncoder final : public CoderFilter, public IMpegAudioEncoderConfig {
public:
    MpegAudioEncoder();

    HRESULT QueryInterface(REFIID riid, void** ppv) override { return CoderFilter::QueryInterface(riid, ppv); }
    ULONG AddRef() override { return CoderFilter::AddRef(); }
    ULONG Release() override { return CoderFilter::Release(); }

    HRESULT GetOutputSampleRate(int* hz) override;
    HRESULT SetOutputSampleRate(int hz) override;
    HRESULT SetBitrate(int bitsPerSecond) override;
    HRESULT GetVersion(int* version) override;
    HRESULT SetInternalResampling(int on) override;

    HRESULT CheckInputType(const AM_MEDIA_TYPE* mtIn) override;
    HRESULT CheckTransform(const AM_MEDIA_TYPE* mtIn, const AM_MEDIA_TYPE* mtOut) override;
    HRESULT GetMediaType(int position, AM_MEDIA_TYPE* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) override;
    HRESULT Receive(IMediaSample* sample) override;

private:
    ~MpegAudioEncoder() override;
    HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;

    struct Codec;
    int m_rate = 44100;
    int m_bitrate = 224000;
    bool m_resample = true;
};

} // namespace maker::filters
