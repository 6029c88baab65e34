// The filter graph object: events reaching the listener on this thread with pointer-sized
// parameters, the position tick and its end with Release, a graph without events, graph files in
// the debug folder, the video fitting and the event names.
#include "media/xFilterGraph.h"

#include "tests/platform/dshow/FakeFilters.h"
#include "tests/support/PumpUntil.h"

#include "foundation/Settings.h"
#include "platform/com/ComApi.h"
#include "platform/user/User.h"
#include "platform/win32/DrivePaths.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using namespace DirectShow;
using fake::GraphTest;

// Keeps every event in order of arrival until a test clears the list. There is no lock because the
// graph calls in while the test thread pumps messages. Each test declares its listener before the
// graph, so the listener is destroyed last.
struct Recorder : iFilterGraphNotify {
    void OnGraphEvent(xFilterGraph* g, long code, LONG_PTR p1, LONG_PTR p2) override {
        graph = g;
        events.push_back({code, p1, p2});
    }
    int Count(long code) const {
        int n = 0;
        for (const Event& e : events)
            n += e.code == code;
        return n;
    }
    struct Event {
        long code;
        LONG_PTR p1, p2;
    };
    // The last sender, null until an event arrives; it is compared with the address of the wrapper
    // object, not of the COM graph inside it.
    xFilterGraph* graph = nullptr;
    std::vector<Event> events;
};

class Graph : public GraphTest {
protected:
    // A source of `seconds` feeding a renderer, in the graph.
    void Build(xFilterGraph& graph, REFERENCE_TIME length = fake::kSecond) {
        fake::StreamSpec spec{fake::kRgb24};
        spec.duration = length;
        fake::FakeSource* source = fake::NewSource({spec});
        IBaseFilter* renderer = fake::NewRenderer();
        ASSERT_EQ(fake::AddChain(graph.Get(), {{static_cast<IBaseFilter*>(source), u"source"}, {renderer, u"render"}}),
                  S_OK);
        // The graph took its own references when the filters were added, so the ones from creation
        // are given back here and the filters live as long as the graph keeps them.
        static_cast<IBaseFilter*>(source)->Release();
        renderer->Release();
    }
};

TEST_F(Graph, EventsReachTheListenerInOrderWithPointerSizedParameters) {
    Recorder listener;
    {
        xFilterGraph graph;
        ASSERT_TRUE(graph.IsValid());
        EXPECT_TRUE(graph.SetNotify(&listener, false));
        ASSERT_NE(graph.NotifyWindow(), nullptr);
        IMediaEventSink* sink = nullptr;
        ASSERT_EQ(graph.Get()->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink)), S_OK);
        // The value needs 45 bits: cut to 32 it would arrive as 0x56789ABC. Its negative, sent as
        // the second parameter, also checks that the sign survives.
        const LONG_PTR wide = static_cast<LONG_PTR>(0x123456789ABCLL);
        sink->Notify(EC_USER + 5, wide, -wide);
        sink->Notify(EC_USER + 6, 1, 2);
        sink->Release();
        // Delivery needs this thread's message loop, so nothing is recorded before the pump. It
        // ends at two events or after ten seconds; the exact count below then catches a third.
        EXPECT_TRUE(testsupport::PumpUntil([&] { return listener.events.size() >= 2; }, std::chrono::seconds(10)));
        ASSERT_EQ(listener.events.size(), 2u);
        EXPECT_EQ(listener.events[0].code, EC_USER + 5);
        EXPECT_EQ(listener.events[0].p1, wide);
        EXPECT_EQ(listener.events[0].p2, -wide);
        EXPECT_EQ(listener.events[1].code, EC_USER + 6);
        EXPECT_EQ(listener.graph, &graph);

        // Unhooked, nothing more arrives.
        EXPECT_TRUE(graph.SetNotify(nullptr, false));
        EXPECT_EQ(graph.Listener(), nullptr);
        ASSERT_EQ(graph.Get()->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink)), S_OK);
        sink->Notify(EC_USER + 7, 0, 0);
        sink->Release();
        // There is no event to wait for, so the pump runs for a fixed time to give a wrongly
        // delivered one its chance.
        testsupport::PumpFor(std::chrono::milliseconds(50)); // nothing comes meanwhile
        EXPECT_EQ(listener.events.size(), 2u);
    }
}

TEST_F(Graph, PositionTicksWhileRunningWithTheWish) {
    Recorder listener;
    xFilterGraph graph;
    // Three seconds of stream against one second of running keeps the end out of reach, so the
    // first tick parameter stays 0 while the second gives the whole length.
    Build(graph, 3 * fake::kSecond);
    graph.SetNotify(&listener, true);
    ASSERT_TRUE(graph.Run());
    testsupport::PumpFor(std::chrono::seconds(1)); // the ticks of one second
    EXPECT_TRUE(graph.Stop());
    int ticks = listener.Count(kPositionTick);
    // A range, as timer messages are not exact and the pump may end just before or after a tick.
    EXPECT_GE(ticks, 2);
    EXPECT_LE(ticks, 4);
    for (const Recorder::Event& e : listener.events) {
        // The graph's own events reach the same listener, so ticks are picked out by their code.
        if (e.code == kPositionTick) {
            EXPECT_EQ(e.p1, 0); // not at the end yet
            EXPECT_EQ(e.p2, 3 * fake::kSecond);
        }
    }
    // Stopped: no more ticks.
    listener.events.clear();
    testsupport::PumpFor(std::chrono::milliseconds(400)); // nothing comes meanwhile
    EXPECT_EQ(listener.Count(kPositionTick), 0);

    // Without the wish Run sets no timer.
    graph.SetNotify(&listener, false);
    ASSERT_TRUE(graph.Run());
    testsupport::PumpFor(std::chrono::milliseconds(400)); // nothing comes meanwhile
    graph.Stop();
    EXPECT_EQ(listener.Count(kPositionTick), 0);
}

TEST_F(Graph, ReleaseEndsTheTick) {
    Recorder listener;
    xFilterGraph graph;
    Build(graph, 3 * fake::kSecond);
    graph.SetNotify(&listener, true);
    ASSERT_TRUE(graph.Run());
    // Read before Release, to look for messages left for this window and to compare it after
    // Create.
    HWND window = graph.NotifyWindow();
    // The graph is still running here: Release alone has to end the timer, without a Stop before
    // it.
    EXPECT_TRUE(graph.Release());
    // Sleeping instead of pumping matters: a pump would dispatch a WM_TIMER, and the peek below
    // could no longer find it.
    std::this_thread::sleep_for(std::chrono::milliseconds(400)); // no timer comes meanwhile
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, window, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_FALSE(graph.IsValid());
    // The object can be used again, with the same window.
    ASSERT_TRUE(graph.Create(nullptr));
    EXPECT_TRUE(graph.SetNotify(&listener, false));
    EXPECT_EQ(graph.NotifyWindow(), window);
}

TEST_F(Graph, WithoutAGraphManagerNothingIsHooked) {
    Recorder listener;
    IBaseFilter* notAGraph = fake::NewRenderer();
    {
        // A live COM object of the wrong kind. Only the three IUnknown methods mean the same
        // through this pointer, so the wrapper may do no more than query it for interfaces.
        xFilterGraph graph(reinterpret_cast<IGraphBuilder*>(notAGraph));
        // SetNotify answers true even so; that nothing was hooked shows only in the null listener
        // below.
        EXPECT_TRUE(graph.SetNotify(&listener, true));
        EXPECT_EQ(graph.Listener(), nullptr);
        EXPECT_FALSE(graph.Run());
        EXPECT_FALSE(graph.Stop());
        EXPECT_FALSE(graph.SaveGraphFile(u"none.grf"));
        EXPECT_EQ(graph.RegisterInRot(), E_FAIL); // no running object table here
    }
    notAGraph->Release();
}

TEST_F(Graph, GraphFilesGoIntoTheDebugFolder) {
    // The space and the dot in the folder's name check that the path is neither split at a blank
    // nor cut as if at an extension.
    std::string debug = m_dir + "/debug files.d/graphs";
    ASSERT_EQ(WriteSettingString(ProductKey, "DebugFolder", WindowsPathFromLinux(debug).c_str()), 0);
    xFilterGraph graph;
    Build(graph);
    EXPECT_TRUE(graph.SaveGraphFile(u"fail1.grf")); // the folder is made on demand
    EXPECT_TRUE(std::filesystem::is_regular_file(debug + "/fail1.grf"));

    // A name with a drive is the path itself, also past 255 characters.
    std::string deep = m_dir;
    // Each level adds 35 characters, so eight add 280 and pass 255 however short the test folder's
    // path is.
    for (int i = 0; i < 8; ++i)
        deep += "/a rather long folder name number " + std::to_string(i);
    std::filesystem::create_directories(deep);
    std::string windows = WindowsPathFromLinux(deep) + "\\direct.grf";
    ASSERT_GT(windows.size(), 255u);
    EXPECT_TRUE(graph.SaveGraphFile(tlx::com::ToOle(windows)));
    EXPECT_TRUE(std::filesystem::is_regular_file(deep + "/direct.grf"));
}

TEST(VideoFit, CentresKeepingTheAspect) {
    struct Case {
        LONG W, H;
        SIZE video;
        RECT expected;
    } cases[] = {
        {1600, 900, {640, 480}, {200, 0, 1400, 900}}, // 4:3 in 16:9: full height, centred across
        {800, 600, {1024, 576}, {0, 75, 800, 525}},   // 16:9 in 4:3: full width, centred down
        {320, 240, {0, 0}, {0, 0, 320, 240}},         // no video: the whole area
    };
    for (const Case& c : cases) {
        // For 640 x 480 in 1600 x 900 the height limits: 900 * 640 / 480 = 1200 wide, leaving
        // (1600 - 1200) / 2 = 200 at the left and a right edge of 1400. Right and bottom are
        // edges, not sizes.
        RECT r = FitVideoRect(c.W, c.H, c.video);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}

// Codes next to known ones, such as 4 and 0x0F, must give EC_UNKNOWN and not a neighbour's name;
// -1 checks that a negative code is handled too. Zero has a text of its own, "0".
TEST(EventNames, KnownAndUnknownCodes) {
    struct Case {
        long code;
        const char* name;
    } cases[] = {{0, "0"},
                 {1, "EC_COMPLETE"},
                 {3, "EC_ERRORABORT"},
                 {4, "EC_UNKNOWN"},
                 {0x0E, "EC_PAUSED"},
                 {0x0F, "EC_UNKNOWN"},
                 {0x1F, "EC_DEVICE_LOST"},
                 {0x24, "EC_STEP_COMPLETE"},
                 {0x201, "EC_SNDDEV_OUT_ERROR"},
                 {0x8001, "EC_USER+1"},
                 {0x8002, "EC_UNKNOWN"},
                 {-1, "EC_UNKNOWN"}};
    for (const Case& c : cases)
        EXPECT_STREQ(GetEventCodeName(c.code), c.name) << c.code;
}

} // namespace
