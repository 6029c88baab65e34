// The program used from the keyboard alone and stopped by its Stop button, on a virtual X screen with
// keys and clicks through the X server as a user gives them: F5 starts the conversion page's run and
// Enter closes the error box it raises; Stop pressed while a DVD image makes its start menu, demultiplexes
// or masters ends the job within a second, with the button greyed and "Stopping..." shown at once.
#include "app/Composition.h"
#include "app/tlxMainDlg.h"
#include "convert/tlxConvertModule.h"
#include "disc/ArchiveMenu.h"
#include "disc/ArchiveModule.h"
#include "disc/ArchiveProgress.h"
#include "foundation/LogReceiver.h"
#include "foundation/wnd/ShellHelpers.h"
#include "foundation/wnd/dlgArchiveProgress.h"
#include "resources/UiLanguage.h"
#include "resources/resource.h"
#include "tests/app/ProgramConversion.h"
#include "tests/app/AppShellSupport.h"
#include "tests/app/convert/PageScript.h"
#include "tests/disc/TestArchiveServices.h"
#include "tests/support/ScreenSuite.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

class KeysOnScreen : public tlx::test::ScreenSuite {};

// The height of the first shown window of that exact title, as the X server has it; 0 when there is none.
int ShownHeight(const std::string& title) {
    const std::string command =
        "xdotool search --onlyvisible --name '^" + title + "$' getwindowgeometry --shell %1 2>/dev/null";
    int height = 0;
    if (FILE* out = popen(command.c_str(), "r")) {
        char line[128];
        while (std::fgets(line, sizeof line, out))
            std::sscanf(line, "HEIGHT=%d", &height);
        pclose(out);
    }
    return height;
}

bool Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> command{"xdotool", "key"};
    command.insert(command.end(), keys.begin(), keys.end());
    return tlx::test::RunProgram(command) == 0;
}

// Polls what the screen shows until it holds or the time is up (the program's thread is busy meanwhile);
// each look starts a program, so the looks are 50 ms apart.
template <typename Condition> bool Within(std::chrono::seconds limit, Condition holds) {
    return testsupport::WaitUntil(holds, limit, std::chrono::milliseconds(50));
}

TEST_F(KeysOnScreen, F5StartsTheConversionAndEnterClosesItsErrorBox) {
    ScratchRun run("screen_keys_convert");
    ASSERT_NO_FATAL_FAILURE(convmodtest::PrepareScreenRun(true));
    const std::string clip = MadeMedia("screen keys clip.mpg", "-f lavfi -i testsrc=size=352x288:rate=25:duration=2 "
                                                               "-f lavfi -i sine=duration=2 -c:v mpeg2video -c:a mp2");
    tlxApp app;
    tlxConvertModule* module = convmodtest::StartConversionProgram(app, run);
    ASSERT_NE(module, nullptr);
    convmodtest::LetTheImageFail(run); // the image after the conversion fails with an error box
    convmodtest::AnswerEveryQuestionYes(*module);

    std::atomic<bool> ready{false}, started{false}, ended{false}, watched{false};
    std::string mainTitle;
    bool boxSeen = false, closedByEnter = false;
    std::thread user([&] {
        Within(std::chrono::minutes(1), [&] { return ready.load(); });
        tlx::test::RunProgram({"xdotool", "search", "--name", "^" + mainTitle + "$", "windowfocus", "--sync"});
        Keys({"F5"});
        int collapsed = 0;
        boxSeen = Within(std::chrono::minutes(3), [&] { return (collapsed = ShownHeight("Error")) > 0; });
        if (boxSeen) {
            Keys({"Return"});
            closedByEnter = Within(std::chrono::seconds(10), [&] { return ShownHeight("Error") == 0; });
            // Anything left open is answered with Escape, so that the run can end.
            Within(std::chrono::minutes(2), [&] {
                if (ShownHeight("Error") > 0)
                    Keys({"Escape"});
                return ended.load();
            });
        }
        watched = true;
    });
    convmodtest::PageScript script({
        {nullptr,
         [&](HWND w) {
             convmodtest::AddForADvdImage(*module, w, clip);
             char title[128] = "";
             ::GetWindowText(w, title, sizeof title);
             mainTitle = title;
             ready = true;
         }},
        {[&] { return module->Running() || module->Imaging(); }, [&](HWND) { started = true; }},
        {[&] { return !module->Running() && !module->Imaging(); }, [&](HWND) { ended = true; }},
        {[&] { return watched.load(); }, [&](HWND w) { SendMessage(w, WM_CLOSE, 0, 0); }},
    });
    EXPECT_TRUE(app.RunMainWindow());
    ended = true;
    user.join();
    EXPECT_TRUE(started) << "F5 started no conversion";
    ASSERT_TRUE(boxSeen) << "no error box came";
    EXPECT_TRUE(closedByEnter) << "Enter did not close the error box (it unfolded its details?)";
    app.ExitInstance();
}

// The real progress window on a slow medium: every report of the stage takes a little while, and one of
// them (the first unless told) waits for Stop (pumping the window's messages) until the user has pressed it.
// The job lets go of it when it has ended.
class SlowMedium : public iArchiveProgress {
public:
    struct Shared {
        std::string stage; // the status line of the stage to stop
        int report = 0;    // the report of the stage that waits for Stop
        std::atomic<bool> inStage{false};
        std::atomic<int> stopX{0}, stopY{0};
        Clock::time_point heard{};    // when the program saw Stop
        Clock::time_point released{}; // when the job let go of its progress window
        bool greyed = false, stoppingShown = false;
    };
    SlowMedium(std::unique_ptr<iArchiveProgress> window, Shared& shared)
        : m_window(std::move(window)), m_shared(shared) {}
    ~SlowMedium() override { m_shared.released = Clock::now(); }
    void SetStatus(const char* text) override {
        m_status = text;
        m_window->SetStatus(text);
    }
    void SetProgress(int32_t done, int32_t total) override {
        m_window->SetProgress(done, total);
        if (m_status != m_shared.stage || m_waited || m_reports++ < m_shared.report)
            return;
        m_waited = true;
        dlgArchiveProgress* dialog = dlgArchiveProgress::Current();
        ASSERT_NE(dialog, nullptr);
        HWND stop = ::GetDlgItem(dialog->m_hWnd, IDC_PROGRESS_STOP);
        RECT r;
        ::GetWindowRect(stop, &r);
        m_shared.stopX = (r.left + r.right) / 2;
        m_shared.stopY = (r.top + r.bottom) / 2;
        m_shared.inStage = true;
        testsupport::WaitUntil([&] { return m_window->StopPressed(); }, std::chrono::seconds(30),
                               std::chrono::milliseconds(5), [] { PumpMessages(); });
        m_shared.heard = Clock::now();
        char text[64] = "";
        ::GetDlgItemText(dialog->m_hWnd, IDC_PROGRESS_TEXT, text, sizeof text);
        m_shared.stoppingShown = std::string(text) == "Stopping...";
        m_shared.greyed = !::IsWindowEnabled(stop);
    }
    bool StopPressed() override {
        if (m_status == m_shared.stage)
            std::this_thread::sleep_for(std::chrono::milliseconds(10)); // the medium is slow: the pause is the stand-in
        return m_window->StopPressed();
    }
    void Pump() override { m_window->Pump(); }

private:
    std::unique_ptr<iArchiveProgress> m_window;
    Shared& m_shared;
    std::string m_status;
    bool m_waited = false;
    int m_reports = 0;
};

TEST_F(KeysOnScreen, StopWhileADvdImageMakesItsMenuDemultiplexesOrMastersEndsTheJobWithinASecond) {
    ScratchRun run("screen_keys_stop");
    ApplyUiLanguage(UiLanguage::English);
    namespace fs = std::filesystem;
    const fs::path root = LinuxPath(run.home().folder());
    for (const char* folder : {"items", "temp", "images"})
        fs::create_directories(root / folder);
    // A PAL program stream without navigation packs: the image demultiplexes it first.
    const std::string clip = MadeMedia("screen stop clip.mpg", "-f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i "
                                                               "sine=sample_rate=48000 -t 2 -c:v mpeg2video -b:v 6M "
                                                               "-maxrate 8M -bufsize 1835k -g 12 -aspect 4:3 -c:a mp2 "
                                                               "-ac 2 -f vob");
    const struct {
        const char* stage;
        int report;
        const char* stopped;
        bool menu;
    } cases[] = {// the menu's second report: its still is being encoded
                 {"Creating Start Menu...", 1, "Start menu stopped by the user.", true},
                 {"Creating DVD Structure...", 0, "Demultiplexing stopped by the user.", false},
                 {"Mastering...", 0, "Mastering stopped by the user.", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        disctest::TestArchiveServices services(ArchiveFolders{WindowsPathFromLinux((root / "items").string()).c_str(),
                                                              WindowsPathFromLinux((root / "temp").string()).c_str(),
                                                              WindowsPathFromLinux((root / "images").string()).c_str(),
                                                              true});
        SlowMedium::Shared shared;
        shared.stage = c.stage;
        shared.report = c.report;
        const ArchiveProgressFactory window = ProgramArchiveServices(ProgramConversion()).progress;
        services.progress = [&] { return std::make_unique<SlowMedium>(window(), shared); };
        xLogger log;
        ScopedLogReceiver receiver{log};
        tlxArchiveModule module(services.Record());
        module.SetDefaults();
        if (module.m_menu && !c.menu) { // the titles alone, without a start menu
            module.m_menu->Release();
            module.m_menu = nullptr;
        }
        module.m_imagePath = xFilePath(WindowsPathFromLinux((root / "images" / "disc.iso").string()).c_str());
        ASSERT_TRUE(module.AddTracks(nullptr, clip.c_str()));

        std::atomic<bool> clicked{false};
        std::thread user([&] {
            if (!Within(std::chrono::minutes(2), [&] { return shared.inStage.load(); }))
                return;
            clicked = tlx::test::RunProgram({"xdotool", "mousemove", "--sync", std::to_string(shared.stopX.load()),
                                             std::to_string(shared.stopY.load()), "click", "1"}) == 0;
        });
        const bool made = module.ImageFromList(false);
        const auto ended = Clock::now();
        user.join();
        ASSERT_TRUE(clicked) << "the stage was not reached or Stop not clicked";
        EXPECT_FALSE(made);
        EXPECT_TRUE(shared.greyed) << "Stop is not greyed at once";
        EXPECT_TRUE(shared.stoppingShown) << "the window does not say at once that it is stopping";
        // The job has ended when it lets go of its window; taking the window off the screen is the
        // window manager's part, which a busy machine can slow down.
        const auto since = [&](Clock::time_point t) {
            return std::chrono::duration_cast<std::chrono::milliseconds>(t - shared.heard).count();
        };
        ASSERT_NE(shared.released, Clock::time_point{}) << "the job kept its progress window";
        EXPECT_LT(since(shared.released), 1000) << "the job went on " << since(shared.released) << " ms after Stop";
        EXPECT_LT(since(ended), 5000) << "the program came back " << since(ended) << " ms after Stop";
        int stoppedLines = 0;
        for (int i = 0; i < log.GetCount(); ++i)
            stoppedLines += std::string(log.GetAt(i).text) == c.stopped;
        EXPECT_EQ(stoppedLines, 1);
        // Nothing of the stopped job is left: no image, no menu files.
        EXPECT_TRUE(fs::is_empty(root / "images"));
        for (const auto& entry : fs::directory_iterator(root / "temp"))
            EXPECT_FALSE(entry.path().filename().string().starts_with("menu")) << entry.path();
    }
}

} // namespace
