// The frame timer: decoded frames, in showing order, with or without times of their own, get
// start and end times; frames decoded before any time is known are timed back from the first
// timed one; frames that end before the segment start are dropped; pictures that fill gaps last
// until the next one starts.
#include "platform/dshow/filters/FrameTimer.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <utility>
#include <vector>

namespace {

using tlx::dshow::FrameTimer;

constexpr REFERENCE_TIME kFrame = 400000;
constexpr int64_t kNone = AV_NOPTS_VALUE;

struct Delivered {
    int id; // the frame's width stands for its identity
    REFERENCE_TIME start, end;
    bool operator==(const Delivered&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Delivered& d) {
    return out << "#" << d.id << " " << d.start << ".." << d.end;
}

// A small grey picture as a decoder hands it out (with its own buffer), `id` pixels wide.
AVFrame* Picture(int id) {
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_GRAY8;
    frame->width = id;
    frame->height = 2;
    EXPECT_EQ(av_frame_get_buffer(frame, 0), 0);
    return frame;
}

// Places frames 1, 2, ... with the given times (kFrame long each), then ends the stream.
std::vector<Delivered> Time(const std::vector<int64_t>& times, REFERENCE_TIME fallback = 0, bool finish = true,
                            bool fillGaps = false) {
    std::vector<Delivered> out;
    FrameTimer timer(
        [&](AVFrame* f, REFERENCE_TIME start, REFERENCE_TIME end) {
            out.push_back({f->width, start, end});
            return S_OK;
        },
        fillGaps);
    timer.Reset(fallback);
    for (size_t i = 0; i < times.size(); ++i) {
        AVFrame* frame = Picture(int(i + 1));
        EXPECT_EQ(timer.Place(frame, times[i], kFrame), S_OK);
        av_frame_free(&frame);
    }
    if (finish) {
        EXPECT_EQ(timer.Finish(), S_OK);
    }
    return out;
}

TEST(FrameTimer, TimesFramesInShowingOrder) {
    struct Case {
        const char* what;
        std::vector<int64_t> times;
        REFERENCE_TIME fallback;
        std::vector<Delivered> expected;
    } cases[] = {
        {"each its own time",
         {0, kFrame, 2 * kFrame},
         0,
         {{1, 0, kFrame}, {2, kFrame, 2 * kFrame}, {3, 2 * kFrame, 3 * kFrame}}},
        {"untimed frames follow the one before",
         {kFrame, kNone, kNone},
         0,
         {{1, kFrame, 2 * kFrame}, {2, 2 * kFrame, 3 * kFrame}, {3, 3 * kFrame, 4 * kFrame}}},
        {"a time of its own wins over the count",
         {0, kNone, 5 * kFrame},
         0,
         {{1, 0, kFrame}, {2, kFrame, 2 * kFrame}, {3, 5 * kFrame, 6 * kFrame}}},
        {"a key picture without a time is timed back from the next",
         {kNone, kNone, 3 * kFrame, kNone},
         0,
         {{1, kFrame, 2 * kFrame},
          {2, 2 * kFrame, 3 * kFrame},
          {3, 3 * kFrame, 4 * kFrame},
          {4, 4 * kFrame, 5 * kFrame}}},
        {"a stream without times starts at the fall-back",
         {kNone, kNone},
         7 * kFrame,
         {{1, 7 * kFrame, 8 * kFrame}, {2, 8 * kFrame, 9 * kFrame}}},
        {"frames ending at or before the segment start are dropped",
         {-3 * kFrame, kNone, kNone, kNone, kNone},
         0,
         {{4, 0, kFrame}, {5, kFrame, 2 * kFrame}}},
        {"a frame showing at the segment start is kept",
         {-kFrame / 2, kNone},
         0,
         {{1, -kFrame / 2, kFrame / 2}, {2, kFrame / 2, 3 * kFrame / 2}}},
        {"pre-roll frames timed back are dropped too", {kNone, kNone, 0}, 0, {{3, 0, kFrame}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Time(c.times, c.fallback), c.expected) << c.what;
}

// Filling gaps, a picture lasts until the next one starts, as a player shows a variable frame rate:
// it is handed on once more for the gap after it; the last one lasts its own length or the gap
// before it, whichever is longer. Each frame goes on at once.
TEST(FrameTimer, PicturesFillTheGapsAfterThem) {
    struct Case {
        const char* what;
        std::vector<int64_t> times;
        std::vector<Delivered> expected;
    } cases[] = {
        {"a constant rate is unchanged",
         {0, kFrame, 2 * kFrame},
         {{1, 0, kFrame}, {2, kFrame, 2 * kFrame}, {3, 2 * kFrame, 3 * kFrame}}},
        {"a gap is filled by the picture before it",
         {0, kFrame, 4 * kFrame, 5 * kFrame},
         {{1, 0, kFrame},
          {2, kFrame, 2 * kFrame},
          {2, 2 * kFrame, 4 * kFrame},
          {3, 4 * kFrame, 5 * kFrame},
          {4, 5 * kFrame, 6 * kFrame}}},
        {"the last picture lasts the gap before it",
         {0, 3 * kFrame},
         {{1, 0, kFrame}, {1, kFrame, 3 * kFrame}, {2, 3 * kFrame, 4 * kFrame}, {2, 4 * kFrame, 6 * kFrame}}},
        {"pictures closer than their length overlap",
         {0, kFrame / 2, kFrame},
         {{1, 0, kFrame}, {2, kFrame / 2, 3 * kFrame / 2}, {3, kFrame, 2 * kFrame}}},
        {"times rounded to 100 ns leave gaps of a unit that fill nothing",
         {0, kFrame + 1, 2 * kFrame + 1},
         {{1, 0, kFrame}, {2, kFrame + 1, 2 * kFrame + 1}, {3, 2 * kFrame + 1, 3 * kFrame + 1}}},
        {"a gap of half a picture is filled",
         {0, 3 * kFrame / 2},
         {{1, 0, kFrame},
          {1, kFrame, 3 * kFrame / 2},
          {2, 3 * kFrame / 2, 5 * kFrame / 2},
          {2, 5 * kFrame / 2, 3 * kFrame}}},
        {"a time going back fills nothing",
         {2 * kFrame, kFrame},
         {{1, 2 * kFrame, 3 * kFrame}, {2, kFrame, 2 * kFrame}}},
        {"fillings before the segment start are dropped",
         {-3 * kFrame, -kFrame, kFrame / 2},
         {{2, 0, kFrame / 2}, {3, kFrame / 2, 3 * kFrame / 2}, {3, 3 * kFrame / 2, 2 * kFrame}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Time(c.times, 0, true, true), c.expected) << c.what;
    EXPECT_EQ(Time({0, kFrame}, 0, false, true), (std::vector<Delivered>{{1, 0, kFrame}, {2, kFrame, 2 * kFrame}}))
        << "nothing waits for the next frame";
}

// Without any time, at most 16 frames wait: the 17th times them from the fall-back start, so a
// stream without times is not held back to its end.
TEST(FrameTimer, WaitsForAFewFramesOnly) {
    std::vector<Delivered> out = Time(std::vector<int64_t>(17, kNone), kFrame, false);
    ASSERT_EQ(out.size(), 17u);
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(out[size_t(i)], (Delivered{i + 1, (i + 1) * kFrame, (i + 2) * kFrame}));
    EXPECT_TRUE(Time({kNone, kNone}, 0, false).empty()); // still waiting without the end
}

// A downstream refusal stops the delivery and is handed back; a reset forgets what waits.
TEST(FrameTimer, RefusalsAndResets) {
    int delivered = 0;
    FrameTimer timer([&](AVFrame*, REFERENCE_TIME, REFERENCE_TIME) {
        ++delivered;
        return S_FALSE;
    });
    AVFrame* frame = Picture(1);
    EXPECT_EQ(timer.Place(frame, kNone, kFrame), S_OK);
    EXPECT_EQ(timer.Place(frame, kNone, kFrame), S_OK);
    EXPECT_EQ(timer.Place(frame, 2 * kFrame, kFrame), S_FALSE);
    EXPECT_EQ(delivered, 1); // the first waiting frame was refused: the rest were not offered
    timer.Reset();
    EXPECT_EQ(timer.Place(frame, kNone, kFrame), S_OK);
    timer.Reset();
    EXPECT_EQ(timer.Finish(), S_OK);
    EXPECT_EQ(delivered, 1);
    av_frame_free(&frame);
}

} // namespace
