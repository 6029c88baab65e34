/*
 * Keeps one DirectShow graph manager with the interfaces attached to it, and passes its events to
 * a single listener. The constructor or Create fills the wrapper bases; SetNotify then directs
 * event notification to a hidden window, whose procedure drains the event queue into the listener.
 * Run may start a timer on that same window for position ticks, and Stop, a null listener or
 * Release ends it. SetNotify needs a graph to be held already, since it hooks through the event
 * interface. The rest fits a picture into a window and names event codes.
 */
#include "media/xFilterGraph.h"

#include "platform/com/ComApi.h"
#include "platform/user/User.h"
#include "platform/win32/SyncApi.h"

namespace DirectShow {

xFilterGraph::xFilterGraph(IGraphBuilder* graph) : m_window(this) {
    if (graph) {
        iGraphBuilder::Attach(graph);
        AttachOthers(graph);
        return;
    }
    Release();
    IGraphBuilder* created = nullptr;
    if (CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                         reinterpret_cast<void**>(&created)) >= 0 &&
        created) {
        // The reference from CoCreateInstance is stored as it is, with no AddRef, so the wrapper
        // takes it over.
        iGraphBuilder::m_int = created;
        AttachOthers(created);
    }
}

// The order matters: Release takes the window out of the graph and stops the timer while the
// handle still exists. Destroying the window first would leave the graph posting to a dead handle.
xFilterGraph::~xFilterGraph() {
    Release();
    if (m_window.GetSafeHwnd())
        m_window.DestroyWindow();
}

void xFilterGraph::AttachOthers(IUnknown* graph) {
    iMediaSeeking::Attach(graph);
    iMediaControl::Attach(graph);
    iBasicVideo2::Attach(graph);
    iBasicAudio::Attach(graph);
    iVideoWindow::Attach(graph);
    iMediaEventEx::Attach(graph);
    iMediaFilter::Attach(graph);
}

// Releasing first also drops the listener, so SetNotify has to be called again after Create. For a
// graph passed in, hr stays S_OK and the answer is true; otherwise it tells whether creation
// succeeded.
bool xFilterGraph::Create(IGraphBuilder* graph) {
    Release();
    HRESULT hr = S_OK;
    if (graph) {
        iGraphBuilder::Attach(graph);
    } else {
        IGraphBuilder* created = nullptr;
        hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                              reinterpret_cast<void**>(&created));
        if (hr >= 0 && created)
            iGraphBuilder::m_int = created;
        graph = created;
    }
    // The result is ignored, so a failed registration doesn't change what Create answers.
    RegisterInRot();
    if (graph)
        AttachOthers(graph);
    return Succeeded(hr);
}

bool xFilterGraph::Release() {
    // With a listener, SetNotify both unhooks the window and forgets the listener; without one,
    // only the hook needs clearing. Either has to happen before iMediaEventEx is released below.
    if (m_listener)
        SetNotify(nullptr, false);
    else if (iMediaEventEx::m_int)
        iMediaEventEx::m_int->SetNotifyWindow(0, 0, 0);
    KillTick();
    iMediaEventEx::Release();
    iMediaSeeking::Release();
    iMediaControl::Release();
    iBasicVideo2::Release();
    iBasicAudio::Release();
    // The video window is hidden and separated from its owner while the interface is still held;
    // otherwise the owner could keep getting messages from a window whose graph is going away.
    if (IVideoWindow* w = iVideoWindow::m_int) {
        w->put_Visible(OAFALSE);
        w->put_Owner(0);
    }
    iVideoWindow::Release();
    iMediaFilter::Release();
    RevokeFromRot();
    iGraphBuilder::Release();
    return true;
}

// The timer wish is only recorded here; ticks begin at the next Run, even if the graph is already
// running. The hidden window is created on first need and reused for later listeners.
bool xFilterGraph::SetNotify(iFilterGraphNotify* listener, bool timerWish) {
    m_timerWish = timerWish;
    if (listener) {
        if (!m_window.GetSafeHwnd())
            m_window.CreateEx(0, "Static", "xFilterGraphNotifyWnd", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr);
        m_listener = listener;
        if (IMediaEventEx* events = iMediaEventEx::Get()) {
            HRESULT hr = events->SetNotifyWindow(reinterpret_cast<OAHWND>(m_window.GetSafeHwnd()),
                                                 static_cast<long>(kGraphEventMessage), 0);
            if (Succeeded(hr) && m_window.GetSafeHwnd())
                return true;
        }
    }
    // Reached with a null listener or after a failed hook. A listener stored just above is
    // therefore removed again, and a failed SetNotify leaves Listener() null.
    if (!m_listener)
        return true;
    if (IMediaEventEx* events = iMediaEventEx::Get())
        Succeeded(events->SetNotifyWindow(0, 0, 0));
    m_listener = nullptr;
    KillTick();
    return true;
}

bool xFilterGraph::Run() {
    bool ok = iMediaControl::Run();
    // Calling Run again only restarts the same timer, because window and timer id are unchanged.
    if (m_listener && m_timerWish && m_window.GetSafeHwnd()) {
        ::SetTimer(m_window.GetSafeHwnd(), 0, kPositionTickMs, nullptr);
        m_timerSet = true;
    }
    return ok;
}

bool xFilterGraph::Stop() {
    bool ok = iMediaControl::Stop();
    if (m_listener && m_timerWish)
        KillTick();
    return ok;
}

// Can be called repeatedly: m_timerSet keeps KillTimer from running for a timer that was never
// started.
void xFilterGraph::KillTick() {
    if (m_timerSet && m_window.GetSafeHwnd())
        ::KillTimer(m_window.GetSafeHwnd(), 0);
    m_timerSet = false;
}

bool xFilterGraph::SetVideoWindow(HWND owner, const RECT* rect, long style) {
    iVideoWindow::put_Owner(owner);
    iVideoWindow::put_WindowStyle(owner ? style : 0);
    RECT box{0, 0, 0, 0};
    if (owner) {
        // The owner's client area stands in for a null rectangle or one with neither width nor
        // height.
        if (rect && !(rect->left >= rect->right && rect->top >= rect->bottom))
            box = *rect;
        else
            ::GetClientRect(owner, &box);
        iVideoWindow::SetWindowPosition(&box);
    }
    LONG W = box.right - box.left;
    LONG H = box.bottom - box.top;
    // The picture is placed relative to the video window's own corner, so only the size of box
    // counts here, not its position.
    RECT dest = FitVideoRect(W, H, iBasicVideo2::GetVideoSize());
    iBasicVideo2::SetDestinationPosition(&dest);
    iVideoWindow::put_Visible(OATRUE);
    return true;
}

RECT FitVideoRect(LONG W, LONG H, SIZE video) {
    RECT whole{0, 0, W, H};
    RECT videoRect{0, 0, video.cx, video.cy};
    double v = GetRectAspectRatio(videoRect);
    double b = GetRectAspectRatio(whole);
    // This test also protects the division by v further down.
    if (v == 0)
        return whole; // no video size: a zero-wide picture would hide the window's content
    // The picture is narrower than the window, so it takes the full height with bars at the sides.
    // For 640 x 480 in 1920 x 1080, v is 1.33 and b 1.78; w is 1440 and left 240, giving {240, 0,
    // 1680, 1080}.
    if (v < b) {
        LONG w = static_cast<LONG>(v * static_cast<double>(H));
        LONG left = (W - w) / 2;
        return RECT{left, 0, left + w, H};
    }
    // Otherwise the full width is used, with any bars above and below. For 1920 x 1080 in 800 x
    // 600, h is 450 and top 75, giving {0, 75, 800, 525}.
    LONG h = static_cast<LONG>(static_cast<double>(W) / v);
    LONG top = (H - h) / 2;
    return RECT{0, top, W, top + h};
}

// The platform's running object table is not available, so no outside viewer can list the
// graph: registering answers E_FAIL and revoking answers 1, as they do without a table.
HRESULT xFilterGraph::RegisterInRot() {
    IRunningObjectTable* rot = nullptr;
    if (GetRunningObjectTable(0, &rot) < 0 || !rot)
        return E_FAIL;
    return E_FAIL;
}

int xFilterGraph::RevokeFromRot() {
    IRunningObjectTable* rot = nullptr;
    if (GetRunningObjectTable(0, &rot) < 0 || !rot)
        return 1;
    m_rotCookie = 0;
    return 0;
}

void xFilterGraph::OnEventMessage() {
    long code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    // One message may stand for several queued events, so the loop runs until GetEvent, with a
    // timeout of 0, finds none. The listener is tested every round because it may remove itself
    // inside OnGraphEvent.
    while (m_listener && iMediaEventEx::GetEvent(&code, &p1, &p2, 0)) {
        // The parameters are freed only after the listener has seen them.
        if (m_listener)
            m_listener->OnGraphEvent(this, code, p1, p2);
        iMediaEventEx::FreeEventParams(code, p1, p2);
    }
}

void xFilterGraph::OnTimerTick() {
    LONGLONG duration = iMediaSeeking::GetDuration();
    double ratio = iMediaSeeking::GetPositionRatio();
    // WindowProc has already checked the listener. The cast cuts the ratio to a whole number, so
    // 0.75 is sent as 0; a duration of 6,000,000,000 is sent as its low 32 bits, 1,705,032,704.
    m_listener->OnGraphEvent(this, kPositionTick, static_cast<LONG_PTR>(ratio),
                             static_cast<LONG_PTR>(static_cast<DWORD>(duration & 0xFFFFFFFF)));
}

LRESULT xFilterGraph::xFilterGraphNotifyWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages still queued after the listener is gone, such as a late WM_TIMER, skip the handlers
    // and get only the default processing.
    if (m_graph->m_listener) {
        if (message == kGraphEventMessage)
            m_graph->OnEventMessage();
        else if (message == WM_TIMER)
            m_graph->OnTimerTick();
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

} // namespace DirectShow

const char* GetEventCodeName(long code) {
    // The index is the event code itself, so entries must keep their places; a null marks a code
    // without a name here.
    static const char* const kLow[] = {"0",
                                       "EC_COMPLETE",
                                       "EC_USERABORT",
                                       "EC_ERRORABORT",
                                       nullptr,
                                       "EC_REPAINT",
                                       "EC_STREAM_ERROR_STOPPED",
                                       "EC_STREAM_ERROR_STILLPLAYING",
                                       "EC_ERROR_STILLPLAYING",
                                       "EC_PALETTE_CHANGED",
                                       "EC_VIDEO_SIZE_CHANGED",
                                       "EC_QUALITY_CHANGE",
                                       "EC_SHUTTING_DOWN",
                                       "EC_CLOCK_CHANGED",
                                       "EC_PAUSED",
                                       nullptr,
                                       "EC_OPENING_FILE",
                                       "EC_BUFFERING_DATA",
                                       "EC_FULLSCREEN_LOST",
                                       "EC_ACTIVATE",
                                       "EC_NEED_RESTART",
                                       "EC_WINDOW_DESTROYED",
                                       "EC_DISPLAY_CHANGED",
                                       "EC_STARVATION",
                                       "EC_OLE_EVENT",
                                       "EC_NOTIFY_WINDOW",
                                       "EC_STREAM_CONTROL_STOPPED",
                                       "EC_STREAM_CONTROL_STARTED",
                                       "EC_END_OF_SEGMENT",
                                       "EC_SEGMENT_STARTED",
                                       "EC_LENGTH_CHANGED",
                                       "EC_DEVICE_LOST"};
    if (code >= 0 && code < static_cast<long>(sizeof(kLow) / sizeof(kLow[0])))
        return kLow[code] ? kLow[code] : "EC_UNKNOWN";
    switch (code) {
    case 0x24:
        return "EC_STEP_COMPLETE";
    case 0x30:
        return "EC_TIMECODE_AVAILABLE";
    case 0x31:
        return "EC_EXTDEVICE_MODE_CHANGE";
    case 0x50:
        return "EC_GRAPH_CHANGED";
    case 0x200:
        return "EC_SNDDEV_IN_ERROR";
    case 0x201:
        return "EC_SNDDEV_OUT_ERROR";
    case 0x8000:
        return "EC_USER";
    // The same value as kPositionTick, so position ticks are reported under this name.
    case 0x8001:
        return "EC_USER+1";
    default:
        return "EC_UNKNOWN";
    }
}
