// The DVD image road end to end on program streams FFmpeg makes: start menu with thumbnails, per-track
// demultiplexing, the engine's three stages, and an image that other tools and a player accept; and its
// failure and stop paths.
#include "DiscTestSupport.h"
#include "TestArchiveServices.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestMedia.h"

#include "disc/ArchiveProgress.h"
#include "foundation/LogReceiver.h"
#include "disc/MenuStillPicture.h"
#include "platform/gdi/Surface.h"
#include "platform/win32/NativePaths.h"
#include "resources/UiLanguage.h"

#include "tests/disc/DvdWalk.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <fstream>
#include <memory>
#include <set>

namespace {
using namespace disctest;
using dvdwalk::walk;
using dvdwalk::Walk;

struct DvdFixture : testing::Test {
    DvdFixture() : services(foldersIn(scratch.path())), module(services.Record()) {
        module.SetDefaults();
        module.m_imagePath = xFilePath(win(scratch.path() / "out" / "disc.iso").c_str());
        services.grabThumbnail = grabWithFfmpeg;
    }
    void add(const std::string& linuxFile) { ASSERT_TRUE(module.AddTracks(nullptr, win(linuxFile).c_str())); }
    fs::path image() const { return scratch.path() / "out" / "disc.iso"; }
    // The image of one file, made by a module that takes the services as the test has set them now.
    bool imageOf(const fs::path& file) {
        tlxArchiveModule disc(services.Record());
        disc.SetDefaults();
        disc.m_imagePath = module.m_imagePath;
        fs::remove(image());
        EXPECT_TRUE(disc.AddTracks(nullptr, win(file).c_str()));
        return disc.ImageFromList(false);
    }
    std::vector<std::string> leftovers(const char* prefix = "demux_") const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(scratch.path() / "temp"))
            if (e.path().filename().string().rfind(prefix, 0) == 0)
                out.push_back(e.path().filename().string());
        return out;
    }
    Scratch scratch;
    xLogger log;
    ScopedLogReceiver receiver{log}; // the program's log, as the application installs it
    TestArchiveServices services;
    tlxArchiveModule module;
};

TEST_F(DvdFixture, ImageWithAStartMenuPlaysEveryTitleFromTheMenu) {
    add(programStream("testsrc"));
    add(programStream("smptebars"));
    // A finished DVD program stream is used as it is.
    const fs::path ready = scratch.path() / "ready.vob";
    run("ffmpeg -nostdin -v error -y -f lavfi -i rgbtestsrc=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 "
        "-t 1 -c:v mpeg2video -b:v 4M -g 12 -aspect 4:3 -c:a mp2 -ac 2 -f dvd " +
        quote(ready));
    add(ready.string());
    static_cast<tlxArchiveMenu*>(module.m_menu)->m_header.text = "Three titles";
    ASSERT_TRUE(module.OnCmdMsg(1192, CN_COMMAND, nullptr, nullptr));
    ASSERT_TRUE(fs::exists(image())) << testing::PrintToString(entries(log));
    EXPECT_EQ(count(log, 'E', ""), 0) << testing::PrintToString(entries(log));
    EXPECT_TRUE(module.m_job.tracks.empty()); // nothing borrowed from the list is kept
    // The menu with the tracks' thumbnails, to be looked at.
    WriteBitmapPng(static_cast<tlxArchiveMenu*>(module.m_menu)->Picture()->Bitmap(),
                   (std::string(TLX_TEST_BINARY_DIR) + "/dvd-start-menu.png").c_str());
    // Two tracks were demultiplexed into files of their own, and those are gone again, as are the
    // start menu's files.
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    EXPECT_EQ(leftovers("menu_"), std::vector<std::string>{});

    int status = 0;
    const std::string verified = capture("isovfy " + quote(image()), &status);
    EXPECT_EQ(status, 0) << verified;
    EXPECT_NE(verified.find("No errors found"), std::string::npos) << verified;
    const std::string listing = capture("7z l " + quote(image()));
    for (const char* name : {"VIDEO_TS/VIDEO_TS.IFO", "VIDEO_TS/VTS_01_0.IFO", "VIDEO_TS/VTS_01_1.VOB"})
        EXPECT_NE(listing.find(name), std::string::npos) << name << "\n" << listing;

    const Walk w = walk(image(), 3);
    EXPECT_EQ(w.failure, "");
    EXPECT_EQ(w.chapters, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(w.buttons, 3);
    EXPECT_EQ(w.menuStills, 4); // before every title and after the last
}

TEST_F(DvdFixture, AConversionsOwnStartMenuIsMadeInTheTemporaryFolderAndRemoved) {
    // The conversion page's builder was made before any folder was known: the archive gives it the
    // temporary folder, so nothing lands in the working folder.
    add(programStream("testsrc"));
    add(programStream("smptebars"));
    std::unique_ptr<iArchiveMenu, void (*)(iArchiveMenu*)> menu(
        CreateArchiveMenu("", services.startMenu, services.multiplexer), [](iArchiveMenu* m) { m->Release(); });
    ArchiveJob job;
    for (int i = 0; i < module.m_tracks.GetCount(); ++i)
        job.tracks.push_back(&module.m_tracks.GetAt(i));
    job.menu = menu.get();
    const fs::path working = scratch.path() / "working", before = fs::current_path();
    fs::create_directories(working);
    fs::current_path(working);
    const bool made = module.DoArchive(&job);
    fs::current_path(before);
    EXPECT_TRUE(made) << testing::PrintToString(entries(log));
    EXPECT_TRUE(fs::is_empty(working));
    EXPECT_EQ(leftovers("menu_"), std::vector<std::string>{});
    const Walk w = walk(image(), 2);
    EXPECT_EQ(w.failure, "");
    EXPECT_EQ(w.buttons, 2);
    EXPECT_EQ(w.chapters, (std::vector<int>{1, 2}));
}

TEST_F(DvdFixture, WithoutAStartMenuTheTitlesPlayInTurn) {
    // A conversion's job: elementary video with and without its audio file, and no start menu.
    const fs::path video = scratch.path() / "clip.m2v", audio = scratch.path() / "clip.mp2";
    run("ffmpeg -nostdin -v error -y -i " + quote(programStream("testsrc")) + " -map 0:v -c copy -f mpeg2video " +
        quote(video));
    run("ffmpeg -nostdin -v error -y -i " + quote(programStream("testsrc")) + " -map 0:a -c copy -f mp2 " +
        quote(audio));
    tlxArchiveTrack withAudio(module.Services().tracks), silent(module.Services().tracks);
    withAudio.m_mainPath = xFilePath(win(video).c_str());
    withAudio.m_audioPath = xFilePath(win(audio).c_str());
    withAudio.m_avFlag = silent.m_avFlag = false;
    silent.m_mainPath = withAudio.m_mainPath;
    ArchiveJob job;
    job.tracks = {&withAudio, &silent};
    job.imageFile = nullptr;
    EXPECT_TRUE(module.DoArchive(&job)) << testing::PrintToString(entries(log));
    EXPECT_EQ(count(log, 'W', "No Menu available"), 1);
    EXPECT_EQ(leftovers("menu_"), std::vector<std::string>{});
    const Walk w = walk(image(), 0);
    EXPECT_EQ(w.failure, "");
    EXPECT_EQ(w.chapters, (std::vector<int>{1, 2}));
    EXPECT_EQ(w.menuStills, 0);
    EXPECT_TRUE(w.stopped);
}

TEST_F(DvdFixture, FailuresAreReportedAndNothingIsClaimed) {
    const fs::path broken = scratch.path() / "broken.mpg";
    { std::ofstream(broken) << std::string(5000, 'z'); }
    add(programStream("testsrc"));
    add(broken.string());
    EXPECT_FALSE(module.ImageFromList(false));
    EXPECT_EQ(count(log, 'E', "DVDCreate: Could not demux " + broken.string()), 1)
        << testing::PrintToString(entries(log));
    EXPECT_FALSE(fs::exists(image()));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});

    // A file that does not open still gives a title; the multiplex stage then reports it.
    module.m_tracks.RemoveAll();
    add((scratch.path() / "gone.mpg").string());
    EXPECT_FALSE(module.ImageFromList(false));
    EXPECT_EQ(count(log, 'E', "DVD Multiplex Error " + image().string()), 1) << testing::PrintToString(entries(log));

    // An image name without a folder part is named in the error; the file set stays unmastered.
    module.m_tracks.RemoveAll();
    add(programStream("testsrc"));
    module.m_imagePath = xFilePath("disc.iso");
    EXPECT_FALSE(module.ImageFromList(false));
    EXPECT_EQ(count(log, 'E', "The image file disc.iso has no folder."), 1) << testing::PrintToString(entries(log));

    // A full disk: mastering fails with its message.
    module.m_imagePath = xFilePath("Z:\\dev\\full");
    EXPECT_FALSE(module.ImageFromList(false));
    EXPECT_EQ(count(log, 'E', "DVD Create Error /dev/full"), 1) << testing::PrintToString(entries(log));
}

// A title of another picture than the first one's, with nothing to convert it: the run stops with one
// message naming the file and both pictures, and makes no image.
TEST_F(DvdFixture, ATitleOfAnotherPictureIsRefusedWithoutAConverter) {
    const fs::path wide = scratch.path() / "wide.vob";
    run("ffmpeg -nostdin -v error -y -f lavfi -i pal75bars=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 "
        "-t 1 -c:v mpeg2video -b:v 3M -g 12 -aspect 16:9 -c:a mp2 -ac 2 -f dvd " +
        quote(wide));
    add(programStream("testsrc"));
    add(wide.string());
    EXPECT_FALSE(module.ImageFromList(false));
    EXPECT_FALSE(fs::exists(image()));
    const std::string expected = wide.string() + " is 16:9 at 720 pixels, the disc's first title 4:3 at "
                                                 "720: one DVD title set holds titles of one picture.";
    EXPECT_EQ(count(log, 'E', expected), 1) << testing::PrintToString(entries(log));
}

// The sound of a program stream reaches its title whatever its kind: MPEG audio and AC-3 as they are (every
// stream, up to the 8 a title holds, and a warning names one past them), LPCM through the converter, and
// without one a refusal that names it.
TEST_F(DvdFixture, EveryKindOfSoundInAProgramStreamReachesItsTitle) {
    struct Case {
        const char* name;
        const char* sound; // FFmpeg's sound arguments
        bool converter;
        std::vector<std::string> formats; // as lsdvd names them, in order; empty: refused
        const char* leftOut = nullptr;    // the warning naming a stream the title cannot take
    };
    const Case cases[] = {
        {"mpeg audio", "-map 0:v -map 1:a -c:a mp2", false, {"mpeg1"}},
        {"ac-3", "-map 0:v -map 1:a -c:a ac3", false, {"ac3"}},
        {"both", "-map 0:v -map 1:a -map 1:a -c:a:0 mp2 -c:a:1 ac3", false, {"mpeg1", "ac3"}},
        {"two ac-3 (two languages)", "-map 0:v -map 1:a -map 1:a -c:a ac3", false, {"ac3", "ac3"}},
        {"two mpeg audio", "-map 0:v -map 1:a -map 1:a -c:a mp2", false, {"mpeg1", "mpeg1"}},
        {"nine streams, one more than a title holds",
         "-map 0:v -map 1:a -map 1:a -map 1:a -map 1:a -map 1:a -map 1:a -map 1:a -map 1:a -map 1:a -c:a mp2 "
         "-c:a:5 ac3 -c:a:6 ac3 -c:a:7 ac3 -c:a:8 ac3",
         false,
         {"mpeg1", "mpeg1", "mpeg1", "mpeg1", "mpeg1", "ac3", "ac3", "ac3"},
         "The AC-3 sound (stream 0x83) of {} is left out: a DVD title holds at most 8 sound streams."},
        {"dts beside mpeg audio",
         "-map 0:v -map 1:a -map 1:a -c:a:0 mp2 -c:a:1 dca -strict -2",
         false,
         {"mpeg1"},
         "The DTS sound (stream 0x88) of {} is left out: the disc's titles take MPEG audio, AC-3 and LPCM sound."},
        {"lpcm beside ac-3",
         "-map 0:v -map 1:a -map 1:a -c:a:0 ac3 -c:a:1 pcm_s16be",
         true,
         {"ac3"},
         "The LPCM sound of {} is left out: it goes on the disc only converted, and the title has other sound."},
        {"lpcm", "-map 0:v -map 1:a -c:a pcm_s16be", true, {"mpeg1"}},
        {"lpcm, no converter", "-map 0:v -map 1:a -c:a pcm_s16be", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = scratch.path() / (std::string("sound '") + c.name + "' ü.mpg");
        run("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i "
            "sine=sample_rate=48000 -t 1 -c:v mpeg2video -b:v 4M -g 12 -aspect 4:3 -ac 2 " +
            std::string(c.sound) + " -f vob " + quote(source));
        services.fitTitle = nullptr;
        if (c.converter) // a stand-in for the conversion engine: FFmpeg's DVD program stream with MPEG audio
            services.fitTitle = [](const CString& file, const CString&, const CString& destination,
                                   tlxArchiveModule::TitlePicture, const std::function<bool()>&) {
                return run("ffmpeg -nostdin -v error -y -i " + quote(LinuxPathOf(file)) +
                           " -c:v copy -c:a mp2 -b:a 192k -f dvd " + quote(LinuxPathOf(destination)));
            };
        const int errors = count(log, 'E', "");
        EXPECT_EQ(imageOf(source), !c.formats.empty());
        if (c.formats.empty()) {
            EXPECT_FALSE(fs::exists(image()));
            EXPECT_EQ(count(log, 'E', "The LPCM sound of " + source.string() + " cannot be put on the disc"), 1)
                << testing::PrintToString(entries(log));
            continue;
        }
        EXPECT_EQ(count(log, 'E', ""), errors) << testing::PrintToString(entries(log));
        if (c.leftOut) {
            std::string warning = c.leftOut;
            warning.replace(warning.find("{}"), 2, source.string());
            EXPECT_EQ(count(log, 'W', warning), 1) << testing::PrintToString(entries(log));
        }
        const std::string listed = capture("lsdvd -a " + quote(image()));
        std::vector<std::string> formats;
        for (size_t at = 0; (at = listed.find("Format: ", at)) != std::string::npos; at += 8)
            formats.push_back(listed.substr(at + 8, listed.find(',', at) - at - 8));
        EXPECT_EQ(formats, c.formats) << listed;
    }
}

// The sound streams each track of the image carries (a part of a title of its first title set), as its
// packs give them: 0xC0.. for MPEG audio, 0x80.. for AC-3 (private stream 1).
std::vector<std::set<int>> trackSoundStreams(const fs::path& image) {
    std::vector<std::set<int>> out;
    dvd_reader_t* dvd = DVDOpen(image.c_str());
    if (!dvd)
        return out;
    ifo_handle_t* vmg = ifoOpen(dvd, 0);
    ifo_handle_t* vts = ifoOpen(dvd, 1);
    dvd_file_t* vobs = DVDOpenFile(dvd, 1, DVD_READ_TITLE_VOBS);
    std::vector<const pgc_t*> parts;
    for (int t = 0; vmg && vts && vobs && t < vmg->tt_srpt->nr_of_srpts; ++t) {
        const ttu_t& ptts = vts->vts_ptt_srpt->title[vmg->tt_srpt->title[t].vts_ttn - 1];
        for (int p = 0; p < ptts.nr_of_ptts; ++p)
            parts.push_back(vts->vts_pgcit->pgci_srp[ptts.ptt[p].pgcn - 1].pgc);
    }
    for (const pgc_t* pgc : parts) {
        std::set<int> streams;
        std::vector<unsigned char> pack(2048);
        for (uint32_t sector = pgc->cell_playback[0].first_sector;
             sector <= pgc->cell_playback[pgc->nr_of_cells - 1].last_sector; ++sector) {
            if (DVDReadBlocks(vobs, int(sector), 1, pack.data()) != 1)
                break;
            for (size_t at = 14 + (pack[13] & 7); at + 9 < pack.size();) {
                if (pack[at] != 0 || pack[at + 1] != 0 || pack[at + 2] != 1)
                    break;
                const int id = pack[at + 3];
                if (id >= 0xC0 && id < 0xE0)
                    streams.insert(id);
                if (id == 0xBD)
                    streams.insert(pack[at + 9 + pack[at + 8]]);
                at += 6 + size_t(pack[at + 4] << 8 | pack[at + 5]);
            }
        }
        out.push_back(streams);
    }
    if (vobs)
        DVDCloseFile(vobs);
    if (vts)
        ifoClose(vts);
    if (vmg)
        ifoClose(vmg);
    DVDClose(dvd);
    return out;
}

// Every title of a disc starts with the sound kind of its first title, so a player finds each title's sound
// as stream 1: a title with a stream of that kind has it first, one without has its sound converted into it
// (said, in German for the German program, before the work starts). Each title then carries its one sound.
TEST_F(DvdFixture, EveryTitleStartsWithTheFirstTitlesSoundKind) {
    const struct {
        const char* name;
        const char* first;                  // FFmpeg's sound arguments of the first title
        const char* second;                 // and of the second
        std::vector<std::set<int>> streams; // of each track
        std::vector<std::string> formats;   // the title set's sounds as lsdvd lists them
        const char* cause = nullptr;        // the conversion announced for the second title
    } cases[] = {
        {"mpeg audio then ac-3",
         "-map 0:v -map 1:a -c:a mp2",
         "-map 0:v -map 1:a -c:a ac3 -ac 6",
         {{0xC0}, {0xC0}},
         {"mpeg1"},
         "ihr Ton ist AC-3, der des ersten Titels der Disc MPEG-Audio"},
        {"ac-3 then mpeg audio",
         "-map 0:v -map 1:a -c:a ac3",
         "-map 0:v -map 1:a -c:a mp2",
         {{0x80}, {0x80}},
         {"ac3"},
         "ihr Ton ist MPEG-Audio, der des ersten Titels der Disc AC-3"},
        {"ac-3 then both",
         "-map 0:v -map 1:a -c:a ac3",
         "-map 0:v -map 1:a -map 1:a -c:a:0 mp2 -c:a:1 ac3",
         {{0x80}, {0x80, 0xC0}},
         {"ac3", "mpeg1"}},
    };
    ApplyUiLanguage(UiLanguage::German);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<fs::path> files;
        for (const char* sound : {c.first, c.second}) {
            files.push_back(scratch.path() / ("sound kind " + std::to_string(files.size()) + ".mpg"));
            run("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i "
                "sine=sample_rate=48000 -t 1 -c:v mpeg2video -b:v 4M -g 12 -aspect 4:3 -ac 2 " +
                std::string(sound) + " -f vob " + quote(files.back()));
        }
        tlxArchiveModule disc(services.Record());
        disc.SetDefaults();
        disc.m_imagePath = module.m_imagePath;
        fs::remove(image());
        for (const fs::path& file : files)
            ASSERT_TRUE(disc.AddTracks(nullptr, win(file).c_str()));
        const int before = log.GetCount(), announcedBefore = count(log, 'I', "wird konvertiert");
        ASSERT_TRUE(disc.ImageFromList(false)) << testing::PrintToString(entries(log));
        if (c.cause) {
            const std::string announced = files[1].string() + " wird konvertiert: " + c.cause + ".";
            EXPECT_EQ(count(log, 'I', announced), 1) << testing::PrintToString(entries(log));
            auto firstLine = [&](const std::string& part) {
                for (int i = before; i < log.GetCount(); ++i)
                    if (std::string(log.GetAt(i).text).find(part) != std::string::npos)
                        return i;
                return -1;
            };
            EXPECT_LT(firstLine(announced), firstLine("-Ton von ")) << "said before the work starts";
        } else {
            EXPECT_EQ(count(log, 'I', "wird konvertiert"), announcedBefore) << testing::PrintToString(entries(log));
        }
        EXPECT_EQ(trackSoundStreams(image()), c.streams);
        const std::string listed = capture("lsdvd -a " + quote(image()));
        std::vector<std::string> formats;
        for (size_t at = 0; (at = listed.find("Format: ", at)) != std::string::npos; at += 8)
            formats.push_back(listed.substr(at + 8, listed.find(',', at) - at - 8));
        EXPECT_EQ(formats, c.formats) << listed;
    }
    ApplyUiLanguage(UiLanguage::English);
}

// The German program says in German which title or sound a DVD cannot take, and why.
TEST_F(DvdFixture, WhatADvdCannotTakeIsSaidInGerman) {
    const struct {
        const char* name;
        const char* ffmpeg; // the source's picture and sound arguments
        char level;
        const char* text; // {} stands for the source
    } cases[] = {
        {"23.976", "-s 720x480 -r 24000/1001 -pix_fmt yuv420p -an -f mpeg2video", 'E',
         "{} kann nicht unverändert auf eine DVD: ihre Bildrate ist 23.976, die einer DVD 25 oder 29.97."},
        {"dts", "-s 720x576 -r 25 -ac 2 -map 0:v -map 1:a -map 1:a -c:a:0 mp2 -c:a:1 dca -strict -2 -f vob", 'W',
         "Der DTS-Ton (Stream 0x88) von {} wird weggelassen: die Titel der Disc nehmen MPEG-Audio, AC-3 und "
         "LPCM-Ton auf."},
        {"lpcm", "-s 720x576 -r 25 -ac 2 -map 0:v -map 1:a -c:a pcm_s16be -f vob", 'E',
         "Der LPCM-Ton von {} kann nicht ohne Konvertierung auf die Disc gebracht werden."},
    };
    services.fitTitle = nullptr;
    ApplyUiLanguage(UiLanguage::German);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = scratch.path() / (std::string(c.name) + ".mpg");
        run("ffmpeg -nostdin -v error -y -f lavfi -i testsrc -f lavfi -i sine=sample_rate=48000 -t 1 "
            "-c:v mpeg2video -b:v 4M -g 12 " +
            std::string(c.ffmpeg) + " " + quote(source));
        imageOf(source);
        std::string text = c.text;
        text.replace(text.find("{}"), 2, source.string());
        EXPECT_EQ(count(log, c.level, text), 1) << testing::PrintToString(entries(log));
    }
    ApplyUiLanguage(UiLanguage::English);
}

// A title whose picture DVD-Video cannot carry (4:2:2, or a rate other than 25 and 29.97) is converted;
// without a converter it is refused naming the cause. A DVD picture goes on as it is.
TEST_F(DvdFixture, ATitleOfAPictureNoDvdCarriesIsConvertedOrRefused) {
    struct Case {
        const char* name;
        const char* picture; // FFmpeg's arguments for an MPEG-2 elementary stream
        const char* cause;   // empty: a DVD picture
    };
    const Case cases[] = {
        {"422", "-s 720x576 -r 25 -pix_fmt yuv422p", "its picture is 4:2:2, a DVD's is 4:2:0"},
        {"23.976", "-s 720x480 -r 24000/1001 -pix_fmt yuv420p", "its frame rate is 23.976, a DVD's 25 or 29.97"},
        {"pal", "-s 720x576 -r 25 -pix_fmt yuv420p", ""},
    };
    for (const Case& c : cases) {
        for (const bool converter : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (converter ? " with a converter" : " without one"));
            const fs::path source = scratch.path() / (std::string("picture ") + c.name + ".m2v");
            run("ffmpeg -nostdin -v error -y -f lavfi -i testsrc -t 1 " + std::string(c.picture) +
                " -c:v mpeg2video -b:v 4M -f mpeg2video " + quote(source));
            int conversions = 0;
            services.fitTitle = nullptr;
            if (converter) // a stand-in for the conversion engine: FFmpeg's DVD program stream
                services.fitTitle = [&](const CString& file, const CString&, const CString& destination,
                                        tlxArchiveModule::TitlePicture picture, const std::function<bool()>&) {
                    ++conversions;
                    // Into the run's own folder in the temporary folder, closed to other users.
                    const fs::path work = fs::path(LinuxPathOf(destination)).parent_path();
                    EXPECT_EQ(work.parent_path(), scratch.path() / "temp");
                    EXPECT_EQ(work.filename().string().rfind(".tlx-", 0), 0u) << work;
                    EXPECT_EQ(fs::status(work).permissions(), fs::perms::owner_all);
                    return run("ffmpeg -nostdin -v error -y -i " + quote(LinuxPathOf(file)) + " -r " +
                               (picture.ntsc ? "30000/1001" : "25") +
                               " -pix_fmt yuv420p -c:v mpeg2video -b:v 4M -f dvd " + quote(LinuxPathOf(destination)));
                };
            const bool refused = !converter && *c.cause;
            EXPECT_EQ(imageOf(source), !refused) << testing::PrintToString(entries(log));
            EXPECT_EQ(fs::exists(image()), !refused);
            EXPECT_EQ(conversions, converter && *c.cause ? 1 : 0);
            EXPECT_EQ(leftovers(""), std::vector<std::string>{}) << "the work folder goes with the run";
            if (refused) {
                EXPECT_EQ(count(log, 'E', source.string() + " cannot be put on a DVD as it is: " + c.cause + "."), 1)
                    << testing::PrintToString(entries(log));
            }
        }
    }
}

// An image run keeps only the image: its work VOBs and its file set go, made or failed, so the next run
// authors into the same volume folder again. A file set the user had there and a ready VOB stay.
TEST_F(DvdFixture, ImageRunsLeaveOnlyTheImage) {
    const fs::path ready = scratch.path() / "ready.vob";
    run("ffmpeg -nostdin -v error -y -f lavfi -i pal75bars=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 "
        "-t 1 -c:v mpeg2video -b:v 3M -g 12 -aspect 4:3 -c:a mp2 -ac 2 -f dvd " +
        quote(ready));
    const std::vector<uint8_t> readyBytes = testsupport::readBytes(ready);
    add(programStream("testsrc"));
    add(ready.string());
    const fs::path items = scratch.path() / "items";
    const auto engineFiles = [&] {
        std::vector<std::string> out;
        for (const fs::path& folder : {items, scratch.path() / "temp"})
            if (fs::exists(folder))
                for (const auto& e : fs::recursive_directory_iterator(folder))
                    out.push_back(fs::relative(e.path(), scratch.path()).string());
        return out;
    };
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        fs::remove(image());
        ASSERT_TRUE(module.ImageFromList(false)) << testing::PrintToString(entries(log));
        EXPECT_TRUE(fs::exists(image()));
        EXPECT_EQ(engineFiles(), std::vector<std::string>{});
        EXPECT_EQ(testsupport::readBytes(ready), readyBytes);
    }
    // A run that fails once the file set is written (mastering onto a full disk) leaves nothing either.
    const xFilePath chosen = module.m_imagePath;
    module.m_imagePath = xFilePath("Z:\\dev\\full");
    EXPECT_FALSE(module.ImageFromList(false));
    EXPECT_EQ(count(log, 'E', "DVD Create Error /dev/full"), 1) << testing::PrintToString(entries(log));
    EXPECT_EQ(engineFiles(), std::vector<std::string>{});
    module.m_imagePath = chosen;

    // The user's own file set in the volume folder is left as it was.
    fs::create_directories(items / "DVDVolume" / "VIDEO_TS");
    testsupport::writeBytes(items / "DVDVolume" / "VIDEO_TS" / "VIDEO_TS.IFO", {1, 2, 3});
    ASSERT_TRUE(module.ImageFromList(false)) << testing::PrintToString(entries(log));
    EXPECT_EQ(engineFiles(), (std::vector<std::string>{"items/DVDVolume", "items/DVDVolume/VIDEO_TS",
                                                       "items/DVDVolume/VIDEO_TS/VIDEO_TS.IFO"}));
    EXPECT_EQ(testsupport::readBytes(items / "DVDVolume" / "VIDEO_TS" / "VIDEO_TS.IFO"),
              (std::vector<uint8_t>{1, 2, 3}));

    // With "Delete Temp Files" off the file set of a finished image is kept: beside the user's, under
    // the next free volume name, and it reads as a DVD.
    services.folders.deleteTempFiles = false;
    ASSERT_TRUE(module.ImageFromList(false)) << testing::PrintToString(entries(log));
    EXPECT_TRUE(fs::exists(items / "DVDVolume1" / "VIDEO_TS" / "VTS_01_0.IFO"));
    EXPECT_FALSE(fs::exists(items / "DVDVolume1" / ".tlx-unfinished"))
        << "a kept set is not taken for an unfinished one";
    EXPECT_TRUE(run("lsdvd " + quote(items / "DVDVolume1") + " >/dev/null 2>&1"));
}

TEST_F(DvdFixture, ElevenTitlesAreRefusedBeforeAnyWork) {
    for (int i = 0; i < 11; ++i)
        add((scratch.path() / ("t" + std::to_string(i) + ".mpg")).string());
    EXPECT_FALSE(module.ImageFromList(false));
    EXPECT_EQ(count(log, 'E', "A start menu holds at most 10 titles; this disc has 11."), 1);
    EXPECT_EQ(leftovers("menu_"), std::vector<std::string>{});
}

// A progress window whose Stop is pressed once the given status is shown.
struct StoppingWindow : iArchiveProgress {
    explicit StoppingWindow(std::string at, std::vector<std::string>* statuses)
        : at(std::move(at)), statuses(statuses) {}
    void SetStatus(const char* text) override {
        statuses->push_back(text);
        pressed = pressed || at == text;
    }
    void SetProgress(int32_t, int32_t) override { reports += pressed; }
    bool StopPressed() override {
        if (asksAfterStop)
            *asksAfterStop += pressed;
        return pressed;
    }
    std::string at;
    std::vector<std::string>* statuses;
    bool pressed = false;
    int reports = 0;
    int* asksAfterStop = nullptr; // how long the work went on after Stop: it asks at every report
};

// A disk that fills in the multiplex stage (the temporary folder) or in the mastering stage (the image's
// folder): the stage's one error names the file it could not write and the cause.
TEST_F(DvdFixture, AFullDiskInAStageIsNamedWithItsFolder) {
    // A conversion's job without a start menu: its title is multiplexed in the temporary folder.
    const fs::path video = scratch.path() / "clip.m2v";
    run("ffmpeg -nostdin -v error -y -i " + quote(programStream("testsrc")) + " -map 0:v -c copy -f mpeg2video " +
        quote(video));
    tlxArchiveTrack title(module.Services().tracks);
    title.m_mainPath = xFilePath(win(video).c_str());
    title.m_avFlag = false;
    const struct {
        const char* stage;
        fs::path folder;
        uint64_t bytes;
    } cases[] = {{"DVD Multiplex Error", scratch.path() / "temp", 16 * 1024},
                 {"DVD Create Error", scratch.path() / "out", 64 * 1024}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        testsupport::SmallDisk disk(c.folder, c.bytes);
        if (!disk.mounted())
            GTEST_SKIP() << "a small file system cannot be mounted here";
        const int before = count(log, 'E', c.stage);
        ArchiveJob job;
        job.tracks = {&title};
        job.imageFile = nullptr;
        EXPECT_FALSE(module.DoArchive(&job));
        const std::vector<std::string> all = entries(log);
        std::vector<std::string> stage;
        for (const std::string& e : all)
            if (e[0] == 'E' && e.find(c.stage) != std::string::npos)
                stage.push_back(e);
        ASSERT_EQ(stage.size(), size_t(before + 1)) << testing::PrintToString(all);
        EXPECT_NE(stage.back().find(c.folder.string() + "/"), std::string::npos) << testing::PrintToString(all);
        EXPECT_NE(stage.back().find("There is not enough space on the disk."), std::string::npos) << stage.back();
    }
}

TEST_F(DvdFixture, StopInEachStageIsReportedAsAStop) {
    add(programStream("testsrc"));
    const struct {
        const char* status;
        const char* stage;
    } cases[] = {{"Creating Start Menu...", "Start menu"},
                 {"Creating DVD Structure...", "Demultiplexing"},
                 {"Multiplexing...", "Multiplexing"},
                 {"Authoring...", "Authoring"},
                 {"Mastering...", "Mastering"}};
    for (const auto& c : cases) {
        std::vector<std::string> statuses;
        int asks = 0;
        services.progress = [&] {
            auto window = std::make_unique<StoppingWindow>(c.status, &statuses);
            window->asksAfterStop = &asks;
            return window;
        };
        fs::remove(image());
        const int errorsBefore = count(log, 'E', "");
        EXPECT_FALSE(module.ImageFromList(false)) << c.stage;
        EXPECT_EQ(count(log, 'W', std::string(c.stage) + " stopped by the user."), 1)
            << testing::PrintToString(entries(log));
        EXPECT_EQ(count(log, 'E', ""), errorsBefore) << testing::PrintToString(entries(log));
        EXPECT_EQ(statuses.back(), c.status);
        EXPECT_LT(asks, 10) << c.stage << " went on after Stop";
        EXPECT_FALSE(fs::exists(image()) && fs::file_size(image()) > 0) << c.stage;
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }
}

} // namespace
