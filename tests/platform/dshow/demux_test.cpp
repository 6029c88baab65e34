// One demultiplexing thread feeding queued output pins: every stream is delivered in order and
// completes once, and Stop ends the producer and every delivery thread even when a paused
// renderer has filled the queues.
#include "FakeFilters.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/QueuedOutputPin.h"

#include <algorithm>
#include <thread>

namespace fake {
namespace {

using tlx::com::ComPtr;

class DemuxPin final : public CQueuedOutputPin {
public:
    DemuxPin(CBaseFilter* f, const std::u16string& name, const AM_MEDIA_TYPE& type)
        : CQueuedOutputPin(f, name, 2), m_type(type) {}
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* pmt) override {
        return pmt->subtype == m_type.subtype ? S_OK : S_FALSE;
    }
    HRESULT GetMediaType(int position, AM_MEDIA_TYPE* pmt) override {
        return position == 0 ? CopyMediaType(pmt, &m_type) : VFW_S_NO_MORE_ITEMS;
    }
    // Asks for four 16-byte buffers with alignment 1 and no prefix, ignoring what the other side
    // proposed. The count matters more than the size: once all four are held downstream,
    // GetDeliveryBuffer has none left and the producer has to wait.
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES*) override {
        ALLOCATOR_PROPERTIES want{4, 16, 1, 0}, got{};
        return alloc->SetProperties(&want, &got);
    }

private:
    AM_MEDIA_TYPE m_type;
};

class DemuxSource final : public CBaseFilter {
public:
    explicit DemuxSource(int packets) : CBaseFilter(CLSID_FakeSource), m_packets(packets) {
        m_pins.Add(new DemuxPin(this, u"Video", kRgb24));
        m_pins.Add(new DemuxPin(this, u"Audio", kPcm));
    }
    int GetPinCount() override { return m_pins.Count(); }
    CBasePin* GetPin(int n) override { return m_pins.At(n); }

    // The state is read before the base call changes it, because only the step from stopped may
    // start a thread: pausing a running graph must keep the current one, and assigning to a
    // joinable std::thread terminates the program.
    HRESULT Pause() override {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        bool starting = m_state == State_Stopped;
        HRESULT hr = CBaseFilter::Pause();
        if (SUCCEEDED(hr) && starting) {
            // Left set by an earlier Stop, the flag would make the new thread leave its loop at
            // once, so it is cleared before the thread exists.
            m_stop = false;
            m_thread = std::thread(&DemuxSource::Demux, this);
        }
        return hr;
    }
    // The order matters: the flag keeps the producer from going round again, the base call frees
    // it from a blocking wait, and only then can the join be sure to return. A second call finds
    // nothing to join.
    HRESULT Stop() override {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        m_stop = true;
        HRESULT hr = CBaseFilter::Stop(); // wakes the producer: queues refuse, buffers are decommitted
        if (m_thread.joinable())
            m_thread.join();
        return hr;
    }
    // Stays true after Demux has returned, until Stop joins the thread; false means joined, not
    // merely finished.
    bool Demuxing() const { return m_thread.joinable(); }
    std::atomic<int> produced{0};

private:
    // Destroying a joinable std::thread terminates the program, so it is joined here while the
    // members it uses still exist.
    ~DemuxSource() override { Stop(); }
    void Demux() {
        for (int i = 0; i < m_packets && !m_stop; ++i)
            for (int p = 0; p < 2 && !m_stop; ++p) {
                auto* pin = static_cast<DemuxPin*>(m_pins.At(p));
                IMediaSample* s = nullptr;
                if (pin->GetDeliveryBuffer(&s) != S_OK)
                    return;
                // Both pins get the same times for packet i: packet 3 runs from 3 to 4 kFrame on
                // each.
                REFERENCE_TIME start = i * kFrame, end = start + kFrame;
                s->SetTime(&start, &end);
                HRESULT hr = pin->QueueSample(s);
                s->Release();
                if (hr != S_OK)
                    return;
                ++produced;
            }
        // Skipped after a stop, and by the early returns above, so a stream cut short does not
        // announce its end.
        for (int p = 0; p < 2 && !m_stop; ++p)
            static_cast<DemuxPin*>(m_pins.At(p))->QueueEndOfStream();
    }
    CPinList m_pins;
    int m_packets;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class Demux : public GraphTest {
protected:
    void Build(int packets) {
        graph = NewGraph();
        source = new DemuxSource(packets);
        video = NewRenderer(MEDIASUBTYPE_RGB24);
        audio = NewRenderer(MEDIASUBTYPE_PCM);
        graph->AddFilter(source, u"Demux");
        graph->AddFilter(video, u"Video");
        graph->AddFilter(audio, u"Audio");
        for (int p = 0; p < 2; ++p) {
            IPin* out = PinOf(source, PINDIR_OUTPUT, p);
            IPin* in = PinOf(p == 0 ? video : audio, PINDIR_INPUT);
            EXPECT_EQ(graph->ConnectDirect(out, in, nullptr), S_OK);
            out->Release();
            in->Release();
        }
        // With no clock the renderers do not wait for the sample times, so the test runs as fast
        // as samples flow.
        ComPtr<IGraphBuilder>(graph).As<IMediaFilter>(IID_IMediaFilter)->SetSyncSource(nullptr);
        control = ComPtr<IGraphBuilder>(graph).As<IMediaControl>(IID_IMediaControl);
        events = ComPtr<IGraphBuilder>(graph).As<IMediaEventEx>(IID_IMediaEventEx);
    }
    // The interface pointers refer to the graph, so they go before its own reference; the filters'
    // references from Build are given up last.
    void TearDown() override {
        control.Reset();
        events.Reset();
        graph->Release();
        source->Release();
        video->Release();
        audio->Release();
        GraphTest::TearDown();
    }
    IGraphBuilder* graph = nullptr;
    DemuxSource* source = nullptr;
    FakeRenderer *video = nullptr, *audio = nullptr;
    ComPtr<IMediaControl> control;
    ComPtr<IMediaEventEx> events;
};

TEST_F(Demux, EveryStreamIsDeliveredInOrderAndCompletesOnce) {
    Build(30);
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    long code = 0;
    ASSERT_EQ(events->WaitForCompletion(5000, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    for (FakeRenderer* r : {video, audio}) {
        auto times = r->Rendered();
        ASSERT_EQ(times.size(), 30u);
        EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    }
    long c;
    LONG_PTR p1, p2;
    int completes = 0;
    // Counts what is still queued after WaitForCompletion, so the expected 1 includes the event
    // that ended the wait. One completion per renderer would give 2.
    while (events->GetEvent(&c, &p1, &p2, 0) == S_OK)
        completes += c == EC_COMPLETE;
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(control->Stop(), S_OK);
    EXPECT_FALSE(source->Demuxing());
}

TEST_F(Demux, StopEndsAProducerHeldBackByAPausedRenderer) {
    Build(1000);
    control->Pause();
    OAFilterState fs;
    ASSERT_EQ(control->GetState(5000, &fs), S_OK); // both renderers hold their first sample
    // 1000 packets on two pins make 2000 samples, so a smaller count shows that the producer has
    // not run through them all.
    EXPECT_LT(source->produced.load(), 2000);      // the queues and buffers hold the producer back
    EXPECT_EQ(control->Stop(), S_OK);
    EXPECT_FALSE(source->Demuxing());
    for (int p = 0; p < 2; ++p)
        EXPECT_EQ(static_cast<CQueuedOutputPin*>(source->GetPin(p))->Queued(), 0u);
}

} // namespace
} // namespace fake
