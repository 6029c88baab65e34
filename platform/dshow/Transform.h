// Transform filters: one input and one output pin. CTransformFilter copies each sample into a
// buffer of its own output allocator through Transform; CTransInPlaceFilter changes the sample
// where it is and passes it on. Both pass flushes, segments and the end of stream downstream,
// and drop samples that end before the segment start, so that after a seek the first sample
// delivered is the one asked for.
#pragma once

#include "platform/dshow/BaseFilter.h"

namespace tlx::dshow {

class CTransformFilter;

class CTransformInputPin final : public CBaseInputPin {
public:
    CTransformInputPin(CTransformFilter* filter);
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* pmt) override;
    HRESULT Receive(IMediaSample* pSample) override;
    HRESULT EndOfStream() override;
    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;
    HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;
    bool TakesAttachedFrames() const override;
    bool TakesAttachedPackets() const override;
    SIZE ScaledPictureSize() const override;

private:
    CTransformFilter* m_transform;
};

class CTransformOutputPin final : public CBaseOutputPin {
public:
    CTransformOutputPin(CTransformFilter* filter);
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* pmt) override;
    HRESULT GetMediaType(int position, AM_MEDIA_TYPE* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) override;

private:
    CTransformFilter* m_transform;
};

class CTransformFilter : public CBaseFilter {
public:
    explicit CTransformFilter(const CLSID& clsid);

    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int n) override;

    virtual HRESULT CheckInputType(const AM_MEDIA_TYPE* mtIn) = 0;
    virtual HRESULT CheckTransform(const AM_MEDIA_TYPE* mtIn, const AM_MEDIA_TYPE* mtOut) = 0;
    // The output types offered for the connected input type; S_FALSE past the last.
    virtual HRESULT GetMediaType(int position, AM_MEDIA_TYPE* pmt) = 0;
    virtual HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) = 0;
    virtual HRESULT Transform(IMediaSample* in, IMediaSample* out) = 0;
    // Called on the streaming thread for every sample that is not dropped.
    virtual HRESULT Receive(IMediaSample* sample);
    // Decoders need the samples before the segment start (the key frame a seek landed on) and
    // drop what they decode from them instead: they answer false.
    virtual bool DropsSamplesBeforeSegment() const { return true; }
    // The end of the stream reached the input; a filter holding data back delivers it first.
    virtual HRESULT EndOfStream() { return m_output.DeliverEndOfStream(); }
    // A flush reached the input: a filter holding data back drops it.
    virtual void OnFlush() {}
    // Whether Receive reads a picture from the frame attached to a sample (SampleFrame.h).
    virtual bool TakesAttachedFrames() const { return false; }
    // Whether Receive reads demuxed bytes from the packet attached to a sample (SamplePacket.h).
    virtual bool TakesAttachedPackets() const { return false; }
    // The size Receive scales the pictures to (CBaseInputPin::ScaledPictureSize).
    virtual SIZE ScaledPictureSize() { return {0, 0}; }
    // Interfaces the output pin answers beyond IPin (a compressor's format choice).
    virtual HRESULT QueryOutputInterface(REFIID, void** ppv) {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }

    CTransformInputPin& Input() { return m_input; }
    CTransformOutputPin& Output() { return m_output; }

protected:
    CTransformInputPin m_input;
    CTransformOutputPin m_output;
};

// Same type in and out; the sample is passed on as it is after Transform changed it.
class CTransInPlaceFilter : public CTransformFilter {
public:
    explicit CTransInPlaceFilter(const CLSID& clsid) : CTransformFilter(clsid) {}
    HRESULT CheckTransform(const AM_MEDIA_TYPE* mtIn, const AM_MEDIA_TYPE* mtOut) override;
    HRESULT GetMediaType(int position, AM_MEDIA_TYPE* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) override;
    HRESULT Transform(IMediaSample*, IMediaSample*) override { return E_UNEXPECTED; }
    virtual HRESULT Transform(IMediaSample* sample) = 0;
    HRESULT Receive(IMediaSample* sample) override;
    // A sample carrying a packet reads as the packet's bytes and is passed on as it came: such a
    // filter takes packets when what follows it does.
    bool TakesAttachedPackets() const override;
};

} // namespace tlx::dshow
