// The requantiser filter: an MPEG video stream in, the same stream at about the set percentage of
// its size out. 100 passes the bytes through as they come. Otherwise the stream is gathered in an
// unnamed temporary file and, at its end, MPEG-2 goes through the requantising program (which
// only coarsens the quantisers), anything it cannot take through a decode and new encode.
#pragma once

#include "maker/filters/CoderFilter.h"
#include "maker/filters/MakerInterfaces.h"

namespace maker::filters {

IUnknown* CreateRequantiser();

// The program that requantises MPEG-2 video (standard input to standard output).
extern const char* const kRequantProgram;

class Requantiser final : public CoderFilter, public IMpegRequantConfig {
public:
    Requantiser();

    HRESULT QueryInterface(REFIID riid, void** ppv) override { return CoderFilter::QueryInterface(riid, ppv); }
    ULONG AddRef() override { return CoderFilter::AddRef(); }
    ULONG Release() override { return CoderFilter::Release(); }
    HRESULT SetFactor(int percent) override;
    HRESULT GetFactor(int* percent) override;

    HRESULT CheckInputType(const AM_MEDIA_TYPE* mtIn) override;
    HRESULT CheckTransform(const AM_MEDIA_TYPE* mtIn, const AM_MEDIA_TYPE* mtOut) override;
    HRESULT GetMediaType(int position, AM_MEDIA_TYPE* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) override;
    HRESULT Receive(IMediaSample* sample) override;

private:
    HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;
    struct Gathered;
    std::atomic<int> m_percent{100};
};

} // namespace maker::filters
