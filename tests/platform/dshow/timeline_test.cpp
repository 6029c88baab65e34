// The editing services' timeline: groups, tracks and sources with timeline and media times, the
// next source over half-open ranges, emptying a range (cutting and splitting sources), moving,
// the duration and the interfaces each kind of node answers.
#include "FakeFilters.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComApi.h"
#include "platform/dshow/Timeline.h"

namespace fake {
namespace {

constexpr REFERENCE_TIME M = 1000000; // 0.1 s

class TimelineTest : public GraphTest {
protected:
    void SetUp() override {
        GraphTest::SetUp();
        ASSERT_EQ(CoCreateInstance(CLSID_AMTimeline, nullptr, CLSCTX_INPROC_SERVER, IID_IAMTimeline,
                                   reinterpret_cast<void**>(&timeline)),
                  S_OK);
        IAMTimelineObj* group = nullptr;
        ASSERT_EQ(timeline->CreateEmptyNode(&group, TIMELINE_MAJOR_TYPE_GROUP), S_OK);
        IAMTimelineObj* trackNode = nullptr;
        ASSERT_EQ(timeline->CreateEmptyNode(&trackNode, TIMELINE_MAJOR_TYPE_TRACK), S_OK);
        IAMTimelineComp* comp = nullptr;
        ASSERT_EQ(group->QueryInterface(IID_IAMTimelineComp, reinterpret_cast<void**>(&comp)), S_OK);
        ASSERT_EQ(comp->VTrackInsBefore(trackNode, 0), S_OK);
        comp->Release();
        ASSERT_EQ(timeline->AddGroup(group), S_OK);
        group->Release();
        ASSERT_EQ(trackNode->QueryInterface(IID_IAMTimelineTrack, reinterpret_cast<void**>(&track)), S_OK);
        trackNode->Release();
    }
    void TearDown() override {
        if (track)
            track->Release();
        if (timeline)
            timeline->Release();
        GraphTest::TearDown();
    }
    void Add(REFERENCE_TIME start, REFERENCE_TIME stop, REFERENCE_TIME mstart, const char16_t* file = u"a.mpg") {
        IAMTimelineObj* node = nullptr;
        ASSERT_EQ(timeline->CreateEmptyNode(&node, TIMELINE_MAJOR_TYPE_SOURCE), S_OK);
        node->SetStartStop(start, stop);
        IAMTimelineSrc* src = nullptr;
        ASSERT_EQ(node->QueryInterface(IID_IAMTimelineSrc, reinterpret_cast<void**>(&src)), S_OK);
        src->SetMediaTimes(mstart, mstart + (stop - start));
        BSTR name = SysAllocString(file);
        src->SetMediaName(name);
        SysFreeString(name);
        src->Release();
        ASSERT_EQ(track->SrcAdd(node), S_OK);
        node->Release();
    }
    struct Span {
        REFERENCE_TIME start, stop, mstart, mstop;
        bool operator==(const Span&) const = default;
    };
    // Every source of the track in order, through GetNextSrc from 0.
    std::vector<Span> Sources() {
        std::vector<Span> out;
        REFERENCE_TIME t = 0;
        IAMTimelineObj* node = nullptr;
        while (track->GetNextSrc(&node, &t) == S_OK) {
            Span s{};
            node->GetStartStop(&s.start, &s.stop);
            EXPECT_EQ(t, s.stop);
            IAMTimelineSrc* src = nullptr;
            node->QueryInterface(IID_IAMTimelineSrc, reinterpret_cast<void**>(&src));
            src->GetMediaTimes(&s.mstart, &s.mstop);
            src->Release();
            node->Release();
            out.push_back(s);
        }
        return out;
    }

    IAMTimeline* timeline = nullptr;
    IAMTimelineTrack* track = nullptr;
};

TEST_F(TimelineTest, ThreeClipsFromTwoFilesWithAGap) {
    Add(0, 20 * M, 10 * M, u"a.mpg");
    Add(40 * M, 50 * M, 0, u"b.avi");
    Add(30 * M, 40 * M, 20 * M, u"a.mpg"); // added out of order: kept by start
    EXPECT_EQ(Sources(),
              (std::vector<Span>{
                  {0, 20 * M, 10 * M, 30 * M}, {30 * M, 40 * M, 20 * M, 30 * M}, {40 * M, 50 * M, 0, 10 * M}}));
    REFERENCE_TIME duration = 0;
    timeline->GetDuration(&duration);
    EXPECT_EQ(duration, 50 * M);

    // Half-open ranges: a source ending at the time is not the next one.
    IAMTimelineObj* node = nullptr;
    REFERENCE_TIME t = 20 * M;
    ASSERT_EQ(track->GetNextSrc(&node, &t), S_OK);
    REFERENCE_TIME start = 0, stop = 0;
    node->GetStartStop(&start, &stop);
    EXPECT_EQ(start, 30 * M);
    node->Release();
    t = 50 * M;
    EXPECT_EQ(track->GetNextSrc(&node, &t), S_FALSE);
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(track->GetSrcAtTime(&node, 25 * M, 0), S_FALSE); // the gap
    ASSERT_EQ(track->GetSrcAtTime(&node, 30 * M, 0), S_OK);
    IAMTimelineSrc* src = nullptr;
    node->QueryInterface(IID_IAMTimelineSrc, reinterpret_cast<void**>(&src));
    BSTR name = nullptr;
    src->GetMediaName(&name);
    EXPECT_EQ(std::u16string(name), u"a.mpg");
    SysFreeString(name);
    src->Release();

    // A source removed leaves the others.
    EXPECT_EQ(node->Remove(), S_OK);
    node->Release();
    long count = 0;
    track->GetSourcesCount(&count);
    EXPECT_EQ(count, 2);
}

TEST_F(TimelineTest, ZeroBetweenCutsAndSplits) {
    struct Case {
        std::vector<Span> before; // media times follow the timeline times' length
        REFERENCE_TIME from, to;
        std::vector<Span> after;
    } cases[] = {
        // The end of the first source goes; the second is untouched.
        {{{0, 20 * M, 0, 20 * M}, {40 * M, 60 * M, 0, 20 * M}},
         10 * M,
         30 * M,
         {{0, 10 * M, 0, 10 * M}, {40 * M, 60 * M, 0, 20 * M}}},
        // A source across the whole range is split in two.
        {{{0, 60 * M, 100 * M, 160 * M}},
         10 * M,
         20 * M,
         {{0, 10 * M, 100 * M, 110 * M}, {20 * M, 60 * M, 120 * M, 160 * M}}},
        // One inside goes; one starting inside loses its beginning.
        {{{10 * M, 15 * M, 0, 5 * M}, {15 * M, 25 * M, 0, 10 * M}}, 10 * M, 20 * M, {{20 * M, 25 * M, 5 * M, 10 * M}}},
        // Touching the range's edges is not inside it.
        {{{0, 10 * M, 0, 10 * M}, {20 * M, 30 * M, 0, 10 * M}},
         10 * M,
         20 * M,
         {{0, 10 * M, 0, 10 * M}, {20 * M, 30 * M, 0, 10 * M}}},
    };
    for (const Case& c : cases) {
        IAMTimelineObj* n = nullptr;
        REFERENCE_TIME t = 0;
        while (track->GetNextSrc(&n, &t) == S_OK) {
            n->Remove();
            n->Release();
            t = 0;
        }
        for (const Span& s : c.before)
            Add(s.start, s.stop, s.mstart);
        ASSERT_EQ(track->ZeroBetween(c.from, c.to), S_OK);
        EXPECT_EQ(Sources(), c.after) << c.from << ".." << c.to;
    }

    // What follows the emptied range moves up to close it.
    ASSERT_EQ(track->MoveEverythingBy(20 * M, -10 * M), S_OK);
    EXPECT_EQ(Sources(), (std::vector<Span>{{0, 10 * M, 0, 10 * M}, {10 * M, 20 * M, 0, 10 * M}}));
    REFERENCE_TIME duration = 0;
    timeline->GetDuration(&duration);
    EXPECT_EQ(duration, 20 * M);
}

TEST_F(TimelineTest, GroupsTracksAndTheirInterfaces) {
    long groups = 0;
    timeline->GetGroupCount(&groups);
    ASSERT_EQ(groups, 1);
    IAMTimelineObj* group = nullptr;
    ASSERT_EQ(timeline->GetGroup(&group, 0), S_OK);
    long tracks = 0, withComps = 0;
    ASSERT_EQ(timeline->GetCountOfType(0, &tracks, &withComps, TIMELINE_MAJOR_TYPE_TRACK), S_OK);
    EXPECT_EQ(tracks, 1);
    IAMTimelineComp* comp = nullptr;
    ASSERT_EQ(group->QueryInterface(IID_IAMTimelineComp, reinterpret_cast<void**>(&comp)), S_OK);
    IAMTimelineObj* layer = nullptr;
    ASSERT_EQ(comp->GetRecursiveLayerOfType(&layer, 0, TIMELINE_MAJOR_TYPE_TRACK), S_OK);
    IAMTimelineTrack* same = nullptr;
    layer->QueryInterface(IID_IAMTimelineTrack, reinterpret_cast<void**>(&same));
    EXPECT_EQ(same, track);
    same->Release();
    void* none = nullptr;
    EXPECT_EQ(layer->QueryInterface(IID_IAMTimelineGroup, &none), E_NOINTERFACE);
    EXPECT_EQ(layer->QueryInterface(IID_IAMTimelineSrc, &none), E_NOINTERFACE);
    IAMTimelineGroup* belongs = nullptr;
    ASSERT_EQ(layer->GetGroupIBelongTo(&belongs), S_OK);
    layer->Release();

    AM_MEDIA_TYPE audio{};
    audio.majortype = MEDIATYPE_Audio;
    EXPECT_EQ(belongs->SetMediaType(&audio), S_OK);
    AM_MEDIA_TYPE back{};
    EXPECT_EQ(belongs->GetMediaType(&back), S_OK);
    EXPECT_EQ(back.majortype, MEDIATYPE_Audio);
    EXPECT_EQ(belongs->SetOutputFPS(25.0), S_OK);
    double fps = 0;
    belongs->GetOutputFPS(&fps);
    EXPECT_EQ(fps, 25.0);
    belongs->Release();
    comp->Release();

    // A node of another timeline kind is refused where a track or source belongs.
    IAMTimelineObj* source = nullptr;
    timeline->CreateEmptyNode(&source, TIMELINE_MAJOR_TYPE_SOURCE);
    EXPECT_EQ(timeline->AddGroup(source), E_INVALIDARG);
    EXPECT_EQ(track->SrcAdd(group), E_INVALIDARG);
    group->Release();

    // A node that outlives its timeline no longer names it.
    IAMTimeline* owner = nullptr;
    ASSERT_EQ(source->GetTimelineNoRef(&owner), S_OK);
    EXPECT_EQ(owner, timeline);
    track->Release();
    track = nullptr;
    timeline->Release();
    timeline = nullptr;
    EXPECT_EQ(source->GetTimelineNoRef(&owner), E_NOINTERFACE);
    source->Release();
}

} // namespace
} // namespace fake
