// The render engine on files FFmpeg makes: three clips from two files with a gap, rendered through
// the timeline source's group pins into recording renderers. Frames are FFmpeg's frames at the
// clips' media times, the sound is FFmpeg's sound at those times, the gap is black and silent, and
// the output is as long as the timeline; a seek starts at the position; every stretch mode places
// the picture as FFmpeg's scaler and padder do; what the engine refuses.
#include "media/des/TimelineWrappers.h"

#include "tests/platform/dshow/filters/MediaFiles.h"

#include "platform/dshow/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>

namespace {

using namespace DES;
using tlx::dshow::ComPtr;
constexpr LONGLONG kSecond = 10000000;
constexpr LONGLONG kFrame = 400000;
constexpr int kRate = 44100;

DEFINE_GUID(CLSID_RecordingRenderer, 0xB1D7A3C2, 0x5E64, 0x4F0B, 0x9A, 0x3E, 0x27, 0x61, 0xC4, 0x0D, 0x8B, 0x15);

// Keeps every sample that reaches it: its times and its bytes.
class Recorder final : public tlx::dshow::CBaseRenderer {
public:
    explicit Recorder(const GUID& major) : CBaseRenderer(CLSID_RecordingRenderer), m_major(major) {}
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* pmt) override {
        return pmt->majortype == m_major ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT DoRenderSample(IMediaSample* sample) override {
        REFERENCE_TIME s = -1, e = -1;
        sample->GetTime(&s, &e);
        BYTE* p = nullptr;
        sample->GetPointer(&p);
        std::lock_guard<std::mutex> lock(m_lock);
        starts.push_back(s);
        stops.push_back(e);
        samples.emplace_back(p, p + sample->GetActualDataLength());
        return S_OK;
    }
    AM_MEDIA_TYPE Type() { return m_pin.CurrentMediaType(); }
    std::vector<uint8_t> Joined() {
        std::vector<uint8_t> all;
        for (const auto& s : samples)
            all.insert(all.end(), s.begin(), s.end());
        return all;
    }
    void Clear() {
        starts.clear();
        stops.clear();
        samples.clear();
    }

    std::mutex m_lock;
    std::vector<REFERENCE_TIME> starts, stops;
    std::vector<std::vector<uint8_t>> samples;

private:
    GUID m_major;
};

// Two files of 352 x 288 at 25 frames per second with a rising and a falling tone.
struct Sources {
    std::string a, b;
};
const Sources& MakeSources() {
    static const Sources sources = [] {
        Sources s{media::ScratchFolder() + "/clip a.mpg", media::ScratchFolder() + "/clip b.avi"};
        auto make = [](const char* video, const char* tone, const char* seconds, std::vector<std::string> codec,
                       const std::string& path) {
            std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f",    "lavfi", "-i", video,
                                             "-f",     "lavfi",    "-i", tone,    "-t", seconds, "-ac",   "2"};
            argv.insert(argv.end(), codec.begin(), codec.end());
            argv.push_back(path);
            EXPECT_TRUE(media::Run(argv).ok) << "could not make " << path;
        };
        make("testsrc=size=352x288:rate=25", "aevalsrc=0.5*sin(2*PI*(300+150*t)*t):s=48000", "4",
             {"-c:v", "mpeg2video", "-q:v", "3", "-c:a", "mp2", "-b:a", "192k", "-f", "mpeg"}, s.a);
        make("testsrc2=size=352x288:rate=25", "aevalsrc=0.5*sin(2*PI*(900-100*t)*t):s=44100", "3",
             {"-c:v", "mjpeg", "-q:v", "2", "-pix_fmt", "yuvj420p", "-c:a", "pcm_s16le"}, s.b);
        return s;
    }();
    return sources;
}

// How far a stream of the kind ("v" or "a") starts after the file's start, in seconds.
double StreamOffset(const std::string& file, const char* kind) {
    static std::map<std::string, double> known;
    const std::string key = file + ":" + kind;
    if (auto it = known.find(key); it != known.end())
        return it->second;
    media::RunResult r = media::Run({"ffprobe", "-v", "error", "-select_streams", std::string(kind) + ":0",
                                     "-show_entries", "stream=start_time:format=start_time", "-of", "csv=p=0", file});
    std::istringstream lines(r.out);
    std::vector<double> times;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line.find("N/A") == std::string::npos)
            times.push_back(std::stod(line));
    return known[key] = times.size() == 2 ? times[0] - times[1] : 0;
}

// FFmpeg's frame nearest to `seconds` (from the file's start), through the filters when given, as
// packed top-down BGR rows. The frame is picked by its number while decoding from the start, so no
// seek of FFmpeg's own can land elsewhere.
std::vector<unsigned char> FFmpegFrame(const std::string& file, double seconds, const std::string& filters = "") {
    const long k = std::lround(std::max(0.0, (seconds - StreamOffset(file, "v")) / 0.04));
    std::string chain = "select=eq(n\\," + std::to_string(k) + ")";
    if (!filters.empty())
        chain += "," + filters;
    media::RunResult r = media::Run({"ffmpeg", "-nostdin", "-v", "error", "-i", file, "-vf", chain, "-frames:v", "1",
                                     "-f", "rawvideo", "-pix_fmt", "bgr24", "-"});
    return std::vector<unsigned char>(r.out.begin(), r.out.end());
}

// FFmpeg's sound of the whole file as 16-bit stereo at 44.1 kHz, and where it starts.
struct Sound {
    std::vector<int16_t> samples;
    int64_t first = 0; // the sample index (from the file's start) of samples[0]
};
Sound FFmpegSound(const std::string& file) {
    media::RunResult r = media::Run({"ffmpeg", "-nostdin", "-v", "error", "-i", file, "-vn", "-f", "s16le", "-ac", "2",
                                     "-ar", std::to_string(kRate), "-"});
    Sound s;
    s.samples.resize(r.out.size() / 2);
    std::memcpy(s.samples.data(), r.out.data(), s.samples.size() * 2);
    s.first = std::llround(StreamOffset(file, "a") * kRate);
    return s;
}

// A bottom-up 24-bit frame as packed top-down rows.
std::vector<unsigned char> TopDown(const std::vector<uint8_t>& frame, int width, int height) {
    const size_t row = size_t((width * 3 + 3) & ~3);
    std::vector<unsigned char> out(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y)
        std::memcpy(out.data() + size_t(y) * size_t(width) * 3, frame.data() + size_t(height - 1 - y) * row,
                    size_t(width) * 3);
    return out;
}

// The signal-to-noise ratio of `got` against `expected`, in dB.
double Snr(const int16_t* got, const int16_t* expected, size_t n) {
    double signal = 0, noise = 0;
    for (size_t i = 0; i < n; ++i) {
        signal += double(expected[i]) * expected[i];
        noise += double(got[i] - expected[i]) * (got[i] - expected[i]);
    }
    return noise == 0 ? 100 : 10 * std::log10(signal / noise);
}

struct Clip {
    const std::string* file;
    LONGLONG mediaStart, mediaStop, start, stop;
};

class RenderEngine : public media::MediaGraphTest {
protected:
    void TearDown() override {
        recorders.clear();
        engine.Release();
        timeline.Release();
        media::MediaGraphTest::TearDown();
    }
    // A timeline of a video group (and an audio group) with the clips on one track each.
    void Build(SIZE size, int stretch, const std::vector<Clip>& clips, bool audio = true) {
        ASSERT_TRUE(timeline.Create());
        xAMTimelineGroup video(timeline.AddVideoGroup(24, size, 25.0));
        xAMTimelineTrack videoTrack(video.AddTrack(timeline.Get()));
        xAMTimelineTrack audioTrack;
        if (audio) {
            xAMTimelineGroup sound(timeline.AddAudioGroup(kRate));
            audioTrack.Attach(sound.AddTrack(timeline.Get()));
        }
        for (const Clip& c : clips) {
            ASSERT_TRUE(videoTrack.AddSource(timeline.Get(), c.file->c_str(), {c.mediaStart, c.mediaStop},
                                             {c.start, c.stop}, stretch));
            if (audio) {
                ASSERT_TRUE(audioTrack.AddSource(timeline.Get(), c.file->c_str(), {c.mediaStart, c.mediaStop},
                                                 {c.start, c.stop}, 1));
            }
        }
    }
    // The engine's front end with a recorder on each group's pin.
    void Connect() {
        ASSERT_TRUE(engine.Create());
        ASSERT_EQ(engine.Get()->SetTimelineObject(timeline.Get()), S_OK);
        ASSERT_EQ(engine.Get()->ConnectFrontEnd(), S_OK);
        IGraphBuilder* graph = engine.GetFilterGraph();
        ASSERT_NE(graph, nullptr);
        for (int g = 0; g < timeline.GetGroupCount(); ++g) {
            auto* recorder = new Recorder(g == 0 ? MEDIATYPE_Video : MEDIATYPE_Audio);
            recorders.push_back(ComPtr<Recorder>::Adopt(recorder));
            ASSERT_EQ(graph->AddFilter(recorder, reinterpret_cast<LPCWSTR>(g == 0 ? u"video" : u"audio")), S_OK);
            IPin* in = fake::PinOf(recorder, PINDIR_INPUT);
            ASSERT_EQ(graph->ConnectDirect(engine.GetGroupOutputPin(g), in, nullptr), S_OK);
            in->Release();
        }
        EXPECT_EQ(engine.GetGroupOutputPin(timeline.GetGroupCount()), nullptr);
    }
    long Run() { return media::RunToEnd(engine.GetFilterGraph()); }

    xAMTimeline timeline;
    xRenderEngine engine;
    std::vector<ComPtr<Recorder>> recorders;
};

TEST_F(RenderEngine, ClipsAreTheFilesFramesAndSoundWithABlackSilentGap) {
    const Sources& files = MakeSources();
    // 0..1 s of A from 1 s, a gap to 1.4 s, 1.4..2.4 s of B from 0.6 s, 2.4..2.8 s of A from 2.8 s.
    const std::vector<Clip> cut = {
        {&files.a, 1 * kSecond, 2 * kSecond, 0, 1 * kSecond},
        {&files.b, 6 * kSecond / 10, 16 * kSecond / 10, 14 * kSecond / 10, 24 * kSecond / 10},
        {&files.a, 28 * kSecond / 10, 32 * kSecond / 10, 24 * kSecond / 10, 28 * kSecond / 10},
    };
    Build(SIZE{352, 288}, 2, cut);
    EXPECT_EQ(timeline.GetDuration(), 28 * kSecond / 10);
    Connect();
    ASSERT_EQ(Run(), EC_COMPLETE);

    // Video: 70 frames of the group's type at 25 per second, times following one another.
    Recorder& video = *recorders[0].Get();
    AM_MEDIA_TYPE type = video.Type();
    EXPECT_EQ(type.subtype, MEDIASUBTYPE_RGB24);
    ASSERT_EQ(type.cbFormat, sizeof(VIDEOINFOHEADER));
    EXPECT_EQ(reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat)->AvgTimePerFrame, kFrame);
    ASSERT_EQ(video.samples.size(), 70u);
    for (size_t n = 0; n < video.samples.size(); ++n) {
        EXPECT_EQ(video.starts[n], LONGLONG(n) * kFrame);
        EXPECT_EQ(video.stops[n], LONGLONG(n + 1) * kFrame);
        ASSERT_EQ(video.samples[n].size(), 352u * 288 * 3);
    }
    for (const Clip& c : cut) {
        for (LONGLONG t = c.start; t < c.stop; t += 3 * kFrame) {
            const double media = double(c.mediaStart + (t - c.start)) / kSecond;
            SCOPED_TRACE(*c.file + " at " + std::to_string(media));
            std::vector<unsigned char> expected = FFmpegFrame(*c.file, media);
            ASSERT_EQ(expected.size(), 352u * 288 * 3);
            EXPECT_GT(media::Psnr(TopDown(video.samples[size_t(t / kFrame)], 352, 288), expected), 35.0);
            // Not merely a similar picture: the neighbouring frames are further off.
            if (t > c.start) {
                EXPECT_LT(media::Psnr(TopDown(video.samples[size_t(t / kFrame) - 1], 352, 288), expected),
                          media::Psnr(TopDown(video.samples[size_t(t / kFrame)], 352, 288), expected));
            }
        }
    }
    for (size_t n = 25; n < 35; ++n) // the gap
        EXPECT_EQ(std::count(video.samples[n].begin(), video.samples[n].end(), 0), 352 * 288 * 3) << n;

    // Sound: 2.8 s of 16-bit stereo at 44.1 kHz, FFmpeg's sound of each clip, silence in the gap.
    Recorder& audio = *recorders[1].Get();
    const WAVEFORMATEX* wfx = reinterpret_cast<const WAVEFORMATEX*>(audio.Type().pbFormat);
    ASSERT_NE(wfx, nullptr);
    EXPECT_EQ(wfx->nSamplesPerSec, DWORD(kRate));
    EXPECT_EQ(wfx->nChannels, 2);
    EXPECT_EQ(wfx->wBitsPerSample, 16);
    std::vector<uint8_t> bytes = audio.Joined();
    ASSERT_EQ(bytes.size(), size_t(28 * kRate / 10) * 4);
    EXPECT_EQ(audio.starts.front(), 0);
    EXPECT_EQ(audio.stops.back(), 28 * kSecond / 10);
    const auto* pcm = reinterpret_cast<const int16_t*>(bytes.data());
    EXPECT_EQ(std::count(pcm + kRate * 2, pcm + kRate * 14 / 10 * 2, 0), kRate * 4 / 10 * 2);
    std::map<const std::string*, Sound> sounds = {{&files.a, FFmpegSound(files.a)}, {&files.b, FFmpegSound(files.b)}};
    for (const Clip& c : cut) {
        SCOPED_TRACE(*c.file);
        const Sound& sound = sounds[c.file];
        // Leaving out 5 ms at either end, where the resampler starts and stops.
        const int64_t edge = kRate / 200, from = c.start * kRate / kSecond + edge, to = c.stop * kRate / kSecond - edge;
        const int64_t mediaFrom = c.mediaStart * kRate / kSecond + edge - sound.first;
        ASSERT_GE(mediaFrom, 0);
        ASSERT_LE(size_t(mediaFrom + to - from) * 2, sound.samples.size());
        EXPECT_GT(Snr(pcm + from * 2, sound.samples.data() + mediaFrom * 2, size_t(to - from) * 2), 30.0);
        // A quarter of a millisecond off is heard.
        EXPECT_LT(Snr(pcm + from * 2, sound.samples.data() + (mediaFrom + 11) * 2, size_t(to - from) * 2), 20.0);
    }
}

TEST_F(RenderEngine, ASeekStartsAtThePosition) {
    const Sources& files = MakeSources();
    Build(SIZE{352, 288}, 2,
          {{&files.a, 0, 1 * kSecond, 0, 1 * kSecond}, {&files.b, 1 * kSecond, 2 * kSecond, 1 * kSecond, 2 * kSecond}});
    Connect();
    auto seeking = ComPtr<IGraphBuilder>(engine.GetFilterGraph()).As<IMediaSeeking>(IID_IMediaSeeking);
    ASSERT_TRUE(seeking);
    LONGLONG duration = 0;
    EXPECT_EQ(seeking->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 2 * kSecond);
    LONGLONG position = 14 * kSecond / 10;
    ASSERT_EQ(seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
              S_OK);
    ASSERT_EQ(Run(), EC_COMPLETE);
    Recorder& video = *recorders[0].Get();
    ASSERT_EQ(video.samples.size(), 15u);
    EXPECT_EQ(video.starts.front(), 0);
    EXPECT_GT(media::Psnr(TopDown(video.samples.front(), 352, 288), FFmpegFrame(files.b, 1.4)), 35.0);
    EXPECT_EQ(recorders[1].Get()->Joined().size(), size_t(kRate * 6 / 10) * 4);
}

TEST_F(RenderEngine, StretchModesPlaceThePicture) {
    const Sources& files = MakeSources();
    // 352 x 288 into 720 x 576: stretched, centred uncut, fitted with side bars, filling with the
    // top and bottom cut off.
    const std::pair<int, const char*> modes[] = {
        {0, "scale=720:576"},
        {1, "pad=720:576:184:144"},
        {2, "scale=704:576,pad=720:576:8:0"},
        {3, "scale=720:589,crop=720:576:0:6"},
    };
    for (const auto& [mode, filters] : modes) {
        SCOPED_TRACE(mode);
        Build(SIZE{720, 576}, mode, {{&files.b, 12 * kFrame, 13 * kFrame, 0, kFrame}}, false);
        Connect();
        ASSERT_EQ(Run(), EC_COMPLETE);
        ASSERT_EQ(recorders[0].Get()->samples.size(), 1u);
        std::vector<unsigned char> expected = FFmpegFrame(files.b, 0.48, filters);
        ASSERT_EQ(expected.size(), 720u * 576 * 3);
        EXPECT_GT(media::Psnr(TopDown(recorders[0].Get()->samples[0], 720, 576), expected), 30.0);
        recorders.clear();
        engine.Release();
    }
}

TEST_F(RenderEngine, WhatTheEngineRefuses) {
    const Sources& files = MakeSources();
    EXPECT_FALSE(engine.Release()); // nothing held, nothing called
    EXPECT_EQ(engine.GetFilterGraph(), nullptr);
    ASSERT_TRUE(engine.Create());
    EXPECT_EQ(engine.Get()->ConnectFrontEnd(), E_UNEXPECTED); // no timeline
    EXPECT_EQ(engine.GetGroupOutputPin(0), nullptr);
    EXPECT_EQ(engine.Get()->RenderOutputPins(), E_UNEXPECTED);

    // A source whose file is missing fails the front end, which then has no pins.
    const std::string missing = media::ScratchFolder() + "/gone.avi";
    Build(SIZE{352, 288}, 2, {{&files.a, 0, kSecond, 0, kSecond}, {&missing, 0, kSecond, 0, 0}});
    ASSERT_EQ(engine.Get()->SetTimelineObject(timeline.Get()), S_OK);
    EXPECT_EQ(engine.Get()->ConnectFrontEnd(), VFW_E_NOT_FOUND);
    EXPECT_EQ(engine.GetGroupOutputPin(0), nullptr);

    // A video group whose type is not uncompressed RGB.
    ASSERT_TRUE(timeline.Create());
    xAMTimelineGroup group(timeline.AddVideoGroup(24, SIZE{352, 288}, 25.0));
    AM_MEDIA_TYPE yuv{};
    yuv.majortype = MEDIATYPE_Video;
    yuv.subtype = MEDIASUBTYPE_YUY2;
    ASSERT_TRUE(group.SetMediaType(&yuv));
    ASSERT_EQ(engine.Get()->SetTimelineObject(timeline.Get()), S_OK);
    EXPECT_EQ(engine.Get()->ConnectFrontEnd(), VFW_E_INVALIDMEDIATYPE);

    EXPECT_TRUE(engine.Release());
    EXPECT_FALSE(engine.Release());
}

} // namespace
