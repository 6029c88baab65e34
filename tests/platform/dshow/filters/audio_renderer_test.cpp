// The SDL2 audio renderer under SDL's dummy driver: it plays a file to its end in real time on
// its own clock, which follows the played samples, and keeps its volume within range.
#include "MediaFiles.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/filters/FilterUuids.h"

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
