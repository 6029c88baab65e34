// The archive module: adding tracks, handing jobs over, and the dialogs' command states.
#include "DiscTestSupport.h"
#include "TestArchiveServices.h"

#include "foundation/LogReceiver.h"

#include "platform/mfc/CMemFile.h"
#include "resources/UiLanguage.h"

#include <fstream>

namespace {
using namespace disctest;

// Drives an archive module the way its dialog does, through command ids and direct calls, and
// checks the track list, the command states, the log and the files made. The fixture wires the
// module to recorded services whose callbacks a test may replace at any time, even after the
// module is built, because the module's calls still reach the replacement. Tracks go in through
// AddTracks, commands act on them, and DoArchive or Serialize takes them further. The last test
// needs no fixture, as it is about building the module at all.
struct ModuleFixture : testing::Test {
    ModuleFixture() : services(foldersIn(scratch.path())), module(services.Record()) { module.SetDefaults(); }
    // Asks for a command's state as a menu update would. The state starts at -1, so a command that
    // nobody answers counts as not enabled, just like one that is switched off.
    bool enabled(UINT id) {
        struct Probe : CCmdUI {
            void Enable(BOOL on) override { state = on; }
            BOOL state = -1;
        } probe;
        module.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &probe, nullptr);
        return probe.state == TRUE;
    }
    // Writes each track as one string for easy comparison: "clip[es]+C:\m\clip.ac3" is a track
    // without the m_avFlag that has a separate audio file, and plain "c" has the flag and no such
    // file.
    std::vector<std::string> titles() {
        std::vector<std::string> out;
        for (int i = 0; i < module.m_tracks.GetCount(); ++i) {
            tlxArchiveTrack& t = module.m_tracks.GetAt(i);
            out.push_back(std::string(t.m_title) + (t.m_avFlag ? "" : "[es]") +
                          (t.m_audioPath.IsEmpty() ? "" : "+" + std::string(t.m_audioPath.GetPath())));
        }
        return out;
    }
    // The order of these members matters: the services take their folders from the scratch path
    // and the module takes its record from the services. The log is received before either is
    // built and outlives both.
    Scratch scratch;
    xLogger log;
    ScopedLogReceiver receiver{log};
    TestArchiveServices services;
    tlxArchiveModule module;
};

TEST_F(ModuleFixture, AddsTracksAndJoinsAudioByTitle) {
    EXPECT_TRUE(module.AddTracks(nullptr, "C:\\m\\clip.MPV"));
    EXPECT_FALSE(module.AddTracks(nullptr, "C:\\m\\clip.MPV")); // same path: one track
    // Joining audio to a listed video counts as success although the list does not grow; the title
    // "clip" is what links the two files.
    EXPECT_TRUE(module.AddTracks(nullptr, "C:\\m\\clip.ac3"));
    EXPECT_FALSE(module.AddTracks(nullptr, "C:\\m\\notes.txt"));
    EXPECT_EQ(titles(), std::vector<std::string>{"clip[es]+C:\\m\\clip.ac3"});
    EXPECT_EQ(count(log, 'E', "No video track matches"), 0);
    // An audio file without its video is named in Linux form, in the program's language.
    const fs::path other = scratch.path() / "other.ac3";
    for (const auto& [language, text] : {std::pair{UiLanguage::English, "No video track matches the audio file "},
                                         std::pair{UiLanguage::German, "Kein Videotitel passt zur Audiodatei "}}) {
        ApplyUiLanguage(language);
        // The call succeeds even without a matching video, so the log entry is the only sign that
        // the audio was left out.
        EXPECT_TRUE(module.AddTracks(nullptr, win(other).c_str()));
        EXPECT_EQ(count(log, 'E', text + other.string()), 1) << testing::PrintToString(entries(log));
    }
    // The language outlasts the test, and later tests look for English messages. The loop uses
    // EXPECT, not ASSERT, so a failed check still gets here.
    ApplyUiLanguage(UiLanguage::English);
}

TEST_F(ModuleFixture, AudioListedBeforeItsVideoJoinsWithoutAnError) {
    const std::vector<CString> files = {"C:\\a\\b.mp2", "C:\\a\\lone.wav", "C:\\a\\b.mpg", "C:\\a\\c.vob"};
    EXPECT_TRUE(module.AddTracks(&files));
    // b.mp2 comes before b.mpg in the list and still ends up on its track, so audio must not be
    // judged unmatched until the whole list has been seen.
    EXPECT_EQ(titles(), (std::vector<std::string>{"b+C:\\a\\b.mp2", "c"}));
    // Only the audio file without any video is reported, once.
    EXPECT_EQ(count(log, 'E', "No video track matches the audio file"), 1);
    EXPECT_EQ(count(log, 'E', "lone.wav"), 1);
    // The open dialog's choice goes the same way; a project type without a filter is refused.
    services.chooseFiles = [](int) { return std::vector<CString>{"C:\\a\\d.m2v"}; };
    EXPECT_TRUE(module.AddTracks());
    EXPECT_EQ(titles().back(), "d[es]");
    module.m_job.projectType = 7;
    EXPECT_FALSE(module.AddTracks());
    EXPECT_EQ(count(log, 'E', "Project type isn't supported."), 1);
}

TEST_F(ModuleFixture, JobTracksAreLetGoWhenDoArchiveReturns) {
    tlxArchiveTrack* borrowed = new tlxArchiveTrack;
    ArchiveJob job;
    // The same track is listed twice, and these are plain pointers to an object the test owns and
    // deletes later, so any left in the module would dangle.
    job.tracks = {borrowed, borrowed};
    for (int mode : {int(ARCHIVE_FILE), int(ARCHIVE_RAW), 9}) {
        job.mode = mode;
        EXPECT_TRUE(module.DoArchive(&job)) << mode;
        EXPECT_TRUE(module.m_job.tracks.empty()) << mode;
        EXPECT_EQ(module.m_job.menu, nullptr);
    }
    delete borrowed; // the caller's tracks are gone; the module holds nothing of them
    // An image job of an unknown type fails and lets go as well.
    job.tracks = {};
    job.mode = ARCHIVE_IMAGE;
    job.projectType = 6;
    EXPECT_FALSE(module.DoArchive(&job));
}

TEST_F(ModuleFixture, SaveToImageNeedsAnImagePathAndTracks) {
    EXPECT_FALSE(enabled(1192));
    module.AddTracks(nullptr, "C:\\a\\b.mpg");
    // Adding a track is enough here because SetDefaults has already given an image path; clearing
    // that path below disables the command again.
    EXPECT_TRUE(enabled(1192));
    module.m_imagePath = xFilePath("");
    EXPECT_FALSE(enabled(1192));
    // The list holds a track but none is selected, and this command works on the selection.
    EXPECT_FALSE(enabled(4001));
    module.m_tracks.Select(0, true, 0);
    EXPECT_TRUE(enabled(4001));
    module.OnCmdMsg(4001, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(module.m_tracks.GetCount(), 0);
}

TEST_F(ModuleFixture, EditStartMenuShowsEveryTrackToTheMenuDialog) {
    module.AddTracks(nullptr, "C:\\a\\one.mpg");
    module.AddTracks(nullptr, "C:\\a\\two.vob");
    std::vector<std::string> names;
    int type = -1;
    services.startMenu = [&](tlxArchiveMenu& menu) {
        for (iThumbSource* s : menu.Sources())
            names.push_back((LPCSTR)s->GetName());
        type = menu.m_projectType;
        return true;
    };
    module.OnCmdMsg(1198, CN_COMMAND, nullptr, nullptr);
    EXPECT_TRUE(enabled(1189));
    module.OnCmdMsg(1189, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(names, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(type, PROJECT_VCD);
    // The sources were pointers to the module's own tracks, which may be removed once the dialog
    // has closed.
    EXPECT_TRUE(static_cast<tlxArchiveMenu*>(module.m_menu)->Sources().empty()); // nothing borrowed is kept
    for (UINT dataType : {1147u, 1148u}) {
        module.OnCmdMsg(dataType, CN_COMMAND, nullptr, nullptr);
        EXPECT_FALSE(enabled(1189)) << dataType;
    }
}

TEST_F(ModuleFixture, EditStartMenuIsDisabledAndDoesNothingWithoutABuilder) {
    module.AddTracks(nullptr, "C:\\a\\one.mpg");
    int shown = 0;
    services.startMenu = [&](tlxArchiveMenu&) { return ++shown, true; };
    module.m_menu->Release();
    module.m_menu = nullptr;
    for (UINT type : {1198u, 1199u, 1200u}) {
        module.OnCmdMsg(type, CN_COMMAND, nullptr, nullptr);
        EXPECT_FALSE(enabled(1189)) << type;
        // The command is sent although it is disabled, so the handler itself must cope with the
        // null menu and not rely on the state check.
        module.OnCmdMsg(1189, CN_COMMAND, nullptr, nullptr);
    }
    EXPECT_EQ(shown, 0);
}

TEST_F(ModuleFixture, UdfImageWorksWithoutTracksOnTheChosenFolder) {
    // A volume folder elsewhere than the item folder, holding a small VIDEO_TS.
    const fs::path chosen = scratch.path() / "my disc" / "VIDEO_TS";
    fs::create_directories(chosen);
    { std::ofstream(chosen / "VIDEO_TS.IFO") << std::string(2048, 'x'); }
    module.m_imagePath = xFilePath(win(scratch.path() / "out" / "disc.iso").c_str());
    EXPECT_FALSE(enabled(1418)); // the default volume folder has no VIDEO_TS
    // The chosen path is the VIDEO_TS folder itself, while the image is made from its parent: "my
    // disc\VIDEO_TS" gives the volume folder "my disc".
    module.m_videoTsPath = xFilePath(win(chosen).c_str());
    EXPECT_EQ(std::string(module.VolumeFolder()), win(scratch.path() / "my disc"));
    EXPECT_TRUE(enabled(1418));
    EXPECT_EQ(module.m_tracks.GetCount(), 0);
    module.OnCmdMsg(1418, CN_COMMAND, nullptr, nullptr);
    ASSERT_TRUE(fs::exists(scratch / "out/disc.iso")) << testing::PrintToString(entries(log));
    // A separate program lists the image, so the check does not depend on the code that wrote it.
    const std::string listing = capture("7z l " + quote(scratch / "out/disc.iso"));
    EXPECT_NE(listing.find("VIDEO_TS/VIDEO_TS.IFO"), std::string::npos) << listing;
    module.m_imagePath = xFilePath("");
    EXPECT_FALSE(enabled(1418));
}

TEST_F(ModuleFixture, StreamFormKeepsCapacityTracksAndStartMenu) {
    module.OnCmdMsg(2333, CN_COMMAND, nullptr, nullptr);
    module.AddTracks(nullptr, "C:\\a\\one.mpg");
    module.AddTracks(nullptr, "C:\\a\\two.m2v");
    module.AddTracks(nullptr, "C:\\a\\two.ac3");
    static_cast<tlxArchiveMenu*>(module.m_menu)->m_header.text = "Header";
    static_cast<tlxArchiveMenu*>(module.m_menu)->m_footer.colour = RGB(1, 2, 3);
    CMemFile file;
    {
        // The inner block closes the archive, which flushes its buffer into the file; rewinding
        // before that could leave data unwritten.
        CArchive ar(&file, CArchive::store);
        module.Serialize(ar);
    }
    file.SeekToBegin();
    // SetDefaults is not called on this module, so what it holds afterwards does not come from
    // there.
    tlxArchiveModule loaded(services.Record());
    loaded.AddTracks(nullptr, "C:\\a\\replaced.mpg"); // loading replaces the list
    {
        CArchive ar(&file, CArchive::load);
        loaded.Serialize(ar);
    }
    // The capacity is above 4294967295, so storing it in 32 bits would bring back 517832704.
    EXPECT_EQ(loaded.m_capacity, 4812800000LL);
    const std::vector<std::string> before = titles();
    // titles() reads only the fixture's module, so the loaded tracks are copied into it, under
    // their own keys, after the expected strings were taken.
    module.m_tracks.RemoveAll();
    for (int i = 0; i < loaded.m_tracks.GetCount(); ++i)
        module.m_tracks[loaded.m_tracks.GetKeyAt(i).GetPath()] = loaded.m_tracks.GetAt(i);
    EXPECT_EQ(titles(), before);
    EXPECT_EQ(std::string(static_cast<tlxArchiveMenu*>(loaded.m_menu)->m_header.text), "Header");
    EXPECT_EQ(static_cast<tlxArchiveMenu*>(loaded.m_menu)->m_footer.colour, RGB(1, 2, 3));
    EXPECT_EQ(file.GetPosition(), file.GetLength()); // everything stored was read back
    // A loaded track edits through the archive's track editor.
    std::vector<std::string> edited;
    services.editTrack = [&](const char* file, CString&, int64_t&, xDib&) { return edited.push_back(file), false; };
    // A stream cannot carry a callback, so a loaded track has to be connected to the module's
    // services again before it can open the editor.
    loaded.m_tracks.GetAt(0).Activate(0);
    EXPECT_EQ(edited, std::vector<std::string>{std::string(loaded.m_tracks.GetAt(0).m_mainPath.GetPath())});
}

// A module is made with every service of the program, or not at all: the refusal names what is missing.
TEST(ArchiveModuleServices, AModuleWithoutAServiceIsRefusedNamingIt) {
    TestArchiveServices services;
    const std::pair<std::function<void(ArchiveModuleServices&)>, std::string> cases[] = {
        {[](ArchiveModuleServices& r) { r.progress = nullptr; }, "the progress window"},
        {[](ArchiveModuleServices& r) { r.tracks.editTrack = nullptr; }, "the track edit dialog"},
        {[](ArchiveModuleServices& r) { r.startMenu = nullptr; }, "the start-menu dialog"},
        {[](ArchiveModuleServices& r) { r.multiplexer.reset(); }, "the multiplexer"},
        {[](ArchiveModuleServices& r) { r.loadBurnLibrary = nullptr; }, "the burning library"},
    };
    for (const auto& [take, name] : cases) {
        // Every round starts from a complete record, so exactly one service is missing and the
        // message can be matched to it.
        ArchiveModuleServices record = services.Record();
        take(record);
        try {
            tlxArchiveModule module(record);
            ADD_FAILURE() << "made without " << name;
        } catch (const std::invalid_argument& refused) {
            EXPECT_NE(std::string(refused.what()).find(name), std::string::npos) << refused.what();
        }
    }
    // The counterpart to the cases above: with nothing taken away, no name is returned.
    EXPECT_EQ(MissingArchiveService(services.Record()), nullptr);
    EXPECT_EQ(CreateArchiveMenu("C:\\Temp", nullptr, BuildMultiplexer()), nullptr)
        << "a start-menu builder needs its dialog";
}

} // namespace
