// The graph manager while streaming: states with preroll, the pause hold, completion and error
// events, the notify window, seeking in every state, clocks and forwarded interfaces. Every
// wait is bounded, so a broken rule fails the test instead of hanging it.
#include "FakeFilters.h"

#include "platform/com/ComApi.h"
#include "platform/user/User.h"
#include "platform/user/UserMessages.h"
#include "platform/win32/SyncApi.h"

#include <algorithm>

namespace fake {
namespace {

using tlx::com::ComPtr;

constexpr long kWait = 5000; // ms; generous, never reached when the rule holds

// source streams -> (optional converter) -> one renderer per stream.
struct Chain {
    IGraphBuilder* graph = nullptr;
    FakeSource* source = nullptr;
    std::vector<FakeRenderer*> renderers;
    ComPtr<IMediaControl> control;
    ComPtr<IMediaEventEx> events;
    ComPtr<IMediaSeeking> seeking;

    // The interface pointers hold references to the graph, so they go first and the Release below
    // can be the last one. The null checks matter because Build may stop halfway.
    ~Chain() {
        control.Reset();
        events.Reset();
        seeking.Reset();
        if (graph)
            graph->Release(); // stops the graph and lets go of every filter
        for (FakeRenderer* r : renderers)
            r->Release();
        if (source)
            source->Release();
    }
};

// Stores each object in the chain as soon as it exists, so that ~Chain can clean up after an
// assertion ends Build early. The converter is used for video streams only and takes YV12, so a
// converted stream must have that type.
void Build(Chain& c, IGraphBuilder* graph, const std::vector<StreamSpec>& streams, bool converter, bool clock) {
    c.graph = graph;
    c.source = NewSource(streams);
    ASSERT_EQ(graph->AddFilter(c.source, u"Source"), S_OK);
    for (size_t i = 0; i < streams.size(); ++i) {
        bool video = streams[i].type.majortype == MEDIATYPE_Video;
        // Behind the converter the renderer gets RGB24; otherwise it has to accept the stream's
        // own subtype.
        FakeRenderer* r = video ? NewRenderer(converter ? MEDIASUBTYPE_RGB24 : streams[i].type.subtype)
                                : static_cast<FakeRenderer*>(new FakeAudioRenderer);
        c.renderers.push_back(r);
        // Tests for success and not for S_OK, since a second filter named "Renderer" gets a number
        // and VFW_S_DUPLICATE_NAME.
        ASSERT_TRUE(SUCCEEDED(graph->AddFilter(r, u"Renderer")));
        IPin* out = PinOf(c.source, PINDIR_OUTPUT, int(i));
        IPin* in = PinOf(r, PINDIR_INPUT);
        if (converter && video) {
            IBaseFilter* conv = new FakeConverter(CLSID_ConvLow, kYv12, kRgb24);
            graph->AddFilter(conv, u"Converter");
            IPin* cin = PinOf(conv, PINDIR_INPUT);
            IPin* cout = PinOf(conv, PINDIR_OUTPUT);
            EXPECT_EQ(graph->ConnectDirect(out, cin, nullptr), S_OK);
            EXPECT_EQ(graph->ConnectDirect(cout, in, nullptr), S_OK);
            cin->Release();
            cout->Release();
            // The graph keeps the converter alive, and no test needs to reach it later.
            conv->Release();
        } else {
            EXPECT_EQ(graph->ConnectDirect(out, in, nullptr), S_OK);
        }
        out->Release();
        in->Release();
    }
    c.control = ComPtr<IGraphBuilder>(graph).As<IMediaControl>(IID_IMediaControl);
    c.events = ComPtr<IGraphBuilder>(graph).As<IMediaEventEx>(IID_IMediaEventEx);
    c.seeking = ComPtr<IGraphBuilder>(graph).As<IMediaSeeking>(IID_IMediaSeeking);
    // Without a clock samples are rendered as fast as they arrive, so a test need not last as long
    // as its stream. The clock can only be changed while the graph is stopped, as it is here.
    if (!clock) {
        auto filter = ComPtr<IGraphBuilder>(graph).As<IMediaFilter>(IID_IMediaFilter);
        ASSERT_EQ(filter->SetSyncSource(nullptr), S_OK);
    }
}

// A timeout of 0 takes what is queued now and stops at the first call that finds nothing.
std::vector<long> DrainEvents(IMediaEventEx* events) {
    std::vector<long> codes;
    long code;
    LONG_PTR p1, p2;
    while (events->GetEvent(&code, &p1, &p2, 0) == S_OK)
        codes.push_back(code);
    return codes;
}

class Streaming : public GraphTest {};

TEST_F(Streaming, PauseHoldsTheFirstSampleUntilRun) {
    Chain c;
    Build(c, NewGraph(), {{kRgb24}}, false, false);
    // -1 is no filter state, so the check below also shows that GetState wrote a value.
    OAFilterState fs = -1;
    HRESULT paused = c.control->Pause();
    // S_FALSE means the pause is still under way. Either answer is right, depending on how soon
    // the first sample arrives, and GetState then waits for the end of it.
    EXPECT_TRUE(paused == S_OK || paused == S_FALSE);
    ASSERT_EQ(c.control->GetState(kWait, &fs), S_OK);
    EXPECT_EQ(fs, State_Paused);
    // Exactly one sample, at time 0, reached the renderer. Later ones are held back until Run.
    EXPECT_EQ(c.renderers[0]->Prerolled(), std::vector<REFERENCE_TIME>{0});
    EXPECT_TRUE(c.renderers[0]->Rendered().empty()); // held, not shown

    ASSERT_EQ(c.control->Run(), S_OK);
    long code = 0;
    ASSERT_EQ(c.events->WaitForCompletion(kWait, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    auto rendered = c.renderers[0]->Rendered();
    // One sample for each frame time in a second, from 0 to the last one, which starts a frame
    // before the end. None is lost or repeated because of the pause.
    ASSERT_EQ(rendered.size(), size_t(kSecond / kFrame));
    EXPECT_EQ(rendered.front(), 0);
    EXPECT_EQ(rendered.back(), kSecond - kFrame);
    EXPECT_EQ(c.control->Stop(), S_OK);
    EXPECT_FALSE(static_cast<CSourceStream*>(c.source->GetPin(0))->IsStreaming());
}

// The source never delivers its first sample, so the renderer cannot finish pausing. GetState then
// gives the state being entered together with VFW_S_STATE_INTERMEDIATE once its 50 ms are over.
TEST_F(Streaming, PrerollThatNeverCompletesTimesOut) {
    Chain c;
    StreamSpec stalled{kRgb24};
    stalled.stall = true;
    Build(c, NewGraph(), {stalled}, false, false);
    EXPECT_EQ(c.control->Pause(), S_FALSE);
    OAFilterState fs = -1;
    EXPECT_EQ(c.control->GetState(50, &fs), VFW_S_STATE_INTERMEDIATE);
    EXPECT_EQ(fs, State_Paused);
    // Stop joins the stalled streaming thread before it returns.
    EXPECT_EQ(c.control->Stop(), S_OK);
    EXPECT_FALSE(static_cast<CSourceStream*>(c.source->GetPin(0))->IsStreaming());
    EXPECT_EQ(FakeStream::threadsInFill.load(), 0);
    // A timeout of 0 is enough, because Stop is complete when it returns.
    ASSERT_EQ(c.control->GetState(0, &fs), S_OK);
    EXPECT_EQ(fs, State_Stopped);
}

// Two streams of different length show that the graph gathers the renderers' end notices into one
// event. Three runs follow on the same graph, and each depends on the state and the queue left by
// the last.
TEST_F(Streaming, CompleteIsReportedOnceWhenEveryRendererHasEnded) {
    Chain c;
    StreamSpec shortAudio{kPcm};
    // The audio ends after a fifth of a second, so a completion sent for the first renderer to
    // finish would come before the video is done.
    shortAudio.duration = kSecond / 5;
    Build(c, NewGraph(), {{kRgb24}, shortAudio}, false, false);
    ASSERT_TRUE(SUCCEEDED(c.control->Run()));
    long code = 0;
    ASSERT_EQ(c.events->WaitForCompletion(kWait, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    // Both streams were wholly rendered by then.
    EXPECT_EQ(c.renderers[0]->Rendered().size(), size_t(kSecond / kFrame));
    EXPECT_EQ(c.renderers[1]->Rendered().size(), size_t(kSecond / 5 / kFrame));
    // WaitForCompletion leaves the event in the queue, so the single EC_COMPLETE can still be
    // counted here.
    auto codes = DrainEvents(c.events.Get());
    EXPECT_EQ(std::count(codes.begin(), codes.end(), EC_COMPLETE), 1);
    LONGLONG position = 0;
    ASSERT_EQ(c.seeking->GetCurrentPosition(&position), S_OK);
    // The position stops at the end of the longer stream, not at the 0.2 s of the audio.
    EXPECT_EQ(position, kSecond);
    EXPECT_EQ(c.control->Stop(), S_OK);

    // A second run from the start completes once more; an idle renderer added meanwhile (nothing
    // connected to it) does not hold the completion back.
    FakeRenderer* idle = NewRenderer();
    c.graph->AddFilter(idle, u"Idle");
    LONGLONG zero = 0;
    // Back to the start, with the stop position left alone.
    ASSERT_EQ(c.seeking->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    ASSERT_TRUE(SUCCEEDED(c.control->Run()));
    ASSERT_EQ(c.events->WaitForCompletion(kWait, &code), S_OK);
    // The renderer's list goes on growing from run to run, so two whole runs give twice the count.
    EXPECT_EQ(c.renderers[0]->Rendered().size(), 2 * size_t(kSecond / kFrame));
    // This also empties the queue, so the two GetEvent calls of the third run cannot pick up an
    // old completion.
    codes = DrainEvents(c.events.Get());
    EXPECT_EQ(std::count(codes.begin(), codes.end(), EC_COMPLETE), 1);
    c.control->Stop();
    c.graph->RemoveFilter(idle);
    idle->Release();

    // Without the default handling every renderer's own EC_COMPLETE reaches the program.
    ASSERT_EQ(c.events->CancelDefaultHandling(EC_COMPLETE), S_OK);
    ASSERT_EQ(c.seeking->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    ASSERT_TRUE(SUCCEEDED(c.control->Run()));
    long first = 0, second = 0;
    LONG_PTR p1, p2a, p2b;
    // Waits for each event in turn, since the audio renderer finishes well before the video
    // renderer.
    ASSERT_EQ(c.events->GetEvent(&first, &p1, &p2a, kWait), S_OK);
    ASSERT_EQ(c.events->GetEvent(&second, &p1, &p2b, kWait), S_OK);
    EXPECT_EQ(first, EC_COMPLETE);
    EXPECT_EQ(second, EC_COMPLETE);
    EXPECT_NE(p2a, p2b); // each names its renderer
}

// The source gives three samples and then fails. A wait for completion must end on this too, or a
// program would wait for an end that never comes.
TEST_F(Streaming, StreamingFailureReportsErrorAbort) {
    Chain c;
    StreamSpec failing{kRgb24};
    failing.failAfter = 3;
    Build(c, NewGraph(), {failing}, false, false);
    ASSERT_TRUE(SUCCEEDED(c.control->Run()));
    long code = 0;
    ASSERT_EQ(c.events->WaitForCompletion(kWait, &code), S_OK);
    EXPECT_EQ(code, EC_ERRORABORT);
    LONG_PTR p1 = 0, p2 = 0;
    // The event is still queued after the wait, and its first parameter carries the failure code
    // of the stream.
    ASSERT_EQ(c.events->GetEvent(&code, &p1, &p2, 0), S_OK);
    EXPECT_EQ(code, EC_ERRORABORT);
    EXPECT_EQ(HRESULT(p1), E_FAIL);
    EXPECT_EQ(c.renderers[0]->Rendered().size(), 3u);
    EXPECT_EQ(c.control->Stop(), S_OK);
}

TEST_F(Streaming, EventsAreAnnouncedToTheNotifyWindow) {
    HWND window = CreateWindowEx(0, "Static", "notify", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    Chain c;
    Build(c, NewGraph(), {{kRgb24}}, false, false);
    const UINT kMessage = WM_APP + 8;
    // The last argument comes back as the message's lParam, which lets a window tell one graph
    // from another.
    ASSERT_EQ(c.events->SetNotifyWindow(reinterpret_cast<OAHWND>(window), kMessage, 77), S_OK);
    OAEVENT handle = 0;
    ASSERT_EQ(c.events->GetEventHandle(&handle), S_OK);
    ASSERT_TRUE(SUCCEEDED(c.control->Run()));
    // The handle is signalled while events are queued. It belongs to the graph, so the test does
    // not close it.
    ASSERT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(handle), DWORD(kWait)), WAIT_OBJECT_0);
    MSG msg{};
    ASSERT_TRUE(PeekMessage(&msg, window, kMessage, kMessage, PM_REMOVE));
    EXPECT_EQ(msg.lParam, 77);
    long code = 0;
    LONG_PTR p1, p2;
    ASSERT_EQ(c.events->GetEvent(&code, &p1, &p2, 0), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    EXPECT_EQ(c.events->GetEvent(&code, &p1, &p2, 0), E_ABORT); // nothing more queued
    // Taking the last event resets the handle, so a program that waits on it does not wake for an
    // empty queue.
    EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(handle), 0), DWORD(WAIT_TIMEOUT));
    // Ends the messages before the window they go to is destroyed.
    EXPECT_EQ(c.events->SetNotifyWindow(0, 0, 0), S_OK);
    c.control->Stop();
    DestroyWindow(window);
}

// A seek to 1.2 s in a stream with a key frame each second: the source restarts at 1.0 s, the
// converter drops what ends before the new segment, and the renderer's first sample is the one
// asked for (time 0 of the segment starting at 1.2 s).
TEST_F(Streaming, SeekingInEveryState) {
    // In units of 100 ns, so 1.2 s.
    const REFERENCE_TIME target = 12000000;
    enum class When { Stopped, Paused, Running };
    for (When when : {When::Stopped, When::Paused, When::Running}) {
        SCOPED_TRACE(int(when));
        Chain c;
        StreamSpec spec{kYv12};
        spec.duration = 2 * kSecond;
        spec.keyEvery = kSecond;
        // Only the running case keeps the clock. At normal speed the 2 s stream is still going
        // when the seek arrives; without a clock it might already be over.
        Build(c, NewGraph(), {spec}, true, when == When::Running);
        FakeRenderer* r = c.renderers[0];
        OAFilterState fs;
        if (when == When::Paused) {
            c.control->Pause();
            // Waits until a sample is held, so that the seek has to replace it.
            ASSERT_EQ(c.control->GetState(kWait, &fs), S_OK);
        } else if (when == When::Running) {
            ASSERT_TRUE(SUCCEEDED(c.control->Run()));
        }
        LONGLONG pos = target;
        ASSERT_EQ(c.seeking->SetPositions(&pos, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
                  S_OK);
        // The seek was made with nothing streaming, so this pause is what brings the first sample
        // from the new position.
        if (when == When::Stopped)
            c.control->Pause();
        // In a running graph the position moves on, so it is checked only where the graph holds
        // still.
        if (when != When::Running) {
            ASSERT_EQ(c.control->GetState(kWait, &fs), S_OK);
            auto prerolled = r->Prerolled();
            ASSERT_FALSE(prerolled.empty());
            // The last entry counts, because the paused case also has the sample prerolled before
            // the seek.
            EXPECT_EQ(prerolled.back(), 0);
            EXPECT_EQ(r->Segment(), target);
            LONGLONG now = 0;
            c.seeking->GetCurrentPosition(&now);
            EXPECT_EQ(now, target);
            c.control->Run();
        }
        long code = 0;
        ASSERT_EQ(c.events->WaitForCompletion(kWait, &code), S_OK);
        EXPECT_EQ(code, EC_COMPLETE);
        EXPECT_EQ(r->Segment(), target);
        auto rendered = r->Rendered();
        ASSERT_FALSE(rendered.empty());
        // Times count from the new segment: 2 s less 1.2 s leaves 0.8 s, and the last sample
        // starts one frame before that.
        EXPECT_EQ(rendered.back(), 2 * kSecond - target - kFrame);
        // Looks at the last 20 samples only, since a running graph may have shown others before
        // the seek, and needs at least that many in the list. A sample from 1.0 s would have the
        // time -0.2 s here.
        EXPECT_GE(*std::min_element(rendered.end() - 20, rendered.end()), 0);
        c.control->Stop();
    }
}

// Marks each sample where it is and passes it on.
class Marker final : public CTransInPlaceFilter {
public:
    Marker() : CTransInPlaceFilter(CLSID_ConvHigh) {}
    HRESULT CheckInputType(const AM_MEDIA_TYPE* mt) override {
        return mt->subtype == MEDIASUBTYPE_RGB24 ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // Writes into the sample's own buffer, and that same sample travels on downstream, so the
    // renderer can see the mark without a copy being made.
    HRESULT Transform(IMediaSample* sample) override {
        BYTE* p = nullptr;
        sample->GetPointer(&p);
        p[7] = 0x5A;
        ++marked;
        return S_OK;
    }
    // Counted on the streaming thread and read by the test, hence atomic.
    std::atomic<int> marked{0};
};

class MarkCheckingRenderer final : public FakeRenderer {
public:
    MarkCheckingRenderer() : FakeRenderer(CLSID_FakeRenderer, MEDIASUBTYPE_RGB24) {}
    // Checks the mark first and then lets the base class record the sample as usual.
    HRESULT DoRenderSample(IMediaSample* sample) override {
        BYTE* p = nullptr;
        sample->GetPointer(&p);
        if (p[7] == 0x5A)
            ++seenMarked;
        return FakeRenderer::DoRenderSample(sample);
    }
    std::atomic<int> seenMarked{0};
};

TEST_F(Streaming, InPlaceFilterChangesSamplesOnTheirWay) {
    IGraphBuilder* graph = NewGraph();
    FakeSource* src = NewSource({{kRgb24}});
    auto* marker = new Marker;
    auto* ren = new MarkCheckingRenderer;
    // AddChain adds the filters and connects them in the order of the list.
    ASSERT_EQ(AddChain(graph, {{src, u"Source"}, {marker, u"Marker"}, {ren, u"Renderer"}}), S_OK);
    ComPtr<IGraphBuilder>(graph).As<IMediaFilter>(IID_IMediaFilter)->SetSyncSource(nullptr);
    auto control = ComPtr<IGraphBuilder>(graph).As<IMediaControl>(IID_IMediaControl);
    auto events = ComPtr<IGraphBuilder>(graph).As<IMediaEventEx>(IID_IMediaEventEx);
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    long code = 0;
    ASSERT_EQ(events->WaitForCompletion(kWait, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    // The two counts together show that every sample passed the marker once and arrived with its
    // mark.
    EXPECT_EQ(marker->marked.load(), int(kSecond / kFrame));
    EXPECT_EQ(ren->seenMarked.load(), int(kSecond / kFrame));
    control->Stop();
    // The interfaces go before the graph's last Release. The test's own references keep the
    // filters alive until after that.
    control.Reset();
    events.Reset();
    graph->Release();
    src->Release();
    marker->Release();
    ren->Release();
}

// Build leaves the clock alone here, so the graph has to choose one itself.
TEST_F(Streaming, ClockChoiceAndForwardedInterfaces) {
    Chain c;
    Build(c, NewGraph(), {{kRgb24}, {kPcm}}, false, true);
    auto filter = ComPtr<IGraphBuilder>(c.graph).As<IMediaFilter>(IID_IMediaFilter);
    IReferenceClock* clock = nullptr;
    c.control->Pause();
    ASSERT_EQ(filter->GetSyncSource(&clock), S_OK);
    ASSERT_NE(clock, nullptr); // the system clock: no renderer here offers one
    REFERENCE_TIME t1 = 0, t2 = 0;
    clock->GetTime(&t1);
    clock->GetTime(&t2);
    // Two readings may be equal, but time must not go backwards.
    EXPECT_LE(t1, t2);
    clock->Release();
    // The graph is still paused, and a clock cannot be exchanged under filters that may be using
    // it.
    EXPECT_EQ(filter->SetSyncSource(nullptr), VFW_E_NOT_STOPPED);
    c.control->Stop();

    auto audio = ComPtr<IGraphBuilder>(c.graph).As<IBasicAudio>(IID_IBasicAudio);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->put_Volume(-600), S_OK);
    // The graph has no volume of its own: the call reached the audio renderer, second in the list
    // because its stream is the second one. The value read back below takes the same way.
    EXPECT_EQ(static_cast<FakeAudioRenderer*>(c.renderers[1])->volume, -600);
    long volume = 0;
    EXPECT_EQ(audio->get_Volume(&volume), S_OK);
    EXPECT_EQ(volume, -600);
    auto video = ComPtr<IGraphBuilder>(c.graph).As<IVideoWindow>(IID_IVideoWindow);
    ASSERT_TRUE(video); // answered by the graph, but no filter here has a window
    EXPECT_EQ(video->put_Visible(OATRUE), E_NOINTERFACE);
}

} // namespace
} // namespace fake
