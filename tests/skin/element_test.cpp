// Element sets: loading with fallbacks and masks, zones and hit tests, and drawing whole pictures,
// tiles and single zones on memory DCs.
#include "SkinTestSupport.h"
#include "foundation/DebugTrace.h"
#include "platform/user/Display.h"
#include "platform/user/User.h"
#include "platform/win32/FileApi.h"
#include "tests/foundation/DiagSupport.h"
#include "skin/tlxSkinElement.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace skintest;

namespace {

const DWORD kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// 8 x 4, top-down: a white surround, zones 100 and 150 inside, zone 192 in the top-left pixel and the
// top-right corner.
const std::vector<BYTE> kZoneLevels = {192, 255, 255, 255, 255, 255, 192, 192, //
                                       255, 100, 100, 255, 255, 255, 192, 192, //
                                       255, 100, 100, 150, 150, 255, 255, 255, //
                                       255, 255, 255, 150, 150, 255, 255, 255};

struct ElementFolder {
    TempFolder dir;
    ElementFolder() {
        dir.Write("e.bmp", Solid(8, 4, kRed));
        dir.Write("e_OVER.bmp", Solid(8, 4, kGreen));
        dir.Write("e_ZONES.bmp", Grey(8, 4, kZoneLevels));
    }
    bool Load(tlxSkinElement& e) const { return e.Load(dir.windows().c_str(), "e"); }
};

} // namespace

TEST(SkinElement, ZonesAreTheBoundingRectanglesOfEachLevelInFirstMetOrder) {
    ElementFolder f;
    tlxSkinElement e;
    ASSERT_TRUE(f.Load(e));
    xArray<int, int> values;
    e.GetZoneValues(values);
    ASSERT_EQ(values.GetSize(), 4);
    const int order[] = {255, 150, 100, 192}; // bottom row first, left to right
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(values[i], order[i]);
    const struct {
        int level, left, top, right, bottom;
    } rects[] = {{255, 0, 0, 8, 4}, {150, 3, 2, 5, 4}, {100, 1, 1, 3, 3}, {192, 0, 0, 8, 2}};
    for (const auto& r : rects) {
        const tlxSkinZone z = e.GetZoneRect(r.level);
        EXPECT_EQ(z.left, r.left) << r.level;
        EXPECT_EQ(z.top, r.top) << r.level;
        EXPECT_EQ(z.right, r.right) << r.level;
        EXPECT_EQ(z.bottom, r.bottom) << r.level;
    }
    const struct {
        POINT pt;
        int level;
    } hits[] = {{{0, 0}, 192}, {{1, 1}, 100}, {{4, 3}, 150}, {{7, 1}, 192},
                {{5, 0}, 255}, {{8, 0}, 0},   {{-1, 2}, 0},  {{3, 4}, 0}};
    for (const auto& h : hits)
        EXPECT_EQ(e.HitTest(h.pt), h.level) << h.pt.x << "," << h.pt.y;
}

TEST(SkinElement, MissingNormalOrARefusedPictureLeavesTheSetEmpty) {
    ElementFolder f;
    tlxSkinElement e;
    f.dir.Write("n_OVER.bmp", Solid(8, 4, kGreen)); // a state without its NORMAL picture
    EXPECT_FALSE(e.Load(f.dir.windows().c_str(), "n"));
    Canvas c(8, 4, kBlue);
    EXPECT_FALSE(e.Draw(c.dc(), tlxSkinElement::OVER, RECT{0, 0, 8, 4}, false));
    EXPECT_EQ(c.At(0, 0), kBlue);

    // A damaged optional picture is refused as a whole set, not drawn from what was read.
    ASSERT_TRUE(f.Load(e));
    std::vector<BYTE> damaged = Solid(8, 4, kGreen);
    damaged.resize(damaged.size() - 5);
    f.dir.Write("e_OVER.bmp", damaged);
    EXPECT_FALSE(f.Load(e));
    EXPECT_EQ(e.GetImage(tlxSkinElement::NORMAL, false), nullptr);
    EXPECT_EQ(e.HitTest(POINT{0, 0}), 0);
    xArray<int, int> values;
    e.GetZoneValues(values);
    EXPECT_EQ(values.GetSize(), 0);
}

// The hovered and pressed looks are read when first drawn: one whose file changed since the set was
// loaded shows the NORMAL picture, never a part of the new one.
TEST(SkinElement, ALookChangedAfterLoadingIsDrawnAsNormal) {
    ElementFolder f;
    f.dir.Write("e_DOWN.bmp", Solid(8, 4, kBlue));
    tlxSkinElement e;
    ASSERT_TRUE(f.Load(e));
    EXPECT_EQ(e.GetSize(tlxSkinElement::OVER).cx, 8);
    f.dir.Write("e_OVER.bmp", Solid(4, 4, kWhite));
    std::remove((f.dir.path() + "/e_DOWN.bmp").c_str());
    for (int state : {tlxSkinElement::OVER, tlxSkinElement::DOWN}) {
        Canvas c(8, 4, 0);
        EXPECT_TRUE(e.Draw(c.dc(), state, RECT{0, 0, 8, 4}, false));
        EXPECT_EQ(c.At(0, 0), kRed) << state;
        EXPECT_EQ(c.At(7, 3), kRed) << state;
    }
}

TEST(SkinElement, ColourZoneMapIsConvertedInMemoryAndTheFileIsLeftAlone) {
    ElementFolder f;
    // Colours whose luminance is 100 and 150: (30 r + 59 g + 11 b) / 100.
    std::vector<DWORD> px(8 * 4, 0);
    for (int x = 0; x < 8; ++x)
        px[x] = x < 4 ? 170u << 8 : kRed; // green 170 has luminance 100, pure red 76
    f.dir.Write("e_ZONES.bmp", tlx::imaging::EncodeBmp24(8, 4, px.data()));
    const std::vector<BYTE> before = f.dir.Read("e_ZONES.bmp");
    tlxSkinElement e;
    ASSERT_TRUE(f.Load(e));
    EXPECT_EQ(e.HitTest(POINT{0, 0}), 100);
    EXPECT_EQ(e.HitTest(POINT{5, 0}), 76);
    EXPECT_EQ(e.HitTest(POINT{5, 2}), 0);
    EXPECT_EQ(f.dir.Read("e_ZONES.bmp"), before);
}

TEST(SkinElement, DrawClipsTilesAndBlendsByAlpha) {
    ElementFolder f;
    // Left half red, right half green, to see where tiles start.
    std::vector<DWORD> halves(8 * 4);
    for (int i = 0; i < 32; ++i)
        halves[i] = i % 8 < 4 ? kRed : kGreen;
    f.dir.Write("h.bmp", tlx::imaging::EncodeBmp24(8, 4, halves.data()));
    tlxSkinElement e, h;
    ASSERT_TRUE(f.Load(e));
    ASSERT_TRUE(h.Load(f.dir.windows().c_str(), "h"));

    Canvas c(12, 6, kBlue);
    EXPECT_TRUE(e.Draw(c.dc(), tlxSkinElement::NORMAL, RECT{2, 1, 100, 100}, false));
    EXPECT_EQ(c.At(2, 1), kRed);
    EXPECT_EQ(c.At(9, 4), kRed);
    EXPECT_EQ(c.At(10, 1), kBlue) << "the rectangle is clipped to the picture";
    EXPECT_EQ(c.At(2, 5), kBlue);
    EXPECT_EQ(c.At(1, 1), kBlue);

    Canvas t(12, 6, kBlue);
    EXPECT_TRUE(h.DrawTiled(t.dc(), tlxSkinElement::NORMAL, RECT{0, 0, 10, 6}, 3, 0, false));
    const struct {
        int x;
        DWORD colour;
    } tiles[] = {{0, kGreen}, {2, kGreen}, {3, kRed}, {6, kRed}, {7, kGreen}, {9, kGreen}, {10, kBlue}};
    for (const auto& p : tiles)
        EXPECT_EQ(t.At(p.x, 5), p.colour) << p.x;

    // A mask of level 128 blends every state but the zone map; disabled fades further.
    f.dir.Write("e_alpha.bmp", Grey(8, 4, std::vector<BYTE>(32, 128)));
    ASSERT_TRUE(f.Load(e));
    Canvas a(8, 4, kBlue);
    e.Draw(a.dc(), tlxSkinElement::OVER, RECT{0, 0, 8, 4}, false);
    EXPECT_EQ(a.At(0, 0), (DWORD)((255 * 128 / 256) << 8 | (255 * 127 / 256)));
    EXPECT_EQ(e.HitTest(POINT{1, 1}), 100) << "the zone map takes no mask";
    Canvas d(8, 4, 0);
    e.Draw(d.dc(), tlxSkinElement::NORMAL, RECT{0, 0, 8, 4}, true);
    EXPECT_EQ(d.At(0, 0), (DWORD)((255 * (128 * 101 / 256) / 256) << 16));
    f.dir.Write("e_DISABLED.bmp", Solid(8, 4, kWhite));
    ASSERT_TRUE(f.Load(e));
    Canvas w(8, 4, 0);
    e.Draw(w.dc(), tlxSkinElement::NORMAL, RECT{0, 0, 8, 4}, true);
    EXPECT_EQ(w.At(0, 0), (DWORD)(255 * 128 / 256) * 0x010101u) << "the DISABLED picture is not faded again";
}

TEST(SkinElement, DrawZoneTouchesOnlyItsPixelsInsideThePicture) {
    ElementFolder f;
    tlxSkinElement e;
    ASSERT_TRUE(f.Load(e));
    Canvas c(12, 6, kBlue);
    tlxZoneDrawParams p;
    p.zone = 100;
    p.dc = c.dc();
    p.state = tlxSkinElement::OVER;
    p.rect = RECT{-5, -5, 50, 50}; // far larger than the picture
    e.DrawZone(p);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool inZone = x >= 1 && x < 3 && y >= 1 && y < 3;
            EXPECT_EQ(c.At(x, y), inZone ? kGreen : kBlue) << x << "," << y;
        }

    // Partly transparent pixels blend with the background picture at the offset, not with the target.
    f.dir.Write("e_alpha.bmp", Grey(8, 4, std::vector<BYTE>(32, 128)));
    ASSERT_TRUE(f.Load(e));
    CxImage back;
    ASSERT_TRUE(back.Create(20, 20));
    back.SetPixel(11, 12, kWhite);
    p.zone = 150;
    p.state = tlxSkinElement::NORMAL;
    p.background = &back;
    p.backgroundX = 8;
    p.backgroundY = 10;
    e.DrawZone(p);
    EXPECT_EQ(c.At(3, 2), (DWORD)((255 * 128 + 255 * 127) / 256) << 16 | (255 * 127 / 256) << 8 | (255 * 127 / 256));
    EXPECT_EQ(c.At(4, 2), (DWORD)(255 * 128 / 256) << 16);
}

TEST(SkinElement, ARefusedPictureIsNamedInTheTrace) {
    ScratchRegistry registry("skin_refused");
    tlx::trace::ResetForTesting();
    const std::string log = ScratchFolder("skin_refused_trace") + "\\trace.log";
    char module[MAX_PATH + 1] = "";
    GetModuleFileName(nullptr, module, MAX_PATH);
    const std::string key = std::string("SOFTWARE\\DebugOvra\\") + (std::strrchr(module, '\\') + 1);
    SetRegText(HKEY_LOCAL_MACHINE, key.c_str(), "LogToFile", log.c_str());
    DbgInitialize(nullptr);
    // On a 64 x 48 screen a skin picture holds at most four screens: 12,288 pixels.
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    tlx::user::SetScreenSize(64, 48);
    std::vector<BYTE> deep = Solid(8, 4, kGreen);
    deep[28] = 32; // 32 bits per pixel
    const struct {
        const char* file;
        std::vector<BYTE> picture;
        const char* line;
    } cases[] = {
        {"e_DOWN.bmp", deep, "e_DOWN.bmp refused: unsupported bits per pixel"},
        {"e_OVER.bmp", Solid(160, 80, kGreen),
         "e_OVER.bmp refused: picture of 160 x 80 pixels is larger than allowed here (12288 pixels)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ElementFolder f;
        f.dir.Write(c.file, c.picture);
        tlxSkinElement e;
        EXPECT_FALSE(f.Load(e));
        const std::string text = ReadText(log);
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
    }
    tlx::user::SetScreenSize(screenWidth, screenHeight);
    tlx::trace::ResetForTesting();
}
