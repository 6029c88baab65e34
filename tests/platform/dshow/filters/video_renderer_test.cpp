// The video renderer in a window of the owner's: the paused frame painted at the destination
// rectangle (compared with FFmpeg's decoded frame), scaled when the rectangle shrinks, mouse
// messages passed to the message drain, and full screen on and off; on a virtual X screen, what
// the screen shows of it before and after a seek.
#include "MediaFiles.h"
#include "tests/platform/display/XServer.h"
#include "tests/support/TestPaths.h"

#include "platform/com/ComApi.h"
#include "platform/display/Screen.h"
#include "platform/dshow/filters/FilterUuids.h"
#include "platform/user/Render.h"

#include <chrono>
#include <cmath>
#include <thread>

using namespace tlx::dshow;
using media::Link;
using media::MediaGraphTest;

namespace {

std::vector<UINT> g_drained;

LRESULT CALLBACK Plain(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_LBUTTONDOWN)
        g_drained.push_back(msg);
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

void Pump(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    MSG msg;
    while (std::chrono::steady_clock::now() < end) {
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// PSNR of the window's pixels in (0,0,w,h) against packed BGR rows.
double Psnr(const std::vector<DWORD>& px, int stride, const std::vector<unsigned char>& bgr, int w, int h, int step) {
    double sum = 0;
    long n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            DWORD p = px[size_t(y) * size_t(stride) + size_t(x)];
            const unsigned char* q = &bgr[(size_t(y * step) * size_t(w * step) + size_t(x * step)) * 3];
            int d[3] = {int(p & 0xFF) - q[0], int((p >> 8) & 0xFF) - q[1], int((p >> 16) & 0xFF) - q[2]};
            for (int c : d)
                sum += double(c * c);
            n += 3;
        }
    double mse = sum / double(n);
    return mse == 0 ? 100 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The file's video through the MPEG-1 splitter and the decoder into a video renderer.
void BuildVideoChain(IGraphBuilder* graph, const std::string& file) {
    IBaseFilter* source = nullptr;
    std::u16string name = media::Ole(file);
    ASSERT_EQ(graph->AddSourceFilter(reinterpret_cast<LPCWSTR>(name.c_str()), nullptr, &source), S_OK);
    auto splitter = media::AddFilter(graph, CLSID_MPEG1Splitter, u"splitter");
    auto decoder = media::AddFilter(graph, CLSID_VideoDecoder, u"decoder");
    auto renderer = media::AddFilter(graph, CLSID_VideoRenderer, u"Video Renderer");
    HRESULT linked = Link(graph, source, 0, splitter.Get(), 0);
    source->Release();
    ASSERT_EQ(linked, S_OK);
    ASSERT_EQ(Link(graph, splitter.Get(), 0, decoder.Get(), 0, true), S_OK);
    ASSERT_EQ(Link(graph, decoder.Get(), 0, renderer.Get(), 0, true), S_OK);
}

} // namespace

TEST_F(MediaGraphTest, VideoRendererPaintsIntoItsOwnersWindow) {
    WNDCLASS wc{};
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = "RendererOwner";
    RegisterClass(&wc);
    HWND owner = CreateWindowEx(0, "RendererOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                nullptr, nullptr);
    HWND drain = CreateWindowEx(0, "RendererOwner", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(owner && drain);
    std::string file = media::MakeFile(media::FormatNamed("mpeg1"));
    std::vector<unsigned char> expected = media::DecodeFrameAt(file, 0);
    IGraphBuilder* graph = NewGraph();
    {
        ASSERT_NO_FATAL_FAILURE(BuildVideoChain(graph, file));
        auto window = ComPtr<IGraphBuilder>(graph).As<IVideoWindow>(IID_IVideoWindow);
        auto video = ComPtr<IGraphBuilder>(graph).As<IBasicVideo2>(IID_IBasicVideo2);
        ASSERT_TRUE(window && video);
        ASSERT_EQ(window->put_Owner(reinterpret_cast<OAHWND>(owner)), S_OK);
        ASSERT_EQ(window->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS), S_OK);
        ASSERT_EQ(window->SetWindowPosition(0, 0, 320, 240), S_OK);
        ASSERT_EQ(window->put_MessageDrain(reinterpret_cast<OAHWND>(drain)), S_OK);
        auto control = ComPtr<IGraphBuilder>(graph).As<IMediaControl>(IID_IMediaControl);
        OAFilterState state = 0;
        control->Pause();
        ASSERT_EQ(control->GetState(10000, &state), S_OK);
        Pump(300);
        std::vector<DWORD> px;
        int w = 0, h = 0;
        ASSERT_TRUE(tlx::user::GetWindowPixels(owner, &px, &w, &h));
        ASSERT_EQ(expected.size(), size_t(320 * 240 * 3));
        EXPECT_GT(Psnr(px, w, expected, 320, 240, 1), 35.0);

        // Half the size: the picture is scaled into the rectangle, the rest is the border colour.
        ASSERT_EQ(video->SetDestinationPosition(0, 0, 160, 120), S_OK);
        Pump(200);
        ASSERT_TRUE(tlx::user::GetWindowPixels(owner, &px, &w, &h));
        EXPECT_GT(Psnr(px, w, expected, 160, 120, 2), 15.0);
        EXPECT_EQ(px[size_t(200) * size_t(w) + 250] & 0xFFFFFF, 0u);

        HWND child = GetWindow(owner, GW_CHILD);
        ASSERT_TRUE(child);
        SendMessage(child, WM_LBUTTONDOWN, 0, 0);
        Pump(100);
        EXPECT_EQ(g_drained.size(), 1u);

        // Full screen takes the window out of its owner to cover the screen, and back.
        ASSERT_EQ(window->put_FullScreenMode(OATRUE), S_OK);
        RECT r{};
        GetWindowRect(child, &r);
        EXPECT_EQ(GetParent(child), nullptr);
        EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXSCREEN));
        EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYSCREEN));
        ASSERT_EQ(window->put_FullScreenMode(OAFALSE), S_OK);
        long l = 0, t = 0, cw = 0, ch = 0;
        EXPECT_EQ(GetParent(child), owner);
        ASSERT_EQ(window->GetWindowPosition(&l, &t, &cw, &ch), S_OK);
        EXPECT_EQ(cw, 320);
        EXPECT_EQ(ch, 240);
        control->Stop();
    }
    graph->Release();
    DestroyWindow(drain);
    DestroyWindow(owner);
    UnregisterClass("RendererOwner", nullptr);
}

// X and SDL's video keep some allocations for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libX11\nleak:libxcb\nleak:libSDL2\nleak:libdbus\n";
}

// On a real (virtual) screen: the picture where the destination rectangle puts it inside the
// renderer's window, the border around it, and after a paused seek the frame asked for.
TEST_F(MediaGraphTest, VideoRendererOnTheScreenShowsTheDecodedFrames) {
    tlx::test::XServer server;
    if (!server.Start(800, 600))
        GTEST_SKIP() << "no X server to show windows on";
    if (!tlx::test::HaveProgram("xwd"))
        GTEST_SKIP() << "xwd is not installed";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    ASSERT_TRUE(tlx::display::InstallScreen());
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "ScreenRendererOwner";
    RegisterClass(&wc);
    HWND owner = CreateWindowEx(0, "ScreenRendererOwner", "", WS_POPUP | WS_VISIBLE, 100, 50, 440, 320, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_TRUE(owner);
    const std::string file = media::MakeFile(media::FormatNamed("mpeg1"));
    const std::string shotFile = std::string(TLX_TEST_BINARY_DIR) + "/renderer " + std::to_string(getpid()) + ".xwd";
    // The screen's pixels of a w x h part at (x, y), as blue, green, red bytes by row from the top.
    auto shown = [&](int x, int y, int w, int h) {
        Pump(300);
        tlx::test::Screenshot shot;
        std::vector<unsigned char> bgr;
        if (!tlx::test::TakeScreenshot(server.Display(), shotFile, &shot))
            return bgr;
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col) {
                uint32_t p = shot.At(x + col, y + row);
                bgr.insert(bgr.end(), {static_cast<unsigned char>(p), static_cast<unsigned char>(p >> 8),
                                       static_cast<unsigned char>(p >> 16)});
            }
        return bgr;
    };
    IGraphBuilder* graph = NewGraph();
    {
        ASSERT_NO_FATAL_FAILURE(BuildVideoChain(graph, file));
        auto window = ComPtr<IGraphBuilder>(graph).As<IVideoWindow>(IID_IVideoWindow);
        auto video = ComPtr<IGraphBuilder>(graph).As<IBasicVideo2>(IID_IBasicVideo2);
        ASSERT_EQ(window->put_Owner(reinterpret_cast<OAHWND>(owner)), S_OK);
        ASSERT_EQ(window->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS), S_OK);
        // The renderer's window at (20, 10) in the owner, the picture at (40, 30) inside it.
        ASSERT_EQ(window->SetWindowPosition(20, 10, 400, 300), S_OK);
        ASSERT_EQ(video->SetDestinationPosition(40, 30, 320, 240), S_OK);
        auto control = ComPtr<IGraphBuilder>(graph).As<IMediaControl>(IID_IMediaControl);
        auto seeking = ComPtr<IGraphBuilder>(graph).As<IMediaSeeking>(IID_IMediaSeeking);
        OAFilterState state = 0;
        control->Pause();
        ASSERT_EQ(control->GetState(10000, &state), S_OK);
        const int left = 100 + 20 + 40, top = 50 + 10 + 30;
        EXPECT_GT(media::Psnr(shown(left, top, 320, 240), media::DecodeFrameAt(file, 0)), 35.0);
        const std::vector<unsigned char> border = shown(100 + 20 + 5, 50 + 10 + 5, 1, 1);
        EXPECT_EQ(border, (std::vector<unsigned char>{0, 0, 0})) << "the border around the picture is black";
        const std::vector<unsigned char> outside = shown(100 + 5, 50 + 5, 1, 1);
        EXPECT_EQ(outside, (std::vector<unsigned char>{255, 255, 255})) << "the owner's own background";

        // The picture shown at 1.02 s started within the frame time (0.04 s) before it; FFmpeg gives
        // the first picture starting at or after the time asked for.
        LONGLONG at = 10200000;
        ASSERT_EQ(seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
        ASSERT_EQ(control->GetState(10000, &state), S_OK);
        const std::vector<unsigned char> later = shown(left, top, 320, 240);
        EXPECT_GT(media::Psnr(later, media::DecodeFrameAt(file, 1.02 - 0.039)), 35.0) << "the frame at 1.02 s";
        EXPECT_LT(media::Psnr(later, media::DecodeFrameAt(file, 0)), 30.0) << "not the first one any more";
        control->Stop();
    }
    graph->Release();
    DestroyWindow(owner);
    UnregisterClass("ScreenRendererOwner", nullptr);
    tlx::display::RemoveScreen();
}
