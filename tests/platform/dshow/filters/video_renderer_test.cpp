// The video renderer in a window of the owner's: the paused frame painted at the destination
// rectangle (compared with FFmpeg's decoded frame), scaled when the rectangle shrinks, mouse
// messages passed to the message drain, and full screen on and off; every picture format the
// decoder gives painted as it is, with source and destination rectangles, and the current image;
// on a virtual X screen, what the screen shows of it before and after a seek.
#include "MediaFiles.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestPaths.h"
#include "tests/support/VirtualScreen.h"

#include "platform/com/ComApi.h"
#include "platform/display/Screen.h"
#include "platform/dshow/MediaType.h"
#include "platform/dshow/filters/Decoder.h"
#include "platform/dshow/filters/FilterUuids.h"
#include "platform/user/Render.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

using namespace tlx::dshow;
using media::Link;
using media::MediaGraphTest;
using testsupport::PumpFor;
using testsupport::PumpUntil;
using namespace std::chrono_literals;

namespace {

std::vector<UINT> g_drained;

LRESULT CALLBACK Plain(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_LBUTTONDOWN)
        g_drained.push_back(msg);
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// A visible popup window of a class of its own for the renderer to live in; gone at scope end.
struct OwnerWindow {
    OwnerWindow(const char* className, int width, int height) : name(className) {
        WNDCLASS wc{};
        wc.lpfnWndProc = Plain;
        wc.lpszClassName = className;
        RegisterClass(&wc);
        hwnd = CreateWindowEx(0, className, "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr, nullptr,
                              nullptr);
    }
    ~OwnerWindow() {
        DestroyWindow(hwnd);
        UnregisterClass(name, nullptr);
    }
    const char* name;
    HWND hwnd = nullptr;
};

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

// Connects the decoder's output to the renderer in the decoder's type of that subtype.
HRESULT LinkAs(IGraphBuilder* graph, IBaseFilter* decoder, IBaseFilter* renderer, const GUID& subtype) {
    IPin* out = fake::PinOf(decoder, PINDIR_OUTPUT);
    IPin* in = fake::PinOf(renderer, PINDIR_INPUT);
    IEnumMediaTypes* types = nullptr;
    HRESULT hr = out && in ? out->EnumMediaTypes(&types) : E_FAIL;
    AM_MEDIA_TYPE* mt = nullptr;
    while (SUCCEEDED(hr) && types->Next(1, &mt, nullptr) == S_OK) {
        bool wanted = mt->subtype == subtype;
        if (wanted)
            hr = graph->ConnectDirect(out, in, mt);
        DeleteMediaType(mt);
        if (wanted)
            break;
    }
    if (types)
        types->Release();
    if (out)
        out->Release();
    if (in)
        in->Release();
    return hr;
}

// The file through its splitter and the video decoder into a video renderer placed at (0, 0, 320,
// 240) of the owner; the decoder's output in `subtype`, or as the two agree when GUID_NULL.
HRESULT ShowInOwner(IGraphBuilder* graph, const std::string& file, HWND owner, const GUID& subtype) {
    IBaseFilter* source = nullptr;
    std::u16string name = media::Ole(file);
    HRESULT hr = graph->AddSourceFilter(reinterpret_cast<LPCWSTR>(name.c_str()), nullptr, &source);
    if (FAILED(hr))
        return hr;
    auto splitter = media::AddFilter(graph, CLSID_MPEG1Splitter, u"splitter");
    auto decoder = media::AddFilter(graph, CLSID_VideoDecoder, u"decoder");
    auto renderer = media::AddFilter(graph, CLSID_VideoRenderer, u"Video Renderer");
    hr = Link(graph, source, 0, splitter.Get(), 0);
    source->Release();
    if (SUCCEEDED(hr))
        hr = Link(graph, splitter.Get(), 0, decoder.Get(), 0, true);
    if (SUCCEEDED(hr))
        hr = subtype == GUID_NULL ? Link(graph, decoder.Get(), 0, renderer.Get(), 0, true)
                                  : LinkAs(graph, decoder.Get(), renderer.Get(), subtype);
    auto window = ComPtr<IGraphBuilder>(graph).As<IVideoWindow>(IID_IVideoWindow);
    if (SUCCEEDED(hr))
        hr = window ? window->put_Owner(reinterpret_cast<OAHWND>(owner)) : E_NOINTERFACE;
    if (SUCCEEDED(hr))
        hr = window->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS);
    return SUCCEEDED(hr) ? window->SetWindowPosition(0, 0, 320, 240) : hr;
}

// The part of a packed BGR picture `width` wide at (left, top), `w` by `h`.
std::vector<unsigned char> Crop(const std::vector<unsigned char>& bgr, int width, int left, int top, int w, int h) {
    std::vector<unsigned char> part;
    for (int y = top; y < top + h; ++y)
        part.insert(part.end(), bgr.begin() + (size_t(y) * size_t(width) + size_t(left)) * 3,
                    bgr.begin() + (size_t(y) * size_t(width) + size_t(left + w)) * 3);
    return part;
}

// The window's pixels in (left, top, w, h) as packed BGR rows.
std::vector<unsigned char> WindowPart(HWND window, int left, int top, int w, int h) {
    std::vector<DWORD> px;
    int pw = 0, ph = 0;
    std::vector<unsigned char> bgr;
    if (!tlx::user::GetWindowPixels(window, &px, &pw, &ph) || left + w > pw || top + h > ph)
        return bgr;
    for (int y = top; y < top + h; ++y)
        for (int x = left; x < left + w; ++x) {
            DWORD p = px[size_t(y) * size_t(pw) + size_t(x)];
            bgr.insert(bgr.end(), {(unsigned char)(p & 0xFF), (unsigned char)(p >> 8), (unsigned char)(p >> 16)});
        }
    return bgr;
}

} // namespace

// Each picture format the decoder gives is painted as it is, without a converter between: the
// whole picture at its own size, a source rectangle placed inside the window (the chroma planes
// of the planar formats moved with it), and the current image as a bottom-up RGB picture.
TEST_F(MediaGraphTest, VideoRendererPaintsEveryDecodedFormat) {
    OwnerWindow ownerWindow("FormatOwner", 400, 300);
    HWND owner = ownerWindow.hwnd;
    ASSERT_TRUE(owner);
    std::string file = media::MakeFile(media::FormatNamed("mpeg1"));
    std::vector<unsigned char> expected = media::DecodeFrameAt(file, 0);
    ASSERT_EQ(expected.size(), size_t(320 * 240 * 3));
    struct Case {
        const GUID* subtype;
        const char* name;
        // The 16-bit formats keep 5 or 6 bits of each colour; YUY2's chroma is made 4:2:2 first.
        double minPsnr;
    } cases[] = {{&MEDIASUBTYPE_YV12, "YV12", 35},    {&MEDIASUBTYPE_I420, "I420", 35},
                 {&MEDIASUBTYPE_YUY2, "YUY2", 32},    {&MEDIASUBTYPE_RGB32, "RGB32", 35},
                 {&MEDIASUBTYPE_RGB24, "RGB24", 35},  {&MEDIASUBTYPE_RGB565, "RGB565", 28},
                 {&MEDIASUBTYPE_RGB555, "RGB555", 26}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IGraphBuilder* graph = NewGraph();
        {
            ASSERT_EQ(ShowInOwner(graph, file, owner, *c.subtype), S_OK);
            auto video = ComPtr<IGraphBuilder>(graph).As<IBasicVideo2>(IID_IBasicVideo2);
            auto control = ComPtr<IGraphBuilder>(graph).As<IMediaControl>(IID_IMediaControl);
            OAFilterState state = 0;
            control->Pause();
            ASSERT_EQ(control->GetState(10000, &state), S_OK);
            PumpUntil([&] { return media::Psnr(WindowPart(owner, 0, 0, 320, 240), expected) > c.minPsnr; }, 10s);
            EXPECT_GT(media::Psnr(WindowPart(owner, 0, 0, 320, 240), expected), c.minPsnr);

            // 160x120 from (100, 60) of the picture at (20, 30) of the window, unscaled.
            ASSERT_EQ(video->SetSourcePosition(100, 60, 160, 120), S_OK);
            ASSERT_EQ(video->SetDestinationPosition(20, 30, 160, 120), S_OK);
            const std::vector<unsigned char> part = Crop(expected, 320, 100, 60, 160, 120);
            PumpUntil([&] { return media::Psnr(WindowPart(owner, 20, 30, 160, 120), part) > c.minPsnr; }, 10s);
            EXPECT_GT(media::Psnr(WindowPart(owner, 20, 30, 160, 120), part), c.minPsnr);
            EXPECT_EQ(WindowPart(owner, 190, 160, 1, 1), std::vector<unsigned char>(3, 0)); // the border

            long size = 0;
            ASSERT_EQ(video->GetCurrentImage(&size, nullptr), S_OK);
            std::vector<long> image(size_t(size + 3) / sizeof(long));
            ASSERT_EQ(video->GetCurrentImage(&size, image.data()), S_OK);
            BITMAPINFOHEADER bih;
            std::memcpy(&bih, image.data(), sizeof bih);
            ASSERT_EQ(bih.biWidth, 320);
            ASSERT_EQ(bih.biHeight, 240);
            const int bytes = bih.biBitCount / 8;
            ASSERT_TRUE(bytes == 3 || bytes == 4) << bih.biBitCount;
            ASSERT_EQ(size_t(size), sizeof bih + size_t(320 * bytes) * 240);
            const auto* bits = reinterpret_cast<const unsigned char*>(image.data()) + sizeof bih;
            std::vector<unsigned char> picture;
            for (int y = 239; y >= 0; --y)
                for (int x = 0; x < 320; ++x)
                    picture.insert(picture.end(), bits + (size_t(y) * 320 + size_t(x)) * size_t(bytes),
                                   bits + (size_t(y) * 320 + size_t(x)) * size_t(bytes) + 3);
            EXPECT_GT(media::Psnr(picture, expected), c.minPsnr);
            control->Stop();
        }
        graph->Release();
    }
}

TEST_F(MediaGraphTest, VideoRendererPaintsIntoItsOwnersWindow) {
    OwnerWindow ownerWindow("RendererOwner", 400, 300);
    HWND owner = ownerWindow.hwnd;
    HWND drain = CreateWindowEx(0, "RendererOwner", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(owner && drain);
    std::string file = media::MakeFile(media::FormatNamed("mpeg1"));
    std::vector<unsigned char> expected = media::DecodeFrameAt(file, 0);
    IGraphBuilder* graph = NewGraph();
    {
        ASSERT_EQ(ShowInOwner(graph, file, owner, GUID_NULL), S_OK);
        auto window = ComPtr<IGraphBuilder>(graph).As<IVideoWindow>(IID_IVideoWindow);
        auto video = ComPtr<IGraphBuilder>(graph).As<IBasicVideo2>(IID_IBasicVideo2);
        ASSERT_TRUE(window && video);
        ASSERT_EQ(window->put_MessageDrain(reinterpret_cast<OAHWND>(drain)), S_OK);
        auto control = ComPtr<IGraphBuilder>(graph).As<IMediaControl>(IID_IMediaControl);
        OAFilterState state = 0;
        control->Pause();
        ASSERT_EQ(control->GetState(10000, &state), S_OK);
        std::vector<DWORD> px;
        int w = 0, h = 0;
        ASSERT_EQ(expected.size(), size_t(320 * 240 * 3));
        PumpUntil(
            [&] { return tlx::user::GetWindowPixels(owner, &px, &w, &h) && Psnr(px, w, expected, 320, 240, 1) > 35.0; },
            10s);
        ASSERT_TRUE(tlx::user::GetWindowPixels(owner, &px, &w, &h));
        EXPECT_GT(Psnr(px, w, expected, 320, 240, 1), 35.0);

        // Half the size: the picture is scaled into the rectangle, the rest is the border colour.
        ASSERT_EQ(video->SetDestinationPosition(0, 0, 160, 120), S_OK);
        PumpUntil(
            [&] { return tlx::user::GetWindowPixels(owner, &px, &w, &h) && Psnr(px, w, expected, 160, 120, 2) > 15.0; },
            10s);
        ASSERT_TRUE(tlx::user::GetWindowPixels(owner, &px, &w, &h));
        EXPECT_GT(Psnr(px, w, expected, 160, 120, 2), 15.0);
        EXPECT_EQ(px[size_t(200) * size_t(w) + 250] & 0xFFFFFF, 0u);

        // Rectangles whose sides do not fit 32 bits are refused, the one set kept (not cut short).
        const long far = 1L << 32, edge = 0x7FFFFFFFL;
        const long outside[][4] = {{far, 0, 160, 120}, {0, -far, 160, 120}, {10, 0, edge, 120}, {0, 10, 160, edge}};
        for (const auto& o : outside) {
            SCOPED_TRACE(testing::PrintToString(std::vector<long>(o, o + 4)));
            EXPECT_EQ(video->SetDestinationPosition(o[0], o[1], o[2], o[3]), E_INVALIDARG);
            EXPECT_EQ(video->SetSourcePosition(o[0], o[1], o[2], o[3]), E_INVALIDARG);
        }
        long dl = -1, dt = -1, dw = 0, dh = 0;
        ASSERT_EQ(video->GetDestinationPosition(&dl, &dt, &dw, &dh), S_OK);
        EXPECT_EQ(std::vector<long>({dl, dt, dw, dh}), std::vector<long>({0, 0, 160, 120}));

        HWND child = GetWindow(owner, GW_CHILD);
        ASSERT_TRUE(child);
        SendMessage(child, WM_LBUTTONDOWN, 0, 0);
        PumpUntil([] { return !g_drained.empty(); }, 10s);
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
}

// A sample shorter than the picture its type announces (eight bytes for a 64x48 RGB32 picture)
// is not shown: the window keeps its border colour and there is no current image, instead of a
// paint that reads past the sample's bytes.
TEST_F(MediaGraphTest, VideoRendererIgnoresSamplesShorterThanTheirPicture) {
    OwnerWindow ownerWindow("ShortOwner", 100, 100);
    HWND owner = ownerWindow.hwnd;
    ASSERT_TRUE(owner);
    fake::StreamSpec spec;
    ASSERT_TRUE(MakeVideoType(*VideoOutputFormatOf(MEDIASUBTYPE_RGB32), 64, 48, fake::kFrame, &spec.type));
    auto source = ComPtr<IBaseFilter>::Adopt(fake::NewSource({spec})); // keeps the type's format block
    IGraphBuilder* graph = NewGraph();
    {
        auto renderer = media::AddFilter(graph, CLSID_VideoRenderer, u"Video Renderer");
        ASSERT_EQ(fake::AddChain(graph, {{source.Get(), u"source"}}), S_OK);
        ASSERT_EQ(Link(graph, source.Get(), 0, renderer.Get(), 0, true), S_OK);
        auto window = ComPtr<IGraphBuilder>(graph).As<IVideoWindow>(IID_IVideoWindow);
        auto video = ComPtr<IGraphBuilder>(graph).As<IBasicVideo2>(IID_IBasicVideo2);
        ASSERT_EQ(window->put_Owner(reinterpret_cast<OAHWND>(owner)), S_OK);
        ASSERT_EQ(window->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS), S_OK);
        ASSERT_EQ(window->SetWindowPosition(0, 0, 64, 48), S_OK);
        ASSERT_EQ(window->put_BorderColor(0x00FF00), S_OK);
        auto control = ComPtr<IGraphBuilder>(graph).As<IMediaControl>(IID_IMediaControl);
        OAFilterState state = 0;
        control->Pause();
        ASSERT_EQ(control->GetState(10000, &state), S_OK);
        PumpFor(200ms); // a paint of the short sample would come meanwhile
        EXPECT_EQ(WindowPart(owner, 32, 24, 1, 1), (std::vector<unsigned char>{0, 0xFF, 0}));
        long size = 0;
        EXPECT_EQ(video->GetCurrentImage(&size, nullptr), E_UNEXPECTED);
        control->Stop();
    }
    graph->Release();
    source.Reset();
    FreeMediaType(spec.type);
}

// X and SDL's video keep some allocations for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libX11\nleak:libxcb\nleak:libSDL2\nleak:libdbus\n";
}

// On a real (virtual) screen: the picture where the destination rectangle puts it inside the
// renderer's window, the border around it, and after a paused seek the frame asked for.
TEST_F(MediaGraphTest, VideoRendererOnTheScreenShowsTheDecodedFrames) {
    if (!tlx::test::HaveProgram("xwd"))
        GTEST_SKIP() << "xwd is not installed";
    tlx::test::VirtualScreen screen(800, 600);
    if (screen.Display().empty())
        GTEST_SKIP() << "no X server to show windows on";
    ASSERT_TRUE(screen.Up());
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
    auto grab = [&](int x, int y, int w, int h) {
        tlx::test::Screenshot shot;
        std::vector<unsigned char> bgr;
        if (!tlx::test::TakeScreenshot(screen.Display(), shotFile, &shot))
            return bgr;
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col) {
                uint32_t p = shot.At(x + col, y + row);
                bgr.insert(bgr.end(), {static_cast<unsigned char>(p), static_cast<unsigned char>(p >> 8),
                                       static_cast<unsigned char>(p >> 16)});
            }
        return bgr;
    };
    // The same, once ready(pixels) holds for them (the last ones seen when it never does).
    auto shown = [&](int x, int y, int w, int h, const std::function<bool(const std::vector<unsigned char>&)>& ready) {
        std::vector<unsigned char> bgr;
        PumpUntil([&] { return ready(bgr = grab(x, y, w, h)); }, 10s);
        return bgr;
    };
    IGraphBuilder* graph = NewGraph();
    {
        ASSERT_EQ(ShowInOwner(graph, file, owner, GUID_NULL), S_OK);
        auto window = ComPtr<IGraphBuilder>(graph).As<IVideoWindow>(IID_IVideoWindow);
        auto video = ComPtr<IGraphBuilder>(graph).As<IBasicVideo2>(IID_IBasicVideo2);
        // The renderer's window at (20, 10) in the owner, the picture at (40, 30) inside it.
        ASSERT_EQ(window->SetWindowPosition(20, 10, 400, 300), S_OK);
        ASSERT_EQ(video->SetDestinationPosition(40, 30, 320, 240), S_OK);
        auto control = ComPtr<IGraphBuilder>(graph).As<IMediaControl>(IID_IMediaControl);
        auto seeking = ComPtr<IGraphBuilder>(graph).As<IMediaSeeking>(IID_IMediaSeeking);
        OAFilterState state = 0;
        control->Pause();
        ASSERT_EQ(control->GetState(10000, &state), S_OK);
        const int left = 100 + 20 + 40, top = 50 + 10 + 30;
        const std::vector<unsigned char> first = media::DecodeFrameAt(file, 0);
        const auto like = [](const std::vector<unsigned char>& frame) {
            return [&frame](const std::vector<unsigned char>& pixels) { return media::Psnr(pixels, frame) > 35.0; };
        };
        const auto is = [](std::vector<unsigned char> colour) {
            return [colour](const std::vector<unsigned char>& pixels) { return pixels == colour; };
        };
        EXPECT_GT(media::Psnr(shown(left, top, 320, 240, like(first)), first), 35.0);
        const std::vector<unsigned char> black{0, 0, 0}, white{255, 255, 255};
        EXPECT_EQ(shown(100 + 20 + 5, 50 + 10 + 5, 1, 1, is(black)), black) << "the border around the picture is black";
        EXPECT_EQ(shown(100 + 5, 50 + 5, 1, 1, is(white)), white) << "the owner's own background";

        // The picture shown at 1.02 s started within the frame time (0.04 s) before it; FFmpeg gives
        // the first picture starting at or after the time asked for.
        LONGLONG at = 10200000;
        ASSERT_EQ(seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
        ASSERT_EQ(control->GetState(10000, &state), S_OK);
        const std::vector<unsigned char> asked = media::DecodeFrameAt(file, 1.02 - 0.039);
        const std::vector<unsigned char> later = shown(left, top, 320, 240, like(asked));
        EXPECT_GT(media::Psnr(later, asked), 35.0) << "the frame at 1.02 s";
        EXPECT_LT(media::Psnr(later, first), 30.0) << "not the first one any more";
        control->Stop();
    }
    graph->Release();
    DestroyWindow(owner);
    UnregisterClass("ScreenRendererOwner", nullptr);
}
