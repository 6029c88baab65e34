// The cutter's timeline, preview and render on files FFmpeg makes: three clips from two files laid
// on both tracks with their media times, a preview played to its end through the default
// renderers, a render to a DVD program stream whose length, sound and frames (against FFmpeg's
// frames at the clips' times) are right, the project saved and opened again; a render that cannot
// start or that fails is reported and keeps the render dialog open, one that succeeds closes it; a
// lossless render is refused with a message; two clips of a file of an odd width rendered to VCD.
#include "app/AppLog.h"
#include "app/tlxTimeline.h"
#include "convert/ConversionGraph.h"
#include "convert/ConvertLog.h"
#include "convert/dlgCaptureFormat.h"
#include "foundation/LogReceiver.h"
#include "foundation/wnd/WindowHelpers.h"
#include "media/Wrappers.h"
#include "mpeg/MplexDriver.h"
#include "resources/EncodingOptionsIds.h"
#include "resources/resource.h"
#include "tests/platform/comctl/DialogScript.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/FfprobeDetector.h"
#include "tests/app/TurnedClip.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestPaths.h"

#include "platform/dshow/Classes.h"
#include "platform/dshow/MediaType.h"
#include "platform/dshow/filters/MediaFilters.h"
#include "maker/filters/MakerClasses.h"
#include "platform/user/Dialog.h"
#include "platform/win32/DrivePaths.h"
#include "platform/win32/Registry.h"
#include "tests/convert/TestConversion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

namespace {

namespace fs = std::filesystem;
constexpr LONGLONG kSecond = 10000000;

// Two files of the DVD picture size at 25 frames per second with a rising and a falling tone.
const std::string& FileA() {
    static const std::string file =
        MadeMedia("cut a.mpg", "-f lavfi -i testsrc=size=704x576:rate=25 -f lavfi -i "
                               "'aevalsrc=0.5*sin(2*PI*(300+150*t)*t):s=48000' -t 4 -ac 2 -c:v mpeg2video -q:v 2 "
                               "-c:a mp2 -b:a 192k -f mpeg");
    return file;
}
const std::string& FileB() {
    static const std::string file =
        MadeMedia("cut b.avi", "-f lavfi -i testsrc2=size=704x576:rate=25 -f lavfi -i "
                               "'aevalsrc=0.5*sin(2*PI*(900-100*t)*t):s=44100' -t 3 -ac 2 -c:v mjpeg -q:v 2 "
                               "-pix_fmt yuvj420p -c:a pcm_s16le");
    return file;
}

std::string Native(const std::string& windows) {
    std::string native;
    LinuxPathFromWindows(windows.c_str(), native);
    return native;
}

std::string Output(const std::vector<std::string>& args) {
    int status = 0;
    return RunForOutput(args, status);
}

// Frame number k of a file as FFmpeg decodes it from the start, packed top-down BGR rows.
std::vector<unsigned char> FrameNumber(const std::string& native, long k) {
    const std::string out =
        Output({"ffmpeg", "-nostdin", "-v", "error", "-i", native, "-vf", "select=eq(n\\," + std::to_string(k) + ")",
                "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "bgr24", "-"});
    return std::vector<unsigned char>(out.begin(), out.end());
}

// The source frame showing at a media time (from the file's start) of a 25 frames per second file.
std::vector<unsigned char> SourceFrame(const std::string& native, LONGLONG media) {
    std::istringstream times(Output({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                     "stream=start_time:format=start_time", "-of", "csv=p=0", native}));
    double stream = 0, format = 0;
    char comma = 0;
    times >> stream >> comma >> format;
    return FrameNumber(native, std::lround((double(media) / kSecond - (stream - format)) / 0.04));
}

double Psnr(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    if (a.size() != b.size() || a.empty())
        return 0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += double(int(a[i]) - int(b[i])) * double(int(a[i]) - int(b[i]));
    return sum == 0 ? 100 : 10 * std::log10(255.0 * 255.0 / (sum / double(a.size())));
}

// Whether the cutter enables the command.
bool Enabled(tlxTimeline& cutter, UINT id) {
    struct Ui : CCmdUI {
        void Enable(BOOL on) override { enabled = on != FALSE; }
        bool enabled = false;
    } ui;
    ui.m_nID = id;
    EXPECT_TRUE(cutter.OnCmdMsg(id, int(CN_UPDATE_COMMAND_UI), &ui, nullptr)) << id;
    return ui.enabled;
}

using testsupport::PumpUntil;
using namespace std::chrono_literals;

class CutterRender : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_registry = LinuxPath(ScratchFolder(std::string("cutter registry ") + info->name()));
        setenv("TALVIX_REGISTRY_DIR", m_registry.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        tlx::win32::ForgetRegistry();
        tlx::dshow::RegisterClasses();
        ASSERT_EQ(tlx::dshow::RegisterMediaFilters(), S_OK);
        maker::filters::RegisterMakerClasses();
        // The program's lines reach `log` through the receiver, the shell's errors among them.
        log.SetErrorHook([this](xLogger&, const CString& text) { errors.push_back(std::string(text)); });
        receiver.emplace(log);
        GetAppLog().SetErrorHook([this](xLogger&, const CString& text) { errors.push_back(std::string(text)); });
        m_folder = ScratchFolder(std::string("cutter out ") + info->name());
        cutter.m_Profile.VideoFormat = tlxCompressProfile::FormatDVD;
        cutter.m_Profile.TVStandard = tlxCompressProfile::TvPal;
        cutter.m_Target = (m_folder + "\\cut.mpg").c_str();
    }
    void TearDown() override {
        tlxTimeline::ReleaseEngines();
        receiver.reset();
        GetAppLog().SetErrorHook([](xLogger&, const CString&) {});
        tlxTimeline::LosslessSwitch = false;
    }
    // In at `in`, out at `out` on the file, added as a clip.
    void Mark(const std::string& file, LONGLONG in, LONGLONG out) {
        cutter.MarkIn(in);
        cutter.MarkOut(out);
        cutter.AddClip(file.c_str());
    }
    std::vector<fs::path> Outputs() {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(LinuxPath(m_folder)))
            if (entry.path().extension() == ".mpg")
                files.push_back(entry.path());
        return files;
    }
    std::string LogText() {
        std::string all;
        for (int i = 0; i < log.GetCount(); ++i)
            all += std::string(log.GetAt(i).text) + "\n";
        return all;
    }

    xLogger log;
    std::optional<ScopedLogReceiver> receiver; // the engine's lines reach `log`
    std::vector<std::string> errors;
    tlxTimeline cutter{TestDetector(), TestConversion()};
    std::string m_folder, m_registry;
};

struct Times {
    LONGLONG start, stop, mediaStart, mediaStop;
    bool operator==(const Times&) const = default;
};
std::vector<Times> TrackTimes(DES::xAMTimelineTrack& track) {
    std::vector<Times> out;
    for (int i = 0; IAMTimelineObj* node = track.GetSrc(i); ++i) {
        Times t{};
        node->GetStartStop(&t.start, &t.stop);
        DES::xAMTimelineSrc source(node);
        source.iAMTimelineSrc::Get()->GetMediaTimes(&t.mediaStart, &t.mediaStop);
        out.push_back(t);
    }
    return out;
}

TEST_F(CutterRender, ThreeClipsFromTwoFilesRenderToDvdMpeg) {
    Mark(FileA(), 1 * kSecond, 2 * kSecond);
    Mark(FileB(), 6 * kSecond / 10, 16 * kSecond / 10);
    Mark(FileA(), 28 * kSecond / 10, 32 * kSecond / 10);
    ASSERT_EQ(cutter.m_Clips.GetCount(), 3);

    ASSERT_TRUE(cutter.Render(true)) << LogText();
    EXPECT_TRUE(cutter.IsRendering());
    // While it renders only Stop and Cancel are offered.
    EXPECT_FALSE(Enabled(cutter, IDC_RENDER_START));
    EXPECT_TRUE(Enabled(cutter, IDC_RENDER_STOP));
    EXPECT_TRUE(Enabled(cutter, IDCANCEL));
    // The clips one after the other on both tracks, with the media times marked on them.
    const std::vector<Times> expected = {{0, 10000000, 10000000, 20000000},
                                         {10000000, 20000000, 6000000, 16000000},
                                         {20000000, 24000000, 28000000, 32000000}};
    EXPECT_EQ(TrackTimes(cutter.m_VideoTrack), expected);
    EXPECT_EQ(TrackTimes(cutter.m_AudioTrack), expected);
    int stretch = 0;
    cutter.m_Clips.GetHead()->value.m_VideoSource.iAMTimelineSrc::Get()->GetStretchMode(&stretch);
    EXPECT_EQ(stretch, 2);
    cutter.m_Clips.GetHead()->value.m_AudioSource.iAMTimelineSrc::Get()->GetStretchMode(&stretch);
    EXPECT_EQ(stretch, 1);
    // The DVD picture at the profile's rate.
    AM_MEDIA_TYPE type{};
    ASSERT_TRUE(cutter.m_VideoGroup.GetMediaType(&type));
    EXPECT_EQ(reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader.biWidth, 704);
    EXPECT_EQ(reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader.biHeight, 576);
    FreeMediaType(type);

    ASSERT_TRUE(PumpUntil([&] { return !cutter.IsRendering(); }, 300s)) << LogText();
    EXPECT_TRUE(Enabled(cutter, IDC_RENDER_START));
    EXPECT_FALSE(Enabled(cutter, IDC_RENDER_STOP));
    EXPECT_FALSE(Enabled(cutter, IDCANCEL));
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
    EXPECT_EQ(cutter.m_Profile.GetState(), tlxCompressProfile::StateIdle);
    const std::vector<fs::path> outputs = Outputs();
    ASSERT_EQ(outputs.size(), 1u) << LogText();
    const std::string out = outputs[0].string();
    EXPECT_EQ(Output({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                      "stream=codec_name,width,height", "-of", "default=nk=1:nw=1", out}),
              "mpeg2video\n704\n576\n");
    EXPECT_EQ(Output({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                      "stream=codec_name,sample_rate", "-of", "default=nk=1:nw=1", out}),
              "mp2\n48000\n");
    const long frames = std::atol(Output({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                          "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", out})
                                      .c_str());
    EXPECT_EQ(frames, 60); // 2.4 s at 25 frames per second
    EXPECT_NEAR(
        std::atof(
            Output({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", out}).c_str()),
        2.4, 0.1);

    // Each clip's frames are the source's frames at its media times, not their neighbours.
    struct Check {
        const std::string* file;
        LONGLONG media;
        long frame; // in the output
    };
    for (const Check& c : std::initializer_list<Check>{{&FileA(), 10000000, 0},
                                                       {&FileA(), 18000000, 20},
                                                       {&FileB(), 6000000, 25},
                                                       {&FileB(), 14000000, 45},
                                                       {&FileA(), 28000000, 50},
                                                       {&FileA(), 31600000, 59}}) {
        SCOPED_TRACE(c.frame);
        const std::vector<unsigned char> got = FrameNumber(out, c.frame);
        ASSERT_EQ(got.size(), 704u * 576 * 3);
        const double right = Psnr(got, SourceFrame(Native(*c.file), c.media));
        EXPECT_GT(right, 30.0);
        EXPECT_GT(right, Psnr(got, SourceFrame(Native(*c.file), c.media + 400000)));
    }

    // The project saved and opened again.
    const std::string project = m_folder + "\\cut list.txep";
    ASSERT_TRUE(cutter.SaveProject(project.c_str()));
    tlxTimeline reopened(TestDetector(), TestConversion());
    ASSERT_TRUE(reopened.OpenProject(project.c_str()));
    EXPECT_EQ(reopened.m_Profile.VideoFormat, tlxCompressProfile::FormatDVD);
    EXPECT_STREQ(reopened.m_Target.GetPath(), cutter.m_Target.GetPath());
    ASSERT_EQ(reopened.m_Clips.GetCount(), 3);
    auto* a = cutter.m_Clips.GetHead();
    for (auto* b = reopened.m_Clips.GetHead(); a && b; a = a->pNext, b = b->pNext) {
        EXPECT_STREQ(b->value.m_File.GetPath(), a->value.m_File.GetPath());
        EXPECT_EQ(b->value.m_MediaTimes[0], a->value.m_MediaTimes[0]);
        EXPECT_EQ(b->value.m_MediaTimes[1], a->value.m_MediaTimes[1]);
        EXPECT_EQ(b->value.m_nSourceIndex, a->value.m_nSourceIndex);
    }
}

// Two clips of a 344x288 file rendered as the profile stands at first (VCD, PAL): each picture is
// fitted into the frame 344 pixels wide, a width libswscale's vector loops write past the end of.
TEST_F(CutterRender, ClipsOfA344PixelWideFileRenderToVcd) {
    const std::string file = MadeMedia(
        "cut 344.mpg", "-f lavfi -i testsrc=size=344x288:rate=25 -f lavfi -i "
                       "sine=frequency=500:sample_rate=44100 -t 3 -ac 2 -c:v mpeg2video -q:v 4 -c:a mp2 -f mpeg");
    cutter.m_Profile.VideoFormat = tlxCompressProfile::FormatVCD;
    cutter.m_Profile.TVStandard = tlxCompressProfile::TvPal;
    Mark(file, 3 * kSecond / 10, 12 * kSecond / 10);
    Mark(file, 165 * kSecond / 100, 255 * kSecond / 100);
    ASSERT_TRUE(cutter.Render(true)) << LogText();
    ASSERT_TRUE(PumpUntil([&] { return !cutter.IsRendering(); }, 300s)) << LogText();
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
    const std::vector<fs::path> outputs = Outputs();
    ASSERT_EQ(outputs.size(), 1u) << LogText();
    const std::string out = outputs[0].string();
    EXPECT_EQ(Output({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                      "stream=codec_name,width,height", "-of", "default=nk=1:nw=1", out}),
              "mpeg1video\n352\n288\n");
    EXPECT_NEAR(
        std::atof(
            Output({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", out}).c_str()),
        1.8, 0.15);
    // The picture is whole: FFmpeg decodes every frame without a complaint.
    int status = -1;
    RunForOutput({"ffmpeg", "-nostdin", "-v", "error", "-xerror", "-i", out, "-f", "null", "-"}, status);
    EXPECT_EQ(status, 0);
}

// A phone's clip stored on its side, the turn kept in its file, is cut upright in its own shape: the
// program's detector measures it as shown, the preview's renderer gets that picture and the AVI file
// holds it, every row and column of the odd-sized picture kept.
TEST_F(CutterRender, ATurnedClipIsPreviewedAndCutUprightWithEveryRowAndColumn) {
    MediaDetDetector program;
    tlxTimeline turned(program, TestConversion());
    turned.m_Profile.VideoFormat = tlxCompressProfile::FormatAVI;
    turned.m_Target = (m_folder + "\\turned.avi").c_str();
    turned.MarkIn(0);
    turned.MarkOut(kSecond / 5);
    turned.AddClip(TurnedClip().c_str());
    ASSERT_EQ(turned.m_Clips.GetCount(), 1);
    EXPECT_EQ(turned.m_Clips.GetHead()->value.m_szImage[0], kTurnedClipWidth);
    EXPECT_EQ(turned.m_Clips.GetHead()->value.m_szImage[1], kTurnedClipHeight);

    ASSERT_TRUE(turned.Preview());
    DirectShow::iGraphBuilder graph(tlxTimeline::PreviewEngine().GetFilterGraph());
    auto renderer = tlx::dshow::ComPtr<IBaseFilter>(graph.FindFilterByInterface(IID_IBasicVideo2))
                        .As<IBasicVideo2>(IID_IBasicVideo2);
    ASSERT_TRUE(renderer);
    long size = 0;
    ASSERT_TRUE(PumpUntil([&] { return renderer->GetCurrentImage(&size, nullptr) == S_OK; }, 30s));
    std::vector<BYTE> image(static_cast<size_t>(size));
    ASSERT_EQ(renderer->GetCurrentImage(&size, reinterpret_cast<long*>(image.data())), S_OK);
    const auto& header = *reinterpret_cast<const BITMAPINFOHEADER*>(image.data());
    const BYTE* bits = image.data() + sizeof header;
    const int width = header.biWidth, height = std::abs(header.biHeight);
    const int stride = (width * header.biBitCount / 8 + 3) & ~3;
    EXPECT_EQ(TurnedClipDifference(width, height,
                                   [&](int x, int y) {
                                       const int row = header.biHeight > 0 ? height - 1 - y : y;
                                       return int(bits[row * stride + x * header.biBitCount / 8 + 1]); // green
                                   }),
              "")
        << "the preview";
    tlxTimeline::ReleaseEngines();

    ASSERT_TRUE(turned.Render(true)) << LogText();
    ASSERT_TRUE(PumpUntil([&] { return !turned.IsRendering(); }, 120s)) << LogText();
    const std::string out = LinuxPath(m_folder) + "/turned.avi";
    std::istringstream shape(Output({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                     "stream=width,height", "-of", "csv=p=0:s=x", out}));
    int fileWidth = 0, fileHeight = 0;
    char by = 0;
    shape >> fileWidth >> by >> fileHeight;
    const std::string luma = Output(
        {"ffmpeg", "-nostdin", "-v", "error", "-i", out, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    ASSERT_EQ(luma.size(), size_t(fileWidth) * size_t(fileHeight)) << "the file's first frame";
    const auto fileLuma = [&](int x, int y) { return int(static_cast<unsigned char>(luma[y * fileWidth + x])); };
    EXPECT_EQ(TurnedClipDifference(fileWidth, fileHeight, fileLuma), "") << "the AVI file";
}

TEST_F(CutterRender, PreviewPlaysTheCutListToItsEnd) {
    Mark(FileB(), 0, 8 * kSecond / 10);
    Mark(FileA(), 1 * kSecond, 14 * kSecond / 10);
    ASSERT_TRUE(cutter.Preview()) << errors.size();
    IGraphBuilder* graph = tlxTimeline::PreviewEngine().GetFilterGraph();
    ASSERT_NE(graph, nullptr);
    // Both group pins go to renderers.
    for (int g = 0; g < 2; ++g) {
        IPin* peer = nullptr;
        ASSERT_EQ(tlxTimeline::PreviewEngine().GetGroupOutputPin(g)->ConnectedTo(&peer), S_OK) << g;
        peer->Release();
    }
    auto events = tlx::dshow::ComPtr<IGraphBuilder>(graph).As<IMediaEventEx>(IID_IMediaEventEx);
    auto seeking = tlx::dshow::ComPtr<IGraphBuilder>(graph).As<IMediaSeeking>(IID_IMediaSeeking);
    LONGLONG duration = 0;
    seeking->GetDuration(&duration);
    EXPECT_EQ(duration, 12 * kSecond / 10);
    long code = 0;
    ASSERT_TRUE(PumpUntil([&] { return events->WaitForCompletion(0, &code) == S_OK; }, 30s));
    EXPECT_EQ(code, EC_COMPLETE);
    LONGLONG position = 0;
    seeking->GetCurrentPosition(&position);
    EXPECT_NEAR(double(position), double(duration), 0.1 * kSecond);
    // A new preview replaces the one before.
    ASSERT_TRUE(cutter.Preview());
    EXPECT_NE(tlxTimeline::PreviewEngine().GetFilterGraph(), nullptr);
}

// The render dialog run modally; `during` acts on it once it is up. False when it never came up or
// was still open after two minutes (it is then cancelled).
bool WithRenderDialog(tlxTimeline& cutter, const std::function<void(HWND)>& during) {
    static const std::function<void(HWND)>* s_during = nullptr;
    static tlxTimeline* s_cutter = nullptr;
    static bool s_done = false, s_timedOut = false;
    static std::chrono::steady_clock::time_point s_deadline;
    s_during = &during;
    s_cutter = &cutter;
    s_done = s_timedOut = false;
    s_deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    UINT_PTR timer = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
        HWND dialog = s_cutter->GetRenderDialog();
        if (!dialog)
            return;
        if (!s_done) {
            s_done = true;
            (*s_during)(dialog);
        } else if (std::chrono::steady_clock::now() > s_deadline && !s_timedOut) {
            s_timedOut = true;
            PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        }
    });
    EXPECT_FALSE(cutter.OnCmdMsg(ID_TIMELINE_RENDER, 0, nullptr, nullptr));
    KillTimer(nullptr, timer);
    return s_done && !s_timedOut;
}

std::string StatusOf(HWND dialog) {
    char text[256] = "";
    GetDlgItemText(dialog, IDC_RENDER_STATUS, text, sizeof text);
    return text;
}

TEST_F(CutterRender, RenderDialogReportsFailuresAndClosesAfterSuccess) {
    CString failed;
    LoadText(failed, IDS_RENDER_FAILED);
    ASSERT_FALSE(failed.IsEmpty());
    Mark(FileB(), 0, 4 * kSecond / 10);

    // A target no folder can be made for: the start fails, is reported with the path and the
    // system's reason, and the dialog stays.
    cutter.m_Target = "Q:\\no drive\\cut.mpg";
    CString because;
    because.Format(LoadText(because, IDS_RENDER_FAILED_CAUSE), "Q:\\no drive\\cut.mpg: ");
    std::string status;
    bool open = false;
    EXPECT_TRUE(WithRenderDialog(cutter, [&](HWND dialog) {
        SendMessage(dialog, WM_COMMAND, IDC_RENDER_START, 0);
        status = StatusOf(dialog);
        open = IsWindow(dialog) && IsWindowVisible(dialog);
        EXPECT_FALSE(cutter.IsRendering());
        PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    }));
    EXPECT_EQ(status.rfind(std::string(because), 0), 0u) << status;
    EXPECT_GT(status.size(), std::string(because).size()) << "the system's reason follows";
    EXPECT_TRUE(open);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), status);
    EXPECT_EQ(cutter.GetRenderDialog(), nullptr); // cleared with the dialog

    // A render that ends in failure: reported, the dialog stays open.
    status.clear();
    open = false;
    EXPECT_TRUE(WithRenderDialog(cutter, [&](HWND dialog) {
        ConvertResults results;
        results.failed = true;
        cutter.OnComplete(results);
        status = StatusOf(dialog);
        open = IsWindow(dialog) != FALSE;
        PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    }));
    EXPECT_EQ(status, std::string(failed));
    EXPECT_TRUE(open);

    // A render that succeeds closes the dialog.
    cutter.m_Target = (m_folder + "\\short.mpg").c_str();
    bool started = false;
    EXPECT_TRUE(WithRenderDialog(cutter, [&](HWND dialog) {
        SendMessage(dialog, WM_COMMAND, IDC_RENDER_START, 0);
        started = cutter.IsRendering();
    }));
    EXPECT_TRUE(started) << LogText();
    EXPECT_FALSE(cutter.IsRendering());
    EXPECT_EQ(cutter.GetRenderDialog(), nullptr);
    EXPECT_EQ(Outputs().size(), 1u) << LogText();
}

// The render dialog as the user drives it: a destination typed in Linux form into a folder that does
// not exist yet, "Format..." choosing AVI in the encoding options (the destination follows with
// ".avi"), Render. The cutter kept in its stored form and opened again shows the typed path and
// renders there again.
TEST_F(CutterRender, FormatButtonAndALinuxDestinationRenderAviAgainAfterARestart) {
    using tlx::test::DialogScript;
    using tlx::test::Press;
    using tlx::test::TypeFocused;
    Mark(FileA(), 1 * kSecond, 2 * kSecond);
    Mark(FileB(), 5 * kSecond / 10, 13 * kSecond / 10);
    const std::string linuxFolder = LinuxPath(m_folder) + "/typed folder";
    const std::string typed = linuxFolder + "/cut.mpg", rendered = linuxFolder + "/cut.avi";
    std::string shownBefore, shownAfter;
    auto chooseAvi = [](HWND dlg) {
        auto* d = dynamic_cast<dlgCaptureFormat*>(CWnd::FromHandlePermanent(dlg));
        ASSERT_NE(d, nullptr) << "\"Format...\" opens the encoding options";
        HWND combo = GetDlgItem(d->Pages().FindPage(ID_ENC_GENERAL)->m_hWnd, IDC_ENC_FORMAT);
        SendMessage(combo, CB_SETCURSEL, 3, 0); // AVI
        SendMessage(GetParent(combo), WM_COMMAND, MAKEWPARAM(IDC_ENC_FORMAT, CBN_SELENDOK), LPARAM(combo));
    };
    auto shown = [](tlxTimeline& owner, std::string& into) {
        return [&owner, &into](HWND dlg) {
            SetFocus(GetDlgItem(dlg, IDC_RENDER_START));
            owner.OnProgress(); // the controls brought up to date
            char text[1024] = "";
            GetDlgItemText(dlg, IDC_TIMELINE_DESTINATION, text, sizeof text);
            into = text;
        };
    };
    {
        DialogScript script({TypeFocused(IDC_TIMELINE_DESTINATION, typed), Press(IDC_RENDER_COMPRESSION), chooseAvi,
                             Press(IDOK), shown(cutter, shownBefore), Press(IDC_RENDER_START)});
        EXPECT_TRUE(WithRenderDialog(cutter, [](HWND) {})) << LogText();
        EXPECT_EQ(DialogScript::Done(), 6u);
    }
    EXPECT_EQ(shownBefore, rendered);
    EXPECT_EQ(cutter.m_Profile.VideoFormat, tlxCompressProfile::FormatAVI);
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
    auto probe = [&](const std::string& file) {
        EXPECT_EQ(Output({"ffprobe", "-v", "error", "-show_entries", "format=format_name", "-of", "csv=p=0", file}),
                  "avi\n");
        EXPECT_EQ(Output({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", file}),
                  "video\naudio\n");
        EXPECT_NEAR(
            std::atof(
                Output({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file}).c_str()),
            1.8, 0.5);
    };
    ASSERT_TRUE(fs::exists(rendered)) << LogText();
    probe(rendered);
    fs::remove(rendered);

    // Stored as the state file stores it and opened again by a new cutter.
    const std::string project = m_folder + "\\state.txep";
    ASSERT_TRUE(cutter.SaveProject(project.c_str()));
    tlxTimeline restarted(TestDetector(), TestConversion());
    ASSERT_TRUE(restarted.OpenProject(project.c_str()));
    {
        DialogScript script({shown(restarted, shownAfter), Press(IDC_RENDER_START)});
        EXPECT_TRUE(WithRenderDialog(restarted, [](HWND) {})) << LogText();
    }
    EXPECT_EQ(shownAfter, rendered);
    ASSERT_TRUE(fs::exists(rendered)) << LogText();
    probe(rendered);
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
}

TEST_F(CutterRender, LosslessRenderIsRefusedWithAMessage) {
    // Play and Render need clips.
    EXPECT_FALSE(Enabled(cutter, ID_TIMELINE_PLAY));
    EXPECT_FALSE(Enabled(cutter, ID_TIMELINE_RENDER));
    Mark(FileB(), 0, 4 * kSecond / 10);
    EXPECT_TRUE(Enabled(cutter, ID_TIMELINE_PLAY));
    EXPECT_TRUE(Enabled(cutter, ID_TIMELINE_RENDER));
    tlxTimeline::LosslessSwitch = true;
    CString text;
    LoadText(text, IDS_LOSSLESS_UNAVAILABLE);
    MessageBoxRecorder boxes;
    EXPECT_FALSE(cutter.Render(true));
    EXPECT_FALSE(cutter.IsRendering());
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], std::string(text));
    EXPECT_TRUE(Outputs().empty());
    EXPECT_EQ(tlxTimeline::RenderEngine().GetFilterGraph(), nullptr);
}

} // namespace
