// The SDL2 audio renderer under SDL's dummy and disk drivers: it plays a file to its end in real
// time on its own clock, which follows the played samples, and shapes the sound by volume and balance.
#include "MediaFiles.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/filters/FilterUuids.h"
#include "platform/user/User.h"
#include "tests/support/PumpUntil.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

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

namespace {

// The seconds of sound (48 kHz, 16-bit stereo) in what SDL's disk driver wrote: the frames in which
// either channel is not silent (the driver writes silence while nothing is queued).
double SoundIn(const std::string& deviceFile) {
    std::ifstream in(deviceFile, std::ios::binary);
    const std::string pcm((std::istreambuf_iterator<char>(in)), {});
    size_t frames = 0;
    for (size_t i = 0; i + 4 <= pcm.size(); i += 4)
        frames += pcm[i] || pcm[i + 1] || pcm[i + 2] || pcm[i + 3];
    return double(frames) / 48000;
}

// What a run with a seek while running showed.
struct SeekRun {
    double before = 0; // the sound played before the seek
    double after = 0;  // and after it
    double toEnd = 0;  // the graph's clock from the seek to EC_COMPLETE
    int completions = 0;
};

// Plays the file from its start (the sound into `device`), seeks to `at` once 0.3 s of sound has
// been played and runs on until EC_COMPLETE.
void PlayAndSeek(IGraphBuilder* graph, const std::string& file, const std::string& device, LONGLONG at, SeekRun* run) {
    std::u16string name = media::Ole(file);
    ASSERT_EQ(graph->RenderFile(reinterpret_cast<LPCWSTR>(name.c_str()), nullptr), S_OK);
    auto control = ComPtr<IGraphBuilder>(graph).As<IMediaControl>(IID_IMediaControl);
    auto seeking = ComPtr<IGraphBuilder>(graph).As<IMediaSeeking>(IID_IMediaSeeking);
    auto events = ComPtr<IGraphBuilder>(graph).As<IMediaEventEx>(IID_IMediaEventEx);
    std::remove(device.c_str());
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    IReferenceClock* syncSource = nullptr;
    ASSERT_EQ(ComPtr<IGraphBuilder>(graph).As<IMediaFilter>(IID_IMediaFilter)->GetSyncSource(&syncSource), S_OK);
    auto clock = ComPtr<IReferenceClock>::Adopt(syncSource);
    ASSERT_TRUE(clock);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return SoundIn(device) >= 0.3; }, std::chrono::seconds(30)));
    REFERENCE_TIME seekedAt = 0, endedAt = 0;
    clock->GetTime(&seekedAt);
    ASSERT_EQ(seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    run->before = SoundIn(device);
    long code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!run->completions && std::chrono::steady_clock::now() < giveUp) {
        if (events->GetEvent(&code, &p1, &p2, 20) == S_OK) {
            events->FreeEventParams(code, p1, p2);
            run->completions += code == EC_COMPLETE;
        }
        testsupport::DispatchWaiting();
    }
    clock->GetTime(&endedAt);
    run->toEnd = double(endedAt - seekedAt) / 1e7;
    testsupport::PumpFor(std::chrono::milliseconds(300)); // a second completion would come meanwhile
    while (events->GetEvent(&code, &p1, &p2, 0) == S_OK) {
        events->FreeEventParams(code, p1, p2);
        run->completions += code == EC_COMPLETE;
    }
    control->Stop();
    run->after = SoundIn(device) - run->before;
}

} // namespace

// Both renderers on the audio clock: a seek while running skips ahead, so the file ends early,
// and EC_COMPLETE still comes once. What was played is measured by what the device played (SDL's
// disk driver writes it to a file) and by the graph's clock, which follows it, so that a machine
// too busy to decode in real time does not count.
TEST_F(MediaGraphTest, PlaybackSeeksWhileRunningAndEndsOnce) {
    SetMerit(CLSID_DSoundRender, MERIT_PREFERRED);
    SetMerit(CLSID_VideoRenderer, MERIT_PREFERRED);
    const std::string file = media::MakeFile(media::FormatNamed("mpeg1")); // 2 s, a tone at 48 kHz in stereo
    const std::string device = media::ScratchFolder() + "/seek played.raw";
    const LONGLONG length = 20000000, at = 15000000; // 1.5 s of 2
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", device.c_str(), 1);
    // A machine so busy that the seek came only near the end is given another try.
    SeekRun run;
    for (int attempt = 0; attempt < 4 && (attempt == 0 || run.before > 1.0); ++attempt) {
        run = SeekRun{};
        IGraphBuilder* graph = NewGraph();
        PlayAndSeek(graph, file, device, at, &run);
        graph->Release();
        if (HasFatalFailure())
            break;
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SDL_DISKAUDIOFILE");
    ASSERT_LE(run.before, 1.0) << "no seek while the file was still playing";
    EXPECT_EQ(run.completions, 1);
    // 0.3 s played, then the last 0.5 s: the end came no sooner than that on the clock, and after
    // the seek the device played about that much sound, well short of the rest of the file from
    // where the seek found it (what was queued ahead of the clock, 0.2 s, may be played after
    // the seek or not at all).
    const double rest = double(length - at) / 1e7;
    EXPECT_GT(run.toEnd, rest - 0.2);
    EXPECT_GT(run.after, rest - 0.3);
    EXPECT_LT(run.after, rest + 0.5) << "the seek after " << run.before << " s of sound did not skip";
}

// The volume and the balance shape what the device plays: SDL's disk driver writes the played
// samples to a file, whose channels' peaks are compared with the file's own.
TEST_F(MediaGraphTest, AudioRendererAppliesVolumeAndBalanceToTheChannels) {
    SetMerit(CLSID_DSoundRender, MERIT_PREFERRED);
    std::string file = media::MakeFile(media::FormatNamed("tone")); // stereo, the same tone on both sides
    media::RunResult source = media::Run({"ffmpeg", "-nostdin", "-v", "error", "-i", file, "-f", "s16le", "-"});
    ASSERT_TRUE(source.ok);
    // The largest magnitude of each channel of interleaved 16-bit stereo.
    auto peaks = [](const std::string& pcm) {
        std::array<int, 2> peak{0, 0};
        for (size_t i = 0; i + 4 <= pcm.size(); i += 4)
            for (int c = 0; c < 2; ++c) {
                int16_t v = int16_t(uint8_t(pcm[i + 2 * c]) | uint8_t(pcm[i + 2 * c + 1]) << 8);
                peak[c] = std::max(peak[c], std::abs(int(v)));
            }
        return peak;
    };
    const std::array<int, 2> original = peaks(source.out);
    ASSERT_GT(original[0], 1000);
    ASSERT_EQ(original[0], original[1]);

    struct Case {
        long volume, balance;
        double left, right; // the expected factors
    } cases[] = {
        {-600, 0, 0.501, 0.501},   // 6 dB down on both sides
        {0, -2000, 1.0, 0.1},      // the right side 20 dB down
        {-600, 10000, 0.0, 0.501}, // the left side silent, the right one at the volume
    };
    const std::string played = media::ScratchFolder() + "/played.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", played.c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "volume " << c.volume << ", balance " << c.balance);
        std::remove(played.c_str());
        IGraphBuilder* graph = NewGraph();
        {
            ASSERT_EQ(graph->RenderFile(reinterpret_cast<LPCWSTR>(media::Ole(file).c_str()), nullptr), S_OK);
            auto audio = ComPtr<IGraphBuilder>(graph).As<IBasicAudio>(IID_IBasicAudio);
            ASSERT_TRUE(audio);
            ASSERT_EQ(audio->put_Volume(c.volume), S_OK);
            ASSERT_EQ(audio->put_Balance(c.balance), S_OK);
            long balance = 0;
            EXPECT_EQ(audio->put_Balance(10001), E_INVALIDARG);
            EXPECT_EQ(audio->get_Balance(&balance), S_OK);
            EXPECT_EQ(balance, c.balance) << "a refused balance changes nothing";
            auto control = ComPtr<IGraphBuilder>(graph).As<IMediaControl>(IID_IMediaControl);
            ASSERT_TRUE(SUCCEEDED(control->Run()));
            long code = 0;
            ComPtr<IGraphBuilder>(graph).As<IMediaEventEx>(IID_IMediaEventEx)->WaitForCompletion(20000, &code);
            control->Stop();
            EXPECT_EQ(code, EC_COMPLETE);
        }
        graph->Release();
        std::ifstream in(played, std::ios::binary);
        const std::string samples((std::istreambuf_iterator<char>(in)), {});
        ASSERT_GT(samples.size(), 48000u * 4) << "at least a second was played";
        const std::array<int, 2> peak = peaks(samples);
        EXPECT_NEAR(peak[0], c.left * original[0], 0.02 * original[0] + 1);
        EXPECT_NEAR(peak[1], c.right * original[1], 0.02 * original[1] + 1);
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SDL_DISKAUDIOFILE");
}
