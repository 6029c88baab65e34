// The start-menu builder: the picture it composes (written as PNG beside the test binary to be looked
// at), the menu files per project type, and where its preview goes.
#include "ColourThumbSource.h"
#include "DiscTestSupport.h"
#include "tests/mpeg/BuildMultiplexer.h"

#include "disc/ArchiveProgress.h"
#include "disc/MenuButtonLayout.h"
#include "foundation/LogReceiver.h"
#include "disc/MenuLayout.h"
#include "disc/MenuStillPicture.h"
#include "disc/StillEncoderLibrary.h"
#include "platform/gdi/Surface.h"

#include <cstring>
#include <functional>
#include <fstream>
#include <regex>

namespace {
using namespace disctest;

using ColourSource = ColourThumbSource;

COLORREF pixel(const StillPicture* picture, int x, int y) {
    const uint8_t* px = picture->Bits() + size_t(picture->Height() - 1 - y) * picture->Stride() + x * 3;
    return RGB(px[2], px[1], px[0]);
}

struct MenuFixture : testing::Test {
    MenuFixture()
        : menu(
              win(scratch.path() / "temp").c_str(), [](tlxArchiveMenu&) { return false; }, BuildMultiplexer()) {}
    int menuFiles() const {
        int n = 0;
        for (const auto& e : fs::directory_iterator(scratch.path() / "temp"))
            n += e.path().filename().string().rfind("menu_", 0) == 0;
        return n;
    }
    Scratch scratch;
    xLogger log;
    ScopedLogReceiver receiver{log}; // the program's log, as the application installs it
    tlxArchiveMenu menu;
};

TEST_F(MenuFixture, ComposesThumbnailsHeaderAndFooterOnTheLayout) {
    ColourSource red("Red", 0, 0, 255), green("Green", 0, 255, 0), blue("Blue", 255, 0, 0);
    menu.m_header.text = "Holiday 2026";
    menu.m_footer.text = "Choose a title";
    ASSERT_TRUE(menu.CreateMenu({&red, &green, &blue}, PROJECT_DVD)) << testing::PrintToString(entries(log));
    ASSERT_NE(menu.Picture(), nullptr);
    WriteBitmapPng(menu.Picture()->Bitmap(), (std::string(TLX_TEST_BINARY_DIR) + "/start-menu-3.png").c_str());
    const COLORREF colours[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    for (int i = 0; i < 3; ++i) {
        RECT r;
        ASSERT_TRUE(MenuButtonRect(3, i, r));
        EXPECT_EQ(pixel(menu.Picture(), (r.left + r.right) / 2, r.top + 10), colours[i]) << i;
        EXPECT_EQ(pixel(menu.Picture(), r.left - 3, r.top + 10), RGB(0, 0, 0)) << i; // blank around it
    }
    // White text in the header and footer bands, none between them outside the buttons.
    auto whiteIn = [&](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; y += 2)
            for (int x = 8; x < MENU_PICTURE_WIDTH - 16; x += 2)
                n += pixel(menu.Picture(), x, y) == RGB(255, 255, 255);
        return n;
    };
    EXPECT_GT(whiteIn(20, 76), 20);
    EXPECT_GT(whiteIn(500, 556), 20);
    EXPECT_EQ(whiteIn(90, 140), 0);
    // The DVD menu is its ".m2v" file, named after the time, in the temporary folder.
    const std::string file = (LPCSTR)menu.GetMenuFile();
    EXPECT_TRUE(std::regex_match(file, std::regex(".*\\\\temp\\\\menu_\\d{8}_\\d{6}\\.m2v"))) << file;
    EXPECT_TRUE(menu.m_videoFile.IsFile());
    EXPECT_TRUE(menu.m_muxFile.IsEmpty());
}

// A run whose Stop is pressed at the first report that its test picks.
struct StopAtReport : iArchiveProgress {
    explicit StopAtReport(std::function<bool(int32_t total)> picks) : picks(std::move(picks)) {}
    void SetStatus(const char*) override {}
    void SetProgress(int32_t, int32_t total) override { pressed = pressed || picks(total); }
    bool StopPressed() override {
        asksAfterStop += pressed;
        return pressed;
    }
    std::function<bool(int32_t)> picks;
    bool pressed = false;
    int asksAfterStop = 0; // the work asks at every report: how long it went on after Stop
};

// Stop pressed while a VCD menu is made ends the making at the next step, whichever step it is: the
// titles' thumbnails, the still's attempts, its multiplexing. No menu file is left and no error is said.
TEST_F(MenuFixture, StopEndsTheMakingOfAMenuAtItsNextStep) {
    ColourSource a("A", 9, 9, 9), b("B", 90, 9, 9);
    const struct {
        const char* step;
        std::function<bool(int32_t)> picks;
    } cases[] = {{"a title's thumbnail", [](int32_t total) { return total == 2; }},
                 {"an attempt of the still", [](int32_t total) { return total == 32; }},
                 {"the multiplexing", [](int32_t total) { return total == 100; }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        StopAtReport* window = nullptr;
        ArchiveProgressScope run([&] {
            auto made = std::make_unique<StopAtReport>(c.picks);
            window = made.get();
            return made;
        });
        const int errors = count(log, 'E', "");
        EXPECT_FALSE(menu.CreateMenu({&a, &b}, PROJECT_VCD));
        ASSERT_TRUE(window->pressed) << "the step was never reported";
        EXPECT_LE(window->asksAfterStop, 2) << "the making went on after Stop";
        EXPECT_EQ(menuFiles(), 0);
        EXPECT_EQ(count(log, 'E', ""), errors) << testing::PrintToString(entries(log));
    }
}

TEST_F(MenuFixture, VcdMenusAreMultiplexedAndFailuresAreReported) {
    ColourSource a("A", 9, 9, 9);
    ASSERT_TRUE(menu.CreateMenu({&a}, PROJECT_VCD)) << testing::PrintToString(entries(log));
    const std::string file = (LPCSTR)menu.GetMenuFile();
    EXPECT_TRUE(std::regex_match(file, std::regex(".*menu_\\d{8}_\\d{6}\\.mpg"))) << file;
    EXPECT_TRUE(menu.m_muxFile.IsFile());
    EXPECT_TRUE(menu.m_videoFile.IsFile());
    // Where no file can be made: reported, and the result says so.
    { std::ofstream(scratch.path() / "plain file") << "x"; }
    menu.SetTempDir(win(scratch.path() / "plain file" / "sub").c_str());
    EXPECT_FALSE(menu.CreateMenu({&a}, PROJECT_SVCD));
    // The message names the file, in Linux form, and why it could not be made.
    const std::string made = (scratch.path() / "plain file" / "sub").string() + "/menu_";
    EXPECT_EQ(count(log, 'E', "DVDCreate: Could not create menu file " + made), 1)
        << testing::PrintToString(entries(log));
    EXPECT_EQ(count(log, 'E', ".m2v: "), 1) << testing::PrintToString(entries(log));
    menu.SetTempDir(win(scratch.path() / "temp").c_str());
    // A background that is no picture is reported; the menu is still composed.
    menu.m_background = xFilePath(win(scratch.path() / "temp" / "not-a-picture.bmp").c_str());
    { std::ofstream(scratch.path() / "temp" / "not-a-picture.bmp") << "text"; }
    EXPECT_TRUE(menu.Preview());
    EXPECT_EQ(count(log, 'E', "Could not load background"), 1);
}

TEST_F(MenuFixture, ElevenSourcesDrawNoButtons) {
    std::vector<std::unique_ptr<ColourSource>> sources;
    std::vector<iThumbSource*> pointers;
    for (int i = 0; i < 11; ++i) {
        sources.push_back(std::make_unique<ColourSource>("X", 255, 255, 255));
        pointers.push_back(sources.back().get());
    }
    ASSERT_TRUE(menu.CreateMenu(pointers, PROJECT_DVD));
    for (int count = 1; count <= 10; ++count)
        for (int i = 0; i < count; ++i) {
            RECT r;
            ASSERT_TRUE(MenuButtonRect(count, i, r));
            EXPECT_EQ(pixel(menu.Picture(), (r.left + r.right) / 2, r.top + 2), RGB(0, 0, 0));
        }
}

TEST_F(MenuFixture, KeyedFormCopiesTypeBackgroundAndLabels) {
    menu.m_projectType = PROJECT_SVCD;
    menu.m_background = xFilePath("C:\\pictures\\sky.bmp");
    menu.m_header.text = "Header";
    menu.m_footer.colour = RGB(10, 20, 30);
    menu.m_title.size = 28;
    strcpy(menu.m_title.font.lfFaceName, "DejaVu Sans");
    menu.m_title.font.lfHeight = -53;
    tlxArchiveMenu copy(
        "C:\\Temp", [](tlxArchiveMenu&) { return false; }, BuildMultiplexer());
    copy.CopyFrom(&menu);
    EXPECT_EQ(copy.m_projectType, PROJECT_SVCD);
    EXPECT_STREQ(copy.m_background.GetPath(), "C:\\pictures\\sky.bmp");
    EXPECT_STREQ(copy.m_header.text, "Header");
    EXPECT_EQ(copy.m_footer.colour, RGB(10, 20, 30));
    EXPECT_EQ(copy.m_title.size, 28);
    EXPECT_STREQ(copy.m_title.font.lfFaceName, "DejaVu Sans");
    EXPECT_EQ(copy.m_title.font.lfHeight, -53);
    EXPECT_EQ(copy.m_header.font.lfHeight, menu.m_header.font.lfHeight);
}

struct PreviewLog {
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == WM_MENU_PREVIEW)
            received.push_back({hwnd, reinterpret_cast<HBITMAP>(wp)});
        return DefWindowProc(hwnd, msg, wp, lp);
    }
    static inline std::vector<std::pair<HWND, HBITMAP>> received;
};

TEST_F(MenuFixture, PreviewGoesToTheOwningDialogOnly) {
    WNDCLASS wc{};
    wc.lpfnWndProc = PreviewLog::Proc;
    wc.lpszClassName = "DiscPreviewProbe";
    RegisterClass(&wc);
    HWND owner = CreateWindow("DiscPreviewProbe", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                              nullptr, nullptr);
    HWND front = CreateWindow("DiscPreviewProbe", "front", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                              nullptr, nullptr, nullptr);
    SetForegroundWindow(front);
    PreviewLog::received.clear();
    EXPECT_TRUE(menu.Preview()); // no owner yet: nobody is sent the picture
    EXPECT_TRUE(PreviewLog::received.empty());
    menu.SetPreviewWindow(owner);
    EXPECT_TRUE(menu.Preview());
    ASSERT_EQ(PreviewLog::received.size(), 1u);
    EXPECT_EQ(PreviewLog::received[0].first, owner);
    EXPECT_EQ(PreviewLog::received[0].second, menu.Picture()->Bitmap());
    EXPECT_EQ(menuFiles(), 0); // previews are not encoded
    DestroyWindow(owner);
    DestroyWindow(front);
}

} // namespace
