// The conversion page of the main window with the program's skin and the real conversion module:
// files dropped on its list and chosen in the open dialog become tracks with their thumbnails drawn,
// a DVD title is added and a file is converted in a batch from the page's buttons (a click on Convert
// while it multiplexes is dropped), and the page is rendered to PNG at each stage.
#include "tests/app/convert/ClickWhileMuxing.h"
#include "tests/app/convert/PageScript.h"
#include "tests/app/AppShellSupport.h"

#include "DvdTestSupport.h"

#include "app/AppLog.h"
#include "app/tlxMainDlg.h"
#include "media/GuidNames.h"
#include "convert/tlxConvertModule.h"
#include "tests/convert/ConvertTestSupport.h"
#include "tests/convert/SourceRecipe.h"
#include "skin/tlxZoneWnd.h"
#include "tests/platform/comctl/DialogScript.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestMedia.h"

#include "platform/comctl/CommCtrl.h"
#include "platform/user/Display.h"
#include "platform/user/Render.h"

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>

#include <gtest/gtest.h>

namespace {

constexpr int kStatusZone = 200; // the status line of the page's control bar

using namespace convmodtest;

void Render(HWND window, const std::string& name) {
    RedrawWindow(window, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    const std::string path = std::string(TLX_TEST_BINARY_DIR) + "/" + name;
    EXPECT_TRUE(tlx::user::RenderWindowToPng(window, path.c_str())) << path;
}

// The colours in a rectangle of a window's picture.
size_t Colours(HWND window, RECT r) {
    RedrawWindow(window, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    std::set<COLORREF> seen;
    HDC dc = GetDC(window);
    for (int y = r.top; y < r.bottom; y += 2)
        for (int x = r.left; x < r.right; x += 2)
            seen.insert(GetPixel(dc, x, y));
    ReleaseDC(window, dc);
    return seen.size();
}

// Every path the log shows is in Linux form: no "Z:\..." of the system's own form.
void ExpectLinuxPathsInTheLog(tlxApp& app) {
    const std::regex windowsPath("[A-Za-z]:\\\\");
    for (int i = 0; i < app.GetCount(); ++i)
        for (int column : {0, 1})
            EXPECT_FALSE(std::regex_search(std::string(app.GetItemText(i, column)), windowsPath))
                << app.GetItemText(i, column);
}

// While a conversion runs the page shows the times of the track and the batch, the track's name and
// what it is doing.
void ExpectConverting(HWND page, const char* name, const char* when) {
    tlxZoneWnd* progress = FindZoneWnd(::GetDlgItem(page, 1284));
    tlxZoneWnd* control = FindZoneWnd(::GetDlgItem(page, 1201));
    ASSERT_TRUE(progress && control);
    const std::regex time("00:00:[0-9]{2}");
    for (int zone : {196, 164}) {
        ASSERT_TRUE(progress->FindItem(zone)) << zone;
        EXPECT_TRUE(std::regex_match(std::string(progress->FindItem(zone)->text), time))
            << when << ", zone " << zone << ": " << progress->FindItem(zone)->text;
    }
    EXPECT_EQ(std::string(progress->FindItem(214)->text), name) << when;
    ASSERT_TRUE(control->FindItem(kStatusZone)) << when;
    EXPECT_EQ(std::string(control->FindItem(kStatusZone)->text), "Running conversion") << when;
}

TEST(ConversionPage, FilesDroppedAndChosenThumbnailsAndMovingProgress) {
    ScratchRun run("conversion_page");
    ASSERT_NO_FATAL_FAILURE(PrepareProgramRun());
    const std::string mpeg = MadeMedia("page clip.mpg", "-f lavfi -i testsrc=size=720x576:rate=25:duration=6 -f lavfi "
                                                        "-i sine=duration=6 -c:v mpeg2video -c:a mp2 -f vob");
    const std::string avi =
        MadeMedia("page clip.avi", "-f lavfi -i testsrc2=size=352x288:rate=25:duration=2 -f lavfi "
                                   "-i sine=duration=2 -c:v mjpeg -pix_fmt yuvj420p -c:a pcm_s16le");
    const auto volume = dvdtest::referenceSet(dvdtest::Reference::Pal);

    tlxApp app;
    tlxConvertModule* module = StartConversionProgram(app, run);
    ASSERT_NE(module, nullptr);
    ChooseFirstTitleOf(*module, volume);
    AnswerEveryQuestionYes(*module);

    HWND page = nullptr, list = nullptr;
    PageScript script({
        {nullptr,
         [&](HWND w) {
             page = ::GetDlgItem(w, ID_MODE_CONVERT);
             list = ::GetDlgItem(page, kTrackList);
             ASSERT_TRUE(list);
             EXPECT_EQ(module->OwnerWindow(), page);
             DropOnTrackList(page, mpeg);
         }},
        {[&] { return module->Tracks().GetCount() == 1; }, [&](HWND) { AddThroughOpenDialog(page, avi); }},
        {[&] { return module->Tracks().GetCount() == 2; },
         [&](HWND w) {
             EXPECT_EQ(std::string(module->Tracks().GetKeyAt(0).GetPath()), mpeg);
             EXPECT_EQ(std::string(module->Tracks().GetKeyAt(1).GetPath()), avi);
             // Each row's thumbnail cell shows a picture, not a plain background.
             RECT first{};
             first.left = LVIR_BOUNDS;
             SendMessage(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
             EXPECT_GT(Colours(list, RECT{first.left + 2, first.top + 2, first.left + 50, first.top + 42}), 8u);
             Render(w, "conversion_page_tracks.png");
             SendMessage(page, WM_COMMAND, kAddDvdTitle, 0);
         }},
        {[&] { return module->Tracks().GetCount() == 3; },
         [&](HWND w) {
             Render(w, "conversion_page_title.png");
             // Only the MPEG-2 file is converted, to VCD: the others leave the list.
             for (int i : {1, 2})
                 module->Tracks().Select(i, true, 0);
             SendMessage(page, WM_COMMAND, kRemoveTracks, 0);
             ASSERT_EQ(module->Tracks().GetCount(), 1);
             ConvertTo(page, kVcd);
             EXPECT_TRUE(module->Running());
         }},
        {[&] { return !module->Running(); },
         [&](HWND w) {
             Render(w, "conversion_page_done.png");
             EXPECT_EQ(module->Results().size(), 1u) << LogLines(app);
             SendMessage(w, WM_CLOSE, 0, 0);
         }},
    });
    EXPECT_TRUE(app.RunMainWindow());
    EXPECT_EQ(script.done, 5);
    ExpectLinuxPathsInTheLog(app);
    app.ExitInstance();
}

// An MP4 of MPEG-4 Part 2 video (Simple Profile) with AAC-LC sound, chosen in the open dialog,
// converted to DVD with the action "image": the converted file holds the picture and the sound,
// and the image holds it as a title of the clip's length.
TEST(ConversionPage, Mp4WithMpeg4VideoAndAacBecomesADvdImage) {
    ScratchRun run("conversion_page_mp4");
    ASSERT_NO_FATAL_FAILURE(PrepareProgramRun());
    const std::string mp4 = MadeMedia("page clip.mp4", "-f lavfi -i testsrc=size=480x360:rate=20 -f lavfi -i "
                                                       "sine=frequency=300:sample_rate=32000 -t 3 -c:v mpeg4 "
                                                       "-profile:v 0 -c:a aac -profile:a aac_low");
    const std::string probe =
        Capture("ffprobe -v error -show_entries stream=codec_tag_string,profile -of csv=p=0 '" + LinuxPath(mp4) + "'");
    ASSERT_EQ(probe, "Simple Profile,mp4v\nLC,mp4a\n");

    tlxApp app;
    tlxConvertModule* module = StartConversionProgram(app, run);
    ASSERT_NE(module, nullptr);
    AnswerEveryQuestionYes(*module);

    // Converted, and the image made.
    ConvertThroughThePage(app, *module, mp4, kDvd, kActionImage, [](HWND w) { Render(w, "conversion_page_mp4.png"); });
    const std::string errors = LogLines(app);
    ASSERT_EQ(module->Results().size(), 1u) << errors;
    const std::string converted = LinuxPath(std::string(module->Results()[0].first.file.GetPath()));
    const std::string streams = "ffprobe -v error -of default=nw=1 '" + converted + "' -show_entries stream=";
    EXPECT_EQ(Capture(streams + "codec_name,height -select_streams v"), "codec_name=mpeg2video\nheight=576\n");
    EXPECT_EQ(Capture(streams + "codec_name -select_streams a"), "codec_name=mp2\n");
    std::vector<std::filesystem::path> images;
    for (const auto& e : std::filesystem::recursive_directory_iterator(LinuxPath(run.home().folder())))
        if (e.path().extension() == ".iso")
            images.push_back(e.path());
    ASSERT_EQ(images.size(), 1u) << errors;
    ExpectLinuxPathsInTheLog(app);
    const auto titles = dvdtest::lsdvd(images[0]);
    ASSERT_EQ(titles.size(), 1u) << errors;
    EXPECT_NEAR(std::stod(titles[0].length.substr(6)), 3.0, 0.5) << titles[0].length;
    app.ExitInstance();
}

// A screen recording (WebM of VP9 pictures and Opus sound) chosen in the open dialog and converted to
// AVI from the page's buttons: the AVI file holds MPEG-4 pictures and its sound as 16-bit PCM, decodes
// cleanly, and its beep sounds within a picture of its flash.
TEST(ConversionPage, AWebmScreenRecordingBecomesAnAviWithItsSound) {
    if (!HaveEncoder("libvpx-vp9") || !HaveEncoder("libopus"))
        GTEST_SKIP() << "FFmpeg on this machine cannot make a WebM of VP9 and Opus";
    ScratchRun run("conversion_page_webm");
    ASSERT_NO_FATAL_FAILURE(PrepareProgramRun());
    const std::string webm = WindowsPathFromLinux(
        convtest::MadeSource(
            convtest::SyncRecipe("screen.webm", "25", "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -c:a libopus"))
            .string());
    tlxApp app;
    tlxConvertModule* module = StartConversionProgram(app, run);
    ASSERT_NE(module, nullptr);
    AnswerEveryQuestionYes(*module);
    ConvertThroughThePage(app, *module, webm, kAvi);
    const std::string log = LogLines(app);
    ASSERT_EQ(module->Results().size(), 1u) << log;
    const std::string avi = LinuxPath(std::string(module->Results()[0].first.file.GetPath()));
    EXPECT_EQ(Capture("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + avi + "'"),
              "mpeg4\npcm_s16le\n");
    EXPECT_EQ(Capture("ffmpeg -nostdin -v error -i '" + avi + "' -f null - 2>&1"), "");
    const FlashAndBeep sync = FlashAndBeepOf(avi);
    EXPECT_NEAR(sync.beep - sync.flash, 0.0, 0.04) << "flash at " << sync.flash << " s, beep at " << sync.beep;
    EXPECT_NE(log.find("it is written as 16-bit PCM"), std::string::npos) << log;
    app.ExitInstance();
}

// A phone's portrait clip (stored on its side, the turn in its metadata) chosen in the open dialog and
// converted to DVD from the page's buttons: its thumbnail stands upright and tall, and the DVD picture
// holds it upright between black bars, a circle in it still round.
TEST(ConversionPage, APortraitPhoneClipBecomesAnUprightDvdPictureBetweenBars) {
    ScratchRun run("conversion_page_phone");
    ASSERT_NO_FATAL_FAILURE(PrepareProgramRun());
    const std::string clip = WindowsPathFromLinux(
        convtest::MadeSource({"phone.mp4",
                              "color=c=0x6e6e6e:s=360x640:r=30,format=yuv420p,geq=lum='if(lt(hypot(X-W/2\\,Y-H/2)\\,W/"
                              "3)\\,235\\,if(lt(Y\\,H/10)\\,170\\,110))':cb=128:cr=128,transpose=clock",
                              "frequency=500:sample_rate=44100", 1.5, "-c:v mpeg4 -q:v 3 -c:a aac", true})
            .string());

    tlxApp app;
    tlxConvertModule* module = StartConversionProgram(app, run);
    ASSERT_NE(module, nullptr);
    AnswerEveryQuestionYes(*module);
    ConvertThroughThePage(app, *module, clip, kDvd);
    const std::string errors = LogLines(app);
    ASSERT_EQ(module->Tracks().GetCount(), 1);
    const xDib* thumbnail = module->Tracks().GetAt(0).GetThumbnail();
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_NEAR(double(thumbnail->Header().biWidth) / std::abs(thumbnail->Header().biHeight), 9.0 / 16, 0.03);
    ASSERT_EQ(module->Results().size(), 1u) << errors;
    const std::string converted = LinuxPath(std::string(module->Results()[0].first.file.GetPath()));
    const std::string picture = Capture("ffprobe -v error -select_streams v -show_entries "
                                        "stream=width,height,display_aspect_ratio -of csv=p=0 '" +
                                        converted + "'");
    EXPECT_EQ(picture.rfind("704,576,4:3", 0), 0u) << picture;
    const std::string luma =
        Capture("ffmpeg -nostdin -v error -i '" + converted + "' -frames:v 1 -f rawvideo -pix_fmt gray -");
    ASSERT_EQ(luma.size(), 704u * 576u);
    auto at = [&](int x, int y) { return int(static_cast<unsigned char>(luma[size_t(y) * 704 + size_t(x)])); };
    // 9:16 in a 4:3 frame: the picture is 0.42 of the width, the rest black.
    int left = 704, right = -1, top = 576, bottom = -1;
    for (int x = 0; x < 704; ++x)
        if (at(x, 288) > 60)
            left = std::min(left, x), right = std::max(right, x);
    EXPECT_NEAR(right - left + 1, 704 * (9.0 / 16) / (4.0 / 3), 6);
    EXPECT_NEAR((left + right) / 2.0, 352, 4);
    int circleLeft = 704, circleRight = -1;
    for (int x = 0; x < 704; ++x)
        if (at(x, 288) > 205)
            circleLeft = std::min(circleLeft, x), circleRight = std::max(circleRight, x);
    for (int y = 0; y < 576; ++y)
        if (at(352, y) > 205)
            top = std::min(top, y), bottom = std::max(bottom, y);
    const double shownWidth = (circleRight - circleLeft + 1) * (4.0 / 3) * 576 / 704;
    EXPECT_NEAR(shownWidth / (bottom - top + 1), 1.0, 0.03);
    EXPECT_NEAR(at(352, 10), 170, 25) << "the clip's top at the top";
    app.ExitInstance();
}

// A file dropped on the page and converted with Convert into a folder of a read-only disk, or of a disk
// that fills while the film is encoded: one message names the destination folder and the cause in the
// user's language, the batch ends with nothing converted, and the folder holds only the earlier file of
// the output's name, as it was.
TEST(ConversionPage, AnUnwritableDestinationIsOneMessageNamingItAndTheCause) {
    struct Case {
        const char* name;
        const char* language;
        bool readOnly;
        const char* message; // the folder, then the cause
    } cases[] = {
        {"read-only, English", "en", true,
         "The film cannot be written into the folder %s: The media is write protected."},
        {"read-only, German", "de", true,
         "Der Film kann nicht in den Ordner %s geschrieben werden: Der Datenträger ist schreibgeschützt."},
        {"full, English", "en", false,
         "The film cannot be written into the folder %s: There is not enough space on the disk."},
        {"full, German", "de", false,
         "Der Film kann nicht in den Ordner %s geschrieben werden: Auf dem Datenträger ist nicht genügend "
         "Speicherplatz "
         "vorhanden."},
    };
    const std::string clip = MadeMedia("read-only clip.avi", "-f lavfi -i smptebars=size=320x240:rate=24 -f lavfi -i "
                                                             "sine=frequency=523:sample_rate=22050 -t 2 -c:v mpeg4 "
                                                             "-c:a pcm_s16le");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchRun run("conversion_unwritable");
        ASSERT_NO_FATAL_FAILURE(PrepareProgramRun());
        ASSERT_EQ(WriteSettingString("SOFTWARE\\Ombrix\\Talvix", "LogErrorMessageBoxes", "1"), 0);
        ASSERT_EQ(WriteSettingString("SOFTWARE\\Ombrix\\Talvix", "Lang", c.language), 0);
        const std::filesystem::path movies = LinuxPath(run.home().folder() + "\\Movies");
        testsupport::SmallDisk disk(movies, c.readOnly ? 4 << 20 : 96 << 10);
        if (!disk.mounted())
            GTEST_SKIP() << "a small file system cannot be mounted here";
        std::filesystem::create_directories(movies / "VCD");
        std::ofstream(movies / "VCD" / "read-only clip.mpg") << "an earlier output";
        if (c.readOnly) {
            ASSERT_TRUE(disk.makeReadOnly());
        }
        const auto contents = [&] {
            std::map<std::string, std::vector<uint8_t>> files;
            for (const auto& e : std::filesystem::recursive_directory_iterator(movies))
                files[e.path().string()] =
                    e.is_regular_file() ? testsupport::readBytes(e.path()) : std::vector<uint8_t>{};
            return files;
        };
        const auto before = contents();

        tlxApp app;
        tlxConvertModule* module = StartConversionProgram(app, run);
        ASSERT_NE(module, nullptr);
        GetOptions().m_bOverwriteFiles = 1;
        AnswerEveryQuestionYes(*module);
        HWND page = nullptr;
        MessageBoxRecorder boxes;
        PageScript script({
            {nullptr,
             [&](HWND w) {
                 page = ::GetDlgItem(w, ID_MODE_CONVERT);
                 DropOnTrackList(page, clip);
             }},
            {[&] { return module->Tracks().GetCount() == 1; }, [&](HWND) { ConvertTo(page, kVcd); }},
            {[&] { return !module->Running(); },
             [&](HWND w) {
                 if (c.readOnly && std::string(c.language) == "en")
                     Render(w, "conversion_page_read_only.png");
                 SendMessage(w, WM_CLOSE, 0, 0);
             }},
        });
        EXPECT_TRUE(app.RunMainWindow());
        EXPECT_EQ(script.done, 3);
        char expected[512];
        std::snprintf(expected, sizeof expected, c.message, (movies / "VCD").string().c_str());
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{expected});
        EXPECT_TRUE(module->Results().empty());
        EXPECT_EQ(contents(), before);
        app.ExitInstance();
    }
}

// A source broken off at 60 % converts the part it holds, and a message on screen says how much of it
// was converted.
TEST(ConversionPage, ACutShortSourceIsToldOnScreenWithHowMuchWasConverted) {
    ScratchRun run("conversion_cut_short");
    ASSERT_NO_FATAL_FAILURE(PrepareProgramRun());
    ASSERT_TRUE(ChooseEnglish());
    const std::string made = MadeMedia("cut short whole.mp4", "-f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i "
                                                              "sine=frequency=330:sample_rate=44100 -t 5 -c:v mpeg4 "
                                                              "-c:a aac -movflags +faststart");
    std::string whole;
    ASSERT_TRUE(LinuxPathFromWindows(made.c_str(), whole));
    const std::filesystem::path cut = convtest::CutCopy(whole, std::filesystem::file_size(whole) * 6 / 10,
                                                        LinuxPath(run.home().folder()) + "/cut.mp4");
    tlxApp app;
    tlxConvertModule* module = StartConversionProgram(app, run);
    ASSERT_NE(module, nullptr);
    HWND page = nullptr;
    MessageBoxRecorder boxes;
    PageScript script({
        {nullptr,
         [&](HWND w) {
             page = ::GetDlgItem(w, ID_MODE_CONVERT);
             DropOnTrackList(page, WindowsPathFromLinux(cut.string()));
         }},
        {[&] { return module->Tracks().GetCount() == 1; }, [&](HWND) { ConvertTo(page, kVcd); }},
        {[&] { return !module->Running(); }, [&](HWND w) { SendMessage(w, WM_CLOSE, 0, 0); }},
    });
    EXPECT_TRUE(app.RunMainWindow());
    EXPECT_EQ(script.done, 3);
    const size_t results = module->Results().size();
    app.ExitInstance();
    EXPECT_EQ(results, 1u);
    ASSERT_EQ(boxes.texts().size(), 1u) << testing::PrintToString(boxes.texts());
    const std::string told = boxes.texts()[0];
    EXPECT_EQ(told.rfind(cut.string() + " ended after ", 0), 0u) << told;
    EXPECT_TRUE(std::regex_search(told, std::regex(" ended after [0-9]\\.[0-9] s of 5\\.0 s: it is cut short")))
        << told;
}

// A 5-second 16:9 DVD file with MPEG-1 layer II sound, converted to DVD over an earlier result: the list
// gives its length and its sound as they are, and the page shows the running conversion from the moment
// it starts (the question about the earlier result included) until it ends, then the idle hint again.
TEST(ConversionPage, ADvdFileShowsItsLengthSoundAndARunningConversion) {
    ScratchRun run("conversion_page_running");
    ASSERT_NO_FATAL_FAILURE(PrepareProgramRun());
    const std::string vob = MadeMedia("wide.vob", "-f lavfi -i testsrc=size=720x576:rate=25:duration=5 -f lavfi "
                                                  "-i sine=duration=5 -c:v mpeg2video -aspect 16:9 -c:a mp2 -f vob");
    tlxApp app;
    tlxConvertModule* module = StartConversionProgram(app, run);
    ASSERT_NE(module, nullptr);
    GetOptions().m_bOverwriteFiles = 0;
    HWND page = nullptr;
    std::unique_ptr<tlx::test::DialogScript> question;
    PageScript script({
        {nullptr,
         [&](HWND w) {
             page = ::GetDlgItem(w, ID_MODE_CONVERT);
             CStringArray paths;
             paths.Add(vob.c_str());
             ASSERT_EQ(module->AddFiles(&paths, false), 1);
             SendMessage(page, WM_COMMAND, kDvd, 0);
             tlxConvertTrack& track = module->Tracks().GetAt(0);
             EXPECT_EQ(std::string(track.GetDisplayText(3)), "00:00:05");
             EXPECT_STREQ(StripSubtypePrefix(GetMediaGuidName(track.audio.type.subtype)), "MPEG1AudioPayload");
             // An earlier result at the destination: the conversion asks before it writes over it.
             ASSERT_TRUE(module->Tracks().GetAt(0).EnsureDestFolder());
             std::ofstream(LinuxPath(std::string(track.GetDestPath()))) << "earlier";
             question = std::make_unique<tlx::test::DialogScript>(std::vector<tlx::test::DialogScript::Step>{
                 [&](HWND) { ExpectConverting(page, "wide.vob", "while asked"); }, tlx::test::Press(IDOK)});
             SendMessage(page, WM_COMMAND, kConvert, 0);
             question.reset();
             EXPECT_TRUE(module->Running());
         }},
        {[&] { return !module->Running() || module->Profile().GetPosition() > 0; },
         [&](HWND) {
             if (module->Running()) // not when it ended before a tick showed it
                 ExpectConverting(page, "wide.vob", "while converting");
         }},
        {[&] { return !module->Running(); },
         [&](HWND w) {
             tlxZoneWnd* control = FindZoneWnd(::GetDlgItem(page, 1201));
             ASSERT_TRUE(control && control->FindItem(kStatusZone));
             EXPECT_EQ(std::string(control->FindItem(kStatusZone)->text), "Add files, choose a format, press Convert.");
             SendMessage(w, WM_CLOSE, 0, 0);
         }},
    });
    EXPECT_TRUE(app.RunMainWindow());
    EXPECT_EQ(script.done, 3);
    EXPECT_EQ(tlx::test::DialogScript::Done(), 2u) << "the question about the earlier result was asked";
    EXPECT_EQ(module->Results().size(), 1u);
    ExpectLinuxPathsInTheLog(app);
    app.ExitInstance();
}

} // namespace

// The "Rate" slider of the conversion page, moved with the mouse, is where it was left after the
// program starts again (it shows the bit rate the stored profile keeps).
TEST(ConversionPage, TheRateSliderKeepsItsPlaceAcrossARestart) {
    ScratchRun run("conversion_rate");
    ASSERT_NO_FATAL_FAILURE(PrepareProgramRun());
    constexpr int kRateZone = 165;
    auto rate = [](HWND w) -> tlxZoneWnd* {
        HWND panel = ::GetDlgItem(::GetDlgItem(w, ID_MODE_CONVERT), 1286);
        return dynamic_cast<tlxZoneWnd*>(CWnd::FromHandlePermanent(panel));
    };
    int moved = -1, restored = -1, bitrate = 0;
    {
        tlxApp app;
        ASSERT_NE(StartConversionProgram(app, run), nullptr);
        PageScript script({{nullptr,
                            [&](HWND w) {
                                tlxZoneWnd* panel = rate(w);
                                ASSERT_TRUE(panel && panel->FindItem(kRateZone) && panel->GetElement());
                                const tlxSkinZone zone = panel->GetElement()->GetZoneRect(kRateZone);
                                POINT at{zone.left + (zone.right - zone.left) * 9 / 10, (zone.top + zone.bottom) / 2};
                                ClientToScreen(panel->m_hWnd, &at);
                                tlx::user::InputMouseButton(tlx::user::MouseButton::Left, true, at);
                                tlx::user::InputMouseButton(tlx::user::MouseButton::Left, false, at);
                            }},
                           {nullptr, [&](HWND w) {
                                moved = rate(w)->FindItem(kRateZone)->position;
                                auto* module = dynamic_cast<tlxConvertModule*>(app.ConvertModule());
                                if (module && module->Profile().CurrentMPEGProfile())
                                    bitrate = module->Profile().CurrentMPEGProfile()->bitrate;
                                SendMessage(w, WM_CLOSE, 0, 0);
                            }}});
        EXPECT_TRUE(app.RunMainWindow());
        EXPECT_EQ(script.done, 2);
        app.ExitInstance();
    }
    {
        tlxApp app;
        ASSERT_NE(StartConversionProgram(app, run), nullptr);
        PageScript script({{nullptr, [&](HWND w) {
                                restored = rate(w)->FindItem(kRateZone)->position;
                                SendMessage(w, WM_CLOSE, 0, 0);
                            }}});
        EXPECT_TRUE(app.RunMainWindow());
        app.ExitInstance();
    }
    EXPECT_GT(moved, 50) << "a click right of the thumb (at 50, the default rate) moves it up";
    EXPECT_GT(bitrate, 0);
    EXPECT_EQ(restored, moved);
}

// The list's size estimate follows the "Rate" slider at once: a click near its left end lowers the
// bit rate and every track's estimate with it; the clicked slider then takes keys (End: its top).
TEST(ConversionPage, TheListsSizeFollowsTheRateSlider) {
    ScratchRun run("conversion_rate_size");
    ASSERT_NO_FATAL_FAILURE(PrepareProgramRun());
    constexpr int kRateZone = 165;
    tlxApp app;
    tlxConvertModule* module = StartConversionProgram(app, run);
    ASSERT_NE(module, nullptr);
    int64_t before = 0, after = 0, fresh = 0, afterEnd = 0;
    int atEnd = -1;
    PageScript script(
        {{nullptr,
          [&](HWND w) {
              HWND page = ::GetDlgItem(w, ID_MODE_CONVERT);
              SendMessage(page, WM_COMMAND, kDvd, 0);
              CStringArray paths;
              paths.Add(MadeMedia("wide.vob", "-f lavfi -i testsrc=size=720x576:rate=25:duration=5 -f "
                                              "lavfi -i sine=duration=5 -c:v mpeg2video -aspect 16:9 "
                                              "-c:a mp2 -f vob")
                            .c_str());
              ASSERT_EQ(module->AddFiles(&paths, false), 1);
              before = module->Tracks().GetAt(0).estimatedSize;
              auto* panel = dynamic_cast<tlxZoneWnd*>(CWnd::FromHandlePermanent(::GetDlgItem(page, 1286)));
              ASSERT_TRUE(panel && panel->FindItem(kRateZone) && panel->GetElement());
              const tlxSkinZone zone = panel->GetElement()->GetZoneRect(kRateZone);
              POINT at{zone.left + (zone.right - zone.left) / 10, (zone.top + zone.bottom) / 2};
              ClientToScreen(panel->m_hWnd, &at);
              tlx::user::InputMouseButton(tlx::user::MouseButton::Left, true, at);
              tlx::user::InputMouseButton(tlx::user::MouseButton::Left, false, at);
          }},
         {nullptr,
          [&](HWND) {
              tlxConvertTrack& track = module->Tracks().GetAt(0);
              after = track.estimatedSize;
              track.UpdateData(0);
              fresh = track.estimatedSize;
              // The clicked slider takes keys: End moves it to its top.
              tlx::user::InputKey(VK_END, true);
              tlx::user::InputKey(VK_END, false);
          }},
         {nullptr, [&](HWND w) {
              HWND panel = ::GetDlgItem(::GetDlgItem(w, ID_MODE_CONVERT), 1286);
              atEnd = dynamic_cast<tlxZoneWnd*>(CWnd::FromHandlePermanent(panel))->FindItem(kRateZone)->position;
              afterEnd = module->Tracks().GetAt(0).estimatedSize;
              SendMessage(w, WM_CLOSE, 0, 0);
          }}});
    EXPECT_TRUE(app.RunMainWindow());
    EXPECT_EQ(script.done, 3);
    app.ExitInstance();
    EXPECT_GT(before, 0);
    EXPECT_LT(after, before) << "a lower rate makes a smaller file";
    EXPECT_EQ(after, fresh) << "the list shows the estimate for the rate as it is now";
    EXPECT_EQ(atEnd, 100) << "End moves the slider to its top";
    EXPECT_GT(afterEnd, before);
}

namespace {
// A 2 s MPEG clip with sound, converted quickly.
std::string ShortMpegClip() {
    return MadeMedia("muxing clip.mpg", "-f lavfi -i testsrc=size=352x288:rate=25:duration=2 -f lavfi "
                                        "-i sine=duration=2 -c:v mpeg2video -c:a mp2 -f vob");
}
} // namespace

// A click on "Convert" while the run multiplexes (the page is disabled behind the "Multiplex..."
// window) is dropped: the run ends once, with one result, and nothing starts again after it, so
// no question about overwriting its output comes up.
TEST(ConversionPage, AConvertClickDuringTheMultiplexIsDropped) {
    ScratchRun run("conversion_click_while_muxing");
    ASSERT_NO_FATAL_FAILURE(PrepareProgramRun());
    const std::string clip = ShortMpegClip();
    convmodtest::HeldMultiplexEnd held;
    tlxApp app(held.Multiplexer());
    tlxConvertModule* module = StartConversionProgram(app, run);
    ASSERT_NE(module, nullptr);
    convmodtest::ClickConvertWhileMuxing(
        app, held, *module, clip,
        [](HWND w) {
            auto* bar = FindZoneWnd(::GetDlgItem(::GetDlgItem(w, ID_MODE_CONVERT), IDC_CONVERT_CONTROL));
            ASSERT_TRUE(bar && bar->GetElement() && bar->FindItem(255));
            const tlxSkinZone zone = bar->GetElement()->GetZoneRect(255); // "Convert"
            POINT at{(zone.left + zone.right) / 2, (zone.top + zone.bottom) / 2};
            ClientToScreen(bar->m_hWnd, &at);
            tlx::user::InputMouseButton(tlx::user::MouseButton::Left, true, at);
            tlx::user::InputMouseButton(tlx::user::MouseButton::Left, false, at);
        },
        25);
    app.ExitInstance();
}

// Converting again over the first run's result asks whether to overwrite it in the program's own box
// (the one the composition gives the page), not past it: Cancel keeps the result as it was.
TEST(ConversionPage, ConvertingAgainOverTheResultAsksInTheProgramsBox) {
    ScratchRun run("conversion_again_over_result");
    ASSERT_NO_FATAL_FAILURE(PrepareProgramRun());
    const std::string clip = ShortMpegClip();
    tlxApp app;
    tlxConvertModule* module = StartConversionProgram(app, run);
    ASSERT_NE(module, nullptr);
    GetOptions().m_bOverwriteFiles = 0;
    std::vector<std::string> asked;
    module->services.ask = [&](HWND, const CString& text, UINT) {
        asked.push_back(std::string(text));
        return IDCANCEL;
    };
    const auto page = [](HWND main) { return ::GetDlgItem(main, ID_MODE_CONVERT); };
    std::string result;
    std::uintmax_t size = 0;
    PageScript script({
        {nullptr, [&](HWND w) { AddThroughOpenDialog(page(w), clip); }},
        {[&] { return module->Tracks().GetCount() == 1; }, [&](HWND w) { ConvertTo(page(w), kVcd); }},
        {[&] { return !module->Running() && !module->Results().empty(); },
         [&](HWND w) {
             result = LinuxPath(std::string(module->Tracks().GetAt(0).GetDestPath()));
             size = std::filesystem::file_size(result);
             ConvertTo(page(w), kVcd);
         }},
        {[&] { return !asked.empty() && !module->Running(); }, [&](HWND w) { SendMessage(w, WM_CLOSE, 0, 0); }},
    });
    EXPECT_TRUE(app.RunMainWindow());
    EXPECT_EQ(script.done, 4);
    app.ExitInstance();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("Overwrite them?"), std::string::npos) << asked[0];
    EXPECT_NE(asked[0].find(result), std::string::npos) << asked[0];
    EXPECT_EQ(std::filesystem::file_size(result), size);
}
