/*
 * Draws menus into still pictures and checks them in three ways: by reading single pixels back, by
 * encoding them and probing the streams with external tools, and by building disc images around
 * them. The drawing tests use flat-coloured thumbnails, so that a thumbnail and a yellow name can
 * be told apart by exact colour. The encoding tests mostly start from one composed menu, encode it
 * to files in the scratch directory and inspect the codec, size and log messages. One helper
 * bypasses the menu class and drives the encoder block directly, which gives sizes at a chosen
 * step to compare with.
 */
#include "disc/MenuButtonLayout.h"
#include "foundation/LogReceiver.h"
#include "tests/support/TestPaths.h"
#include "disc/MenuStillPicture.h"
#include "disc/StillEncoderLibrary.h"
#include "foundation/xLogger.h"
#include "platform/gdi/Surface.h"
#include "maker/libraries/StillEncoderBlock.h"
#include "maker/libraries/VcdImageBuilder.h"
#include "tests/maker/libraries/MakerMedia.h"

#include <gmock/gmock.h>

#include <cstring>
#include <random>
#include <sstream>
#include <tuple>

using namespace makertest;
using testing::HasSubstr;

namespace {

// Answers the pixel as red, green, blue, with y counted from the top. Rows lie bottom-up and each
// pixel is stored blue first, so in a picture 576 high y = 0 reads stored row 575, and the bytes
// are swapped on return. Neither coordinate is checked.
std::array<int, 3> at(const StillPicture& p, int x, int y) {
    const uint8_t* px = p.Bits() + size_t(p.Height() - 1 - y) * p.Stride() + x * 3;
    return {px[2], px[1], px[0]};
}

// Paints its rectangle in one colour.
struct FlatThumbnail : iMenuThumbnail {
    COLORREF colour;
    explicit FlatThumbnail(COLORREF c) : colour(c) {}
    void Draw(HDC dc, int x, int y, int w, int h, int, double) override {
        HBRUSH brush = CreateSolidBrush(colour);
        // FillRect leaves out the right and bottom edges, so x + w and y + h paint exactly w by h
        // pixels.
        RECT r{x, y, x + w, y + h};
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
};

// Only weight and face are set; the remaining fields stay zero, and the size is given with each
// menu entry instead.
LOGFONT labelFont() {
    LOGFONT f{};
    f.lfWeight = FW_NORMAL;
    std::strcpy(f.lfFaceName, "Arial");
    return f;
}

// Looks for an exact match, so blended edge pixels of smoothed text don't count. Rows are clamped
// to the picture because a band above or below a button may reach past it; columns are not, so
// callers must keep left and right inside.
bool anyOf(const StillPicture& p, RECT r, std::array<int, 3> colour) {
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, p.Height()); ++y)
        for (int x = r.left; x < r.right; ++x)
            if (at(p, x, y) == colour)
                return true;
    return false;
}

// With seven titles the first three names stand above their thumbnails and the rest below; with
// five every name stands above. The pictures go to PNG files to be looked at.
TEST(MenuStill, ButtonsPlaceThumbnailsAndNames) {
    // Entries take the font's address, so it has to outlive them.
    static const LOGFONT font = labelFont();
    // Five and seven lie on either side of the switch from one name placement to the other.
    for (int count : {5, 7}) {
        MenuStillPicture menu(1, BuildMultiplexer());
        std::vector<MenuButtonEntry> entries;
        for (int i = 0; i < count; ++i)
            entries.push_back({i == 1 ? nullptr : std::make_shared<FlatThumbnail>(RGB(0, 0, 200)),
                               "Title " + std::to_string(i + 1), &font, RGB(255, 255, 0), 20});
        EXPECT_EQ(menu.DrawButtons(std::move(entries)), 0);
        WriteBitmapPng(menu.Bitmap(), (scratch() / ("menu " + std::to_string(count) + ".png")).c_str());
        for (int i = 0; i < count; ++i) {
            RECT b;
            // Stops the test on failure, since b would otherwise be read without a value.
            ASSERT_TRUE(MenuButtonRect(count, i, b));
            // With seven titles count / 2 is 3, so buttons 0 to 2 have their names above and 3 to
            // 6 below.
            const bool above = count < 6 || i < count / 2;
            // Both bands are 56 rows high and keep 8 rows away from the button, so its own edge is
            // not searched.
            const RECT over{b.left, b.top - 64, b.right, b.top - 8},
                under{b.left, b.bottom + 8, b.right, b.bottom + 64};
            EXPECT_EQ(anyOf(menu, over, {255, 255, 0}), above) << count << " titles, button " << i;
            EXPECT_EQ(anyOf(menu, under, {255, 255, 0}), !above) << count << " titles, button " << i;
            const int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
            // Button 1 was given no thumbnail, so its centre must still be black while the others
            // show the thumbnail's blue.
            EXPECT_EQ(at(menu, cx, cy), (i == 1 ? std::array<int, 3>{0, 0, 0} : std::array<int, 3>{0, 0, 200}));
        }
    }
    // More than ten titles have no places: nothing is drawn.
    MenuStillPicture many(1, BuildMultiplexer());
    // The vector copies one entry eleven times, so all of them share a single thumbnail object.
    std::vector<MenuButtonEntry> eleven(
        11, MenuButtonEntry{std::make_shared<FlatThumbnail>(RGB(0, 0, 200)), "x", &font, RGB(255, 255, 0), 20});
    // Too many titles still answer 0, so the result alone doesn't tell that nothing was drawn; the
    // pixel check below does.
    EXPECT_EQ(many.DrawButtons(std::move(eleven)), 0);
    EXPECT_FALSE(anyOf(many, RECT{0, 0, 704, 576}, {0, 0, 200}));
}

// A name wider than its button is cut at its end with an ellipsis, so that it shows its start; it was
// centred and cut at both sides, showing a piece of its middle.
TEST(MenuStill, ANameWiderThanItsButtonKeepsItsStartAndEndsInAnEllipsis) {
    static const LOGFONT font = labelFont();
    MenuStillPicture menu(5, BuildMultiplexer());
    std::vector<MenuButtonEntry> entries;
    for (const char* name : {"Die außergewöhnlich lange Überschrift eines Dokumentarfilms über Straßenbahnen", "B"})
        entries.push_back({std::make_shared<FlatThumbnail>(RGB(0, 0, 200)), name, &font, RGB(255, 255, 0), 20});
    ASSERT_EQ(menu.DrawButtons(std::move(entries)), 0);
    WriteBitmapPng(menu.Bitmap(), (scratch() / "menu long name.png").c_str());
    RECT b;
    ASSERT_TRUE(MenuButtonRect(2, 0, b));
    const RECT label{b.left, b.top - 64, b.right, b.top - 8};
    EXPECT_TRUE(anyOf(menu, label, {255, 255, 0}));
    // A name that fits leaves the outermost columns free, so one yellow pixel in the first or last
    // column means the text was cut by the edge.
    EXPECT_FALSE(anyOf(menu, RECT{label.left, label.top, label.left + 1, label.bottom}, {255, 255, 0}))
        << "the name runs out of its button on the left";
    EXPECT_FALSE(anyOf(menu, RECT{label.right - 1, label.top, label.right, label.bottom}, {255, 255, 0}))
        << "the name runs out of its button on the right";
}

// A menu of buttons and text, as the start-menu builder composes it.
void compose(MenuStillPicture& menu) {
    static const LOGFONT font = labelFont();
    // The backdrop is generated once and reused by later calls that find it in the scratch
    // directory.
    const std::string png = (scratch() / "backdrop.png").string();
    if (!fs::exists(png))
        ffmpeg({"-f", "lavfi", "-i", "testsrc=size=352x288", "-frames:v", "1", png});
    menu.LoadImage(png.c_str(), 0, 0, menu.Width(), menu.Height());
    std::vector<MenuButtonEntry> entries;
    for (int i = 0; i < 3; ++i)
        entries.push_back({std::make_shared<FlatThumbnail>(RGB(40 * i, 90, 200)), "Title " + std::to_string(i + 1),
                           &font, RGB(255, 255, 255), 20});
    menu.DrawButtons(std::move(entries));
}

struct Probe {
    std::string codec;
    int width = 0, height = 0;
};
// Reads the first video stream's properties from key=value lines, in whatever order they come:
// "width=704" gives 704 from position 6. Without such lines the codec stays empty and the sizes 0,
// which fails the callers' comparisons.
Probe probe(const std::string& file) {
    const std::string out = tool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                  "stream=codec_name,width,height", "-of", "default=noprint_wrappers=1", file});
    Probe p;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("codec_name=", 0) == 0)
            p.codec = line.substr(11);
        else if (line.rfind("width=", 0) == 0)
            p.width = std::stoi(line.substr(6));
        else if (line.rfind("height=", 0) == 0)
            p.height = std::stoi(line.substr(7));
    }
    return p;
}

// What one menu type must yield. The limit is in bytes and exclusive; 0 means the size is not
// checked.
struct StillCase {
    int type;
    const char* codec;
    int height;
    uint64_t limit;
    bool muxed;
};
// GoogleTest finds this by argument lookup and prints "type 3" in place of the struct's raw bytes.
void PrintTo(const StillCase& c, std::ostream* out) {
    *out << "type " << c.type;
}

class MenuStillEncoding : public testing::TestWithParam<StillCase> {};

// VCD and SVCD stills fit their limits and are multiplexed as stills; DVD stills are not, even
// when a multiplexed path is given.
TEST_P(MenuStillEncoding, EncodesAndMultiplexes) {
    const StillCase& c = GetParam();
    MenuStillPicture menu(c.type, BuildMultiplexer());
    compose(menu);
    const std::string video = (scratch() / ("menu type " + std::to_string(c.type) + ".mpv")).string();
    const std::string muxed = (scratch() / ("menu type " + std::to_string(c.type) + " muxed.mpg")).string();
    ASSERT_EQ(menu.EncodeMenuStill(video.c_str(), muxed.c_str()), 0);
    const Probe p = probe(video);
    EXPECT_EQ(p.codec, c.codec);
    EXPECT_EQ(p.width, 704);
    EXPECT_EQ(p.height, c.height);
    if (c.limit) {
        EXPECT_LT(fs::file_size(video), c.limit);
    }
    EXPECT_EQ(fs::exists(muxed), c.muxed);
    if (c.muxed) {
        const Probe m = probe(muxed);
        EXPECT_EQ(m.codec, c.codec);
        EXPECT_EQ(m.height, c.height);
        // The multiplexed file must consist of whole blocks of 2324 or 2048 bytes; a partial block
        // at the end fails.
        EXPECT_EQ(fs::file_size(muxed) % 2324 == 0 || fs::file_size(muxed) % 2048 == 0, true);
    }
}

INSTANTIATE_TEST_SUITE_P(Types, MenuStillEncoding,
                         testing::Values(StillCase{1, "mpeg1video", 576, 40960, true},
                                         StillCase{2, "mpeg1video", 480, 40960, true},
                                         StillCase{3, "mpeg2video", 576, 229376, true},
                                         StillCase{5, "mpeg2video", 576, 0, false}));

// Drives the encoder library through its block, as the menu still does, for one size-limited
// step; the stream's size, 0 on failure.
size_t encodeStep(const StillPicture& rgb, int kind, int step, const std::string& file) {
    // The published planes point into this converted copy, so it must live until they are
    // withdrawn below.
    StillPicture planes(rgb, StillPicture::KindYCbCr);
    PublishStillPlanes(planes.YPlane(), planes.CbPlane(), planes.CrPlane(), planes.Width(), planes.Height());
    uint8_t block[maker::StillBlockSize] = {};
    EXPECT_EQ(LoadStillEncoder(block), 0);
    maker::StillSet(block, maker::StillStreamKind, kind);
    maker::StillSet(block, maker::StillBitRate, kind == 1 ? 1152000 : 2100000);
    maker::StillSet(block, maker::StillMode, 3);
    maker::StillSet(block, maker::StillStep, step);
    maker::StillSet(block, maker::StillWidth, rgb.Width());
    maker::StillSet(block, maker::StillHeight, rgb.Height());
    // Chroma is halved both ways: a 704 by 576 picture has chroma planes of 352 by 288.
    maker::StillSet(block, maker::StillChromaWidth, rgb.Width() / 2);
    maker::StillSet(block, maker::StillChromaHeight, rgb.Height() / 2);
    maker::StillSetPointer<maker::StillFrameSupplier>(block, maker::StillSupplier, StillFrameSupplierCallback);
    maker::StillSetPointer<maker::StillOutputWriter>(block, maker::StillWriter, StillOutputWriterCallback);
    FILE* out = std::fopen(file.c_str(), "wb");
    PublishStillOutput(out);
    int result = StillEncoderEncode(block), groups = 0;
    // The flag is read anew through the state pointer after each group; the loop ends when it
    // clears or a call fails.
    while (result == 0 &&
           maker::StillGet(maker::StillGetPointer<uint8_t*>(block, maker::StillState), maker::StillStateMoreGroups)) {
        result = StillEncoderEncodeGroup(block);
        ++groups;
    }
    StillEncoderEnd(block);
    // Withdrawn before the file is closed, so that the writer callback is not left with a closed
    // file.
    PublishStillOutput(nullptr);
    std::fclose(out);
    PublishStillPlanes(nullptr, nullptr, nullptr, 0, 0);
    // One picture makes exactly one group, so a failure in the first call is reported here too.
    EXPECT_EQ(groups, 1);
    // The size is taken after fclose, when buffered bytes have reached the file.
    return result == 0 ? fs::file_size(file) : 0;
}

TEST(MenuStill, StreamShrinksAsTheStepGrows) {
    MenuStillPicture menu(3, BuildMultiplexer());
    compose(menu);
    std::vector<size_t> sizes;
    for (int step : {0, 4, 12, 31}) {
        const std::string file = (scratch() / ("step " + std::to_string(step) + ".m2v")).string();
        sizes.push_back(encodeStep(menu, 2, step, file));
        EXPECT_EQ(probe(file).width, 704);
    }
    for (size_t i = 1; i < sizes.size(); ++i)
        EXPECT_LT(sizes[i], sizes[i - 1]) << testing::PrintToString(sizes);
}

// Noise never fits a VCD still: every step is tried and the smallest attempt is kept and reported,
// never a plain (largest) encoding; a still that large cannot be multiplexed, which fails the menu
// with a message.
TEST(MenuStill, StillThatNeverFitsKeepsTheSmallestAttempt) {
    MenuStillPicture menu(1, BuildMultiplexer());
    // A fixed seed gives the same noise, and so the same sizes, on each run.
    std::mt19937 random(3);
    for (int i = 0; i < menu.Stride() * menu.Height(); ++i)
        menu.Bits()[i] = static_cast<uint8_t>(random());
    const std::string video = (scratch() / "noise.m1v").string();
    xLogger log;
    int result = 0;
    {
        ScopedLogReceiver receiver(log);
        // Without a multiplexed path the output name is the video's with ".mpg" added, which is
        // why that file is looked for at the end.
        result = menu.EncodeMenuStill(video.c_str(), nullptr);
    }
    std::string errors;
    // GetNextAssoc moves pos on and clears it after the last entry. The texts are simply joined,
    // as the checks only look for parts of them.
    for (POSITION pos = log.GetStartPosition(); pos;) {
        int key = 0;
        tlxLogEntry entry;
        log.GetNextAssoc(pos, key, entry);
        if (entry.level == xLogger::LevelError)
            errors += entry.text.GetString();
    }
    EXPECT_THAT(errors, HasSubstr("smallest attempt"));
    EXPECT_THAT(errors, HasSubstr("could not be multiplexed"));
    EXPECT_EQ(result, -1);
    const uintmax_t kept = fs::file_size(video);
    EXPECT_GT(kept, 40960u);
    // The smallest attempt can't be larger than the one at step 31, encoded here for comparison.
    // Should that encoding fail, it answers 0 and this check fails as well.
    EXPECT_LE(kept, encodeStep(menu, 1, 31, (scratch() / "coarsest.m1v").string()));
    EXPECT_FALSE(fs::exists(video + ".mpg"));
}

} // namespace

namespace {

// The stills are what a disc image takes as its menu: a VCD and an SVCD image made with them show
// the still as their segment.
TEST(MenuStill, StillsBecomeTheMenuSegmentOfADiscImage) {
    for (const auto& [type, kind, expected] : {std::tuple{1, "vcd", "VCD 2.0"}, std::tuple{3, "svcd", "SVCD"}}) {
        MenuStillPicture menu(type, BuildMultiplexer());
        compose(menu);
        const std::string video = (scratch() / ("segment " + std::string(kind) + ".mpv")).string();
        const std::string muxed = video + ".mpg";
        ASSERT_EQ(menu.EncodeMenuStill(video.c_str(), nullptr), 0);
        maker::VcdImageBuilder builder;
        // The builder counts types differently from the menu: menu type 1 is builder type 1, menu
        // type 3 is builder type 2.
        builder.SetType(type == 1 ? 1 : 2);
        // The builder takes the multiplexed still, not the bare video stream.
        builder.SetMenuFile(muxed);
        builder.AddTrack(track(kind));
        const std::string cue = (scratch() / ("segment " + std::string(kind) + ".cue")).string();
        builder.SetCueFile(cue);
        builder.SetBinFile((scratch() / ("segment " + std::string(kind) + ".bin")).string());
        ASSERT_EQ(builder.Create(nullptr), 0) << kind;
        const std::string info = tool({"vcd-info", "--no-banner", "-c", cue});
        EXPECT_THAT(info, HasSubstr(expected));
        EXPECT_THAT(info, HasSubstr("number of segments: 1"));
        // The still must also be an item that playback reaches, not just a stored segment.
        EXPECT_THAT(info, HasSubstr("play-item: SEGMENT[0]"));
    }
}

} // namespace
