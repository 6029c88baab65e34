// Real conversions that meet faults: a disk that fills while the streams are encoded and while they
// are multiplexed, a multiplexer killed half-way, a read-only folder, a source broken off before its
// first picture, a job stopped; for MPEG, AVI and Windows Media targets and for a DVD title's quick
// copy. Each fails with its cause in the log, leaves no file of its own (partial or temporary) and
// every earlier file byte-identical. And output paths longer than the platform's old limit convert,
// while a name the file system cannot hold is refused before anything is written.
#include "AuthoredVolume.h"

#include "tests/convert/EngineLog.h"
#include "tests/convert/ConversionEngineTest.h"
#include "tests/convert/SourceRecipe.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestMedia.h"

#include "platform/win32/DrivePaths.h"
#include "tests/convert/TestConversion.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using P = tlxCompressProfile;

std::string Quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

// `seconds` of a moving picture with a tone, made once per machine.
fs::path Clip(const std::string& name, const std::string& codecs, int seconds) {
    const std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=352x288:rate=25 -f lavfi -i "
                             "sine=frequency=660:sample_rate=44100 -t " +
                             std::to_string(seconds) + " " + codecs + " ";
    const fs::path folder = testsupport::cachedMedia(
        make + name, [&](const fs::path& work) { testsupport::runTool({"ffmpeg"}, make + Quoted(work / name)); });
    return folder / name;
}

// Every file in the folder with its bytes.
std::map<std::string, std::vector<uint8_t>> Contents(const fs::path& folder) {
    std::map<std::string, std::vector<uint8_t>> all;
    for (const auto& entry : fs::directory_iterator(folder))
        all[entry.path().filename().string()] = testsupport::readBytes(entry.path());
    return all;
}

using testsupport::SmallDisk;

class ConversionFaults : public ConversionEngineTest {
protected:
    void SetUp() override {
        ConversionEngineTest::SetUp();
        EngineLog().SetErrorHook([](xLogger&, const CString&) {});
    }
    ConvertJob JobFor(const fs::path& source, const fs::path& destination) {
        ConvertJob job;
        job.source = WindowsPathFromLinux(source.string()).c_str();
        job.destination = WindowsPathFromLinux(destination.string()).c_str();
        job.listener = &listener;
        job.resetTotals = true;
        job.overwrite = true;
        return job;
    }
    // Title 1 of the DVD file set in `volume`, quick-copied.
    ConvertJob QuickCopyJob(const fs::path& volume, const fs::path& destination) {
        ConvertJob job = JobFor(volume / "VIDEO_TS" / "VTS_01_1.VOB", destination);
        job.dvdSource.isDVDSource = true;
        job.dvdSource.useQuickCopy = true;
        job.dvdSource.vobs.Add(job.source.GetPath());
        job.dvdSource.title = 1;
        job.dvdSource.lengthinseconds = 2;
        return job;
    }
    // Runs the job; true when it failed (refused at the start or completed as failed).
    bool Fails(P& p, ConvertJob& job) {
        const int before = listener.completions;
        if (!p.Convert(job))
            return true;
        EXPECT_TRUE(PumpUntil([&] { return listener.completions > before; }, std::chrono::seconds(180))) << LogText();
        return listener.failed;
    }
    // The entry is in the engine's log since `from`, or in the application's since `appFrom` (the
    // quick copy writes there).
    bool Logged(const std::string& text) {
        for (int i = from; i < log.GetCount(); ++i)
            if (std::string(log.GetAt(i).text).find(text) != std::string::npos)
                return true;
        for (int i = appFrom; i < EngineLog().GetCount(); ++i)
            if (std::string(EngineLog().GetAt(i).text).find(text) != std::string::npos)
                return true;
        return false;
    }
    void MarkLogs() {
        from = log.GetCount();
        appFrom = EngineLog().GetCount();
    }

    testsupport::ScratchFolder scratch;
    int from = 0, appFrom = 0;
};

TEST_F(ConversionFaults, EachFaultFailsWithItsCauseAndKeepsEarlierFiles) {
    const fs::path clip = Clip("faults.avi", "-c:v mjpeg -q:v 6 -c:a pcm_s16le", 3);
    // The same clip broken off before its first picture: its index is at the front.
    const fs::path whole = Clip("faults-10s.mov", "-c:v mjpeg -q:v 6 -c:a pcm_s16le -movflags +faststart", 10);
    const fs::path cut = convtest::CutCopy(whole, convtest::OffsetOf(whole, "mdat") + 4, scratch.path() / "cut.mov");
    // A DVD file set whose title VOB ends half-way.
    const fs::path cutVolume = scratch.path() / "cut volume";
    fs::copy(dvdtest::authoredVolume(), cutVolume, fs::copy_options::recursive);
    const fs::path vob = cutVolume / "VIDEO_TS" / "VTS_01_1.VOB";
    fs::resize_file(vob, fs::file_size(vob) / 2 / 2048 * 2048);

    // What a complete run of the clip writes: its streams, kept, say how much room they take.
    uint64_t streams = 0;
    {
        const fs::path folder = scratch.path() / "measure";
        fs::create_directories(folder);
        P p{TestConversion()};
        p.VideoFormat = P::FormatVCD;
        ConvertJob job = JobFor(clip, folder / "measure.mpg");
        job.streamsOnly = true;
        ASSERT_FALSE(Fails(p, job)) << LogText();
        streams = fs::file_size(folder / "measure.mpv") + fs::file_size(folder / "measure.mpa");
        EXPECT_EQ(Contents(folder).size(), 2u); // the two streams under their own names, nothing else
    }

    // The multiplexer, killed by the system once its output passes 64 KiB.
    const fs::path killing = scratch.path() / "killed-helper.sh";
    {
        std::ofstream(killing) << "#!/bin/sh\ntrap - XFSZ\nulimit -f 128\nexec '" << TLX_MPLEX_HELPER << "' \"$@\"\n";
        fs::permissions(killing, fs::perms::owner_all);
    }
    const bool root = geteuid() == 0;
    const uint64_t readOnlyDisk = root ? uint64_t{1024 * 1024} : uint64_t{0};
    const std::vector<const char*> diskFull = {"There is not enough space on the disk.", "disk full"};
    const std::vector<const char*> readOnly = {"The media is write protected.", "Access is denied."};
    enum Target { Mpeg, Avi, Wmv, QuickCopy };
    struct Fault {
        const char* name;
        Target target;
        fs::path source;
        uint64_t diskBytes; // a small disk of its own, 0: a folder of the scratch disk
        bool readOnly;
        std::vector<const char*> causes; // one of them is named in the log; none: the job is stopped
    } faults[] = {
        {"disk full while encoding", Mpeg, clip, 96 * 1024, false, diskFull},
        {"disk full while multiplexing", Mpeg, clip, streams * 3 / 2, false, diskFull},
        {"helper killed", Mpeg, clip, 0, false, {"the helper program ended unexpectedly"}},
        {"read-only folder", Mpeg, clip, readOnlyDisk, true, readOnly},
        {"source cut before its first picture", Mpeg, cut, 0, false, {"cut.mov holds no picture that can be read"}},
        {"AVI, disk full", Avi, clip, 96 * 1024, false, diskFull},
        {"AVI, read-only folder", Avi, clip, readOnlyDisk, true, readOnly},
        {"AVI, stopped", Avi, clip, 0, false, {}},
        {"Windows Media, disk full", Wmv, clip, 16 * 1024, false, diskFull},
        {"Windows Media, stopped", Wmv, clip, 0, false, {}},
        {"quick copy, disk full", QuickCopy, dvdtest::authoredVolume(), 96 * 1024, false, {diskFull[0]}},
        {"quick copy, read-only folder", QuickCopy, dvdtest::authoredVolume(), readOnlyDisk, true, readOnly},
        {"quick copy, title ends early", QuickCopy, cutVolume, 0, false, {"the title ended early"}},
        {"quick copy, stopped", QuickCopy, dvdtest::authoredVolume(), 0, false, {}},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        MarkLogs();
        const fs::path folder = scratch.path() / (std::string("fault ") + f.name);
        std::unique_ptr<SmallDisk> disk;
        if (f.diskBytes) {
            disk = std::make_unique<SmallDisk>(folder, f.diskBytes);
            if (!disk->mounted()) {
                std::cout << "[  SKIPPED ] " << f.name << ": a small file system cannot be mounted here\n";
                continue;
            }
        } else {
            fs::create_directories(folder);
        }
        // Files of the names the job writes, from an earlier run the user allowed to be replaced.
        const fs::path out = folder / (f.target == Avi ? "out.avi" : f.target == Wmv ? "out.wmv" : "out.mpg");
        std::ofstream(out) << "an earlier output";
        if (f.target == Mpeg)
            std::ofstream(folder / "out.mpv") << "an earlier video stream";
        const auto before = Contents(folder);
        if (f.readOnly) {
            if (disk)
                ASSERT_TRUE(disk->makeReadOnly());
            else
                fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        }
        P p{std::string(f.name) == "helper killed" ? TestConversion(mpdx::Multiplexer(killing.string()))
                                                   : TestConversion()};
        p.VideoFormat = f.target == Avi         ? P::FormatAVI
                        : f.target == Wmv       ? P::FormatWMV
                        : f.target == QuickCopy ? P::FormatDVD
                                                : P::FormatVCD;
        ConvertJob job = f.target == QuickCopy ? QuickCopyJob(f.source, out) : JobFor(f.source, out);
        listener.files.clear();
        if (f.causes.empty()) {
            const int before = listener.completions;
            ASSERT_TRUE(p.Convert(job)) << LogText();
            EXPECT_TRUE(p.Stop());
            EXPECT_EQ(listener.completions, before);
        } else {
            EXPECT_TRUE(Fails(p, job)) << LogText();
        }
        EXPECT_EQ(p.GetState(), P::StateIdle);
        EXPECT_TRUE(listener.files.empty());
        bool named = f.causes.empty();
        for (const char* cause : f.causes)
            named = named || Logged(cause);
        EXPECT_TRUE(named) << LogText() << ::LogText(EngineLog());
        EXPECT_TRUE(Contents(folder) == before) << "files left: " << testing::PrintToString([&] {
            std::vector<std::string> names;
            for (const auto& [name, bytes] : Contents(folder))
                names.push_back(name + " (" + std::to_string(bytes.size()) + " bytes)");
            return names;
        }());
        if (f.readOnly && !disk)
            fs::permissions(folder, fs::perms::owner_all);
    }
}

// Output paths of 250, 300 and 1000 bytes (folders below folders) convert, replacing an earlier file
// there and leaving nothing else; a file name longer than the file system holds is refused before
// anything is opened, with its cause.
TEST_F(ConversionFaults, LongOutputPaths) {
    const fs::path clip = Clip("long-paths.avi", "-c:v mjpeg -q:v 6 -c:a pcm_s16le", 1);
    for (size_t length : {250u, 300u, 1000u}) {
        SCOPED_TRACE(length);
        from = log.GetCount();
        // Folders of at most 200 bytes down to the length, then a file name that makes it up exactly.
        fs::path folder = scratch.path() / ("long" + std::to_string(length));
        const size_t nameBytes = 4 + 20; // ".mpg" and at least 20 letters
        while (folder.string().size() + 1 + nameBytes < length)
            folder /= std::string(std::min<size_t>(200, length - folder.string().size() - 2 - nameBytes), 'd');
        ASSERT_LE(folder.string().size() + 1 + nameBytes, length);
        const size_t letters = length - folder.string().size() - 1 - 4;
        ASSERT_LE(letters, 250u);
        const fs::path out = folder / (std::string(letters, 'n') + ".mpg");
        ASSERT_EQ(out.string().size(), length);
        fs::create_directories(folder);
        std::ofstream(out) << "an earlier program stream";

        P p{TestConversion()};
        p.VideoFormat = P::FormatVCD;
        ConvertJob job = JobFor(clip, out);
        EXPECT_FALSE(Fails(p, job)) << LogText();
        ASSERT_EQ(listener.files.size(), 1u);
        EXPECT_EQ(listener.files[0].first, out.string());
        const auto left = Contents(folder);
        EXPECT_EQ(left.size(), 1u);
        EXPECT_GT(fs::file_size(out), 100000u);
        EXPECT_NE(
            Capture("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 " + Quoted(out)).find("mpeg1video"),
            std::string::npos);
    }

    from = log.GetCount();
    const fs::path folder = scratch.path() / "too long";
    fs::create_directories(folder);
    P p{TestConversion()};
    p.VideoFormat = P::FormatVCD;
    ConvertJob job = JobFor(clip, folder / (std::string(300, 'n') + ".mpg"));
    EXPECT_FALSE(p.Convert(job));
    EXPECT_TRUE(Logged("The filename or extension is too long.")) << LogText();
    EXPECT_EQ(p.GetState(), P::StateIdle);
    EXPECT_TRUE(fs::is_empty(folder));
}

} // namespace
