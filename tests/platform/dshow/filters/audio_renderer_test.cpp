// The SDL2 audio renderer under SDL's dummy driver: it plays a file to its end in real time on
// its own clock, which follows the played samples, and keeps its volume within range.
#include "MediaFiles.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/filters/FilterUuids.h"
#include "platform/user/User.h"

#include <chrono>

using namespace tlx::dshow;
using media::MediaGraphTest;

TEST_F(MediaGraphTest, AudioRendererPlaysOnItsOwnClockWithItsVolume) {
    SetMerit(CLSID_DSoundRender, MERIT_PREFERRED);
    std::string file = media::MakeFile(media::FormatNamed("tone"));
    IGraphBuilder* graph = NewGraph();
    {
        std::u16string name = media::Ole(file);
        ASSERT_EQ(graph->RenderFile(reinterpret_cast<LPCWSTR>(name.c_str()), nullptr), S_OK);
        auto audio = ComPtr<IGraphBuilder>(graph).As<IBasicAudio>(IID_IBasicAudio);
        ASSERT_TRUE(audio);
        long volume = 1;
        EXPECT_EQ(audio->put_Volume(-2500), S_OK);
        for (long bad : {1L, -10001L})
            EXPECT_EQ(audio->put_Volume(bad), E_INVALIDARG);
        EXPECT_EQ(audio->get_Volume(&volume), S_OK);
        EXPECT_EQ(volume, -2500);

        IBaseFilter* renderer = nullptr;
        ASSERT_EQ(graph->FindFilterByName(reinterpret_cast<LPCWSTR>(u"Default DirectSound Device"), &renderer), S_OK);
        auto clock = ComPtr<IBaseFilter>::Adopt(renderer).As<IReferenceClock>(IID_IReferenceClock);
        ASSERT_TRUE(clock);
        auto control = ComPtr<IGraphBuilder>(graph).As<IMediaControl>(IID_IMediaControl);
        auto started = std::chrono::steady_clock::now();
        REFERENCE_TIME t0 = 0, t1 = 0;
        clock->GetTime(&t0);
        ASSERT_TRUE(SUCCEEDED(control->Run()));
        long code = 0;
        ComPtr<IGraphBuilder>(graph).As<IMediaEventEx>(IID_IMediaEventEx)->WaitForCompletion(20000, &code);
        clock->GetTime(&t1);
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        control->Stop();
        EXPECT_EQ(code, EC_COMPLETE);
        // Two seconds of sound take about two seconds, and the clock went with them.
        EXPECT_GT(wall, 1.5);
        EXPECT_LT(wall, 4.0);
        EXPECT_NEAR(double(t1 - t0) / 1e7, wall, 0.5);
    }
    graph->Release();
}

// Both renderers on the audio clock: a seek while running skips ahead, so the file ends early,
// and EC_COMPLETE still comes once.
TEST_F(MediaGraphTest, PlaybackSeeksWhileRunningAndEndsOnce) {
    SetMerit(CLSID_DSoundRender, MERIT_PREFERRED);
    SetMerit(CLSID_VideoRenderer, MERIT_PREFERRED);
    std::string file = media::MakeFile(media::FormatNamed("mpeg1"));
    IGraphBuilder* graph = NewGraph();
    {
        std::u16string name = media::Ole(file);
        ASSERT_EQ(graph->RenderFile(reinterpret_cast<LPCWSTR>(name.c_str()), nullptr), S_OK);
        auto control = ComPtr<IGraphBuilder>(graph).As<IMediaControl>(IID_IMediaControl);
        auto seeking = ComPtr<IGraphBuilder>(graph).As<IMediaSeeking>(IID_IMediaSeeking);
        auto events = ComPtr<IGraphBuilder>(graph).As<IMediaEventEx>(IID_IMediaEventEx);
        auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(SUCCEEDED(control->Run()));
        auto pumpFor = [](int ms) {
            auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            MSG msg;
            while (std::chrono::steady_clock::now() < end)
                while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                    DispatchMessage(&msg);
        };
        pumpFor(300);
        LONGLONG at = 15000000; // 1.5 s of 2
        ASSERT_EQ(seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
        int completions = 0;
        while (std::chrono::steady_clock::now() - started < std::chrono::seconds(3)) {
            long code = 0;
            LONG_PTR p1 = 0, p2 = 0;
            if (events->GetEvent(&code, &p1, &p2, 10) == S_OK) {
                events->FreeEventParams(code, p1, p2);
                completions += code == EC_COMPLETE;
                if (code == EC_COMPLETE)
                    break;
            }
            pumpFor(10);
        }
        double ended = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        pumpFor(300);
        long code = 0;
        LONG_PTR p1 = 0, p2 = 0;
        while (events->GetEvent(&code, &p1, &p2, 0) == S_OK) {
            events->FreeEventParams(code, p1, p2);
            completions += code == EC_COMPLETE;
        }
        control->Stop();
        EXPECT_EQ(completions, 1);
        // 0.3 s played, then the last 0.5 s: well before the two seconds of the whole file.
        EXPECT_GT(ended, 0.6);
        EXPECT_LT(ended, 1.6);
    }
    graph->Release();
}
