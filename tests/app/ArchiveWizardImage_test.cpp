// The archive wizard as a user drives it, on the archive module alone: DVD-Video, two files added
// through "Add Tracks" and its open dialog, a header typed in the start-menu editor, an image file
// typed and "Save To Image". The image passes isovfy, libdvdread opens it, and libdvdnav plays every
// title from the start menu, whose picture carries the header and the titles' names.
#include "app/AppLog.h"
#include "app/Composition.h"
#include "foundation/LogReceiver.h"
#include "foundation/wnd/dlgArchiveProgress.h"
#include "app/tlxOptions.h"
#include "disc/ArchiveMenu.h"
#include "disc/ArchiveModule.h"
#include "disc/ArchiveProgress.h"
#include "disc/MenuStillPicture.h"
#include "mpeg/MplexDriver.h"
#include "resources/ArchiveDialogIds.h"
#include "resources/resource.h"
#include "resources/UiLanguage.h"
#include "tests/app/AppTestSupport.h"
#include "tests/disc/DvdWalk.h"
#include "tests/disc/MenuPixels.h"
#include "tests/platform/comctl/DialogScript.h"
#include "tests/platform/win32/TempFolder.h"
#include "tests/support/TestPaths.h"

#include "platform/comctl/CommCtrl.h"
#include "platform/dshow/Classes.h"
#include "platform/dshow/filters/MediaFilters.h"
#include "maker/filters/MakerClasses.h"
#include "tests/app/ProgramConversion.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using namespace tlx::test;

constexpr int kFileName = 0x480; // the open dialog's file name

std::string Output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

// Each part's sectors (a track is a part of a title) of the disc's first title set, as a player reads
// them, to a file of its own in `folder`; empty when the disc cannot be read so.
std::vector<std::string> TitleVobs(dvd_reader_t* dvd, const std::string& folder) {
    std::vector<std::string> titles;
    ifo_handle_t* vmg = ifoOpen(dvd, 0);
    ifo_handle_t* vts = ifoOpen(dvd, 1);
    dvd_file_t* vobs = DVDOpenFile(dvd, 1, DVD_READ_TITLE_VOBS);
    if (vmg && vts && vobs)
        for (int t = 0; t < vmg->tt_srpt->nr_of_srpts; ++t) {
            const ttu_t& ptts = vts->vts_ptt_srpt->title[vmg->tt_srpt->title[t].vts_ttn - 1];
            for (int p = 0; p < ptts.nr_of_ptts; ++p) {
                const pgc_t* pgc = vts->vts_pgcit->pgci_srp[ptts.ptt[p].pgcn - 1].pgc;
                const uint32_t first = pgc->cell_playback[0].first_sector,
                               last = pgc->cell_playback[pgc->nr_of_cells - 1].last_sector;
                std::vector<unsigned char> bytes(size_t(last - first + 1) * 2048);
                if (DVDReadBlocks(vobs, int(first), last - first + 1, bytes.data()) != ssize_t(last - first + 1))
                    break;
                titles.push_back(folder + "/title" + std::to_string(titles.size() + 1) + ".vob");
                std::ofstream(titles.back(), std::ios::binary)
                    .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            }
        }
    if (vobs)
        DVDCloseFile(vobs);
    if (vts)
        ifoClose(vts);
    if (vmg)
        ifoClose(vmg);
    return titles;
}

// The options' item, temporary and image folders in a scratch folder while a test runs.
struct WizardFolders {
    WizardFolders() {
        options.m_ItemDir = (work.windows() + "\\items").c_str();
        options.m_TempDir = (work.windows() + "\\temp").c_str();
        options.m_ImageDir = (work.windows() + "\\images").c_str();
    }
    ~WizardFolders() {
        options.m_ItemDir = item;
        options.m_TempDir = temp;
        options.m_ImageDir = images;
    }
    TempFolder work;
    tlxOptions& options = GetOptions();
    const xFilePath item = options.m_ItemDir, temp = options.m_TempDir, images = options.m_ImageDir;
};

// The TV systems: the disc's start menu is made in its titles' picture size and rate.
struct TvSystem {
    const char* name;
    const char* picture; // the sources' size and rate
    int menuHeight;
    const char* format; // as lsdvd names it
};

void PrintTo(const TvSystem& c, std::ostream* os) {
    *os << c.name;
}

class ArchiveWizardImage : public testing::TestWithParam<TvSystem> {};

TEST_P(ArchiveWizardImage, TwoFilesThroughTheWizardBecomeAPlayableDvdWithAStartMenu) {
    const TvSystem& tv = GetParam();
    InitCommonControls();
    tlx::dshow::RegisterClasses();
    ASSERT_EQ(tlx::dshow::RegisterMediaFilters(), S_OK);
    ApplyUiLanguage(UiLanguage::English);
    GetAppLog().SetErrorHook([](xLogger&, const CString&) {});
    // Sources no other test makes: a fractal and a cellular automaton, 16:9, 224 kb/s sound.
    const std::string first =
        MadeMedia(std::string("wizard fractal ") + tv.name + ".mpg",
                  std::string("-f lavfi -i mandelbrot=") + tv.picture +
                      " -f lavfi -i "
                      "sine=frequency=523:sample_rate=48000 -t 2 -c:v mpeg2video -b:v 5M -maxrate 8M "
                      "-bufsize 1835k -g 15 -pix_fmt yuv420p -aspect 16:9 -c:a mp2 -b:a 224k -ac 2 "
                      "-f vob");
    const std::string second = MadeMedia(std::string("wizard cells ") + tv.name + ".mpg",
                                         std::string("-f lavfi -i cellauto=") + tv.picture +
                                             " -f lavfi -i "
                                             "sine=frequency=330:sample_rate=48000 -t 1.5 -c:v mpeg2video -b:v 3M "
                                             "-maxrate 8M -bufsize 1835k -g 12 -pix_fmt yuv420p -aspect 16:9 -c:a mp2 "
                                             "-b:a 224k -ac 2 -f vob");
    WizardFolders folders;
    const TempFolder& work = folders.work;
    const std::string image = work.windows() + "\\out\\summer.iso";

    ScopedLogReceiver receiver(GetAppLog()); // the program's log, as the application installs it
    tlxArchiveModule module(ProgramArchiveServices(ProgramConversion()));
    std::vector<std::string> captions;
    auto caption = [&](HWND dlg) { captions.push_back(TextOf(dlg)); };
    int tracksShown = 0;
    const int errorsBefore = [] {
        int n = 0;
        for (int i = 0; i < GetAppLog().GetCount(); ++i)
            n += GetAppLog().GetAt(i).level == xLogger::LevelError;
        return n;
    }();
    {
        DialogScript script({caption, Press(IDC_WIZARD_NEXT), caption, Press(IDC_ADD_TRACKS), caption,
                             Type(kFileName, first), Press(IDOK), Press(IDC_ADD_TRACKS), Type(kFileName, second),
                             Press(IDOK), Press(IDC_EDIT_START_MENU), caption,
                             TypeFocused(IDC_MENU_HEADER, "Summer Films"), Press(IDOK),
                             TypeFocused(IDC_IMAGE_FILE, image), [&](HWND dlg) {
                                 tracksShown = int(SendDlgItemMessage(dlg, IDC_TRACK_LIST, LVM_GETITEMCOUNT, 0, 0));
                                 SetFocus(GetDlgItem(dlg, IDCANCEL));
                                 // The image is made inside this click; the list closes afterwards.
                                 SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDC_SAVE_TO_IMAGE, BN_CLICKED), 0);
                                 PostMessage(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                             }});
        EXPECT_TRUE(module.DoArchive(nullptr));
        EXPECT_EQ(DialogScript::Done(), 16u) << "every step ran";
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"Archive/Burn", "Media Tracks", "Open", "Edit Title Menu"}));
    EXPECT_EQ(tracksShown, 2);
    std::string errors;
    int errorCount = 0;
    for (int i = 0; i < GetAppLog().GetCount(); ++i)
        if (GetAppLog().GetAt(i).level == xLogger::LevelError && ++errorCount > errorsBefore)
            errors += std::string(GetAppLog().GetAt(i).text) + "\n";
    EXPECT_EQ(errors, "");

    const std::string file = LinuxPath(image);
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_NE(Output("isovfy '" + file + "'").find("No errors found"), std::string::npos);
    dvd_reader_t* dvd = DVDOpen(file.c_str());
    ASSERT_NE(dvd, nullptr);
    ifo_handle_t* vmg = ifoOpen(dvd, 0);
    ASSERT_NE(vmg, nullptr);
    EXPECT_EQ(vmg->vmgi_mat->vmg_nr_of_title_sets, 1);
    ifoClose(vmg);
    // The menu is of the disc's TV system, as its titles are.
    ifo_handle_t* vts = ifoOpen(dvd, 1);
    ASSERT_NE(vts, nullptr);
    EXPECT_EQ(vts->vtsi_mat->vtsm_video_attr.video_format, tv.menuHeight == 480 ? 0 : 1);
    EXPECT_EQ(vts->vtsi_mat->vts_video_attr.video_format, tv.menuHeight == 480 ? 0 : 1);
    ifoClose(vts);
    DVDClose(dvd);
    const std::string listed = Output("lsdvd -x '" + file + "'");
    EXPECT_NE(listed.find(std::string("Format: ") + tv.format), std::string::npos) << listed;
    const dvdwalk::Walk walk = dvdwalk::walk(file, 2);
    EXPECT_EQ(walk.failure, "");
    EXPECT_EQ(walk.buttons, 2);
    EXPECT_EQ(walk.chapters, (std::vector<int>{1, 2}));

    // The menu still: the header line and a name over each button, in the labels' white.
    const StillPicture* picture = static_cast<tlxArchiveMenu*>(module.m_menu)->Picture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Height(), tv.menuHeight);
    const int line = tv.menuHeight / 8; // the header's band
    EXPECT_GT(WhitePixels(*picture, RECT{8, line * 20 / 72, picture->Width() - 16, line * 76 / 72}), 100)
        << "the header";
    EXPECT_EQ(WhitePixels(*picture, RECT{8, line * 500 / 72, picture->Width() - 16, line * 556 / 72}), 0)
        << "no footer was typed";
    // Behind the buttons lies the default background picture beside the program, not black.
    EXPECT_TRUE(
        std::filesystem::exists(LinuxPath(static_cast<tlxArchiveMenu*>(module.m_menu)->m_background.GetPath())));
    int dark = 0, corner = 0;
    for (int y = picture->Height() - 24; y < picture->Height(); ++y) {
        const uint8_t* row = picture->Bits() + size_t(picture->Height() - 1 - y) * picture->Stride();
        for (int x = picture->Width() - 40; x < picture->Width(); ++x, ++corner)
            dark += row[x * 3] < 16 && row[x * 3 + 1] < 16 && row[x * 3 + 2] < 16;
    }
    EXPECT_LT(dark, corner / 10) << "the corner of the start menu is black";
}

// What the program sets up before the archive runs: the controls, the filters and the encoders a title
// is converted with, the multiplexer's helper, English texts, and no error dialogs.
void SetUpTheProgram() {
    InitCommonControls();
    tlx::dshow::RegisterClasses();
    ASSERT_EQ(tlx::dshow::RegisterMediaFilters(), S_OK);
    maker::filters::RegisterMakerClasses();
    ApplyUiLanguage(UiLanguage::English);
    GetAppLog().SetErrorHook([](xLogger&, const CString&) {});
}

// The wizard as a user goes through it: Next, two files added through "Add Tracks" and the open dialog,
// the image file typed and "Save To Image" (the image is made inside the click; `saved`, when given,
// runs as it returns), then the list closed. The archive's answer.
bool ImageThroughTheWizard(tlxArchiveModule& module, const std::string& first, const std::string& second,
                           const std::string& image, const std::function<void()>& saved = {}) {
    DialogScript script({Press(IDC_WIZARD_NEXT), Press(IDC_ADD_TRACKS), Type(kFileName, first), Press(IDOK),
                         Press(IDC_ADD_TRACKS), Type(kFileName, second), Press(IDOK),
                         TypeFocused(IDC_IMAGE_FILE, image), [&](HWND dlg) {
                             SetFocus(GetDlgItem(dlg, IDCANCEL));
                             SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDC_SAVE_TO_IMAGE, BN_CLICKED), 0);
                             if (saved)
                                 saved();
                             PostMessage(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                         }});
    return module.DoArchive(nullptr);
}

// A PAL 16:9 title with 5.1 AC-3 sound, 2 seconds.
std::string PalWideSurroundTitle() {
    return MadeMedia("tv pal wide 5.1.mpg", "-f lavfi -i testsrc2=size=720x576:rate=25 -f lavfi -i "
                                            "sine=frequency=660:sample_rate=48000 -t 2 -c:v mpeg2video -b:v 4M -g 12 "
                                            "-aspect 16:9 -c:a ac3 -ac 6 -f vob");
}

// A 2 s NTSC 4:3 title with stereo sound of the given codec (mp2, ac3), as a DVD program stream.
std::string NtscStereoTitle(const std::string& name, const std::string& audio) {
    return MadeMedia(name, "-f lavfi -i testsrc=size=720x480:rate=30000/1001 -f lavfi -i "
                           "sine=frequency=440:sample_rate=48000 -t 2 -c:v mpeg2video -b:v 4M -g 15 -aspect 4:3 "
                           "-c:a " +
                               audio + " -ac 2 -f vob");
}

// Nothing of a stopped run is left in the wizard's folders: no converted, demultiplexed or authored file.
void ExpectNothingLeft(const TempFolder& work) {
    for (const char* folder : {"temp", "out", "items/DVDVolume"}) {
        const std::filesystem::path left = std::filesystem::path(work.path()) / folder;
        if (std::filesystem::exists(left))
            for (const auto& entry : std::filesystem::recursive_directory_iterator(left))
                ADD_FAILURE() << "left behind: " << entry.path();
    }
}

// A 16:9 film and a 4:3 one on one disc through the wizard: the title set's header declares the first
// title's picture (16:9, 720 wide), and the 4:3 title is converted into it: its pictures say 16:9 at
// 720 pixels, and the 4:3 picture stands in the middle between black bars, a circle in it still round.
TEST(ArchiveWizardMixedShapes, EveryTitleHasThePictureTheTitleSetDeclares) {
    ASSERT_NO_FATAL_FAILURE(SetUpTheProgram());
    const std::string wide = MadeMedia("mixed wide.mpg", "-f lavfi -i mandelbrot=size=720x576:rate=25 -f lavfi -i "
                                                         "sine=frequency=523:sample_rate=48000 -t 1.5 -c:v mpeg2video "
                                                         "-b:v 4M -maxrate 8M -bufsize 1835k -g 12 -pix_fmt yuv420p "
                                                         "-aspect 16:9 -c:a mp2 -b:a 224k -ac 2 -f vob");
    const std::string narrow = MadeMedia(
        "mixed narrow.mpg", "-f lavfi -i color=c=black:s=720x576:r=25,format=yuv420p,geq=lum='if(lt(hypot((X-W/2)*16/"
                            "15\\,Y-H/2)\\,H/3)\\,235\\,110)':cb=128:cr=128 -f lavfi -i sine=frequency=330:"
                            "sample_rate=48000 -t 1.5 -c:v mpeg2video -b:v 4M -maxrate 8M -bufsize 1835k -g 12 "
                            "-aspect 4:3 -c:a mp2 -b:a 224k -ac 2 -f vob");
    WizardFolders folders;
    const TempFolder& work = folders.work;
    const std::string image = work.windows() + "\\out\\mixed.iso";
    ScopedLogReceiver receiver(GetAppLog()); // the program's log, as the application installs it
    tlxArchiveModule module(ProgramArchiveServices(ProgramConversion()));
    EXPECT_TRUE(ImageThroughTheWizard(module, wide, narrow, image));

    std::string errors;
    for (int i = 0; i < GetAppLog().GetCount(); ++i)
        if (GetAppLog().GetAt(i).level == xLogger::LevelError)
            errors += std::string(GetAppLog().GetAt(i).text) + "\n";
    const std::string file = LinuxPath(image);
    ASSERT_TRUE(std::filesystem::exists(file)) << errors;
    dvd_reader_t* dvd = DVDOpen(file.c_str());
    ASSERT_NE(dvd, nullptr);
    ifo_handle_t* vmg = ifoOpen(dvd, 0);
    ASSERT_NE(vmg, nullptr);

    ifo_handle_t* vts = ifoOpen(dvd, 1);
    ASSERT_NE(vts, nullptr);
    EXPECT_EQ(vts->vtsi_mat->vts_video_attr.display_aspect_ratio, 3) << "16:9 declared";
    EXPECT_EQ(vts->vtsi_mat->vts_video_attr.picture_size, 0) << "720 wide declared";
    ifoClose(vts);
    ifoClose(vmg);
    const std::vector<std::string> titles = TitleVobs(dvd, work.path());
    DVDClose(dvd);
    ASSERT_EQ(titles.size(), 2u);
    for (const std::string& title : titles) {
        SCOPED_TRACE(title);
        const std::string probed = Output("ffprobe -v error -select_streams v -show_entries "
                                          "stream=width,height,display_aspect_ratio -of csv=p=0 '" +
                                          title + "'");
        EXPECT_EQ(probed.rfind("720,576,16:9", 0), 0u) << probed;
    }
    // The 4:3 picture between bars in the 16:9 frame, the circle round as shown.
    std::string luma;
    if (FILE* pipe = popen(("ffmpeg -nostdin -v quiet -i '" + titles[1] +
                            "' -vf 'select=eq(n\\,12)' -frames:v 1 -f rawvideo -pix_fmt gray -")
                               .c_str(),
                           "r")) {
        char buffer[65536];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            luma.append(buffer, n);
        pclose(pipe);
    }
    ASSERT_EQ(luma.size(), size_t(720 * 576));
    auto at = [&](int x, int y) { return static_cast<unsigned char>(luma[size_t(y) * 720 + size_t(x)]); };
    int left = -1, right = -1, circleLeft = -1, circleRight = -1, circleTop = -1, circleBottom = -1;
    for (int x = 0; x < 720; ++x) {
        if (at(x, 288) > 60)
            (left < 0 ? left : right) = x, right = x;
        if (at(x, 288) > 200)
            (circleLeft < 0 ? circleLeft : circleRight) = x, circleRight = x;
    }
    for (int y = 0; y < 576; ++y)
        if (at(360, y) > 200)
            (circleTop < 0 ? circleTop : circleBottom) = y, circleBottom = y;
    const double pixelAspect = 16.0 / 9 * 576 / 720;
    EXPECT_NEAR(right - left + 1, 720 * (4.0 / 3) / (16.0 / 9), 6) << "the 4:3 picture's width";
    EXPECT_GT(left, 80) << "a bar on the left";
    EXPECT_LT(right, 640) << "a bar on the right";
    EXPECT_NEAR((circleRight - circleLeft + 1) * pixelAspect / (circleBottom - circleTop + 1), 1.0, 0.03);
}

// An NTSC 4:3 film with MPEG audio first, then a PAL 16:9 film with 5.1 AC-3: before the work starts the
// log says the PAL title will be converted and why, and the disc plays both titles in NTSC with one sound
// kind, each title's sound its stream 1.
TEST(ArchiveWizardMixedShapes, APalTitleInAnNtscArchiveIsAnnouncedAndConverted) {
    ASSERT_NO_FATAL_FAILURE(SetUpTheProgram());
    const std::string ntsc = NtscStereoTitle("tv ntsc.mpg", "mp2");
    const std::string pal = PalWideSurroundTitle();
    WizardFolders folders;
    const std::string image = folders.work.windows() + "\\out\\tv.iso";
    ScopedLogReceiver receiver(GetAppLog());
    tlxArchiveModule module(ProgramArchiveServices(ProgramConversion()));
    const int before = GetAppLog().GetCount();
    ImageThroughTheWizard(module, ntsc, pal, image);
    std::vector<std::string> lines;
    for (int i = before; i < GetAppLog().GetCount(); ++i)
        lines.push_back(std::string(1, "IWE?"[std::min<int>(GetAppLog().GetAt(i).level, 3)]) + ":" +
                        static_cast<LPCSTR>(GetAppLog().GetAt(i).text));
    auto firstLine = [&](const std::string& part) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(part) != std::string::npos)
                return int(i);
        return -1;
    };
    const int announced =
        firstLine(LinuxPath(pal) + " will be converted: its TV system is PAL, the disc's NTSC; its "
                                   "picture is 16:9 at 720 pixels, the disc's 4:3 at 720; its sound is AC-3, the "
                                   "disc's first title's MPEG audio.");
    EXPECT_GE(announced, 0) << testing::PrintToString(lines);
    EXPECT_LT(announced, firstLine("Creating DVD Structure...")) << "said before the work starts";
    EXPECT_LT(firstLine("Creating DVD Structure..."), firstLine("Converting..."));

    const std::string file = LinuxPath(image);
    ASSERT_TRUE(std::filesystem::exists(file)) << testing::PrintToString(lines);
    dvd_reader_t* dvd = DVDOpen(file.c_str());
    ASSERT_NE(dvd, nullptr);
    ifo_handle_t* vts = ifoOpen(dvd, 1);
    ASSERT_NE(vts, nullptr);
    EXPECT_EQ(vts->vtsi_mat->vts_video_attr.video_format, 0) << "NTSC";
    EXPECT_EQ(vts->vtsi_mat->nr_of_vts_audio_streams, 1) << "one sound kind";
    EXPECT_EQ(vts->vtsi_mat->vts_audio_attr[0].audio_format, 2) << "MPEG audio";
    ifoClose(vts);
    DVDClose(dvd);
    const dvdwalk::Walk walk = dvdwalk::walk(file, 2);
    EXPECT_EQ(walk.failure, "");
    EXPECT_EQ(walk.chapters, (std::vector<int>{1, 2}));
}

// Stop pressed in the archive's progress window while a 4:3 title is converted into the disc's 16:9
// picture ends the run within a second: the conversion is not finished or multiplexed, and nothing of
// it or of the image is left.
TEST(ArchiveWizardMixedShapes, StopWhileATitleIsConvertedEndsTheRunAtOnce) {
    ASSERT_NO_FATAL_FAILURE(SetUpTheProgram());
    const std::string wide = MadeMedia("stop wide.mpg", "-f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i "
                                                        "sine=frequency=440:sample_rate=48000 -t 2 -c:v mpeg2video "
                                                        "-b:v 4M -g 12 -aspect 16:9 -c:a mp2 -ac 2 -f vob");
    const std::string narrow = MadeMedia("stop narrow.mpg", "-f lavfi -i testsrc2=size=720x576:rate=25 -f lavfi -i "
                                                            "sine=frequency=660:sample_rate=48000 -t 2 -c:v mpeg2video "
                                                            "-b:v 4M -g 12 -aspect 4:3 -c:a mp2 -ac 2 -f vob");
    WizardFolders folders;
    const TempFolder& work = folders.work;
    const std::string image = work.windows() + "\\out\\stopped.iso";
    ScopedLogReceiver receiver(GetAppLog());
    tlxArchiveModule module(ProgramArchiveServices(ProgramConversion()));

    // Stop pressed in the progress window once it has said that a title is converted (the status it
    // logs; the conversion's own reports may have replaced the window's line by the time it is looked at).
    using Clock = std::chrono::steady_clock;
    static Clock::time_point s_stopped;
    static int s_logAtStop, s_logRead;
    s_stopped = {};
    s_logAtStop = -1;
    s_logRead = GetAppLog().GetCount();
    const UINT_PTR timer = SetTimer(nullptr, 0, 5, [](HWND, UINT, UINT_PTR, DWORD) {
        dlgArchiveProgress* window = dlgArchiveProgress::Current();
        bool converting = false;
        for (; s_logRead < GetAppLog().GetCount(); ++s_logRead)
            converting = converting || std::string(GetAppLog().GetAt(s_logRead).text) == "Converting...";
        if (s_logAtStop >= 0 || !window || !window->m_hWnd || !converting)
            return;
        s_logAtStop = GetAppLog().GetCount();
        s_stopped = Clock::now();
        PostMessage(window->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_PROGRESS_STOP, BN_CLICKED),
                    LPARAM(GetDlgItem(window->m_hWnd, IDC_PROGRESS_STOP)));
    });
    Clock::time_point ended;
    ImageThroughTheWizard(module, wide, narrow, image, [&] { ended = Clock::now(); });
    KillTimer(nullptr, timer);

    ASSERT_GE(s_logAtStop, 0) << "no title was converted";
    EXPECT_LE(ended - s_stopped, std::chrono::seconds(1)) << "the run went on after Stop";
    // A Stop that meets the conversion's end stops the multiplex it begins; none is finished.
    for (int i = s_logAtStop; i < GetAppLog().GetCount(); ++i)
        EXPECT_NE(std::string(GetAppLog().GetAt(i).text), "multiplexing dvd/vob OK") << "multiplexed after Stop";
    EXPECT_FALSE(std::filesystem::exists(LinuxPath(image)));
    ExpectNothingLeft(work);
}

// An NTSC 4:3 film with AC-3 sound first, then a PAL 16:9 film with 5.1 AC-3: the PAL title is converted
// into the disc's picture and keeps its own AC-3, all six channels of it, on the disc's one sound stream.
TEST(ArchiveWizardMixedShapes, AConvertedTitleOnAnAc3DiscKeepsItsSixChannels) {
    ASSERT_NO_FATAL_FAILURE(SetUpTheProgram());
    const std::string ntsc = NtscStereoTitle("tv ntsc ac3.mpg", "ac3");
    const std::string pal = PalWideSurroundTitle();
    WizardFolders folders;
    const std::string image = folders.work.windows() + "\\out\\surround.iso";
    ScopedLogReceiver receiver(GetAppLog());
    tlxArchiveModule module(ProgramArchiveServices(ProgramConversion()));
    EXPECT_TRUE(ImageThroughTheWizard(module, ntsc, pal, image));

    const std::string file = LinuxPath(image);
    ASSERT_TRUE(std::filesystem::exists(file));
    dvd_reader_t* dvd = DVDOpen(file.c_str());
    ASSERT_NE(dvd, nullptr);
    ifo_handle_t* vts = ifoOpen(dvd, 1);
    ASSERT_NE(vts, nullptr);
    EXPECT_EQ(vts->vtsi_mat->nr_of_vts_audio_streams, 1) << "one sound kind";
    EXPECT_EQ(vts->vtsi_mat->vts_audio_attr[0].audio_format, 0) << "AC-3";
    ifoClose(vts);
    const std::vector<std::string> titles = TitleVobs(dvd, folders.work.path());
    DVDClose(dvd);
    ASSERT_EQ(titles.size(), 2u);
    const std::string picture = Output("ffprobe -v error -select_streams v -show_entries "
                                       "stream=height,display_aspect_ratio -of csv=p=0 '" +
                                       titles[1] + "'");
    EXPECT_EQ(picture.rfind("480,4:3", 0), 0u) << "converted into the disc's picture: " << picture;
    EXPECT_EQ(Output("ffprobe -v error -select_streams a -show_entries stream=codec_name,channels -of csv=p=0 '" +
                     titles[1] + "'"),
              "ac3,6\n");
}

// An AC-3 title first, then one of the same picture with MPEG audio, whose sound is converted to AC-3:
// Stop pressed in the progress window while that sound is converted ends the run there within a second
// (nothing is multiplexed), and nothing of it or of the image is left.
TEST(ArchiveWizardMixedShapes, StopWhileATitlesSoundIsConvertedEndsTheRunAtOnce) {
    ASSERT_NO_FATAL_FAILURE(SetUpTheProgram());
    const std::string first = MadeMedia("sound ac3 wide.mpg", "-f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i "
                                                              "sine=frequency=550:sample_rate=48000 -t 2 -c:v "
                                                              "mpeg2video -b:v 4M -g 12 -aspect 16:9 -c:a ac3 -ac 2 "
                                                              "-f vob");
    const std::string second = MadeMedia("sound mp2 wide.mpg", "-f lavfi -i testsrc2=size=720x576:rate=25 -f lavfi "
                                                               "-i sine=frequency=770:sample_rate=48000 -t 2 -c:v "
                                                               "mpeg2video -b:v 4M -g 12 -aspect 16:9 -c:a mp2 -ac 2 "
                                                               "-f vob");
    WizardFolders folders;
    const std::string image = folders.work.windows() + "\\out\\stopped.iso";
    tlxArchiveModule module(ProgramArchiveServices(ProgramConversion()));

    // The program's log, which presses Stop as it hears that the sound is converted: the click waits
    // in the window's queue, so only a conversion that lets the window's messages through sees it.
    using Clock = std::chrono::steady_clock;
    struct StopOnSoundConversion : tlx::iLogReceiver {
        void Receive(const tlx::LogLine& line) override {
            program.Receive(line);
            dlgArchiveProgress* window = dlgArchiveProgress::Current();
            if (pressed != Clock::time_point{} || !window || !window->m_hWnd ||
                std::string(line.text).find("Converting the MPEG audio sound of") == std::string::npos)
                return;
            pressed = Clock::now();
            logAtStop = GetAppLog().GetCount();
            PostMessage(window->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_PROGRESS_STOP, BN_CLICKED),
                        LPARAM(GetDlgItem(window->m_hWnd, IDC_PROGRESS_STOP)));
        }
        xLogReceiver program{GetAppLog()};
        Clock::time_point pressed{};
        int logAtStop = -1;
    } log;
    tlx::iLogReceiver* previous = tlx::SetLogReceiver(&log);
    Clock::time_point ended;
    ImageThroughTheWizard(module, first, second, image, [&] { ended = Clock::now(); });
    tlx::SetLogReceiver(previous);

    ASSERT_GE(log.logAtStop, 0) << "no sound was converted";
    EXPECT_LE(ended - log.pressed, std::chrono::seconds(1)) << "the run went on after Stop";
    std::vector<std::string> after;
    for (int i = log.logAtStop; i < GetAppLog().GetCount(); ++i)
        after.push_back(static_cast<LPCSTR>(GetAppLog().GetAt(i).text));
    EXPECT_NE(std::find(after.begin(), after.end(), "Converting stopped by the user."), after.end())
        << testing::PrintToString(after);
    EXPECT_EQ(std::find(after.begin(), after.end(), "Multiplexing..."), after.end()) << "multiplexed after Stop";
    EXPECT_FALSE(std::filesystem::exists(LinuxPath(image)));
    ExpectNothingLeft(folders.work);
}

INSTANTIATE_TEST_SUITE_P(TvSystems, ArchiveWizardImage,
                         testing::Values(TvSystem{"PAL", "size=720x576:rate=25", 576, "PAL"},
                                         TvSystem{"NTSC", "size=720x480:rate=30000/1001", 480, "NTSC"}),
                         [](const testing::TestParamInfo<TvSystem>& info) { return std::string(info.param.name); });

} // namespace
