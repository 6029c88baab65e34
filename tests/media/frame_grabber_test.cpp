// The frame grabber on files FFmpeg makes: pictures at the start, the middle, inside groups of
// pictures (through FFmpeg's decoders and the maker's MPEG-2 decoder) and past the end equal
// FFmpeg's own frames; sizes fitted and .bmp files written; files that cannot give a
// picture fail at once or at their end, never dispatching messages; short buffers ignored; the
// callback's log line queued for the user-interface thread; no callback once a grab returned;
// thumbnails of widths libswscale writes past a row's end of.
#include "media/des/xMediaDetEx.h"

#include "tests/dvd/DvdTestSupport.h"
#include "tests/platform/dshow/filters/MediaFiles.h"
#include "tests/support/WaitUntil.h"

#include "foundation/wnd/xDib.h"
#include "foundation/LogReceiver.h"
#include "foundation/xLogger.h"
#include "platform/com/ComApi.h"
#include "maker/filters/MakerClasses.h"
#include "maker/filters/MakerInterfaces.h"
#include "platform/user/User.h"
#include "platform/win32/SyncApi.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <thread>

namespace {

using DES::xMediaDetEx;
using Clock = std::chrono::steady_clock;

// Counts the buffers that reach the grabber.
struct CountingGrabber : xMediaDetEx {
    void OnGrabberBuffer(double time, BYTE* buffer, long length) override {
        ++buffers;
        xMediaDetEx::OnGrabberBuffer(time, buffer, length);
    }
    std::atomic<int> buffers{0};
};

// Hands every buffer on cut to half its length, in a copy of that length.
struct ShortBufferGrabber : xMediaDetEx {
    void OnGrabberBuffer(double time, BYTE* buffer, long length) override {
        std::vector<BYTE> half(buffer, buffer + length / 2);
        xMediaDetEx::OnGrabberBuffer(time, half.data(), long(half.size()));
    }
};

// A 24-bit DIB (bottom-up rows padded to 4 bytes) as packed top-down BGR rows.
std::vector<unsigned char> TopDown(xDib& dib) {
    const BITMAPINFOHEADER& h = dib.Header();
    long w = h.biWidth, ht = std::labs(h.biHeight), row = (w * 3 + 3) & ~3L;
    std::vector<unsigned char> out(size_t(w * ht * 3));
    for (long y = 0; y < ht; ++y)
        std::copy_n(dib.Bits() + (ht - 1 - y) * row, w * 3, out.data() + y * w * 3);
    return out;
}

class FrameGrabber : public media::MediaGraphTest {};

// The times FFmpeg shows the video's pictures at, in seconds from the file's start (the earliest start
// of its streams), in showing order: the first picture may start after the file's start, the streams
// may start at different times and a picture may be missing.
// Decoded once per file and process.
std::vector<double> PictureTimes(const std::string& file) {
    static std::map<std::string, std::vector<double>> known;
    if (auto it = known.find(file); it != known.end())
        return it->second;
    media::RunResult pictures = media::Run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                            "frame=best_effort_timestamp_time", "-of", "csv=p=0", file});
    media::RunResult start =
        media::Run({"ffprobe", "-v", "error", "-show_entries", "format=start_time", "-of", "csv=p=0", file});
    auto number = [](std::string line) {
        line = line.substr(0, line.find(','));
        return line.empty() || line.find("N/A") != std::string::npos ? 0.0 : std::stod(line);
    };
    const double origin = number(start.out);
    std::vector<double> times;
    std::istringstream lines(pictures.out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            times.push_back(number(line) - origin);
    EXPECT_FALSE(times.empty()) << "no pictures in " << file;
    return known[file] = times;
}

// FFmpeg's picture number `n` (from 0, in showing order; none past the last), decoded from the file's
// start. FFmpeg's seeking is not used: on program streams its input seek lands after the key picture
// before the time and answers with the next key picture. Every picture is decoded in one run, once per
// file, shape and process.
// With `displayShape`, in the shape it is shown in, as the file grabber gives it (a DV picture's pixels
// are not square).
std::vector<unsigned char> FFmpegFrame(const std::string& file, long n, bool displayShape = false) {
    static std::map<std::pair<std::string, bool>, std::vector<std::vector<unsigned char>>> known;
    auto [at, fresh] = known.try_emplace({file, displayShape});
    std::vector<std::vector<unsigned char>>& pictures = at->second;
    if (fresh) {
        std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-i", file};
        if (displayShape)
            argv.insert(argv.end(), {"-vf", "scale=trunc(iw*sar/2+0.5)*2:ih"});
        argv.insert(argv.end(), {"-vsync", "passthrough", "-f", "rawvideo", "-pix_fmt", "bgr24", "-"});
        const media::RunResult r = media::Run(argv);
        const size_t count = PictureTimes(file).size();
        EXPECT_TRUE(r.ok && count > 0 && r.out.size() % count == 0) << "pictures of " << file;
        const size_t bytes = count > 0 ? r.out.size() / count : 0;
        for (size_t i = 0; bytes > 0 && i < count; ++i)
            pictures.emplace_back(r.out.begin() + long(i * bytes), r.out.begin() + long((i + 1) * bytes));
    }
    const size_t i = size_t(std::max(0L, n));
    return i < pictures.size() ? pictures[i] : std::vector<unsigned char>();
}

// FFmpeg's picture showing at `seconds` (from the file's start): the last one starting at or before it.
std::vector<unsigned char> FrameShowingAt(const std::string& file, double seconds, bool displayShape = false) {
    const std::vector<double> times = PictureTimes(file);
    const long shown = long(std::upper_bound(times.begin(), times.end(), seconds + 1e-6) - times.begin()) - 1;
    return FFmpegFrame(file, shown, displayShape);
}

// Grabs FFmpeg's pictures of the given numbers, each at the time FFmpeg shows it, from a file opened
// by the grabber, and checks each against FFmpeg's: above 40 dB, and nearer to it than to the pictures
// before and after.
void ExpectFFmpegsFrames(xMediaDetEx& grabber, const std::string& file, std::initializer_list<int> frames) {
    const std::vector<double> times = PictureTimes(file);
    for (int n : frames) {
        SCOPED_TRACE("frame " + std::to_string(n));
        ASSERT_LT(size_t(n), times.size());
        xMediaDetEx::GrabRequest request;
        request.time = LONGLONG(std::llround(times[size_t(n)] * 1e7));
        ASSERT_TRUE(grabber.GrabFrame(request));
        std::unique_ptr<xDib> picture(static_cast<xDib*>(request.picture));
        ASSERT_TRUE(picture);
        std::vector<unsigned char> got = TopDown(*picture);
        std::vector<unsigned char> expected = FFmpegFrame(file, n);
        ASSERT_EQ(got.size(), expected.size());
        const double psnr = media::Psnr(got, expected);
        EXPECT_GT(psnr, 40.0);
        for (int neighbour : {n - 1, n + 1}) {
            std::vector<unsigned char> other = FFmpegFrame(file, neighbour);
            if (neighbour >= 0 && other.size() == got.size()) {
                EXPECT_GT(psnr, media::Psnr(got, other)) << "nearer to frame " << neighbour;
            }
        }
    }
}

// The class of the filter the pin is connected to; GUID_NULL when unconnected.
CLSID ClassConnectedTo(DirectShow::iPin& pin) {
    CLSID clsid = GUID_NULL;
    IPin* other = nullptr;
    if (!pin.IsValid() || FAILED(pin.Get()->ConnectedTo(&other)) || !other)
        return clsid;
    PIN_INFO info{};
    if (SUCCEEDED(other->QueryPinInfo(&info)) && info.pFilter) {
        info.pFilter->GetClassID(&clsid);
        info.pFilter->Release();
    }
    other->Release();
    return clsid;
}

// Files of three seconds at 25 frames per second whose groups of pictures have 12 pictures with
// two B-pictures between the others.
std::string MakeGopFile(const std::string& name, std::vector<std::string> options) {
    std::string path = media::ScratchFolder() + "/" + name;
    std::vector<std::string> argv = {"ffmpeg",
                                     "-nostdin",
                                     "-v",
                                     "error",
                                     "-y",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "testsrc=size=320x240:rate=25",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "sine=frequency=440:sample_rate=48000",
                                     "-t",
                                     "3",
                                     "-ac",
                                     "2",
                                     "-g",
                                     "12",
                                     "-bf",
                                     "2"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(path);
    EXPECT_TRUE(media::Run(argv).ok) << "could not make " << path;
    return path;
}

struct GopCase {
    const char* name;
    std::vector<std::string> options;
    CLSID decoder; // with the maker's classes registered
};

// Grabs inside groups of pictures (B- and P-pictures, none a key picture) and the last picture,
// through the decoder the graph picks: the seek must start the decoder at the key picture before
// the time and the pictures must be timed in showing order.
void GrabsInsideGroupsOfPictures(bool maker) {
    const std::vector<GopCase> cases = {
        {"gop.mpg", {"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"}, CLSID_MakerMpeg2Decoder},
        {"gop mpeg2.avi", {"-c:v", "mpeg2video", "-c:a", "pcm_s16le"}, CLSID_MakerMpeg2Decoder},
        {"gop mpeg4.avi", {"-c:v", "mpeg4", "-c:a", "pcm_s16le"}, CLSID_VideoDecoder},
    };
    for (const GopCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = MakeGopFile(c.name, c.options);
        xMediaDetEx grabber;
        DirectShow::iPin video;
        ASSERT_TRUE(grabber.OpenFile(file.c_str(), &video));
        ExpectFFmpegsFrames(grabber, file, {7, 17, 30, 46, 58});
        EXPECT_TRUE(ClassConnectedTo(video) == (maker ? c.decoder : CLSID_VideoDecoder));
        // Past the end: FFmpeg's last picture.
        xMediaDetEx::GrabRequest late;
        late.time = 3600 * 10000000LL;
        ASSERT_TRUE(grabber.GrabFrame(late));
        std::unique_ptr<xDib> picture(static_cast<xDib*>(late.picture));
        ASSERT_TRUE(picture);
        long frames = media::ProbeFrameCount(file, "v");
        std::vector<unsigned char> last = FFmpegFrame(file, frames - 1);
        EXPECT_GT(media::Psnr(TopDown(*picture), last), 40.0);
    }
}

TEST_F(FrameGrabber, PicturesAtStartMiddleAndPastTheEndAreFFmpegsFrames) {
    constexpr LONGLONG kFrame = 400000; // the test files run at 25 frames per second
    for (const char* name : {"mpeg2", "mjpeg", "dv"}) {
        SCOPED_TRACE(name);
        std::string file = media::MakeFile(media::FormatNamed(name));
        CountingGrabber grabber;
        // The picture showing at the time used, as FFmpeg decodes it.
        auto grab = [&](LONGLONG asked) {
            SCOPED_TRACE(asked);
            xMediaDetEx::GrabRequest request;
            request.file = file.c_str();
            request.time = asked;
            EXPECT_TRUE(grabber.GrabFrame(request));
            EXPECT_EQ(grabber.State(), 2);
            std::unique_ptr<xDib> picture(static_cast<xDib*>(request.picture));
            EXPECT_TRUE(picture);
            if (picture) {
                EXPECT_EQ(picture->Header().biBitCount, 24);
                std::vector<unsigned char> got = TopDown(*picture);
                std::vector<unsigned char> expected = FrameShowingAt(file, double(request.time) / 1e7, true);
                EXPECT_EQ(got.size(), expected.size());
                // A DV picture is resampled to its display width by the grabber's own stretch, not FFmpeg's.
                if (got.size() == expected.size()) {
                    EXPECT_GT(media::Psnr(got, expected), std::string(name) == "dv" ? 34.0 : 40.0);
                }
            }
            // The streaming threads have ended with the grab: nothing reaches the grabber after it.
            int seen = grabber.buffers;
            std::this_thread::sleep_for(std::chrono::milliseconds(100)); // nothing comes meanwhile
            EXPECT_EQ(grabber.buffers, seen);
            return request.time;
        };
        EXPECT_EQ(grab(0), 0);
        EXPECT_EQ(grab(10000000), 10000000);
        // Past the end: the last picture, one frame before the end.
        LONGLONG last = grab(100 * 10000000LL);
        EXPECT_NEAR(double(last), media::ProbeDuration(file) * 1e7 - kFrame, kFrame);
        EXPECT_EQ(grab(last + kFrame), last); // exactly at the end
        EXPECT_EQ(grab(last), last);
        // That is FFmpeg's last frame.
        long frames = media::ProbeFrameCount(file, "v");
        std::vector<unsigned char> final = FFmpegFrame(file, frames - 1, true);
        xMediaDetEx::GrabRequest request;
        request.time = last;
        ASSERT_TRUE(grabber.GrabFrame(request));
        std::unique_ptr<xDib> picture(static_cast<xDib*>(request.picture));
        ASSERT_TRUE(picture);
        EXPECT_GT(media::Psnr(TopDown(*picture), final), std::string(name) == "dv" ? 34.0 : 40.0);
    }
}

TEST_F(FrameGrabber, GrabsInsideGroupsOfPicturesAreFFmpegsFrames) {
    GrabsInsideGroupsOfPictures(false);
}

// The maker's MPEG-2 decoder, registered above FFmpeg's as the program has it.
TEST_F(FrameGrabber, GrabsInsideGroupsOfPicturesThroughTheMakersDecoderAreFFmpegsFrames) {
    maker::filters::RegisterMakerClasses();
    GrabsInsideGroupsOfPictures(true);
}

// The maker's decoder in a paused graph seeked while its streaming runs (forwards, backwards and
// forwards again): each seek flushes it, and the picture held is FFmpeg's at the new position.
TEST_F(FrameGrabber, APausedGraphSeekedByFlushesShowsFFmpegsFrames) {
    maker::filters::RegisterMakerClasses();
    const std::string file = MakeGopFile("gop.mpg", {"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"});
    const std::vector<double> times = PictureTimes(file);
    IGraphBuilder* graph = NewGraph();
    {
        tlx::dshow::ComPtr<IBaseFilter> filter = media::AddFilter(graph, CLSID_SampleGrabber, u"grabber");
        auto grabber = filter.As<ISampleGrabber>(IID_ISampleGrabber);
        AM_MEDIA_TYPE rgb{};
        rgb.majortype = MEDIATYPE_Video;
        rgb.subtype = MEDIASUBTYPE_RGB24;
        grabber->SetMediaType(&rgb);
        grabber->SetBufferSamples(TRUE);
        ASSERT_EQ(graph->RenderFile(reinterpret_cast<LPCWSTR>(media::Ole(file).c_str()), nullptr), S_OK);
        bool makers = false; // the maker's decoder is in the video chain
        IEnumFilters* filters = nullptr;
        graph->EnumFilters(&filters);
        for (IBaseFilter* f = nullptr; filters->Next(1, &f, nullptr) == S_OK; f->Release()) {
            CLSID clsid = GUID_NULL;
            f->GetClassID(&clsid);
            makers = makers || clsid == CLSID_MakerMpeg2Decoder;
        }
        filters->Release();
        EXPECT_TRUE(makers);

        auto control = tlx::dshow::ComPtr<IGraphBuilder>(graph).As<IMediaControl>(IID_IMediaControl);
        auto seeking = tlx::dshow::ComPtr<IGraphBuilder>(graph).As<IMediaSeeking>(IID_IMediaSeeking);
        OAFilterState state = 0;
        control->Pause();
        ASSERT_EQ(control->GetState(10000, &state), S_OK);
        for (int n : {46, 17, 58}) {
            SCOPED_TRACE(n);
            LONGLONG at = std::llround(times[size_t(n)] * 1e7);
            ASSERT_EQ(seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
                      S_OK);
            ASSERT_EQ(control->GetState(10000, &state), S_OK);
            long size = 0;
            ASSERT_EQ(grabber->GetCurrentBuffer(&size, nullptr), S_OK);
            ASSERT_EQ(size, 320 * 240 * 3);
            std::vector<unsigned char> bottomUp(static_cast<size_t>(size)), got(static_cast<size_t>(size));
            ASSERT_EQ(grabber->GetCurrentBuffer(&size, reinterpret_cast<long*>(bottomUp.data())), S_OK);
            for (int y = 0; y < 240; ++y)
                std::copy_n(bottomUp.data() + (239 - y) * 960, 960, got.data() + y * 960);
            const double psnr = media::Psnr(got, FFmpegFrame(file, n));
            EXPECT_GT(psnr, 40.0);
            EXPECT_GT(psnr, media::Psnr(got, FFmpegFrame(file, n - 1)));
            EXPECT_GT(psnr, media::Psnr(got, FFmpegFrame(file, n + 1)));
        }
        control->Stop();
    }
    graph->Release();
}

// Thumbnails of files whose widths libswscale's vector loops write past the end of (424 and 1080,
// 8 modulo 16): an MPEG-4 Part 2 MP4 with AAC, H.264 4:2:2 and H.264 as wide as a portrait phone
// picture (kept low: a whole one takes long under the checking allocator); each is FFmpeg's first frame. A write past
// the picture's buffer corrupts the heap (tools/heapcheck).
TEST_F(FrameGrabber, ThumbnailsOfWidthsTheScalerRunsPastAreFFmpegsFrames) {
    struct Case {
        const char* name;
        const char* size;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"mpeg4 424.mp4", "424x240", {"-c:v", "mpeg4", "-profile:v", "0", "-c:a", "aac"}},
        {"h264 422 424.mp4", "424x240", {"-c:v", "libx264", "-pix_fmt", "yuv422p", "-c:a", "aac"}},
        {"h264 1080.mp4", "1080x240", {"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = media::ScratchFolder() + "/" + c.name;
        std::vector<std::string> argv = {"ffmpeg",
                                         "-nostdin",
                                         "-v",
                                         "error",
                                         "-y",
                                         "-f",
                                         "lavfi",
                                         "-i",
                                         std::string("testsrc2=duration=0.4:rate=25:size=") + c.size,
                                         "-f",
                                         "lavfi",
                                         "-i",
                                         "sine=duration=0.4:sample_rate=22050",
                                         "-ac",
                                         "2"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.push_back(file);
        ASSERT_TRUE(media::Run(argv).ok) << "could not make " << file;
        xMediaDetEx grabber;
        xMediaDetEx::GrabRequest request;
        request.file = file.c_str();
        ASSERT_TRUE(grabber.GrabFrame(request));
        std::unique_ptr<xDib> picture(static_cast<xDib*>(request.picture));
        ASSERT_TRUE(picture);
        const std::vector<unsigned char> got = TopDown(*picture), expected = FFmpegFrame(file, 0);
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_GT(media::Psnr(got, expected), 40.0);
    }
}

TEST_F(FrameGrabber, FitsTheRequestedSizeAndWritesBmpFiles) {
    std::string file = media::MakeFile(media::FormatNamed("mpeg2"));
    std::string bmp = media::ScratchFolder() + "/thumb 1.bmp";
    xMediaDetEx grabber;
    xMediaDetEx::GrabRequest request;
    request.file = file.c_str();
    request.width = 160;
    request.height = 160;
    ASSERT_TRUE(grabber.GrabFrame(request));
    std::unique_ptr<xDib> picture(static_cast<xDib*>(request.picture));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Header().biWidth, 160);
    EXPECT_EQ(std::labs(picture->Header().biHeight), 120);

    xMediaDetEx::GrabRequest save; // the file opened last
    save.savePath = bmp.c_str();
    save.width = 90;
    save.height = 90;
    save.time = 10000000;
    ASSERT_TRUE(grabber.GrabFrame(save));
    EXPECT_EQ(save.picture, nullptr);
    std::ifstream in(bmp, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GE(bytes.size(), 54u);
    auto le32 = [&](size_t at) {
        return int32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
    };
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(le32(18), 90);
    EXPECT_EQ(std::abs(le32(22)), 67); // 90 x 67.5, aspect kept
    EXPECT_EQ(bytes[28], 24);
}

TEST_F(FrameGrabber, FilesWithoutAPictureFailWellWithinTheWaitAndDispatchNothing) {
    std::string mpeg = media::MakeFile(media::FormatNamed("mpeg2"));
    std::ifstream in(mpeg, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    // An MPEG file whose bytes after its first pack header are noise.
    std::string noisy = media::ScratchFolder() + "/noisy.mpg";
    std::mt19937 random(11);
    for (size_t i = 14; i < bytes.size(); ++i)
        bytes[i] = char(random() | 0x80); // no zero bytes, so no start code
    std::ofstream(noisy, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));

    const UINT kProbe = WM_USER + 77;
    ASSERT_TRUE(PostThreadMessage(GetCurrentThreadId(), kProbe, 0, 0));
    for (const std::string& file :
         {media::MakeFile(media::FormatNamed("tone")), noisy, media::ScratchFolder() + "/missing.mpg"}) {
        SCOPED_TRACE(file);
        xMediaDetEx grabber;
        xMediaDetEx::GrabRequest request;
        request.file = file.c_str();
        auto start = Clock::now();
        EXPECT_FALSE(grabber.GrabFrame(request));
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(xMediaDetEx::kWaitMs));
        EXPECT_EQ(request.picture, nullptr);
    }
    MSG msg;
    EXPECT_TRUE(PeekMessage(&msg, nullptr, kProbe, kProbe, PM_REMOVE)); // still waiting: nothing dispatched
}

// No picture is taken from a short buffer, and the pause that completes without one ends the grab
// at once, with false.
TEST_F(FrameGrabber, BuffersShorterThanThePictureAreIgnored) {
    ShortBufferGrabber grabber;
    xMediaDetEx::GrabRequest request;
    request.file = media::MakeFile(media::FormatNamed("mjpeg")).c_str();
    auto start = Clock::now();
    EXPECT_FALSE(grabber.GrabFrame(request));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(xMediaDetEx::kWaitMs / 2));
    EXPECT_EQ(request.picture, nullptr);
}

// Each grabber waits for its own picture: pictures arriving for another grabber at the same time
// do not end its wait.
TEST_F(FrameGrabber, PicturesOfAnotherGrabberDoNotEndAWait) {
    std::string file = media::MakeFile(media::FormatNamed("mjpeg"));
    std::atomic<bool> done{false};
    std::atomic<int> grabbed{0};
    std::thread other([&] {
        xMediaDetEx grabber;
        while (!done) {
            xMediaDetEx::GrabRequest request;
            request.file = file.c_str();
            request.time = 5000000;
            grabbed += grabber.GrabFrame(request);
            delete static_cast<xDib*>(request.picture);
        }
    });
    EXPECT_TRUE(testsupport::WaitUntil([&] { return grabbed > 0; }, std::chrono::minutes(1))) << "no grab succeeded";
    for (int i = 0; i < 3; ++i) {
        ShortBufferGrabber starved;
        xMediaDetEx::GrabRequest request;
        request.file = file.c_str();
        EXPECT_FALSE(starved.GrabFrame(request));
        EXPECT_EQ(request.picture, nullptr);
    }
    done = true;
    other.join();
}

TEST_F(FrameGrabber, CallbackLogLineIsQueuedForTheUserInterfaceThread) {
    xLogger log;
    log.SetUiThread(GetCurrentThreadId());
    std::atomic<int> postedFromOtherThreads{0};
    DWORD ui = GetCurrentThreadId();
    log.SetPostHook([&](xLogger&) { postedFromOtherThreads += GetCurrentThreadId() != ui; });
    {
        ScopedLogReceiver receiver(log);
        xMediaDetEx grabber;
        xMediaDetEx::GrabRequest request;
        request.file = media::MakeFile(media::FormatNamed("mpeg2")).c_str();
        EXPECT_TRUE(grabber.GrabFrame(request));
        delete static_cast<xDib*>(request.picture);
    }
    log.DeliverPending();
    EXPECT_GT(postedFromOtherThreads, 0);
    std::vector<std::string> lines;
    for (int i = 0; i < log.GetCount(); ++i)
        lines.push_back(std::string(log.GetItem(i)->GetDisplayText(0)));
    for (const char* line :
         {"Getting Duration", "SetPosition 0", "Setting Pause Mode", "OnGrabberSample", "Setting Stop Mode", "Ok"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

// ---- a DVD title

// A PAL title whose picture is one frame short of three seconds (74 pictures from 0.54 s) while its
// AC-3 and MPEG sound start earlier (0.535 s and 0.53 s): 2.97 s from the first sound to the last
// picture's end, so the title's length lands near no whole second.
std::filesystem::path ShortPictureTitle() {
    const std::string commands =
        "set -e\n"
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=720x576:rate=25"
        " -f lavfi -i sine=frequency=440:sample_rate=48000 -f lavfi -i sine=frequency=660:sample_rate=48000"
        " -t 3 -frames:v 74 -map 0:v -map 1:a -map 2:a -aspect 4:3 -target pal-dvd -b:v 1000k -b:a 128k"
        " -c:a:0 ac3 -c:a:1 mp2 main.mpg\n"
        "VIDEO_FORMAT=PAL dvdauthor -o dvd -x dvd.xml\n";
    const std::string config = "<dvdauthor><vmgm/><titleset><titles>"
                               "<audio format=\"ac3\" lang=\"en\"/><audio format=\"mp2\" lang=\"de\"/>"
                               "<pgc><vob file=\"main.mpg\" chapters=\"0,0:01,0:02\"/></pgc>"
                               "</titles></titleset></dvdauthor>\n";
    const auto folder = testsupport::cachedMedia(commands + config, [&](const std::filesystem::path& work) {
        std::ofstream(work / "make.sh") << commands;
        std::ofstream(work / "dvd.xml") << config;
        testsupport::runTool({"ffmpeg", "dvdauthor"}, "cd '" + work.string() + "' && sh make.sh");
        std::filesystem::remove(work / "main.mpg");
    });
    return folder / "dvd";
}

class DvdFrameGrabber : public FrameGrabber {
protected:
    void SetUp() override {
        FrameGrabber::SetUp();
        maker::filters::RegisterMakerClasses();
    }
    // Title 1 of a file set (the folder holding VIDEO_TS) with its first sound track.
    void UseTitle(const std::filesystem::path& set) {
        const auto dvd = set / "VIDEO_TS";
        title.listfile = TempPath("title 1.lst");
        std::ofstream(title.listfile, std::ios::binary) << (dvd / "VTS_01_0.VOB").string() << "\r\n"
                                                        << (dvd / "VTS_01_1.VOB").string() << "\r\n";
        title.title = 1;
        title.pgc = 0;
        title.audioTracks = {{128, ""}};
    }
    // The title's chain as the source reads it, for FFmpeg to decode.
    std::string ChainFile() {
        IBaseFilter* filter = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_MakerMultiFileSource, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   reinterpret_cast<void**>(&filter)),
                  S_OK);
        tlx::dshow::ComPtr<IBaseFilter> source = tlx::dshow::ComPtr<IBaseFilter>::Adopt(filter);
        source.As<IFileSourceFilter>(IID_IFileSourceFilter)->Load(media::Ole(title.listfile).c_str(), nullptr);
        auto settings = source.As<maker::filters::IDvdSourceSettings>(IID_IDvdSourceSettings);
        settings->SetTitle(title.title);
        settings->SetPgc(title.pgc);
        settings->SetChainMode(1);
        IPin* pin = fake::PinOf(filter, PINDIR_OUTPUT);
        auto reader = tlx::dshow::ComPtr<IPin>::Adopt(pin).As<IAsyncReader>(IID_IAsyncReader);
        LONGLONG total = 0, available = 0;
        reader->Length(&total, &available);
        std::vector<char> bytes(static_cast<size_t>(total));
        EXPECT_EQ(reader->SyncRead(0, LONG(total), reinterpret_cast<BYTE*>(bytes.data())), S_OK);
        std::string path = TempPath("chain.vob");
        std::ofstream(path, std::ios::binary).write(bytes.data(), long(bytes.size()));
        return path;
    }
    DirectShow::DvdTitleSource title;
};

// The usual reference title (its picture and sound also start at different times) and the one whose
// length lands near no whole second.
enum class TitleSet { Reference, ShortPicture };

const char* NameOf(TitleSet set) {
    return set == TitleSet::Reference ? "Reference" : "ShortPicture";
}

void PrintTo(TitleSet set, std::ostream* out) {
    *out << NameOf(set);
}

class DvdTitleFrames : public DvdFrameGrabber, public ::testing::WithParamInterface<TitleSet> {
protected:
    void SetUp() override {
        DvdFrameGrabber::SetUp();
        UseTitle(GetParam() == TitleSet::Reference ? dvdtest::referenceSet(dvdtest::Reference::Pal)
                                                   : ShortPictureTitle());
    }
};

INSTANTIATE_TEST_SUITE_P(Titles, DvdTitleFrames, ::testing::Values(TitleSet::Reference, TitleSet::ShortPicture),
                         [](const ::testing::TestParamInfo<TitleSet>& info) { return NameOf(info.param); });

// Pictures at the start and the middle of the title are FFmpeg's at the same times; the end is the
// record's length (less one frame), whether the record has the stream's whole seconds or fewer.
TEST_P(DvdTitleFrames, PicturesAreFFmpegsFramesAndTheEndIsTheRecords) {
    constexpr LONGLONG kFrame = 400000;
    const std::string chain = ChainFile();
    const media::RunResult probed = media::Run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                                "stream=duration", "-of", "csv=p=0", chain});
    ASSERT_TRUE(probed.ok);
    const double pictureSeconds = std::stod(probed.out);
    ASSERT_GT(pictureSeconds, 2.5);
    // The record has the title's playing time to the nearest second, as the title list makes it.
    const int length = int(std::lround(pictureSeconds));
    title.lengthInSeconds = length;
    xMediaDetEx grabber;
    DirectShow::iPin video, audio;
    ASSERT_TRUE(grabber.OpenDvd(title.listfile.c_str(), &video, &audio, &title, nullptr));
    EXPECT_TRUE(video.IsValid() && audio.IsValid());
    const LONGLONG end = LONGLONG(length) * 10000000;
    for (LONGLONG asked : {LONGLONG(0), end / 2}) {
        SCOPED_TRACE(asked);
        xMediaDetEx::GrabRequest request;
        request.time = asked;
        ASSERT_TRUE(grabber.GrabFrame(request));
        EXPECT_EQ(request.time, asked);
        std::unique_ptr<xDib> picture(static_cast<xDib*>(request.picture));
        ASSERT_TRUE(picture);
        std::vector<unsigned char> expected = FrameShowingAt(chain, double(request.time) / 1e7);
        std::vector<unsigned char> got = TopDown(*picture);
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_GT(media::Psnr(got, expected), 40.0);
    }
    // Inside groups of pictures (15 pictures each), through the maker's decoder; every picture asked
    // for lies inside the record (a time past it asks for the record's end).
    EXPECT_TRUE(ClassConnectedTo(video) == CLSID_MakerMpeg2Decoder);
    ASSERT_LT(PictureTimes(chain).at(68), length);
    ExpectFFmpegsFrames(grabber, chain, {7, 20, 38, 52, 68});
    // At and past the end: the record's end less one frame, whose picture is the one FFmpeg shows
    // there; with a record shorter than the streams too, and with one longer (rounded up past the last
    // picture), whose end is the streams'.
    const LONGLONG streams = std::llround(media::ProbeDuration(chain) * 1e7);
    for (int recorded : {length, 1, length + 1}) {
        for (LONGLONG asked : {recorded * 10000000LL, 3600 * 10000000LL}) {
            SCOPED_TRACE(std::to_string(recorded) + " s, asked " + std::to_string(asked));
            title.lengthInSeconds = recorded;
            xMediaDetEx::GrabRequest late;
            late.time = asked;
            EXPECT_TRUE(grabber.GrabFrame(late));
            const LONGLONG end = recorded * 10000000LL;
            if (end < streams) {
                EXPECT_EQ(late.time, end - kFrame);
            } else { // the streams' length as the graph finds it, within a frame of FFmpeg's
                EXPECT_NEAR(double(late.time), double(streams - kFrame), double(kFrame));
            }
            std::unique_ptr<xDib> picture(static_cast<xDib*>(late.picture));
            ASSERT_TRUE(picture);
            std::vector<unsigned char> expected = FrameShowingAt(chain, double(late.time) / 1e7);
            EXPECT_GT(media::Psnr(TopDown(*picture), expected), 40.0);
        }
    }
    title.lengthInSeconds = length;
    // The chain holds every picture of the title: as many as its time stamps span.
    EXPECT_EQ(media::ProbeFrameCount(chain, "v"), std::lround(pictureSeconds * 25));

    // A file request after the title is a file again: its own duration.
    std::string mpeg = media::MakeFile(media::FormatNamed("mpeg2"));
    xMediaDetEx::GrabRequest request;
    request.file = mpeg.c_str();
    request.time = 3600 * 10000000LL;
    grabber.GrabFrame(request);
    EXPECT_NEAR(double(request.time), media::ProbeDuration(mpeg) * 1e7 - kFrame, kFrame);
    delete static_cast<xDib*>(request.picture);
}

TEST_F(DvdFrameGrabber, ATitleWhoseListIsMissingDoesNotOpen) {
    UseTitle(dvdtest::referenceSet(dvdtest::Reference::Pal));
    title.listfile = TempPath("missing.lst");
    xMediaDetEx grabber;
    EXPECT_FALSE(grabber.OpenDvd(title.listfile.c_str(), nullptr, nullptr, &title, nullptr));
    EXPECT_EQ(grabber.State(), 0);
    EXPECT_FALSE(grabber.OpenDvd(title.listfile.c_str(), nullptr, nullptr, nullptr, nullptr));
}

} // namespace
