// The program's filter graph: one graph manager held through every interface the system drives,
// its events and a 300 ms position tick delivered to one listener on the user-interface thread
// through a hidden notify window.
#pragma once

#include "media/Wrappers.h"
#include "platform/mfc/wnd/CWnd.h"

namespace DirectShow {

class xFilterGraph;

// The message the graph manager posts to the notify window for each new event.
constexpr UINT kGraphEventMessage = 2008;
// The code of the position tick.
constexpr long kPositionTick = 0x8001;
constexpr UINT kPositionTickMs = 300;

class iFilterGraphNotify {
public:
    virtual ~iFilterGraphNotify() = default;
    // Parameters are pointer-sized and valid during the call only. The position tick carries the
    // whole-number part of position / duration and the low 32 bits of the duration.
    virtual void OnGraphEvent(xFilterGraph* /*graph*/, long /*code*/, LONG_PTR /*param1*/, LONG_PTR /*param2*/) {}
};

class xFilterGraph : public iGraphBuilder,
                     public iMediaSeeking,
                     public iMediaControl,
                     public iBasicVideo2,
                     public iBasicAudio,
                     public iVideoWindow,
                     public iMediaEventEx,
                     public iMediaFilter {
public:
    class xFilterGraphNotifyWnd : public CWnd {
    public:
        explicit xFilterGraphNotifyWnd(xFilterGraph* graph) : m_graph(graph) {}

    protected:
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    private:
        xFilterGraph* m_graph;
    };

    // Attaches to a graph (borrowed) or creates a new graph manager.
    explicit xFilterGraph(IGraphBuilder* graph = nullptr);
    ~xFilterGraph() override;
    xFilterGraph(const xFilterGraph&) = delete;
    xFilterGraph& operator=(const xFilterGraph&) = delete;

    using iGraphBuilder::Attach;
    using iGraphBuilder::Get;
    using iGraphBuilder::IsValid;
    using iGraphBuilder::IsValidAnd;
    using iGraphBuilder::Query;

    bool Create(IGraphBuilder* graph);
    bool Release() override;
    // Always true; a listener whose hooking fails is dropped.
    bool SetNotify(iFilterGraphNotify* listener, bool timerWish);
    bool Run();
    bool Stop();
    bool SetVideoWindow(HWND owner, const RECT* rect, long style);
    HRESULT RegisterInRot();
    int RevokeFromRot();

    iFilterGraphNotify* Listener() const { return m_listener; }
    HWND NotifyWindow() const { return m_window.GetSafeHwnd(); }

private:
    void AttachOthers(IUnknown* graph);
    void OnEventMessage();
    void OnTimerTick();
    void KillTick();

    xFilterGraphNotifyWnd m_window;
    iFilterGraphNotify* m_listener = nullptr;
    bool m_timerWish = false;
    bool m_timerSet = false;
    DWORD m_rotCookie = 0;
};

// Where a video of the given native size goes in a W x H window: centred, aspect kept; the whole
// window for a size of 0 x 0.
RECT FitVideoRect(LONG W, LONG H, SIZE video);

} // namespace DirectShow

// The identifier of a graph event code ("EC_COMPLETE"); "EC_UNKNOWN" for codes it does not name.
const char* GetEventCodeName(long code);
