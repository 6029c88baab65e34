// The audio renderer's clock while it plays: SDL hands the device a period of samples at a time,
// yet the clock runs on evenly between those moments instead of standing still and jumping by a
// period, so that pictures timed by it are shown at an even pace.
#include "MediaFiles.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/filters/FilterUuids.h"

#include <chrono>
#include <thread>

using namespace tlx::dshow;
using media::MediaGraphTest;

TEST_F(MediaGraphTest, AudioClockRunsEvenlyBetweenDeviceTakes) {
    SetMerit(CLSID_DSoundRender, MERIT_PREFERRED);
    std::string file = media::MakeFile(media::FormatNamed("tone"));
    IGraphBuilder* graph = NewGraph();
    {
        std::u16string name = media::Ole(file);
        ASSERT_EQ(graph->RenderFile(reinterpret_cast<LPCWSTR>(name.c_str()), nullptr), S_OK);
        IBaseFilter* renderer = nullptr;
        ASSERT_EQ(graph->FindFilterByName(reinterpret_cast<LPCWSTR>(u"Default DirectSound Device"), &renderer), S_OK);
        auto clock = ComPtr<IBaseFilter>::Adopt(renderer).As<IReferenceClock>(IID_IReferenceClock);
        ASSERT_TRUE(clock);
        auto control = ComPtr<IGraphBuilder>(graph).As<IMediaControl>(IID_IMediaControl);
        ASSERT_TRUE(SUCCEEDED(control->Run()));
        using Clock = std::chrono::steady_clock;
        auto started = Clock::now(), before = started;
        REFERENCE_TIME last = 0;
        clock->GetTime(&last);
        int pairs = 0;
        REFERENCE_TIME clockRun = 0;
        while (Clock::now() - started < std::chrono::milliseconds(1200)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // the clock is read every millisecond
            REFERENCE_TIME now = 0;
            clock->GetTime(&now);
            auto at = Clock::now();
            auto system = std::chrono::duration_cast<std::chrono::microseconds>(at - before).count() * 10;
            ASSERT_GE(now, last); // never backwards
            // Reads close together in time: the clock moved no more than the time between them
            // and the few milliseconds a busy machine may hold the reader or the device's thread
            // (up to half a period), never a whole device period (1,024 samples, over 20 ms) at once.
            if (system <= 30000) {
                ++pairs;
                EXPECT_LE(now - last, system + 100000) << "after " << pairs << " close reads";
            }
            clockRun += now - last;
            last = now;
            before = at;
        }
        control->Stop();
        EXPECT_GT(pairs, 100);
        EXPECT_NEAR(double(clockRun) / 1e7, 1.2, 0.4); // and it kept time
    }
    graph->Release();
}
