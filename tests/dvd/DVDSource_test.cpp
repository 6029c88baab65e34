// The DVD source record: its audio texts, both archive forms, copying, and the VOB list file.
#include "dvd/DVDSource.h"
#include "foundation/LogReceiver.h"

#include "foundation/xArchive.h"
#include "foundation/xLogger.h"
#include "platform/mfc/CMemFile.h"
#include "platform/win32/DrivePaths.h"

#include <gtest/gtest.h>

#include <optional>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

// The lines of the list file's writing, as the conversion writes them.
const ComponentLog kLog{"convert"};

// The substream id is one more than the stream index (128 gives 129), so a form that mixed up the
// two fields would be noticed.
std::shared_ptr<CDVDAudioSource> Track(int index, const char* name) {
    auto t = std::make_shared<CDVDAudioSource>();
    t->streamindex = index;
    t->substreamid = index + 1;
    t->type = 2;
    t->displayname = name;
    return t;
}

// Nearly all fields get a value that a fresh record would not have, so one that is lost on the way
// shows up in a comparison.
CDVDSource Sample() {
    CDVDSource s;
    s.isDVDSource = true;
    s.useRequantDVD = true;
    s.title = 2;
    s.pgc = 3;
    s.lengthinseconds = 4321;
    s.selectedvob = 1;
    s.displayname = "Title 2";
    s.shortname = "DVD_in_D";
    s.targetfolder = "/movies";
    s.listfile = "/tmp/DVDSrc_x.lst";
    s.useAudioTempFile = true;
    s.vobs.Add("/dvd/VTS_02_0.VOB");
    s.vobs.Add("/dvd/VTS_02_1.VOB");
    s.vobs.Add("/dvd/VTS_02_2.VOB");
    s.audioTracks = {Track(128, "English AC3"), Track(129, "Deutsch AC3")};
    s.subtitleStreams = {1, 4};
    s.aspect = 3;
    s.audioExtraDone = 1;
    return s;
}

// Compares only what the keyed form, the stream form and CopyFrom all carry over. The list file,
// subtitle streams, aspect and extra flag are left out and checked by the tests where they matter.
// A failed ASSERT ends this function only; the calling test goes on.
void ExpectSameStored(const CDVDSource& a, const CDVDSource& b) {
    EXPECT_EQ(a.isDVDSource, b.isDVDSource);
    EXPECT_EQ(a.useRequantDVD, b.useRequantDVD);
    EXPECT_EQ(a.useAudioTempFile, b.useAudioTempFile);
    EXPECT_EQ(a.title, b.title);
    EXPECT_EQ(a.pgc, b.pgc);
    EXPECT_EQ(a.lengthinseconds, b.lengthinseconds);
    EXPECT_EQ(a.selectedvob, b.selectedvob);
    EXPECT_EQ(a.displayname, b.displayname);
    EXPECT_EQ(a.shortname, b.shortname);
    EXPECT_EQ(a.targetfolder, b.targetfolder);
    ASSERT_EQ(a.vobs.GetSize(), b.vobs.GetSize());
    for (int i = 0; i < a.vobs.GetSize(); ++i)
        EXPECT_EQ(a.vobs[i], b.vobs[i]);
    // The sizes must agree before the loop indexes both vectors.
    ASSERT_EQ(a.audioTracks.size(), b.audioTracks.size());
    for (size_t i = 0; i < a.audioTracks.size(); ++i) {
        EXPECT_NE(a.audioTracks[i], b.audioTracks[i]); // new objects
        EXPECT_EQ(a.audioTracks[i]->streamindex, b.audioTracks[i]->streamindex);
        EXPECT_EQ(a.audioTracks[i]->substreamid, b.audioTracks[i]->substreamid);
        EXPECT_EQ(a.audioTracks[i]->type, b.audioTracks[i]->type);
        EXPECT_EQ(a.audioTracks[i]->displayname, b.audioTracks[i]->displayname);
    }
}

TEST(DVDSource, AudioTextAndTempFileNames) {
    CDVDSource none;
    CString text = "kept";
    // A record without tracks leaves the caller's text as it was rather than clearing it.
    none.GetAudioText(text);
    EXPECT_EQ(text, "kept");
    // For an empty record the answer is the folder alone, and a closing slash is added only where
    // it is missing.
    EXPECT_EQ(none.GetAudioTempFile(128, "/tmp/a"), "/tmp/a/");
    EXPECT_EQ(none.GetAudioTempFile(128, "/tmp/a/"), "/tmp/a/");

    CDVDSource two = Sample();
    two.GetAudioText(text);
    EXPECT_EQ(text, "English AC3;Deutsch AC3");
    two.audioTracks = {Track(0, ""), Track(1, "")};
    two.GetAudioText(text);
    // Two nameless tracks give the word once and then the separator with nothing after it.
    EXPECT_EQ(text, "Empty;");
    // The record now holds only tracks 0 and 1, so the name is built from the number passed in,
    // without looking for a matching track. The call below shows that a folder ending in a
    // backslash gets no further separator.
    EXPECT_EQ(two.GetAudioTempFile(128, "/movies/DVD"), "/movies/DVD/DVD_in_D_128.ac3");
    EXPECT_EQ(two.GetAudioTempFile(7, "C:\\Movies\\"), "C:\\Movies\\DVD_in_D_7.ac3");
}

TEST(DVDSource, KeyedFormRoundTripsAndCopyFromMakesNewTracks) {
    CDVDSource stored = Sample();
    xArchive* archive = xArchive::Open(nullptr);
    archive->SetStoring(1);
    stored.Serialize(archive);
    CString vob;
    // Keys count from 0, so "vob1" is the second path and "audiotrack1" the second track.
    archive->GetString("vob1", vob);
    EXPECT_EQ(vob, "/dvd/VTS_02_1.VOB");
    EXPECT_NE(archive->GetChild("audiotrack1"), nullptr);
    // The same archive is switched from storing to loading, so the new record reads exactly what
    // was just written.
    archive->SetStoring(0);
    CDVDSource loaded;
    loaded.Serialize(archive);
    archive->Close();
    ExpectSameStored(stored, loaded);
    EXPECT_EQ(loaded.listfile, stored.listfile);
    // The sample had streams {1, 4}, aspect 3 and flag 1. The keyed form does not carry them, so
    // the loaded record still has its defaults.
    EXPECT_TRUE(loaded.subtitleStreams.empty());
    EXPECT_EQ(loaded.aspect, 0);
    EXPECT_EQ(loaded.audioExtraDone, 0);

    CDVDSource copied;
    copied.CopyFrom(&stored);
    ExpectSameStored(stored, copied);
}

// A damaged state file may claim any count: the load is refused at once instead of reading billions
// of entries (a 5 KB file took minutes and gigabytes).
TEST(DVDSource, DamagedCountsInTheKeyedFormAreRefused) {
    // Negative counts and counts that are too large must both fail. The row with 4097 pins the
    // limit for audio tracks below that number, so raising the limit means changing this row.
    const struct {
        const char* key;
        int32_t count;
    } cases[] = {{"countaudio", -1},
                 {"countaudio", 4097},
                 {"countaudio", 0x7FFFFFFF},
                 {"countvobs", -5},
                 {"countvobs", 0x7FFFFFFF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.count);
        xArchive* archive = xArchive::Open(nullptr);
        archive->SetStoring(1);
        CDVDSource stored = Sample();
        stored.Serialize(archive);
        // The count is laid out lowest byte first: 4097, or 0x1001, becomes 01 10 00 00, and -5
        // becomes FB FF FF FF. It replaces the good count after a complete record has been stored,
        // so nothing else in the archive is wrong.
        const uint8_t bytes[4] = {uint8_t(c.count), uint8_t(c.count >> 8), uint8_t(c.count >> 16),
                                  uint8_t(uint32_t(c.count) >> 24)};
        archive->SetData(c.key, bytes, 4);
        archive->SetStoring(0);
        CDVDSource loaded;
        bool refused = false;
        try {
            loaded.Serialize(archive);
        } catch (CException* e) {
            // MFC exceptions are thrown as pointers, and the handler that catches one has to free
            // it with Delete. As the exception ends here, the archive below is closed on both
            // paths.
            e->Delete();
            refused = true;
        }
        archive->Close();
        EXPECT_TRUE(refused);
        // Holds for every row: a bad path count must not leave tracks behind either, although the
        // audio count in that archive is good.
        EXPECT_TRUE(loaded.audioTracks.empty());
        EXPECT_EQ(loaded.vobs.GetSize(), 0);
    }
}

TEST(DVDSource, AssignmentSharesTracksAndKeepsItsOwnExtraFlag) {
    CDVDSource source = Sample();
    CDVDSource copy;
    // The source's flag is 1, so a 0 after the assignment can only be the copy's own value.
    // CopyFrom differs from assignment in the tracks, which it makes anew.
    copy.audioExtraDone = 0;
    copy = source;
    EXPECT_EQ(copy.audioTracks, source.audioTracks); // the same objects
    EXPECT_EQ(copy.subtitleStreams, source.subtitleStreams);
    EXPECT_EQ(copy.aspect, 3);
    EXPECT_EQ(copy.audioExtraDone, 0);
    // Each track is freed once, with the last record that holds it.
    std::weak_ptr<CDVDAudioSource> track = source.audioTracks[0];
    // Overwriting the source drops one of the two holders, and the track lives on through copy.
    // Overwriting copy as well drops the last one.
    source = CDVDSource();
    EXPECT_FALSE(track.expired());
    copy = CDVDSource();
    EXPECT_TRUE(track.expired());
}

TEST(DVDSource, StreamFormRoundTripsWithItsAudioTracks) {
    CDVDSource stored = Sample();
    // 1024 is the step by which the memory file grows, not a limit on the record's size.
    CMemFile file(1024);
    {
        CArchive ar(&file, CArchive::store);
        stored.Serialize(ar);
        // Close writes the archive's buffered bytes into the file, which has to happen before the
        // file is read again.
        ar.Close();
    }
    // Storing leaves the position at the end of the data, so loading has to start from the
    // beginning again.
    file.SeekToBegin();
    CDVDSource loaded;
    {
        CArchive ar(&file, CArchive::load);
        loaded.Serialize(ar);
    }
    ExpectSameStored(stored, loaded);
    EXPECT_EQ(loaded.listfile, ""); // not part of the stream form
}

// A stored short name becomes part of output file names: one that names a file outside the output
// folder refuses the record in both forms; plain names and the empty default load.
TEST(DVDSource, StoredShortNamesNamingOtherFoldersAreRefused) {
    // "C:evil" contains no separator, yet its drive prefix would take the file out of the folder.
    // "a\\b" and "sub/x" cover both kinds of slash.
    struct Case {
        const char* name;
        bool loads;
    } cases[] = {{"DVD_in_D", true}, {"", true},        {"..", false},     {"..\\..\\autostart", false},
                 {"sub/x", false},   {"C:evil", false}, {"/etc/x", false}, {"a\\b", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDVDSource stored = Sample();
        stored.shortname = c.name;
        xArchive* archive = xArchive::Open(nullptr);
        archive->SetStoring(1);
        // Storing stands outside the try block: a bad name is written without complaint, and the
        // refusal is expected only on loading.
        stored.Serialize(archive);
        archive->SetStoring(0);
        CDVDSource keyed;
        bool refused = false;
        try {
            keyed.Serialize(archive);
        } catch (CException* e) {
            e->Delete();
            refused = true;
        }
        archive->Close();
        EXPECT_EQ(refused, !c.loads) << "keyed form";

        CMemFile file(1024);
        {
            CArchive ar(&file, CArchive::store);
            stored.Serialize(ar);
            ar.Close();
        }
        file.SeekToBegin();
        CDVDSource streamed;
        // Cleared so that a refusal of the keyed form cannot count for the stream form.
        refused = false;
        try {
            // The archive lives inside the try block, so it is already gone when the handler runs
            // and before the file itself is destroyed.
            CArchive ar(&file, CArchive::load);
            streamed.Serialize(ar);
        } catch (CException* e) {
            e->Delete();
            refused = true;
        }
        EXPECT_EQ(refused, !c.loads) << "stream form";
        if (c.loads) {
            EXPECT_EQ(streamed.shortname, c.name);
        }
    }
}

// Gives each test a folder name of its own and a log that receives what WriteListFile reports. The
// receiver is optional so that it can start in SetUp and be stopped in TearDown, while m_log still
// exists.
class ListFile : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("tlx dvd.lists " + std::to_string(getpid()));
        // Clears what an earlier process with the same id may have left. The folder is not made
        // again here, so WriteListFile has to create it.
        fs::remove_all(m_dir);
        m_receiver.emplace(m_log);
    }
    void TearDown() override {
        m_receiver.reset();
        fs::remove_all(m_dir);
    }
    // Binary mode keeps the carriage returns that the tests compare. A file that cannot be opened
    // reads as an empty string.
    static std::string Read(const CString& path) {
        std::ifstream in((LPCSTR)path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The temporary folder the program hands.
    CString Folder() const { return m_dir.string().c_str(); }
    fs::path m_dir;
    xLogger m_log;
    std::optional<ScopedLogReceiver> m_receiver; // the lines of the sink go to m_log
};

TEST_F(ListFile, WritesEveryPathWithCrLfUnderAUniqueName) {
    CDVDSource a = Sample(), b = Sample(), empty;
    b.vobs.RemoveAll();
    b.vobs.Add("/dvd/VTS_02_2.VOB");
    // The three lists are written right after one another, so a name taken from the time alone
    // could repeat; the checks below demand different ones.
    ASSERT_TRUE(a.WriteListFile(Folder(), "Generating DVD List File", kLog));
    ASSERT_TRUE(b.WriteListFile(Folder(), "Generating DVD List File", kLog));
    // A record without paths is no error: it gets a list file of its own with nothing in it.
    ASSERT_TRUE(empty.WriteListFile(Folder(), "Generating DVD List File for thumbnail", kLog));
    // In the folder made for it, named after the time, and not one list overwriting another.
    EXPECT_EQ(fs::path((LPCSTR)a.listfile).parent_path(), m_dir);
    // rfind with start position 0 can match only at the beginning, so a result of 0 means that the
    // name starts with this prefix.
    EXPECT_EQ(fs::path((LPCSTR)a.listfile).filename().string().rfind("DVDSrc_", 0), 0u);
    EXPECT_NE(a.listfile, b.listfile);
    EXPECT_NE(b.listfile, empty.listfile);
    EXPECT_EQ(Read(a.listfile), "/dvd/VTS_02_0.VOB\r\n/dvd/VTS_02_1.VOB\r\n/dvd/VTS_02_2.VOB\r\n");
    EXPECT_EQ(Read(b.listfile), "/dvd/VTS_02_2.VOB\r\n");
    EXPECT_EQ(Read(empty.listfile), "");
}

// The program hands its temporary folder in drive form: the list lies in that folder on disk (not in
// a file of that name in the working folder) and keeps the drive form the sources are opened by.
TEST_F(ListFile, AFolderInDriveFormHoldsTheList) {
    const std::string driveForm = WindowsPathFromLinux((m_dir / "drive form").string());
    // An empty result would mean that the folder has no drive form, and the rest of the test would
    // then prove nothing.
    ASSERT_FALSE(driveForm.empty());
    CDVDSource a = Sample();
    ASSERT_TRUE(a.WriteListFile((driveForm + "\\").c_str(), "Generating DVD List File", kLog));
    // The folder was passed with a closing backslash, and exactly one is expected before the file
    // name.
    EXPECT_EQ(std::string((LPCSTR)a.listfile).rfind(driveForm + "\\DVDSrc_", 0), 0u) << (LPCSTR)a.listfile;
    // Cuts off the folder and its backslash and puts the bare file name behind the Linux path, so
    // the list is read from where it should lie on disk.
    const fs::path onDisk =
        m_dir / "drive form" / fs::path(std::string((LPCSTR)a.listfile).substr(driveForm.size() + 1));
    EXPECT_EQ(Read(onDisk.string().c_str()), "/dvd/VTS_02_0.VOB\r\n/dvd/VTS_02_1.VOB\r\n/dvd/VTS_02_2.VOB\r\n");
}

TEST_F(ListFile, AFolderThatCannotBeMadeFailsWithAnErrorEntry) {
    // SetUp has cleared the name, so a plain file can take it, and no folder can then be made
    // there. The temporary stream closes the file at the end of the statement.
    std::ofstream(m_dir.string()) << "a file where the folder should be";
    CDVDSource a = Sample();
    EXPECT_FALSE(a.WriteListFile(Folder(), "Generating DVD List File", kLog));
    bool error = false;
    for (POSITION pos = m_log.GetStartPosition(); pos;) {
        int key = 0;
        tlxLogEntry entry;
        m_log.GetNextAssoc(pos, key, entry);
        // The entry has to be an error and contain the list's path, so listfile is read here even
        // though the call failed.
        error = error || (entry.level == xLogger::LevelError && CString(entry.text).Find(a.listfile) >= 0);
    }
    EXPECT_TRUE(error);
    fs::remove(m_dir);
}

} // namespace
