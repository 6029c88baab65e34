// The splitter: reads a container through libavformat over the upstream IAsyncReader and
// delivers each audio and video stream (and, where asked, each DVD subpicture stream) on an
// output pin of its own. One demultiplexing thread
// runs from Pause to Stop and fills the pins' bounded queues. Every output pin answers
// IMediaSeeking; the first connected one carries a seek out for the whole filter (the graph asks
// each seekable pin in turn), the others accept it. Times are in 100-ns units, relative to the
// file's start and then to the segment start.
#pragma once

#include "platform/dshow/MediaReader.h"
#include "platform/dshow/MediaTimeSeeking.h"
#include "platform/dshow/PictureShapeSource.h"
#include "platform/dshow/QueuedOutputPin.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace tlx::dshow {

class CSplitter;

class CSplitterInputPin final : public CBasePin {
public:
    explicit CSplitterInputPin(CSplitter* splitter);
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* pmt) override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    void BreakConnect() override;

private:
    CSplitter* m_splitter;
};

class CSplitterOutputPin final : public CQueuedOutputPin, public CMediaTimeSeeking, public IPictureShapeSource {
public:
    CSplitterOutputPin(CSplitter* splitter, const std::u16string& name, int stream, const AM_MEDIA_TYPE& mt,
                       const PictureShape& shape);
    ~CSplitterOutputPin() override;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return m_filter->AddRef(); }
    ULONG Release() override { return m_filter->Release(); }
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* pmt) override;
    HRESULT GetMediaType(int position, AM_MEDIA_TYPE* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) override;

    HRESULT GetCapabilities(DWORD* pCapabilities) override;
    HRESULT GetDuration(LONGLONG* pDuration) override;
    HRESULT GetStopPosition(LONGLONG* pStop) override;
    HRESULT GetCurrentPosition(LONGLONG* pCurrent) override;
    HRESULT SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop, DWORD dwStopFlags) override;
    HRESULT GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) override;
    HRESULT GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) override;
    HRESULT SetRate(double dRate) override;

    HRESULT GetPictureShape(PictureShape* shape) override;

    int Stream() const { return m_stream; }
    bool discontinuity = true; // the next sample follows a seek or the start

private:
    CSplitter* m_splitter;
    int m_stream;
    AM_MEDIA_TYPE m_type{};
    PictureShape m_shape; // of a video stream; not Known() for the others
};

class CSplitter : public CBaseFilter {
public:
    // `accepted`: the input subtypes this class takes (MEDIATYPE_Stream); empty takes any.
    // Without an input the filter is a source that opens the reader itself.
    // The MPEG-2 splitter also gives each DVD subpicture stream an output pin.
    CSplitter(const CLSID& clsid, std::vector<GUID> accepted, bool hasInput = true);

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    HRESULT Stop() override;
    HRESULT Pause() override;

    bool Accepts(const AM_MEDIA_TYPE& mt) const;
    // Opens the container over the reader and makes the output pins; a failure refuses the connection.
    HRESULT OpenReader(IAsyncReader* reader);
    void CloseReader();

    // Seeking, shared by the output pins.
    REFERENCE_TIME Duration() const { return m_duration; }
    REFERENCE_TIME SegmentStartTime() const { return m_seekStart; }
    REFERENCE_TIME SegmentStopTime() const { return m_seekStop; }
    REFERENCE_TIME CurrentPosition() const { return m_position; }
    bool IsMasterPin(const CSplitterOutputPin* pin);
    HRESULT Seek(REFERENCE_TIME start, REFERENCE_TIME stop);

protected:
    ~CSplitter() override;

private:
    void StartThread();
    void StopThread();
    void ThreadProc();
    void SeekBefore(REFERENCE_TIME position);
    REFERENCE_TIME FirstKeyTimeOf(int stream);
    bool DeliverPacket(CSplitterOutputPin* pin, const AVPacket* pkt);

    std::vector<GUID> m_accepted;
    bool m_hasInput;
    bool m_subpictures; // DVD subpicture streams get pins
    CSplitterInputPin m_input;
    std::vector<CSplitterOutputPin*> m_outputs;
    std::vector<CSplitterOutputPin*> m_retired; // pins of an earlier connection: callers may still hold them
    MediaReader m_file;                         // over the upstream reader while connected
    REFERENCE_TIME m_duration = 0;
    std::atomic<REFERENCE_TIME> m_seekStart{0}, m_seekStop{0}, m_position{0};
    bool m_seekPending = true;
    std::thread m_thread;
    std::atomic<bool> m_stopThread{false};
};

// Factories for the class table: each class takes the input subtypes its registration names.
IUnknown* CreateMpeg2Splitter();
IUnknown* CreateMpeg2Demultiplexer();
IUnknown* CreateMpeg1Splitter();
IUnknown* CreateAviSplitter();
IUnknown* CreateWaveParser();
IUnknown* CreateAc3Splitter();
IUnknown* CreateDvSplitter();
IUnknown* CreateRealMediaSplitter();
IUnknown* CreateMediaSplitter();
// The Windows Media readers: sources that load a file (IFileSourceFilter) and split it.
IUnknown* CreateAsfReader();
IUnknown* CreateOldWindowsMediaSource();

} // namespace tlx::dshow
