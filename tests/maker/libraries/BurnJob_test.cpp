#include "maker/libraries/BurnJob.h"
#include "maker/libraries/CueImage.h"
#include "maker/libraries/ProcessRunner.h"
#include "tests/maker/libraries/MakerMedia.h"

#include <gmock/gmock.h>
#include <libburn/libburn.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace makertest;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string randomFile(const std::string& name, size_t size) {
    const std::string path = (scratch() / name).string();
    std::string bytes(size, '\0');
    std::mt19937 random(7);
    for (char& c : bytes)
        c = static_cast<char>(random());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

struct Recorder : maker::iBurnObserver {
    std::vector<std::string> statuses;
    int progressCalls = 0, lastDone = 0, lastTotal = 0;
    int cancelAfterProgress = -1; // cancel once this many progress reports have come
    std::function<void()> onFirstProgress;
    void Status(const std::string& text) override { statuses.push_back(text); }
    void Progress(int done, int total) override {
        if (progressCalls == 0 && onFirstProgress)
            onFirstProgress();
        ++progressCalls;
        lastDone = done;
        lastTotal = total;
    }
    bool CancelRequested() override { return cancelAfterProgress >= 0 && progressCalls > cancelAfterProgress; }
};

// An ISO image burnt to a pseudo-drive is on the "disc" byte for byte.
TEST(BurnJob, IsoImageIsWrittenByteForByte) {
    const std::string image = randomFile("image one.iso", 3 * 1024 * 1024);
    const std::string disc = (scratch() / "disc one.img").string();
    Recorder recorder;
    const maker::BurnRequest request{maker::BurnIsoImage, image, {}, "stdio:" + disc};
    ASSERT_EQ(maker::RunBurnJob(request, recorder), maker::BurnSucceeded) << testing::PrintToString(recorder.statuses);
    EXPECT_EQ(readAll(disc), readAll(image));
    EXPECT_EQ(recorder.statuses.back(), "Burn finished");
}

// The thread of a failed write says "Burn run failed" only after its drive went idle, so the word can
// reach libburn's queue while the next write runs. That write still completes. The disc is a pipe read
// by the test, so the write is still running when the word comes.
TEST(BurnJob, AFailedWritesLateWordLeavesTheNextWriteAlone) {
    const std::string image = randomFile("image late.iso", 1024 * 1024);
    const std::string disc = (scratch() / "disc late.pipe").string();
    fs::remove(disc);
    ASSERT_EQ(mkfifo(disc.c_str(), 0600), 0);
    std::promise<void> said;
    std::string written;
    std::thread reader([&, saidWord = said.get_future()]() mutable {
        std::ifstream in(disc, std::ios::binary);
        std::string first(64 * 1024, '\0');
        in.read(first.data(), static_cast<std::streamsize>(first.size()));
        saidWord.wait_for(std::chrono::seconds(30)); // the rest only once the word is in the queue
        written = first + std::string(std::istreambuf_iterator<char>(in), {});
    });
    Recorder recorder;
    recorder.onFirstProgress = [&] {
        burn::burn_msgs_submit(0x0002010b, const_cast<char*>("Burn run failed"), 0, const_cast<char*>("FATAL"),
                               nullptr);
        said.set_value();
    };
    const maker::BurnRequest request{maker::BurnIsoImage, image, {}, "stdio:" + disc};
    const maker::BurnResult result = maker::RunBurnJob(request, recorder);
    if (recorder.progressCalls == 0)
        said.set_value();
    if (const int unblock = open(disc.c_str(), O_WRONLY | O_NONBLOCK); unblock >= 0)
        close(unblock); // a reader still waiting for a writer, when the job never opened the disc
    reader.join();
    ASSERT_EQ(result, maker::BurnSucceeded) << testing::PrintToString(recorder.statuses);
    EXPECT_GT(recorder.progressCalls, 0);
    EXPECT_TRUE(written == readAll(image));
}

// A data disc holds the listed files, and only those, with Rock Ridge and Joliet names.
TEST(BurnJob, DataDiscOfListedFilesReadsBackWithXorriso) {
    const fs::path folder = scratch() / "data disc";
    fs::create_directories(folder);
    const std::string small = randomFile("data disc/small file.txt", 5000);
    const std::string other = randomFile("data disc/other.bin", 70000);
    randomFile("data disc/not listed.txt", 10);
    const std::string disc = (scratch() / "data.img").string();
    Recorder recorder;
    const maker::BurnRequest request{maker::BurnDataDisc, "", {small, other}, "stdio:" + disc};
    ASSERT_EQ(maker::RunBurnJob(request, recorder), maker::BurnSucceeded) << testing::PrintToString(recorder.statuses);

    const std::string listing = tool({"xorriso", "-indev", "stdio:" + disc, "-lsl", "/"});
    EXPECT_THAT(listing, HasSubstr("'small file.txt'"));
    EXPECT_THAT(listing, HasSubstr("70000"));
    EXPECT_THAT(listing, testing::Not(HasSubstr("not listed")));
    const std::string joliet = tool({"xorriso", "-rockridge", "off", "-indev", "stdio:" + disc, "-ls", "/"});
    EXPECT_THAT(joliet, HasSubstr("small file.txt"));
    const fs::path out = scratch() / "extracted";
    fs::create_directories(out);
    tool({"xorriso", "-osirrox", "on", "-indev", "stdio:" + disc, "-extract", "/small file.txt",
          (out / "small file.txt").string(), "-extract", "/other.bin", (out / "other.bin").string()});
    EXPECT_EQ(readAll((out / "small file.txt").string()), readAll(small));
    EXPECT_EQ(readAll((out / "other.bin").string()), readAll(other));
    fs::remove(disc);
}

// Cancel half-way stops the burn and nothing claims success.
TEST(BurnJob, CancelStopsTheBurnWithoutClaimingSuccess) {
    const std::string image = randomFile("large.iso", 96 * 1024 * 1024);
    Recorder recorder;
    recorder.cancelAfterProgress = 0;
    const maker::BurnRequest request{maker::BurnIsoImage, image, {}, "stdio:" + (scratch() / "cancelled.img").string()};
    EXPECT_EQ(maker::RunBurnJob(request, recorder), maker::BurnCancelled);
    EXPECT_THAT(recorder.statuses, testing::Not(testing::Contains("Burn finished")));
    EXPECT_EQ(recorder.statuses.back(), "Burn cancelled");
    fs::remove(image);

    // The next burn in the process is not affected.
    const std::string next = randomFile("after cancel.iso", 2048 * 64);
    const std::string disc = (scratch() / "after cancel.img").string();
    Recorder after;
    EXPECT_EQ(maker::RunBurnJob({maker::BurnIsoImage, next, {}, "stdio:" + disc}, after), maker::BurnSucceeded);
    EXPECT_TRUE(readAll(disc) == readAll(next)) << testing::PrintToString(after.statuses);
}

// Cancel while a data disc's folder tree is read ends the burn there: nothing is written.
TEST(BurnJob, CancelWhileTheFoldersAreReadEndsTheBurnBeforeWriting) {
    const fs::path tree = scratch() / "many files";
    for (int folder = 0; folder < 20; ++folder) {
        fs::create_directories(tree / std::to_string(folder));
        for (int file = 0; file < 50; ++file)
            std::ofstream(tree / std::to_string(folder) / (std::to_string(file) + ".txt")) << file;
    }
    struct CancelAtOnce : Recorder {
        bool CancelRequested() override { return true; }
    } recorder;
    const std::string disc = (scratch() / "tree disc.img").string();
    EXPECT_EQ(maker::RunBurnJob({maker::BurnDataDisc, "", {tree.string()}, "stdio:" + disc}, recorder),
              maker::BurnCancelled);
    EXPECT_THAT(recorder.statuses, testing::ElementsAre("Burn cancelled"));
    EXPECT_FALSE(fs::exists(disc));
    fs::remove_all(tree);
}

struct FailureCase {
    const char* name;
    maker::BurnRequest request;
    const char* status;
};
void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class BurnJobFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(BurnJobFailure, FailsWithAReason) {
    Recorder recorder;
    EXPECT_EQ(maker::RunBurnJob(GetParam().request, recorder), maker::BurnFailed);
    ASSERT_GE(recorder.statuses.size(), 2u);
    EXPECT_THAT(recorder.statuses[recorder.statuses.size() - 2], HasSubstr(GetParam().status));
    // The last line carries the cause, so a caller that reads only that line can name it.
    EXPECT_EQ(recorder.statuses.back(), "Burn failed: " + recorder.statuses[recorder.statuses.size() - 2]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BurnJobFailure,
    testing::Values(FailureCase{"missingImage", {0, "/no/such/image.iso", {}, "stdio:/tmp/x"}, "Cannot open the image"},
                    FailureCase{"noDevice", {0, "/etc/hostname", {}, ""}, "No burner"},
                    FailureCase{"badDevice", {0, "/etc/hostname", {}, "stdio:/no/such/folder/disc"}, "Cannot"},
                    FailureCase{"missingFile", {1, "", {"/no/such/file"}, "stdio:/tmp/y"}, "Cannot read /no/such/file"},
                    FailureCase{"noFiles", {1, "", {}, "stdio:/tmp/y"}, "No files"},
                    FailureCase{"unknownMode", {5, "", {}, "stdio:/tmp/y"}, "Unknown burn mode"},
                    FailureCase{"missingCue", {2, "/no/such/disc.cue", {}, "stdio:/tmp/y"}, "Cannot open the cue"},
                    FailureCase{"cueWithoutBurner", {2, "/etc/hostname", {}, ""}, "No burner"}),
    [](const auto& info) { return std::string(info.param.name); });

// Stands in for cdrdao, which needs a real burner.
struct FakeCdrdao : maker::iProcessRunner {
    std::vector<std::string> argv, lines;
    int status = 0;
    int linesRead = 0;
    int Run(const std::vector<std::string>& a, const std::function<bool(const std::string&)>& onLine) override {
        argv = a;
        for (const std::string& line : lines) {
            ++linesRead;
            if (!onLine(line))
                return -2;
        }
        return status;
    }
};

TEST(BurnJob, CueImageRunsCdrdaoWithAnArgumentVector) {
    const std::string cue = randomFile("my disc; rm -rf x.cue", 10);
    FakeCdrdao cdrdao;
    cdrdao.lines = {"Starting write at speed 8...", "Wrote 10 of 40 MB (Buffers 100%  96%).",
                    "Wrote 40 of 40 MB (Buffers 100%  96%)."};
    Recorder recorder;
    EXPECT_EQ(maker::RunBurnJob({2, cue, {}, "/dev/sr0"}, recorder, cdrdao), maker::BurnSucceeded);
    EXPECT_THAT(cdrdao.argv, ElementsAre("cdrdao", "write", "--device", "/dev/sr0", "-n", cue));
    EXPECT_EQ(recorder.progressCalls, 2);
    EXPECT_EQ(recorder.lastDone, 40);
    EXPECT_EQ(recorder.lastTotal, 40);

    FakeCdrdao failing;
    failing.lines = {"ERROR: Cannot open SCSI device"};
    failing.status = 1;
    Recorder failed;
    EXPECT_EQ(maker::RunBurnJob({2, cue, {}, "/dev/sr0"}, failed, failing), maker::BurnFailed);
    EXPECT_THAT(failed.statuses, testing::Contains("cdrdao failed: ERROR: Cannot open SCSI device"));

    FakeCdrdao cancelled;
    cancelled.lines = {"Wrote 1 of 40 MB", "Wrote 2 of 40 MB", "Wrote 3 of 40 MB"};
    Recorder cancelling;
    cancelling.cancelAfterProgress = 1;
    EXPECT_EQ(maker::RunBurnJob({2, cue, {}, "/dev/sr0"}, cancelling, cancelled), maker::BurnCancelled);
    EXPECT_EQ(cancelled.linesRead, 2);
}

// A burning tool that says nothing for long (a burner's lead-in) still hears Cancel: the runner asks
// between its lines, and stops it within a second.
TEST(BurnJob, ASilentToolIsStoppedWithinASecond) {
    int asked = 0;
    const auto start = std::chrono::steady_clock::now();
    const int status = maker::SystemRunner().RunWatched(
        {"sleep", "30"}, [](const std::string&) { return true; }, [&] { return ++asked < 3; });
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(status, -2);
    EXPECT_EQ(asked, 3);
    EXPECT_LT(took, 1000);
}

// The installed cdrdao takes the arguments as they are made: it gets past its options and its cue sheet
// to opening the drive, for odd names and a name starting with a dash.
TEST(BurnJob, InstalledCdrdaoAcceptsTheArguments) {
    const std::string bin = randomFile("cdrdao track.bin", 300 * 2352); // the shortest track a disc may hold
    for (const char* name : {"plain.cue", "my disc; rm -rf x.cue", "-n.cue"}) {
        SCOPED_TRACE(name);
        std::ofstream(scratch() / name, std::ios::binary)
            << "FILE \"" << bin << "\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n";
        // Named relative to the working folder, as a dash can only lead a relative name.
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(scratch());
        Recorder recorder;
        const maker::BurnResult result = maker::RunBurnJob({maker::BurnCueImage, name, {}, "/no/such/drive"}, recorder);
        std::filesystem::current_path(previous);
        EXPECT_EQ(result, maker::BurnFailed);
        ASSERT_GE(recorder.statuses.size(), 2u);
        const std::string status = recorder.statuses[recorder.statuses.size() - 2];
        EXPECT_THAT(status, HasSubstr("Cannot setup device /no/such/drive")) << "cdrdao refused its arguments";
    }
}

// ---- cue/bin images on a pseudo-drive: the disc's raw sectors in the file ----

std::string writeFile(const std::string& name, const std::string& text) {
    const std::string path = (scratch() / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// A cue sheet as the VCD image builder writes it: one track file, the ISO track and two MPEG tracks.
std::string vcdCue(const std::string& bin) {
    return "FILE \"" + bin +
           "\" BINARY\r\n"
           "  TRACK 01 MODE2/2352\r\n    FLAGS DCP\r\n    INDEX 01 00:00:00\r\n"
           "  TRACK 02 MODE2/2352\r\n    FLAGS DCP\r\n    INDEX 00 00:01:00\r\n    INDEX 01 00:01:50\r\n"
           "  TRACK 03 MODE2/2352\r\n    INDEX 00 00:03:00\r\n    INDEX 01 00:03:10\r\n";
}

TEST(BurnJob, CueImageOnAPseudoDriveIsTheDiscsRawSectors) {
    // One track file: the disc is that file, sector for sector, with progress up to its end.
    const std::string bin = randomFile("vcd disc.bin", 300 * 2352);
    const std::string cue = writeFile("vcd disc.cue", vcdCue(bin));
    const std::string disc = (scratch() / "vcd pseudo.img").string();
    Recorder recorder;
    ASSERT_EQ(maker::RunBurnJob({maker::BurnCueImage, cue, {}, "stdio:" + disc}, recorder), maker::BurnSucceeded)
        << testing::PrintToString(recorder.statuses);
    EXPECT_TRUE(readAll(disc) == readAll(bin));
    EXPECT_EQ(recorder.lastDone, 300);
    EXPECT_EQ(recorder.lastTotal, 300);
    EXPECT_GT(recorder.progressCalls, 1);
    EXPECT_EQ(recorder.statuses.back(), "Burn finished");

    // Two track files named beside the sheet, in the sheet's order (not the names'), with a pre-gap of
    // two empty sectors; what lies in a file before its first index is no track's.
    const std::string b = randomFile("b.bin", 20 * 2352), a = randomFile("a.bin", 10 * 2352);
    const std::string two = writeFile("two files.cue", "REM made by hand\n"
                                                       "FILE b.bin BINARY\n TRACK 01 MODE1/2352\n  INDEX 01 00:00:05\n"
                                                       "FILE \"a.bin\" BINARY\n TRACK 02 AUDIO\n  PREGAP 00:00:02\n"
                                                       "  INDEX 01 00:00:00\n");
    Recorder second;
    ASSERT_EQ(maker::RunBurnJob({maker::BurnCueImage, two, {}, "stdio:" + disc}, second), maker::BurnSucceeded)
        << testing::PrintToString(second.statuses);
    EXPECT_TRUE(readAll(disc) == readAll(b).substr(5 * 2352) + std::string(2 * 2352, '\0') + readAll(a));
    EXPECT_EQ(second.lastTotal, 15 + 2 + 10);
}

TEST(BurnJob, CancelledCueImageLeavesNoDiscFile) {
    const std::string bin = randomFile("long.bin", 2000 * 2352);
    const std::string cue =
        writeFile("long.cue", "FILE \"long.bin\" BINARY\n TRACK 01 MODE2/2352\n INDEX 01 00:00:00\n");
    const std::string disc = (scratch() / "cancelled cue.img").string();
    Recorder recorder;
    recorder.cancelAfterProgress = 0;
    EXPECT_EQ(maker::RunBurnJob({maker::BurnCueImage, cue, {}, "stdio:" + disc}, recorder), maker::BurnCancelled);
    EXPECT_LT(recorder.lastDone, 2000);
    EXPECT_EQ(recorder.statuses.back(), "Burn cancelled");
    EXPECT_FALSE(fs::exists(disc));
}

TEST(BurnJob, BadCueImagesFailWithTheirReasonAndWriteNoDisc) {
    const std::string bin = randomFile("good.bin", 100 * 2352);
    randomFile("short.bin", 100 * 2352 - 7);
    const std::string track = " TRACK 01 MODE2/2352\n INDEX 01 00:00:00\n";
    struct Case {
        const char* name;
        std::string cue;
        const char* reason;
    } cases[] = {
        {"missing track file", "FILE \"gone.bin\" BINARY\n" + track, "Cannot open the track file"},
        {"size not whole sectors", "FILE short.bin BINARY\n" + track, "no whole number of 2352-byte sectors"},
        {"index past the end", "FILE good.bin BINARY\n TRACK 01 MODE2/2352\n INDEX 01 00:01:25\n", "lies past the end"},
        {"indexes backwards",
         "FILE good.bin BINARY\n TRACK 01 MODE2/2352\n INDEX 01 00:00:50\n"
         " TRACK 02 MODE2/2352\n INDEX 01 00:00:10\n",
         "before the index above"},
        {"cooked sectors", "FILE good.bin BINARY\n TRACK 01 MODE1/2048\n INDEX 01 00:00:00\n", "2352-byte sectors"},
        {"wave file", "FILE good.bin WAVE\n" + track, "only BINARY"},
        {"no track", "FILE good.bin BINARY\n", "names no track"},
        {"track before file", track, "TRACK before any FILE"},
        {"no index 01", "FILE good.bin BINARY\n TRACK 01 MODE2/2352\n INDEX 00 00:00:00\n", "no INDEX 01"},
        {"bad time", "FILE good.bin BINARY\n TRACK 01 MODE2/2352\n INDEX 01 00:00:75\n", "mm:ss:ff"},
        {"not a cue sheet", "Hello, disc\n", "unknown command"},
    };
    const std::string disc = (scratch() / "bad cue.img").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string cue = writeFile("bad.cue", c.cue);
        Recorder recorder;
        EXPECT_EQ(maker::RunBurnJob({maker::BurnCueImage, cue, {}, "stdio:" + disc}, recorder), maker::BurnFailed);
        ASSERT_GE(recorder.statuses.size(), 2u);
        EXPECT_THAT(recorder.statuses[recorder.statuses.size() - 2], HasSubstr(c.reason));
        EXPECT_FALSE(fs::exists(disc));
    }

    // The pseudo-drive is the image's own track file: refused, the track file untouched.
    const std::string before = readAll(bin);
    const std::string cue = writeFile("own.cue", "FILE good.bin BINARY\n" + track);
    Recorder own;
    EXPECT_EQ(maker::RunBurnJob({maker::BurnCueImage, cue, {}, "stdio:" + bin}, own), maker::BurnFailed);
    EXPECT_THAT(own.statuses, testing::Contains(HasSubstr("own track file")));
    EXPECT_TRUE(readAll(bin) == before);
    // A pseudo-drive in a folder that is not there.
    Recorder nowhere;
    EXPECT_EQ(maker::RunBurnJob({maker::BurnCueImage, cue, {}, "stdio:/no/such/folder/disc.img"}, nowhere),
              maker::BurnFailed);
    EXPECT_THAT(nowhere.statuses, testing::Contains(HasSubstr("Cannot open the burner")));
}

// Gaps and indexes are bounded by what a disc holds, so a sheet cannot ask for gigabytes of empty
// sectors, and a time with a sign is no time (it read as 4294967295 minutes).
TEST(BurnJob, CueGapsAndIndexesBeyondADiscAreRefused) {
    randomFile("gap.bin", 100 * 2352);
    // A sparse track file longer than a disc.
    const fs::path huge = scratch() / "huge.bin";
    std::ofstream(huge, std::ios::binary).flush();
    fs::resize_file(huge, 460000ull * 2352);
    const std::string file = "FILE gap.bin BINARY\n TRACK 01 MODE2/2352\n";
    struct Case {
        std::string cue;
        const char* reason;
    } cases[] = {
        {file + " PREGAP -1:00:00\n INDEX 01 00:00:00\n", "PREGAP needs a time mm:ss:ff"},
        {file + " PREGAP 99:59:74\n INDEX 01 00:00:00\n", "PREGAP 99:59:74 is longer than a disc"},
        {file + " PREGAP 9999:00:00\n INDEX 01 00:00:00\n", "PREGAP 9999:00:00 is longer than a disc"},
        {file + " INDEX 01 00:00:00\n POSTGAP 9999:00:00\n", "POSTGAP 9999:00:00 is longer than a disc"},
        {file + " INDEX 01 +0:00:00\n", "INDEX needs a number and a time"},
        {file + " PREGAP 50:00:00\n INDEX 01 00:00:00\n POSTGAP 50:00:00\n", "more than a disc"},
        {"FILE huge.bin BINARY\n TRACK 01 MODE2/2352\n INDEX 01 99:59:00\n", "beyond the length of a disc"},
        {"FILE huge.bin BINARY\n TRACK 01 MODE2/2352\n INDEX 01 00:00:00\n", "more than a disc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cue);
        maker::CueLayout layout;
        std::string error;
        EXPECT_FALSE(maker::ReadCueLayout(writeFile("gap.cue", c.cue), layout, error));
        EXPECT_THAT(error, HasSubstr(c.reason));
    }
    // The longest gaps a disc can hold are taken.
    maker::CueLayout layout;
    std::string error;
    EXPECT_TRUE(maker::ReadCueLayout(writeFile("gap.cue", file + " PREGAP 50:00:00\n INDEX 01 00:00:00\n"
                                                                 " POSTGAP 49:56:50\n"),
                                     layout, error))
        << error;
    EXPECT_EQ(layout.sectors, 100u * 60 * 75 - 150);
}

} // namespace
