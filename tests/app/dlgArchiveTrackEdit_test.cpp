// The track editor driven like a user on an archive track: a new title typed, a bitmap chosen in the
// open dialog becoming the track's thumbnail (720 x 576) and, with "Other Picture", the preview;
// Cancel keeping everything; the track's video playing in the preview (headless, SDL's dummy audio)
// and "Select Thumbnail" taking the frame shown while it plays; pictures in both languages.
#include "app/AppLog.h"
#include "app/Composition.h"
#include "app/dlgArchiveTrackEdit.h"
#include "disc/ArchiveModule.h"
#include "disc/ArchiveProgress.h"
#include "resources/ArchiveDialogIds.h"
#include "resources/UiLanguage.h"
#include "tests/app/AppTestSupport.h"
#include "tests/platform/comctl/DialogScript.h"
#include "tests/platform/win32/TempFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitUntil.h"

#include "platform/comctl/CommCtrl.h"
#include "platform/dshow/Classes.h"
#include "platform/dshow/filters/MediaFilters.h"
#include "platform/user/Render.h"
#include "platform/win32/Registry.h"
#include "tests/app/ProgramConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace tlx::test;

// Each test hands a list of steps to a DialogScript and then makes the modal call that opens the
// editor; the steps run while that call waits, and what they saw is checked after it returns.
// Steps write to locals captured by reference, so the script has to exist before the call and the
// locals have to outlive it. The base fixture works with a red bitmap and a track whose video does
// not open, so the preview shows pictures alone. The derived one registers the media filters and
// makes a real movie, whose frames and play position are then compared with what the editor took.
constexpr int kFileName = 0x480; // the open dialog's file name

class TrackEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitCommonControls();
        GetAppLog().SetErrorHook([](xLogger&, const CString&) {});
        // The language is shared by the whole process, so it is set before each test and put back
        // in TearDown, also after a test that ended in German.
        ApplyUiLanguage(UiLanguage::English);
        // A small pure red bitmap file.
        std::vector<uint8_t> bits(size_t(xDib::ImageSize(8, 6, 24)));
        // Pixels are stored blue, green, red, so the third byte of each is the red one. A row of 8
        // pixels takes 24 bytes, a multiple of 4 and so without padding, which keeps steps of 3 on
        // pixel starts through all 6 rows.
        for (size_t i = 0; i + 2 < bits.size(); i += 3)
            bits[i + 2] = 255;
        xDib red;
        red.Create(8, 6, 24, bits.data());
        // The space in the name checks that the path stays whole when it is typed into a file name
        // field.
        bitmap = temp.windows() + "\\red picture.bmp";
        red.SaveBmp(bitmap.c_str());
        track.m_mainPath = xFilePath("C:\\v\\beach.mpg");
        track.m_title = "beach";
    }
    void TearDown() override { ApplyUiLanguage(UiLanguage::English); }
    // Reads the colour from the dialog's own device context, in the dialog's client coordinates,
    // at the middle of the preview area.
    static COLORREF PreviewCentre(HWND dlg) {
        RECT area{};
        GetWindowRect(GetDlgItem(dlg, IDC_TRACK_PREVIEW_AREA), &area);
        // A RECT is handed over as two points, its corners, to turn screen coordinates into the
        // dialog's.
        MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&area), 2);
        // Painting has to happen now: without RDW_UPDATENOW the pixel read below could still be
        // the one from before the last step.
        RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        HDC dc = GetDC(dlg);
        const COLORREF colour = GetPixel(dc, (area.left + area.right) / 2, (area.top + area.bottom) / 2);
        ReleaseDC(dlg, dc);
        return colour;
    }

    TempFolder temp;
    std::string bitmap;
    // The program's archive: its tracks edit in the program's track editor.
    tlxArchiveModule module{ProgramArchiveServices(ProgramConversion())};
    // Built from the module's services, so it must stay declared after the module: members are
    // made in this order and destroyed in reverse.
    tlxArchiveTrack track{module.Services().tracks};
};

TEST_F(TrackEditTest, TitleAndChosenBitmapBecomeTheTracksAndShowInThePreview) {
    COLORREF before = 0, after = 0;
    bool selectEnabled = true;
    // The browse button opens a second dialog, so the two steps after it act on the open dialog;
    // once that closes with OK, the steps get the editor again.
    DialogScript script({TypeFocused(IDC_TRACK_TITLE, "Beach 2026"), Press(IDC_TRACK_BROWSE_BITMAP),
                         Type(kFileName, bitmap), Press(IDOK),
                         [&](HWND dlg) {
                             // Taken after the bitmap was chosen but before "Other Picture" is
                             // pressed, so the preview must still be black here.
                             before = PreviewCentre(dlg);
                             selectEnabled = IsWindowEnabled(GetDlgItem(dlg, IDC_TRACK_SELECT_THUMBNAIL));
                         },
                         // The track's file does not open: no frame to take, the bitmap's thumbnail stays.
                         Press(IDC_TRACK_SELECT_THUMBNAIL), Press(IDC_TRACK_OTHER_PICTURE),
                         [&](HWND dlg) {
                             after = PreviewCentre(dlg);
                             tlx::user::RenderWindowToPng(
                                 dlg, (std::string(TLX_TEST_BINARY_DIR) + "/track-editor-picture_en.png").c_str());
                         },
                         Press(IDOK)});
    track.Activate(0);
    // A script that stops early leaves the captured values as they were initialised, so the count
    // is checked before them.
    EXPECT_EQ(DialogScript::Done(), 9u) << "every step ran";
    EXPECT_STREQ(track.GetName(), "Beach 2026");
    xDib* thumbnail = track.GetThumbnail();
    ASSERT_NE(thumbnail, nullptr);
    // The thumbnail has been scaled up from the bitmap's 8 x 6.
    EXPECT_EQ(thumbnail->Header().biWidth, 720);
    EXPECT_EQ(thumbnail->Header().biHeight, 576);
    // The first pixel in memory, whose bytes are blue, green, red: index 2 is red and index 1
    // green. One pixel is enough, as the whole source is one colour.
    EXPECT_EQ(thumbnail->Bits()[2], 255);
    EXPECT_EQ(thumbnail->Bits()[1], 0);
    EXPECT_EQ(before, RGB(0, 0, 0)) << "no video preview of a file that does not open";
    EXPECT_EQ(after, RGB(255, 0, 0)) << "the chosen bitmap stretched over the preview";
    EXPECT_TRUE(selectEnabled);
}

TEST_F(TrackEditTest, CancelKeepsTitleAndThumbnailAndOptionsAreFilledOnOk) {
    // The title is typed before Cancel, so an editor that wrote to the track at once would show up
    // as "Other".
    DialogScript cancel({TypeFocused(IDC_TRACK_TITLE, "Other"), Press(IDCANCEL)});
    track.Activate(0);
    EXPECT_STREQ(track.GetName(), "beach");
    EXPECT_EQ(track.GetThumbnail(), nullptr);

    CString title = "beach";
    TrackEditOptions options;
    // Filled beforehand so that the check below can tell a list replaced by the dialog's empty one
    // from a list left alone.
    options.chapters = {1, 2};
    DialogScript ok({TypeFocused(IDC_TRACK_BITMAP_FILE, bitmap), Press(IDC_TRACK_OTHER_PICTURE), Press(IDOK)});
    // OK is pressed and the result is still false: the return value tells whether the title or
    // thumbnail changed, not which button closed the dialog. The options are filled all the same.
    // The null thumbnail pointer means there is nowhere to put a picture.
    EXPECT_FALSE(EditArchiveTrack("C:\\v\\beach.mpg", nullptr, title, nullptr, &options))
        << "neither the title changed nor a thumbnail was taken";
    EXPECT_STREQ(title, "beach");
    EXPECT_STREQ(options.thumbFilename, bitmap.c_str());
    EXPECT_TRUE(options.useBitmap);
    EXPECT_STREQ(options.file, "C:\\v\\beach.mpg");
    EXPECT_TRUE(options.chapters.empty()) << "the dialog's own (empty) chapter list";
}

TEST_F(TrackEditTest, RenderedInBothLanguages) {
    for (auto [language, file, caption] :
         {std::tuple{UiLanguage::English, "track-editor_en.png", "Select Thumbnail and Title"},
          std::tuple{UiLanguage::German, "track-editor_de.png", "Vorschaubild und Titel wählen"}}) {
        // Set before the editor opens, since the caption is read from the dialog as it was
        // created.
        ApplyUiLanguage(language);
        std::string shown;
        // The name is copied into the lambda because a default capture cannot take a structured
        // binding before C++20.
        DialogScript script({[&, file = file](HWND dlg) {
                                 shown = TextOf(dlg);
                                 UpdateWindow(dlg);
                                 tlx::user::RenderWindowToPng(dlg,
                                                              (std::string(TLX_TEST_BINARY_DIR) + "/" + file).c_str());
                             },
                             Press(IDCANCEL)});
        track.Activate(0);
        EXPECT_EQ(shown, caption);
    }
}

// The same editor on a real movie: its media filters registered in a registry of the test's own.
class TrackEditPlayingTest : public TrackEditTest {
protected:
    void SetUp() override {
        TrackEditTest::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The folder carries the test's name, so tests of this fixture do not share a registry.
        setenv("TALVIX_REGISTRY_DIR", LinuxPath(ScratchFolder(std::string("track player ") + info->name())).c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Has to come after the variable is set and before the filters are registered, so that
        // they land in the test's folder and not in a registry used earlier in the process.
        tlx::win32::ForgetRegistry();
        tlx::dshow::RegisterClasses();
        // A fatal failure in SetUp skips the test body, which could play nothing without the
        // filters.
        ASSERT_EQ(tlx::dshow::RegisterMediaFilters(), S_OK);
        // 30 seconds at 25 frames a second, 750 frames of 160 x 120. The tests below rely on these
        // numbers for the length shown, the frame numbers and the picture size.
        movie = MadeMedia("track.avi", "-f lavfi -i testsrc=size=160x120:rate=25 -f lavfi -i sine=sample_rate=44100 "
                                       "-c:v mpeg4 -q:v 2 -c:a pcm_s16le -t 30");
    }
    // FFmpeg's frame of the movie at a frame number, as blue, green, red bytes by row from the top.
    std::vector<uint8_t> FfmpegFrame(int number) {
        const std::string folder = LinuxPath(ScratchFolder("track_frames"));
        const std::string raw = folder + "/frame" + std::to_string(number) + ".raw";
        // The select filter lets through the frame whose number, counted from 0, equals the one
        // asked for. Its comma needs a backslash, as a plain comma would begin the next filter.
        // Raw bgr24 output has no header or padding: 160 * 120 * 3 = 57600 bytes.
        testsupport::runTool({"ffmpeg"}, "ffmpeg -nostdin -v error -y -i '" + LinuxPath(movie) +
                                             "' -vf 'select=eq(n\\," + std::to_string(number) +
                                             ")' -frames:v 1 -f rawvideo -pix_fmt bgr24 '" + raw + "'");
        return testsupport::readBytes(raw);
    }
    // PSNR of a bottom-up 160 x 120 picture against a frame.
    static double Psnr(const xDib& picture, const std::vector<uint8_t>& frame) {
        // Data of another length, such as nothing at all for a number past the movie's end, counts
        // as no match. This also keeps the loop below inside the frame.
        if (frame.size() != 160u * 120 * 3)
            return 0;
        double sum = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160 * 3; ++x) {
                // The picture's rows run from the bottom up and the frame's from the top down: y =
                // 0 pairs the picture's row 119, at byte 57120, with the frame's row 0. Both rows
                // are 480 bytes long.
                const double d = double(picture.Bits()[(119 - y) * 480 + x]) - frame[size_t(y) * 480 + x];
                sum += d * d;
            }
        // The floor of 1e-9 avoids a division by zero for identical pictures, which come out at
        // about 138 dB. A mean squared error of 65 gives about 30 dB.
        return 10 * std::log10(255.0 * 255.0 / std::max(sum / double(frame.size()), 1e-9));
    }
    // Inside a step: lets the dialog's messages flow, all but the script's timer, until the condition
    // holds (at most 20 s); whether it holds.
    static bool WaitFor(const std::function<bool()>& condition) {
        return testsupport::WaitUntil(condition, std::chrono::seconds(20), std::chrono::milliseconds(10), [] {
            MSG msg;
            // Two ranges leave out WM_TIMER alone. If it were dispatched here, the script's timer
            // could start the next step inside the one still waiting.
            while (PeekMessage(&msg, nullptr, 0, WM_TIMER - 1, PM_REMOVE) ||
                   PeekMessage(&msg, nullptr, WM_TIMER + 1, 0xFFFFFFFF, PM_REMOVE))
                DispatchMessage(&msg);
        });
    }
    // The centre of the preview area with the video window inside it, as 0x00RRGGBB.
    static DWORD VideoCentre(HWND dlg) {
        std::vector<DWORD> pixels;
        int width = 0, height = 0;
        // The 0 returned when there are no pixels is the same as black, so callers can wait for
        // anything but 0 as the sign that a picture shows.
        if (!tlx::user::GetWindowPixels(GetDlgItem(dlg, IDC_TRACK_PREVIEW_AREA), &pixels, &width, &height) ||
            pixels.empty())
            return 0;
        return pixels[size_t(height / 2) * size_t(width) + size_t(width / 2)] & 0xFFFFFF;
    }
    std::string movie;
};

TEST_F(TrackEditPlayingTest, PlaysTheTrackAndTakesTheFrameShownAsItsThumbnail) {
    std::string length;
    bool playEnabledAtStart = false, pauseEnabledWhilePlaying = false, areaShown = false;
    LONGLONG atPick = 0;
    COLORREF bitmapCentre = 0;
    // Fetched from the open editor by the first step and used by later steps only, not after the
    // dialog has closed.
    iMediaPlayer* player = nullptr;
    // FromHandlePermanent finds the C++ object attached to the window. The cast is unchecked, so
    // this may be called only with the track editor's own window.
    auto editor = [](HWND dlg) { return static_cast<dlgArchiveTrackEdit*>(CWnd::FromHandlePermanent(dlg)); };
    std::vector<DialogScript::Step> steps{[&](HWND dlg) {
                                              player = editor(dlg)->Player();
                                              length = TextOf(GetDlgItem(dlg, IDC_TRACK_LENGTH));
                                              playEnabledAtStart = IsWindowEnabled(GetDlgItem(dlg, IDC_TRACK_PLAY));
                                              areaShown = IsWindowVisible(GetDlgItem(dlg, IDC_TRACK_PREVIEW_AREA));
                                          },
                                          Press(IDC_TRACK_PLAY)};
    // It plays for a while (the movie outlasts the wait).
    steps.push_back([&](HWND dlg) {
        // Positions count 100 nanoseconds, so 5000000 is half a second. A failed ASSERT leaves
        // this lambda only; the script goes on with its next step.
        ASSERT_TRUE(WaitFor([&] { return player->GetPosition() > 5000000; })) << "plays past half a second";
        pauseEnabledWhilePlaying = IsWindowEnabled(GetDlgItem(dlg, IDC_TRACK_PAUSE));
        atPick = player->GetPosition();
        // The presses are run directly inside this step, so no wait between steps separates the
        // position read above from the frame taken.
        Press(IDC_TRACK_SELECT_THUMBNAIL)(dlg);
        Press(IDC_TRACK_PAUSE)(dlg);
        tlx::user::RenderWindowToPng(dlg, (std::string(TLX_TEST_BINARY_DIR) + "/track-editor-playing_en.png").c_str());
    });
    // "Other Picture" is pressed twice, to see the bitmap and to return to the video, so the frame
    // taken earlier is still the thumbnail at OK. The lambda is wrapped in Step because a braced
    // list in a loop needs elements of one type.
    for (DialogScript::Step step :
         {TypeFocused(IDC_TRACK_BITMAP_FILE, bitmap), Press(IDC_TRACK_OTHER_PICTURE),
          DialogScript::Step([&](HWND dlg) { bitmapCentre = PreviewCentre(dlg); }), Press(IDC_TRACK_OTHER_PICTURE),
          TypeFocused(IDC_TRACK_TITLE, "Test card"), Press(IDOK)})
        steps.push_back(step);
    const size_t count = steps.size();
    DialogScript script(steps);
    xDib thumbnail;
    CString title = "track";
    TrackEditOptions options;
    bool accepted = false;
    // The result says something changed, here both title and thumbnail; whether the dialog was
    // accepted comes back separately in the last argument.
    EXPECT_TRUE(EditArchiveTrack(movie.c_str(), &thumbnail, title, nullptr, &options, &accepted));
    EXPECT_TRUE(accepted);
    EXPECT_EQ(DialogScript::Done(), count) << "every step ran";
    EXPECT_EQ(length, "00:00:30");
    EXPECT_TRUE(playEnabledAtStart) << "opened paused";
    EXPECT_TRUE(areaShown);
    EXPECT_TRUE(pauseEnabledWhilePlaying);
    EXPECT_STREQ(title, "Test card");
    EXPECT_EQ(bitmapCentre, RGB(255, 0, 0)) << "Other Picture shows the bitmap instead of the video";

    // The thumbnail is the frame shown at the time taken, give or take the frame being drawn.
    ASSERT_EQ(thumbnail.Header().biWidth, 160);
    // The sign of the height only tells the order of the rows, so the size is compared without it.
    ASSERT_EQ(std::abs(thumbnail.Header().biHeight), 120);
    EXPECT_GT(options.thumbTime, 2000000) << "taken while playing, past a fifth of a second";
    EXPECT_LT(options.thumbTime, 300000000);
    // The tolerance is 0.2 seconds, five frames, for the time that passes between reading the
    // position and taking the picture.
    EXPECT_NEAR(double(options.thumbTime), double(atPick), 2000000.0);
    // A frame lasts 40 ms, or 400000 units. A time of 5200000 gives frame 13, and the loop then
    // compares frames 10 to 16 and keeps the best match.
    const int frame = int(options.thumbTime / 400000);
    double best = 0;
    for (int n = std::max(0, frame - 3); n <= frame + 3; ++n)
        best = std::max(best, Psnr(thumbnail, FfmpegFrame(n)));
    EXPECT_GT(best, 30) << "the thumbnail is the movie's frame near " << options.thumbTime;
}

// Opened, the track's video waits paused on its first frame; choosing a bitmap switches the preview to
// the stretched bitmap and unticking switches back to the video. Pictures in both languages.
TEST_F(TrackEditPlayingTest, PreviewSwitchesBetweenPausedVideoAndBitmap) {
    for (auto [language, file, play] : {std::tuple{UiLanguage::English, "track-editor-video_en.png", "Play"},
                                        std::tuple{UiLanguage::German, "track-editor-video_de.png", "Abspielen"}}) {
        SCOPED_TRACE(file);
        ApplyUiLanguage(language);
        // These two hold red in bits 16 to 23, while the COLORREF below holds it in the lowest
        // byte, so the two kinds must not be compared with each other.
        DWORD video = 0, videoAgain = 0;
        COLORREF bitmapShown = 0;
        std::string playText;
        bool playEnabled = false;
        std::vector<DialogScript::Step> steps;
        for (DialogScript::Step step :
             {DialogScript::Step([&, file = file](HWND dlg) {
                  // The paused graph shows its first frame a moment after the dialog opens.
                  WaitFor([&] { return VideoCentre(dlg) != 0; });
                  // If the wait ran out this is still 0, which the check for the first frame
                  // reports after the dialog has closed.
                  video = VideoCentre(dlg);
                  playText = TextOf(GetDlgItem(dlg, IDC_TRACK_PLAY));
                  playEnabled = IsWindowEnabled(GetDlgItem(dlg, IDC_TRACK_PLAY));
                  tlx::user::RenderWindowToPng(dlg, (std::string(TLX_TEST_BINARY_DIR) + "/" + file).c_str());
              }),
              TypeFocused(IDC_TRACK_BITMAP_FILE, bitmap), Press(IDC_TRACK_OTHER_PICTURE),
              DialogScript::Step([&](HWND dlg) { bitmapShown = PreviewCentre(dlg); }), Press(IDC_TRACK_OTHER_PICTURE)})
            steps.push_back(step);
        steps.push_back([&](HWND dlg) {
            // A paused video keeps one picture, so its first colour can be waited for; a running
            // one would move on from it.
            WaitFor([&] { return VideoCentre(dlg) == video; });
            videoAgain = VideoCentre(dlg);
        });
        steps.push_back(Press(IDCANCEL));
        DialogScript script(steps);
        CString title = "track";
        EXPECT_FALSE(EditArchiveTrack(movie.c_str(), nullptr, title, nullptr, nullptr));
        EXPECT_EQ(playText, play);
        EXPECT_TRUE(playEnabled) << "paused, ready to play";
        EXPECT_NE(video, 0u) << "the first frame shows";
        EXPECT_EQ(bitmapShown, RGB(255, 0, 0));
        EXPECT_EQ(videoAgain, video) << "the video again, on its first frame";
    }
}

// Opened from "Media Tracks", the track editor belongs to it; closed, it leaves no window of its video
// preview behind, however often it is opened.
TEST_F(TrackEditPlayingTest, TheEditorBelongsToMediaTracksAndLeavesNoVideoWindowBehind) {
    // EnumWindows visits top-level windows only, so this finds video windows that are not inside a
    // preview. The count travels through the LPARAM, as a callback without captures has no other
    // way to reach it.
    const auto videoWindows = [] {
        int count = 0;
        EnumWindows(
            [](HWND h, LPARAM counted) {
                *reinterpret_cast<int*>(counted) += TextOf(h) == "ActiveMovie Window";
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&count));
        return count;
    };
    // A track a DVD takes as it is.
    const std::string clip = MadeMedia("media tracks clip.mpg",
                                       "-f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 "
                                       "-t 2 -c:v mpeg2video -b:v 4M -maxrate 8M -bufsize 1835k -g 15 -pix_fmt yuv420p "
                                       "-c:a mp2 -b:a 224k -ac 2 -f vob");
    tlxArchiveModule archive(ProgramArchiveServices(ProgramConversion()));
    HWND tracks = nullptr;
    std::vector<HWND> owners;
    // Starts at -1 so that a last step that never ran is not taken for "no windows left".
    int left = -1;
    // Runs on "Media Tracks" and remembers its window before opening the editor, so the owner seen
    // in the next step can be compared with it.
    const DialogScript::Step open = [&](HWND dlg) {
        tracks = dlg;
        Press(IDC_EDIT_TITLE)(dlg);
    };
    const DialogScript::Step look = [&](HWND editor) {
        owners.push_back(GetWindow(editor, GW_OWNER));
        WaitFor([&] { return VideoCentre(editor) != 0; }); // the preview plays into its window
    };
    // The editor is opened and cancelled twice, since a window left behind may show only after
    // repeated use. The last step is back on "Media Tracks", counts what remains and closes it,
    // which lets DoArchive return.
    DialogScript script({Press(IDC_WIZARD_NEXT), Press(IDC_ADD_TRACKS), Type(kFileName, clip), Press(IDOK), open, look,
                         Press(IDCANCEL), open, look, Press(IDCANCEL), [&](HWND dlg) {
                             WaitFor([&] { return videoWindows() == 0; });
                             left = videoWindows();
                             Press(IDCANCEL)(dlg);
                         }});
    archive.DoArchive(nullptr);
    ASSERT_NE(tracks, nullptr);
    // Two entries prove that both openings were looked at, each owned by the same window.
    EXPECT_EQ(owners, (std::vector<HWND>{tracks, tracks})) << "the editor does not belong to \"Media Tracks\"";
    EXPECT_EQ(left, 0) << "closed editors left their video windows behind";
}

} // namespace
