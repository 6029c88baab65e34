// The conversion track on files FFmpeg makes: what the probe finds for each kind of source and how
// it refuses the ones it cannot read, the estimate per format, the destination path, both stored
// forms, the destination controls and the stream-mode marks it draws.
#include "ModuleTestSupport.h"

#include "convert/tlxConvertTrack.h"
#include "foundation/xArchive.h"
#include "media/GuidNames.h"

#include "platform/dshow/filters/FilterUuids.h"
#include "platform/gdi/Gdi.h"
#include "resources/UiLanguage.h"

#include <cmath>
#include <fstream>
#include <functional>

using namespace convmodtest;

namespace {

// Fixture for single tracks: each test gets a new module and builds tracks on it directly, without
// running a batch. A track works against the module it was given, so format and folders are set on
// the module's profile and options before the track is asked.
class ConvertTrack : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        module = std::make_unique<tlxConvertModule>(Program());
    }
    // The module is released before the base fixture tears down, in the reverse order of SetUp.
    // Tracks are locals of the test bodies and are already gone by then.
    void TearDown() override {
        module.reset();
        ModuleTest::TearDown();
    }
    // Returns a reference, so a format set here is the one the module's tracks see.
    tlxCompressProfile& Profile() { return module->Profile(); }
    std::unique_ptr<tlxConvertModule> module;
};

// Returns what follows the last backslash. Without one, npos + 1 wraps to 0 and the whole text
// comes back.
std::string NameOf(const std::string& path) {
    return path.substr(path.find_last_of('\\') + 1);
}

TEST_F(ConvertTrack, ProbesEachKindOfSource) {
    struct Case {
        std::string file;
        bool video, audio;
        int32_t width, height;
        int streamType; // GetStreamType(-1)
    } cases[] = {
        {Mpeg2File(), true, true, 720, 576, 3},
        {AviFile(), true, true, 352, 288, 3},
        {VideoOnlyFile(), true, false, 352, 288, 0},
        {ToneFile(), false, true, 0, 0, 0},
    };
    // Set before probing, because the estimate depends on the format: the last check of the loop
    // wants more than 0 bytes, while AVI is estimated at 0.
    Profile().VideoFormat = tlxCompressProfile::FormatDVD;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Marks where this case's log lines begin, so the search for bitrate lines further down
        // does not meet those of the earlier files.
        const int before = log->GetCount();
        tlxConvertTrack track(*module);
        ASSERT_TRUE(track.SetSource(c.file.c_str(), nullptr, true));
        EXPECT_EQ(track.video.HasType(), c.video);
        EXPECT_EQ(track.audio.HasType(), c.audio);
        EXPECT_EQ(track.width, c.width);
        EXPECT_EQ(track.height, c.height);
        EXPECT_EQ(track.GetStreamType(-1), c.streamType);
        // About two seconds, whatever the stream tells.
        EXPECT_NEAR(double(track.length) / 1e7, 2.0, 0.2);
        // The expected name is cut at the first dot, so "clip.mpg" would give "clip". This matches
        // the track only while the sample names hold a single dot.
        EXPECT_EQ(std::string(track.destName), NameOf(c.file).substr(0, NameOf(c.file).find('.')));
        if (c.video) {
            EXPECT_EQ(std::string(track.video.file.GetPath()), c.file);
            // The audio of the file itself: no file of its own.
            EXPECT_TRUE(track.audio.file.IsEmpty());
            EXPECT_EQ(std::string(track.GetDisplayText(0)), NameOf(c.file));
            EXPECT_NEAR(track.video.fps, 25.0, 0.01);
            EXPECT_GT(track.video.bitrate_avg, 0);
            // A picture grabbed at the thumbnail time, and its list copy.
            ASSERT_NE(track.thumbnail->Bits(), nullptr);
            EXPECT_LE(track.thumbnail->Header().biWidth, 360);
            ASSERT_NE(track.smallThumbnail->Bits(), nullptr);
            EXPECT_LE(track.smallThumbnail->Header().biWidth, 50);
        } else {
            EXPECT_EQ(std::string(track.audio.file.GetPath()), c.file);
            // A sound-only source must leave the video type blank rather than half filled, and
            // must log no video bitrate.
            EXPECT_EQ(track.video.type.majortype, GUID_NULL);
            int videoLines = 0;
            for (int i = before; i < log->GetCount(); ++i)
                videoLines += std::string(log->GetAt(i).text).find("Video Bitrate") != std::string::npos;
            EXPECT_EQ(videoLines, 0);
        }
        // Streams to encode for a DVD: some bytes are estimated.
        EXPECT_GT(track.estimatedSize, 0);
    }
}

TEST_F(ConvertTrack, RefusesSourcesItCannotReadWithTheirMessage) {
    const std::string dir = ScratchFolder("refused sources");
    // Writes a file and returns its Windows path for the case table. The stream is a temporary
    // that closes at the end of its statement, so the content is on disk before a track probes it.
    auto write = [&](const std::string& name, const std::string& content) {
        std::ofstream(LinuxPath(dir + "\\" + name), std::ios::binary) << content;
        return dir + "\\" + name;
    };
    // The same junk goes into old.MOV and other.xyz, yet different messages are expected, so the
    // name's extension must decide between them.
    std::string junk(4096, 'x');
    struct Case {
        std::string path;
        const char* message;
    } cases[] = {
        {write("empty.mpg", ""), "empty.mpg cannot be read."},
        {dir + "\\missing.mpg", "missing.mpg cannot be read."},
        {write("old.MOV", junk), "Only Quicktime Files compatible to version 3.0 are supported."},
        {write("other.xyz", junk), "other.xyz is not a media file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The log keeps growing, so the message is counted before and after. Exactly one more is
        // expected: a silent refusal fails the test, and so does a message logged twice.
        const int before = Logged(c.message, xLogger::LevelError);
        tlxConvertTrack track(*module);
        EXPECT_FALSE(track.SetSource(c.path.c_str(), nullptr, true));
        EXPECT_EQ(Logged(c.message, xLogger::LevelError), before + 1);
    }
    // A separate audio file that cannot be read refuses the track too.
    tlxConvertTrack track(*module);
    EXPECT_FALSE(track.SetSource(Mpeg2File().c_str(), (dir + "\\missing.mp2").c_str(), false));
    // The German program says the cause alone, in German.
    ApplyUiLanguage(UiLanguage::German);
    {
        tlxConvertTrack german(*module);
        EXPECT_FALSE(german.SetSource(cases[3].path.c_str(), nullptr, true));
    }
    // The language holds for the whole program, so English is restored before the check; otherwise
    // a failure report or a later test would run in German. The log line was written while German
    // was active and is compared as stored.
    ApplyUiLanguage(UiLanguage::English);
    EXPECT_EQ(std::string(log->GetAt(log->GetCount() - 1).text), "other.xyz ist keine Mediendatei.");
}

TEST_F(ConvertTrack, EstimatesWhatTheProfileWillWrite) {
    struct Case {
        int32_t format;
        int64_t seconds;
        // For 90 minutes the video takes 5400 x 4,500,000 / 8 = 3,037,500,000 bytes and the audio
        // 5400 x 384,000 / 8 = 259,200,000. The sum of 3,296,700,000 is above INT32_MAX, so the
        // estimate needs 64 bits.
        int64_t size;
        // What UpdateData returns. A size of 0 is not a failure by itself: AVI answers true with 0
        // bytes, while a track without length answers false.
        bool answer;
    } cases[] = {
        // 90 minutes at the DVD's 4,500,000 bit/s video and 384,000 bit/s audio.
        {tlxCompressProfile::FormatDVD, 5400, 259200000LL + 3037500000LL, true},
        {tlxCompressProfile::FormatAVI, 5400, 0, true},
        {tlxCompressProfile::FormatDVD, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Profile().VideoFormat = c.format;
        Profile().dvdProfile.bitrate = 4500000;
        tlxConvertTrack track(*module);
        // Lengths count units of 100 ns, so 5400 s become 54,000,000,000. seconds is 64 bits wide,
        // which keeps the product from overflowing.
        track.length = c.seconds * 10000000;
        // No source was set, so the estimate has only the length and the profile to go by.
        EXPECT_EQ(track.UpdateData(0) != FALSE, c.answer);
        EXPECT_EQ(track.estimatedSize, c.size);
    }
}

TEST_F(ConvertTrack, DestinationFollowsTheDefaultFolderOrItsOwn) {
    struct Case {
        const char* movieDir;
        int32_t format;
        bool useDefault;
        const char* own;
        const char* path;
    } cases[] = {
        {"D:\\Movies", tlxCompressProfile::FormatSVCD, true, "", "D:\\Movies\\SVCD\\holiday.mpg"},
        {"D:\\Movies\\", tlxCompressProfile::FormatDVD, true, "", "D:\\Movies\\DVD\\holiday.mpg"},
        {"D:\\Movies", tlxCompressProfile::FormatAVI, true, "", "D:\\Movies\\AVI\\holiday.avi"},
        {"D:\\Movies", tlxCompressProfile::FormatVCD, false, "E:\\Out", "E:\\Out\\holiday.mpg"},
        {"D:\\Movies", tlxCompressProfile::FormatVCD, false, "E:\\Out\\", "E:\\Out\\holiday.mpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The movie folder comes with and without a closing backslash, and both must give exactly
        // one separator. The default folder gains a subfolder per format; a track's own folder is
        // used as it is, so VCD output lands in E:\Out and not in E:\Out\VCD.
        options.movieFolder = c.movieDir;
        Profile().VideoFormat = c.format;
        tlxConvertTrack track(*module);
        track.destName = "holiday";
        track.useDefaultFolder = c.useDefault;
        track.destFolder = c.own;
        EXPECT_EQ(std::string(track.GetDestPath()), c.path);
        EXPECT_EQ(std::string(track.GetFile(0)), c.path);
        // Index 0 is the destination file; index 1 must give an empty path.
        EXPECT_EQ(std::string(track.GetFile(1)), "");
    }
    // A format without a folder of its own writes into the movie folder.
    Profile().VideoFormat = 4711;
    // This still uses the movie folder of the last case, "D:\Movies", so changing the final row of
    // the table changes the result expected here.
    tlxConvertTrack other(*module);
    EXPECT_EQ(std::string(other.GetDestFolder()), "D:\\Movies\\");
    // The folder is made with its parents.
    options.movieFolder = (folder + "\\deep\\er").c_str();
    Profile().VideoFormat = tlxCompressProfile::FormatDVD;
    tlxConvertTrack track(*module);
    track.destName = "x";
    // Neither "deep", "er" nor "DVD" exists yet, so one call has to create three levels.
    ASSERT_TRUE(track.EnsureDestFolder());
    EXPECT_TRUE(std::filesystem::is_directory(LinuxPath(folder + "\\deep\\er\\DVD")));
}

// Both stored forms keep what they carry; what they do not carry is worked out again.
TEST_F(ConvertTrack, StoredFormsKeepTheProbeAndRecomputeTheRest) {
    // The copies recompute estimate and modes against this same profile, so the format must not
    // change between the probe and the checks.
    Profile().VideoFormat = tlxCompressProfile::FormatDVD;
    tlxConvertTrack probed(*module);
    ASSERT_TRUE(probed.SetSource(Mpeg2File().c_str(), nullptr, true));
    probed.title = "Holiday";
    probed.destFolder = "E:\\Out";
    probed.useDefaultFolder = false;
    probed.volumeId = 0x1234abcd;
    probed.volumeName = "CAMERA";
    probed.isOnRemovableMedia = true;
    probed.options.thumbTime = 12345;
    probed.source.displayname = "VIDEO_TS in D:\\";
    probed.start = 777; // not stored

    // Shared by both stored forms, so it may hold only what both of them keep. An ASSERT in it
    // ends the lambda alone, and the test then continues with the other form.
    auto check = [&](tlxConvertTrack& copy) {
        EXPECT_EQ(std::string(copy.title), "Holiday");
        EXPECT_EQ(std::string(copy.destName), std::string(probed.destName));
        EXPECT_EQ(std::string(copy.destFolder), "E:\\Out");
        EXPECT_FALSE(copy.useDefaultFolder);
        EXPECT_EQ(copy.video.type.subtype, probed.video.type.subtype);
        EXPECT_EQ(copy.audio.type.subtype, probed.audio.type.subtype);
        EXPECT_EQ(copy.video.bitrate, probed.video.bitrate);
        EXPECT_EQ(copy.video.bitrate_avg, probed.video.bitrate_avg);
        EXPECT_EQ(copy.video.fps, probed.video.fps);
        EXPECT_EQ(copy.width, 720);
        EXPECT_EQ(copy.height, 576);
        EXPECT_EQ(copy.length, probed.length);
        EXPECT_EQ(copy.volumeId, 0x1234abcdu);
        EXPECT_EQ(std::string(copy.volumeName), "CAMERA");
        EXPECT_TRUE(copy.isOnRemovableMedia);
        EXPECT_EQ(std::string(copy.source.displayname), "VIDEO_TS in D:\\");
        // The source track had 777 here. A copy that showed it would be carrying over the state of
        // a run.
        EXPECT_EQ(copy.start, 0);
        // Recomputed on loading: the estimate and the modes, the small picture.
        EXPECT_EQ(copy.estimatedSize, probed.estimatedSize);
        EXPECT_EQ(copy.video.mode, probed.video.mode);
        ASSERT_NE(copy.thumbnail->Bits(), nullptr);
        EXPECT_EQ(copy.thumbnail->Header().biWidth, probed.thumbnail->Header().biWidth);
        EXPECT_NE(copy.smallThumbnail->Bits(), nullptr);
    };
    tlxConvertTrack keyed(*module);
    // The first of the two forms: the copy is taken straight from the probed track.
    keyed.CopyFrom(&probed);
    check(keyed);
    // Checked for this copy alone, outside the shared check.
    EXPECT_EQ(keyed.options.thumbTime, 12345);

    // The second form goes through bytes in memory into a separate track, so only what Serialize
    // wrote can reach the copy.
    const Bytes bytes = StoreBytes([&](CArchive& ar) { probed.Serialize(ar); });
    tlxConvertTrack streamed(*module);
    LoadBytes(bytes, [&](CArchive& ar) { streamed.Serialize(ar); });
    // Has to come before check, which expects the small picture to have bits.
    streamed.MakeSmallThumbnail();
    check(streamed);
}

// Project files come from outside: a stored destination name that would put the output into another
// folder refuses the track in both stored forms; plain names load.
TEST_F(ConvertTrack, StoredDestinationNamesNamingOtherFoldersAreRefused) {
    struct Case {
        // The refused names leave the folder in different ways: climbing with "..", a forward
        // slash, a drive prefix, and ".." alone. An empty name points nowhere else and loads.
        const char* name;
        bool loads;
    } cases[] = {{"Holiday 2026", true}, {"", true},        {"..\\..\\Startup\\run", false},
                 {"sub/clip", false},    {"C:clip", false}, {"..", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tlxConvertTrack stored(*module);
        // Set directly and stored without complaint; the refusal is expected on loading, where the
        // name arrives from a file.
        stored.destName = c.name;
        stored.thumbnail = std::make_unique<xDib>(); // the stream form carries a picture
        // Four pixels of 24 bits make 12 bytes a row, already a multiple of four, so the picture
        // has 48 bytes and no padding.
        const std::vector<BYTE> grey(size_t(xDib::ImageSize(4, 4, 24)), 128);
        stored.thumbnail->Create(4, 4, 24, grey.data());
        // Tells whether a load threw. MFC exceptions are thrown as pointers, so the handler has to
        // Delete the object. An exception of another type is not caught and fails the test instead
        // of passing for a refusal.
        auto refused = [](const std::function<void()>& load) {
            try {
                load();
            } catch (CException* e) {
                e->Delete();
                return true;
            }
            return false;
        };
        // The deleter calls Close, so the archive is closed at the end of each round, even if
        // something throws on the way.
        std::unique_ptr<xArchive, void (*)(xArchive*)> keyed(xArchive::Open(nullptr), [](xArchive* a) { a->Close(); });
        keyed->SetStoring(1);
        stored.Serialize(keyed.get());
        // The same archive turns from writing to reading, so the track has to be stored before
        // this switch.
        keyed->SetStoring(0);
        tlxConvertTrack fromKeyed(*module);
        // Compared for equality, so a good name that is refused fails just like a bad name that
        // loads.
        EXPECT_EQ(refused([&] { fromKeyed.Serialize(keyed.get()); }), !c.loads) << "keyed form";

        const Bytes bytes = StoreBytes([&](CArchive& ar) { stored.Serialize(ar); });
        tlxConvertTrack fromStream(*module);
        EXPECT_EQ(refused([&] { LoadBytes(bytes, [&](CArchive& ar) { fromStream.Serialize(ar); }); }), !c.loads)
            << "stream form";
        // A refused load may have stopped halfway, so the name is compared only where loading was
        // expected to succeed.
        if (c.loads) {
            EXPECT_EQ(std::string(fromStream.destName), c.name);
        }
    }
}

// The list names each stream's codec: where the media layer knows a codec through FFmpeg alone (a
// phone's HEVC, ProRes, a webcam's raw pictures) by FFmpeg's name, never "Unknown".
TEST_F(ConvertTrack, NamesEveryCodecOfItsSources) {
    const struct {
        const char* file;
        const char* codecs;
        const char* encoder;
        const char* video;
        const char* audio;
    } cases[] = {
        {"names hevc.mp4", "-c:v libx265 -preset ultrafast -x265-params log-level=none -c:a aac", "libx265",
         "H.265 / HEVC (High Efficiency Video Coding)", "AAC"},
        {"names prores.mov", "-c:v prores_ks -profile:v 0 -c:a pcm_s24le", "prores_ks", "Apple ProRes (iCodec Pro)",
         "PCM"},
        {"names raw.avi", "-c:v rawvideo -pix_fmt yuyv422 -c:a pcm_u8", "rawvideo", "raw video", "PCM"},
        {"names vp9.webm", "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -c:a libopus", "libopus", "VP90", "Opus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // FFmpeg builds differ in their encoders. A missing one skips its case, and the others
        // still run.
        if (!HaveEncoder(c.encoder))
            continue;
        // One second of test picture and tone is enough, since only the codec names matter. The
        // case's codec options follow both inputs, where FFmpeg takes them as output options.
        const std::string file = MadeMedia(c.file, "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -f lavfi -i "
                                                   "sine=sample_rate=48000:duration=1 " +
                                                       std::string(c.codecs));
        tlxConvertTrack track(*module);
        // On failure the whole log is printed, because the track itself only returns false.
        ASSERT_TRUE(track.SetSource(file.c_str(), nullptr, false)) << LogText(*log);
        EXPECT_EQ(std::string(TrimmedSubtypeName(track.video.type.subtype)), c.video);
        EXPECT_EQ(std::string(TrimmedSubtypeName(track.audio.type.subtype)), c.audio);
    }
}

TEST_F(ConvertTrack, NamesAndRatesNeverReadPastOrDivideByZero) {
    EXPECT_EQ(std::string(TrimmedSubtypeName(MEDIASUBTYPE_MPEG2_VIDEO)), "MPEG2_VIDEO");
    // A name shorter than the prefix is kept whole.
    const GUID unknown = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    // The lookup may give null for a GUID it does not know, and a std::string must not be built
    // from null.
    const std::string raw = GetMediaGuidName(unknown) ? GetMediaGuidName(unknown) : "";
    const std::string trimmed = std::string(TrimmedSubtypeName(unknown));
    // 13 is the length of "MEDIASUBTYPE_". Cutting a shorter name at 13 would read past its end,
    // so a name of up to 13 characters must come back unchanged.
    EXPECT_TRUE(raw.size() > 13 ? trimmed == raw.substr(13) : trimmed == raw);
    struct {
        // Bytes, and 100 ns units: 10,000,000 bytes are 80,000,000 bits, and 800,000,000 units are
        // 80 s, which gives 1,000,000 bit/s. Zero and negative lengths give 0. The last row is
        // about 4.6e18 bits in one second, far above 32 bits, and must stop at INT32_MAX instead
        // of wrapping.
        int64_t size, length;
        int32_t rate;
    } rates[] = {
        {10000000, 800000000, 1000000}, // 10,000,000 bytes over 80 s
        {10000000, 0, 0},
        {10000000, -5, 0},
        {INT64_MAX / 16, 10000000, INT32_MAX},
    };
    for (const auto& r : rates)
        EXPECT_EQ(AverageBitrate(r.size, r.length), r.rate) << r.size << " " << r.length;
}

TEST_F(ConvertTrack, DestinationControls) {
    tlxConvertTrack track(*module);
    track.destName = "holiday";
    track.destFolder = "E:\\Out";
    // The default-folder switch enables the folder field and toggles.
    RecordingUI toggle = Ask(&track, 1272);
    // A new track starts with the default folder switched on, which keeps its own folder field
    // disabled even though destFolder is already filled.
    EXPECT_EQ(toggle.checked, 1);
    EXPECT_EQ(Ask(&track, 1270).enabled, 0);
    // The command flips the switch, so sending it a second time would turn the default folder on
    // again.
    track.OnCmdMsg(1272, 0, nullptr, nullptr);
    EXPECT_FALSE(track.useDefaultFolder);
    RecordingUI field = Ask(&track, 1270);
    EXPECT_EQ(field.enabled, 1);
    EXPECT_EQ(field.text, "E:\\Out");
    EXPECT_EQ(Ask(&track, 1005).text, "holiday");
    // OK waits for a separate audio file that exists.
    EXPECT_EQ(Ask(&track, 1).enabled, 1);
    track.audio.file = (folder + "\\nowhere.mp2").c_str();
    // The missing file blocks OK, but its path stays in the field so that the user can see and
    // correct it. An empty path, as before, does not block.
    EXPECT_EQ(Ask(&track, 1).enabled, 0);
    EXPECT_EQ(Ask(&track, 2314).text, folder + "\\nowhere.mp2");
    track.audio.file = ToneFile().c_str();
    EXPECT_EQ(Ask(&track, 1).enabled, 1);
}

// The small squares over the stream icons show each stream's mode.
TEST_F(ConvertTrack, DrawsTheStreamModes) {
    struct Case {
        int video, audio;
        COLORREF top, bottom;
    } cases[] = {
        {1, 2, RGB(255, 0, 0), RGB(0, 255, 0)},
        {4, 7, RGB(255, 255, 0), RGB(255, 255, 255)},
    };
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 300;
    // A positive height makes the bitmap bottom-up in memory. GetPixel still counts y from the
    // top, so the positions below need no flipping.
    info.bmiHeader.biHeight = 44;
    info.bmiHeader.biPlanes = 1;
    // With 32 bits a pixel GetPixel returns the exact colour drawn, so the checks can compare for
    // equality.
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(dc, bitmap);
    // Both cases draw into the same bitmap, so the second also shows that the squares replace the
    // colours of the first.
    for (const Case& c : cases) {
        tlxConvertTrack track(*module);
        track.video.mode = c.video;
        track.audio.mode = c.audio;
        xDrawRequest request;
        request.hdc = dc;
        // The whole bitmap is the row, 44 high, which puts the middle at 22, the line the sampled
        // positions count from.
        request.rect = {0, 0, 300, 44};
        request.column = 0;
        ASSERT_TRUE(track.Draw(&request));
        // Squares at 3 + 50 from the left: above the middle (22) for the video, below for the audio.
        EXPECT_EQ(GetPixel(dc, 55, 22 - 16 + 2), c.top) << c.video;
        // x = 55 and y = 24 lie two pixels inside the lower square, clear of its border. The upper
        // square starts 16 above the middle, so its sample is at y = 8.
        EXPECT_EQ(GetPixel(dc, 55, 22 + 2), c.bottom) << c.audio;
        EXPECT_EQ(GetPixel(dc, 53, 22 + 2), RGB(0, 0, 0)) << "the border";
    }
    // The bitmap is still selected into the DC, and GDI does not delete a selected bitmap, so the
    // DC goes first.
    DeleteDC(dc);
    DeleteObject(bitmap);
}

} // namespace
