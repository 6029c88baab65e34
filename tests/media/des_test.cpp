// The timeline wrappers: groups of both kinds, tracks, sources placed after the last one, the
// n-th source, removing a range from a track and from the whole timeline, the output size of a
// video group, and node objects attaching all their parts.
#include "media/des/TimelineWrappers.h"
#include "media/xMediaType.h"

#include "tests/platform/dshow/FakeFilters.h"

#include "platform/dshow/MediaType.h"

namespace {

using namespace DES;
// DirectShow counts time in units of 100 nanoseconds, so M is a tenth of a second and 10 * M is
// one second.
constexpr LONGLONG M = 1000000;

// Gives each test a fresh timeline with one video group that holds one empty track. The base class
// is set up first and torn down last, around everything the timeline does.
class Timeline : public fake::GraphTest {
protected:
    void SetUp() override {
        GraphTest::SetUp();
        // A failed ASSERT here skips the test body, but TearDown still runs, so it has to cope
        // with a fixture that is only partly built.
        ASSERT_TRUE(timeline.Create());
        video = timeline.AddVideoGroup(24, SIZE{352, 288}, 25.0);
        ASSERT_NE(video, nullptr);
        xAMTimelineGroup group(video);
        IAMTimelineObj* node = group.AddTrack(timeline.Get());
        ASSERT_NE(node, nullptr);
        track.Attach(node);
    }
    void TearDown() override {
        // The track wrapper consists of three parts, each with a Release of its own, so the calls
        // must be qualified and all three made. They come before the timeline is released and the
        // base class cleans up.
        track.iAMTimelineObj::Release();
        track.iAMTimelineTrack::Release();
        track.iAMTimelineComp::Release();
        timeline.Release();
        GraphTest::TearDown();
    }
    // A null node gives {-1, -1}, which matches none of the expected ranges, so a missing source
    // fails the comparison instead of crashing the test.
    std::pair<LONGLONG, LONGLONG> TimesOf(IAMTimelineObj* node) {
        REFERENCE_TIME start = -1, stop = -1;
        if (node)
            node->GetStartStop(&start, &stop);
        return {start, stop};
    }
    xAMTimeline timeline;
    IAMTimelineObj* video = nullptr;
    xAMTimelineTrack track;
};

TEST_F(Timeline, SourcesFollowTheLastOne) {
    EXPECT_EQ(track.GetSrc(0), nullptr);
    // The first range is cut from the file, the second is the place on the timeline. {0, 0} as the
    // place means "after the last source": 60 - 10 = 50 units of M, starting at 0 on the empty
    // track.
    IAMTimelineObj* first = track.AddSource(timeline.Get(), "a.mpg", {10 * M, 60 * M}, {0, 0}, 1);
    EXPECT_EQ(TimesOf(first), std::make_pair(LONGLONG(0), 50 * M));
    // Starts where the first source stops, at 50, and lasts 20, so it ends at 70.
    IAMTimelineObj* second = track.AddSource(timeline.Get(), "b.avi", {0, 20 * M}, {0, 0}, 1);
    EXPECT_EQ(TimesOf(second), std::make_pair(50 * M, 70 * M));
    // An explicit place is taken as given and leaves a gap from 70 to 80. The duration checked
    // below is the end of this last source, gap included.
    IAMTimelineObj* placed = track.AddSource(timeline.Get(), "a.mpg", {0, 10 * M}, {80 * M, 90 * M}, 2);
    EXPECT_EQ(TimesOf(placed), std::make_pair(80 * M, 90 * M));
    EXPECT_EQ(track.GetSrc(1), second);
    EXPECT_EQ(track.GetSrc(3), nullptr);
    EXPECT_EQ(timeline.GetDuration(), 90 * M);

    xAMTimelineSrc source(second); // both parts see the node
    EXPECT_TRUE(source.iAMTimelineObj::IsValid());
    EXPECT_TRUE(source.iAMTimelineSrc::IsValid());
    EXPECT_TRUE(source.SetStretchMode(2));
    int mode = 0;
    source.iAMTimelineSrc::Get()->GetStretchMode(&mode);
    EXPECT_EQ(mode, 2);
    EXPECT_TRUE(source.SetMediaName("c.wmv"));
    EXPECT_EQ(source.iAMTimelineSrc::m_scratch, "c.wmv");
}

TEST_F(Timeline, RemovingARange) {
    track.AddSource(timeline.Get(), "a.mpg", {0, 20 * M}, {0, 20 * M}, 1);
    track.AddSource(timeline.Get(), "b.mpg", {0, 20 * M}, {40 * M, 60 * M}, 1);
    // The source at 0 to 20 loses its second half and becomes 0 to 10. The one at 40 to 60 lies
    // behind the removed 20 units and moves forward to 20 to 40.
    ASSERT_TRUE(track.RemoveRange(10 * M, 30 * M));
    EXPECT_EQ(TimesOf(track.GetSrc(0)), std::make_pair(LONGLONG(0), 10 * M));
    EXPECT_EQ(TimesOf(track.GetSrc(1)), std::make_pair(20 * M, 40 * M));
    EXPECT_EQ(track.GetSrc(2), nullptr);

    // The whole timeline emptied, as before clips are added again.
    ASSERT_TRUE(timeline.RemoveRange(0, timeline.GetDuration()));
    EXPECT_EQ(track.GetSrc(0), nullptr);
    EXPECT_EQ(timeline.GetDuration(), 0);
}

TEST_F(Timeline, GroupsAndTheirTypes) {
    IAMTimelineObj* audio = timeline.AddAudioGroup(44100);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(timeline.GetGroupCount(), 2);
    // Groups are numbered from 0 in the order they were added; the fixture's video group came
    // first.
    EXPECT_EQ(timeline.GetGroup(1), audio);

    xAMTimelineGroup sound(audio);
    AM_MEDIA_TYPE type{};
    ASSERT_TRUE(sound.GetMediaType(&type));
    EXPECT_EQ(type.majortype, MEDIATYPE_Audio);
    // The media type can own a separately allocated format block. It has to be freed before the
    // same variable is filled again below.
    FreeMediaType(type);
    EXPECT_EQ(sound.GetTrackCount(), 0);

    xAMTimelineGroup picture(video);
    EXPECT_EQ(picture.GetTrackCount(), 1);
    double fps = 0;
    picture.iAMTimelineGroup::Get()->GetOutputFPS(&fps);
    EXPECT_EQ(fps, 25.0);
    ASSERT_TRUE(picture.SetOutputSize(SIZE{720, 576}));
    ASSERT_TRUE(picture.GetMediaType(&type));
    DirectShow::xMediaType size;
    size.Set(&type);
    // The header is read from size after the original has been freed, so size must hold its own
    // copy of the format.
    FreeMediaType(type);
    ASSERT_NE(size.GetBitmapInfoHeader(), nullptr);
    EXPECT_EQ(size.GetBitmapInfoHeader()->biBitCount, 24);
    // 720 * 576 pixels at 24 bits, or 3 bytes, each give 1244160 bytes. The picture size is the
    // new one while the bit depth is still that of AddVideoGroup.
    EXPECT_EQ(size.GetBitmapInfoHeader()->biSizeImage, 1244160u);

    // A track attached through any of its parts is attached through all three.
    xAMTimelineTrack other;
    // The cast picks the Attach of one particular part, since the wrapper inherits from several.
    static_cast<iAMTimelineComp&>(other).Attach(track.iAMTimelineObj::Get());
    EXPECT_TRUE(other.iAMTimelineTrack::IsValid());
    EXPECT_TRUE(other.iAMTimelineObj::IsValid());
}

// Uses no fixture, and Create is never called: wrappers that hold nothing must answer with null, 0
// or false.
TEST(TimelineWithout, AnyTimelineAnswersNothing) {
    xAMTimeline empty;
    EXPECT_EQ(empty.AddVideoGroup(24, SIZE{1, 1}, 0), nullptr);
    EXPECT_EQ(empty.GetDuration(), 0);
    EXPECT_EQ(empty.GetGroupCount(), 0);
    EXPECT_FALSE(empty.Release());
    iAMTimelineTrack track;
    EXPECT_EQ(track.GetSrc(0), nullptr);
    EXPECT_FALSE(track.RemoveRange(0, 1));
    iAMTimelineObj obj;
    // With no node to move, the value passed in comes straight back.
    EXPECT_EQ(obj.MoveBy(5), 5);
}

} // namespace
