// What the conversion module's tests share: a fixture with the media filters registered, a private
// registry and the options' folders in a scratch folder, the log entries of the test, media files
// FFmpeg makes, and a module whose message boxes, dialogs and archive are the test's.
#pragma once

#include "platform/user/Dialog.h"
#include "platform/user/MessageBox.h"
#include "tests/support/WindowTestSupport.h"

#include "convert/ConversionGraph.h"
#include "convert/ConvertLog.h"
#include "convert/ConvertModuleDialogs.h"
#include "convert/MediaCompressorCatalog.h"
#include "convert/tlxConvertModule.h"
#include "foundation/LogReceiver.h"
#include "tests/convert/ConvertTestSupport.h"
#include "tests/convert/TestConversion.h"

#include "platform/dshow/Classes.h"
#include "platform/dshow/filters/MediaFilters.h"
#include "platform/win32/Registry.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace convmodtest {

// A state request's answers.
struct RecordingUI : CCmdUI {
    int enabled = -1, checked = -1;
    std::string text;
    void Enable(BOOL on) override { enabled = on ? 1 : 0; }
    void SetCheck(int check) override { checked = check; }
    void SetText(LPCSTR t) override { text = t ? t : ""; }
};

inline RecordingUI Ask(CCmdTarget* target, UINT id) {
    RecordingUI ui;
    ui.m_nID = id;
    target->OnCmdMsg(id, int(CN_UPDATE_COMMAND_UI), &ui, nullptr);
    return ui;
}

// The multiplex's progress window of a module under test: does at every report what the test asks.
class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = ScratchFolder(std::string("module ") + info->test_suite_name() + "." + info->name());
        setenv("TALVIX_REGISTRY_DIR", LinuxPath(folder).c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        tlx::win32::ForgetRegistry();
        tlx::dshow::RegisterClasses();
        ASSERT_EQ(tlx::dshow::RegisterMediaFilters(), S_OK);
        if (!log)
            log = &ownLog.emplace();
        log->SetErrorHook([this](xLogger&, const CString& text) { errorBoxes.push_back(std::string(text)); });
        receiver.emplace(*log);
        firstEntry = log->GetCount();
        options.movieFolder = (folder + "\\Movies").c_str();
        options.imageFolder = (folder + "\\Images").c_str();
        options.tempFolder = (folder + "\\Temp").c_str();
        options.deleteTempFiles = true;
        options.overwriteFiles = true;
    }
    void TearDown() override {
        receiver.reset();
        log->SetErrorHook([](xLogger&, const CString&) {});
    }

    // The log entries of this test that contain the text (at the level, or any level for -1).
    int Logged(const std::string& text, int level = -1) {
        int n = 0;
        for (int i = firstEntry; i < log->GetCount(); ++i) {
            tlxLogEntry& e = log->GetAt(i);
            if ((level < 0 || e.level == level) && std::string(e.text).find(text) != std::string::npos)
                ++n;
        }
        return n;
    }

    // Answers the module's questions from `answers` (then OK/Yes) and records them.
    int Answer(const CString& text, UINT type) {
        asked.push_back(std::string(text));
        if (!answers.empty()) {
            const int a = answers.front();
            answers.erase(answers.begin());
            return a;
        }
        return (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    }

    // The module's services: the test's window, options, answers and archive (which makes nothing),
    // the module's own dialogs, the media layer's compressors and the graphs given (the media
    // layer's unless told); the program's track editor and options dialog are not there.
    ConvertModuleServices Program(iConversionGraphFactory& graphs = *FilterGraphConversionFactory()) {
        ConvertModuleServices services{ConversionServices{muxWindow, compressors, graphs, BuildMultiplexer()}};
        services.options = [this] { return options; };
        services.startMenu = [this](tlxArchiveMenu& menu) { return startMenu(menu); };
        services.editDestinationOptions = [] {};
        services.editProfile = [](tlxCompressProfile& profile) { return profile.EditOptions(); };
        services.editTrack = [](tlxConvertTrack&) { return false; };
        services.ask = [this](HWND, const CString& text, UINT type) { return Answer(text, type); };
        services.chooseFiles = ChooseVideoFiles;
        services.selectDvdTitle = SelectDvdTitleSource;
        services.archive = [](ArchiveJob&) { return false; };
        services.stopArchive = [](bool) {};
        services.freeSpace = [](const CString& root) { return static_cast<int64_t>(xFilePath(root).GetFreeSpace()); };
        services.programFolder = [] { return ModulePath("", false); };
        services.skinCommand = [](CCmdTarget*, UINT, int, void*, AFX_CMDHANDLERINFO*) {};
        services.conversion.backgroundDrawing = [](bool) {};
        return services;
    }

    std::string folder;
    int firstEntry = 0;
    // The log the module's lines reach: the test's own unless a fixture points it elsewhere first.
    xLogger* log = nullptr;
    std::optional<xLogger> ownLog;
    std::optional<ScopedLogReceiver> receiver;
    ConvertOptions options;
    // The start-menu editor: shows nothing unless a test gives its own.
    tlxArchiveMenu::MenuDialog startMenu = [](tlxArchiveMenu&) { return false; };
    TestMuxWindow muxWindow;
    MediaCompressorCatalog compressors;
    std::vector<std::string> errorBoxes, asked;
    std::vector<int> answers;
};

// A profile whose graph sections are the test's: each job is kept and building answers buildResult.
struct ScriptedProfile : tlxCompressProfile {
    using tlxCompressProfile::tlxCompressProfile;
    struct Job {
        std::string source, destination;
        int extra = 0;
        bool reset = false, noMux = false, streamsOnly = false;
    };
    int BuildGraph(ConvertJob& job) override {
        jobs.push_back({job.source.GetPath(), job.destination.GetPath(), job.extra, job.resetTotals, Run()->noMux,
                        Run()->streamsOnly});
        if (onBuild)
            onBuild(*this, job);
        return buildResult;
    }
    std::vector<Job> jobs;
    int buildResult = 0;
    std::function<void(ScriptedProfile&, ConvertJob&)> onBuild;
};

struct FakeGraphFactory : iConversionGraphFactory {
    iConversionGraph* Create(iConversionGraph*) override { return &graph; }
    FakeGraph graph;
};

// What the post action handed to the archive: one entry per disc.
struct Archived {
    std::string image;
    std::vector<std::string> files;
    int projectType = -1, mode = -1;
    int64_t mediumSize = 0;
};

// A module on a scripted profile and fake graphs, with its questions, free space and archive the
// test's.
class BatchTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        module = std::make_unique<tlxConvertModule>(Program(factory), [this](const ConversionServices& conversion) {
            auto scripted = std::make_unique<ScriptedProfile>(conversion);
            profile = scripted.get();
            return scripted;
        });
        module->services.freeSpace = [this](const CString& root) {
            auto it = space.find(std::string(root));
            return it == space.end() ? int64_t(1) << 40 : it->second;
        };
        module->services.archive = [this](ArchiveJob& job) {
            Archived a;
            a.image = job.imageFile ? job.imageFile : "";
            for (iArchiveTrack* t : job.tracks)
                a.files.push_back(std::string(t->GetFile(0)));
            a.projectType = job.projectType;
            a.mode = job.mode;
            a.mediumSize = job.mediumSize;
            archived.push_back(a);
            job.imageMade = imageMade;
            return archiveResult;
        };
    }
    void TearDown() override {
        module.reset();
        ModuleTest::TearDown();
    }

    // Ends the running job with the files on their discs, as the profile reports a job's end.
    void Finish(const std::vector<std::pair<std::string, int>>& files, bool failed = false) {
        ConvertResults r;
        for (const auto& f : files)
            r.files.Add(ConvertResult{xFilePath(f.first.c_str()), f.second});
        r.failed = failed;
        profile->Stop();
        module->OnComplete(r);
    }
    // Executes a command of the page.
    void Command(UINT id) { module->OnCmdMsg(id, 0, nullptr, nullptr); }
    void AddFile(const std::string& path) {
        CStringArray paths;
        paths.Add(path.c_str());
        ASSERT_EQ(module->AddFiles(&paths, false), 1);
    }

    FakeGraphFactory factory;
    ScriptedProfile* profile = nullptr;
    std::unique_ptr<tlxConvertModule> module;
    std::map<std::string, int64_t> space; // free bytes by drive root; 1 TiB elsewhere
    std::vector<Archived> archived;
    bool archiveResult = true;
    bool imageMade = false; // what the archive says of a failed job's image
};

// Media a few seconds long, made once per machine, in Windows form.
inline const std::string kPicture = "-f lavfi -i testsrc=size=352x288:rate=25:duration=2 ";
inline const std::string kTone = "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=2 ";
inline std::string Mpeg2File() {
    return MadeMedia("clip.mpg", "-f lavfi -i testsrc=size=720x576:rate=25:duration=2 " + kTone +
                                     "-c:v mpeg2video -b:v 4000k -c:a mp2 -b:a 192k -f vob");
}
inline std::string AviFile() {
    return MadeMedia("clip.avi", kPicture + kTone + "-c:v mjpeg -pix_fmt yuvj420p -c:a pcm_s16le");
}
inline std::string VideoOnlyFile() {
    return MadeMedia("silent.mpg", kPicture + "-c:v mpeg1video -an -f mpeg");
}
inline std::string ToneFile() {
    return MadeMedia("tone.wav", kTone + "-c:a pcm_s16le");
}
// A raw DV stream, as a camera sends it.
inline std::string DvStream() {
    return MadeMedia("camera.dv", "-f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 -t 2 "
                                  "-target pal-dv -f dv");
}

} // namespace convmodtest
