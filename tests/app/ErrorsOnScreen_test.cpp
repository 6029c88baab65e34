// What goes wrong reaches the screen once the program has started: an error entry opens the error
// dialog with its text (an unreadable file added to the conversion list, the multiplexer's fatal
// text), entries of worker threads join the log without waiting for the window thread, and
// "Save Log..." asks for a name and writes the log there.
#include "AppShellSupport.h"

#include "mpeg/MplexLogRouting.h"
#include "resources/ErrorDialogIds.h"
#include "tests/platform/comctl/DialogScript.h"
#include "tests/platform/win32/TempFolder.h"
#include "tests/support/PumpUntil.h"

#include "platform/win32/DrivePaths.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

namespace {

using namespace tlx::test;

// The program as a user starts it: its own conversion module, error boxes on, English.
struct StartedProgram {
    explicit StartedProgram(const char* name) : run(name) {
        app.m_skinsFolder = BuiltSkins().c_str();
        started = WriteSettingString("SOFTWARE\\Ombrix\\Talvix", "Lang", "en") == 0 && app.StartUp();
    }
    ~StartedProgram() { app.ExitInstance(); }
    ScratchRun run;
    tlxApp app;
    bool started = false;
};

// Records the caption and text of every error dialog and closes it.
DialogScript::Step RecordError(std::vector<std::string>& seen) {
    return [&seen](HWND dlg) {
        seen.push_back(TextOf(dlg) + ": " + TextOf(GetDlgItem(dlg, IDC_ERROR_TEXT)));
        SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    };
}

bool HasEntry(xLogger& log, const char* text, const char* source) {
    for (int i = 0; i < log.GetCount(); ++i) {
        auto* entry = static_cast<tlxLogEntry*>(log.GetItem(i));
        if (entry->text == text && entry->source == source)
            return true;
    }
    return false;
}

// The first `bytes` bytes of a made file, as a copy in the folder.
std::string Cut(const std::string& made, size_t bytes, const std::string& copy) {
    std::string linux;
    EXPECT_TRUE(LinuxPathFromWindows(made.c_str(), linux));
    std::ifstream in(linux, std::ios::binary);
    std::string data(bytes, '\0');
    in.read(data.data(), static_cast<std::streamsize>(bytes));
    data.resize(static_cast<size_t>(in.gcount()));
    std::ofstream(copy, std::ios::binary) << data;
    return copy;
}

// Files that cannot be converted, added to the conversion list together: one message each, naming
// the file and the cause; none of them becomes a track. A VOB cut short is no such file.
TEST(ErrorsOnScreen, EachUnusableFileIsOneMessageNamingItAndItsCause) {
    StartedProgram program("errors-shown");
    ASSERT_TRUE(program.started);
    TempFolder folder;
    const std::string mp4 =
        MadeMedia("damage table clip.mp4", "-f lavfi -i testsrc=size=320x240:rate=25 -t 3 -c:v mpeg4");
    Cut(mp4, 6000, folder.path() + "/clip.mp4");
    // A VOB broken off in the middle still holds a film up to where it ends (the parts a DVD is
    // copied into end mid-stream too): it is added, without a message.
    const std::string vob = MadeMedia("damage table whole.vob", "-f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i "
                                                                "sine=sample_rate=48000 -t 3 -target pal-dvd");
    Cut(vob, 400000, folder.path() + "/cut.vob");
    {
        std::ofstream random(folder.path() + "/noise.mpg", std::ios::binary);
        uint32_t x = 12345;
        for (int i = 0; i < 100000; ++i) {
            x = x * 1664525 + 1013904223;
            random.put(static_cast<char>(x >> 24));
        }
    }
    std::ofstream(folder.path() + "/notes.avi") << "a shopping list, not a film\n";
    std::ofstream(folder.path() + "/empty.vob");
    std::vector<std::string> seen;
    {
        std::vector<DialogScript::Step> steps(8, RecordError(seen));
        DialogScript script(steps);
        CStringArray paths;
        for (const char* name : {"clip.mp4", "cut.vob", "noise.mpg", "notes.avi", "empty.vob"})
            paths.Add((folder.windows() + "\\" + name).c_str());
        program.app.ConvertModule()->AddFiles(&paths, false);
        mpdx::muxLogHandler(4, "Too many frame drops");
    }
    EXPECT_EQ(program.app.ConvertModule()->GetDisplayItems()->GetCount(), 1) << "the cut VOB alone is a track";
    // Graph building's own attempts and the multiplexer's lines are only listed (its caller reports a
    // failure once).
    EXPECT_EQ(seen,
              (std::vector<std::string>{"Error: clip.mp4 is damaged: it cannot be opened, it may have "
                                        "been cut short.",
                                        "Error: noise.mpg is not a media file.",
                                        "Error: notes.avi is not a media file.", "Error: empty.vob cannot be read."}));
    EXPECT_TRUE(HasEntry(program.app, "Too many frame drops", "Mux Error"));
}

// A sound file converted to a VCD or an SVCD, which need a picture: one message naming the file and
// the cause in plain words, and no film left behind.
TEST(ErrorsOnScreen, ASoundFileToVcdIsOneMessageNamingItAndItsCause) {
    StartedProgram program("sound-to-vcd");
    ASSERT_TRUE(program.started);
    TempFolder folder;
    const std::string made = MadeMedia("sound only.wav", "-f lavfi -i sine=frequency=440:sample_rate=44100 -t 2");
    std::string source;
    ASSERT_TRUE(LinuxPathFromWindows(made.c_str(), source));
    std::filesystem::copy_file(source, folder.path() + "/notes.wav");
    iConvertModule* module = program.app.ConvertModule();
    CCmdTarget* commands = module->GetCmdTarget();
    for (const auto& [format, name] : {std::pair{1900u, "VCD"}, std::pair{1901u, "SVCD"}}) {
        SCOPED_TRACE(name);
        MessageBoxRecorder boxes;
        commands->OnCmdMsg(format, 0, nullptr, nullptr);
        CStringArray paths;
        paths.Add((folder.windows() + "\\notes.wav").c_str());
        module->AddFiles(&paths, true);
        if (module->GetDisplayItems()->GetCount() > 0) {
            commands->OnCmdMsg(2258, 0, nullptr, nullptr); // Convert
            EXPECT_TRUE(testsupport::PumpUntil([&] { return !Converting(module); }, std::chrono::minutes(2)));
            testsupport::PumpUntil([&] { return !boxes.texts().empty(); }, std::chrono::seconds(10));
        }
        ASSERT_EQ(boxes.texts().size(), 1u) << ::testing::PrintToString(boxes.texts());
        EXPECT_NE(boxes.texts()[0].find("notes.wav has no picture, and the " + std::string(name) + " format needs one"),
                  std::string::npos)
            << boxes.texts()[0];
    }
    std::error_code none;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(LinuxPath(program.run.home().Videos()), none))
        EXPECT_NE(entry.path().extension(), ".mpg") << entry.path();
}

TEST(ErrorsOnScreen, WorkerEntriesArriveAndTheLogIsSavedUnderTheChosenName) {
    StartedProgram program("log-saved");
    ASSERT_TRUE(program.started);
    std::thread([&] { program.app.Info("written by a worker"); }).join();
    // Only the message loop runs: nothing else is written on this thread meanwhile.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!HasEntry(program.app, "written by a worker", "") && std::chrono::steady_clock::now() < end) {
        MSG msg;
        if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        else
            std::this_thread::yield();
    }
    EXPECT_TRUE(HasEntry(program.app, "written by a worker", ""));

    TempFolder folder;
    {
        DialogScript script({Type(0x480, folder.windows() + "\\session"), Press(IDOK)});
        program.app.OnCmdMsg(ID_SAVE_LOG, 0, nullptr, nullptr);
    }
    std::ifstream in(folder.path() + "/session.txt", std::ios::binary);
    ASSERT_TRUE(in) << "the default extension is added";
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("\twritten by a worker\t\r\n"), std::string::npos);
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), program.app.GetCount());
}

} // namespace
