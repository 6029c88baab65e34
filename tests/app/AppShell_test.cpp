// The application object: branding and language at start-up, the state file, the command chain and
// the playlist.
#include "AppShellSupport.h"
#include "tests/support/PrivateSettings.h"

#include "app/AppLog.h"
#include "app/xMediaPlayer.h"
#include "disc/BurnLibrary.h"
#include "app/tlxTimeline.h"
#include "convert/ConversionGraph.h"
#include "foundation/OutputFile.h"
#include "foundation/WorkFolder.h"
#include "foundation/xArchive.h"
#include "media/DirectShowLog.h"
#include "platform/win32/LogSink.h"
#include "platform/win32/NativePaths.h"
#include "media/xFilterGraph.h"
#include "resources/UiLanguage.h"
#include "resources/resource.h"
#include "tests/platform/comctl/DialogScript.h"
#include "tests/support/PumpUntil.h"

#include "platform/com/ComApi.h"
#include "platform/com/Storage.h"
#include "platform/comctl/CommCtrl.h"
#include "platform/dshow/FfmpegOnDemand.h"
#include "platform/dshow/FilterData.h"
#include "platform/dshow/filters/FilterUuids.h"

#include "platform/win32/Registry.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <iterator>
#include <map>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

void WriteSetting(const char* key, const char* name, const char* value) {
    ASSERT_EQ(WriteSettingString(key, name, value), 0);
}

std::string ReadBytes(const std::string& windowsPath) {
    std::ifstream in(LinuxPath(windowsPath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& windowsPath, const std::string& bytes) {
    std::ofstream(LinuxPath(windowsPath), std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> PlaylistPaths(tlxApp& app) {
    std::vector<std::string> out;
    for (int i = 0; i < app.m_Playlist.GetCount(); ++i)
        out.push_back(static_cast<tlxMedia*>(app.m_Playlist.GetItem(i))->m_File.GetPath());
    return out;
}

int PlaylistPosition(tlxApp& app, const std::string& path) {
    const std::vector<std::string> paths = PlaylistPaths(app);
    const auto at = std::find(paths.begin(), paths.end(), path);
    return at == paths.end() ? -1 : int(at - paths.begin());
}

void AddPlaylist(tlxApp& app, std::initializer_list<const char*> paths) {
    xArray<xFilePath, LPCSTR> files;
    for (const char* p : paths)
        files.Add(p);
    app.AddToPlaylist(files);
}

BOOL Execute(tlxApp& app, UINT id) {
    return app.OnCmdMsg(id, 0, nullptr, nullptr);
}

// A state request through the chain: enabled and checked as answered.
struct Answer {
    bool enabled = false, enableTold = false;
    int check = -1;
};
class RecordingUI : public CCmdUI {
public:
    void Enable(BOOL on) override {
        answer.enabled = on != FALSE;
        answer.enableTold = true;
    }
    void SetCheck(int check) override { answer.check = check; }
    Answer answer;
};
Answer Ask(tlxApp& app, UINT id) {
    RecordingUI ui;
    ui.m_nID = id;
    app.OnCmdMsg(id, -1, &ui, nullptr);
    return ui.answer;
}

} // namespace

TEST(AppStartUp, BrandingLanguageAndLogSwitches) {
    const char* first = "{ECE355F2-E477-47db-83DA-6311841ABC22}";
    const char* second = "{75B78E12-69CE-4f69-A946-A664FBE55800}";
    const struct {
        const char* versionMode; // null: none stored
        const char* lang;        // null: none stored
        const char* locale;
        const char* productKey;
        DWORD branding;
        int language;
    } cases[] = {
        {nullptr, nullptr, "en_GB.UTF-8", "SOFTWARE\\Ombrix\\Talvix", 0, 9},
        {nullptr, nullptr, "fr_FR.UTF-8", "SOFTWARE\\Ombrix\\Talvix", 0, 7},
        {first, "en", "de_DE.UTF-8", "SOFTWARE\\Ombrix\\Talvix", tlxApp::kFirstBrandingMarker, 9},
        {"{ece355f2-e477-47db-83da-6311841abc22}", "EN", "en_US.UTF-8", "SOFTWARE\\Ombrix\\Talvix", 0, 7},
        {second, "en_GB", "en_US.UTF-8", "SOFTWARE\\Quorvane\\Talvix", tlxApp::kSecondBranding, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.versionMode ? c.versionMode : "-") + " / " + (c.lang ? c.lang : "-"));
        ScratchRun run("branding");
        setenv("LC_ALL", c.locale, 1);
        if (c.versionMode)
            WriteSetting("SOFTWARE\\Ombrix\\Talvix", "VersionMode", c.versionMode);
        // Language and switches live under the key the branding chooses.
        const char* key = c.productKey;
        if (c.lang)
            WriteSetting(key, "Lang", c.lang);
        WriteSetting(key, "LogInfo", "0");
        WriteSetting(key, "LogErrorMessageBoxes", "0");
        {
            TestApp t;
            ASSERT_TRUE(t.app.StartUp());
            EXPECT_STREQ(ProductKey, c.productKey);
            EXPECT_EQ(t.app.BrandingFlags(), c.branding);
            EXPECT_EQ(t.app.LanguageNumber(), c.language);
            EXPECT_EQ(CurrentUiLanguage() == UiLanguage::English, c.language == 9);
            EXPECT_EQ(t.app.LogInfo, 0) << "the switches are read again under the branding's key";
            EXPECT_EQ(t.app.LogErrorMessageBoxes, 0);
            EXPECT_TRUE(t.app.Initialised());
        }
        unsetenv("LC_ALL");
    }
    ApplyUiLanguage(UiLanguage::English);
}

// The switches reach graph building and the conversion graph, graph building's lines reach the
// application log while the program runs, and shut-down takes the sink and the cutter's engines away.
TEST(AppStartUp, SwitchesAndLogSinkReachTheMediaLayer) {
    const struct {
        const char* useWMSource; // null: none stored
        const char* useNullFilter;
        int wmSource, nullFilter;
        const char* sourceLine;
    } cases[] = {
        {"1", "3", 1, 3, "Adding Windows Media Format Source (WmSource)"},
        {nullptr, nullptr, 0, 0, "Adding Windows Media Format Source (AsfReader)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sourceLine);
        ScratchRun run("switches");
        WriteSetting("SOFTWARE\\Ombrix\\Talvix", "LogErrorMessageBoxes", "0");
        if (c.useWMSource)
            WriteSetting("SOFTWARE\\Ombrix\\Talvix", "UseWMSource", c.useWMSource);
        if (c.useNullFilter)
            WriteSetting("SOFTWARE\\Ombrix\\Talvix", "UseNullFilter", c.useNullFilter);
        // What an earlier run left must not survive a start without the values.
        DirectShow::UseWMSource = 5;
        UseNullFilter = 5;
        TestApp t;
        ASSERT_TRUE(t.app.StartUp());
        EXPECT_EQ(DirectShow::UseWMSource, c.wmSource);
        EXPECT_EQ(UseNullFilter, c.nullFilter);
        ASSERT_TRUE(tlx::LogReceiverInstalled());

        const int before = t.app.GetCount();
        {
            DirectShow::xFilterGraph graph;
            DirectShow::iBaseFilter source;
            DirectShow::iPin video;
            graph.AddSourceFile((run.home().folder() + "\\missing.wmv").c_str(), &source, &video, nullptr);
        }
        bool found = false;
        for (int i = before; i < t.app.GetCount(); ++i) {
            auto* entry = static_cast<tlxLogEntry*>(t.app.GetItem(i));
            found =
                found || (entry->text == c.sourceLine && entry->level == xLogger::LevelInfo && entry->source.IsEmpty());
        }
        EXPECT_TRUE(found) << "graph building's line is in the application log";
        EXPECT_TRUE(tlx::WriteLog("media", tlx::LogLevel::Warning, "a warning of the media layer"));
        EXPECT_EQ(static_cast<tlxLogEntry*>(t.app.GetItem(t.app.GetCount() - 1))->level, xLogger::LevelWarning);

        ASSERT_TRUE(tlxTimeline::PreviewEngine().Create());
        t.app.ExitInstance();
        EXPECT_FALSE(tlx::LogReceiverInstalled());
        EXPECT_FALSE(tlxTimeline::PreviewEngine().Release()) << "shut-down released the engines";
    }
    DirectShow::UseWMSource = 0;
    UseNullFilter = 0;
}

TEST(AppStartUp, SmartCutLibraryVersionComparesTheMajorNumber) {
    const struct {
        const char* text;
        bool usable;
    } cases[] = {{"", false}, {"1.9.9", false}, {"2.0.0", true}, {"10.1", true}, {"x2", false}, {" 3.1", true}};
    for (const auto& c : cases)
        EXPECT_EQ(SmartCutVersionUsable(c.text), c.usable) << c.text;
}

namespace {
// A check of a run in a process of its own: failures are written to standard error and counted.
using Check = std::function<void(bool ok, const char* what)>;

// Starts the program in this (forked) process in a scratch home, runs the body, and ends the process
// with status 0 when the start and every check of the body held. A process of its own, because in this
// one an earlier test may have loaded the libraries the body looks for.
[[noreturn]] void StartInAFreshProcess(const char* name,
                                       const std::function<void(const ScratchRun&, const Check&)>& body) {
    ScratchRun run(name);
    WriteSetting("SOFTWARE\\Ombrix\\Talvix", "LogErrorMessageBoxes", "0");
    int failures = 0;
    const Check check = [&](bool ok, const char* what) {
        if (!ok) {
            std::fprintf(stderr, "failed: %s\n", what);
            ++failures;
        }
    };
    {
        TestApp t;
        check(t.app.StartUp(), "the start");
        body(run, check);
    }
    std::exit(failures ? 1 : 0);
}

bool LibraryMapped(const char* name) {
    std::ifstream maps("/proc/self/maps");
    const std::string text((std::istreambuf_iterator<char>(maps)), {});
    return text.find(name) != std::string::npos;
}
} // namespace

// The start does not wait for FFmpeg (over a hundred libraries): it is loaded when the first
// window is up, and the media filters' records, made from what FFmpeg decodes, are written then.
TEST(AppStartUp, FfmpegLoadsAfterTheStartAndTheFilterRecordsWithIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto body = [](const ScratchRun&, const Check& check) {
        check(!tlx::dshow::FfmpegLoaded(), "FFmpeg not loaded by the start");
        check(testsupport::PumpUntil([] { return tlx::dshow::FfmpegLoaded(); }, std::chrono::seconds(30)),
              "FFmpeg loaded when the messages are handled");
        const auto records = tlx::dshow::ReadCategory(CLSID_LegacyAmFilterCategory);
        const auto decoder = std::find_if(records.begin(), records.end(), [](const tlx::dshow::RegisteredFilter& f) {
            return f.clsid == CLSID_VideoDecoder;
        });
        check(decoder != records.end() && !decoder->pins.empty() && decoder->pins[0].types.size() > 10,
              "the video decoder's record with FFmpeg's types");
    };
    EXPECT_EXIT(StartInAFreshProcess("ffmpeg later", body), ::testing::ExitedWithCode(0), "");
}

// Compound files (filter graphs) are read and written through libgsf, which brings GLib and a dozen
// more libraries: the start does not load them, the first compound file does.
TEST(AppStartUp, CompoundFilesLoadTheirLibraryAtTheirFirstUse) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto body = [](const ScratchRun& run, const Check& check) {
        check(!LibraryMapped("libgsf-1.so"), "libgsf not loaded by the start");
        const std::u16string path = tlx::com::ToOle(run.runtime() + "/graph.grf");
        IStorage* written = nullptr;
        IStream* out = nullptr;
        ULONG count = 0;
        check(StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &written) ==
                      S_OK &&
                  written->CreateStream(u"Graph", STGM_WRITE | STGM_CREATE, 0, 0, &out) == S_OK &&
                  out->Write("filters", 7, &count) == S_OK && written->Commit(STGC_DEFAULT) == S_OK,
              "a compound file written");
        IStorage* read = nullptr;
        IStream* in = nullptr;
        char bytes[8] = "";
        check(StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &read) == S_OK &&
                  read->OpenStream(u"Graph", nullptr, STGM_READ, 0, &in) == S_OK &&
                  in->Read(bytes, 7, &count) == S_OK && std::string(bytes) == "filters",
              "the compound file read back");
        for (IUnknown* object : std::initializer_list<IUnknown*>{out, written, in, read})
            if (object)
                object->Release();
        check(LibraryMapped("libgsf-1.so"), "libgsf loaded by the first compound file");
    };
    EXPECT_EXIT(StartInAFreshProcess("compound file later", body), ::testing::ExitedWithCode(0), "");
}

TEST(AppStateFile, SavedStateComesBackAndOtherVersionsAreKeptAside) {
    ScratchRun run("state");
    ASSERT_EQ(WriteSettingString("SOFTWARE\\Ombrix\\Talvix", "LogErrorMessageBoxes", "0"), 0);
    ASSERT_EQ(WriteSettingString("SOFTWARE\\Ombrix\\Talvix", "Lang", "en"), 0);
    std::string path;
    {
        TestApp t;
        ASSERT_TRUE(t.app.StartUp());
        AddPlaylist(t.app, {"C:\\media\\one.mpg", "C:\\media\\two.avi"});
        t.module.postAction = 2;
        t.app.m_nCurrentModule = 1; // stored as the options' module at the end of the run
        ASSERT_TRUE(t.app.SerializeStateFile(false));
        path = static_cast<const char*>(t.app.StateFilePath());
        EXPECT_NE(path.find(".config"), std::string::npos) << "kept in the user's configuration folder: " << path;
    }
    {
        TestApp t;
        ASSERT_TRUE(t.app.StartUp()); // loads the state file
        EXPECT_EQ(PlaylistPaths(t.app), (std::vector<std::string>{"C:\\media\\one.mpg", "C:\\media\\two.avi"}));
        EXPECT_EQ(t.module.postAction, 2);
        EXPECT_EQ(GetOptions().m_UIMode, 1);
    }

    // A state file of another version: ignored as a whole, kept as a backup, replaced at the next save.
    {
        iArchive* other = xArchive::Open();
        other->SetStoring(1);
        other->SetString("versionString", "1.2.4");
        tlxOptions stored;
        stored.m_UIMode = 2;
        other->SerializeChild("Options", &stored);
        ASSERT_TRUE(other->Save(path.c_str()));
        other->Close();
    }
    const std::string before = ReadBytes(path);
    {
        TestApp t;
        ASSERT_TRUE(t.app.StartUp());
        EXPECT_EQ(GetOptions().m_UIMode, 0) << "the old version's options are not read";
        EXPECT_TRUE(PlaylistPaths(t.app).empty());
        EXPECT_EQ(ReadBytes(path + ".bak"), before);
        EXPECT_FALSE(t.app.SerializeStateFile(true));
    }
    {
        TestApp t; // the previous run saved version 1.2.5 at its end
        ASSERT_TRUE(t.app.StartUp());
        EXPECT_TRUE(t.app.SerializeStateFile(true));
    }

    // Damaged state files, at two starts: each is kept under a new name beside it, and every copy kept
    // before stays as it was; the log and a message name both, the message saying that the lists start
    // empty.
    const auto keptCopies = [&] {
        std::map<std::string, std::string> copies;
        const std::filesystem::path file = LinuxPath(path);
        for (const auto& e : std::filesystem::directory_iterator(file.parent_path()))
            if (e.path().filename().string().starts_with(file.filename().string() + ".bak"))
                copies[e.path().string()] = ReadBytes(WindowsPathFromLinux(e.path().string()));
        return copies;
    };
    for (const std::string& damaged : {std::string("\x07garbage\xFF", 9), std::string(3, '\0')}) {
        SCOPED_TRACE(damaged.size());
        const auto before = keptCopies();
        WriteBytes(path, damaged);
        TestApp t;
        const int entries = t.app.GetCount();
        MessageBoxRecorder boxes;
        ASSERT_TRUE(t.app.StartUp());
        EXPECT_TRUE(PlaylistPaths(t.app).empty());
        auto after = keptCopies();
        ASSERT_EQ(after.size(), before.size() + 1);
        for (const auto& [name, bytes] : before) {
            EXPECT_EQ(after[name], bytes) << name;
            after.erase(name);
        }
        EXPECT_EQ(after.begin()->second, damaged);
        const std::string kept = after.begin()->first; // the log names it in Linux form
        bool logged = false;
        for (int i = entries; i < t.app.GetCount(); ++i) {
            const std::string line = static_cast<const char*>(t.app.GetItemText(i, 0));
            logged = logged || (line.find("damaged") != std::string::npos && line.find(kept) != std::string::npos);
        }
        EXPECT_TRUE(logged) << kept;
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{"The file of your lists " + LinuxPath(path) +
                                                          " was damaged. It has been kept as " + kept +
                                                          ", and the lists start empty."});
    }

    // A state file that cannot be written is logged at every try and told once, naming its folder.
    {
        TestApp t;
        ASSERT_TRUE(t.app.StartUp());
        std::filesystem::remove(LinuxPath(path));
        std::filesystem::create_directories(LinuxPath(path)); // a folder where the file should be
        t.app.LogErrorMessageBoxes = 0;
        const int entries = t.app.GetCount();
        MessageBoxRecorder boxes;
        EXPECT_FALSE(t.app.SerializeStateFile(false));
        EXPECT_FALSE(t.app.SerializeStateFile(false));
        int logged = 0;
        for (int i = entries; i < t.app.GetCount(); ++i)
            logged += std::string(t.app.GetItemText(i, 0)).find("cannot be written") != std::string::npos;
        EXPECT_EQ(logged, 2);
        ASSERT_EQ(boxes.texts().size(), 1u);
        EXPECT_EQ(boxes.texts()[0].rfind("Your settings and lists cannot be saved in the folder " +
                                             LinuxPath(path).substr(0, LinuxPath(path).rfind('/')) + ": ",
                                         0),
                  0u)
            << boxes.texts()[0];
        std::filesystem::remove(LinuxPath(path));
    }
}

// Damaged settings files at start-up are moved aside (never over a copy kept before), named in the log
// and in a message, and the program runs on defaults that it saves again.
TEST(AppStartUp, DamagedSettingsFilesAreKeptAsideAndReported) {
    ScratchRun run("damaged_settings");
    const std::string folder = LinuxPath(run.home().folder()) + "/registry";
    std::filesystem::create_directories(folder);
    setenv("TALVIX_REGISTRY_DIR", folder.c_str(), 1);
    const std::string damaged =
        "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software]\n\"x\"=dword:zz\n";
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        for (const char* hive : {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"})
            std::ofstream(folder + "/" + hive + ".reg", std::ios::binary | std::ios::trunc)
                << std::string(damaged).replace(damaged.find("HKEY_LOCAL_MACHINE"), 18, hive);
        tlx::win32::ForgetRegistry();
        MessageBoxRecorder boxes;
        std::vector<std::string> lines;
        {
            TestApp t;
            const int entries = t.app.GetCount();
            ASSERT_TRUE(t.app.StartUp());
            for (int i = entries; i < t.app.GetCount(); ++i)
                lines.push_back(static_cast<const char*>(t.app.GetItemText(i, 0)));
            EXPECT_EQ(ReadSettingInt("SOFTWARE\\Ombrix\\Talvix", "LogInfo", 1), 1) << "defaults serve";
            ASSERT_EQ(WriteSettingString("SOFTWARE\\Ombrix\\Talvix", "Lang", "en"), 0) << "and can be saved";
        }
        const std::string suffix = start == 1 ? ".damaged" : ".damaged-2";
        for (const char* hive : {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"}) {
            const std::string file = folder + "/" + hive + ".reg", kept = file + suffix;
            EXPECT_TRUE(std::filesystem::exists(kept)) << kept;
            EXPECT_TRUE(std::filesystem::exists(file)) << "saved again: " << file;
            bool logged = false, shown = false;
            for (const std::string& line : lines)
                logged = logged || (line.find("damaged") != std::string::npos && line.find(kept) != std::string::npos);
            for (const std::string& text : boxes.texts())
                shown = shown || text.find(kept) != std::string::npos;
            EXPECT_TRUE(logged) << kept;
            EXPECT_TRUE(shown) << kept;
        }
    }
    testsupport::UsePrivateSettings();
    tlx::win32::ForgetRegistry();
}

TEST(AppCommands, PageCommandsGoToTheModuleShown) {
    ScratchRun run("pages");
    ASSERT_EQ(WriteSettingString("SOFTWARE\\Ombrix\\Talvix", "LogErrorMessageBoxes", "0"), 0);
    TestApp t;
    ASSERT_TRUE(t.app.StartUp());
    auto& cutter = *static_cast<tlxTimeline*>(t.app.EditModule());
    auto reset = [&] {
        t.app.m_Playlist.RemoveAll();
        AddPlaylist(t.app, {"C:\\a.mpg", "C:\\b.mpg"});
        t.app.m_Playlist.Select(0, true, 0);
        cutter.GetClips().RemoveAll();
        cutter.GetClips()[7];
        cutter.GetClips().Select(0, true, 0);
        t.module.executed.clear();
    };
    const struct {
        int module;
        UINT command;
        int playlistLeft, clipsLeft;
        std::vector<int> convertGot;
    } cases[] = {
        {1, 1081, 1, 1, {1081}}, // the playlist's delete button on the player page
        {1, 1080, 1, 1, {1080}}, // the menu's Delete in the player
        {2, 1080, 2, 0, {1080}}, {2, 1081, 2, 0, {1081}}, {0, 1080, 2, 1, {1081}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.module) + " / " + std::to_string(c.command));
        reset();
        t.app.m_nCurrentModule = c.module;
        Execute(t.app, c.command);
        EXPECT_EQ(t.app.m_Playlist.GetCount(), c.playlistLeft);
        EXPECT_EQ(cutter.GetClips().GetCount(), c.clipsLeft);
        std::vector<int> got;
        for (int id : t.module.executed)
            if (id == 1080 || id == 1081)
                got.push_back(id);
        EXPECT_EQ(got, c.module == 0 ? c.convertGot : std::vector<int>{});
    }

    // The remaining commands of the modules: 312 becomes the conversion module's 310, the playlist's
    // selection goes to the conversion module, a state request nobody answers stays enabled.
    t.app.m_nCurrentModule = 0;
    t.module.executed.clear();
    Execute(t.app, 312);
    EXPECT_EQ(t.module.executed.front(), 310);
    reset();
    t.app.m_nCurrentModule = 1;
    EXPECT_TRUE(Ask(t.app, 2269).enabled);
    Execute(t.app, 2269);
    EXPECT_EQ(t.module.files, (std::vector<std::string>{"C:\\a.mpg"}));
    EXPECT_EQ(t.app.m_nCurrentModule, 0);
    t.app.m_Playlist.SelectRange(0, 1, false, 0);
    EXPECT_FALSE(Ask(t.app, 2269).enabled);
    const Answer unknown = Ask(t.app, 40999); // an id no target knows
    EXPECT_TRUE(unknown.enableTold && unknown.enabled);
    EXPECT_EQ(Ask(t.app, 32800).check, 1);
    EXPECT_EQ(Ask(t.app, 32801).check, 0);
}

// The application's own state rules, asked through its chain on the player page: what the playlist
// allows, what the page can do (grey where it cannot), which module button is lit.
TEST(AppCommands, StateRequestsFollowThePlaylistAndThePage) {
    ScratchRun run("states");
    TestApp t;
    ASSERT_TRUE(t.app.StartUp());
    AddPlaylist(t.app, {"C:\\a.mpg", "C:\\b.mpg"});
    t.app.m_nCurrentModule = 1;
    const struct {
        UINT id;
        bool enabled;
        int check; // -1: not told
    } cases[] = {
        {ID_PLAYLIST_CLEAR, true, -1},
        {ID_PLAYLIST_MOVE_NEXT, true, -1},      // an entry follows the position
        {ID_PLAYLIST_MOVE_PREVIOUS, false, -1}, // none before it
        {ID_PLAYLIST_PLAY_NEXT, true, -1},
        {ID_TIMELINE_DELETE, false, -1}, // the playlist's delete: nothing selected
        {ID_MEDIA_FILE, true, -1},       // the player's add files
        {ID_OPEN_DVD, false, -1},        // the player page adds no DVD
        {ID_CONVERT_START, false, -1},   // nor has a start of its own
        {ID_TAB_PLAYER, true, 1},
        {ID_TAB_CUTTER, true, 0},
        {ID_FULL_SCREEN, false, 0}, // no medium open
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const Answer answer = Ask(t.app, c.id);
        EXPECT_TRUE(answer.enableTold);
        EXPECT_EQ(answer.enabled, c.enabled);
        EXPECT_EQ(answer.check, c.check);
    }
    // Moving on (the new list has no position yet): the position moves and the entry there is the
    // only selection.
    Execute(t.app, ID_PLAYLIST_MOVE_NEXT);
    Execute(t.app, ID_PLAYLIST_MOVE_NEXT);
    EXPECT_EQ(t.app.m_Playlist.GetPos(), 1);
    EXPECT_TRUE(t.app.m_Playlist.IsSelected(1));
    EXPECT_EQ(t.app.m_Playlist.GetSelectedCount(), 1);
    EXPECT_FALSE(Ask(t.app, ID_PLAYLIST_MOVE_NEXT).enabled);
    EXPECT_TRUE(Ask(t.app, ID_PLAYLIST_MOVE_PREVIOUS).enabled);
}

TEST(AppCommands, PlaylistPlaysOnOnlyInThePlayer) {
    ScratchRun run("playlist");
    TestApp t;
    ASSERT_TRUE(t.app.StartUp());
    t.app.LogErrorMessageBoxes = 0;
    AddPlaylist(t.app, {"C:\\a.mpg", "C:\\b.mpg", "C:\\c.mpg"});
    const struct {
        int module;
        const char* current;
        int notice; // 1: end of medium; else a command
        const char* after;
    } cases[] = {
        {1, "C:\\a.mpg", 1, "C:\\b.mpg"},    {1, "C:\\c.mpg", 1, "C:\\c.mpg"}, // the last entry plays nothing after it
        {1, "C:\\x.mpg", 1, "C:\\a.mpg"}, // a file not in the playlist continues with the first
        {2, "C:\\a.mpg", 1, "C:\\a.mpg"}, // the cutter's medium ended: the playlist stays
        {0, "C:\\a.mpg", 1, "C:\\a.mpg"},    {1, "C:\\b.mpg", 2270, "C:\\c.mpg"},
        {1, "C:\\c.mpg", 2270, "C:\\c.mpg"}, // next on the last only moves the list position
        {1, "C:\\b.mpg", 2271, "C:\\a.mpg"}, {1, "C:\\a.mpg", 2271, "C:\\a.mpg"},
        {1, "C:\\x.mpg", 2270, "C:\\x.mpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.current) + " " + std::to_string(c.notice) + " in " + std::to_string(c.module));
        t.app.m_nCurrentModule = c.module;
        t.app.m_CurrentFile = c.current;
        if (c.notice == 1)
            t.app.OnPlayerNotify(iMediaPlayer::NotifyEnded);
        else
            Execute(t.app, static_cast<UINT>(c.notice));
        EXPECT_STREQ(t.app.m_CurrentFile.GetPath(), c.after);
        if (std::string(c.after) != c.current) {
            EXPECT_EQ(t.app.m_Playlist.GetSelectedCount(), 1) << "the played entry is the selection";
            const int shown = PlaylistPosition(t.app, c.after);
            EXPECT_TRUE(shown >= 0 && t.app.m_Playlist.IsSelected(shown)) << "the highlight follows the playback";
        }
    }
    // None of these files exists: the one asked for last did not open, so nothing counts as playing.
    EXPECT_EQ(tlxApp::PlaybackState(-1), 0);

    // An entry opened in the list (double click, Enter) is played by the application.
    t.app.m_nCurrentModule = 1;
    tlxMedia opened;
    opened.SetFile("C:\\b.mpg");
    opened.Activate(0);
    EXPECT_STREQ(t.app.m_CurrentFile.GetPath(), "C:\\b.mpg");

    // Files dropped on the playlist join it once; on the conversion list they go to the module.
    HWND parent = CreateWindowEx(0, "Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND playlist = CreateWindowEx(0, "Static", "", WS_CHILD, 0, 0, 1, 1, parent, (HMENU)1206, nullptr, nullptr);
    HWND convert = CreateWindowEx(0, "Static", "", WS_CHILD, 0, 0, 1, 1, parent, (HMENU)1249, nullptr, nullptr);
    HWND clips = CreateWindowEx(0, "Static", "", WS_CHILD, 0, 0, 1, 1, parent, (HMENU)1208, nullptr, nullptr);
    xArray<xFilePath, LPCSTR> dropped;
    dropped.Add("C:\\b.mpg");
    dropped.Add("C:\\d.mpg");
    t.app.OnDrop(playlist, dropped);
    t.app.OnDrop(convert, dropped);
    t.app.OnDrop(clips, dropped);
    EXPECT_EQ(PlaylistPaths(t.app), (std::vector<std::string>{"C:\\a.mpg", "C:\\b.mpg", "C:\\c.mpg", "C:\\d.mpg"}));
    EXPECT_EQ(t.module.files, (std::vector<std::string>{"C:\\b.mpg", "C:\\d.mpg"}));
    DestroyWindow(parent);
}

// A file that failed, whether it did not open or broke off while playing, has been reported: the
// playlist stays on it and plays no other file the user did not ask for. A file that plays to its end
// goes on to the next.
TEST(AppCommands, APlaylistDoesNotGoOnFromAFileThatFailed) {
    ScratchRun run("playlist-failure");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TestApp t;
    ASSERT_TRUE(StartOnPlayerPage(t));
    t.app.m_nCurrentModule = 1;
    t.app.m_Playlist.RemoveAll();
    const std::string folder = LinuxPath(run.home().folder());
    std::ofstream(folder + "/notes.mpg") << "a shopping list, not a film\n";
    const std::string notes = WindowsPathFromLinux(folder + "/notes.mpg");
    const std::string clip = ShortClip("playlist clip.mpg"), next = ShortClip("playlist next clip.mpg");
    AddPlaylist(t.app, {notes.c_str(), clip.c_str(), next.c_str()});
    auto errors = [&] {
        int n = 0;
        for (int i = 0; i < t.app.GetCount(); ++i)
            n += t.app.GetAt(i).level == xLogger::LevelError;
        return n;
    };
    auto* player = dynamic_cast<xMediaPlayer*>(t.app.Player());
    ASSERT_NE(player, nullptr);

    // Not a media file: one message, and the playlist stays on it.
    const int before = errors();
    EXPECT_FALSE(t.app.PlayFile(notes.c_str()));
    EXPECT_TRUE(testsupport::PumpUntil([&] { return errors() > before; }, std::chrono::seconds(10)));
    EXPECT_EQ(errors(), before + 1);
    EXPECT_EQ(std::string(t.app.m_CurrentFile.GetPath()), notes);
    EXPECT_EQ(player->GetState(), xMediaPlayer::StateClosed);

    // A file that breaks off while playing: its source reports the error and ends its stream, so the
    // graph's events are the abort and then the completion.
    ASSERT_TRUE(t.app.PlayFile(clip.c_str()));
    player->OnGraphEvent(nullptr, EC_ERRORABORT, VFW_E_INVALID_FILE_FORMAT, 0);
    player->OnGraphEvent(nullptr, EC_COMPLETE, S_OK, 0);
    PumpFor(3000); // the clip's own graph runs out meanwhile, and still the playlist stays on it
    EXPECT_EQ(errors(), before + 2);
    EXPECT_EQ(std::string(t.app.m_CurrentFile.GetPath()), clip);

    // The same file played again to its end goes on to the next.
    ASSERT_TRUE(t.app.PlayFile(clip.c_str()));
    EXPECT_TRUE(testsupport::PumpUntil([&] { return std::string(t.app.m_CurrentFile.GetPath()) == next; },
                                       std::chrono::seconds(30)));
    EXPECT_EQ(errors(), before + 2);
    player->Close();
}

TEST(AppCommands, FilesChosenForThePlaylistKeepTheDialogsOrder) {
    ScratchRun run("playlist-order");
    TestApp t;
    ASSERT_TRUE(t.app.StartUp());
    t.app.LogErrorMessageBoxes = 0;
    t.app.m_Playlist.RemoveAll();
    const std::string folder = LinuxPath(run.home().folder()) + "/clips";
    std::filesystem::create_directories(folder);
    std::vector<std::string> expected; // the dialog lists names ignoring case: p1, p10, p2 ... p9
    for (const char* name : {"p1", "p10", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9"}) {
        std::ofstream(folder + "/" + name + ".mpg") << "data";
        expected.push_back(WindowsPathFromLinux(folder) + "\\" + name + ".mpg");
    }
    constexpr int kFileList = 0x460, kFileName = 0x480;
    tlx::test::DialogScript pick({tlx::test::Type(kFileName, WindowsPathFromLinux(folder)), tlx::test::Press(IDOK),
                                  [](HWND dlg) {
                                      LVITEM all{};
                                      all.stateMask = LVIS_SELECTED;
                                      all.state = LVIS_SELECTED;
                                      SendMessage(GetDlgItem(dlg, kFileList), LVM_SETITEMSTATE, WPARAM(-1),
                                                  reinterpret_cast<LPARAM>(&all));
                                  },
                                  tlx::test::Press(IDOK)});
    Execute(t.app, 2253); // Ctrl+O on the player page
    EXPECT_EQ(tlx::test::DialogScript::Done(), 4u);
    EXPECT_EQ(PlaylistPaths(t.app), expected);
}

// Program files without a version record (as the build makes them) still give the about box and the
// version line every text: the program's version and the FFmpeg its encoders run on.
TEST(AppStartUp, VersionTextsAreFilledWithoutVersionRecords) {
    char program[200] = "", filter[200] = "", library[200] = "";
    GatherVersionTexts(nullptr, program, filter, library, nullptr, nullptr, nullptr);
    EXPECT_EQ(std::string(program), "1.2.5.735");
    EXPECT_EQ(std::string(filter).rfind("FFmpeg ", 0), 0u) << filter;
    EXPECT_EQ(std::string(library).rfind("libavcodec ", 0), 0u) << library;
    EXPECT_GT(std::strlen(library), std::strlen("libavcodec 1.1.1") - 1) << library;
}

TEST(AppStartUp, BurningLibraryIsLoadedOnceAndFreedAtTheEnd) {
    ScratchRun run("burn_library");
    WriteSetting("SOFTWARE\\Ombrix\\Talvix", "LogErrorMessageBoxes", "0"); // the stand-in library is no burner
    TestApp t;
    ASSERT_TRUE(t.app.StartUp()); // the version line loads it
    auto loads = [&] {
        int n = 0;
        for (int i = 0; i < t.app.GetCount(); ++i)
            n += std::string(t.app.GetItemText(i, 0)).rfind("Loading DLL", 0) == 0;
        return n;
    };
    HMODULE first = LoadBurnDll();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(LoadBurnDll(), first);
    char engine[200] = "", library[200] = "";
    GatherVersionTexts(nullptr, nullptr, nullptr, nullptr, engine, library, nullptr);
    EXPECT_EQ(loads(), 1) << "one load for the whole run";
    t.app.ExitInstance();
    EXPECT_EQ(GetProcAddress(first, "GetVersion"), nullptr) << "freed at the end of the run";
}

// What a run killed in the middle leaves (unfinished outputs under their temporary names, the work
// folder of its image with the files in it, the DVD file sets it was writing) is removed at the next
// start; the files of a process that still runs, a file set a finished run kept, and the user's own
// files stay, whatever their names: the temporary folder may be a folder of the user's videos.
TEST(AppStartUp, AStartRemovesTheUnfinishedFilesOfKilledRuns) {
    ScratchRun run("sweep");
    WriteSetting("SOFTWARE\\Ombrix\\Talvix", "LogErrorMessageBoxes", "0");
    const std::filesystem::path base = LinuxPath(run.home().Videos()) + "/My Converted Videos";
    const std::filesystem::path temp = base / "TempFiles";
    // DVD file sets in the item folder: two half written by a run killed in the middle, one a finished
    // run kept, one being written by a process that still runs.
    for (const char* set : {"DVDVolume", "DVDVolume1", "DVDVolume2", "DVDVolume3"}) {
        std::filesystem::create_directories(base / set / "VIDEO_TS");
        std::ofstream(base / set / "VIDEO_TS" / "VIDEO_TS.IFO") << "a file set";
        std::ofstream(base / set / "VIDEO_TS" / "VTS_01_1.VOB") << "a title";
    }
    std::ofstream(base / "DVDVolume3" / kUnfinishedMark) << getppid() << "\n";
    const pid_t child = fork(); // the run killed in the middle: its pid names what it left
    if (child == 0) {
        MarkFolderUnfinished((base / "DVDVolume").c_str());
        MarkFolderUnfinished((base / "DVDVolume2").c_str());
        WorkFolder work;
        DWORD error = 0;
        if (work.Create(WindowsPathFromLinux(temp.string()).c_str(), error))
            for (const char* name :
                 {"fitted_title_1.mpg", "track0.vob", "menu0.vob", "video_ts.vob", "demux_video_1.mpv"})
                std::ofstream(LinuxPathOf(work.File(name))) << "half a title";
        raise(SIGKILL);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string dead = ".tlx-" + std::to_string(child) + "-", alive = ".tlx-" + std::to_string(getppid()) + "-";
    std::filesystem::path killedWork;
    for (const auto& e : std::filesystem::directory_iterator(temp))
        if (e.path().filename().string().rfind(dead, 0) == 0)
            killedWork = e.path();
    ASSERT_TRUE(std::filesystem::exists(killedWork / "fitted_title_1.mpg")) << "the killed run's work folder";
    EXPECT_EQ(std::filesystem::status(killedWork).permissions(), std::filesystem::perms::owner_all);
    // Folders of the work folders' names that are not a killed run's: one of a process that still runs,
    // one open to others, one without the run's mark.
    for (const std::string& folder : {alive + "0.work", dead + "90.work", dead + "91.work"}) {
        std::filesystem::create_directories(temp / folder);
        std::filesystem::permissions(temp / folder, folder == dead + "90.work" ? std::filesystem::perms::all
                                                                               : std::filesystem::perms::owner_all);
        if (folder != dead + "91.work")
            std::ofstream(temp / folder / kUnfinishedMark) << (folder == alive + "0.work" ? getppid() : child) << "\n";
    }
    const std::vector<std::filesystem::path> gone{base / "Movies" / (dead + "0.part"),
                                                  base / "Images" / (dead + "3.part"),
                                                  base / (dead + "1.part"),
                                                  base / "DVDVolume",
                                                  base / "DVDVolume2",
                                                  killedWork};
    const std::vector<std::filesystem::path> kept{base / "Movies" / (alive + "2.part"),
                                                  base / "Movies" / "film.part",
                                                  base / "Movies" / (dead + "4.part.mpg"),
                                                  temp / "menu_notes.txt",
                                                  temp / "track1.vob",
                                                  temp / "menu2.vob",
                                                  temp / "video_ts.vob",
                                                  temp / "demux_video_2.mpv",
                                                  temp / "menu_20261215_101010.m2v",
                                                  temp / (alive + "0.work") / "track0.vob",
                                                  temp / (dead + "90.work") / "track0.vob",
                                                  temp / (dead + "91.work") / "track0.vob",
                                                  base / "DVDVolume1" / "VIDEO_TS" / "VTS_01_1.VOB",
                                                  base / "DVDVolume3" / "VIDEO_TS" / "VTS_01_1.VOB"};
    for (const auto& file : gone) {
        std::filesystem::create_directories(file.parent_path());
        if (!std::filesystem::exists(file))
            std::ofstream(file) << "half a film";
    }
    for (const auto& file : kept)
        std::ofstream(file) << "not ours to remove";
    TestApp t;
    ASSERT_TRUE(t.app.StartUp());
    for (const auto& file : gone)
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
    for (const auto& file : kept)
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
}
