// The DVD title a graph's DVD source section is built from, taken from a DVD source record.
#include "convert/DvdTitleSourceOf.h"
#include "dvd/DVDSource.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<CDVDAudioSource> Track(int index, const char* name) {
    auto t = std::make_shared<CDVDAudioSource>();
    t->streamindex = index;
    t->type = 2;
    t->displayname = name;
    return t;
}

} // namespace

// What a graph's DVD source section is built from: the record's fields, and each track's file
// named as GetAudioTempFile names it for the track's stream in the target folder.
TEST(DVDSource, TitleSourceForTheGraphCarriesTracksAndTheirFiles) {
    CDVDSource s;
    s.isDVDSource = true;
    s.shortname = "DVD_in_D";
    s.listfile = "/tmp/DVDSrc_1.lst";
    s.targetfolder = "/movies/out";
    s.title = 2;
    s.pgc = 3;
    s.lengthinseconds = 3600;
    s.subtitleStreams = {1, 4};
    s.audioTracks = {Track(128, "English AC3"), Track(0xC0, "MPEG")};
    DirectShow::DvdTitleSource t = DvdTitleSourceOf(s);
    EXPECT_EQ(t.listfile, "/tmp/DVDSrc_1.lst");
    EXPECT_EQ(t.title, 2);
    EXPECT_EQ(t.pgc, 3);
    EXPECT_EQ(t.lengthInSeconds, 3600);
    EXPECT_EQ(t.subtitleStreams, (std::vector<int>{1, 4}));
    ASSERT_EQ(t.audioTracks.size(), 2u);
    EXPECT_EQ(t.audioTracks[0].streamindex, 128);
    EXPECT_EQ(t.audioTracks[0].tempFile, std::string(s.GetAudioTempFile(128, s.targetfolder)));
    EXPECT_EQ(t.audioTracks[1].tempFile, std::string(s.GetAudioTempFile(0xC0, s.targetfolder)));
    EXPECT_NE(t.audioTracks[0].tempFile, t.audioTracks[1].tempFile);

    // A track chosen by its stream number is named to the source by the id its packets carry: an
    // AC-3 and an MPEG audio stream of one title may share a number.
    struct Row {
        int number, type, id;
    } rows[] = {{1, 0, 0x81}, {1, 2, 0xC1}, {0, 4, 0xA0}, {3, 6, 0x8B}, {2, 7, 2}, {2, -1, 2}};
    for (const Row& r : rows) {
        auto track = Track(r.number, "track");
        track->type = r.type;
        s.audioTracks = {track};
        t = DvdTitleSourceOf(s);
        ASSERT_EQ(t.audioTracks.size(), 1u);
        EXPECT_EQ(t.audioTracks[0].streamindex, r.id) << r.number << " of type " << r.type;
        EXPECT_EQ(t.audioTracks[0].tempFile, std::string(s.GetAudioTempFile(r.number, s.targetfolder)));
    }
}
