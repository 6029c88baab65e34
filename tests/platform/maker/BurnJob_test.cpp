/*
 * Runs burn jobs and checks what ends up on the "disc", which for most cases is a plain file
 * addressed with a "stdio:" prefix. Input files with repeatable bytes are written first, then
 * RunBurnJob gets a request and a Recorder, which stores the reported statuses and progress and
 * also answers the job's question whether to cancel. The outcome is judged by the return code, the
 * status texts and the bytes read back, either directly or through xorriso. Cue images take
 * another path: a scripted process runner feeds prepared output lines to the job, so that its
 * command line and its reading of that output can be checked.
 */
#include "platform/maker/BurnJob.h"
#include "tests/platform/maker/MakerMedia.h"

#include <gmock/gmock.h>

#include <fstream>
#include <iterator>
#include <random>

using namespace makertest;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// A file that cannot be opened reads as an empty string, so a disc that was not written shows up
// as a mismatch with its non-empty image.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The seed is fixed, so the bytes depend on the size alone: two files of one size are equal, and a
// shorter one is the beginning of a longer one. The folder part of the name must exist already,
// since a failed write is not reported here.
std::string randomFile(const std::string& name, size_t size) {
    const std::string path = (scratch() / name).string();
    std::string bytes(size, '\0');
    std::mt19937 random(7);
    for (char& c : bytes)
        c = static_cast<char>(random());
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before the path is handed to a job.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Progress and cancelling are tied together: the count of progress reports decides when
// CancelRequested turns true, which makes the moment of a cancel independent of time.
struct Recorder : maker::iBurnObserver {
    std::vector<std::string> statuses;
    int progressCalls = 0, lastDone = 0, lastTotal = 0;
    int cancelAfterProgress = -1; // cancel once this many progress reports have come
    void Status(const std::string& text) override { statuses.push_back(text); }
    void Progress(int done, int total) override {
        ++progressCalls;
        lastDone = done;
        lastTotal = total;
    }
    // The comparison is strict: 0 cancels after the first report, 1 after the second, and the
    // negative default never cancels.
    bool CancelRequested() override { return cancelAfterProgress >= 0 && progressCalls > cancelAfterProgress; }
};

// An ISO image burnt to a pseudo-drive is on the "disc" byte for byte.
TEST(BurnJob, IsoImageIsWrittenByteForByte) {
    const std::string image = randomFile("image one.iso", 3 * 1024 * 1024);
    const std::string disc = (scratch() / "disc one.img").string();
    Recorder recorder;
    const maker::BurnRequest request{maker::BurnIsoImage, image, {}, "stdio:" + disc};
    ASSERT_EQ(maker::RunBurnJob(request, recorder), maker::BurnSucceeded)
        << testing::PrintToString(recorder.statuses);
    EXPECT_EQ(readAll(disc), readAll(image));
    EXPECT_EQ(recorder.statuses.back(), "Burn finished");
}

// A data disc holds the listed files, and only those, with Rock Ridge and Joliet names.
TEST(BurnJob, DataDiscOfListedFilesReadsBackWithXorriso) {
    const fs::path folder = scratch() / "data disc";
    fs::create_directories(folder);
    const std::string small = randomFile("data disc/small file.txt", 5000);
    const std::string other = randomFile("data disc/other.bin", 70000);
    // Lies in the same folder but is not in the request, so it would appear in the listing if the
    // job took whole folders.
    randomFile("data disc/not listed.txt", 10);
    const std::string disc = (scratch() / "data.img").string();
    Recorder recorder;
    const maker::BurnRequest request{maker::BurnDataDisc, "", {small, other}, "stdio:" + disc};
    ASSERT_EQ(maker::RunBurnJob(request, recorder), maker::BurnSucceeded)
        << testing::PrintToString(recorder.statuses);

    // The long listing also shows sizes; 70000 is the size of other.bin.
    const std::string listing = tool({"xorriso", "-indev", "stdio:" + disc, "-lsl", "/"});
    EXPECT_THAT(listing, HasSubstr("'small file.txt'"));
    EXPECT_THAT(listing, HasSubstr("70000"));
    EXPECT_THAT(listing, testing::Not(HasSubstr("not listed")));
    // With Rock Ridge switched off xorriso falls back to the Joliet names; the lower case and the
    // space could not come from plain ISO 9660 names.
    const std::string joliet = tool({"xorriso", "-rockridge", "off", "-indev", "stdio:" + disc, "-ls", "/"});
    EXPECT_THAT(joliet, HasSubstr("small file.txt"));
    const fs::path out = scratch() / "extracted";
    fs::create_directories(out);
    // xorriso writes to the local file system only with osirrox on; the target folder is made
    // beforehand.
    tool({"xorriso", "-osirrox", "on", "-indev", "stdio:" + disc, "-extract", "/small file.txt",
          (out / "small file.txt").string(), "-extract", "/other.bin", (out / "other.bin").string()});
    EXPECT_EQ(readAll((out / "small file.txt").string()), readAll(small));
    EXPECT_EQ(readAll((out / "other.bin").string()), readAll(other));
    fs::remove(disc);
}

// Cancel half-way stops the burn and nothing claims success.
TEST(BurnJob, CancelStopsTheBurnWithoutClaimingSuccess) {
    // The image has to be large enough for a progress report to come before the burn ends, because
    // cancelling is triggered by a report.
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
    // A fresh recorder is used, as the old one would go on asking for a cancel.
    EXPECT_EQ(maker::RunBurnJob({maker::BurnIsoImage, next, {}, "stdio:" + disc}, after), maker::BurnSucceeded);
    // Comparing inside EXPECT_TRUE keeps 128 KiB of binary data out of a failure message, which
    // prints the statuses instead.
    EXPECT_TRUE(readAll(disc) == readAll(next)) << testing::PrintToString(after.statuses);
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. The status is a part of the expected reason, not the whole text.
struct FailureCase {
    const char* name;
    maker::BurnRequest request;
    const char* status;
};
// Found by googletest through the argument's namespace, so it must stay beside FailureCase;
// failures then show the case's name.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class BurnJobFailure : public testing::TestWithParam<FailureCase> {};

// The reason must come directly before the closing "Burn failed". The size is asserted first
// because size() - 2 would wrap around with fewer than two statuses.
TEST_P(BurnJobFailure, FailsWithAReason) {
    Recorder recorder;
    EXPECT_EQ(maker::RunBurnJob(GetParam().request, recorder), maker::BurnFailed);
    ASSERT_GE(recorder.statuses.size(), 2u);
    EXPECT_THAT(recorder.statuses[recorder.statuses.size() - 2], HasSubstr(GetParam().status));
    EXPECT_EQ(recorder.statuses.back(), "Burn failed");
}

// Where a case is about the device, /etc/hostname serves as an existing image, so that the image
// check is not what fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, BurnJobFailure,
    testing::Values(FailureCase{"missingImage", {0, "/no/such/image.iso", {}, "stdio:/tmp/x"}, "Cannot open the image"},
                    FailureCase{"noDevice", {0, "/etc/hostname", {}, ""}, "No burner"},
                    FailureCase{"badDevice", {0, "/etc/hostname", {}, "stdio:/no/such/folder/disc"}, "Cannot"},
                    FailureCase{"missingFile", {1, "", {"/no/such/file"}, "stdio:/tmp/y"}, "Cannot read /no/such/file"},
                    FailureCase{"noFiles", {1, "", {}, "stdio:/tmp/y"}, "No files"},
                    FailureCase{"unknownMode", {5, "", {}, "stdio:/tmp/y"}, "Unknown burn mode"},
                    FailureCase{"cueOnPseudoDrive", {2, "/etc/hostname", {}, "stdio:/tmp/y"}, "real burner"}),
    [](const auto& info) { return std::string(info.param.name); });

// Stands in for cdrdao, which needs a real burner.
struct FakeCdrdao : maker::iProcessRunner {
    std::vector<std::string> argv, lines;
    int status = 0;
    int linesRead = 0;
    // Keeps the arguments for the test, then passes on the scripted lines until the callback
    // refuses one. A refusal gives -2, which the job has to report as cancelled; otherwise the
    // scripted exit status is returned.
    int Run(const std::vector<std::string>& a, const std::function<bool(const std::string&)>& onLine) override {
        argv = a;
        for (const std::string& line : lines) {
            // Counted before the callback runs, so a refused line is included.
            ++linesRead;
            if (!onLine(line))
                return -2;
        }
        return status;
    }
};

TEST(BurnJob, CueImageRunsCdrdaoWithAnArgumentVector) {
    // The blanks and the semicolon would split the command if it went through a shell; here the
    // path must arrive as one argument, after the "--" that ends the options.
    const std::string cue = randomFile("my disc; rm -rf x.cue", 10);
    FakeCdrdao cdrdao;
    cdrdao.lines = {"Starting write at speed 8...", "Wrote 10 of 40 MB (Buffers 100%  96%).",
                    "Wrote 40 of 40 MB (Buffers 100%  96%)."};
    Recorder recorder;
    EXPECT_EQ(maker::RunBurnJob({2, cue, {}, "/dev/sr0"}, recorder, cdrdao), maker::BurnSucceeded);
    EXPECT_THAT(cdrdao.argv, ElementsAre("cdrdao", "write", "--device", "/dev/sr0", "-n", "--", cue));
    // Only the two "Wrote" lines count as progress; the second one leaves 40 of 40.
    EXPECT_EQ(recorder.progressCalls, 2);
    EXPECT_EQ(recorder.lastDone, 40);
    EXPECT_EQ(recorder.lastTotal, 40);

    FakeCdrdao failing;
    failing.lines = {"ERROR: Cannot open SCSI device"};
    // The exit status makes the job fail, and the error line printed before it has to appear in
    // the reason.
    failing.status = 1;
    Recorder failed;
    EXPECT_EQ(maker::RunBurnJob({2, cue, {}, "/dev/sr0"}, failed, failing), maker::BurnFailed);
    EXPECT_THAT(failed.statuses, testing::Contains("cdrdao failed: ERROR: Cannot open SCSI device"));

    FakeCdrdao cancelled;
    cancelled.lines = {"Wrote 1 of 40 MB", "Wrote 2 of 40 MB", "Wrote 3 of 40 MB"};
    Recorder cancelling;
    cancelling.cancelAfterProgress = 1;
    EXPECT_EQ(maker::RunBurnJob({2, cue, {}, "/dev/sr0"}, cancelling, cancelled), maker::BurnCancelled);
    // The second report raises the count to 2, which is above 1, so the job stops there and the
    // third line is never delivered.
    EXPECT_EQ(cancelled.linesRead, 2);
}

} // namespace
