// VCD and SVCD images through the VCD image library and data discs through the burning library: the
// calls the archive makes (with a recording stand-in), their failure paths, and real images read back
// by vcd-info and xorriso.
#include "DiscTestSupport.h"
#include "TestArchiveServices.h"

#include "tests/maker/libraries/MakerMedia.h"
#include "tests/support/SmallDisk.h"

#include "resources/UiLanguage.h"

#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>

namespace {
using namespace disctest;

// Records what the archive asks of the library and makes the files it is told to, or fails as set.
struct RecordingVcd : iVcdImageLibrary {
    struct Calls {
        std::vector<std::string> tracks;
        std::string cue, bin, menu;
        int type = -1, cdSize = -1, released = 0;
    };
    RecordingVcd(Calls& calls, std::map<std::string, int> behaviour) : calls(calls), behaviour(std::move(behaviour)) {}
    CString FileName() override { return "recording"; }
    void* InitVideoCD() override { return behaviour.count("no engine") ? nullptr : this; }
    void AddTracks(void*, const char* f) override { calls.tracks.push_back(f); }
    void SetCuefile(void*, const char* f) override { calls.cue = f; }
    void SetBinfile(void*, const char* f) override { calls.bin = f; }
    void SetType(void*, int t) override { calls.type = t; }
    void SetMenufile(void*, const char* f) override { calls.menu = f; }
    void SetLog(void*, LogFunction f, void* u) override {
        log = f;
        user = u;
    }
    void SetCDSize(void*, int s) override { calls.cdSize = s; }
    // Reports its work in three steps, calling `duringCreate` before each; a report answered with a
    // stop ends it.
    int Create(void*, ProgressFunction progress) override {
        for (int step = 0; step < 3; ++step) {
            if (duringCreate)
                duringCreate(step);
            if (progress(step, 3) != 0)
                return -1;
        }
        if (auto k = behaviour.find("log kind"); k != behaviour.end())
            log(user, k->second, "library says no");
        if (!behaviour.count("no files")) {
            std::ofstream(linuxPath(calls.cue.c_str())) << "FILE";
            std::ofstream(linuxPath(calls.bin.c_str())) << "data";
        }
        return behaviour.count("create fails") ? -1 : 0;
    }
    void ReleaseVideoCD(void*) override { ++calls.released; }
    Calls& calls;
    std::map<std::string, int> behaviour;
    LogFunction log = nullptr;
    void* user = nullptr;
    std::function<void(int step)> duringCreate;
};

struct ImagesFixture : testing::Test {
    ImagesFixture() : services(foldersIn(scratch.path())), module(services.Record()) {
        module.SetDefaults();
        fs::create_directories(scratch.path() / "out");
    }
    void useRecorder(std::map<std::string, int> behaviour = {}) {
        services.loadVcdLibrary = [this, behaviour] { return std::make_unique<RecordingVcd>(calls, behaviour); };
    }
    // A job of tracks (borrowed from `tracks`) into the named image.
    bool image(int type, const std::string& name, int64_t mediumSize = 0, bool menu = false) {
        ArchiveJob job;
        for (auto& t : tracks)
            job.tracks.push_back(&t);
        job.projectType = type;
        job.mediumSize = mediumSize;
        job.menu = menu ? module.m_menu : nullptr;
        const std::string file = win(scratch.path() / "out") + "\\" + name;
        job.imageFile = file.c_str();
        return module.DoArchive(&job);
    }
    // A burn job of the first track into the named image, done by the archive given (the fixture's
    // unless told): whether the job was done, and whether it says its image was made.
    struct Burn {
        bool done, imageMade;
    };
    Burn burn(int type, const std::string& name, tlxArchiveModule* archive = nullptr) {
        ArchiveJob job;
        job.tracks.push_back(&tracks[0]);
        job.projectType = type;
        job.mode = ARCHIVE_BURN;
        const std::string file = win(scratch.path() / "out") + "\\" + name;
        job.imageFile = file.c_str();
        const bool done = (archive ? *archive : module).DoArchive(&job);
        return {done, job.imageMade};
    }
    void addTrack(const std::string& linuxFile) {
        tracks.emplace_back(module.Services().tracks);
        tracks.back().m_mainPath = xFilePath(win(linuxFile).c_str());
    }
    Scratch scratch;
    xLogger log;
    ScopedLogReceiver receiver{log};
    TestArchiveServices services;
    tlxArchiveModule module;
    std::vector<tlxArchiveTrack> tracks;
    RecordingVcd::Calls calls;
};

TEST_F(ImagesFixture, VcdCallsFollowTheProject) {
    useRecorder();
    addTrack("/x/one.mpg");
    addTrack("/x/two.mpg");
    const std::string out = win(scratch.path() / "out") + "\\";
    const struct {
        int type;
        const char* name;
        int64_t capacity, mediumSize;
        int expectedType, expectedSize;
    } cases[] = {
        {PROJECT_VCD, "disc.BIN", 358000LL * 2048, 0, 1, 1},
        {PROJECT_SVCD, "disc", 734003200, 0, 2, 2},
        {PROJECT_VCD, "disc.cue", 734003200, 331000LL * 2048, 1, 0}, // a conversion for a 650 MB CD
        {PROJECT_SVCD, "disc.iso", 331000LL * 2048, 0, 2, 0},
    };
    for (const auto& c : cases) {
        calls = {};
        module.m_capacity = c.capacity;
        ASSERT_TRUE(image(c.type, c.name, c.mediumSize)) << c.name << testing::PrintToString(entries(log));
        const std::string base = std::string(c.name) == "disc.iso" ? "disc.iso" : "disc";
        EXPECT_EQ(calls.cue, out + base + ".cue") << c.name;
        EXPECT_EQ(calls.bin, out + base + ".bin") << c.name;
        EXPECT_EQ(calls.type, c.expectedType) << c.name;
        EXPECT_EQ(calls.cdSize, c.expectedSize) << c.name;
        EXPECT_EQ(calls.tracks, (std::vector<std::string>{win("/x/one.mpg"), win("/x/two.mpg")}));
        EXPECT_EQ(calls.released, 1);
    }
    EXPECT_EQ(count(log, 'W', "No VCD Menu."), 4);
}

// A burn takes the image its own job made, even where an older image of the default name lies about.
TEST_F(ImagesFixture, ABurnTakesTheImageItsJobMade) {
    useRecorder();
    addTrack("/x/one.mpg");
    fs::create_directories(scratch.path() / "images");
    std::ofstream(scratch.path() / "images" / "image.bin") << "an old disc";
    std::string burnt;
    int burntType = -1;
    services.burner = [&](tlxArchiveModule& archive) {
        burnt = (LPCSTR)archive.JobImageToBurn();
        burntType = archive.m_job.projectType;
        return true;
    };
    for (auto [type, name, made] :
         {std::tuple{PROJECT_VCD, "disc", "disc.cue"}, std::tuple{PROJECT_SVCD, "disc.bin", "disc.cue"}}) {
        burnt.clear();
        const Burn done = burn(type, name);
        EXPECT_TRUE(done.done) << name;
        EXPECT_TRUE(done.imageMade) << name;
        EXPECT_EQ(burnt, win(scratch.path() / "out") + "\\" + made) << name;
        EXPECT_EQ(burntType, type) << name;
    }
    // A burn that fails fails the job, and the job says its image was made all the same.
    services.burner = [](tlxArchiveModule&) { return false; };
    const Burn failed = burn(PROJECT_VCD, "failed.bin");
    EXPECT_FALSE(failed.done);
    EXPECT_TRUE(failed.imageMade);
}

// Two archives at work at once, one's run inside the other's progress report: a stop asked of one
// archive ends its own run and leaves the other's going, until the request is withdrawn.
TEST_F(ImagesFixture, AStopAskedOfOneArchiveLeavesTheOthersRunGoing) {
    addTrack("/x/one.mpg");
    TestArchiveServices innerServices(foldersIn(scratch.path()));
    tlxArchiveModule inner(innerServices.Record());
    inner.SetDefaults();
    RecordingVcd::Calls innerCalls;
    int burns = 0;
    services.burner = [&](tlxArchiveModule&) { return ++burns, true; };
    innerServices.burner = services.burner;
    const auto burnJob = [&](tlxArchiveModule& archive, const char* name) {
        return burn(PROJECT_VCD, name, &archive).done;
    };
    for (const bool stopOuter : {false, true}) {
        SCOPED_TRACE(stopOuter ? "the outer archive is asked to stop" : "the inner archive is asked to stop");
        tlxArchiveModule& stopped = stopOuter ? module : inner;
        bool innerResult = false;
        innerServices.loadVcdLibrary = [&] {
            auto library = std::make_unique<RecordingVcd>(innerCalls, std::map<std::string, int>{});
            library->duringCreate = [&](int step) {
                if (step == 1)
                    stopped.RequestStop(true);
            };
            return library;
        };
        services.loadVcdLibrary = [&] {
            auto library = std::make_unique<RecordingVcd>(calls, std::map<std::string, int>{});
            library->duringCreate = [&](int step) {
                if (step == 1)
                    innerResult = burnJob(inner, "inner.bin");
            };
            return library;
        };
        burns = 0;
        const int stopsBefore = count(log, 'W', "VCD image stopped by the user.");
        EXPECT_EQ(burnJob(module, "outer.bin"), !stopOuter);
        EXPECT_EQ(innerResult, stopOuter);
        EXPECT_EQ(burns, 1) << "only the run that was not stopped burns";
        EXPECT_EQ(count(log, 'W', "VCD image stopped by the user."), stopsBefore + 1)
            << testing::PrintToString(entries(log));
        // The request holds for its archive's next run until it is withdrawn.
        services.loadVcdLibrary = innerServices.loadVcdLibrary = [this] {
            return std::make_unique<RecordingVcd>(calls, std::map<std::string, int>{});
        };
        EXPECT_FALSE(burnJob(stopped, "again.bin"));
        stopped.RequestStop(false);
        EXPECT_TRUE(burnJob(stopped, "again.bin"));
    }
}

TEST_F(ImagesFixture, VcdFailuresAreReportedAndNothingIsClaimed) {
    addTrack("/x/one.mpg");
    const struct {
        std::map<std::string, int> behaviour;
        bool loads;
        const char* message;
    } cases[] = {
        {{}, false, "Talvix: Illegal burn dll:"},
        {{{"no engine", 1}}, true, "Talvix: could not create burn engine:"},
        {{{"create fails", 1}}, true, "The VCD image could not be created"},
        {{{"log kind", 3}}, true, "Talvix: library says no:"},
        {{{"log kind", 4}, {"no files", 1}}, true, "Talvix: library says no:"},
        {{{"no files", 1}}, true, "The VCD image library made no"},
    };
    for (const auto& c : cases) {
        if (c.loads)
            useRecorder(c.behaviour);
        else
            services.loadVcdLibrary = [] { return std::unique_ptr<iVcdImageLibrary>(); };
        fs::remove_all(scratch.path() / "out");
        const int before = count(log, 'E', c.message);
        EXPECT_FALSE(image(PROJECT_VCD, "disc.bin")) << c.message;
        EXPECT_EQ(count(log, 'E', c.message), before + 1) << c.message << testing::PrintToString(entries(log));
    }
    // No tracks: reported, and the library still runs.
    tracks.clear();
    useRecorder();
    EXPECT_TRUE(image(PROJECT_SVCD, "empty.bin"));
    EXPECT_EQ(count(log, 'E', "No Data for VideoCD-Create"), 1);
}

TEST_F(ImagesFixture, VcdAndSvcdImagesWithAStartMenuAreReadByVcdInfo) {
    services.grabThumbnail = grabWithFfmpeg;
    for (const char* kind : {"vcd", "svcd"}) {
        tracks.clear();
        addTrack(makertest::track(kind));
        addTrack(makertest::track(kind));
        tracks[0].m_title = "First";
        tracks[1].m_title = "Second";
        const int type = std::string(kind) == "vcd" ? PROJECT_VCD : PROJECT_SVCD;
        ASSERT_TRUE(image(type, std::string(kind) + " image.bin", 0, true)) << testing::PrintToString(entries(log));
        const fs::path cue = scratch.path() / "out" / (std::string(kind) + " image.cue");
        const std::string info = capture("vcd-info --no-banner -c " + quote(cue));
        EXPECT_NE(info.find(type == PROJECT_VCD ? "VCD 2.0" : "SVCD"), std::string::npos) << info;
        EXPECT_NE(info.find("number of segments: 1"), std::string::npos) << info; // the menu still
        EXPECT_NE(info.find("entries: 2"), std::string::npos) << info;            // the two tracks
        EXPECT_NE(info.find("NOS: 2"), std::string::npos) << info;                // the menu selects both
    }
    EXPECT_EQ(count(log, 'E', ""), 0) << testing::PrintToString(entries(log));
}

TEST_F(ImagesFixture, DataDiscImageHoldsEveryTrackFile) {
    for (const char* name : {"first clip.mpg", "second.vob", "third.m2v"}) {
        std::ofstream(scratch.path() / name) << std::string(5000, name[0]);
        addTrack((scratch.path() / name).string());
    }
    ASSERT_TRUE(image(PROJECT_DATA_CD, "data disc.iso")) << testing::PrintToString(entries(log));
    const fs::path iso = scratch.path() / "out" / "data disc.iso";
    const std::string listing = capture("xorriso -indev stdio:" + quote(iso) + " -ls /");
    for (const char* name : {"first clip.mpg", "second.vob", "third.m2v"})
        EXPECT_NE(listing.find(name), std::string::npos) << name << "\n" << listing;
    EXPECT_EQ(count(log, 'E', ""), 0) << testing::PrintToString(entries(log));
    // The user is told the image is done, and where it lies; the failures below say no such thing.
    EXPECT_EQ(count(log, 'I', "The image " + iso.string() + " is ready."), 1) << testing::PrintToString(entries(log));

    // A full disk fails the disc.
    ArchiveJob full;
    for (auto& t : tracks)
        full.tracks.push_back(&t);
    full.projectType = PROJECT_DATA_CD;
    full.imageFile = "Z:\\dev\\full";
    EXPECT_FALSE(module.DoArchive(&full));
    EXPECT_EQ(count(log, 'E', "The data disc image /dev/full could not be created."), 1)
        << testing::PrintToString(entries(log));

    // A missing file fails the disc; a missing library is reported; neither is claimed as made.
    addTrack((scratch.path() / "gone.mpg").string());
    EXPECT_FALSE(image(PROJECT_DATA_DVD, "second.iso"));
    EXPECT_EQ(count(log, 'E', "second.iso could not be created"), 1) << testing::PrintToString(entries(log));
    services.loadBurnLibrary = [] { return std::unique_ptr<iBurnLibrary>(); };
    EXPECT_FALSE(image(PROJECT_DATA_CD, "third.iso"));
    EXPECT_EQ(count(log, 'E', "Can't find Burning DLL"), 1);
    EXPECT_FALSE(fs::exists(scratch.path() / "out" / "third.iso"));
    EXPECT_EQ(count(log, 'I', " is ready."), 1) << testing::PrintToString(entries(log));
}

// The German program names a failed image, and its file, in German.
TEST_F(ImagesFixture, FailedImagesAreReportedInGerman) {
    std::ofstream(scratch.path() / "clip.mpg") << std::string(5000, 'c');
    addTrack((scratch.path() / "clip.mpg").string());
    fs::create_directories(scratch.path() / "empty");
    const struct {
        const char* what;
        std::function<bool()> run;
        char level;
        std::string text;
    } cases[] = {
        {"VCD image stopped",
         [&] {
             services.loadVcdLibrary = [&] {
                 auto library = std::make_unique<RecordingVcd>(calls, std::map<std::string, int>{});
                 library->duringCreate = [&](int step) {
                     if (step == 1)
                         module.RequestStop(true);
                 };
                 return library;
             };
             const bool done = image(PROJECT_VCD, "stopped.bin");
             module.RequestStop(false);
             return done;
         },
         'W', "Das VCD-Abbild wurde vom Benutzer angehalten."},
        {"VCD image not created",
         [&] {
             useRecorder({{"create fails", 1}});
             return image(PROJECT_VCD, "disc.bin");
         },
         'E', "Talvix: Das VCD-Abbild konnte nicht erstellt werden:"},
        {"VCD image files missing",
         [&] {
             useRecorder({{"no files", 1}});
             return image(PROJECT_VCD, "none made.bin");
         },
         'E', "Talvix: Die VCD-Abbild-Bibliothek hat "},
        {"data disc onto a full disk",
         [&] {
             ArchiveJob full;
             full.tracks.push_back(&tracks[0]);
             full.projectType = PROJECT_DATA_CD;
             full.imageFile = "Z:\\dev\\full";
             return module.DoArchive(&full);
         },
         'E', "Das Daten-Disc-Abbild /dev/full konnte nicht erstellt werden."},
        {"empty folder",
         [&] {
             module.m_videoTsPath = xFilePath(win(scratch.path() / "empty").c_str());
             module.m_imagePath = xFilePath((win(scratch.path() / "out") + "\\nothing.iso").c_str());
             return module.MasterVolumeFolder();
         },
         'E', "Der Ordner " + (scratch.path() / "empty").string() + " enthält nichts, was auf eine Disc kommen kann."},
        {"too many titles for the start menu",
         [&] {
             useRecorder();
             while (tracks.size() < 11)
                 addTrack((scratch.path() / "clip.mpg").string());
             return image(PROJECT_VCD, "menu.bin", 0, true);
         },
         'E', "Ein Startmenü fasst höchstens 10 Titel; diese Disc hat 11."},
    };
    ApplyUiLanguage(UiLanguage::German);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.run());
        EXPECT_EQ(count(log, c.level, c.text), 1) << testing::PrintToString(entries(log));
    }
    ApplyUiLanguage(UiLanguage::English);
}

// "Save To Image" of the UDF dialog on a folder without VIDEO_TS: a data disc of everything in it,
// sub-folders with their files, read back by xorriso byte for byte.
TEST_F(ImagesFixture, AFolderWithoutVideoTsBecomesADataDisc) {
    const fs::path folder = scratch.path() / "holiday files";
    fs::create_directories(folder / "day two" / "evening");
    const std::map<std::string, std::string> files{{"notes.txt", "beach, then the harbour\n"},
                                                   {"day two/map.bin", std::string(70000, '\x5a')},
                                                   {"day two/evening/list.txt", "fish\nbread\n"}};
    for (const auto& [name, content] : files)
        std::ofstream(folder / name, std::ios::binary) << content;
    module.m_videoTsPath = xFilePath(win(folder).c_str());
    module.m_imagePath = xFilePath((win(scratch.path() / "out") + "\\files.iso").c_str());
    ASSERT_TRUE(module.MasterVolumeFolder()) << testing::PrintToString(entries(log));
    const fs::path iso = scratch.path() / "out" / "files.iso";
    const fs::path back = scratch.path() / "read back";
    capture("xorriso -osirrox on -indev stdio:" + quote(iso) + " -extract / " + quote(back));
    for (const auto& [name, content] : files) {
        std::ifstream in(back / name, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content) << name;
    }
    EXPECT_EQ(count(log, 'E', ""), 0) << testing::PrintToString(entries(log));
    EXPECT_EQ(count(log, 'I', "The image " + iso.string() + " is ready."), 1) << testing::PrintToString(entries(log));
    // The folder is named as the user typed it, in Linux form.
    EXPECT_EQ(count(log, 'I', "Data disc of the folder " + folder.string()), 1) << testing::PrintToString(entries(log));

    // An empty folder gives a message and no image.
    fs::create_directories(scratch.path() / "empty");
    module.m_videoTsPath = xFilePath(win(scratch.path() / "empty").c_str());
    module.m_imagePath = xFilePath((win(scratch.path() / "out") + "\\nothing.iso").c_str());
    EXPECT_FALSE(module.MasterVolumeFolder());
    EXPECT_EQ(count(log, 'E', "The folder " + (scratch.path() / "empty").string() + " holds nothing to put on a disc"),
              1)
        << testing::PrintToString(entries(log));
    EXPECT_FALSE(fs::exists(scratch.path() / "out" / "nothing.iso"));
}

// A data disc that completes replaces an earlier image of the same name; one that fails keeps it byte
// for byte; neither leaves anything of its own beside it. (Last in this file and the completing run
// first: after a write that failed, the burning engine writes nothing for the rest of the process.)
TEST_F(ImagesFixture, AFailedDataDiscKeepsAnEarlierImage) {
    std::ofstream(scratch.path() / "clip.mpg", std::ios::binary) << std::string(400 * 1024, 'c');
    addTrack((scratch.path() / "clip.mpg").string());
    const std::string earlier = "an earlier image";
    // A completing run replaces an earlier image; it also completes after failed ones, in the same
    // run of the program (the burning library refused every write after a failed one).
    const auto completes = [&](const char* name) {
        SCOPED_TRACE(name);
        const fs::path folder = scratch.path() / name;
        fs::create_directories(folder);
        std::ofstream(folder / "disc.iso", std::ios::binary) << earlier;
        ArchiveJob job;
        for (auto& t : tracks)
            job.tracks.push_back(&t);
        job.projectType = PROJECT_DATA_CD;
        const std::string file = win(folder / "disc.iso");
        job.imageFile = file.c_str();
        ASSERT_TRUE(module.DoArchive(&job)) << testing::PrintToString(entries(log));
        const std::string listing = capture("xorriso -indev stdio:" + quote(folder / "disc.iso") + " -ls /");
        EXPECT_NE(listing.find("clip.mpg"), std::string::npos) << listing;
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    };
    completes("completes");
    struct Case {
        const char* name;
        uint64_t diskBytes; // the image's folder on a small disk of its own; 0: on the scratch disk
        bool missingTrack;
    } cases[] = {
        {"disk full", 256 * 1024, false},
        {"a track file is missing", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = scratch.path() / c.name;
        std::unique_ptr<testsupport::SmallDisk> disk;
        if (c.diskBytes) {
            disk = std::make_unique<testsupport::SmallDisk>(folder, c.diskBytes);
            if (!disk->mounted()) {
                std::cout << "[  SKIPPED ] " << c.name << ": a small file system cannot be mounted here\n";
                continue;
            }
        }
        fs::create_directories(folder);
        std::ofstream(folder / "disc.iso", std::ios::binary) << earlier;
        ArchiveJob job;
        for (auto& t : tracks)
            job.tracks.push_back(&t);
        tlxArchiveTrack missing;
        missing.m_mainPath = xFilePath(win(scratch.path() / "gone.mpg").c_str());
        if (c.missingTrack)
            job.tracks.push_back(&missing);
        job.projectType = PROJECT_DATA_CD;
        const std::string file = win(folder / "disc.iso");
        job.imageFile = file.c_str();
        EXPECT_FALSE(module.DoArchive(&job));
        EXPECT_EQ(count(log, 'E', "The data disc image " + (folder / "disc.iso").string() + " could not be created"), 1)
            << testing::PrintToString(entries(log));
        std::ifstream in(folder / "disc.iso", std::ios::binary);
        const std::string kept(std::istreambuf_iterator<char>(in), {});
        EXPECT_TRUE(kept == earlier) << "the earlier image now holds " << kept.size() << " bytes";
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }
    completes("completes after the failures");
}

} // namespace
