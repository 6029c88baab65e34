// The program as start-up puts it together, headless: what the modules do with the services the
// application gives them, reached as a user reaches it.
#include "AppShellSupport.h"

#include "app/tlxTimeline.h"
#include "convert/tlxConvertModule.h"
#include "media/xSystemDeviceEnum.h"
#include "resources/EncodingOptionsIds.h"
#include "resources/resource.h"
#include "app/AppLog.h"
#include "foundation/wnd/dlgArchiveProgress.h"
#include "mpeg/MplexDriver.h"
#include "platform/dshow/FfmpegOnDemand.h"
#include "tests/app/convert/HeldMultiplexEnd.h"
#include "tests/mpeg/MediaFixture.h"
#include "tests/support/PumpUntil.h"

#include "platform/win32/DrivePaths.h"

#include <dirent.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// The program started in English from a scratch home, with its real modules and the multiplexer
// beside it, or one whose end is held until the test releases it.
struct StartedProgram {
    enum Multiplexer { Beside, Held };
    explicit StartedProgram(const std::string& name, Multiplexer multiplexer = Beside)
        : run(name),
          held(multiplexer == Held ? std::optional<convmodtest::HeldMultiplexEnd>(std::in_place) : std::nullopt),
          app(held ? held->Multiplexer() : mpdx::Multiplexer::BesideProgram()) {
        EXPECT_EQ(WriteSettingString("SOFTWARE\\Ombrix\\Talvix", "Lang", "en"), 0);
        app.m_skinsFolder = BuiltSkins().c_str();
        started = app.StartUp();
    }
    ~StartedProgram() { app.ExitInstance(); }
    ScratchRun run;
    std::optional<convmodtest::HeldMultiplexEnd> held;
    tlxApp app;
    bool started = false;
};

// The helper programs of this process still running under the name.
int ChildrenNamed(const std::string& name) {
    int count = 0;
    DIR* proc = opendir("/proc");
    while (dirent* entry = proc ? readdir(proc) : nullptr) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // "pid (comm) state ppid ..."
        const size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == getpid() &&
            state != 'Z' && line.substr(open + 1, close - open - 1) == name)
            ++count;
    }
    if (proc)
        closedir(proc);
    return count;
}

// What the user sees of the multiplex's window, looked at from a timer while the window pumps.
struct MuxWindowWatch {
    static void CALLBACK Look(HWND, UINT, UINT_PTR, DWORD) {
        dlgArchiveProgress* window = dlgArchiveProgress::Current();
        if (!s_watch || !window || !window->m_hWnd || !IsWindowVisible(window->m_hWnd))
            return;
        char text[128] = "";
        GetDlgItemText(window->m_hWnd, IDC_PROGRESS_TEXT, text, sizeof text);
        s_watch->status = text;
        s_watch->seen = window->m_hWnd;
        s_watch->owner = GetWindow(window->m_hWnd, GW_OWNER);
        ++s_watch->looks; // the window lets the messages through while the multiplexer runs
        if (s_watch->pressStop && !s_watch->stopPressed) {
            s_watch->stopPressed = true;
            HWND stop = GetDlgItem(window->m_hWnd, IDC_PROGRESS_STOP);
            PostMessage(window->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_PROGRESS_STOP, BN_CLICKED),
                        reinterpret_cast<LPARAM>(stop));
        }
    }
    explicit MuxWindowWatch(bool stop) : pressStop(stop) {
        s_watch = this;
        timer = SetTimer(nullptr, 0, 5, Look);
    }
    ~MuxWindowWatch() {
        KillTimer(nullptr, timer);
        s_watch = nullptr;
    }
    static inline MuxWindowWatch* s_watch = nullptr;
    bool pressStop;
    bool stopPressed = false;
    HWND seen = nullptr, owner = nullptr;
    int looks = 0;
    std::string status;
    UINT_PTR timer = 0;
};

// Makes the profile's job an SVCD to `output` whose elementary streams (copies of `video` and `audio`)
// lie where the job writes them, under their temporary names, as the encoder leaves them.
void StartSvcdJob(tlxCompressProfile& p, const fs::path& output, const fs::path& video, const fs::path& audio) {
    p.VideoFormat = tlxCompressProfile::FormatSVCD;
    ConvertJob job;
    job.destination = xFilePath(WindowsPathFromLinux(output.string()).c_str());
    p.BeginJob(job);
    const auto leave = [&](PendingOutput& stream, xFilePath& name, const char* extension, const fs::path& from) {
        name = WindowsPathFromLinux(output.string() + extension).c_str();
        DWORD error = 0;
        ASSERT_TRUE(stream.Begin(name.GetPath(), error)) << error;
        std::string temporary;
        LinuxPathFromWindows(stream.Temporary(), temporary);
        fs::copy_file(from, temporary, fs::copy_options::overwrite_existing);
    };
    leave(p.Run()->videoStream, p.Run()->videoFile, ".m2v", video);
    leave(p.Run()->audioStream, p.Run()->audioFile, ".mp2", audio);
}

// An empty scratch folder of the name.
fs::path EmptyFolder(const std::string& name) {
    const fs::path folder = testsupport::processScratch() / name;
    fs::create_directories(folder);
    return folder;
}

// A state request or a command of the conversion page as the page sends it, with its list control.
struct PageRequest : CCmdUI {
    void Enable(BOOL on) override { enabled = on != FALSE; }
    bool enabled = false;
};
bool SendToPage(CCmdTarget* page, UINT id, int code, HWND list) {
    CWnd control;
    control.m_hWnd = list;
    PageRequest request;
    request.m_nID = id;
    request.m_pOther = list ? &control : nullptr;
    const BOOL answered = page->OnCmdMsg(id, code, &request, nullptr);
    control.m_hWnd = nullptr;
    return code == int(CN_UPDATE_COMMAND_UI) ? request.enabled : answered != FALSE;
}

// What a multiplex stopped in its window leaves: the window was shown with its status and is gone, the
// helper has ended, and no file is left in `folder`.
void ExpectStoppedMultiplex(const MuxWindowWatch& watch, const fs::path& folder) {
    EXPECT_NE(watch.seen, nullptr) << "the multiplex showed no window";
    EXPECT_EQ(watch.status, "Multiplex...");
    EXPECT_TRUE(watch.stopPressed);
    EXPECT_FALSE(watch.seen && IsWindow(watch.seen)) << "the window stays after the multiplex";
    EXPECT_EQ(ChildrenNamed("tlxmplex"), 0) << "the helper still runs";
    for (const auto& entry : fs::directory_iterator(folder))
        ADD_FAILURE() << "left behind: " << entry.path().filename();
}

} // namespace

// An SVCD multiplex of a conversion runs behind the "Multiplex..." window; Stop in it ends the helper
// program and leaves no output.
TEST(ProgramComposition, MultiplexShowsItsWindowAndStopEndsIt) {
    // The multiplex goes on until Stop ends it, however fast the helper is.
    StartedProgram program("composition_mux", StartedProgram::Held);
    ASSERT_TRUE(program.started);
    // The start has finished (FFmpeg is in, as after the first window), so that the multiplex, not
    // the libraries' loading, runs while Stop is pressed.
    ASSERT_TRUE(testsupport::PumpUntil([] { return tlx::dshow::FfmpegLoaded(); }, std::chrono::seconds(30)));
    auto* module = dynamic_cast<tlxConvertModule*>(program.app.ConvertModule());
    ASSERT_NE(module, nullptr);
    const fs::path folder = EmptyFolder("composition mux");
    const fs::path output = folder / "stopped.mpg";
    const mpegtest::Sample& sample = mpegtest::sample("pal-svcd");
    tlxCompressProfile& p = module->Profile();
    StartSvcdJob(p, output, sample.video, sample.audio);

    MessageBoxRecorder boxes;
    MuxWindowWatch watch(true);
    const int32_t result = p.MuxStreams();
    EXPECT_EQ(result, mpdx::MuxStopped);
    EXPECT_FALSE(fs::exists(output));
    ExpectStoppedMultiplex(watch, folder);
}

// The cutter's render to VCD, started with the render dialog's button, multiplexes behind the
// program's "Multiplex..." window, owned and letting the messages through; Stop in it ends the helper
// and leaves no file.
TEST(ProgramComposition, CutterRenderMultiplexShowsItsWindowAndStopEndsIt) {
    StartedProgram program("composition_cut_mux", StartedProgram::Held); // until Stop ends it
    ASSERT_TRUE(program.started);
    auto* cutter = dynamic_cast<tlxTimeline*>(program.app.EditModule());
    ASSERT_NE(cutter, nullptr);
    const fs::path folder = EmptyFolder("composition cut mux");
    cutter->m_Profile.VideoFormat = tlxCompressProfile::FormatVCD;
    cutter->m_Profile.TVStandard = tlxCompressProfile::TvPal;
    cutter->m_Target = WindowsPathFromLinux((folder / "cut.mpg").string()).c_str();
    cutter->MarkIn(0);
    cutter->MarkOut(10000000);
    cutter->AddClip(ShortClip("composition cut.mpg").c_str());

    // Render pressed once the dialog is up; the dialog closed once the render has ended.
    static tlxTimeline* s_cutter;
    static MuxWindowWatch* s_watch;
    static bool s_started;
    s_cutter = cutter;
    s_started = false;
    // The render dialog is modal: the errors of the stopped render are logged, not shown in boxes.
    GetAppLog().SetErrorHook([](xLogger&, const CString&) {});
    MuxWindowWatch watch(true);
    s_watch = &watch;
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
        HWND dialog = s_cutter->GetRenderDialog();
        if (!dialog)
            return;
        if (!s_started) {
            s_started = true;
            PostMessage(dialog, WM_COMMAND, MAKEWPARAM(IDC_RENDER_START, BN_CLICKED),
                        LPARAM(GetDlgItem(dialog, IDC_RENDER_START)));
        } else if (s_watch->stopPressed && !s_cutter->IsRendering()) {
            PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        }
    });
    EXPECT_FALSE(cutter->OnCmdMsg(ID_TIMELINE_RENDER, 0, nullptr, nullptr));
    KillTimer(nullptr, timer);

    ExpectStoppedMultiplex(watch, folder);
    EXPECT_NE(watch.owner, nullptr) << "the window has no owner";
    EXPECT_GT(watch.looks, 0);
    EXPECT_FALSE(cutter->IsRendering());
}

// An audio compressor chosen on the AVI page of the conversion lists the sound formats of its first
// output pin.
TEST(ProgramComposition, ChosenAudioCompressorListsItsFormats) {
    StartedProgram program("composition_avi");
    ASSERT_TRUE(program.started);
    auto* module = dynamic_cast<tlxConvertModule*>(program.app.ConvertModule());
    ASSERT_NE(module, nullptr);
    SendToPage(module, ID_ENC_FORMAT_AVI, 0, nullptr);
    ASSERT_EQ(module->Profile().VideoFormat, tlxCompressProfile::FormatAVI);

    // The compressor list as the page fills it: the category's devices in the enumerator's order.
    DirectShow::xSystemDeviceEnum& devices = module->Profile().Devices();
    const int chosen = devices.Find(CLSID_AudioCompressorCategory, nullptr, "MPEG Layer-2 Audio Compressor", nullptr);
    ASSERT_GE(chosen, 0) << "the MPEG Layer-2 compressor is not listed";
    HWND parent = CreateWindowEx(0, "STATIC", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    HWND list = CreateWindowEx(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 200, 100, parent, nullptr, nullptr,
                               nullptr);
    for (int i = 0; i < devices.GetCount(CLSID_AudioCompressorCategory); ++i)
        ::SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("compressor"));
    ::SendMessage(list, CB_SETCURSEL, WPARAM(chosen), 0);
    SendToPage(module, IDC_ENC_AUDIO_COMPRESSOR, CBN_SELENDOK, list);

    dsuAudioCompressor& audio = module->Profile().aviProfile.AudioEncoder;
    EXPECT_STREQ(audio.FriendlyName, "MPEG Layer-2 Audio Compressor");
    ASSERT_GT(audio.Formats.GetCount(), 1) << "no sound formats listed";
    EXPECT_EQ(audio.FormatIndex, 0);
    EXPECT_STRNE(audio.GetFormatText(), "No format");
    EXPECT_TRUE(SendToPage(module, IDC_ENC_AUDIO_FORMAT, int(CN_UPDATE_COMMAND_UI), nullptr))
        << "the format list is offered";
    DestroyWindow(parent);
}

// A clip added to the cutter from the playlist has its file's size, frame rate, sound and length, and
// spans the whole file.
TEST(ProgramComposition, CutterClipsHaveTheirFilesDetails) {
    StartedProgram program("composition_cutter");
    ASSERT_TRUE(program.started);
    auto* cutter = dynamic_cast<tlxTimeline*>(program.app.EditModule());
    ASSERT_NE(cutter, nullptr);
    const std::string clip = ShortClip("composition clip.mpg"); // 320x240 at 25 fps with sound, 2 s
    xArray<xFilePath, LPCSTR> files;
    files.Add(clip.c_str());
    program.app.AddToPlaylist(files);
    program.app.m_Playlist.Select(program.app.m_Playlist.GetCount() - 1, true, 0);
    const int before = cutter->GetClips().GetCount();
    cutter->AddFromPlaylist(program.app.m_Playlist);
    ASSERT_EQ(cutter->GetClips().GetCount(), before + 1);
    tlxClip& added = cutter->GetClips().GetAt(before);
    EXPECT_EQ(added.m_szImage[0], 320);
    EXPECT_EQ(added.m_szImage[1], 240);
    EXPECT_NEAR(added.m_dFrameRate, 25.0, 1e-6);
    EXPECT_EQ(added.m_nHasAudio, 1);
    EXPECT_NEAR(static_cast<double>(added.m_llMediaLength) / 1e7, 2.0, 0.1);
    EXPECT_EQ(added.OutPoint(), added.m_llMediaLength) << "the clip spans its file";
}

// A multiplex that fails shows one message; the multiplexer's own lines are listed in the log.
TEST(ProgramComposition, FailedMultiplexShowsOneMessage) {
    StartedProgram program("composition_mux_failed");
    ASSERT_TRUE(program.started);
    auto* module = dynamic_cast<tlxConvertModule*>(program.app.ConvertModule());
    ASSERT_NE(module, nullptr);
    const fs::path folder = EmptyFolder("composition mux failed");
    const fs::path junk = folder / "junk.bin"; // not a video stream
    testsupport::writeBytes(junk, std::vector<uint8_t>(4096, 0x5A));
    tlxCompressProfile& p = module->Profile();
    StartSvcdJob(p, folder / "failed.mpg", junk, mpegtest::sample("pal-svcd").audio);
    MessageBoxRecorder boxes;
    EXPECT_NE(p.MuxStreams(), 0);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !boxes.texts().empty(); }, std::chrono::seconds(10)));
    ASSERT_EQ(boxes.texts().size(), 1u) << (boxes.texts().empty() ? "" : boxes.texts().back());
    EXPECT_NE(boxes.texts()[0].find("Incorrect Video File"), std::string::npos) << boxes.texts()[0];
    EXPECT_FALSE(fs::exists(folder / "failed.mpg"));
}
