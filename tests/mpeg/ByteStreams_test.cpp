/*
 * Checks byte sources, a windowed input buffer and a leveled log stream against inputs whose right
 * answer is known in advance. Sources are filled by pattern(), read in awkward sizes, and the
 * collected bytes are compared with the original, so a lost, repeated or misplaced byte shows up.
 * TrickleStream sits between a source and the buffer to force short reads. The log tests route
 * text through recordLine into g_lines, which they share, so each of them clears it before
 * logging.
 */
#include "mpeg/BufferStream.h"
#include "mpeg/FileStream.h"
#include "mpeg/InputBuffer.h"
#include "mpeg/LogCallback.h"
#include "tests/mpeg/MediaFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace {

// The i >> 8 term keeps the bytes from repeating every 256 positions. Without it v[256] would
// equal v[0]; with it v[0] is 0 and v[256] is 1792 + 1, which is 1 as a byte, so a block handed
// out from the wrong offset is noticed.
std::vector<uint8_t> pattern(int n) {
    std::vector<uint8_t> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    return v;
}

// A source that hands out at most `chunk` bytes per read, as pipes and slow files do.
class TrickleStream : public mpdx::BufferStream {
public:
    TrickleStream(const std::vector<uint8_t>& v, int chunk) : BufferStream(v.data(), int(v.size())), chunk(chunk) {}
    // A short count here does not mean the end of the source, so a reader has to keep asking until
    // it gets 0.
    int read(void* buffer, int n) override { return BufferStream::read(buffer, std::min(n, chunk)); }
    int chunk;
};

TEST(BufferStream, ReadsInPiecesAndEnds) {
    const auto bytes = pattern(10);
    mpdx::BufferStream s(bytes.data(), 10);
    uint8_t out[8];
    EXPECT_EQ(s.read(out, 8), 8);
    EXPECT_FALSE(s.atEnd());
    EXPECT_EQ(s.read(out, 8), 2);
    EXPECT_EQ(out[1], bytes[9]);
    EXPECT_TRUE(s.atEnd());
    EXPECT_EQ(s.read(out, 8), 0);

    // With a length of 0 the end is reached before any read, even though the pointer is valid.
    mpdx::BufferStream empty(bytes.data(), 0);
    EXPECT_TRUE(empty.atEnd());
    EXPECT_EQ(empty.read(out, 8), 0);
}

TEST(FileStream, ReadsFileAndDetectsEndWithoutLosingAByte) {
    const auto path = mpegtest::scratchFolder() / "filestream";
    const auto bytes = pattern(5000);
    mpegtest::writeFile(path, bytes);

    mpdx::FileStream s(path.c_str());
    std::vector<uint8_t> got;
    uint8_t buf[777];
    // The 5000 bytes do not divide evenly by 777. atEnd() must turn true right after the last
    // byte, or one more pass would read 0 and stop at the assertion, and testing for the end must
    // not swallow a byte, or got would differ from the file.
    while (!s.atEnd()) {
        const int n = s.read(buf, sizeof buf);
        ASSERT_GT(n, 0);
        got.insert(got.end(), buf, buf + n);
    }
    EXPECT_EQ(got, bytes);
    EXPECT_EQ(s.bytesRead, 5000);
    EXPECT_EQ(s.read(buf, 10), 0);
    std::filesystem::remove(path);

    // A file that cannot be opened acts as an empty source, so a loop on atEnd() ends without a
    // separate check.
    mpdx::FileStream none((mpegtest::scratchFolder() / "missing").c_str());
    EXPECT_FALSE(none.isOpen());
    EXPECT_TRUE(none.atEnd());
    EXPECT_EQ(none.read(buf, 10), 0);
}

TEST(InputBuffer, PeekPastTheEndReturnsWhatExists) {
    const auto bytes = pattern(6);
    mpdx::BufferStream src(bytes.data(), 6);
    mpdx::InputBuffer in(&src, 100);
    uint8_t* p = nullptr;
    EXPECT_EQ(in.peek(p, 10), 6);
    EXPECT_TRUE(std::equal(p, p + 6, bytes.begin()));
    EXPECT_TRUE(in.windowAtEnd());
    // Each peek starts behind the previous window, so the six bytes already handed out do not come
    // again.
    EXPECT_EQ(in.peek(p, 10), 0);
}

// Windows of varying sizes, with some bytes given back and some windows extended,
// must hand out the source exactly once and in order, however the source delivers.
TEST(InputBuffer, WindowsCoverTheSourceInOrder) {
    const auto bytes = pattern(20000);
    for (int chunk : {1, 13, 5000, 1 << 20}) {
        SCOPED_TRACE(chunk);
        TrickleStream src(bytes, chunk);
        mpdx::InputBuffer in(&src, 1000);
        std::vector<uint8_t> got;
        for (int i = 0;; ++i) {
            uint8_t* p = nullptr;
            // The wanted size runs from 1 to 800 and is never 0, so a result of 0 can only mean
            // the end of the source.
            const int want = 1 + (i * 37) % 800;
            int n = in.peek(p, want);
            if (n == 0)
                break;
            // got.size() is also the source position of this window, because bytes given back are
            // never added to got. Short reads from the source must not shorten the window; only
            // the end of the source may.
            ASSERT_EQ(n, std::min<int>(want, int(bytes.size() - got.size())));
            if (i % 3 == 0)
                n = in.ensure(5); // grows in place: the pointer stays good
            // Requiring n > 2 leaves at least one byte, so every pass moves forward. At i = 9 both
            // branches run: the window of 334 grows to 339, then shrinks to 337, and the next
            // window must begin with the two bytes given back.
            if (i % 4 == 1 && n > 2) {
                in.giveBack(2);
                n -= 2;
            }
            ASSERT_LE(p + n, in.buffer + in.capacity);
            got.insert(got.end(), p, p + n);
        }
        EXPECT_EQ(got, bytes);
    }
}

TEST(InputBuffer, EnsureAndGiveBackLimits) {
    const auto bytes = pattern(30);
    mpdx::BufferStream src(bytes.data(), 30);
    mpdx::InputBuffer in(&src, 40); // refills take 36 bytes, 4 are kept in reserve
    uint8_t* p = nullptr;
    EXPECT_EQ(in.peek(p, 20), 20);
    // The argument is the number of extra bytes, the result the whole window: 20 + 4 = 24.
    EXPECT_EQ(in.ensure(4), 24);
    EXPECT_EQ(in.ensure(100), 30); // only 30 bytes exist
    // Giving back more than the window holds empties it and goes no further.
    in.giveBack(1000);
    EXPECT_EQ(in.windowLength, 0);
    EXPECT_EQ(in.peek(p, 5), 5);
    EXPECT_EQ(p[0], bytes[0]); // given back bytes come again

    // ensure never writes past the capacity, even when asked for far more than the reserve
    const auto big = pattern(500);
    mpdx::BufferStream bigSrc(big.data(), 500);
    mpdx::InputBuffer small(&bigSrc, 40);
    EXPECT_EQ(small.peek(p, 30), 30);
    // 30 + 400 is cut to the capacity of 40, though the source has 500 bytes.
    EXPECT_EQ(small.ensure(400), 40);
    EXPECT_TRUE(std::equal(p, p + 40, big.begin()));
    EXPECT_EQ(small.ensure(INT_MAX), 40); // no arithmetic overflow on the way
}

TEST(InputBuffer, NoCapacityMeansNoBytes) {
    const auto bytes = pattern(10);
    mpdx::BufferStream src(bytes.data(), 10);
    mpdx::InputBuffer in(&src, 0);
    uint8_t* p = nullptr;
    EXPECT_EQ(in.peek(p, 4), 0);
    EXPECT_EQ(in.ensure(4), 0);
}

std::vector<std::pair<int, std::string>> g_lines;
int recordLine(int level, const char* text) {
    g_lines.emplace_back(level, text);
    // A value other than 0 lets a test tell the callback's result from the 0 that flush returns
    // when there is no callback.
    return 7;
}

TEST(LogCallback, ManipulatorsHandOverLinesAtTheirLevel) {
    g_lines.clear();
    mpdx::LogCallback log(recordLine);
    log << "numpack = " << 12 << mpdx::logDebug;
    // Each manipulator ends one line and empties the text, so a single chain yields three separate
    // lines.
    log << "bad" << mpdx::logError << "careful" << mpdx::logWarning << "note " << 1.5 << mpdx::logInfo;
    const std::vector<std::pair<int, std::string>> want = {
        {3, "numpack = 12"}, {0, "bad"}, {1, "careful"}, {2, "note 1.5"}};
    EXPECT_EQ(g_lines, want);
    EXPECT_EQ(log.str(), "");
    log << "x";
    EXPECT_EQ(log.flush(2), 7); // the callback's result
}

TEST(LogCallback, TextWaitsForACallbackAndOtherStreamsAreLeftAlone) {
    g_lines.clear();
    mpdx::LogCallback log;
    log << "early " << mpdx::logInfo;
    EXPECT_EQ(log.flush(2), 0);
    log.callback = recordLine;
    // The text kept from the earlier logInfo joins this line, and the whole goes out once at the
    // warning level, 1.
    log << "late" << mpdx::logWarning;
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0], std::make_pair(1, std::string("early late")));

    std::ostringstream plain;
    // On a stream that is not a LogCallback the manipulator changes nothing and records no line.
    plain << "kept" << mpdx::logError;
    EXPECT_EQ(plain.str(), "kept");
    EXPECT_EQ(g_lines.size(), 1u);
}

// A part that counts how often it is formatted.
struct Counted {
    // A pointer, so that copies of the part and const references to it still raise the same count.
    int* count;
};
std::ostream& operator<<(std::ostream& os, const Counted& c) {
    ++*c.count;
    return os << "counted";
}

// Lines above the level a sink takes are neither handed on nor formatted.
TEST(LogCallback, LinesAboveTheSinksLevelAreNeitherFormattedNorHandedOn) {
    g_lines.clear();
    int formatted = 0;
    const mpdx::LogSink quiet(recordLine, mpdx::LogLevelInfo);
    quiet.line(mpdx::LogLevelDebug, "picture ", Counted{&formatted});
    quiet.line(mpdx::LogLevelWarning, "careful ", Counted{&formatted});
    mpdx::LogSink().line(mpdx::LogLevelError, Counted{&formatted}); // no callback at all
    // Only the warning counts: the debug line is above the sink's level, and the last sink has no
    // callback.
    EXPECT_EQ(formatted, 1);
    const std::vector<std::pair<int, std::string>> taken = {{1, "careful counted"}};
    EXPECT_EQ(g_lines, taken);

    mpdx::LogCallback log(quiet);
    // The log takes on the sink's level. The debug text is dropped, not held, or it would turn up
    // in front of "bad".
    log << "numpack = " << 12 << mpdx::logDebug << "bad" << mpdx::logError;
    EXPECT_EQ(log.str(), "");
    const std::vector<std::pair<int, std::string>> after = {{1, "careful counted"}, {0, "bad"}};
    EXPECT_EQ(g_lines, after);
}

} // namespace
