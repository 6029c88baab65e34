// The batch: tracks one after another, results collected per disc and handed to the archive one disc
// at a time with their image names, the disk-space check per drive, a destination that cannot be
// made, the extra audio run of a DVD title, cancel (asked, refused, late completions), the settings
// locked while a batch runs, the progress display, and a run whose elementary streams really are
// multiplexed (and cancelled while they are).
#include "ModuleTestSupport.h"

#include "mpeg/MplexDriver.h"
#include "tests/mpeg/MediaFixture.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestPaths.h"

#include "platform/win32/UserPaths.h"
#include "platform/win32/VolumePath.h"

#include <filesystem>
#include <fstream>
#include <regex>

using namespace convmodtest;

namespace {

namespace fs = std::filesystem;

class ConvertBatch : public BatchTest {
protected:
    // Two tracks of real files for a disc of the format (DVD unless told), with the post action when one
    // is given.
    void TwoTracks(UINT format = 1902, UINT action = 0) {
        Command(format);
        AddFile(Mpeg2File());
        AddFile(AviFile());
        if (action)
            Command(action);
    }
    std::string Dest(const std::string& name) { return folder + "\\Movies\\DVD\\" + name; }
    // The file the n-th job of a batch ends with.
    std::string Out(size_t n) { return Dest("out" + std::to_string(n) + ".mpg"); }
    // Starts a batch with the post action and ends its jobs one after another, each with one file
    // (Out(n)) on the disc given.
    void RunToTheEnd(UINT action, const std::vector<int>& discs) {
        Command(action);
        ASSERT_TRUE(module->Start());
        for (size_t i = 0; i < discs.size(); ++i)
            Finish({{Out(i), discs[i]}});
    }
};

TEST_F(ConvertBatch, TracksRunOneAfterAnotherAndPostActionZeroArchivesNothing) {
    TwoTracks();
    Command(2258);
    ASSERT_TRUE(module->Running());
    ASSERT_EQ(profile->jobs.size(), 1u);
    EXPECT_EQ(profile->jobs[0].source, Mpeg2File());
    EXPECT_EQ(profile->jobs[0].destination, Dest("clip.mpg"));
    EXPECT_TRUE(profile->jobs[0].reset) << "the first job starts on disc 0";
    EXPECT_EQ(module->CurrentTrack(), &module->Tracks().GetAt(0));
    EXPECT_TRUE(fs::is_directory(LinuxPath(folder + "\\Movies\\DVD")));

    Finish({{Dest("clip.mpg"), 0}});
    ASSERT_EQ(profile->jobs.size(), 2u);
    EXPECT_EQ(profile->jobs[1].source, AviFile());
    // clip.avi would write clip.mpg too: it gets a name of its own.
    EXPECT_EQ(profile->jobs[1].destination, Dest("clip_2.mpg"));
    EXPECT_FALSE(profile->jobs[1].reset);
    EXPECT_TRUE(module->Running());

    Finish({{Dest("clip_1.mpg"), 0}});
    EXPECT_FALSE(module->Running());
    EXPECT_EQ(module->CurrentTrack(), nullptr);
    EXPECT_EQ(module->Results().size(), 2u);
    EXPECT_TRUE(archived.empty());
    EXPECT_EQ(Logged("TrackNext ok."), 1);
}

TEST_F(ConvertBatch, ResultsGoToTheArchiveOneDiscAtATime) {
    struct Case {
        UINT action;
        std::vector<int> discs;               // of the three tracks' files
        std::vector<std::vector<int>> handed; // the files of each archive call, by index
        bool numbered;
    } cases[] = {
        {1149, {0, 0, 1}, {{0, 1}, {2}}, true},
        {1150, {0, 0, 0}, {{0, 1, 2}}, false},
        {1509, {0, 1, 2}, {{0}, {1}, {2}}, true},
    };
    TwoTracks();
    AddFile(Mpeg2File());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        archived.clear();
        ASSERT_NO_FATAL_FAILURE(RunToTheEnd(c.action, c.discs));
        ASSERT_FALSE(module->Running());
        ASSERT_EQ(archived.size(), c.handed.size());
        for (size_t d = 0; d < c.handed.size(); ++d) {
            std::vector<std::string> expected;
            for (int i : c.handed[d])
                expected.push_back(Out(size_t(i)));
            EXPECT_EQ(archived[d].files, expected);
            EXPECT_EQ(archived[d].projectType, PROJECT_DVD);
            EXPECT_EQ(archived[d].mode, module->PostActionChoice());
            EXPECT_EQ(archived[d].mediumSize, module->Profile().GetMediaSize());
            // <image folder>\image_YYYYMMDD_HHMMSS[_NN].iso
            const std::string pattern =
                std::regex_replace(folder + "\\Images\\image_", std::regex(R"([\\.^$|()\[\]{}*+?])"), R"(\$&)") +
                R"(\d{8}_\d{6})" + (c.numbered ? "_0" + std::to_string(c.discs[c.handed[d][0]]) : "") + R"(\.iso)";
            EXPECT_TRUE(std::regex_match(archived[d].image, std::regex(pattern))) << archived[d].image;
        }
    }
    // A failed disc stops the post action: the discs after it are not handed over, and it is said.
    archived.clear();
    archiveResult = false;
    ASSERT_NO_FATAL_FAILURE(RunToTheEnd(1149, {0, 1, 2}));
    EXPECT_EQ(archived.size(), 1u);
    EXPECT_EQ(Logged("Error creating disk image.", xLogger::LevelError), 1);
    // An image made whose burn failed is no image error: the burn has named its own failure.
    archived.clear();
    imageMade = true;
    ASSERT_NO_FATAL_FAILURE(RunToTheEnd(1149, {0, 1, 2}));
    EXPECT_EQ(archived.size(), 1u);
    EXPECT_EQ(Logged("Error creating disk image.", xLogger::LevelError), 1);
}

TEST_F(ConvertBatch, FailedJobsClaimNoFiles) {
    TwoTracks(1902, 1149);
    ASSERT_TRUE(module->Start());
    Finish({{Dest("half.mpg"), 0}}, true); // the multiplexer failed
    Finish({{Dest("whole.mpg"), 0}});
    ASSERT_EQ(archived.size(), 1u);
    EXPECT_EQ(archived[0].files, std::vector<std::string>{Dest("whole.mpg")});
}

TEST_F(ConvertBatch, EveryDriveIsCheckedForSpaceBeforeTheStart) {
    TwoTracks();
    options.imageFolder = "Y:\\Images";
    options.tempFolder = "X:\\Temp";
    // The second track writes to a drive of its own.
    module->Tracks().GetAt(1).useDefaultFolder = false;
    module->Tracks().GetAt(1).destFolder = "W:\\Out";
    const int64_t first = module->Tracks().GetAt(0).estimatedSize, second = module->Tracks().GetAt(1).estimatedSize;
    const int64_t total = module->TotalSize();
    ASSERT_EQ(first + second, total);
    // The first track's file system: the one that holds the scratch folder.
    char volume[4096] = "";
    ASSERT_TRUE(GetVolumePathName(folder.c_str(), volume, sizeof volume));
    const std::string home = volume, shown = UserPathFromSystem(home);
    struct Case {
        std::map<std::string, int64_t> free;
        bool keepTemp;
        std::vector<std::string> said; // in the report
        bool asked;
    } cases[] = {
        // Enough everywhere: no question.
        {{{home, first}, {"W:\\", second}, {"Y:\\", total}, {"X:\\", 2097152}}, false, {}, false},
        // The temporary drive alone needs 2 MiB.
        {{{home, first}, {"W:\\", second}, {"Y:\\", total}, {"X:\\", 1048576}},
         false,
         {"additional disk space is required in X:\\"},
         true},
        // The second track's drive is short.
        {{{home, first}, {"W:\\", second - 1}, {"Y:\\", total}, {"X:\\", 2097152}},
         false,
         {"additional disk space is required in W:\\"},
         true},
        // Kept intermediate files need the films twice.
        {{{home, first}, {"W:\\", second}, {"Y:\\", total}, {"X:\\", 2097152}},
         true,
         {"required in " + shown + " to", "required in W:\\"},
         true},
        // A drive whose space cannot be read is said and asked about.
        {{{home, -1}, {"W:\\", second}, {"Y:\\", total}, {"X:\\", 2097152}},
         false,
         {"Cannot determine the available disk space in\n" + shown + "."},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said.empty() ? "enough" : c.said[0]);
        space = c.free;
        options.deleteTempFiles = !c.keepTemp;
        asked.clear();
        answers = {IDCANCEL};
        const size_t jobs = profile->jobs.size();
        const bool started = module->Start();
        EXPECT_EQ(!asked.empty(), c.asked);
        for (const std::string& s : c.said)
            EXPECT_NE(asked.empty() ? std::string::npos : asked[0].find(s), std::string::npos)
                << (asked.empty() ? "" : asked[0]);
        EXPECT_EQ(started, !c.asked) << "Cancel starts nothing";
        EXPECT_EQ(profile->jobs.size(), jobs + (c.asked ? 0 : 1));
        if (started) {
            answers = {IDYES};
            EXPECT_TRUE(module->Cancel());
        }
    }
    // The image drive is checked even when the post action makes no image; AVI checks nothing.
    space = {{"Y:\\", 0}};
    answers = {IDCANCEL};
    asked.clear();
    EXPECT_FALSE(module->Start());
    EXPECT_NE(asked.at(0).find("Y:\\"), std::string::npos);
    Command(1903);
    asked.clear();
    EXPECT_TRUE(module->Start());
    EXPECT_TRUE(asked.empty());
}

// The space is measured on the file system that holds the destination folder, not on "/": a small
// disk mounted below the home folder that cannot take the film is said and asked about.
TEST_F(ConvertBatch, SpaceIsMeasuredWhereTheDestinationLies) {
    TwoTracks();
    const std::string small = folder + "\\Small";
    testsupport::SmallDisk disk(LinuxPath(small), 64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "a small file system cannot be mounted here";
    module->services.freeSpace = [](const CString& root) { return int64_t(xFilePath(root).GetFreeSpace()); };
    for (int i = 0; i < 2; ++i) {
        module->Tracks().GetAt(i).useDefaultFolder = false;
        module->Tracks().GetAt(i).destFolder = (small + "\\Out").c_str();
    }
    ASSERT_GT(module->Tracks().GetAt(0).estimatedSize, 64 * 1024);
    answers = {IDCANCEL};
    EXPECT_FALSE(module->Start());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("additional disk space is required in " + LinuxPath(small) + "/"), std::string::npos)
        << asked[0];
}

TEST_F(ConvertBatch, ADestinationThatCannotBeMadeSkipsToTheNextTrack) {
    TwoTracks();
    // A file where the first track's folder would be.
    const std::string blocker = folder + "\\blocker";
    std::ofstream(LinuxPath(blocker)) << "x";
    module->Tracks().GetAt(0).useDefaultFolder = false;
    module->Tracks().GetAt(0).destFolder = (blocker + "\\out").c_str();
    ASSERT_TRUE(module->Start());
    EXPECT_EQ(Logged("Could not create directory", xLogger::LevelError), 1);
    ASSERT_EQ(profile->jobs.size(), 1u);
    EXPECT_EQ(profile->jobs[0].source, AviFile());
    EXPECT_TRUE(profile->jobs[0].reset) << "the first job that runs starts the discs";
    EXPECT_EQ(module->CurrentTrack(), &module->Tracks().GetAt(1));
    Finish({{Dest("clip.mpg"), 0}});
    EXPECT_FALSE(module->Running());

    // When no track can start, the batch never shows running.
    module->Tracks().GetAt(1).useDefaultFolder = false;
    module->Tracks().GetAt(1).destFolder = (blocker + "\\other").c_str();
    EXPECT_FALSE(module->Start());
    EXPECT_FALSE(module->Running());
    EXPECT_EQ(module->CurrentTrack(), nullptr);
    EXPECT_EQ(Ask(module.get(), 2304).enabled, 0);
    // A conversion that does not start is skipped the same way.
    module->Tracks().GetAt(1).useDefaultFolder = true;
    profile->buildResult = 3;
    EXPECT_FALSE(module->Start());
    EXPECT_FALSE(module->Running());
}

TEST_F(ConvertBatch, ADvdTitleWithSeparateAudioRunsAnExtraAudioRunAndDeletesItsFile) {
    Command(1902);
    // A title whose audio is encoded apart; its list file stands for the title.
    const std::string list = folder + "\\title.lst";
    std::ofstream(LinuxPath(list)) << "x";
    tlxConvertTrack& title = module->Tracks()["D:\\VIDEO_TS"];
    title.source.isDVDSource = true;
    title.source.useAudioTempFile = true;
    title.source.listfile = list.c_str();
    title.source.shortname = "DVD_in_D";
    title.source.lengthinseconds = 2;
    title.length = 20000000;
    auto audio = std::make_shared<CDVDAudioSource>();
    audio->streamindex = 2;
    title.source.audioTracks.push_back(audio);
    title.destName = "DVD_in_D";
    AddFile(AviFile());
    module->RecomputeTotals();
    ASSERT_EQ(module->Tracks().GetAt(0).audio.mode, tlxConvertTrack::Stream::ModeEncode);

    const std::string ac3 = Dest("DVD_in_D_2.ac3");
    // The normal run leaves the title's audio in the temporary file.
    profile->onBuild = [&](ScriptedProfile&, ConvertJob& job) {
        if (job.extra == 0 && std::string(job.source.GetPath()) == list)
            std::ofstream(LinuxPath(ac3)) << "audio";
    };
    for (int batch = 0; batch < 2; ++batch) {
        SCOPED_TRACE(batch);
        profile->jobs.clear();
        ASSERT_TRUE(module->Start());
        ASSERT_EQ(profile->jobs.size(), 1u);
        EXPECT_EQ(profile->jobs[0].source, list);
        EXPECT_TRUE(profile->jobs[0].noMux) << "its streams wait for the extra run";
        Finish({});
        ASSERT_EQ(profile->jobs.size(), 2u);
        EXPECT_EQ(profile->jobs[1].source, ac3);
        EXPECT_EQ(profile->jobs[1].extra, 1);
        EXPECT_FALSE(profile->jobs[1].noMux);
        Finish({{Dest("DVD_in_D.mpg"), 0}});
        EXPECT_FALSE(fs::exists(LinuxPath(ac3))) << "the temporary audio file is deleted";
        ASSERT_EQ(profile->jobs.size(), 3u) << "then the next track";
        EXPECT_EQ(profile->jobs[2].source, AviFile());
        Finish({{Dest("clip.mpg"), 0}});
        EXPECT_FALSE(module->Running());
    }
}

TEST_F(ConvertBatch, CancelAsksStopsAndIgnoresLateCompletions) {
    TwoTracks(1902, 1149);
    EXPECT_TRUE(module->Cancel()) << "nothing runs: no question";
    EXPECT_TRUE(asked.empty());
    ASSERT_TRUE(module->Start());
    answers = {IDNO};
    EXPECT_FALSE(module->Cancel());
    EXPECT_TRUE(module->Running());
    EXPECT_EQ(factory.graph.stops, 0);
    answers = {IDYES};
    Command(2304);
    EXPECT_FALSE(module->Running());
    EXPECT_EQ(module->CurrentTrack(), nullptr);
    EXPECT_GE(factory.graph.stops, 1);
    EXPECT_EQ(asked.back(), "are you sure to cancel conversion?");
    // The cancelled job's completion arrives late: nothing is recorded, started or archived.
    module->OnComplete(ConvertResults{});
    ConvertResults late;
    late.files.Add(ConvertResult{xFilePath(Dest("clip.mpg").c_str()), 0});
    module->OnComplete(late);
    EXPECT_EQ(profile->jobs.size(), 1u);
    EXPECT_TRUE(module->Results().empty());
    EXPECT_TRUE(archived.empty());
    EXPECT_EQ(Ask(module.get(), 2258).checked, 0);
    EXPECT_EQ(Ask(module.get(), 1172).text, "");
    EXPECT_EQ(Ask(module.get(), 1278).text, "");
}

// The page's Cancel while the archive makes the images (the archive pumps the page's messages): the
// archive is asked to stop, the image it left is removed, the discs after it are not handed over, no
// error is said, and the page ends idle with the stop request withdrawn.
TEST_F(ConvertBatch, CancelWhileTheArchiveMakesTheImagesLeavesNoImage) {
    struct Case {
        UINT format;
        std::vector<std::string> leftovers; // endings of the files the archive leaves half-made
    } cases[] = {{1902, {".iso"}}, {1900, {".bin", ".cue"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        module->Tracks().RemoveAll();
        archived.clear();
        TwoTracks(c.format, 1149);
        std::vector<bool> stops;
        module->services.stopArchive = [&](bool stop) { stops.push_back(stop); };
        std::vector<std::string> partial;
        module->services.archive = [&](ArchiveJob& job) {
            archived.push_back({job.imageFile, {}});
            const std::string image = LinuxPath(job.imageFile);
            const std::string base = image.substr(0, image.size() - 4);
            partial.clear();
            fs::create_directories(fs::path(image).parent_path());
            for (const std::string& ending : c.leftovers) {
                partial.push_back(base + ending);
                std::ofstream(partial.back()) << "half an image";
                EXPECT_TRUE(fs::exists(partial.back()));
            }
            // While the archive runs: nothing starts, the settings and list are locked, Cancel is there.
            EXPECT_TRUE(module->Imaging());
            EXPECT_FALSE(module->Start());
            EXPECT_EQ(Ask(module.get(), 1903).enabled, 0);
            EXPECT_EQ(Ask(module.get(), 1081).enabled, 0);
            EXPECT_EQ(Ask(module.get(), 2304).enabled, 1);
            EXPECT_EQ(Ask(module.get(), 2258).checked, 1);
            answers = {IDYES};
            Command(2304);
            EXPECT_EQ(stops.back(), true);
            Command(2304); // asked once only
            return false;  // the archive stopped
        };
        const size_t questions = asked.size();
        ASSERT_TRUE(module->Start());
        Finish({{Dest("first.mpg"), 0}});
        Finish({{Dest("second.mpg"), 1}});
        EXPECT_EQ(asked.size(), questions + 1);
        EXPECT_EQ(archived.size(), 1u) << "the second disc is not handed over";
        ASSERT_FALSE(partial.empty());
        for (const std::string& file : partial)
            EXPECT_FALSE(fs::exists(file)) << file;
        EXPECT_EQ(stops, (std::vector<bool>{false, true, false}));
        EXPECT_EQ(Logged("Error creating disk image."), 0);
        EXPECT_EQ(Logged("Making the disc image was cancelled.", xLogger::LevelWarning), 1);
        firstEntry = log->GetCount();
        EXPECT_FALSE(module->Imaging());
        EXPECT_FALSE(module->Running());
        EXPECT_EQ(Ask(module.get(), 2304).enabled, 0);
        EXPECT_EQ(Ask(module.get(), 2258).checked, 0);
        EXPECT_EQ(Ask(module.get(), 1903).enabled, 1);
    }
}

TEST_F(ConvertBatch, SettingsAreLockedWhileABatchRuns) {
    TwoTracks();
    ASSERT_TRUE(module->Start());
    // Settings, list and sources: disabled and refused.
    for (UINT id : {1081u, 1900u, 1902u, 1903u, 310u, 1216u, 1223u, 1504u, 2306u, 2318u, 2321u, 57601u, 1510u, 1253u})
        EXPECT_EQ(Ask(module.get(), id).enabled, 0) << id;
    module->Tracks().Select(0, true, 0);
    Command(1081);
    module->OnCmdMsg(1081, 0, nullptr, nullptr); // the list's Delete key arrives as this command
    Command(1903);
    EXPECT_EQ(module->Tracks().GetCount(), 2);
    EXPECT_EQ(module->Profile().VideoFormat, tlxCompressProfile::FormatDVD);
    // The page's zone windows and list are no settings: they stay as they are.
    for (UINT id : {1201u, 1284u, 1286u, 1249u})
        EXPECT_NE(Ask(module.get(), id).enabled, 0) << id;
    // Cancel, the batch button (as Cancel) and the post action stay.
    EXPECT_EQ(Ask(module.get(), 2304).enabled, 1);
    RecordingUI batch = Ask(module.get(), 2258);
    EXPECT_EQ(batch.enabled, 1);
    EXPECT_EQ(batch.checked, 1);
    EXPECT_EQ(Ask(module.get(), 1149).enabled, 1);
    answers = {IDYES};
    Command(2258);
    EXPECT_FALSE(module->Running());
    EXPECT_EQ(Ask(module.get(), 1903).enabled, 1);
}

TEST_F(ConvertBatch, ProgressIsClampedAndNeverDividesByZero) {
    TwoTracks();
    ASSERT_TRUE(module->Start());
    tlxCompressProfile& p = module->Profile();
    const int64_t length = module->Tracks().GetAt(0).length;
    // No total yet: 0.
    EXPECT_EQ(module->TrackPercent(), 0);
    EXPECT_EQ(Ask(module.get(), 2301).text, "0%");
    p.SetTotal(length);
    p.ExpectFirstSample();
    p.OnGrabberSample(true, 0, 100);
    p.OnGrabberSample(true, length / 2, 100);
    EXPECT_EQ(module->TrackPercent(), 50);
    EXPECT_EQ(Ask(module.get(), 1172).text, "ENCODING: 50%");
    // Half of the first of two equal tracks: a quarter of the batch.
    EXPECT_NEAR(module->OverallPercent(), 25, 2);
    EXPECT_EQ(Ask(module.get(), 2300).text, "clip.mpg") << "named as on disk";
    // Past the end: 100, never more.
    p.OnGrabberSample(true, length * 3, 100);
    EXPECT_EQ(module->TrackPercent(), 100);
    EXPECT_LE(module->OverallPercent(), 100);
    // No rate known yet: remaining times show "-".
    EXPECT_EQ(Ask(module.get(), 1279).text, "-");
    EXPECT_EQ(Ask(module.get(), 1280).text, "-");
    // A batch whose length is unknown shows 0.
    for (int i = 0; i < module->Tracks().GetCount(); ++i)
        module->Tracks().GetAt(i).length = 0;
    module->RecomputeTotals();
    EXPECT_EQ(module->OverallPercent(), 0);
    EXPECT_EQ(Ask(module.get(), 1281).text, "0%");
}

TEST(SampleHistory, RateFromSamplesSpacedByTheInterval) {
    tlxConvertModule::SampleHistory h;
    h.Reset(1000);
    EXPECT_EQ(h.Rate(), 0);
    h.Sample(1001, 10000000); // more than 3 s after the reset's "last" time (997)
    EXPECT_EQ(h.Rate(), 0) << "one sample gives no rate";
    h.Sample(1003, 99999999); // too soon: not taken
    h.Sample(1005, 40000000);
    EXPECT_EQ(h.count, 2);
    EXPECT_EQ(h.Rate(), 30000000 / 3);
    for (int t = 1009; t < 1030; t += 4)
        h.Sample(t, int64_t(t) * 1000);
    EXPECT_EQ(h.count, 4) << "at most capacity + 1";
}

// A run whose elementary streams the profile multiplexes for real, then cancelled while it does.
class MultiplexedBatch : public ConvertBatch {
protected:
    void SetUp() override {
        ConvertBatch::SetUp();
        // The "encoder" leaves FFmpeg's DVD streams where the job's streams go: under temporary names
        // beside them.
        profile->onBuild = [this](ScriptedProfile& p, ConvertJob& job) {
            const mpegtest::Sample& s = mpegtest::sample("pal-dvd");
            std::string dest;
            LinuxPathFromWindows(job.destination.GetPath(), dest);
            const auto leave = [](PendingOutput& stream, xFilePath& name, const std::string& file,
                                  const fs::path& from) {
                name = WindowsPathFromLinux(file).c_str();
                DWORD error = 0;
                ASSERT_TRUE(stream.Begin(name.GetPath(), error)) << error;
                std::string temporary;
                LinuxPathFromWindows(stream.Temporary(), temporary);
                fs::copy_file(from, temporary, fs::copy_options::overwrite_existing);
            };
            leave(p.Run()->videoStream, p.Run()->videoFile, dest + ".m2v", s.video);
            leave(p.Run()->audioStream, p.Run()->audioFile, dest + ".ac3", s.audio);
        };
    }
};

TEST_F(MultiplexedBatch, StreamsAreMultiplexedTrackAfterTrack) {
    TwoTracks();
    ASSERT_TRUE(module->Start());
    profile->OnGraphEvent(kGraphComplete, 0, 0);
    ASSERT_TRUE(module->Running());
    ASSERT_EQ(profile->jobs.size(), 2u);
    profile->OnGraphEvent(kGraphComplete, 0, 0);
    EXPECT_FALSE(module->Running());
    ASSERT_EQ(module->Results().size(), 2u);
    for (const auto& r : module->Results()) {
        std::string native;
        ASSERT_TRUE(LinuxPathFromWindows(r.first.file.GetPath(), native));
        EXPECT_GT(fs::file_size(native), 100000u) << native;
        EXPECT_EQ(r.second, 0);
    }
    EXPECT_EQ(module->Results()[0].first.owner, &module->Tracks().GetAt(0));
    EXPECT_EQ(module->Results()[1].first.owner, &module->Tracks().GetAt(1));
}

TEST_F(MultiplexedBatch, CancelWhileMultiplexingLeavesThePageIdleAndClaimsNothing) {
    TwoTracks(1902, 1149);
    ASSERT_TRUE(module->Start());
    int cancels = 0;
    muxWindow.onProgress = [&] {
        if (cancels++ == 0) {
            answers = {IDYES};
            EXPECT_TRUE(module->Cancel());
        }
    };
    profile->OnGraphEvent(kGraphComplete, 0, 0);
    EXPECT_GE(cancels, 1);
    EXPECT_FALSE(module->Running());
    EXPECT_EQ(module->CurrentTrack(), nullptr);
    EXPECT_EQ(profile->jobs.size(), 1u) << "no next track";
    EXPECT_TRUE(module->Results().empty());
    EXPECT_TRUE(archived.empty());
    EXPECT_EQ(Ask(module.get(), 1173).text, "");
}

} // namespace
