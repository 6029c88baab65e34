// A start menu's title thumbnails keep their pictures' shape: a 16:9 and a portrait (9:16) clip of
// the archive, grabbed by the program's grabber and drawn into their buttons on the menu picture,
// lie in them with black bars, and a circle drawn in each clip is round as the menu is shown (its
// pixels are not square).
#include "app/AppLog.h"
#include "app/Composition.h"
#include "foundation/LogReceiver.h"
#include "disc/ArchiveMenu.h"
#include "disc/ArchiveModule.h"
#include "disc/ArchiveProgress.h"
#include "disc/MenuButtonLayout.h"
#include "disc/MenuStillPicture.h"
#include "tests/app/AppTestSupport.h"
#include "tests/platform/win32/TempFolder.h"

#include "platform/comctl/CommCtrl.h"
#include "platform/dshow/Classes.h"
#include "platform/dshow/filters/MediaFilters.h"
#include "tests/app/ProgramConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace {

// Grey 110 with a circle of 235, round on the screen.
constexpr const char* kCircle = "geq=lum='if(lt(hypot(X-W/2\\,Y-H/2)\\,min(W\\,H)/3)\\,235\\,110)':cb=128:cr=128";

int Green(const StillPicture& p, int x, int y) {
    return p.Bits()[size_t(p.Height() - 1 - y) * p.Stride() + size_t(x) * 3 + 1];
}

// The first and last place along a line where the test holds; {-1, -1} when it never does.
template <typename Test> std::pair<int, int> Extent(int from, int to, Test test) {
    std::pair<int, int> found{-1, -1};
    for (int i = from; i < to; ++i)
        if (test(i)) {
            if (found.first < 0)
                found.first = i;
            found.second = i;
        }
    return found;
}

TEST(MenuThumbnails, KeepTheirPicturesShapeWithBars) {
    InitCommonControls();
    tlx::dshow::RegisterClasses();
    ASSERT_EQ(tlx::dshow::RegisterMediaFilters(), S_OK);
    GetAppLog().SetErrorHook([](xLogger&, const CString&) {});
    ScopedLogReceiver receiver(GetAppLog()); // the program's log, as the application installs it
    tlxArchiveModule module(ProgramArchiveServices(ProgramConversion()));
    struct Clip {
        const char* name;
        const char* picture; // 16:9 stored in narrower pixels; portrait in square ones
        double aspect;
    } clips[] = {{"wide", "color=c=black:s=320x180:r=25,format=yuv420p,%s,scale=240:180,setsar=4/3", 16.0 / 9},
                 {"portrait", "color=c=black:s=180x320:r=25,format=yuv420p,%s", 9.0 / 16}};
    tlxArchiveTrack tracks[2];
    for (int i = 0; i < 2; ++i) {
        char filter[300];
        std::snprintf(filter, sizeof filter, clips[i].picture, kCircle);
        tracks[i].m_mainPath = MadeMedia(std::string("menu thumbnail ") + clips[i].name + ".mp4",
                                         std::string("-f lavfi -i ") + filter + " -t 1 -c:v mpeg4 -q:v 2")
                                   .c_str();
        tracks[i].m_title = clips[i].name;
        tracks[i].UseServices(module.Services().tracks); // the program's thumbnail grabber
    }
    TempFolder temp;
    tlxArchiveMenu menu(
        temp.windows().c_str(), [](tlxArchiveMenu&) { return false; }, mpdx::Multiplexer::BesideProgram());
    ASSERT_TRUE(menu.CreateMenu({&tracks[0], &tracks[1]}, PROJECT_DVD, false));
    const StillPicture* picture = menu.Picture();
    ASSERT_NE(picture, nullptr);
    // The menu fills a 4:3 screen.
    const double pixelAspect = 4.0 / 3 * picture->Height() / picture->Width();

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(clips[i].name);
        RECT box;
        ASSERT_TRUE(MenuButtonRect(2, i, box, picture->Height()));
        const int midX = (box.left + box.right) / 2, midY = (box.top + box.bottom) / 2;
        // The picture (grey and the circle) and the bars (black) across the box's middle lines.
        const auto across = Extent(box.left, box.right, [&](int x) { return Green(*picture, x, midY) > 60; });
        const auto down = Extent(box.top, box.bottom, [&](int y) { return Green(*picture, midX, y) > 60; });
        ASSERT_GE(across.first, 0);
        ASSERT_GE(down.first, 0);
        const double shown = (across.second - across.first + 1) * pixelAspect / (down.second - down.first + 1);
        EXPECT_NEAR(shown, clips[i].aspect, clips[i].aspect * 0.03) << "the picture's shape as shown";
        const bool wide = clips[i].aspect > (box.right - box.left) * pixelAspect / (box.bottom - box.top);
        if (wide) {
            EXPECT_GT(down.first - box.top, 2) << "a bar above";
            EXPECT_GT(box.bottom - 1 - down.second, 2) << "a bar below";
            EXPECT_LT(Green(*picture, midX, box.top + 1), 20);
        } else {
            EXPECT_GT(across.first - box.left, 2) << "a bar on the left";
            EXPECT_GT(box.right - 1 - across.second, 2) << "a bar on the right";
            EXPECT_LT(Green(*picture, box.left + 1, midY), 20);
        }
        // The circle is round as shown.
        const auto circleX = Extent(box.left, box.right, [&](int x) { return Green(*picture, x, midY) > 200; });
        const auto circleY = Extent(box.top, box.bottom, [&](int y) { return Green(*picture, midX, y) > 200; });
        ASSERT_GE(circleX.first, 0);
        const double roundness =
            (circleX.second - circleX.first + 1) * pixelAspect / (circleY.second - circleY.first + 1);
        EXPECT_NEAR(roundness, 1.0, 0.03);
    }
}

} // namespace
