// The interfaces of the media layer, with the platform's method names and order.
#pragma once

#include "platform/com/Moniker.h"
#include "platform/com/PropertyBag.h"
#include "platform/win32/Locale.h"
#include "platform/dshow/DShowTypes.h"
#include "platform/dshow/Errors.h"
#include "platform/dshow/Uuids.h"

// Declares the contracts through which filters, pins, the graph and the program talk; the methods
// are pure virtual, so their order fixes the vtable slots. The graph holds filters, and their pins
// agree on a media type before data moves. Samples come from an IMemAllocator and are pushed
// downstream through IMemInputPin::Receive, or are pulled from a source through IAsyncReader. The
// program steers the graph with IMediaControl and IMediaSeeking, while filters report through
// IMediaEventSink and the program reads those reports through IMediaEvent. Interface pointers
// handed out through parameters follow COM counting, so the receiver releases them.
struct IEnumPins;
struct IEnumMediaTypes;
struct IEnumFilters;
struct IMemAllocator;
struct IReferenceClock;
struct ITypeInfo;
struct DISPPARAMS;
struct EXCEPINFO;
typedef long DISPID;

// Automation entry points: kept for the method order; the layer answers them with E_NOTIMPL.
struct IDispatch : IUnknown {
    STDMETHOD(GetTypeInfoCount)(UINT* pctinfo) = 0;
    STDMETHOD(GetTypeInfo)(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) = 0;
    STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) = 0;
    STDMETHOD(Invoke)
    (DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams, VARIANT* pVarResult,
     EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;
};

// REFERENCE_TIME counts units of 100 ns, so one second is 10,000,000.
struct IReferenceClock : IUnknown {
    STDMETHOD(GetTime)(REFERENCE_TIME* pTime) = 0;
    // One-shot: the event is due when the clock reaches baseTime + streamTime. With a base of
    // 50,000,000 and a stream time of 10,000,000 that is a clock reading of 60,000,000.
    STDMETHOD(AdviseTime)
    (REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, HEVENT hEvent, DWORD_PTR* pdwAdviseCookie) = 0;
    // Uses a semaphore where AdviseTime uses an event, so ticks that pass before the waiter wakes
    // are counted instead of merging into one. It goes on until Unadvise gets the cookie.
    STDMETHOD(AdvisePeriodic)
    (REFERENCE_TIME startTime, REFERENCE_TIME periodTime, HSEMAPHORE hSemaphore, DWORD_PTR* pdwAdviseCookie) = 0;
    STDMETHOD(Unadvise)(DWORD_PTR dwAdviseCookie) = 0;
};

struct IMediaFilter : IPersist {
    STDMETHOD(Stop)() = 0;
    // May return S_FALSE while the change is still under way, for instance until a renderer has
    // its first sample; GetState then waits for the end of it.
    STDMETHOD(Pause)() = 0;
    // tStart is the clock reading at which stream time is zero. With tStart 80,000,000, a sample
    // stamped 5,000,000 is due at 85,000,000.
    STDMETHOD(Run)(REFERENCE_TIME tStart) = 0;
    STDMETHOD(GetState)(DWORD dwMilliSecsTimeout, FILTER_STATE* State) = 0;
    // A null clock is a valid choice: samples are then handled as fast as they arrive, not at
    // their time stamps.
    STDMETHOD(SetSyncSource)(IReferenceClock* pClock) = 0;
    STDMETHOD(GetSyncSource)(IReferenceClock** pClock) = 0;
};

struct IBaseFilter : IMediaFilter {
    STDMETHOD(EnumPins)(IEnumPins** ppEnum) = 0;
    // Takes the identifier that IPin::QueryId gives, so a saved graph can find its pins again. The
    // word struct lets the signature name IPin although its definition comes further down.
    STDMETHOD(FindPin)(LPCWSTR Id, struct IPin** ppPin) = 0;
    // The structure carries a counted pointer to the graph, which the caller must release even if
    // it wanted only the name.
    STDMETHOD(QueryFilterInfo)(FILTER_INFO* pInfo) = 0;
    // A null pGraph tells the filter that it is leaving. The filter keeps the graph pointer
    // without counting it, because the graph already holds its filters and a second count would
    // make a cycle that never frees.
    STDMETHOD(JoinFilterGraph)(IFilterGraph* pGraph, LPCWSTR pName) = 0;
    STDMETHOD(QueryVendorInfo)(LPWSTR* pVendorInfo) = 0;
};

struct IPin : IUnknown {
    // Called on the output pin, which settles the type and then calls ReceiveConnection on the
    // input pin. pmt may be null or partly filled, with GUID_NULL leaving a field open.
    STDMETHOD(Connect)(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) = 0;
    STDMETHOD(ReceiveConnection)(IPin* pConnector, const AM_MEDIA_TYPE* pmt) = 0;
    // Breaks one side only, so a full disconnection needs the call on both pins.
    STDMETHOD(Disconnect)() = 0;
    STDMETHOD(ConnectedTo)(IPin** pPin) = 0;
    // Fills the caller's structure with a copy whose format block is allocated; the caller frees
    // that block, not the structure.
    STDMETHOD(ConnectionMediaType)(AM_MEDIA_TYPE* pmt) = 0;
    // PIN_INFO holds a counted pointer to the owning filter, to be released by the caller.
    STDMETHOD(QueryPinInfo)(PIN_INFO* pInfo) = 0;
    STDMETHOD(QueryDirection)(PIN_DIRECTION* pPinDir) = 0;
    STDMETHOD(QueryId)(LPWSTR* Id) = 0;
    // A refusal is S_FALSE, which SUCCEEDED lets through; compare the result with S_OK.
    STDMETHOD(QueryAccept)(const AM_MEDIA_TYPE* pmt) = 0;
    STDMETHOD(EnumMediaTypes)(IEnumMediaTypes** ppEnum) = 0;
    STDMETHOD(QueryInternalConnections)(IPin** apPin, ULONG* nPin) = 0;
    // Must stay in order with the samples: it says that no more follow, so it may not overtake one
    // still queued.
    STDMETHOD(EndOfStream)() = 0;
    // Makes the downstream side drop queued data and return from blocked calls, and refuse samples
    // until EndFlush. A seek relies on this pair to free a streaming thread held in Receive.
    STDMETHOD(BeginFlush)() = 0;
    STDMETHOD(EndFlush)() = 0;
    STDMETHOD(NewSegment)(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) = 0;
};

struct IEnumPins : IUnknown {
    // Each pin returned is counted for the caller. S_FALSE means fewer than cPins were left, and
    // pcFetched may be null only when cPins is 1.
    STDMETHOD(Next)(ULONG cPins, IPin** ppPins, ULONG* pcFetched) = 0;
    STDMETHOD(Skip)(ULONG cPins) = 0;
    STDMETHOD(Reset)() = 0;
    STDMETHOD(Clone)(IEnumPins** ppEnum) = 0;
};

struct IEnumMediaTypes : IUnknown {
    // Each entry is a separately allocated structure with its own format block; the caller frees
    // both.
    STDMETHOD(Next)(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes, ULONG* pcFetched) = 0;
    STDMETHOD(Skip)(ULONG cMediaTypes) = 0;
    STDMETHOD(Reset)() = 0;
    STDMETHOD(Clone)(IEnumMediaTypes** ppEnum) = 0;
};

struct IEnumFilters : IUnknown {
    STDMETHOD(Next)(ULONG cFilters, IBaseFilter** ppFilter, ULONG* pcFetched) = 0;
    STDMETHOD(Skip)(ULONG cFilters) = 0;
    STDMETHOD(Reset)() = 0;
    STDMETHOD(Clone)(IEnumFilters** ppEnum) = 0;
};

struct IFilterGraph : IUnknown {
    STDMETHOD(AddFilter)(IBaseFilter* pFilter, LPCWSTR pName) = 0;
    STDMETHOD(RemoveFilter)(IBaseFilter* pFilter) = 0;
    STDMETHOD(EnumFilters)(IEnumFilters** ppEnum) = 0;
    STDMETHOD(FindFilterByName)(LPCWSTR pName, IBaseFilter** ppFilter) = 0;
    // Joins exactly these two pins, with no filter put between them; IGraphBuilder::Connect may
    // add some.
    STDMETHOD(ConnectDirect)(IPin* ppinOut, IPin* ppinIn, const AM_MEDIA_TYPE* pmt) = 0;
    STDMETHOD(Reconnect)(IPin* ppin) = 0;
    STDMETHOD(Disconnect)(IPin* ppin) = 0;
    STDMETHOD(SetDefaultSyncSource)() = 0;
};

struct IGraphBuilder : IFilterGraph {
    // Tries a direct connection first, then looks for intermediate filters, so the graph can hold
    // more filters after the call than before.
    STDMETHOD(Connect)(IPin* ppinOut, IPin* ppinIn) = 0;
    STDMETHOD(Render)(IPin* ppinOut) = 0;
    STDMETHOD(RenderFile)(LPCWSTR lpcwstrFile, LPCWSTR lpcwstrPlayList) = 0;
    STDMETHOD(AddSourceFilter)(LPCWSTR lpcwstrFileName, LPCWSTR lpcwstrFilterName, IBaseFilter** ppFilter) = 0;
    STDMETHOD(SetLogFile)(DWORD_PTR hFile) = 0;
    STDMETHOD(Abort)() = 0;
    // S_OK means go on and S_FALSE means stop, so a plain SUCCEEDED test would miss the stop that
    // Abort asks for.
    STDMETHOD(ShouldOperationContinue)() = 0;
};

// Controls the whole graph, while the methods of the same name in IMediaFilter act on one filter.
// Run takes no start time here because the graph works it out for its filters.
struct IMediaControl : IDispatch {
    STDMETHOD(Run)() = 0;
    STDMETHOD(Pause)() = 0;
    STDMETHOD(Stop)() = 0;
    // The timeout is in milliseconds, not in REFERENCE_TIME units. A success code other than S_OK
    // can mean that the change is not finished.
    STDMETHOD(GetState)(LONG msTimeout, OAFilterState* pfs) = 0;
    STDMETHOD(RenderFile)(BSTR strFilename) = 0;
    STDMETHOD(AddSourceFilter)(BSTR strFilename, IDispatch** ppUnk) = 0;
    STDMETHOD(get_FilterCollection)(IDispatch** ppUnk) = 0;
    STDMETHOD(get_RegFilterCollection)(IDispatch** ppUnk) = 0;
    // Passes through pause before stopping, so that after a seek in a stopped graph the new frame
    // still reaches the screen.
    STDMETHOD(StopWhenReady)() = 0;
};

struct IMediaEvent : IDispatch {
    // The handle stays the property of the graph: wait on it, but do not close it.
    STDMETHOD(GetEventHandle)(OAEVENT* hEvent) = 0;
    // Each event taken here needs a matching FreeEventParams with the same three values, since the
    // parameters may carry a string or an interface reference.
    STDMETHOD(GetEvent)(long* lEventCode, LONG_PTR* lParam1, LONG_PTR* lParam2, long msTimeout) = 0;
    STDMETHOD(WaitForCompletion)(long msTimeout, long* pEvCode) = 0;
    STDMETHOD(CancelDefaultHandling)(long lEvCode) = 0;
    STDMETHOD(RestoreDefaultHandling)(long lEvCode) = 0;
    STDMETHOD(FreeEventParams)(long lEvCode, LONG_PTR lParam1, LONG_PTR lParam2) = 0;
};

struct IMediaEventEx : IMediaEvent {
    // The message only says that events are waiting, and several may stand behind one message. The
    // window should call GetEvent with a zero timeout until it fails; a null hwnd ends the
    // messages.
    STDMETHOD(SetNotifyWindow)(OAHWND hwnd, long lMsg, LONG_PTR lInstanceData) = 0;
    STDMETHOD(SetNotifyFlags)(long lNoNotifyFlags) = 0;
    STDMETHOD(GetNotifyFlags)(long* lplNoNotifyFlags) = 0;
};

// Filters report events to the graph through this interface.
struct IMediaEventSink : IUnknown {
    STDMETHOD(Notify)(long EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) = 0;
};

struct IMediaSeeking : IUnknown {
    STDMETHOD(GetCapabilities)(DWORD* pCapabilities) = 0;
    // Works in both directions: the caller passes the flags it wants and gets back those present.
    // S_OK means all of them, S_FALSE only some.
    STDMETHOD(CheckCapabilities)(DWORD* pCapabilities) = 0;
    STDMETHOD(IsFormatSupported)(const GUID* pFormat) = 0;
    STDMETHOD(QueryPreferredFormat)(GUID* pFormat) = 0;
    STDMETHOD(GetTimeFormat)(GUID* pFormat) = 0;
    STDMETHOD(IsUsingTimeFormat)(const GUID* pFormat) = 0;
    STDMETHOD(SetTimeFormat)(const GUID* pFormat) = 0;
    STDMETHOD(GetDuration)(LONGLONG* pDuration) = 0;
    STDMETHOD(GetStopPosition)(LONGLONG* pStop) = 0;
    STDMETHOD(GetCurrentPosition)(LONGLONG* pCurrent) = 0;
    // A null format pointer stands for the current format, so one side of the conversion can be
    // left out.
    STDMETHOD(ConvertTimeFormat)
    (LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source, const GUID* pSourceFormat) = 0;
    // The flags say for each position whether it is absolute, relative or left alone. Both
    // pointers are read and may be written back, so they must not point to constants.
    STDMETHOD(SetPositions)(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop, DWORD dwStopFlags) = 0;
    STDMETHOD(GetPositions)(LONGLONG* pCurrent, LONGLONG* pStop) = 0;
    STDMETHOD(GetAvailable)(LONGLONG* pEarliest, LONGLONG* pLatest) = 0;
    STDMETHOD(SetRate)(double dRate) = 0;
    STDMETHOD(GetRate)(double* pdRate) = 0;
    STDMETHOD(GetPreroll)(LONGLONG* pllPreroll) = 0;
};

// Truth values here are automation ones, -1 for true and 0 for false, carried in a long; comparing
// them with TRUE, which is 1, fails.
struct IVideoWindow : IDispatch {
    STDMETHOD(put_Caption)(BSTR strCaption) = 0;
    STDMETHOD(get_Caption)(BSTR* strCaption) = 0;
    STDMETHOD(put_WindowStyle)(long WindowStyle) = 0;
    STDMETHOD(get_WindowStyle)(long* WindowStyle) = 0;
    STDMETHOD(put_WindowStyleEx)(long WindowStyleEx) = 0;
    STDMETHOD(get_WindowStyleEx)(long* WindowStyleEx) = 0;
    STDMETHOD(put_AutoShow)(long AutoShow) = 0;
    STDMETHOD(get_AutoShow)(long* AutoShow) = 0;
    STDMETHOD(put_WindowState)(long WindowState) = 0;
    STDMETHOD(get_WindowState)(long* WindowState) = 0;
    STDMETHOD(put_BackgroundPalette)(long BackgroundPalette) = 0;
    STDMETHOD(get_BackgroundPalette)(long* pBackgroundPalette) = 0;
    STDMETHOD(put_Visible)(long Visible) = 0;
    STDMETHOD(get_Visible)(long* pVisible) = 0;
    STDMETHOD(put_Left)(long Left) = 0;
    STDMETHOD(get_Left)(long* pLeft) = 0;
    STDMETHOD(put_Width)(long Width) = 0;
    STDMETHOD(get_Width)(long* pWidth) = 0;
    STDMETHOD(put_Top)(long Top) = 0;
    STDMETHOD(get_Top)(long* pTop) = 0;
    STDMETHOD(put_Height)(long Height) = 0;
    STDMETHOD(get_Height)(long* pHeight) = 0;
    // Reset the owner before that window is destroyed, otherwise the video window, now its child,
    // is destroyed with it.
    STDMETHOD(put_Owner)(OAHWND Owner) = 0;
    STDMETHOD(get_Owner)(OAHWND* Owner) = 0;
    STDMETHOD(put_MessageDrain)(OAHWND Drain) = 0;
    STDMETHOD(get_MessageDrain)(OAHWND* Drain) = 0;
    STDMETHOD(get_BorderColor)(long* Color) = 0;
    STDMETHOD(put_BorderColor)(long Color) = 0;
    STDMETHOD(get_FullScreenMode)(long* FullScreenMode) = 0;
    STDMETHOD(put_FullScreenMode)(long FullScreenMode) = 0;
    STDMETHOD(SetWindowForeground)(long Focus) = 0;
    STDMETHOD(NotifyOwnerMessage)(OAHWND hwnd, long uMsg, LONG_PTR wParam, LONG_PTR lParam) = 0;
    STDMETHOD(SetWindowPosition)(long Left, long Top, long Width, long Height) = 0;
    STDMETHOD(GetWindowPosition)(long* pLeft, long* pTop, long* pWidth, long* pHeight) = 0;
    STDMETHOD(GetMinIdealImageSize)(long* pWidth, long* pHeight) = 0;
    STDMETHOD(GetMaxIdealImageSize)(long* pWidth, long* pHeight) = 0;
    STDMETHOD(GetRestorePosition)(long* pLeft, long* pTop, long* pWidth, long* pHeight) = 0;
    STDMETHOD(HideCursor)(long HideCursor) = 0;
    STDMETHOD(IsCursorHidden)(long* CursorHidden) = 0;
};

// Two rectangles are kept apart: the source picks a part of the picture in video pixels, the
// destination places it in the window. When their sizes differ, the picture is stretched.
struct IBasicVideo : IDispatch {
    STDMETHOD(get_AvgTimePerFrame)(double* pAvgTimePerFrame) = 0;
    STDMETHOD(get_BitRate)(long* pBitRate) = 0;
    STDMETHOD(get_BitErrorRate)(long* pBitErrorRate) = 0;
    STDMETHOD(get_VideoWidth)(long* pVideoWidth) = 0;
    STDMETHOD(get_VideoHeight)(long* pVideoHeight) = 0;
    STDMETHOD(put_SourceLeft)(long SourceLeft) = 0;
    STDMETHOD(get_SourceLeft)(long* pSourceLeft) = 0;
    STDMETHOD(put_SourceWidth)(long SourceWidth) = 0;
    STDMETHOD(get_SourceWidth)(long* pSourceWidth) = 0;
    STDMETHOD(put_SourceTop)(long SourceTop) = 0;
    STDMETHOD(get_SourceTop)(long* pSourceTop) = 0;
    STDMETHOD(put_SourceHeight)(long SourceHeight) = 0;
    STDMETHOD(get_SourceHeight)(long* pSourceHeight) = 0;
    STDMETHOD(put_DestinationLeft)(long DestinationLeft) = 0;
    STDMETHOD(get_DestinationLeft)(long* pDestinationLeft) = 0;
    STDMETHOD(put_DestinationWidth)(long DestinationWidth) = 0;
    STDMETHOD(get_DestinationWidth)(long* pDestinationWidth) = 0;
    STDMETHOD(put_DestinationTop)(long DestinationTop) = 0;
    STDMETHOD(get_DestinationTop)(long* pDestinationTop) = 0;
    STDMETHOD(put_DestinationHeight)(long DestinationHeight) = 0;
    STDMETHOD(get_DestinationHeight)(long* pDestinationHeight) = 0;
    STDMETHOD(SetSourcePosition)(long Left, long Top, long Width, long Height) = 0;
    STDMETHOD(GetSourcePosition)(long* pLeft, long* pTop, long* pWidth, long* pHeight) = 0;
    STDMETHOD(SetDefaultSourcePosition)() = 0;
    STDMETHOD(SetDestinationPosition)(long Left, long Top, long Width, long Height) = 0;
    STDMETHOD(GetDestinationPosition)(long* pLeft, long* pTop, long* pWidth, long* pHeight) = 0;
    STDMETHOD(SetDefaultDestinationPosition)() = 0;
    STDMETHOD(GetVideoSize)(long* pWidth, long* pHeight) = 0;
    STDMETHOD(GetVideoPaletteEntries)(long StartIndex, long Entries, long* pRetrieved, long* pPalette) = 0;
    // Called twice: with a null pDIBImage it gives the size in bytes, then with a buffer of that
    // size it fills it with a header followed by the pixels.
    STDMETHOD(GetCurrentImage)(long* pBufferSize, long* pDIBImage) = 0;
    STDMETHOD(IsUsingDefaultSource)() = 0;
    STDMETHOD(IsUsingDefaultDestination)() = 0;
};

struct IBasicVideo2 : IBasicVideo {
    STDMETHOD(GetPreferredAspectRatio)(long* plAspectX, long* plAspectY) = 0;
};

struct IBasicAudio : IDispatch {
    // In hundredths of a decibel, from -10000 for silence to 0 for full volume; -600 is 6 dB down,
    // about half the amplitude.
    STDMETHOD(put_Volume)(long lVolume) = 0;
    STDMETHOD(get_Volume)(long* plVolume) = 0;
    STDMETHOD(put_Balance)(long lBalance) = 0;
    STDMETHOD(get_Balance)(long* plBalance) = 0;
};

struct IMediaSample : IUnknown {
    STDMETHOD(GetPointer)(BYTE** ppBuffer) = 0;
    // The capacity of the buffer, returned directly and not as an HRESULT. The bytes in use are
    // GetActualDataLength, which may be fewer.
    STDMETHOD_(long, GetSize)() = 0;
    STDMETHOD(GetTime)(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) = 0;
    STDMETHOD(SetTime)(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) = 0;
    STDMETHOD(IsSyncPoint)() = 0;
    STDMETHOD(SetSyncPoint)(BOOL bIsSyncPoint) = 0;
    STDMETHOD(IsPreroll)() = 0;
    STDMETHOD(SetPreroll)(BOOL bIsPreroll) = 0;
    STDMETHOD_(long, GetActualDataLength)() = 0;
    STDMETHOD(SetActualDataLength)(long lLen) = 0;
    // Gives S_FALSE and a null type when the format is unchanged since the previous sample. A type
    // that is returned belongs to the caller.
    STDMETHOD(GetMediaType)(AM_MEDIA_TYPE** ppMediaType) = 0;
    STDMETHOD(SetMediaType)(AM_MEDIA_TYPE* pMediaType) = 0;
    STDMETHOD(IsDiscontinuity)() = 0;
    STDMETHOD(SetDiscontinuity)(BOOL bDiscontinuity) = 0;
    STDMETHOD(GetMediaTime)(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) = 0;
    STDMETHOD(SetMediaTime)(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) = 0;
};

struct IMemAllocator : IUnknown {
    // Has to come before Commit, because the buffers are allocated from these numbers. pActual may
    // differ from the request and is the one to use.
    STDMETHOD(SetProperties)(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) = 0;
    STDMETHOD(GetProperties)(ALLOCATOR_PROPERTIES* pProps) = 0;
    STDMETHOD(Commit)() = 0;
    // Makes waiting and later GetBuffer calls fail, which lets a streaming thread end. Buffers
    // still in use are freed when they come back.
    STDMETHOD(Decommit)() = 0;
    // Blocks while all buffers are in use, unless the flags forbid waiting.
    STDMETHOD(GetBuffer)
    (IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime, REFERENCE_TIME* pEndTime, DWORD dwFlags) = 0;
    // Reached from the last Release of a sample; users of a sample release it and do not call
    // this.
    STDMETHOD(ReleaseBuffer)(IMediaSample* pBuffer) = 0;
};

struct IMemInputPin : IUnknown {
    STDMETHOD(GetAllocator)(IMemAllocator** ppAllocator) = 0;
    STDMETHOD(NotifyAllocator)(IMemAllocator* pAllocator, BOOL bReadOnly) = 0;
    STDMETHOD(GetAllocatorRequirements)(ALLOCATOR_PROPERTIES* pProps) = 0;
    // S_OK asks for more and S_FALSE tells the sender to stop. A receiver that keeps the sample
    // after returning must add a reference, or the buffer is reused under it.
    STDMETHOD(Receive)(IMediaSample* pSample) = 0;
    STDMETHOD(ReceiveMultiple)(IMediaSample** pSamples, long nSamples, long* nSamplesProcessed) = 0;
    STDMETHOD(ReceiveCanBlock)() = 0;
};

struct IAsyncReader : IUnknown {
    STDMETHOD(RequestAllocator)(IMemAllocator* pPreferred, ALLOCATOR_PROPERTIES* pProps, IMemAllocator** ppActual) = 0;
    // The sample's times carry byte positions multiplied by 10,000,000: offset 4096 is written as
    // 40,960,000,000. The result is collected later through WaitForNext.
    STDMETHOD(Request)(IMediaSample* pSample, DWORD_PTR dwUser) = 0;
    STDMETHOD(WaitForNext)(DWORD dwTimeout, IMediaSample** ppSample, DWORD_PTR* pdwUser) = 0;
    STDMETHOD(SyncReadAligned)(IMediaSample* pSample) = 0;
    // Takes plain byte positions and any alignment, unlike SyncReadAligned, so it suits reading
    // headers.
    STDMETHOD(SyncRead)(LONGLONG llPosition, LONG lLength, BYTE* pBuffer) = 0;
    STDMETHOD(Length)(LONGLONG* pTotal, LONGLONG* pAvailable) = 0;
    STDMETHOD(BeginFlush)() = 0;
    STDMETHOD(EndFlush)() = 0;
};

struct IAMFilterMiscFlags : IUnknown {
    STDMETHOD_(ULONG, GetMiscFlags)() = 0;
};

struct IFileSourceFilter : IUnknown {
    STDMETHOD(Load)(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt) = 0;
    STDMETHOD(GetCurFile)(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) = 0;
};

struct IFileSinkFilter : IUnknown {
    STDMETHOD(SetFileName)(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt) = 0;
    STDMETHOD(GetCurFile)(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) = 0;
};

struct IFilterMapper2 : IUnknown {
    STDMETHOD(CreateCategory)(REFCLSID clsidCategory, DWORD dwCategoryMerit, LPCWSTR Description) = 0;
    STDMETHOD(UnregisterFilter)(const CLSID* pclsidCategory, LPCOLESTR szInstance, REFCLSID Filter) = 0;
    STDMETHOD(RegisterFilter)
    (REFCLSID clsidFilter, LPCWSTR Name, IMoniker** ppMoniker, const CLSID* pclsidCategory, LPCOLESTR szInstance,
     const REGFILTER2* prf2) = 0;
    STDMETHOD(EnumMatchingFilters)
    (IEnumMoniker** ppEnum, DWORD dwFlags, BOOL bExactMatch, DWORD dwMerit, BOOL bInputNeeded, DWORD cInputTypes,
     const GUID* pInputTypes, const REGPINMEDIUM* pMedIn, const CLSID* pPinCategoryIn, BOOL bRender, BOOL bOutputNeeded,
     DWORD cOutputTypes, const GUID* pOutputTypes, const REGPINMEDIUM* pMedOut, const CLSID* pPinCategoryOut) = 0;
};

struct ICreateDevEnum : IUnknown {
    // S_FALSE and no enumerator for an empty category.
    STDMETHOD(CreateClassEnumerator)(REFCLSID clsidDeviceClass, IEnumMoniker** ppEnumMoniker, DWORD dwFlags) = 0;
};

struct ISampleGrabberCB : IUnknown {
    STDMETHOD(SampleCB)(double SampleTime, IMediaSample* pSample) = 0;
    STDMETHOD(BufferCB)(double SampleTime, BYTE* pBuffer, long BufferLen) = 0;
};

struct ISampleGrabber : IUnknown {
    STDMETHOD(SetOneShot)(BOOL OneShot) = 0;
    STDMETHOD(SetMediaType)(const AM_MEDIA_TYPE* pType) = 0;
    STDMETHOD(GetConnectedMediaType)(AM_MEDIA_TYPE* pType) = 0;
    STDMETHOD(SetBufferSamples)(BOOL BufferThem) = 0;
    STDMETHOD(GetCurrentBuffer)(long* pBufferSize, long* pBuffer) = 0;
    STDMETHOD(GetCurrentSample)(IMediaSample** ppSample) = 0;
    // 0 selects SampleCB and 1 selects BufferCB. The callback runs on the streaming thread, so a
    // slow one holds up the graph.
    STDMETHOD(SetCallback)(ISampleGrabberCB* pCallback, long WhichMethodToCallback) = 0;
};

struct IAMStreamConfig : IUnknown {
    STDMETHOD(SetFormat)(AM_MEDIA_TYPE* pmt) = 0;
    STDMETHOD(GetFormat)(AM_MEDIA_TYPE** ppmt) = 0;
    STDMETHOD(GetNumberOfCapabilities)(int* piCount, int* piSize) = 0;
    // pSCC must have room for the piSize bytes reported by GetNumberOfCapabilities, and iIndex
    // must stay below its piCount.
    STDMETHOD(GetStreamCaps)(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) = 0;
};

struct IConfigAviMux : IUnknown {
    STDMETHOD(SetMasterStream)(LONG iStream) = 0;
    STDMETHOD(GetMasterStream)(LONG* pStream) = 0;
    STDMETHOD(SetOutputCompatibilityIndex)(BOOL fOldIndex) = 0;
    STDMETHOD(GetOutputCompatibilityIndex)(BOOL* pfOldIndex) = 0;
};

// Used only through pointers below, so a declaration without the definition is enough.
struct IWMProfile;
struct IConfigAsfWriter : IUnknown {
    STDMETHOD(ConfigureFilterUsingProfileId)(DWORD dwProfileId) = 0;
    STDMETHOD(GetCurrentProfileId)(DWORD* pdwProfileId) = 0;
    STDMETHOD(ConfigureFilterUsingProfileGuid)(REFGUID guidProfile) = 0;
    STDMETHOD(GetCurrentProfileGuid)(GUID* pProfileGuid) = 0;
    STDMETHOD(ConfigureFilterUsingProfile)(IWMProfile* pProfile) = 0;
    STDMETHOD(GetCurrentProfile)(IWMProfile** ppProfile) = 0;
    STDMETHOD(SetIndexMode)(BOOL bIndexFile) = 0;
    STDMETHOD(GetIndexMode)(BOOL* pbIndexFile) = 0;
};

struct IConfigInterleaving : IUnknown {
    STDMETHOD(put_Mode)(InterleavingMode mode) = 0;
    STDMETHOD(get_Mode)(InterleavingMode* pMode) = 0;
    STDMETHOD(put_Interleaving)(const REFERENCE_TIME* prtInterleave, const REFERENCE_TIME* prtPreroll) = 0;
    STDMETHOD(get_Interleaving)(REFERENCE_TIME* prtInterleave, REFERENCE_TIME* prtPreroll) = 0;
};

// Event codes.
#define EC_COMPLETE 0x01
#define EC_USERABORT 0x02
#define EC_ERRORABORT 0x03
#define EC_TIME 0x04
#define EC_REPAINT 0x05
#define EC_STREAM_ERROR_STOPPED 0x06
#define EC_STREAM_ERROR_STILLPLAYING 0x07
#define EC_ERROR_STILLPLAYING 0x08
#define EC_PALETTE_CHANGED 0x09
#define EC_VIDEO_SIZE_CHANGED 0x0A
#define EC_CLOCK_CHANGED 0x0D
#define EC_PAUSED 0x0E
// Codes from here up are left to applications, so they cannot collide with the system events
// above.
#define EC_USER 0x8000

namespace tlx::dshow {
using com::ComPtr;
using com::GiveInterface;
using com::RefCount;
} // namespace tlx::dshow
