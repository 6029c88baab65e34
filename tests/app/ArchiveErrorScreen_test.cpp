// The error box a DVD image raises as it starts, on a virtual X screen and watched only through the X
// server, as a user sees it: the conversion page converts a clip to a DVD image whose work folder cannot
// be written, so the image fails right after its "Archiving Progress" window appears. The box's details
// ("...>>", clicked with the mouse) and its buttons are drawn within a bounded time, the progress window
// under it is drawn, and no black bar is left where the progress window was once the boxes are closed.
#include "app/tlxMainDlg.h"
#include "convert/tlxConvertModule.h"
#include "tests/app/AppShellSupport.h"
#include "tests/app/convert/PageScript.h"
#include "tests/support/ScreenSuite.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

class ArchiveErrorOnScreen : public tlx::test::ScreenSuite {};

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    bool Found() const { return w > 0 && h > 0; }
};

// The place of the first shown window of that exact title, as the X server has it (not found: empty).
Box ShownWindow(const std::string& title) {
    const std::string command =
        "xdotool search --onlyvisible --name '^" + title + "$' getwindowgeometry --shell %1 2>/dev/null";
    Box box;
    FILE* out = popen(command.c_str(), "r");
    if (!out)
        return box;
    char line[128];
    while (std::fgets(line, sizeof line, out)) {
        std::sscanf(line, "X=%d", &box.x);
        std::sscanf(line, "Y=%d", &box.y);
        std::sscanf(line, "WIDTH=%d", &box.w);
        std::sscanf(line, "HEIGHT=%d", &box.h);
    }
    pclose(out);
    return box;
}

// What part of an area of the screen (from its top left to its bottom right) holds pixels the test counts.
template <typename Count> double Share(const tlx::test::Screenshot& shot, POINT from, POINT to, Count counts) {
    int all = 0, counted = 0;
    for (int y = std::max<int>(0, from.y); y < std::min<int>(shot.height, to.y); ++y)
        for (int x = std::max<int>(0, from.x); x < std::min<int>(shot.width, to.x); ++x) {
            ++all;
            counted += counts(shot.At(x, y)) ? 1 : 0;
        }
    return all ? double(counted) / all : 0.0;
}
bool Dark(uint32_t rgb) {
    return ((rgb >> 16) & 0xFF) < 0x60 && ((rgb >> 8) & 0xFF) < 0x60 && (rgb & 0xFF) < 0x60;
}
bool White(uint32_t rgb) {
    return rgb == 0xFFFFFF;
}
bool Black(uint32_t rgb) {
    return rgb == 0;
}

// The error box's template is 320 units wide; its frame is 3 pixels and its caption 19 more: a place in
// the template's units as a place on the screen.
POINT InBox(const Box& box, int unitX, int unitY) {
    const double unit = (box.w - 6) / 320.0;
    return POINT{box.x + 3 + int(unitX * unit), box.y + 22 + int(unitY * unit)};
}

bool Click(POINT at) {
    return tlx::test::RunProgram({"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y), "click", "1"}) ==
           0;
}

// What the user sees, read off the screen by a thread of its own: the program's thread may be too busy
// to answer anything.
struct Watch {
    std::string display;
    std::string workFile;
    std::atomic<bool> converted{false}; // the program's run has ended
    std::atomic<bool> done{false};
    bool errorDuringImage = false; // the box came while the progress window was shown
    bool detailsDrawn = false;
    bool progressDrawn = true;
    double blackWhereProgressWas = 1.0;
    int boxesClosed = 0;

    tlx::test::Screenshot Shot() {
        tlx::test::Screenshot shot;
        tlx::test::TakeScreenshot(display, workFile, &shot);
        return shot;
    }

    void Run() {
        Box progress, box;
        testsupport::WaitUntil(
            [&] {
                if (Box p = ShownWindow("Archiving Progress"); p.Found())
                    progress = p;
                box = ShownWindow("Error");
                return box.Found();
            },
            std::chrono::minutes(3), std::chrono::milliseconds(50));
        errorDuringImage = box.Found() && progress.Found();
        if (errorDuringImage) {
            Click(InBox(box, 27, 59)); // "...>>"
            // A busy machine draws late, not never.
            const auto limit = Clock::now() + std::chrono::seconds(10);
            Box grown;
            while (!detailsDrawn && Clock::now() < limit) {
                grown = ShownWindow("Error");
                const tlx::test::Screenshot shot = Shot();
                if (!grown.Found() || shot.pixels.empty() || grown.h <= box.h)
                    continue;
                const POINT text = InBox(grown, 7, 7), buttons = InBox(grown, 209, 52), list = InBox(grown, 7, 72);
                const POINT textEnd = InBox(grown, 307, 19), buttonsEnd = InBox(grown, 313, 66),
                            listEnd = InBox(grown, 313, 143);
                detailsDrawn = Share(shot, text, textEnd, Dark) > 0.01 &&
                               Share(shot, buttons, buttonsEnd, Dark) > 0.01 && Share(shot, list, listEnd, White) > 0.3;
                // The progress window below the box: the part the box leaves uncovered.
                const int below = grown.y + grown.h;
                if (progress.y + progress.h > below)
                    progressDrawn = Share(shot, POINT{progress.x, below},
                                          POINT{progress.x + progress.w, progress.y + progress.h}, Black) < 0.5;
            }
        }
        // The box, and any other that comes, is answered OK until the run has ended.
        const auto closed = [] { return !ShownWindow("Error").Found(); };
        testsupport::WaitUntil(
            [&] {
                if (const Box open = ShownWindow("Error"); open.Found() && Click(InBox(open, 234, 59))) {
                    ++boxesClosed;
                    testsupport::WaitUntil(closed, std::chrono::seconds(30), std::chrono::milliseconds(50));
                }
                return converted.load();
            },
            std::chrono::minutes(2), std::chrono::milliseconds(50));
        // Where the progress window was, the screen is redrawn once the boxes have gone: black that
        // stays there for 5 s is a bar left behind.
        if (progress.Found())
            testsupport::WaitUntil(
                [&] {
                    const tlx::test::Screenshot shot = Shot();
                    if (!shot.pixels.empty())
                        blackWhereProgressWas = Share(shot, POINT{progress.x, progress.y},
                                                      POINT{progress.x + progress.w, progress.y + progress.h}, Black);
                    return blackWhereProgressWas < 0.05;
                },
                std::chrono::seconds(5), std::chrono::milliseconds(100));
        done = true;
    }
};

TEST_F(ArchiveErrorOnScreen, TheDetailsOfABoxRaisedAsAnImageStartsAreDrawnAndTheProgressWindowLeavesNoBlackBar) {
    ScratchRun run("screen_image_error");
    ASSERT_NO_FATAL_FAILURE(convmodtest::PrepareScreenRun(true));
    const std::string clip = MadeMedia("screen image error clip.mpg", "-f lavfi -i testsrc=size=352x288:rate=25:"
                                                                      "duration=2 -f lavfi -i sine=duration=2 -c:v "
                                                                      "mpeg2video -c:a mp2");
    tlxApp app;
    tlxConvertModule* module = convmodtest::StartConversionProgram(app, run);
    ASSERT_NE(module, nullptr);
    convmodtest::LetTheImageFail(run); // the image after the conversion fails with an error box
    convmodtest::AnswerEveryQuestionYes(*module);

    Watch watch;
    watch.display = screen_->Display();
    watch.workFile = std::string(TLX_TEST_BINARY_DIR) + "/image error " + std::to_string(getpid()) + ".xwd";
    std::thread watcher([&] { watch.Run(); });
    convmodtest::PageScript script({
        {nullptr,
         [&](HWND w) {
             convmodtest::AddForADvdImage(*module, w, clip);
             SendMessage(::GetDlgItem(w, ID_MODE_CONVERT), WM_COMMAND, 2258, 0); // Convert
         }},
        {[&] { return !module->Running() && !module->Imaging(); }, [&](HWND) { watch.converted = true; }},
        {[&] { return watch.done.load(); }, [&](HWND w) { SendMessage(w, WM_CLOSE, 0, 0); }},
    });
    EXPECT_TRUE(app.RunMainWindow());
    watcher.join();
    EXPECT_EQ(script.done, 3);
    ASSERT_TRUE(watch.errorDuringImage) << "no error box came while the image was being made";
    EXPECT_TRUE(watch.detailsDrawn) << "the box's text, buttons and details were not drawn within 10 s of \"...>>\"";
    EXPECT_TRUE(watch.progressDrawn) << "the progress window under the box is black";
    EXPECT_EQ(watch.boxesClosed, 1) << "the failed image said more than its cause";
    EXPECT_LT(watch.blackWhereProgressWas, 0.05) << "a black bar is left where the progress window was";
    std::remove(watch.workFile.c_str());
    app.ExitInstance();
}

} // namespace
