// Playlist entries and cutter clips: texts, sizes, lengths and frame rates of files of each kind
// made by FFmpeg, agreeing with ffprobe; the clips' stored form.
#include "app/tlxClip.h"
#include "app/tlxMedia.h"
#include "foundation/xArchive.h"
#include "platform/user/Dialog.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/FfprobeDetector.h"

#include "platform/dshow/Classes.h"
#include "platform/mfc/CTime.h"
#include "platform/win32/DrivePaths.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/ShellPath.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A recipe for one file and the answers a detector must give for it. Where there is no picture,
// width, height and rate are zero, because that is what detection leaves in the clip.
struct Kind {
    const char* name;      // file name, its extension choosing the container
    const char* arguments; // ffmpeg's inputs and codec choices
    int width, height;
    double fps;
    bool audio;
};

// The inputs are generated, so the expected values follow from the arguments. The rate 30000/1001
// is 29.97003, about 0.00003 above a rounded 29.97, so the tolerance of 1e-6 used below tells the
// two apart. The first entry must stay an MPEG file, since the playlist test takes it by index.
const Kind kKinds[] = {
    {"vcd.mpg", "-f lavfi -i testsrc=size=352x288:rate=25 -f lavfi -i sine=sample_rate=44100 -target pal-vcd", 352, 288,
     25, true},
    {"dvd.mpg", "-f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 -target pal-dvd", 720, 576,
     25, true},
    {"ntsc.avi", "-f lavfi -i testsrc=size=320x240:rate=30000/1001 -f lavfi -i sine -c:v mpeg4 -c:a pcm_s16le", 320,
     240, 30000.0 / 1001, true},
    {"silent.mp4", "-f lavfi -i testsrc=size=640x360:rate=24 -c:v mpeg4", 640, 360, 24, false},
    {"tone.wav", "-f lavfi -i sine=sample_rate=22050", 0, 0, 0, true},
};

// The file of a kind, two seconds long, in Windows form.
std::string MediaFile(const Kind& kind) {
    // The command is complete except for the output path. The generated inputs have no end of
    // their own; -t 2 after them limits the output to two seconds.
    const std::string make = std::string("ffmpeg -nostdin -v error -y ") + kind.arguments + " -t 2 ";
    // The text passed here holds the bare file name, not the work folder, so it stays the same
    // from run to run and changes whenever the arguments do.
    const auto folder = testsupport::cachedMedia(make + kind.name, [&](const std::filesystem::path& work) {
        testsupport::runTool({"ffmpeg"}, make + "'" + (work / kind.name).string() + "'");
    });
    return WindowsPathFromLinux((folder / kind.name).string());
}

// The program's detector (the media layer's) and ffprobe agree on every kind.
TEST(MediaItems, ClipsTakeSizeRateAudioAndLengthOfEachKind) {
    tlx::dshow::RegisterClasses();
    FfprobeDetector ffprobe;
    MediaDetDetector program;
    // The casts give both pointers one type, which a braced list in a range-for needs.
    for (iMediaDetector* detector : {static_cast<iMediaDetector*>(&ffprobe), static_cast<iMediaDetector*>(&program)})
        for (const Kind& kind : kKinds) {
            SCOPED_TRACE(std::string(kind.name) + (detector == &program ? " (program)" : " (ffprobe)"));
            tlxClip clip;
            clip.m_File = MediaFile(kind).c_str();
            // -1 means not yet examined; detection must turn it into a definite 0 or 1.
            EXPECT_EQ(clip.m_nHasAudio, -1);
            EXPECT_TRUE(clip.DetectMedia(*detector));
            EXPECT_EQ(clip.m_szImage[0], kind.width);
            EXPECT_EQ(clip.m_szImage[1], kind.height);
            EXPECT_NEAR(clip.m_dFrameRate, kind.fps, 1e-6);
            EXPECT_EQ(clip.m_nHasAudio, kind.audio ? 1 : 0);
            // Lengths count units of 100 ns, so 20000000 is 2 s. The tenth of a second allows for
            // streams that end on whole encoded frames.
            EXPECT_NEAR(static_cast<double>(clip.m_llMediaLength) / 1e7, 2.0, 0.1);
            // The size the cutter reads for its largest-clip search is the detected one.
            PropertyValue size;
            // ASSERT, because the value pointer is read below and has no meaning if the property
            // was refused.
            ASSERT_TRUE(clip.GetProperty(&size, 99));
            EXPECT_EQ(size.type, PropertyValue::WidthHeight);
            EXPECT_EQ(static_cast<int32_t*>(size.value)[0], kind.width);
        }
}

// DetectMedia returns true for these files as well, so its result does not tell whether media was
// found; the zeroed fields do.
TEST(MediaItems, UnreadableFilesGiveNothing) {
    tlx::dshow::RegisterClasses();
    FfprobeDetector ffprobe;
    MediaDetDetector program;
    ScratchHome home("clips_unreadable");
    const std::string junk = home.folder() + "\\junk.mpg";
    // The folder exists in the "missing" cases too, so there only the file itself is absent.
    std::filesystem::create_directories(LinuxPath(home.folder()));
    testsupport::writeBytes(LinuxPath(junk), {'n', 'o', 't', ' ', 'm', 'e', 'd', 'i', 'a'});
    struct {
        const char* what;
        std::string path;
        iMediaDetector* detector;
    } cases[] = {
        {"not media", junk, &ffprobe},           {"missing", home.folder() + "\\gone.avi", &ffprobe},
        {"not media (program)", junk, &program}, {"missing (program)", home.folder() + "\\gone.avi", &program},
        {"no name (program)", "", &program},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        tlxClip clip;
        clip.m_File = c.path.c_str();
        // Stale values are planted first, so the zeros expected below must have been written by
        // the detection and cannot be left over from construction.
        clip.m_szImage[0] = 5;
        clip.m_dFrameRate = 9;
        EXPECT_TRUE(clip.DetectMedia(*c.detector));
        EXPECT_EQ(clip.m_szImage[0], 0);
        EXPECT_EQ(clip.m_szImage[1], 0);
        EXPECT_EQ(clip.m_dFrameRate, 0);
        EXPECT_EQ(clip.m_nHasAudio, 0);
        EXPECT_EQ(clip.m_llMediaLength, 0);
    }
}

TEST(MediaItems, ClipTexts) {
    tlxClip clip;
    clip.m_File = "C:\\Videos\\holiday.avi";
    clip.m_nSourceIndex = 2;
    clip.InPoint() = 100000000;      // 10 s
    // 3725 s is 1 hour (3600), 2 minutes (120) and 5 seconds, hence 01:02:05.
    clip.OutPoint() = 37255000000LL; // 3725.5 s: the fraction is dropped
    EXPECT_STREQ(clip.GetDisplayText(0), "holiday.avi #2");
    EXPECT_STREQ(clip.GetDisplayText(1), "00:00:10");
    EXPECT_STREQ(clip.GetDisplayText(2), "01:02:05");
    // Column 7 has no text of its own, so this check depends on the call just before it.
    EXPECT_STREQ(clip.GetDisplayText(7), "01:02:05"); // the text last produced
    // Hours do not wrap into days. The LL matters: the product is 3240000000000, far beyond 32
    // bits.
    EXPECT_STREQ(FormatMediaTime(90LL * 3600 * 10000000), "90:00:00");
}

TEST(MediaItems, ClipStoredForm) {
    tlxClip clip;
    clip.m_File = "C:\\Videos\\holiday.avi";
    clip.m_nSourceIndex = 3;
    // Both times need more than 32 bits and differ in every byte, so a cut or swapped value would
    // show. Their lowest bytes, 05 and 0E, are what the byte checks below look for at offsets 0
    // and 8: in point first, then out point.
    clip.InPoint() = 0x0102030405LL;
    clip.OutPoint() = 0x0A0B0C0D0ELL;
    clip.m_szImage[0] = 720;
    clip.m_szImage[1] = 576;
    clip.m_dFrameRate = 29.97;
    clip.m_nHasAudio = 1;

    std::unique_ptr<xArchive> archive(xArchive::Open(nullptr));
    // The flag gives Serialize its direction: 1 writes the fields, 0 further down reads them back.
    archive->SetStoring(1);
    clip.Serialize(archive.get());
    // Explicit little-endian fields of the documented widths.
    const BYTE size[8] = {0xD0, 0x02, 0, 0, 0x40, 0x02, 0, 0};
    // With no buffer, GetData answers the size of the entry. 720 is 0x02D0 and is stored as D0 02;
    // 576 is 0x0240 and is stored as 40 02.
    ASSERT_EQ(archive->GetData("ImageSize", nullptr, 0), 8);
    EXPECT_EQ(std::memcmp(archive->GetDataPtr("ImageSize"), size, 8), 0);
    ASSERT_EQ(archive->GetData("MediaTimes", nullptr, 0), 16);
    EXPECT_EQ(archive->GetDataPtr("MediaTimes")[0], 0x05);
    EXPECT_EQ(archive->GetDataPtr("MediaTimes")[8], 0x0E);
    EXPECT_EQ(archive->GetData("FPS", nullptr, 0), 8);
    EXPECT_EQ(archive->GetData("SourceIndex", nullptr, 0), 4);

    tlxClip copy;
    // The copy receives the fields of the stored form only, so the audio flag stays at -1 although
    // the source clip has 1.
    copy.CopyFrom(&clip);
    EXPECT_STREQ(copy.m_File.GetPath(), "C:\\Videos\\holiday.avi");
    EXPECT_EQ(copy.m_nSourceIndex, 3);
    EXPECT_EQ(copy.InPoint(), clip.InPoint());
    EXPECT_EQ(copy.OutPoint(), clip.OutPoint());
    EXPECT_EQ(copy.m_szImage[0], 720);
    EXPECT_EQ(copy.m_szImage[1], 576);
    EXPECT_EQ(copy.m_dFrameRate, 29.97);
    EXPECT_EQ(copy.m_nHasAudio, -1); // not stored

    // An entry of the wrong size is not taken: the fields keep what they held.
    archive->SetData("ImageSize", size, 6);
    // Eight bytes would be enough for the in point alone, yet the entry is refused as a whole
    // because 16 are expected.
    archive->SetData("MediaTimes", size, 8);
    archive->SetStoring(0);
    tlxClip damaged;
    damaged.Serialize(archive.get());
    EXPECT_EQ(damaged.m_szImage[0], 0);
    EXPECT_EQ(damaged.OutPoint(), 0);
    // SourceIndex was left intact, and it still loads: a bad entry does not stop the others from
    // being read.
    EXPECT_EQ(damaged.m_nSourceIndex, 3);
}

TEST(MediaItems, PlaylistEntryTextsFollowTheFile) {
    ScratchHome home("media_texts");
    std::filesystem::create_directories(LinuxPath(home.folder()));
    // The test works on a copy because it overwrites and deletes the file, while the cached
    // original is shared with the other tests.
    const std::string source = MediaFile(kKinds[0]);
    const std::string path = home.folder() + "\\holiday.mpg";
    std::filesystem::copy_file(LinuxPath(source), LinuxPath(path));

    tlxMedia media;
    media.SetFile(path.c_str());
    EXPECT_STREQ(media.GetDisplayText(0), "holiday.mpg");
    EXPECT_STREQ(media.GetDisplayText(1), "MPG File");
    // The size agrees with what ffprobe counts for the file.
    auto probe = ProbeFlat(LinuxPath(path));
    char size[32];
    // The expected text is built from the byte count ffprobe reports, so it holds whatever size
    // the encoder produces.
    EXPECT_STREQ(media.GetDisplayText(2), StrFormatByteSize(std::atoll(probe["format.size"].c_str()), size, 32));
    WIN32_FIND_DATA found;
    HANDLE search = FindFirstFile(path.c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    EXPECT_STREQ(media.GetDisplayText(3), CTime(found.ftLastWriteTime).Format("%c"));
    EXPECT_STREQ(media.GetDisplayText(4), "");

    // Stored as its file only; loading asks the disk again.
    std::unique_ptr<xArchive> archive(xArchive::Open(nullptr));
    archive->SetStoring(1);
    media.Serialize(archive.get());
    // The file is replaced after storing and before loading. The 2.00 KB expected below (2048 /
    // 1024) can therefore come only from a fresh look at the disk.
    testsupport::writeBytes(LinuxPath(path), std::vector<uint8_t>(2048, 0));
    archive->SetStoring(0);
    tlxMedia loaded;
    loaded.Serialize(archive.get());
    EXPECT_STREQ(loaded.GetDisplayText(0), "holiday.mpg");
    EXPECT_STREQ(loaded.GetDisplayText(2), "2.00 KB");
    EXPECT_EQ(loaded.GetImageIndex(0), loaded.GetImageIndex(3));

    // A file that has gone keeps its texts; its type still comes from its name.
    std::filesystem::remove(LinuxPath(path));
    // Update reports success even though the file is gone.
    EXPECT_TRUE(loaded.Update());
    EXPECT_STREQ(loaded.GetDisplayText(2), "2.00 KB");
    EXPECT_STREQ(loaded.GetDisplayText(1), "MPG File");
}

TEST(MediaItems, ActivationPlaysTheFile) {
    // Static, because the handler is a lambda without captures and could not reach a local
    // variable.
    static std::string played;
    tlxMedia media;
    media.m_File = "C:\\Videos\\holiday.avi";
    media.Activate(0); // no player yet: nothing happens
    tlxMedia::SetPlayHandler([](LPCSTR path) { played = path; });
    media.Activate(0);
    // The handler is shared by all entries, so it is taken out again to keep it from reaching
    // later tests.
    tlxMedia::SetPlayHandler(nullptr);
    EXPECT_EQ(played, "C:\\Videos\\holiday.avi");
}

} // namespace
