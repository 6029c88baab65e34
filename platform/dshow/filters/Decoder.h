// Decoders on libavcodec. CDecoder feeds the compressed samples to the codec and hands each
// decoded frame to the derived class, which converts it into an output sample: CVideoDecoder
// through libswscale into YV12, I420, YUY2, RGB32, RGB24, RGB565 or RGB555 (offered in that
// order), CAudioDecoder through libswresample into 16-bit PCM. Samples before the segment start
// are decoded (a seek lands on the key frame before the position) and the frames they give are
// dropped, so the first frame delivered after a seek is the one asked for. The end of the stream
// drains the codec before it is passed on. A picture lasts until the next one starts (FrameTimer
// fills the gaps), so variable frame rate sources give pictures without holes.
#pragma once

#include "platform/dshow/MediaDecoder.h"
#include "platform/dshow/PictureScaler.h"
#include "platform/dshow/SoundResampler.h"
#include "platform/dshow/Transform.h"
#include "platform/dshow/filters/FrameTimer.h"

#include <atomic>

namespace tlx::dshow {

class CDecoder : public CTransformFilter {
public:
    // `fillGaps`: each frame lasts until the next one starts (pictures).
    CDecoder(const CLSID& clsid, bool fillGaps)
        : CTransformFilter(clsid), m_timer([this](AVFrame* frame, REFERENCE_TIME start,
                                                  REFERENCE_TIME end) { return DeliverFrame(frame, start, end); },
                                           fillGaps) {}

    HRESULT CheckInputType(const AM_MEDIA_TYPE* mtIn) override;
    HRESULT Transform(IMediaSample*, IMediaSample*) override { return E_UNEXPECTED; }
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT EndOfStream() override;
    bool DropsSamplesBeforeSegment() const override { return false; }
    bool TakesAttachedPackets() const override { return true; }
    void OnFlush() override { m_flushPending = true; }
    HRESULT Stop() override;

protected:
    ~CDecoder() override;
    virtual bool TakesMajorType(const GUID& major) const = 0;
    // Converts a decoded frame (times in 100-ns units, relative to the segment start) and delivers it.
    virtual HRESULT DeliverFrame(AVFrame* frame, REFERENCE_TIME start, REFERENCE_TIME end) = 0;
    // The length of a frame when the stream does not say.
    virtual REFERENCE_TIME FrameLength(const AVFrame* frame) const = 0;
    HRESULT DeliverSample(IMediaSample* out, REFERENCE_TIME start, REFERENCE_TIME end);

private:
    HRESULT OpenCodec();
    void CloseCodec();
    HRESULT Decode(AVPacket* packet);

    MediaDecoder m_decoder;
    FramePtr m_frame;
    std::atomic<bool> m_flushPending{false};
    bool m_drained = false;
    FrameTimer m_timer;
};

class CVideoDecoder final : public CDecoder {
public:
    CVideoDecoder();
    HRESULT CheckTransform(const AM_MEDIA_TYPE* mtIn, const AM_MEDIA_TYPE* mtOut) override;
    HRESULT GetMediaType(int position, AM_MEDIA_TYPE* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) override;

protected:
    bool TakesMajorType(const GUID& major) const override { return major == MEDIATYPE_Video; }
    HRESULT DeliverFrame(AVFrame* frame, REFERENCE_TIME start, REFERENCE_TIME end) override;
    REFERENCE_TIME FrameLength(const AVFrame* frame) const override;

private:
    PictureScaler m_scaler;
};

class CAudioDecoder final : public CDecoder {
public:
    CAudioDecoder();
    HRESULT CheckTransform(const AM_MEDIA_TYPE* mtIn, const AM_MEDIA_TYPE* mtOut) override;
    HRESULT GetMediaType(int position, AM_MEDIA_TYPE* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) override;

protected:
    bool TakesMajorType(const GUID& major) const override { return major == MEDIATYPE_Audio; }
    HRESULT DeliverFrame(AVFrame* frame, REFERENCE_TIME start, REFERENCE_TIME end) override;
    REFERENCE_TIME FrameLength(const AVFrame* frame) const override;

private:
    int OutputChannels() const;
    int OutputRate() const;
    SoundResampler m_resampler;
};

// The video output types for a picture size, in the order offered; used by the colour-space
// converter as well.
struct VideoOutputFormat {
    const GUID* subtype;
    int pixelFormat; // AVPixelFormat
    WORD bitCount;
    DWORD compression;
};
extern const VideoOutputFormat kVideoOutputFormats[7];
const VideoOutputFormat* VideoOutputFormatOf(const GUID& subtype);
// The bytes of one picture of the format.
long ImageBytes(const VideoOutputFormat& format, int width, int height);
// A VIDEOINFOHEADER type of the format with a bottom-up picture for RGB; false when out of memory.
bool MakeVideoType(const VideoOutputFormat& format, int width, int height, REFERENCE_TIME frameLength,
                   AM_MEDIA_TYPE* mt);
// Converts a picture into a buffer of its size laid out as `format` describes.
bool ConvertPicture(PictureScaler& scaler, const PictureScaler::Picture& picture, const VideoOutputFormat& format,
                    BYTE* dest, long destSize);

// Asks the allocator for buffers of one output picture each, at least two.
HRESULT AskPictureBuffers(IMemAllocator* alloc, const ALLOCATOR_PROPERTIES& props, long sampleSize);
// The pixel format of a buffer laid out as an uncompressed video type says, and its planes.
bool PlanesOf(const AM_MEDIA_TYPE& mt, const BYTE* data, const uint8_t* planes[4], int strides[4], int* format);
bool PlanesOf(const GUID& subtype, const BITMAPINFOHEADER& bih, const BYTE* data, const uint8_t* planes[4],
              int strides[4], int* format);

IUnknown* CreateVideoDecoder();
IUnknown* CreateColourConverter();
// The picture turner (PictureTurn.h).
IUnknown* CreatePictureTurner();
IUnknown* CreateInfiniteTee();
IUnknown* CreateAudioDecoder();

} // namespace tlx::dshow
