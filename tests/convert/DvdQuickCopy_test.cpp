// The DVD quick copy on discs authored at test time (by our authoring engine and by dvdauthor): the copy
// equals the chain's cells, progress reaches 100, and a full disk, a missing destination folder, a title
// that ends early, Stop on the progress window and Cancel each end the way they must.
#include "AuthoredVolume.h"
#include "AuthoringFixture.h"
#include "DvdTestSupport.h"

#include "tests/convert/EngineLog.h"
#include "foundation/wnd/dlgArchiveProgress.h"
#include "convert/DvdQuickCopy.h"
#include "resources/UiLanguage.h"
#include "resources/resource.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestPaths.h"

#include "platform/user/Render.h"
#include "platform/user/User.h"
#include "platform/win32/DrivePaths.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace dvdtest;
using namespace std::chrono_literals;
using testsupport::PumpFor;
using testsupport::PumpUntil;

namespace {

// Runs the quick copy on authored discs and checks the destination file, the notifications, the
// outcome and the last log line. A test builds a job with jobFor, starts it and pumps messages
// until this listener has counted a completion, because the copy goes on after Start has returned.
// Full copies are compared with chainBytes, which takes the same cells out of the VOB files
// through libdvdread. Tests that must catch a copy in progress write into SlowDestination, a pipe
// that has to exist before the copy opens it.
struct Listener : DvdQuickCopy::Notify {
    std::vector<int> percents;
    int completions = 0;
    bool failed = false;
    std::vector<QuickCopyResult> results;
    void OnProgress(int percent) override { percents.push_back(percent); }
    void OnComplete(bool f, const std::vector<QuickCopyResult>& r) override {
        ++completions;
        failed = f;
        results = r;
    }
};

// The bytes of chain row of title set n, as libdvdread places its cells in the title VOBs.
std::vector<uint8_t> chainBytes(const fs::path& volume, int n, int row) {
    // The result stays empty when the disc or the title set cannot be opened, so callers must
    // check for that before comparing.
    std::vector<uint8_t> vobs, bytes;
    // Cell sectors count across the title's VOB files as if they were one, so parts 1 to 9 are
    // joined in order. Part 0 holds the menus and is left out, since it would shift each position.
    for (int part = 1; part <= 9; ++part) {
        char name[32];
        std::snprintf(name, sizeof name, "VTS_%02d_%d.VOB", n, part);
        if (fs::exists(volume / "VIDEO_TS" / name)) {
            std::vector<uint8_t> b = readBytes(volume / "VIDEO_TS" / name);
            vobs.insert(vobs.end(), b.begin(), b.end());
        }
    }
    dvd_reader_t* dvd = DVDOpen(volume.string().c_str());
    if (!dvd)
        return bytes;
    if (ifo_handle_t* ifo = ifoOpen(dvd, n)) {
        // The row counts from zero, so the first chain of the title set is row 0.
        const pgc_t* pgc = ifo->vts_pgcit->pgci_srp[row].pgc;
        // Both sector numbers are inclusive and a sector has 2048 bytes, hence the 1 added at the
        // end. A cell from sector 10 to 12 takes bytes 20480 up to 26624, which is three sectors.
        for (int c = 0; c < pgc->nr_of_cells; ++c)
            bytes.insert(bytes.end(), vobs.begin() + long(pgc->cell_playback[c].first_sector) * 2048,
                         vobs.begin() + (long(pgc->cell_playback[c].last_sector) + 1) * 2048);
        // The title information was opened through the disc's reader, so it is closed before it.
        ifoClose(ifo);
    }
    DVDClose(dvd);
    return bytes;
}

// The source names the title's first VOB whether or not it exists; the tests for refused jobs make
// use of that. The chain is left at the job's default, and a test that wants another sets pgc
// afterwards.
QuickCopyJob jobFor(const fs::path& volume, int title, const fs::path& destination) {
    QuickCopyJob job;
    char vob[32];
    std::snprintf(vob, sizeof vob, "VTS_%02d_1.VOB", title);
    job.source = (volume / "VIDEO_TS" / vob).string();
    job.destination = destination.string();
    job.title = title;
    job.disc = 1;
    return job;
}

class QuickCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Failures are provoked on purpose here, so the error hook does nothing and the tests read
        // the log's text instead.
        EngineLog().SetErrorHook([](xLogger&, const CString&) {});
    }
    // Needs at least one line in the log, as it takes the entry at the count minus one.
    std::string lastLogText() { return static_cast<LPCSTR>(EngineLog().GetAt(EngineLog().GetCount() - 1).text); }
    ScratchFolder scratch;
};

TEST_F(QuickCopyTest, CopiedFileEqualsTheChainsCellsAndProgressReaches100) {
    struct Row {
        fs::path volume;
        int title;
        bool windowsForm; // paths as the program's windows give them
    } rows[] = {{authoredVolume(), 1, false},
                {referenceSet(Reference::Ntsc), 2, false},
                {referenceSet(Reference::Pal), 1, true}};
    // The rounds share one destination path. Equality with the chain therefore also requires that
    // a longer file from the round before is replaced and not just overwritten at its start.
    for (const Row& r : rows) {
        Listener listener;
        DvdQuickCopy copy(&listener);
        const fs::path out = scratch.path() / "title copy.mpg";
        QuickCopyJob job = jobFor(r.volume, r.title, out);
        if (r.windowsForm)
            for (std::string* path : {&job.source, &job.destination}) {
                // Turns a path such as /tmp/a into Z:\tmp\a, the slashes first and then the drive.
                std::replace(path->begin(), path->end(), '/', '\\');
                *path = "Z:" + *path;
            }
        ASSERT_TRUE(copy.Start(job)) << r.volume;
        // The progress window is already there when Start returns, before any message has been
        // pumped.
        ASSERT_NE(copy.Progress(), nullptr);
        ASSERT_TRUE(PumpUntil([&] { return listener.completions > 0; }, 20s));
        const std::vector<uint8_t> want = chainBytes(r.volume, r.title, 0);
        // Guards the comparison below: an empty expectation would mean that the disc could not be
        // read, not that the copy is right.
        ASSERT_FALSE(want.empty());
        EXPECT_EQ(copy.Total(), int64_t(want.size()));
        EXPECT_TRUE(readBytes(out) == want) << r.volume;
        EXPECT_FALSE(listener.failed);
        ASSERT_EQ(listener.results.size(), 1u);
        // The result repeats the destination as the job gave it, so the third row gets its drive
        // and backslashes back.
        EXPECT_EQ(listener.results[0].file, job.destination);
        EXPECT_EQ(listener.results[0].disc, 1);
        ASSERT_FALSE(listener.percents.empty());
        // Progress begins at 0, never goes back and ends at 100; repeated values are allowed.
        EXPECT_EQ(listener.percents.front(), 0);
        EXPECT_EQ(listener.percents.back(), 100);
        EXPECT_TRUE(std::is_sorted(listener.percents.begin(), listener.percents.end()));
        EXPECT_EQ(copy.Progress(), nullptr) << "the progress window closes with the copy";
        EXPECT_EQ(listener.completions, 1);
    }
}

TEST_F(QuickCopyTest, TitleThatCannotBeOpenedIsRefused) {
    const fs::path listFolder = scratch.path() / "temp";
    // The folder is real but the list file in it is not created. The case turns on a source
    // outside a VIDEO_TS folder.
    fs::create_directories(listFolder);
    struct Row {
        const char* what;
        QuickCopyJob job;
    } rows[] = {
        {"no such title set", jobFor(authoredVolume(), 5, scratch.path() / "a.mpg")},
        {"no such chain",
         [&] {
             auto j = jobFor(authoredVolume(), 1, scratch.path() / "a.mpg");
             j.pgc = 7;
             return j;
         }()},
        {"not a VIDEO_TS folder",
         [&] {
             auto j = jobFor(authoredVolume(), 1, scratch.path() / "a.mpg");
             j.source = (listFolder / "vobs.lst").string();
             return j;
         }()},
        {"no copy mode",
         [&] {
             auto j = jobFor(authoredVolume(), 1, scratch.path() / "a.mpg");
             j.quickCopy = false;
             return j;
         }()},
        {"a destination folder that does not exist", jobFor(authoredVolume(), 1, scratch.path() / "none" / "a.mpg")},
    };
    // A refusal comes from Start itself. It must leave no window, no running copy and no
    // destination file, and it must not be followed by a completion.
    for (auto& r : rows) {
        Listener listener;
        DvdQuickCopy copy(&listener);
        EXPECT_FALSE(copy.Start(r.job)) << r.what;
        EXPECT_FALSE(copy.Running()) << r.what;
        EXPECT_EQ(copy.Progress(), nullptr) << r.what;
        EXPECT_FALSE(fs::exists(scratch.path() / "a.mpg")) << r.what;
        PumpFor(20ms); // no completion comes meanwhile
        EXPECT_EQ(listener.completions, 0) << r.what;
    }
}

TEST_F(QuickCopyTest, FullDiskAndEarlyEndFailWithTheirCause) {
    // A copy of the disc whose first title VOB is cut short: the reader ends before the title's size.
    const fs::path cut = scratch.path() / "cut";
    // The authored disc is shared with other tests, so the damage is done to a copy of it.
    fs::copy(authoredVolume(), cut, fs::copy_options::recursive);
    const fs::path vob = cut / "VIDEO_TS" / "VTS_01_1.VOB";
    // Halves the file and rounds down to whole sectors: 10240 bytes give 5120, which becomes two
    // sectors or 4096 bytes. The title information still states the full size.
    fs::resize_file(vob, fs::file_size(vob) / 2 / 2048 * 2048);
    // Writing to /dev/full fails with a full-disk error, which needs no real disk to be filled.
    // The second case writes normally and runs out of source data instead.
    struct Row {
        const char* what;
        QuickCopyJob job;
        DvdQuickCopy::Outcome outcome;
        std::string cause; // the log's error line ends with it
    } rows[] = {
        {"full disk", jobFor(authoredVolume(), 1, "/dev/full"), DvdQuickCopy::Outcome::WriteFailed,
         "the destination cannot be written: /dev/full: There is not enough space on the disk."},
        {"title ends early", jobFor(cut, 1, scratch.path() / "cut.mpg"), DvdQuickCopy::Outcome::ReadEndedEarly,
         "the title ended early: " + (scratch.path() / "cut.mpg").string()},
    };
    for (auto& r : rows) {
        Listener listener;
        DvdQuickCopy copy(&listener);
        // Both jobs start: neither fault shows before data is moved, so the failure has to come
        // through the completion.
        ASSERT_TRUE(copy.Start(r.job)) << r.what;
        ASSERT_TRUE(PumpUntil([&] { return listener.completions > 0; }, 20s)) << r.what;
        EXPECT_TRUE(listener.failed) << r.what;
        EXPECT_TRUE(listener.results.empty()) << r.what;
        EXPECT_EQ(copy.LastOutcome(), r.outcome) << r.what;
        // The start and the end of the line are compared separately, which leaves the wording
        // between them open.
        EXPECT_TRUE(lastLogText().starts_with("QuickCopy failed: ")) << lastLogText();
        EXPECT_TRUE(lastLogText().ends_with(r.cause)) << lastLogText();
    }
}

// The German program says in German why a copy did not start or did not end, with the title or file.
TEST_F(QuickCopyTest, FailuresAreReportedInGerman) {
    const fs::path cut = scratch.path() / "cut";
    fs::copy(authoredVolume(), cut, fs::copy_options::recursive);
    const fs::path vob = cut / "VIDEO_TS" / "VTS_01_1.VOB";
    fs::resize_file(vob, fs::file_size(vob) / 2 / 2048 * 2048);
    QuickCopyJob noChain = jobFor(authoredVolume(), 1, scratch.path() / "a.mpg");
    // pgc counts from zero while the message counts from one, so 7 is reported as chain 8.
    noChain.pgc = 7;
    // The text is compared as a beginning. In the full-disk case the line goes on after the path
    // with the system's own reason, which is not checked here.
    struct Row {
        const char* what;
        QuickCopyJob job;
        bool starts;
        std::string text; // the log's last line
    } rows[] = {
        {"no such chain", noChain, false, "QuickCopy: Titel 1 hat keine Programmkette 8"},
        {"title ends early", jobFor(cut, 1, scratch.path() / "cut.mpg"), true,
         "QuickCopy fehlgeschlagen: der Titel endete zu früh: " + (scratch.path() / "cut.mpg").string()},
        {"full disk", jobFor(authoredVolume(), 1, "/dev/full"), true,
         "QuickCopy fehlgeschlagen: das Ziel kann nicht geschrieben werden: /dev/full: "},
        // The job holds the system's form of the path; the user reads the one they typed.
        {"destination folder missing",
         jobFor(authoredVolume(), 1, WindowsPathFromLinux((scratch.path() / "none" / "a.mpg").string())), false,
         "QuickCopy fehlgeschlagen: das Ziel kann nicht angelegt werden: " +
             (scratch.path() / "none" / "a.mpg").string()},
    };
    ApplyUiLanguage(UiLanguage::German);
    for (auto& r : rows) {
        SCOPED_TRACE(r.what);
        Listener listener;
        DvdQuickCopy copy(&listener);
        EXPECT_EQ(copy.Start(r.job), r.starts);
        // A refused job has written its line by the time Start returns. One that starts writes it
        // later, so messages are pumped until it has completed.
        if (r.starts) {
            ASSERT_TRUE(PumpUntil([&] { return listener.completions > 0; }, 20s));
        }
        EXPECT_TRUE(lastLogText().starts_with(r.text)) << lastLogText();
    }
    ApplyUiLanguage(UiLanguage::English);
}

// A destination the test drains slowly, so that the copy is still running when it is stopped. Given
// `holdAt`, it takes no more than that many bytes until Release(): the copy cannot end before the
// test lets it, however long this thread takes to look at it.
class SlowDestination {
public:
    // The reading end is opened without blocking, which succeeds although nobody writes yet. It
    // has to be open before the copy starts, because opening a pipe for writing waits for a
    // reader.
    explicit SlowDestination(const fs::path& fifo, int64_t holdAt = INT64_MAX) : path_(fifo), holdAt_(holdAt) {
        EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        fd_ = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        // Takes at most 4096 bytes every 2 milliseconds, about 2 MB a second. Once the pipe's
        // buffer is full, the copy's writes have to wait for this thread.
        drainer_ = std::thread([this] {
            std::vector<char> buffer(4096);
            while (!done_) {
                const int64_t room = holdAt_ - drained_;
                // At the hold nothing is read and n is 0. An empty pipe or one without a writer
                // gives 0 or -1; neither ends the loop, which runs until done_ is set.
                ssize_t n = room > 0 ? read(fd_, buffer.data(), size_t(std::min<int64_t>(room, 4096))) : 0;
                if (n > 0)
                    drained_ += n;
                std::this_thread::sleep_for(std::chrono::milliseconds(2)); // the pace of a slow destination
            }
            // Fetches what is still in the pipe, regardless of the hold, so that the count covers
            // everything that was written.
            for (ssize_t n; (n = read(fd_, buffer.data(), buffer.size())) > 0;)
                drained_ += n;
        });
    }
    // The thread is joined before the descriptor is closed, since it reads from it until the end.
    ~SlowDestination() {
        done_ = true;
        drainer_.join();
        close(fd_);
    }
    void Release() { holdAt_ = INT64_MAX; }
    // Ends the draining and returns the final count, so it is to be called after the copy has
    // stopped writing; bytes written later would not be counted. An empty thread takes the old
    // one's place because the destructor joins again, and joining a thread twice throws.
    int64_t drained() {
        done_ = true;
        drainer_.join();
        drainer_ = std::thread([] {});
        return drained_;
    }

private:
    fs::path path_;
    int fd_ = -1;
    // This and the next two members are used by the test's thread and the drainer at the same
    // time, hence atomic.
    std::atomic<int64_t> holdAt_;
    std::atomic<bool> done_{false};
    std::atomic<int64_t> drained_{0};
    std::thread drainer_;
};

TEST_F(QuickCopyTest, StopOnTheProgressWindowEndsTheCopyAsFailedWithWholeBlocks) {
    // Declared before the copy and so destroyed after it: the pipe keeps its reader for as long as
    // the copy may write.
    SlowDestination slow(scratch.path() / "pipe");
    Listener listener;
    DvdQuickCopy copy(&listener);
    ASSERT_TRUE(copy.Start(jobFor(authoredVolume(), 1, scratch.path() / "pipe")));
    // Several progress reports show that the copy is well under way before it is stopped.
    ASSERT_TRUE(PumpUntil([&] { return listener.percents.size() >= 3; }, 20s));
    dlgArchiveProgress* progress = copy.Progress();
    ASSERT_NE(progress, nullptr);
    // Sends the message a click on the button would send, so the stop travels through the window
    // and not through DvdQuickCopy::Stop.
    SendMessage(progress->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_PROGRESS_STOP, BN_CLICKED),
                reinterpret_cast<LPARAM>(GetDlgItem(progress->m_hWnd, IDC_PROGRESS_STOP)));
    // Stopping from the window still reports a completion, marked as failed and without results;
    // the listener hears nothing after a call of Stop.
    ASSERT_TRUE(PumpUntil([&] { return listener.completions > 0; }, 20s));
    EXPECT_TRUE(listener.failed);
    EXPECT_TRUE(listener.results.empty());
    EXPECT_EQ(copy.LastOutcome(), DvdQuickCopy::Outcome::Stopped);
    EXPECT_LT(copy.Position(), copy.Total());
    // The bytes that arrived are a multiple of the block size, so the stop took effect between
    // blocks and did not cut one.
    EXPECT_EQ(slow.drained() % DvdQuickCopy::kBlock, 0);
}

TEST_F(QuickCopyTest, CancelReturnsAtOnceAndTheLateCompletionIsIgnored) {
    SlowDestination slow(scratch.path() / "pipe");
    Listener listener;
    DvdQuickCopy copy(&listener);
    ASSERT_TRUE(copy.Start(jobFor(authoredVolume(), 1, scratch.path() / "pipe")));
    ASSERT_TRUE(PumpUntil([&] { return !listener.percents.empty(); }, 20s));
    // The limit is generous; it is there to tell a prompt return from waiting for the slow
    // destination to take the whole title.
    const auto start = std::chrono::steady_clock::now();
    copy.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5000));
    EXPECT_FALSE(copy.Running());
    EXPECT_EQ(copy.Progress(), nullptr);
    PumpFor(100ms); // no completion comes meanwhile
    EXPECT_EQ(listener.completions, 0) << "a completion after Cancel";
    EXPECT_EQ(slow.drained() % DvdQuickCopy::kBlock, 0);
}

TEST_F(QuickCopyTest, RequantDvdFailsAtOnceInsteadOfHanging) {
    Listener listener;
    DvdQuickCopy copy(&listener);
    QuickCopyJob job = jobFor(authoredVolume(), 1, scratch.path() / "requant.mpg");
    job.requantDvd = true;
    // The job is accepted and fails afterwards through the completion, so a caller that waits for
    // one is not left waiting.
    ASSERT_TRUE(copy.Start(job));
    ASSERT_TRUE(PumpUntil([&] { return listener.completions > 0; }, 2s));
    EXPECT_TRUE(listener.failed);
    EXPECT_FALSE(copy.Running());
    // The failure comes before the destination is created, so no empty file is left behind.
    EXPECT_FALSE(fs::exists(scratch.path() / "requant.mpg"));
    EXPECT_EQ(lastLogText(), "Shrink not implemented.");
}

TEST_F(QuickCopyTest, ProgressWindowRenderedInBothLanguages) {
    for (auto [language, file] :
         {std::pair{UiLanguage::English, "quickcopy_en.png"}, std::pair{UiLanguage::German, "quickcopy_de.png"}}) {
        ApplyUiLanguage(language);
        // Two blocks taken, then the destination holds until the window has been looked at.
        SlowDestination slow(scratch.path() / file, 2 * DvdQuickCopy::kBlock);
        Listener listener;
        DvdQuickCopy copy(&listener);
        ASSERT_TRUE(copy.Start(jobFor(authoredVolume(), 1, scratch.path() / file)));
        // ASSERT returns from this lambda and not from the test, so the hold is lifted and the
        // copy stopped even when a check fails.
        [&] {
            // More than the hold, a pipe's buffer and the block in hand.
            ASSERT_GT(copy.Total(), 4 * DvdQuickCopy::kBlock) << "a title that outlasts the hold";
            ASSERT_TRUE(PumpUntil([&] { return listener.percents.size() >= 3; }, 20s));
            ASSERT_NE(copy.Progress(), nullptr) << "the copy is still running";
            char text[64] = "";
            GetDlgItemText(copy.Progress()->m_hWnd, IDC_PROGRESS_TEXT, text, sizeof text);
            EXPECT_STREQ(text, "QuickCopy...");
            UpdateWindow(copy.Progress()->m_hWnd);
            const std::string png = std::string(TLX_TEST_BINARY_DIR) + "/" + file;
            EXPECT_TRUE(tlx::user::RenderWindowToPng(copy.Progress()->m_hWnd, png.c_str()));
        }();
        // The hold is lifted before Stop because a write waiting on the full pipe can go on only
        // when the drainer reads again.
        slow.Release();
        copy.Stop();
    }
    ApplyUiLanguage(UiLanguage::English);
}

} // namespace
