// The cutter's data: marking in and out points, clips from the player and from the playlist with
// their media details, how they lie on the timeline, and the project file read back as outside input.
#include "app/tlxOptions.h"
#include "app/tlxTimeline.h"
#include "foundation/xArchive.h"
#include "platform/user/Dialog.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/FfprobeDetector.h"

#include "platform/win32/DrivePaths.h"
#include "tests/convert/TestConversion.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Checks the cutter's data model without playing or rendering anything. Each test builds its own
// tlxTimeline; marks go into the current clip, AddClip puts them into the clip list with the
// file's details, and LayOutClips turns the list into timeline positions. Two tests make real
// media with FFmpeg because details and lengths must be measured; the others write clip fields
// directly. The project tests share Fill, which gives a timeline known contents to save and
// reopen. Times count units of 100 nanoseconds, so kSecond is one second.
const LONGLONG kSecond = 10000000;

// Two files of different kinds, two seconds long, in Windows form.
std::string Made(const std::string& name, const std::string& arguments) {
    // The -t 2 stands after the inputs and before the output name, so it limits the output to two
    // seconds even though the lavfi sources are endless. Together with the name this command is
    // also the cache key, so changed arguments do not pick up media made with the old ones.
    const std::string make = "ffmpeg -nostdin -v error -y " + arguments + " -t 2 ";
    const auto folder = testsupport::cachedMedia(make + name, [&](const std::filesystem::path& work) {
        testsupport::runTool({"ffmpeg"}, make + "'" + (work / name).string() + "'");
    });
    // The cutter takes paths in Windows form while FFmpeg writes to a native one, hence the
    // conversion on the way out.
    return WindowsPathFromLinux((folder / name).string());
}
std::string VcdFile() {
    return Made("vcd.mpg",
                "-f lavfi -i testsrc=size=352x288:rate=25 -f lavfi -i sine=sample_rate=44100 -target pal-vcd");
}
std::string AviFile() {
    return Made("small.avi", "-f lavfi -i testsrc=size=320x240:rate=15 -c:v mpeg4");
}

// Reads one column of the clip list from top to bottom: 0 is the file name with its number, 1 the
// in point and 2 the out point.
std::vector<std::string> Texts(tlxTimeline& cutter, int column) {
    std::vector<std::string> out;
    for (int i = 0; i < cutter.GetClips().GetCount(); ++i)
        out.push_back(static_cast<LPCSTR>(cutter.GetClips().GetItemText(i, column)));
    return out;
}

// Counts what the views of a list hear.
struct CountView : iMapClient {
    // Keeps every count in the order heard, so a missed or doubled notification shows up as well
    // as a wrong final count.
    void OnCount(int count) override { counts.push_back(count); }
    std::vector<int> counts;
};

TEST(CutterModel, MarkedClipsFollowOneAnotherOnTheTimeline) {
    tlxTimeline cutter(TestDetector(), TestConversion());
    CountView view;
    cutter.GetClips().Attach(&view, true);

    cutter.OnMediumOpened(2 * kSecond); // a newly opened medium is marked whole
    EXPECT_EQ(cutter.GetCurrentClip().InPoint(), 0);
    EXPECT_EQ(cutter.GetCurrentClip().OutPoint(), 2 * kSecond);

    const std::string vcd = VcdFile(), avi = AviFile();
    // The marks may lie beyond the two seconds of the files: 10 to 25 s is kept as marked, which
    // shows that AddClip does not cut marks down to the medium's length.
    struct Mark {
        std::string file;
        LONGLONG in, out;
    } marks[] = {{vcd, 10 * kSecond, 25 * kSecond}, {avi, 3 * kSecond, 4 * kSecond}, {vcd, 5 * kSecond, 6 * kSecond}};
    for (const Mark& m : marks) {
        // Both marks must be set before AddClip, which takes the in and out points from the
        // current clip.
        cutter.MarkIn(m.in);
        cutter.MarkOut(m.out);
        cutter.AddClip(m.file.c_str());
    }
    EXPECT_EQ(view.counts, (std::vector<int>{0, 1, 2, 3})); // attaching tells the count too
    EXPECT_EQ(Texts(cutter, 0), (std::vector<std::string>{"vcd.mpg #1", "small.avi #1", "vcd.mpg #2"}));
    EXPECT_EQ(Texts(cutter, 1), (std::vector<std::string>{"00:00:10", "00:00:03", "00:00:05"}));
    EXPECT_EQ(Texts(cutter, 2), (std::vector<std::string>{"00:00:25", "00:00:04", "00:00:06"}));

    // Each clip took the details of its own file; has-audio is not carried into the list.
    tlxClip& second = cutter.GetClips().GetAt(1);
    EXPECT_EQ(second.m_szImage[0], 320);
    EXPECT_EQ(second.m_dFrameRate, 15);
    EXPECT_EQ(second.m_nHasAudio, -1);
    EXPECT_EQ(cutter.GetCurrentClip().m_nHasAudio, 1); // the last marked file, vcd.mpg

    const auto placed = cutter.LayOutClips();
    ASSERT_EQ(placed.size(), 3u);
    // Seconds in the order media start, media stop, timeline start, timeline stop. The first clip
    // lasts 25 - 10 = 15 s and fills 0 to 15; the second lasts 1 s and so fills 15 to 16, whatever
    // its media times are.
    const LONGLONG expected[3][4] = {{10, 25, 0, 15}, {3, 4, 15, 16}, {5, 6, 16, 17}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(placed[i].file, marks[i].file.c_str());
        EXPECT_EQ(placed[i].mediaStart, expected[i][0] * kSecond);
        EXPECT_EQ(placed[i].mediaStop, expected[i][1] * kSecond);
        EXPECT_EQ(placed[i].start, expected[i][2] * kSecond);
        EXPECT_EQ(placed[i].stop, expected[i][3] * kSecond);
    }
    EXPECT_EQ(cutter.LargestClipSize().cx, 352);
    EXPECT_EQ(cutter.LargestClipSize().cy, 288);

    // Numbers count the clips of the file still in the list, so after a deletion they may repeat.
    cutter.GetClips().Select(0, true, 0);
    cutter.GetClips().RemoveSelected(0);
    // One clip of vcd.mpg is left, so the new one gets 1 + 1 = 2, while the remaining clip keeps
    // the #2 it already had. The marks are still 5 to 6 s from the loop.
    cutter.AddClip(vcd.c_str());
    EXPECT_EQ(Texts(cutter, 0), (std::vector<std::string>{"small.avi #1", "vcd.mpg #2", "vcd.mpg #2"}));
    // The view is declared after the cutter and so destroyed before it; detaching keeps the list
    // from holding a pointer to a dead view.
    cutter.GetClips().Attach(&view, false);
}

TEST(CutterModel, AddingNeedsPlaybackAndALength) {
    // Only state 2 together with an out point after the in point allows adding. The range 5..5 is
    // empty and 6..5 runs backwards, so both are refused even in state 2.
    struct {
        int state;
        LONGLONG in, out;
        bool can;
    } cases[] = {{2, 0, 1, true},  {1, 0, 1, false}, {3, 0, 1, false},
                 {0, 0, 1, false}, {2, 5, 5, false}, {2, 6, 5, false}};
    for (const auto& c : cases) {
        tlxTimeline cutter(TestDetector(), TestConversion());
        cutter.MarkIn(c.in);
        cutter.MarkOut(c.out);
        EXPECT_EQ(cutter.CanAddClip(c.state), c.can) << c.state << " " << c.in << ".." << c.out;
    }
}

TEST(CutterModel, ClipsFromThePlaylistSpanTheirWholeMedium) {
    const std::string vcd = VcdFile(), avi = AviFile();
    tlxPlaylist playlist;
    // The middle entry names a file that does not exist and stays unselected; it must not appear
    // among the clips.
    for (const std::string& file : {avi, std::string("Z:\\nowhere\\gone.mpg"), vcd})
        playlist[file.c_str()].SetFile(file.c_str());
    playlist.Select(0, true, 0);
    playlist.Select(2, true, 0);

    tlxTimeline cutter(TestDetector(), TestConversion());
    // These marks belong to the clip added by hand. The playlist clips must ignore them and run
    // from 0 to the end of their own medium.
    cutter.MarkIn(kSecond);
    cutter.MarkOut(2 * kSecond);
    cutter.AddClip(vcd.c_str());
    cutter.AddFromPlaylist(playlist);

    EXPECT_EQ(Texts(cutter, 0), (std::vector<std::string>{"vcd.mpg #1", "small.avi #1", "vcd.mpg #2"}));
    for (int i : {1, 2}) {
        SCOPED_TRACE(i);
        const tlxClip& clip = cutter.GetClips().GetAt(i);
        std::string native;
        ASSERT_TRUE(LinuxPathFromWindows(clip.m_File.GetPath(), native));
        // FFprobe gives seconds, so the clip's out point is divided by kSecond before comparing.
        // The tolerance of 1e-6 s equals ten time units and leaves room for rounding only.
        const double probed = std::atof(ProbeFlat(native)["format.duration"].c_str());
        EXPECT_EQ(clip.m_MediaTimes[0], 0);
        EXPECT_NEAR(static_cast<double>(clip.m_MediaTimes[1]) / kSecond, probed, 1e-6);
        // A clip that had wrongly taken over the marks of 1 to 2 s would be exactly one second
        // long and fail here too.
        EXPECT_GT(clip.GetLength(), kSecond); // never a clip without length
    }
    const auto placed = cutter.LayOutClips();
    EXPECT_EQ(placed[2].start, placed[1].stop);
    EXPECT_GT(placed[2].stop, placed[2].start);
}

TEST(CutterModel, LargestClipSizeIsPerComponent) {
    // Width and height are maximised separately: 720x288 and 352x576 give 720x576, a size neither
    // clip has. A list without clips gives 0x0, just like a clip of unknown size.
    struct {
        std::vector<std::pair<int, int>> sizes;
        int width, height;
    } cases[] = {
        {{{352, 288}, {720, 480}}, 720, 480},
        {{{720, 288}, {352, 576}}, 720, 576},
        {{{0, 0}}, 0, 0},
        {{}, 0, 0},
    };
    for (const auto& c : cases) {
        tlxTimeline cutter(TestDetector(), TestConversion());
        for (auto [w, h] : c.sizes) {
            // NewAssoc appends an empty clip to the list itself, so no media file is needed and
            // the size can be set by hand.
            tlxClip& clip = cutter.GetClips().NewAssoc()->value;
            clip.m_szImage[0] = w;
            clip.m_szImage[1] = h;
        }
        EXPECT_EQ(cutter.LargestClipSize().cx, c.width);
        EXPECT_EQ(cutter.LargestClipSize().cy, c.height);
    }
}

TEST(CutterModel, AviSizeAndTarget) {
    tlxTimeline cutter(TestDetector(), TestConversion());
    for (auto [w, h] : {std::pair{352, 288}, std::pair{720, 576}}) {
        tlxClip& clip = cutter.GetClips().NewAssoc()->value;
        clip.m_szImage[0] = w;
        clip.m_szImage[1] = h;
    }
    cutter.ResetTimelineSettings(); // automatic size
    EXPECT_EQ(cutter.AviOutputSize().cx, 720);
    EXPECT_EQ(cutter.AviOutputSize().cy, 576);
    EXPECT_EQ(cutter.m_dFrameRate, 25.0);
    // Without automatic size the clips no longer count and the timeline's own image size applies,
    // which the reset left at 352x288.
    cutter.m_bAutoSize = 0;
    EXPECT_EQ(cutter.AviOutputSize().cx, 352);
    EXPECT_EQ(cutter.AviOutputSize().cy, 288);
    // Clips of unknown size (none measured): the image size setting, never an empty picture.
    tlxTimeline unmeasured(TestDetector(), TestConversion());
    unmeasured.GetClips().NewAssoc();
    unmeasured.ResetTimelineSettings();
    EXPECT_EQ(unmeasured.AviOutputSize().cx, 352);
    EXPECT_EQ(unmeasured.AviOutputSize().cy, 288);

    // The render target follows the profile's format.
    const xFilePath before = GetOptions().m_MovieDir;
    // A folder with or without a closing backslash must give the same target, with exactly one
    // separator.
    for (const char* folder : {"C:\\Movies", "C:\\Movies\\"}) {
        GetOptions().m_MovieDir = folder;
        // For VCD ".mpg" is appended to the full source name, giving Cut-holiday.avi.mpg. The AVI
        // name already ends in ".avi", so nothing is added.
        cutter.m_Profile.VideoFormat = tlxCompressProfile::FormatVCD;
        cutter.SetTargetFor("Z:\\any where\\holiday.avi");
        EXPECT_STREQ(cutter.m_Target.GetPath(), "C:\\Movies\\Cut-holiday.avi.mpg") << folder;
        cutter.m_Profile.VideoFormat = tlxCompressProfile::FormatAVI;
        cutter.SetTargetFor("Z:\\any where\\holiday.avi");
        EXPECT_STREQ(cutter.m_Target.GetPath(), "C:\\Movies\\Cut-holiday.avi") << folder << ": the extension once";
    }
    GetOptions().m_MovieDir = before;
}

TEST(CutterModel, MpegOutputSizeFollowsTheProfile) {
    // The TV standard decides the height, 576 lines for PAL and 480 for NTSC, while SVCD and DVD
    // share the width of 704.
    struct {
        int32_t format, standard;
        int width, height;
    } cases[] = {
        {tlxCompressProfile::FormatVCD, tlxCompressProfile::TvPal, 352, 288},
        {tlxCompressProfile::FormatSVCD, tlxCompressProfile::TvPal, 704, 576},
        {tlxCompressProfile::FormatSVCD, tlxCompressProfile::TvNtsc, 704, 480},
        {tlxCompressProfile::FormatDVD, tlxCompressProfile::TvPal, 704, 576},
    };
    for (const auto& c : cases) {
        tlxTimeline cutter(TestDetector(), TestConversion());
        cutter.m_Profile.VideoFormat = c.format;
        cutter.m_Profile.TVStandard = c.standard;
        EXPECT_EQ(cutter.MpegOutputSize().cx, c.width) << c.format;
        EXPECT_EQ(cutter.MpegOutputSize().cy, c.height) << c.format;
    }
}

void Fill(tlxTimeline& cutter) {
    // The reset comes first because it would overwrite the settings below. Many of these differ
    // from what it leaves, so a field lost in the project file shows after reopening. The height
    // is left alone and stays 288.
    cutter.ResetTimelineSettings();
    cutter.m_szImg[0] = 720;
    cutter.m_dFrameRate = 29.97;
    cutter.m_bMaxFps = 1;
    cutter.m_bSmartCompress = 1;
    cutter.m_Target = "Z:\\out folder\\my.cut.mpg";
    cutter.m_Profile.VideoFormat = tlxCompressProfile::FormatDVD;
    cutter.m_Profile.TVStandard = tlxCompressProfile::TvNtsc;
    for (int i = 0; i < 2; ++i) {
        tlxClip& clip = cutter.GetClips().NewAssoc()->value;
        clip.m_File = i ? "Z:\\media\\b.avi" : "Z:\\media\\a.mpg";
        // The clips run from 0 to 5 s and from 1 to 6 s, and their widths are 352 and 353, so
        // swapped or mixed-up clips are noticed.
        clip.InPoint() = i * kSecond;
        clip.OutPoint() = (i + 5) * kSecond;
        clip.m_szImage[0] = 352 + i;
        clip.m_szImage[1] = 288;
        clip.m_dFrameRate = 25;
        clip.m_nSourceIndex = 1;
    }
}

TEST(CutterModel, ProjectIsSavedAndOpenedAgain) {
    // The space and the extra dots in folder and file name check that the path is used as given.
    const std::string folder = ScratchFolder("cutter project.v1");
    const std::string path = folder + "\\my.project.txep";
    tlxTimeline saved(TestDetector(), TestConversion());
    Fill(saved);
    ASSERT_TRUE(saved.SaveProject(path.c_str()));
    const Bytes written = FileBytes(path);
    // Guards the next line, which reads the first five bytes and would run past the end of a
    // shorter file.
    ASSERT_GT(written.size(), 5u);
    EXPECT_EQ(std::string(written.begin(), written.begin() + 5), "TXEP\n");

    tlxTimeline opened(TestDetector(), TestConversion());
    ASSERT_TRUE(opened.OpenProject(path.c_str()));
    EXPECT_STREQ(opened.m_strName, "Timeline");
    EXPECT_EQ(opened.m_szImg[0], 720);
    EXPECT_EQ(opened.m_szImg[1], 288);
    EXPECT_EQ(opened.m_bAutoSize, 1);
    // Compared exactly on purpose: the rate must come back from the file without any rounding.
    EXPECT_EQ(opened.m_dFrameRate, 29.97);
    EXPECT_EQ(opened.m_bMaxFps, 1);
    EXPECT_EQ(opened.m_bSmartCompress, 1);
    EXPECT_STREQ(opened.m_Target.GetPath(), "Z:\\out folder\\my.cut.mpg");
    EXPECT_EQ(opened.m_Profile.VideoFormat, tlxCompressProfile::FormatDVD);
    EXPECT_EQ(opened.m_Profile.TVStandard, tlxCompressProfile::TvNtsc);
    ASSERT_EQ(opened.GetClips().GetCount(), 2);
    EXPECT_EQ(Texts(opened, 0), Texts(saved, 0));
    EXPECT_EQ(Texts(opened, 2), Texts(saved, 2));
    EXPECT_EQ(opened.GetClips().GetAt(1).m_szImage[0], 353);
    EXPECT_EQ(opened.GetClips().GetAt(1).m_dFrameRate, 25);
}

TEST(CutterModel, DamagedProjectsAreRefusedAndChangeNothing) {
    const std::string folder = ScratchFolder("cutter damaged");
    tlxTimeline good(TestDetector(), TestConversion());
    Fill(good);
    const std::string goodPath = folder + "\\good.txep";
    ASSERT_TRUE(good.SaveProject(goodPath.c_str()));
    const Bytes bytes = FileBytes(goodPath);

    tlxTimeline backwards(TestDetector(), TestConversion()); // a clip whose out point lies before its in point
    Fill(backwards);
    // Fill set this clip to 1 to 6 s, so it now has a length of -1 s. SaveProject still writes it;
    // the refusal is expected from OpenProject.
    backwards.GetClips().GetAt(1).OutPoint() = 0;
    const std::string backwardsPath = folder + "\\backwards.txep";
    ASSERT_TRUE(backwards.SaveProject(backwardsPath.c_str()));

    tlxTimeline endless(TestDetector(), TestConversion()); // two clips longer together than any timeline
    Fill(endless);
    for (int i = 0; i < 2; ++i) {
        endless.GetClips().GetAt(i).InPoint() = 0;
        // Each clip is valid alone, since its end lies 15 below the largest 64-bit value. Laid one
        // after the other, the second would end beyond that limit.
        endless.GetClips().GetAt(i).OutPoint() = 0x7FFFFFFFFFFFFFF0LL;
    }
    const std::string endlessPath = folder + "\\endless.txep";
    ASSERT_TRUE(endless.SaveProject(endlessPath.c_str()));

    Bytes otherHeader = bytes;
    // Turns "TXEP" into "TXEL" and leaves length and contents as they were, so the header alone
    // must cause the refusal.
    otherHeader[3] = 'L';
    struct {
        const char* name;
        Bytes content;
    } cases[] = {
        {"other header", otherHeader},
        {"cut short", Bytes(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2))},
        {"header only", Bytes(bytes.begin(), bytes.begin() + 5)},
        {"clip out before in", FileBytes(backwardsPath)},
        {"clips overflow the timeline", FileBytes(endlessPath)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "\\damaged.txep";
        testsupport::writeBytes(LinuxPath(path), c.content);
        tlxTimeline cutter(TestDetector(), TestConversion());
        // The timeline gets its own name, target and clip first, so that anything taken over from
        // a damaged file before the refusal would be seen.
        cutter.m_strName = "mine";
        cutter.m_Target = "Z:\\kept.mpg";
        cutter.GetClips().NewAssoc()->value.m_File = "Z:\\kept.avi";
        EXPECT_FALSE(cutter.OpenProject(path.c_str()));
        EXPECT_STREQ(cutter.m_strName, "mine");
        EXPECT_STREQ(cutter.m_Target.GetPath(), "Z:\\kept.mpg");
        // Must hold before GetAt(0) below; it also catches clips that were added or cleared by the
        // failed opening.
        ASSERT_EQ(cutter.GetClips().GetCount(), 1);
        EXPECT_STREQ(cutter.GetClips().GetAt(0).m_File.GetPath(), "Z:\\kept.avi");
    }
    // A file that does not exist is reported by the same false result as a damaged one.
    tlxTimeline cutter(TestDetector(), TestConversion());
    EXPECT_FALSE(cutter.OpenProject((folder + "\\missing.txep").c_str()));
}

} // namespace
