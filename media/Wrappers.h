// The wrapper classes of the interfaces the system drives, each named after its interface with a
// lower-case i. Operations return bool (or a neutral value) by the layer's call convention.
#pragma once

#include "foundation/xArray.h"
#include "foundation/xNotifyMap.h"
#include "platform/mfc/CString.h"
#include "media/DSIntWrapper.h"
#include "media/xMediaType.h"
#include "media/xWaveFormatEx.h"

#include <mutex>
#include <string>

struct IAMVfwCompressDialogs : IUnknown {
    STDMETHOD(ShowDialog)(int iDialog, HWND hwnd) = 0;
    STDMETHOD(GetState)(LPVOID pState, int* pcbState) = 0;
    STDMETHOD(SetState)(LPVOID pState, int cbState) = 0;
    STDMETHOD(SendDriverMessage)(int uMsg, long dw1, long dw2) = 0;
};
DEFINE_GUID(IID_IAMVfwCompressDialogs, 0xD8D715A3, 0x6E5E, 0x11D0, 0xB3, 0xF0, 0x00, 0xAA, 0x00, 0x37, 0x61, 0xC5);

namespace DirectShow {

class xMediaType;
class iBaseFilter;
class iGraphBuilder;
class xBaseFilter;
struct DvdTitleSource;

typedef xNotifyMap<int, int, xWaveFormatEx, xWaveFormatEx&> xAudioFormats;

class iPin : public Wrapper<IPin, IID_IPin> {
public:
    using Wrapper::Wrapper;
    bool ConnectionMediaType(AM_MEDIA_TYPE* type);
    // PINDIR_INPUT 0 or PINDIR_OUTPUT 1; -1 without an interface.
    int QueryDirection();
    // The pin's filter, borrowed.
    iBaseFilter GetFilter();
    bool EnumMediaTypes(xArray<xMediaType>& types);
    // The first listed type; with skipNull the first whose subtype is set (else the first).
    xMediaType GetMediaType(bool skipNull);
};

class iBaseFilter : public Wrapper<IBaseFilter, IID_IBaseFilter> {
public:
    using Wrapper::Wrapper;
    iPin GetPin(PIN_DIRECTION direction, int n);
    iPin GetInputPin(int n) { return GetPin(PINDIR_INPUT, n); }
    iPin GetOutputPin(int n) { return GetPin(PINDIR_OUTPUT, n); }
    // The graph the filter belongs to, borrowed.
    iGraphBuilder GetGraph();
    std::string GetName();
    std::string QueryVendorInfo();
    bool RemoveFromGraph(bool release);
    // The first output pin that lists a type of the major type goes into `pin`.
    bool FindOutputPin(iPin& pin, const GUID& majorType);
};

// Building graphs: filters added, found and connected, and the source sections of a file or a
// DVD title with one video and one audio output pin for the caller to connect further. Each step
// reports to the log sink as a "media" line (GraphBuilderLog.h).
class iGraphBuilder : public Wrapper<IGraphBuilder, IID_IGraphBuilder> {
public:
    using Wrapper::Wrapper;
    bool Render(IPin* output);
    // A name without a folder goes into the debug folder; false when no graph is held or the
    // file cannot be written.
    bool SaveGraphFile(const std::u16string& name);

    // A name longer than a filter name may be keeps its last characters (a path keeps its file).
    bool AddFilter(IBaseFilter* filter, const char* name);
    // The source filter the graph chooses for the file, named `name` (null: the file); empty on failure.
    iBaseFilter AddSourceFilter(const char* file, const char* name);
    bool RenderFile(const char* path);
    // The first filter answering the interface, borrowed (the graph keeps it); null when none.
    IBaseFilter* FindFilterByInterface(REFIID iid);
    // Intelligent connection, logged.
    bool Connect(IPin* out, IPin* in);
    bool ConnectFilters(IBaseFilter* up, IBaseFilter* down, int outIndex, int inIndex);
    bool ConnectPinToFilter(IPin* out, IBaseFilter* down);
    bool ConnectFilterToPin(IBaseFilter* up, IPin* in);
    bool ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* type);
    // Appends each filter's name (and whether it can tell its position); a text past 480
    // characters is cut there and ends in " [...] ".
    void DescribeFilters(CString& text);
    // Connects the first registered splitter taking `type` behind upstream's first output pin;
    // candidates that cannot be made or connected are skipped and removed from the graph.
    bool AutoAddSplitter(xMediaType* type, iBaseFilter* upstream, xBaseFilter* splitter, bool rejectVendors);
    // The source section of a file; true when videoOut or audioOut was assigned.
    bool AddSourceFile(const char* path, iBaseFilter* sourceOut, iPin* videoOut, iPin* audioOut);
    // The source section of a DVD title: the multiple-file source configured for the title, the
    // MPEG-2 splitter behind it and the MPEG-2 decoder waiting unconnected. False only when the
    // source cannot be added; pins not found stay empty.
    bool AddDvdSource(const char* name, iPin* videoOut, iPin* audioOut, const DvdTitleSource* source,
                      const char* subpictureFolder);
};

class iMediaSeeking : public Wrapper<IMediaSeeking, IID_IMediaSeeking> {
public:
    using Wrapper::Wrapper;
    DWORD GetCapabilities();
    LONGLONG GetCurrentPosition();
    LONGLONG GetDuration();
    double GetPositionRatio();
    bool SeekToRatio(double fraction);
    bool SetPositions(LONGLONG current, DWORD flags);
    void GetTimeFormats(bool* none, bool* frame, bool* sample, bool* field, bool* byte, bool* mediaTime);
};

class iMediaControl : public Wrapper<IMediaControl, IID_IMediaControl> {
public:
    using Wrapper::Wrapper;
    bool Run();
    bool Stop();
    // 0 stopped, 1 paused, 2 running; -1 without an interface or when the graph cannot say.
    long GetState(long timeout);
};

class iMediaFilter : public Wrapper<IMediaFilter, IID_IMediaFilter> {
public:
    using Wrapper::Wrapper;
    bool SetSyncSource(IReferenceClock* clock);
};

class iBasicAudio : public Wrapper<IBasicAudio, IID_IBasicAudio> {
public:
    using Wrapper::Wrapper;
    long get_Volume();
    bool put_Volume(long volume);
};

class iBasicVideo2 : public Wrapper<IBasicVideo2, IID_IBasicVideo2> {
public:
    using Wrapper::Wrapper;
    SIZE GetVideoSize();
    bool SetDestinationPosition(const RECT* rect);
};

class iVideoWindow : public Wrapper<IVideoWindow, IID_IVideoWindow> {
public:
    using Wrapper::Wrapper;
    bool put_Visible(long visible);
    bool put_WindowStyle(long style);
    bool put_Owner(HWND owner);
    bool put_MessageDrain(HWND drain);
    bool put_FullScreenMode(bool full);
    bool SetWindowPosition(const RECT* rect);
};

class iMediaEventEx : public Wrapper<IMediaEventEx, IID_IMediaEventEx> {
public:
    using Wrapper::Wrapper;
    bool Release() override;
    // Takes the next event; its parameters stay valid (they may be pointers) until the caller
    // hands them to FreeEventParams.
    bool GetEvent(long* code, LONG_PTR* param1, LONG_PTR* param2, long timeout);
    void FreeEventParams(long code, LONG_PTR param1, LONG_PTR param2);

private:
    std::recursive_mutex m_lock;
};

class iFileSourceFilter : public Wrapper<IFileSourceFilter, IID_IFileSourceFilter> {
public:
    using Wrapper::Wrapper;
    bool GetCurFile(xMediaType* type);
};

class iFileSinkFilter : public Wrapper<IFileSinkFilter, IID_IFileSinkFilter> {
public:
    using Wrapper::Wrapper;
};

// Bytes owned by the caller of iSampleGrabber::GetCurrentBuffer.
struct xOwnedBuffer {
    bool owns = false;
    DWORD size = 0;
    BYTE* bytes = nullptr;
    xOwnedBuffer() = default;
    xOwnedBuffer(const xOwnedBuffer&) = delete;
    xOwnedBuffer& operator=(const xOwnedBuffer&) = delete;
    ~xOwnedBuffer() { Free(); }
    void Free();
};

class iSampleGrabber : public Wrapper<ISampleGrabber, IID_ISampleGrabber> {
public:
    using Wrapper::Wrapper;
    bool SetCallback(ISampleGrabberCB* callback, int which);
    bool SetMediaType(const AM_MEDIA_TYPE* type);
    bool GetConnectedMediaType(AM_MEDIA_TYPE* type);
    // The buffered sample, sized by a first query; false when either call fails (a sample that
    // grew between the two calls does not fit and is refused, never written past the end).
    bool GetCurrentBuffer(xOwnedBuffer& buffer);
};

class iAMStreamConfig : public Wrapper<IAMStreamConfig, IID_IAMStreamConfig> {
public:
    using Wrapper::Wrapper;
    // Both outputs are 0 first and stay 0 when the call fails.
    void GetNumberOfCapabilities(int* count, int* size);
    bool GetFormat(xMediaType& type);
    bool SetFormat(int index);
    // The audio capabilities keyed by index; only WAVEFORMATEX blocks of 18 bytes or more count.
    bool GetAudioFormats(xAudioFormats& formats, bool clear);
};

class iConfigAviMux : public Wrapper<IConfigAviMux, IID_IConfigAviMux> {
public:
    using Wrapper::Wrapper;
    bool SetOutputCompatibilityIndex(BOOL old);
};

class iConfigInterleaving : public Wrapper<IConfigInterleaving, IID_IConfigInterleaving> {
public:
    using Wrapper::Wrapper;
    bool put_Mode(InterleavingMode mode);
};

class iAMVfwCompressDialogs : public Wrapper<IAMVfwCompressDialogs, IID_IAMVfwCompressDialogs> {
public:
    using Wrapper::Wrapper;
};

} // namespace DirectShow
