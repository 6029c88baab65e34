/*
 * Shows video frames in a window and lets the application control that window and the picture in
 * it through IVideoWindow and IBasicVideo2. The streaming thread copies a sample into m_next and
 * scales it while it waits for its time, then swaps it into m_current under m_frameLock and posts
 * kFrameReady. The window procedure answers by invalidating the window, and the paint that follows
 * draws m_current and fills the rest with the border colour. The interface methods store
 * rectangles and flags that the next paint reads. The window is created by the first call that
 * needs it, so code using m_hwnd has to allow for null.
 */
#include "platform/dshow/filters/VideoRenderer.h"

#include "platform/dshow/Errors.h"
#include "platform/dshow/Renderer.h"
#include "platform/dshow/filters/CodecTable.h"
#include "platform/dshow/filters/Decoder.h"
#include "platform/dshow/filters/FilterUuids.h"
#include "platform/user/User.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace tlx::dshow {
namespace {

// Posted by KeepFrame, not sent, so the streaming thread goes on without waiting for the window's
// thread to paint.
constexpr UINT kFrameReady = WM_USER + 0x56;
constexpr char kClassName[] = "TalvixVideoRenderer";
// The largest destination rectangle scaled in one piece (a 4K screen fits); a larger one is
// painted pixel by pixel through the window system, which touches only what is visible.
constexpr int64_t kMaxScaledPixels = 4096LL * 4096;

// Whether a rectangle given by the interfaces' long position and size fits a RECT's 32-bit sides.
bool FitsRect(long left, long top, long width, long height) {
    // The size is compared with the room left below the upper bound, so no sum can leave the
    // range: left 2147483000 with width 1000 has room for 647 and is refused. Negative sizes pass,
    // so the caller has to reject them first.
    constexpr long low = std::numeric_limits<LONG>::min(), high = std::numeric_limits<LONG>::max();
    return left >= low && top >= low && left <= high && top <= high && width <= high - left && height <= high - top;
}

// Moves the planes of a picture to the pixel (left, top); packed 4:2:2 starts on an even pixel.
void CropPlanes(int format, const uint8_t* planes[4], const int strides[4], int left, int top) {
    // A format libavutil does not know leaves the pointers at the picture's origin.
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(format));
    if (!d)
        return;
    // In packed 4:2:2 two neighbouring pixels share one pair of chroma samples, so a start at
    // pixel 5 goes back to 4; an odd start would read the chroma bytes out of step.
    if (d->log2_chroma_w && !(d->flags & AV_PIX_FMT_FLAG_PLANAR))
        left &= ~1;
    // Components can share a plane, as the three of packed RGB do. The first one found moves the
    // pointer and the others must not move it again.
    bool moved[4] = {};
    for (int c = 0; c < d->nb_components; ++c) {
        int p = d->comp[c].plane;
        if (moved[p])
            continue;
        moved[p] = true;
        // Components 1 and 2 are chroma only outside RGB, where they are colour channels at full
        // resolution. In 4:2:0 a crop at (10, 6) moves luma by 10 and 6 but chroma by 5 and 3.
        bool chroma = (c == 1 || c == 2) && !(d->flags & AV_PIX_FMT_FLAG_RGB);
        int x = chroma ? left >> d->log2_chroma_w : left, y = chroma ? top >> d->log2_chroma_h : top;
        // The step is the distance in bytes between two samples of the component, so interleaved
        // chroma at x = 5 with a step of 2 moves 10 bytes. The sums are signed, which lets a
        // negative stride move backwards through memory.
        planes[p] += ptrdiff_t(y) * strides[p] + ptrdiff_t(x) * d->comp[c].step;
    }
}

// Declared ahead because EnsureWindow registers it, while its body needs the complete renderer
// class.
LRESULT CALLBACK VideoWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// A frame as it came, and the picture made from it for the window: scaled from the source
// rectangle to the destination's size and converted to RGB32 by libswscale.
struct Picture {
    std::vector<BYTE> frame;
    BITMAPINFO bmi{};
    // Null until the first successful Copy, as `frame` is empty until then; users test `frame`
    // before they follow this pointer.
    const VideoOutputFormat* format = nullptr;
    std::vector<BYTE> scaled;
    // With scaledSource, the key of the cached picture: `scaled` is valid only while scaledFresh
    // is set and these match the rectangles asked for.
    int scaledWidth = 0, scaledHeight = 0;
    RECT scaledSource{};
    bool scaledFresh = false;
    // Plain bilinear: the fast variant's horizontal pass misplaces an enlarged picture by several
    // pixels (full screen showed the picture shifted and stretched).
    PictureScaler scaler{SWS_BILINEAR};
    IMediaSample* from = nullptr; // the sample it was copied from (compared, never used)

    int Width() const { return bmi.bmiHeader.biWidth; }
    // The sign of biHeight gives only the row order, so sizes are taken from its absolute value.
    int Height() const { return std::abs(bmi.bmiHeader.biHeight); }
    // The source rectangle within the frame (all of it when the one set does not fit).
    RECT Source(bool set, const RECT& source) const {
        // Only the right and bottom sides need the test, since SetSource refuses negative
        // positions. A rectangle set for a larger picture may outlive it: a right side of 700 on a
        // 640-pixel-wide frame selects the whole frame.
        return set && source.right <= Width() && source.bottom <= Height() ? source : RECT{0, 0, Width(), Height()};
    }
    // Copies a sample of the connection's type; false (nothing kept) when it is shorter than its picture.
    bool Copy(IMediaSample* sample, const AM_MEDIA_TYPE& mt) {
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        const BITMAPINFOHEADER* bih = BitmapHeaderOf(mt);
        const VideoOutputFormat* f = VideoOutputFormatOf(mt.subtype);
        // An unknown type or a missing header gives 0 here and is refused by the next test, before
        // any member changes, so a failed Copy leaves the earlier picture as it was.
        long bytes = bih && f ? ImageBytes(*f, bih->biWidth, std::abs(bih->biHeight)) : 0;
        if (!data || !bih || !f || sample->GetActualDataLength() < bytes)
            return false;
        bmi.bmiHeader = *bih;
        format = f;
        // libswscale reads the picture in vector blocks, past a row's end: padding as FFmpeg asks.
        frame.reserve(size_t(bytes) + AV_INPUT_BUFFER_PADDING_SIZE);
        // The vector's size is the picture alone; the padding lies in the reserved capacity behind
        // it, which is why the reserve has to come first.
        frame.assign(data, data + bytes);
        // The next frame usually has the same rectangles as the last, so without this the old
        // scaled picture would pass for the new one.
        scaledFresh = false;
        from = sample;
        return true;
    }
    // Makes `scaled` for the rectangles unless it is already made; false when it cannot be.
    bool Scale(const RECT& src, int dw, int dh) {
        // Repaints of an unchanged frame at an unchanged size end here without scaling again.
        if (scaledFresh && scaledWidth == dw && scaledHeight == dh && EqualRect(&src, &scaledSource))
            return true;
        // Cleared before any work, so that a failure further down cannot leave a half-written
        // picture marked as usable.
        scaledFresh = false;
        // The product is taken in 64 bits because 65536 x 65536 overflows an int. The limit is
        // 16777216 pixels: 3840 x 2160 gives 8294400 and passes.
        if (frame.empty() || dw <= 0 || dh <= 0 || int64_t(dw) * dh > kMaxScaledPixels)
            return false;
        const uint8_t* planes[4] = {};
        int strides[4] = {}, pixelFormat = 0;
        if (!PlanesOf(*format->subtype, bmi.bmiHeader, frame.data(), planes, strides, &pixelFormat))
            return false;
        // The plane pointers now start at the source rectangle's corner, so the scaler is given
        // only the rectangle's size; the strides stay those of the full frame.
        CropPlanes(pixelFormat, planes, strides, src.left, src.top);
        const int sw = src.right - src.left, sh = src.bottom - src.top;
        scaled.resize(size_t(dw) * size_t(dh) * 4);
        uint8_t* dst[4] = {scaled.data(), nullptr, nullptr, nullptr};
        // Four bytes a pixel with no row padding, first row at the top; DrawFrame describes the
        // result with a negative height to match.
        int dstStrides[4] = {dw * 4, 0, 0, 0};
        if (!scaler.Scale({planes, strides, pixelFormat, sw, sh}, {dst, dstStrides, AV_PIX_FMT_BGR0, dw, dh}))
            return false;
        scaledWidth = dw;
        scaledHeight = dh;
        scaledSource = src;
        scaledFresh = true;
        return true;
    }
};

class CVideoRenderer final : public CBaseRenderer, public IVideoWindow, public IBasicVideo2 {
public:
    CVideoRenderer() : CBaseRenderer(CLSID_VideoRenderer, u"Input") {}
    ~CVideoRenderer() override {
        if (m_hwnd) {
            // DestroyWindow sends messages to the window procedure. With the pointer cleared first
            // they go to DefWindowProc instead of reaching an object that is being destroyed.
            SetWindowLongPtr(m_hwnd, GWLP_USERDATA, 0);
            DestroyWindow(m_hwnd);
        }
    }
    // The filter base and both video interfaces each bring their own IUnknown methods. These
    // overrides serve all of them, so every interface pointer shares one reference count.
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return CBaseRenderer::QueryInterface(riid, ppv); }
    ULONG AddRef() override { return CBaseRenderer::AddRef(); }
    ULONG Release() override { return CBaseRenderer::Release(); }

    HRESULT CheckMediaType(const AM_MEDIA_TYPE* pmt) override {
        // A null type gives a null header, and the test below stops there before it reads the
        // type. A negative height is accepted as a top-down picture; zero is not.
        const BITMAPINFOHEADER* bih = pmt ? BitmapHeaderOf(*pmt) : nullptr;
        return bih && pmt->majortype == MEDIATYPE_Video && pmt->formattype == FORMAT_VideoInfo &&
                       VideoOutputFormatOf(pmt->subtype) && bih->biWidth > 0 && bih->biHeight != 0
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT Pause() override {
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            // Only the step out of Stopped shows the window, so pausing a running graph does not
            // bring back one the application has hidden.
            if (m_state == State_Stopped && m_pin.IsConnected()) {
                EnsureWindow();
                if (m_autoShow && m_hwnd)
                    ShowWindow(m_hwnd, SW_SHOW);
            }
        }
        return CBaseRenderer::Pause();
    }
    HRESULT DoRenderSample(IMediaSample* sample) override {
        // S_OK is returned even when KeepFrame drops a short sample; the previous picture then
        // stays in the window.
        KeepFrame(sample);
        return S_OK;
    }
    void OnPrerolled(IMediaSample* sample) override { KeepFrame(sample); }
    // While the sample waits for its time, its picture is made for the window as it is now.
    void PrepareSample(IMediaSample* sample) override {
        // Cleared before the copy: if that fails, KeepFrame must not take what m_next still holds
        // for this sample's picture.
        m_next.from = nullptr;
        if (!m_next.Copy(sample, m_pin.CurrentMediaType()))
            return;
        RECT dest = Dest();
        // The result can be ignored. If scaling fails, or the rectangles change before the paint,
        // DrawFrame finds no matching picture and makes its own. No frame lock is needed for
        // m_next, which the streaming thread alone uses.
        m_next.Scale(m_next.Source(m_sourceSet, m_source), dest.right - dest.left, dest.bottom - dest.top);
    }

    // Painting, on the window's thread: the picture at the destination rectangle, the border
    // colour around it.
    void Paint(HDC hdc) {
        RECT client;
        GetClientRect(m_hwnd, &client);
        RECT dest = m_destSet ? m_dest : client;
        bool drawn;
        {
            // Held for the whole drawing, so KeepFrame cannot swap the picture while its pixels
            // are read. The border needs no lock and is filled after it is released.
            std::lock_guard<std::mutex> lock(m_frameLock);
            drawn = !m_current.frame.empty() && DrawFrame(hdc, dest);
        }
        HBRUSH border = CreateSolidBrush(COLORREF(m_border));
        if (drawn)
            FillAround(hdc, client, dest, border);
        else
            FillRect(hdc, &client, border);
        DeleteObject(border);
    }
    void Forward(UINT msg, WPARAM wParam, LPARAM lParam) {
        // The parameters go on unchanged, so positions in WM_MOUSEMOVE stay relative to the video
        // window, not to the window that receives them.
        if (m_drain)
            PostMessage(reinterpret_cast<HWND>(m_drain), msg, wParam, lParam);
    }

    // IDispatch, for both dual interfaces.
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // Calls by name are refused, so a client has to use these interfaces through their vtables.
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

    // IVideoWindow.
    HRESULT put_Caption(BSTR) override { return S_OK; }
    // A null BSTR stands for an empty string by COM convention, so callers need no special case.
    HRESULT get_Caption(BSTR* strCaption) override { return strCaption ? (*strCaption = nullptr, S_OK) : E_POINTER; }
    HRESULT put_WindowStyle(long WindowStyle) override {
        // Must come before m_style is stored: creating the window sets m_style to a default and
        // would overwrite the caller's value.
        EnsureWindow();
        m_style = DWORD(WindowStyle);
        if (m_hwnd)
            SetWindowLongPtr(m_hwnd, GWL_STYLE, LONG_PTR(WindowStyle));
        return S_OK;
    }
    // Answers from the stored style, which full screen leaves alone, so it does not report the
    // temporary popup style.
    HRESULT get_WindowStyle(long* WindowStyle) override { return Get(WindowStyle, long(m_style)); }
    HRESULT put_WindowStyleEx(long) override { return S_OK; }
    HRESULT get_WindowStyleEx(long* WindowStyleEx) override { return Get(WindowStyleEx, 0L); }
    HRESULT put_AutoShow(long AutoShow) override {
        m_autoShow = AutoShow != OAFALSE;
        return S_OK;
    }
    HRESULT get_AutoShow(long* AutoShow) override { return Get(AutoShow, m_autoShow ? long(OATRUE) : long(OAFALSE)); }
    HRESULT put_WindowState(long WindowState) override {
        EnsureWindow();
        // ShowWindow returns whether the window was visible before, not whether the call worked,
        // so zero counts as success too.
        return m_hwnd && ShowWindow(m_hwnd, int(WindowState)) >= 0 ? S_OK : E_FAIL;
    }
    HRESULT get_WindowState(long* WindowState) override {
        // Only shown and hidden are told apart; a maximized window also reads as SW_SHOW.
        return Get(WindowState, long(m_hwnd && IsWindowVisible(m_hwnd) ? SW_SHOW : SW_HIDE));
    }
    HRESULT put_BackgroundPalette(long) override { return S_OK; }
    HRESULT get_BackgroundPalette(long* p) override { return Get(p, long(OAFALSE)); }
    HRESULT put_Visible(long Visible) override {
        EnsureWindow();
        if (m_hwnd)
            ShowWindow(m_hwnd, Visible != OAFALSE ? SW_SHOW : SW_HIDE);
        return m_hwnd ? S_OK : E_FAIL;
    }
    HRESULT get_Visible(long* pVisible) override {
        return Get(pVisible, m_hwnd && IsWindowVisible(m_hwnd) ? long(OATRUE) : long(OAFALSE));
    }
    // The single-side setters reread the other three sides and move the whole window: Left = 30 on
    // a 320 x 240 window at (10, 20) becomes Move(30, 20, 320, 240).
    HRESULT put_Left(long Left) override { return Move(Left, Position().top, Width(), Height()); }
    HRESULT get_Left(long* pLeft) override { return Get(pLeft, long(Position().left)); }
    HRESULT put_Width(long W) override { return Move(Position().left, Position().top, W, Height()); }
    HRESULT get_Width(long* pWidth) override { return Get(pWidth, Width()); }
    HRESULT put_Top(long Top) override { return Move(Position().left, Top, Width(), Height()); }
    HRESULT get_Top(long* pTop) override { return Get(pTop, long(Position().top)); }
    HRESULT put_Height(long H) override { return Move(Position().left, Position().top, Width(), H); }
    HRESULT get_Height(long* pHeight) override { return Get(pHeight, Height()); }
    HRESULT put_Owner(OAHWND Owner) override {
        // Stored before EnsureWindow, so a window created by this call is already a child of the
        // owner. One that existed before is only given the new parent; m_style does not change
        // here.
        m_owner = Owner;
        EnsureWindow();
        if (!m_hwnd)
            return E_FAIL;
        SetParent(m_hwnd, reinterpret_cast<HWND>(Owner));
        return S_OK;
    }
    HRESULT get_Owner(OAHWND* Owner) override { return Get(Owner, m_owner); }
    HRESULT put_MessageDrain(OAHWND Drain) override {
        // Zero turns the forwarding off again.
        m_drain = Drain;
        return S_OK;
    }
    HRESULT get_MessageDrain(OAHWND* Drain) override { return Get(Drain, m_drain); }
    HRESULT get_BorderColor(long* Color) override { return Get(Color, m_border); }
    HRESULT put_BorderColor(long Color) override {
        m_border = Color;
        return S_OK;
    }
    HRESULT get_FullScreenMode(long* FullScreenMode) override {
        return Get(FullScreenMode, m_fullScreen ? long(OATRUE) : long(OAFALSE));
    }
    // Full screen: the window leaves its owner and covers the screen; back again on OAFALSE.
    HRESULT put_FullScreenMode(long FullScreenMode) override {
        EnsureWindow();
        if (!m_hwnd)
            return E_FAIL;
        bool on = FullScreenMode != OAFALSE;
        // Entering twice must do nothing: a second pass would overwrite m_restore with the
        // full-screen rectangle and lose the place to return to.
        if (on == m_fullScreen)
            return S_OK;
        if (on) {
            // Read before the parent changes, because Position is relative to the parent. m_style
            // is not touched on this path either, so both are there for the way back.
            m_restore = Position();
            SetParent(m_hwnd, nullptr);
            SetWindowLongPtr(m_hwnd, GWL_STYLE, LONG_PTR(WS_POPUP | WS_VISIBLE));
            SetWindowPos(m_hwnd, nullptr, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                         SWP_NOZORDER);
        } else {
            SetWindowLongPtr(m_hwnd, GWL_STYLE, LONG_PTR(m_style));
            // The owner has to be back before the window is placed, since m_restore holds
            // coordinates relative to it.
            SetParent(m_hwnd, reinterpret_cast<HWND>(m_owner));
            SetWindowPos(m_hwnd, nullptr, m_restore.left, m_restore.top, m_restore.right - m_restore.left,
                         m_restore.bottom - m_restore.top, SWP_NOZORDER);
        }
        m_fullScreen = on;
        return S_OK;
    }
    HRESULT SetWindowForeground(long) override { return S_OK; }
    HRESULT NotifyOwnerMessage(OAHWND, long, LONG_PTR, LONG_PTR) override { return S_OK; }
    HRESULT SetWindowPosition(long Left, long Top, long W, long H) override { return Move(Left, Top, W, H); }
    HRESULT GetWindowPosition(long* pLeft, long* pTop, long* pWidth, long* pHeight) override {
        // All four pointers are tested before the first write, so a failing call leaves the
        // caller's values untouched.
        if (!pLeft || !pTop || !pWidth || !pHeight)
            return E_POINTER;
        RECT r = Position();
        *pLeft = r.left;
        *pTop = r.top;
        *pWidth = r.right - r.left;
        *pHeight = r.bottom - r.top;
        return S_OK;
    }
    HRESULT GetMinIdealImageSize(long* pWidth, long* pHeight) override { return GetVideoSize(pWidth, pHeight); }
    HRESULT GetMaxIdealImageSize(long* pWidth, long* pHeight) override { return GetVideoSize(pWidth, pHeight); }
    HRESULT GetRestorePosition(long* pLeft, long* pTop, long* pWidth, long* pHeight) override {
        return GetWindowPosition(pLeft, pTop, pWidth, pHeight);
    }
    HRESULT HideCursor(long) override { return S_OK; }
    HRESULT IsCursorHidden(long* CursorHidden) override { return Get(CursorHidden, long(OAFALSE)); }

    // IBasicVideo2.
    HRESULT get_AvgTimePerFrame(double* p) override {
        // Durations count units of 100 ns and the interface wants seconds: 400000 becomes 0.04.
        return Get(p, double(FrameDurationOf(m_pin.CurrentMediaType())) / 1e7);
    }
    HRESULT get_BitRate(long* p) override { return Get(p, 0L); }
    HRESULT get_BitErrorRate(long* p) override { return Get(p, 0L); }
    HRESULT get_VideoWidth(long* p) override { return Get(p, VideoWidth()); }
    HRESULT get_VideoHeight(long* p) override { return Get(p, VideoHeight()); }
    // Each source setter checks the complete new rectangle against the frame, so order matters.
    // With the default source of a 640-wide picture, Left = 100 fails because 640 exceeds the 540
    // left over; set Width to 540 or less first.
    HRESULT put_SourceLeft(long v) override { return SetSource(v, Source().top, SW(), SH()); }
    HRESULT get_SourceLeft(long* p) override { return Get(p, long(Source().left)); }
    HRESULT put_SourceWidth(long v) override { return SetSource(Source().left, Source().top, v, SH()); }
    HRESULT get_SourceWidth(long* p) override { return Get(p, SW()); }
    HRESULT put_SourceTop(long v) override { return SetSource(Source().left, v, SW(), SH()); }
    HRESULT get_SourceTop(long* p) override { return Get(p, long(Source().top)); }
    HRESULT put_SourceHeight(long v) override { return SetSource(Source().left, Source().top, SW(), v); }
    HRESULT get_SourceHeight(long* p) override { return Get(p, SH()); }
    // Setting one side fixes all four at their present values. From a default 800 x 600 client
    // area, Left = 50 gives (50, 0, 850, 600), which no longer follows the window's size.
    HRESULT put_DestinationLeft(long v) override { return SetDestinationPosition(v, Dest().top, DW(), DH()); }
    HRESULT get_DestinationLeft(long* p) override { return Get(p, long(Dest().left)); }
    HRESULT put_DestinationWidth(long v) override { return SetDestinationPosition(Dest().left, Dest().top, v, DH()); }
    HRESULT get_DestinationWidth(long* p) override { return Get(p, DW()); }
    HRESULT put_DestinationTop(long v) override { return SetDestinationPosition(Dest().left, v, DW(), DH()); }
    HRESULT get_DestinationTop(long* p) override { return Get(p, long(Dest().top)); }
    HRESULT put_DestinationHeight(long v) override { return SetDestinationPosition(Dest().left, Dest().top, DW(), v); }
    HRESULT get_DestinationHeight(long* p) override { return Get(p, DH()); }
    HRESULT SetSourcePosition(long Left, long Top, long W, long H) override { return SetSource(Left, Top, W, H); }
    HRESULT GetSourcePosition(long* pLeft, long* pTop, long* pWidth, long* pHeight) override {
        return Report(Source(), pLeft, pTop, pWidth, pHeight);
    }
    HRESULT SetDefaultSourcePosition() override {
        m_sourceSet = false;
        Repaint();
        return S_OK;
    }
    HRESULT SetDestinationPosition(long Left, long Top, long W, long H) override {
        // The sizes are tested first because FitsRect lets negative ones through. The rectangle
        // may reach outside the window; FillAround clamps it to the client area.
        if (W <= 0 || H <= 0 || !FitsRect(Left, Top, W, H))
            return E_INVALIDARG;
        m_dest = RECT{LONG(Left), LONG(Top), LONG(Left + W), LONG(Top + H)};
        m_destSet = true;
        Repaint();
        return S_OK;
    }
    HRESULT GetDestinationPosition(long* pLeft, long* pTop, long* pWidth, long* pHeight) override {
        return Report(Dest(), pLeft, pTop, pWidth, pHeight);
    }
    HRESULT SetDefaultDestinationPosition() override {
        // From here on the destination is the client area again, read afresh at each paint.
        m_destSet = false;
        Repaint();
        return S_OK;
    }
    HRESULT GetVideoSize(long* pWidth, long* pHeight) override {
        if (!pWidth || !pHeight)
            return E_POINTER;
        *pWidth = VideoWidth();
        *pHeight = VideoHeight();
        return S_OK;
    }
    HRESULT GetVideoPaletteEntries(long, long, long*, long*) override {
        return E_NOTIMPL;
    } // true-colour pictures have no palette
    HRESULT GetCurrentImage(long* pBufferSize, long* pDIBImage) override {
        if (!pBufferSize)
            return E_POINTER;
        // Held until the copy is finished, because `bits` points into m_current.frame or m_rgb,
        // which the next frame replaces or invalidates.
        std::lock_guard<std::mutex> lock(m_frameLock);
        BITMAPINFO bmi{};
        // The empty test has to come first: RgbPicture follows the format pointer, which is null
        // until a frame has been kept.
        const BYTE* bits = m_current.frame.empty() ? nullptr : RgbPicture(&bmi);
        if (!bits)
            return E_UNEXPECTED;
        // Header and pixels together: a 640 x 480 picture in 32 bits needs 40 + 1228800 = 1228840
        // bytes.
        long size = long(sizeof(BITMAPINFOHEADER) + bmi.bmiHeader.biSizeImage);
        // Callers ask twice: once with a null buffer to learn the size, then with a buffer at
        // least that large.
        if (!pDIBImage) {
            *pBufferSize = size;
            return S_OK;
        }
        if (*pBufferSize < size)
            return E_OUTOFMEMORY;
        std::memcpy(pDIBImage, &bmi.bmiHeader, sizeof(BITMAPINFOHEADER));
        // The buffer is typed as long, so it is cast to bytes before the header's size is added.
        std::memcpy(reinterpret_cast<BYTE*>(pDIBImage) + sizeof(BITMAPINFOHEADER), bits, bmi.bmiHeader.biSizeImage);
        return S_OK;
    }
    // S_FALSE is a success code as well, so callers have to compare with S_OK and not use
    // SUCCEEDED.
    HRESULT IsUsingDefaultSource() override { return m_sourceSet ? S_FALSE : S_OK; }
    HRESULT IsUsingDefaultDestination() override { return m_destSet ? S_FALSE : S_OK; }
    HRESULT GetPreferredAspectRatio(long* plAspectX, long* plAspectY) override {
        return GetVideoSize(plAspectX, plAspectY);
    }

protected:
    HRESULT QueryExtraInterface(REFIID riid, void** ppv) override {
        // Each interface has its own vtable pointer inside the object, so the cast must name it.
        // IBasicVideo2 extends IBasicVideo and can answer for both.
        if (riid == IID_IVideoWindow)
            return GiveInterface(static_cast<IVideoWindow*>(this), ppv);
        if (riid == IID_IBasicVideo || riid == IID_IBasicVideo2)
            return GiveInterface(static_cast<IBasicVideo2*>(this), ppv);
        return CBaseRenderer::QueryExtraInterface(riid, ppv);
    }

private:
    template <typename T, typename V> static HRESULT Get(T* out, V value) {
        if (!out)
            return E_POINTER;
        *out = T(value);
        return S_OK;
    }
    static HRESULT Report(const RECT& r, long* l, long* t, long* w, long* h) {
        if (!l || !t || !w || !h)
            return E_POINTER;
        *l = r.left;
        *t = r.top;
        *w = r.right - r.left;
        *h = r.bottom - r.top;
        return S_OK;
    }
    long VideoWidth() {
        // Read from the connection's type, so the size is known before a frame arrives; without a
        // video type it is 0.
        const BITMAPINFOHEADER* bih = BitmapHeaderOf(m_pin.CurrentMediaType());
        return bih ? bih->biWidth : 0;
    }
    long VideoHeight() {
        const BITMAPINFOHEADER* bih = BitmapHeaderOf(m_pin.CurrentMediaType());
        return bih ? std::abs(bih->biHeight) : 0;
    }
    RECT Source() { return m_sourceSet ? m_source : RECT{0, 0, LONG(VideoWidth()), LONG(VideoHeight())}; }
    long SW() { return Source().right - Source().left; }
    long SH() { return Source().bottom - Source().top; }
    RECT Dest() {
        // With neither a window nor a set rectangle the result is empty, and Picture::Scale
        // refuses an empty size.
        RECT client{};
        if (m_hwnd)
            GetClientRect(m_hwnd, &client);
        return m_destSet ? m_dest : client;
    }
    long DW() { return Dest().right - Dest().left; }
    long DH() { return Dest().bottom - Dest().top; }
    // The size is compared with the room left, so no sum can overflow: left 600 with width 100 in
    // a 640-wide picture has room for 40 and fails. Without a connection the picture is 0 x 0 and
    // nothing is accepted.
    HRESULT SetSource(long l, long t, long w, long h) {
        // Within the frame, so every side fits a RECT.
        if (w <= 0 || h <= 0 || l < 0 || t < 0 || w > VideoWidth() - l || h > VideoHeight() - t)
            return E_INVALIDARG;
        m_source = RECT{LONG(l), LONG(t), LONG(l + w), LONG(t + h)};
        m_sourceSet = true;
        Repaint();
        return S_OK;
    }
    RECT Position() {
        RECT r{};
        if (m_hwnd) {
            GetWindowRect(m_hwnd, &r);
            // GetWindowRect answers in screen coordinates, while a child window is placed in its
            // parent's. With the parent's client area at (100, 200), a window at (110, 220) reads
            // as (10, 20), which can go straight back to Move.
            HWND parent = GetParent(m_hwnd);
            if (parent) {
                POINT p{r.left, r.top};
                ScreenToClient(parent, &p);
                r = RECT{p.x, p.y, p.x + (r.right - r.left), p.y + (r.bottom - r.top)};
            }
        }
        return r;
    }
    long Width() { return Position().right - Position().left; }
    long Height() { return Position().bottom - Position().top; }
    HRESULT Move(long l, long t, long w, long h) {
        EnsureWindow();
        if (!m_hwnd)
            return E_FAIL;
        return SetWindowPos(m_hwnd, nullptr, l, t, w, h, SWP_NOZORDER) ? S_OK : E_FAIL;
    }
    void Repaint() {
        // No background erase is asked for, since Paint covers the whole client area. Without a
        // window there is nothing to do: the first paint reads the stored settings.
        if (m_hwnd)
            InvalidateRect(m_hwnd, nullptr, FALSE);
    }
    // The window belongs to the thread that gets here first, and that thread has to run a message
    // loop for it to be painted.
    void EnsureWindow() {
        if (m_hwnd)
            return;
        // A static initializer runs once per process, so later renderers reuse the registered
        // class.
        static bool registered = [] {
            WNDCLASS wc{};
            wc.style = CS_DBLCLKS; // double clicks on the picture reach the message drain as such
            wc.lpfnWndProc = VideoWindowProc;
            wc.lpszClassName = kClassName;
            return RegisterClass(&wc) != 0;
        }();
        (void)registered;
        HWND owner = reinterpret_cast<HWND>(m_owner);
        m_style = owner ? DWORD(WS_CHILD | WS_CLIPSIBLINGS) : DWORD(WS_OVERLAPPEDWINDOW);
        // Unconnected, the size is 0 and the window starts at 320 x 240.
        long w = VideoWidth() > 0 ? VideoWidth() : 320, h = VideoHeight() > 0 ? VideoHeight() : 240;
        // None of the default styles includes WS_VISIBLE, so the window stays hidden until Pause,
        // put_Visible or put_WindowState shows it.
        m_hwnd = CreateWindowEx(0, kClassName, "ActiveMovie Window", m_style, 0, 0, int(w), int(h), owner, nullptr,
                                nullptr, nullptr);
        // Messages sent during creation still find no renderer and get default handling.
        if (m_hwnd)
            SetWindowLongPtr(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    // On the streaming thread: the frame (prepared as it arrived, or copied now) becomes the one
    // shown, and the window's thread is told to paint it; a sample shorter than its picture is not shown.
    void KeepFrame(IMediaSample* sample) {
        // A sample already copied by PrepareSample is not copied again; one that skipped that step
        // is copied here and scaled when it is painted.
        if (m_next.from != sample && !m_next.Copy(sample, m_pin.CurrentMediaType()))
            return;
        {
            // The lock covers a swap, not a copy of pixels, so painting is held up only briefly.
            // The old picture's buffers pass to m_next and are reused.
            std::lock_guard<std::mutex> lock(m_frameLock);
            std::swap(m_current, m_next);
            // m_rgb was made from the frame just replaced. The flag is cleared under the same
            // lock, so no reader can pair the new frame with the old conversion.
            m_rgbFresh = false;
        }
        // m_next now holds the old picture, and allocators hand out the same sample objects again;
        // a stale pointer could match a later sample and suppress its copy.
        m_next.from = nullptr;
        if (m_hwnd)
            PostMessage(m_hwnd, kFrameReady, 0, 0);
    }

    // The kept frame (under the frame lock) drawn at `dest`: straight in when it is already an
    // RGB32 picture of that size, otherwise scaled and converted once by libswscale into a
    // picture of the destination's size, which later repaints reuse.
    bool DrawFrame(HDC hdc, const RECT& dest) {
        // An alias of m_current, not a copy, so the picture that Scale makes below is visible
        // through it.
        const Picture& p = m_current;
        const RECT src = p.Source(m_sourceSet, m_source);
        const int sw = src.right - src.left, sh = src.bottom - src.top;
        const int dw = dest.right - dest.left, dh = dest.bottom - dest.top;
        // An empty destination counts as drawn, so Paint goes on to fill the area around it.
        if (dw <= 0 || dh <= 0)
            return true;
        // A bottom-up bitmap's source position counts from its lowest row, so the top is turned
        // round: rows 100 to 300 of a 480-row frame start at 480 - 300 = 180. Top-down frames take
        // the scaling path instead.
        if (*p.format->subtype == MEDIASUBTYPE_RGB32 && sw == dw && sh == dh && p.bmi.bmiHeader.biHeight > 0)
            return StretchDIBits(hdc, dest.left, dest.top, dw, dh, src.left, p.Height() - src.bottom, sw, sh,
                                 p.frame.data(), &p.bmi, DIB_RGB_COLORS, SRCCOPY) != 0;
        if (m_current.Scale(src, dw, dh)) {
            BITMAPINFO bmi{};
            bmi.bmiHeader = DibHeader(dw, -dh);
            return StretchDIBits(hdc, dest.left, dest.top, dw, dh, 0, 0, dw, dh, p.scaled.data(), &bmi, DIB_RGB_COLORS,
                                 SRCCOPY) != 0;
        }
        // Reached when Scale gives up, for example on a destination above the pixel limit: the
        // picture is converted at its own size and the window system stretches it.
        BITMAPINFO bmi{};
        const BYTE* bits = RgbPicture(&bmi);
        return bits && StretchDIBits(hdc, dest.left, dest.top, dw, dh, src.left, p.Height() - src.bottom, sw, sh, bits,
                                     &bmi, DIB_RGB_COLORS, SRCCOPY) != 0;
    }
    // The kept frame as a bottom-up RGB picture of its own size (converted once when it is not).
    const BYTE* RgbPicture(BITMAPINFO* bmi) {
        const Picture& p = m_current;
        const int width = p.Width(), height = p.Height();
        const GUID& subtype = *p.format->subtype;
        // Such a frame is returned without a copy. The pointer, like the one to m_rgb, is good
        // only while the caller holds the frame lock.
        if ((subtype == MEDIASUBTYPE_RGB32 || subtype == MEDIASUBTYPE_RGB24) && p.bmi.bmiHeader.biHeight > 0) {
            bmi->bmiHeader = DibHeader(width, height, p.format->bitCount);
            return p.frame.data();
        }
        const VideoOutputFormat& rgb32 = *VideoOutputFormatOf(MEDIASUBTYPE_RGB32);
        bmi->bmiHeader = DibHeader(width, height);
        // The conversion is kept until KeepFrame brings another frame. A failed one leaves the
        // flag false, so the next call tries again.
        if (!m_rgbFresh) {
            const uint8_t* planes[4] = {};
            int strides[4] = {}, format = 0;
            m_rgb.resize(bmi->bmiHeader.biSizeImage);
            m_rgbFresh = PlanesOf(subtype, p.bmi.bmiHeader, p.frame.data(), planes, strides, &format) &&
                         ConvertPicture(m_rgbScaler, {planes, strides, format, width, height}, rgb32, m_rgb.data(),
                                        long(m_rgb.size()));
        }
        return m_rgbFresh ? m_rgb.data() : nullptr;
    }
    // An RGB picture's header; a negative height is a top-down picture.
    static BITMAPINFOHEADER DibHeader(int width, int height, WORD bitCount = 32) {
        BITMAPINFOHEADER h{};
        h.biSize = sizeof h;
        h.biWidth = width;
        h.biHeight = height;
        h.biPlanes = 1;
        h.biBitCount = bitCount;
        h.biCompression = BI_RGB;
        // Rows are padded to a multiple of 4 bytes: 101 pixels of 24 bits take 303 bytes and are
        // stored in 304.
        h.biSizeImage = DWORD(((width * bitCount / 8 + 3) & ~3) * std::abs(height));
        return h;
    }
    // The border colour on the client area outside the picture.
    static void FillAround(HDC hdc, const RECT& client, const RECT& dest, HBRUSH brush) {
        auto clampY = [&](LONG y) { return std::clamp(y, client.top, client.bottom); };
        auto clampX = [&](LONG x) { return std::clamp(x, client.left, client.right); };
        // The destination may reach past the client area, so its sides are clamped before the
        // bands are built; a band can then shrink to nothing but not turn over.
        const LONG top = clampY(dest.top), bottom = clampY(dest.bottom);
        // Two bands run the full width above and below, and two fill the sides between them. For a
        // 400 x 300 client with the picture at (50, 40, 350, 260) they are rows 0-40 and 260-300,
        // then columns 0-50 and 350-400. The picture itself is never overpainted, which avoids
        // flicker.
        const RECT bands[] = {{client.left, client.top, client.right, top},
                              {client.left, bottom, client.right, client.bottom},
                              {client.left, top, clampX(dest.left), bottom},
                              {clampX(dest.right), top, client.right, bottom}};
        for (const RECT& r : bands)
            if (r.right > r.left && r.bottom > r.top)
                FillRect(hdc, &r, brush);
    }

    HWND m_hwnd = nullptr;
    // The style outside full screen; put_FullScreenMode uses it to restore the window.
    DWORD m_style = 0;
    OAHWND m_owner = 0, m_drain = 0;
    long m_border = 0;
    bool m_autoShow = true, m_fullScreen = false;
    // m_source and m_dest count only while their flags below are set, and m_restore only while the
    // window is full screen.
    RECT m_restore{}, m_source{}, m_dest{};
    bool m_sourceSet = false, m_destSet = false;
    // Guards m_current and the RGB copy made from it, m_rgb with its scaler and flag, between the
    // streaming thread, painting and GetCurrentImage.
    std::mutex m_frameLock;
    Picture m_current; // the frame shown, under the frame lock
    Picture m_next;    // the streaming thread's, made ready while its sample waits
    // The frame shown as an RGB picture of its own size.
    PictureScaler m_rgbScaler;
    std::vector<BYTE> m_rgb;
    bool m_rgbFresh = false;
};

LRESULT CALLBACK VideoWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Null until EnsureWindow has stored the pointer and again once the destructor has cleared it.
    auto* renderer = reinterpret_cast<CVideoRenderer*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (!renderer)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case kFrameReady:
        // Invalid areas add up until the next WM_PAINT, so several frames arriving before it cost
        // one paint, which shows the newest.
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_ERASEBKGND:
        // Claims the background is erased: Paint covers the whole client area, and erasing first
        // would make the picture flicker.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint also marks the window as valid; without it WM_PAINT would keep coming.
        HDC hdc = BeginPaint(hwnd, &ps);
        renderer->Paint(hdc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    default:
        // The ranges take in the mouse moves, buttons and wheel, and key down, key up and
        // character messages. Each still gets its default handling after it is forwarded.
        if ((msg >= WM_MOUSEMOVE && msg <= WM_MOUSEWHEEL) || (msg >= WM_KEYDOWN && msg <= WM_CHAR))
            renderer->Forward(msg, wParam, lParam);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace

IUnknown* CreateVideoRenderer() {
    // The class inherits IUnknown along several paths, so the conversion has to name one of them.
    return static_cast<IBaseFilter*>(new CVideoRenderer);
}

} // namespace tlx::dshow
