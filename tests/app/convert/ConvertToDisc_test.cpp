// Whole batches through the real engine and the disc archive: an MPEG-2 file, an AVI file and a DVD
// title converted to DVD and made into an image that isovfy finds clean, holding all three files as
// the parts of one title; the same three converted to VCD and burnt to a pseudo-drive that reads
// back as a Video CD; a separate audio file as a track's sound; and a batch cancelled while it
// encodes.
#include "tests/app/convert/ProgramModuleSupport.h"

#include "DvdTestSupport.h"

#include "convert/DvdTitleSelection.h"
#include "convert/SelectDvdTitle.h"
#include "foundation/Settings.h"
#include "mpeg/MplexDriver.h"
#include "resources/EncodingOptionsIds.h"
#include "resources/resource.h"
#include "tests/disc/DvdWalk.h"
#include "tests/platform/comctl/DialogScript.h"
#include "tests/support/TestPaths.h"

#include "maker/filters/MakerClasses.h"
#include "platform/win32/DrivePaths.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>

using namespace convmodtest;

namespace {

namespace fs = std::filesystem;

std::string Capture(const std::string& command, int* status = nullptr) {
    std::string out;
    if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        const int s = pclose(p);
        if (status)
            *status = s;
    }
    return out;
}

// One part (chapter) of a title as the disc's tables give it: its program chain's cells, their
// playing time and sectors.
struct TitlePart {
    int cells = 0;
    double seconds = 0;
    uint64_t sectors = 0;
};
struct DiscTitles {
    std::vector<std::vector<TitlePart>> parts; // per title of the video manager
};

double PlayingSeconds(const dvd_time_t& t) {
    auto bcd = [](uint8_t v) { return (v >> 4) * 10 + (v & 15); };
    const double rate = (t.frame_u >> 6) == 3 ? 30000.0 / 1001 : 25.0;
    return bcd(t.hour) * 3600 + bcd(t.minute) * 60 + bcd(t.second) + bcd(t.frame_u & 0x3F) / rate;
}

// The titles of a disc image through libdvdread, as players read them.
DiscTitles ReadTitles(const fs::path& image) {
    DiscTitles disc;
    dvd_reader_t* dvd = DVDOpen(image.string().c_str());
    if (!dvd)
        return disc;
    ifo_handle_t* vmg = ifoOpen(dvd, 0);
    for (int t = 0; vmg && vmg->tt_srpt && t < vmg->tt_srpt->nr_of_srpts; ++t) {
        const title_info_t& title = vmg->tt_srpt->title[t];
        ifo_handle_t* vts = ifoOpen(dvd, title.title_set_nr);
        std::vector<TitlePart> parts;
        if (vts && vts->vts_ptt_srpt && vts->vts_pgcit && title.vts_ttn <= vts->vts_ptt_srpt->nr_of_srpts) {
            const ttu_t& ptts = vts->vts_ptt_srpt->title[title.vts_ttn - 1];
            for (int p = 0; p < ptts.nr_of_ptts; ++p) {
                const pgc_t* pgc = vts->vts_pgcit->pgci_srp[ptts.ptt[p].pgcn - 1].pgc;
                TitlePart part;
                part.cells = pgc->nr_of_cells;
                for (int c = 0; c < pgc->nr_of_cells; ++c) {
                    part.seconds += PlayingSeconds(pgc->cell_playback[c].playback_time);
                    part.sectors += pgc->cell_playback[c].last_sector - pgc->cell_playback[c].first_sector + 1;
                }
                parts.push_back(part);
            }
        }
        disc.parts.push_back(parts);
        if (vts)
            ifoClose(vts);
    }
    if (vmg)
        ifoClose(vmg);
    DVDClose(dvd);
    return disc;
}

// A media file's length by ffprobe.
double Seconds(const std::string& file) {
    const std::string text = Capture("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + file + "'");
    return text.empty() ? -1 : std::stod(text);
}

class ConvertToDisc : public ProgramModuleTest {
protected:
    void SetUp() override {
        ProgramModuleTest::SetUp();
        maker::filters::RegisterMakerClasses();
        module = std::make_unique<tlxConvertModule>(ProgramServices());
        const fs::path volume = dvdtest::referenceSet(dvdtest::Reference::Pal);
        module->services.selectDvdTitle = [volume, this](CDVDSource& source, CString& chosen,
                                                         std::vector<CString>& vobs, int) {
            chosen = WindowsPathFromLinux((volume / "VIDEO_TS").string()).c_str();
            source.title = 1;
            source.lengthinseconds = 3;
            source.useQuickCopy = quickCopy;
            auto audio = std::make_shared<CDVDAudioSource>();
            audio->displayname = "English";
            source.audioTracks.push_back(audio);
            vobs.clear();
            for (const std::string& vob : dvdtitles::TitleVobs(std::string(chosen), 1))
                vobs.push_back(vob.c_str());
            return 0;
        };
    }
    void TearDown() override {
        module.reset();
        ProgramModuleTest::TearDown();
    }
    void Command(UINT id) { module->OnCmdMsg(id, 0, nullptr, nullptr); }
    // The three sources of the batch.
    void AddSources() {
        CStringArray files;
        files.Add(Mpeg2File().c_str());
        files.Add(AviFile().c_str());
        ASSERT_EQ(module->AddFiles(&files, false), 1);
        Command(1223);
        ASSERT_EQ(module->Tracks().GetCount(), 3);
    }
    bool RunBatch(int seconds = 600) {
        if (!module->Start())
            return false;
        return PumpUntil([&] { return !module->Running(); }, std::chrono::seconds(seconds));
    }
    std::vector<fs::path> Images(const char* extension) {
        std::vector<fs::path> found;
        const std::string dir = LinuxPath(folder + "\\Images");
        if (fs::exists(dir))
            for (const auto& e : fs::directory_iterator(dir))
                if (e.path().extension() == extension)
                    found.push_back(e.path());
        return found;
    }
    std::string Errors() {
        std::string all;
        for (int i = firstEntry; i < log->GetCount(); ++i)
            if (log->GetAt(i).level == xLogger::LevelError)
                all += std::string(log->GetAt(i).text) + "\n";
        return all;
    }
    std::unique_ptr<tlxConvertModule> module;
    bool quickCopy = true;
};

TEST_F(ConvertToDisc, ThreeSourcesBecomeOneCleanDvdImageHoldingAllOfThem) {
    Command(1902);
    AddSources();
    Command(1149);
    ASSERT_TRUE(RunBatch()) << Errors();
    EXPECT_EQ(module->Results().size(), 3u) << Errors();
    const auto images = Images(".iso");
    ASSERT_EQ(images.size(), 1u) << Errors();
    EXPECT_NE(images[0].filename().string().find("image_"), std::string::npos);
    int status = -1;
    const std::string verified = Capture("isovfy '" + images[0].string() + "'", &status);
    EXPECT_EQ(status, 0) << verified;
    EXPECT_NE(verified.find("No errors found"), std::string::npos) << verified;
    // Every produced file is on the disc: the title set's video file holds all three.
    uintmax_t produced = 0;
    for (const auto& r : module->Results())
        produced += fs::file_size(LinuxPath(std::string(r.first.file.GetPath())));
    const std::string listing = Capture("7z l '" + images[0].string() + "'");
    const std::regex vob(R"((\d+)\s+\d+\s+VIDEO_TS/VTS_01_1\.VOB)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(listing, m, vob)) << listing;
    EXPECT_EQ(std::stoull(m[1].str()), produced) << listing;
    // What a player's library reads of the disc: one title whose parts are the tracks, in the batch's
    // order, each part a program chain of one cell as long as its converted file; the cells cover the
    // title set's video file.
    const DiscTitles disc = ReadTitles(images[0]);
    ASSERT_EQ(disc.parts.size(), 1u) << "one title";
    ASSERT_EQ(disc.parts[0].size(), module->Results().size());
    double total = 0, cells = 0;
    uint64_t sectors = 0;
    for (size_t i = 0; i < disc.parts[0].size(); ++i) {
        const TitlePart& part = disc.parts[0][i];
        const double seconds = Seconds(LinuxPath(std::string(module->Results()[i].first.file.GetPath())));
        EXPECT_EQ(part.cells, 1) << "part " << i + 1;
        EXPECT_NEAR(part.seconds, seconds, 0.1) << "part " << i + 1;
        total += seconds;
        cells += part.seconds;
        sectors += part.sectors;
    }
    EXPECT_NEAR(cells, total, 0.2);
    EXPECT_EQ(sectors * 2048, produced);
    // lsdvd lists that one title (it counts the chapters of the title's first program chain only,
    // so it shows the first part's length).
    const auto titles = dvdtest::lsdvd(images[0]);
    ASSERT_EQ(titles.size(), 1u) << Capture("lsdvd -x '" + images[0].string() + "'");
    EXPECT_EQ(titles[0].format, "PAL");
    EXPECT_EQ(titles[0].vts, 1);
    EXPECT_EQ(titles[0].ttn, 1);
    EXPECT_NEAR(std::stod(titles[0].length.substr(6)), disc.parts[0][0].seconds, 0.001) << titles[0].length;
    EXPECT_EQ(Errors(), "");
}

// An NTSC batch made into a DVD image with the batch's start menu: the menu is NTSC as the titles
// are, the disc reads clean, and a player goes from the menu into every title.
TEST_F(ConvertToDisc, AnNtscDvdWithItsStartMenuPlaysFromTheMenuIntoEveryTitle) {
    Command(1902);
    Command(IDC_ENC_NTSC);
    ASSERT_EQ(module->Profile().TVStandard, tlxCompressProfile::TvNtsc);
    CStringArray files;
    files.Add(AviFile().c_str());
    files.Add(MadeMedia("ntsc clip.mpg", "-f lavfi -i smptebars=size=720x480:rate=30000/1001:duration=2 " + kTone +
                                             "-c:v mpeg2video -b:v 4000k -c:a mp2 -b:a 192k -f vob")
                  .c_str());
    ASSERT_EQ(module->AddFiles(&files, false), 1);
    ASSERT_EQ(module->Tracks().GetCount(), 2);
    Command(1149);
    ASSERT_TRUE(RunBatch()) << Errors();
    EXPECT_EQ(Errors(), "");
    const auto images = Images(".iso");
    ASSERT_EQ(images.size(), 1u) << Errors();
    const auto titles = dvdtest::lsdvd(images[0]);
    ASSERT_FALSE(titles.empty()) << Capture("lsdvd -x '" + images[0].string() + "'");
    EXPECT_EQ(titles[0].format, "NTSC");
    dvd_reader_t* dvd = DVDOpen(images[0].string().c_str());
    ASSERT_NE(dvd, nullptr);
    ifo_handle_t* vts = ifoOpen(dvd, 1);
    ASSERT_NE(vts, nullptr);
    EXPECT_EQ(vts->vtsi_mat->vtsm_video_attr.video_format, 0) << "an NTSC menu";
    ifoClose(vts);
    DVDClose(dvd);
    const dvdwalk::Walk walk = dvdwalk::walk(images[0], 2);
    EXPECT_EQ(walk.failure, "");
    EXPECT_EQ(walk.buttons, 2);
    EXPECT_EQ(walk.chapters, (std::vector<int>{1, 2}));
}

// A DVD image that fails as it starts (its work folder is a file, so its start menu cannot be made)
// ends the run with one error naming that cause: the steps that need the menu do not run and add no
// boxes of their own.
TEST_F(ConvertToDisc, AnImageThatFailsAsItStartsEndsWithOneError) {
    const std::string work = folder + "\\Work";
    std::ofstream(LinuxPath(work)) << "not a folder\n";
    GetOptions().m_TempDir = work.c_str();
    Command(1902);
    CStringArray files;
    files.Add(Mpeg2File().c_str());
    ASSERT_EQ(module->AddFiles(&files, false), 1);
    Command(1149);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(RunBatch()) << Errors();
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(errorBoxes.size(), 1u) << Errors();
    EXPECT_NE(errorBoxes[0].find("Could not create menu file"), std::string::npos) << errorBoxes[0];
    EXPECT_TRUE(Images(".iso").empty());
    EXPECT_FALSE(module->Imaging());
    EXPECT_LT(seconds, 60) << "the run went on after the failure";
}

// A disc's titles share one picture, the first title's width and the shape of most of the batch's
// picture area: a 16:9 clip of the larger area first, then a 4:3 MPEG-2 file 720 wide; the second is
// converted into the first's 16:9 picture of its width, pillarboxed, and the title set's header says
// what both are.
TEST_F(ConvertToDisc, TheTitlesOfADiscShareTheFirstTitlesShapeAndWidth) {
    Command(1902);
    CStringArray files;
    files.Add(MadeMedia("wide large clip.mp4",
                        "-f lavfi -i testsrc=size=1024x576:rate=25:duration=2 " + kTone + "-c:v mpeg4 -q:v 3 -c:a aac")
                  .c_str());
    files.Add(Mpeg2File().c_str());
    ASSERT_EQ(module->AddFiles(&files, false), 1);
    Command(1149);
    ASSERT_TRUE(RunBatch()) << Errors();
    EXPECT_EQ(Errors(), "");
    ASSERT_EQ(module->Results().size(), 2u) << Errors();
    std::vector<std::string> pictures;
    for (const auto& r : module->Results())
        pictures.push_back(Capture("ffprobe -v error -select_streams v -show_entries stream=width,display_aspect_ratio "
                                   "-of csv=p=0 '" +
                                   LinuxPath(std::string(r.first.file.GetPath())) + "'"));
    EXPECT_EQ(pictures[0].rfind("704,16:9", 0), 0u) << pictures[0];
    EXPECT_EQ(pictures[1], pictures[0]);
    // The 4:3 picture stands between black bars: the left edge is black, the middle is not.
    const std::string second = LinuxPath(std::string(module->Results()[1].first.file.GetPath()));
    const std::string luma =
        Capture("ffmpeg -nostdin -v error -i '" + second + "' -frames:v 1 -f rawvideo -pix_fmt gray - 2>/dev/null");
    ASSERT_EQ(luma.size(), 704u * 576u);
    auto at = [&](int x, int y) { return static_cast<unsigned char>(luma[size_t(y) * 704 + size_t(x)]); };
    EXPECT_LT(at(20, 288), 40);
    EXPECT_LT(at(683, 288), 40);
    const auto images = Images(".iso");
    ASSERT_EQ(images.size(), 1u) << Errors();
    const auto titles = dvdtest::lsdvd(images[0]);
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles[0].aspect, "16/9");
    EXPECT_EQ(titles[0].width, 704);
}

// Batches made into disc images take the shape of most of their picture area from all their titles,
// whatever comes first, and say so before the first job: a DVD of a portrait phone clip and three 16:9
// clips is 16:9 with the 16:9 titles unbarred; an SVCD of a 16:9 clip and three 4:3 clips is 4:3 with
// the 4:3 titles unbarred.
TEST_F(ConvertToDisc, ABatchTakesTheShapeOfMostOfItsPictureArea) {
    const struct {
        const char* name;
        UINT format;
        const char* first; // the odd one out, first in the list
        const char* others;
        const char* aspect;
        int width, height; // of the converted pictures
    } cases[] = {
        {"DVD", 1902, "144x256", "320x180", "16:9", 704, 576},
        {"SVCD", 1901, "320x180", "320x240", "4:3", 480, 576},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        module->Tracks().RemoveAll();
        Command(c.format);
        CStringArray files;
        for (int i = 0; i < 4; ++i) {
            const std::string size = i == 0 ? c.first : c.others;
            files.Add(MadeMedia("grey " + size + " " + std::to_string(i) + ".mp4",
                                "-f lavfi -i color=c=0x808080:size=" + size + ":rate=25:duration=2 " + kTone +
                                    "-c:v mpeg4 -q:v 3 -c:a aac")
                          .c_str());
        }
        ASSERT_EQ(module->AddFiles(&files, false), 1);
        ASSERT_EQ(module->Tracks().GetCount(), 4);
        Command(1149);
        const int from = log->GetCount();
        ASSERT_TRUE(RunBatch()) << Errors();
        EXPECT_EQ(Errors(), "");
        ASSERT_EQ(module->Results().size(), 4u) << Errors();
        // Said before the first job starts.
        int said = -1, started = -1;
        for (int i = from; i < log->GetCount(); ++i) {
            const std::string text(log->GetAt(i).text);
            if (said < 0 && text.find(std::string("made ") + c.aspect) != std::string::npos)
                said = i;
            if (started < 0 && text.find("Source track entry volume") != std::string::npos)
                started = i;
        }
        EXPECT_GE(said, 0);
        EXPECT_LT(said, started);
        for (size_t r = 0; r < module->Results().size(); ++r) {
            SCOPED_TRACE(r);
            const std::string file = LinuxPath(std::string(module->Results()[r].first.file.GetPath()));
            const std::string aspect = Capture("ffprobe -v error -select_streams v -show_entries "
                                               "stream=display_aspect_ratio -of csv=p=0 '" +
                                               file + "'");
            EXPECT_EQ(aspect.rfind(std::string(c.aspect) + ",", 0), 0u) << aspect;
            if (r == 0)
                continue;
            // The titles of the disc's own shape fill the picture: no bars above or beside them.
            const std::string luma = Capture("ffmpeg -nostdin -v error -i '" + file +
                                             "' -frames:v 1 -f rawvideo -pix_fmt gray - 2>/dev/null");
            ASSERT_EQ(luma.size(), size_t(c.width) * c.height);
            auto at = [&](int x, int y) { return static_cast<unsigned char>(luma[size_t(y) * c.width + size_t(x)]); };
            EXPECT_GT(at(c.width / 2, 12), 80) << "barred above";
            EXPECT_GT(at(12, c.height / 2), 80) << "barred beside";
        }
        if (c.format == 1902) { // the title set's header says it too
            const auto images = Images(".iso");
            ASSERT_EQ(images.size(), 1u) << Errors();
            const auto titles = dvdtest::lsdvd(images[0]);
            ASSERT_FALSE(titles.empty());
            EXPECT_EQ(titles[0].aspect, "16/9");
        }
    }
}

TEST_F(ConvertToDisc, ThreeSourcesToVcdBurntToAPseudoDrive) {
    const std::string drive = LinuxPath(folder) + "/pseudo disc.img";
    // The burner is chosen as a user chooses it: the Folders dialog's last burner entry asks for the
    // file the image is written into.
    GetOptions().m_Burner = "";
    std::string shown;
    {
        using namespace tlx::test;
        DialogScript script({[](HWND dlg) { SetFocus(GetDlgItem(dlg, IDC_BURNER)); }, Key(VK_END),
                             Type(0x480, WindowsPathFromLinux(drive)), Press(IDOK),
                             [&](HWND dlg) { shown = ComboSelection(dlg, IDC_BURNER); }, Press(IDOK)});
        ASSERT_EQ(GetOptions().EditOptions(), IDOK);
    }
    EXPECT_EQ(shown, "Image file: " + drive);
    EXPECT_STREQ(GetOptions().m_Burner, ("stdio:" + drive).c_str());
    Command(1900);
    AddSources();
    Command(1150);
    ASSERT_TRUE(RunBatch()) << Errors();
    EXPECT_EQ(Errors(), "");
    ASSERT_EQ(module->Results().size(), 3u) << Errors();
    // The image is made as a cue sheet and its track file.
    const auto bins = Images(".bin");
    ASSERT_EQ(bins.size(), 1u) << Errors();
    const auto cues = Images(".cue");
    ASSERT_EQ(cues.size(), 1u);
    EXPECT_FALSE(module->Running());
    // The burn wrote the disc's sectors into the pseudo-drive's file: the image's track file.
    ASSERT_TRUE(fs::exists(drive)) << Errors();
    EXPECT_EQ(fs::file_size(drive), fs::file_size(bins[0]));
    EXPECT_EQ(Capture("cmp '" + drive + "' '" + bins[0].string() + "' && echo same"), "same\n");
    // Read back as a Video CD: a disc file holds no table of contents, so the reader is told where the
    // tracks start by the image's sheet, pointed at the disc file (the reader takes the track file
    // named as the sheet: a link to the disc file).
    std::string sheet = Capture("cat '" + cues[0].string() + "'");
    const std::regex fileLine("FILE \"[^\"]*\" BINARY");
    ASSERT_TRUE(std::regex_search(sheet, fileLine)) << sheet;
    const fs::path reader = fs::path(LinuxPath(folder)) / "reader";
    fs::create_directories(reader);
    fs::create_symlink(drive, reader / "disc.bin");
    sheet = std::regex_replace(sheet, fileLine, "FILE \"" + (reader / "disc.bin").string() + "\" BINARY");
    const std::string readerCue = (reader / "disc.cue").string();
    std::ofstream(readerCue) << sheet;
    int status = -1;
    const std::string info = Capture(
        "vcd-info --no-banner --show-tracks --show-entries-all --show-info-all -c '" + readerCue + "'", &status);
    EXPECT_EQ(status, 0) << info;
    EXPECT_NE(info.find("ID: `VIDEO_CD'"), std::string::npos) << info;
    // Track 1 holds the file system; each converted source is an MPEG track with its entry.
    std::smatch entries;
    ASSERT_TRUE(std::regex_search(info, entries, std::regex(R"(entries: (\d+))"))) << info;
    EXPECT_EQ(std::stoi(entries[1].str()), 3) << info;
    const std::regex trackLine(R"(\n\s*(\d+): \d\d:\d\d:\d\d\s+\d+\s+XA)");
    int tracks = 0;
    for (auto it = std::sregex_iterator(info.begin(), info.end(), trackLine); it != std::sregex_iterator(); ++it)
        ++tracks;
    EXPECT_EQ(tracks, 4) << info;
    // The MPEG tracks ripped from the disc file are the converted files, in the batch's order.
    const std::string rip = LinuxPath(folder) + "/rip";
    fs::create_directories(rip);
    Capture("cd '" + rip + "' && vcdxrip -q --nofiles --nosegments -c '" + readerCue + "'", &status);
    EXPECT_EQ(status, 0);
    for (size_t i = 0; i < module->Results().size(); ++i) {
        const std::string converted = LinuxPath(std::string(module->Results()[i].first.file.GetPath()));
        const std::string ripped = rip + "/avseq0" + std::to_string(i + 1) + ".mpg";
        EXPECT_EQ(Capture("cmp '" + converted + "' '" + ripped + "' 2>&1 && echo same"), "same\n") << ripped;
    }
}

// The strength of one frequency in mono samples (Goertzel), per sample.
double ToneStrength(const std::vector<int16_t>& samples, double frequency, double rate) {
    const double k = 2 * std::cos(2 * M_PI * frequency / rate);
    double s1 = 0, s2 = 0;
    for (int16_t x : samples) {
        const double s0 = x + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)) / std::max<size_t>(samples.size(), 1);
}

// The sound of a file, decoded to 16-bit mono at 44.1 kHz.
std::vector<int16_t> DecodedSound(const std::string& file) {
    const std::string raw =
        Capture("ffmpeg -nostdin -v error -i '" + file + "' -vn -ac 1 -ar 44100 -f s16le - 2>/dev/null");
    std::vector<int16_t> samples(raw.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(uint8_t(raw[2 * i]) | (uint8_t(raw[2 * i + 1]) << 8));
    return samples;
}

// A video track given a separate audio file converts with that file's sound: the clip's own 440 Hz
// tone is gone, the file's 1500 Hz tone is there. A separate file without sound fails its track.
TEST_F(ConvertToDisc, ASeparateAudioFileIsTheSoundOfTheConversion) {
    const std::string separate =
        MadeMedia("tone 1500.wav", "-f lavfi -i sine=frequency=1500:sample_rate=48000:duration=2 -c:a pcm_s16le");
    Command(1900);
    Command(1155);
    CStringArray files;
    files.Add(AviFile().c_str());
    files.Add(Mpeg2File().c_str());
    ASSERT_EQ(module->AddFiles(&files, false), 1);
    ASSERT_EQ(module->Tracks().GetCount(), 2);
    module->Tracks().GetAt(0).audio.file = separate.c_str();
    module->Tracks().GetAt(1).audio.file = VideoOnlyFile().c_str();
    ASSERT_TRUE(RunBatch()) << Errors();
    ASSERT_EQ(module->Results().size(), 1u) << Errors();
    EXPECT_NE(Errors().find("holds no sound"), std::string::npos) << Errors();

    const std::string out = LinuxPath(std::string(module->Results()[0].first.file.GetPath()));
    const std::string streams =
        Capture("ffprobe -v error -show_entries stream=codec_type,codec_name,width,height,sample_rate "
                "-show_entries format=duration -of compact '" +
                out + "'");
    EXPECT_NE(streams.find("codec_name=mpeg1video|codec_type=video|width=352|height=288"), std::string::npos)
        << streams;
    EXPECT_NE(streams.find("codec_name=mp2|codec_type=audio|sample_rate=44100"), std::string::npos) << streams;
    const std::smatch duration = [&] {
        std::smatch m;
        std::regex_search(streams, m, std::regex(R"(duration=([0-9.]+))"));
        return m;
    }();
    ASSERT_FALSE(duration.empty()) << streams;
    EXPECT_NEAR(std::stod(duration[1].str()), 2.0, 0.3) << streams;

    const std::vector<int16_t> sound = DecodedSound(out);
    ASSERT_GT(sound.size(), 44100u) << "at least a second of sound";
    const std::vector<int16_t> middle(sound.begin() + 11025, sound.begin() + 11025 + 22050);
    const double wanted = ToneStrength(middle, 1500, 44100), own = ToneStrength(middle, 440, 44100);
    EXPECT_GT(wanted, 1000.0) << "the separate file's tone is in the output";
    EXPECT_GT(wanted, 50 * own) << "the clip's own tone is not: 1500 Hz " << wanted << ", 440 Hz " << own;
}

// A click on a row of a list box of the active dialog, as the user gives it.
tlx::test::DialogScript::Step ClickRow(int list, int row) {
    return [list, row](HWND dlg) {
        HWND box = GetDlgItem(dlg, list);
        RECT r{};
        SendMessage(box, LB_GETITEMRECT, WPARAM(row), LPARAM(&r));
        tlx::test::Click(box, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    };
}

// The DVD title window driven as a user does: of a 16:9 NTSC file set with two titles in one title
// set, the second title's chain with only its German track, converted to SVCD. The output lasts as
// long as that title and sounds that track's tone, not the English one and nothing of the first
// title.
TEST_F(ConvertToDisc, TheChosenTitleAndSoundTrackAreConverted) {
    const fs::path volume = dvdtest::referenceSet(dvdtest::Reference::Languages);
    module = std::make_unique<tlxConvertModule>(ProgramServices()); // the program's own title window
    ASSERT_EQ(
        WriteSettingString(kDvdSettingsKey, "LastDir", WindowsPathFromLinux((volume / "VIDEO_TS").string()).c_str()),
        0);
    int chains = 0, tracks = 0;
    std::vector<int> chosen;
    tlx::test::DialogScript script({tlx::test::Press(IDOK), // the folder browser, at the last folder
                                    ClickRow(IDC_DVD_PGCS, 1), ClickRow(IDC_DVD_AUDIO, 0), ClickRow(IDC_DVD_AUDIO, 1),
                                    [&](HWND dlg) {
                                        chains = int(SendDlgItemMessage(dlg, IDC_DVD_PGCS, LB_GETCOUNT, 0, 0));
                                        tracks = int(SendDlgItemMessage(dlg, IDC_DVD_AUDIO, LB_GETCOUNT, 0, 0));
                                        for (int i = 0; i < tracks; ++i)
                                            if (SendDlgItemMessage(dlg, IDC_DVD_AUDIO, LB_GETSEL, i, 0) > 0)
                                                chosen.push_back(i);
                                    },
                                    tlx::test::Press(IDOK)});
    Command(1901);
    Command(1155);
    Command(1223);
    ASSERT_EQ(module->Tracks().GetCount(), 1);
    EXPECT_EQ(chains, 2);
    EXPECT_EQ(tracks, 2);
    EXPECT_EQ(chosen, std::vector<int>{1});
    ASSERT_TRUE(RunBatch()) << Errors();
    ASSERT_EQ(module->Results().size(), 1u) << Errors();
    EXPECT_EQ(Errors(), "");

    const std::string out = LinuxPath(std::string(module->Results()[0].first.file.GetPath()));
    EXPECT_NEAR(Seconds(out), dvdtest::kLanguageSeconds[1], 0.3);
    const std::vector<int16_t> sound = DecodedSound(out);
    ASSERT_GT(sound.size(), 44100u) << "at least a second of sound";
    const std::vector<int16_t> middle(sound.begin() + 11025, sound.begin() + 11025 + 22050);
    const double german = ToneStrength(middle, dvdtest::kLanguageTones[1][1], 44100);
    EXPECT_GT(german, 1000.0) << "the German track of the second title";
    for (const int other :
         {dvdtest::kLanguageTones[1][0], dvdtest::kLanguageTones[0][0], dvdtest::kLanguageTones[0][1]})
        EXPECT_GT(german, 50 * ToneStrength(middle, other, 44100)) << other << " Hz";
}

// The page's Cancel pressed while the real archive makes the image (its progress window pumps the
// page's messages): the archive stops, no image is left, nothing is said as an error, the page is idle.
TEST_F(ConvertToDisc, CancelWhileImagingLeavesNoImage) {
    static std::function<void()> tick;
    bool pressed = false;
    tick = [&] {
        if (pressed || !module->Imaging())
            return;
        pressed = true;
        answers = {IDYES};
        Command(2304);
    };
    const UINT_PTR timer = SetTimer(nullptr, 0, 5, [](HWND, UINT, UINT_PTR, DWORD) { tick(); });
    struct Case {
        UINT format;
        std::vector<const char*> endings;
    } cases[] = {{1902, {".iso"}}, {1900, {".bin", ".cue"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        pressed = false;
        firstEntry = log->GetCount();
        module->Tracks().RemoveAll();
        Command(c.format);
        CStringArray files;
        files.Add(Mpeg2File().c_str());
        files.Add(AviFile().c_str());
        ASSERT_EQ(module->AddFiles(&files, false), 1);
        Command(1149);
        ASSERT_TRUE(RunBatch()) << Errors();
        EXPECT_TRUE(pressed) << "Cancel was pressed while the image was made";
        EXPECT_EQ(module->Results().size(), 2u) << Errors();
        for (const char* ending : c.endings)
            EXPECT_TRUE(Images(ending).empty()) << ending;
        EXPECT_EQ(Errors(), "");
        EXPECT_EQ(Logged("stopped by the user", xLogger::LevelWarning), 1);
        EXPECT_EQ(Logged("Making the disc image was cancelled.", xLogger::LevelWarning), 1);
        EXPECT_FALSE(module->Imaging());
        EXPECT_FALSE(module->Running());
        EXPECT_EQ(Ask(module.get(), 2304).enabled, 0);
        EXPECT_EQ(Ask(module.get(), 2258).checked, 0);
    }
    KillTimer(nullptr, timer);
    tick = nullptr;
}

TEST_F(ConvertToDisc, CancelWhileEncodingClaimsNothing) {
    Command(1900);
    CStringArray files;
    files.Add(Mpeg2File().c_str());
    files.Add(AviFile().c_str());
    module->AddFiles(&files, false);
    Command(1149);
    ASSERT_TRUE(module->Start());
    ASSERT_TRUE(PumpUntil([&] { return module->Profile().GetPosition() > 0 || !module->Running(); },
                          std::chrono::seconds(120)));
    ASSERT_TRUE(module->Running()) << "the first file is still being encoded";
    answers = {IDYES};
    Command(2304);
    EXPECT_FALSE(module->Running());
    PumpFor(300); // nothing starts the next file meanwhile
    EXPECT_FALSE(module->Running());
    EXPECT_TRUE(module->Results().empty());
    EXPECT_TRUE(Images(".bin").empty());
    EXPECT_EQ(Ask(module.get(), 1172).text, "");
}

} // namespace
