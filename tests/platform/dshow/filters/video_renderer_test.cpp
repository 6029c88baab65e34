// The video renderer in a window of the owner's: the paused frame painted at the destination
// rectangle (compared with FFmpeg's decoded frame), scaled when the rectangle shrinks, mouse
// messages passed to the message drain, and full screen on and off.
#include "MediaFiles.h"

#include "platform/com/ComApi.h"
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
        IBaseFilter* source = nullptr;
        std::u16string name = media::Ole(file);
        ASSERT_EQ(graph->AddSourceFilter(reinterpret_cast<LPCWSTR>(name.c_str()), nullptr, &source), S_OK);
        auto splitter = media::AddFilter(graph, CLSID_MPEG1Splitter, u"splitter");
        auto decoder = media::AddFilter(graph, CLSID_VideoDecoder, u"decoder");
        auto renderer = media::AddFilter(graph, CLSID_VideoRenderer, u"Video Renderer");
        ASSERT_EQ(Link(graph, source, 0, splitter.Get(), 0), S_OK);
        source->Release();
        ASSERT_EQ(Link(graph, splitter.Get(), 0, decoder.Get(), 0, true), S_OK);
        ASSERT_EQ(Link(graph, decoder.Get(), 0, renderer.Get(), 0, true), S_OK);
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
