#include "media/des/xMediaDetEx.h"

#include "media/GraphBuilderLog.h"
#include "media/PictureTurning.h"
#include "media/xBaseFilter.h"
#include "media/xMediaType.h"

#include "foundation/wnd/xDib.h"
#include "foundation/xLogger.h"
#include "platform/com/ComApi.h"
#include "platform/dshow/Errors.h"
#include "platform/dshow/PictureShape.h"
#include "platform/win32/NativePaths.h"
#include "platform/dshow/filters/FilterUuids.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace DES {

namespace {

// The detector's information lines join the program's log as "media" lines of the log sink.
template <typename... Args> void Info(const char* format, const Args&... args) {
    MediaLog.Info(format, args...);
}

constexpr LONGLONG kDefaultFrameTime = 400000; // 25 frames per second
constexpr int kPollMs = 20;

// A sample time in seconds as 100-ns units, rounded: a picture starting one frame before the
// position (-0.04 s) must not come out a unit later and pass for the one showing at it.
LONGLONG Ticks(double seconds) {
    return std::llround(seconds * 10000000.0);
}

} // namespace

xMediaDetEx::xMediaDetEx() {
    m_graph.Release();
}

xMediaDetEx::~xMediaDetEx() {
    Close();
}

void xMediaDetEx::Close() {
    StopGraph();
    if (m_grabber.iSampleGrabber::IsValid())
        m_grabber.SetCallback(nullptr, 1);
    m_grabber.Release();
    m_videoPin.Release();
    m_audioPin.Release();
    m_graph.Release();
    m_state = 0;
}

void xMediaDetEx::StopGraph() {
    if (!m_graph.IsValid())
        return;
    // The graph's Stop joins its streaming threads; taking the lock afterwards also waits out a
    // callback that was still running, so none runs once this returns.
    m_graph.Stop();
    std::lock_guard<std::mutex> lock(m_lock);
    m_waiting = false;
}

bool xMediaDetEx::OpenFile(const char* path, DirectShow::iPin* videoPin, DirectShow::iPin* audioPin) {
    return Open(path, videoPin, audioPin, nullptr, nullptr);
}

bool xMediaDetEx::OpenDvd(const char* listFile, DirectShow::iPin* videoPin, DirectShow::iPin* audioPin,
                          const DirectShow::DvdTitleSource* source, const char* subpictureFolder) {
    return source && Open(listFile, videoPin, audioPin, source, subpictureFolder);
}

bool xMediaDetEx::Open(const char* path, DirectShow::iPin* videoPin, DirectShow::iPin* audioPin,
                       const DirectShow::DvdTitleSource* dvd, const char* subpictureFolder) {
    Close();
    if (!path || !*path || !m_graph.Create(nullptr))
        return false;
    m_graph.SetNotify(this, false);
    bool opened = dvd ? m_graph.AddDvdSource(path, &m_videoPin, &m_audioPin, dvd, subpictureFolder)
                      : m_graph.AddSourceFile(path, nullptr, &m_videoPin, &m_audioPin);
    if (!opened) {
        Close();
        return false;
    }
    if (videoPin)
        videoPin->Assign(m_videoPin);
    if (audioPin)
        audioPin->Assign(m_audioPin);
    m_path = path;
    m_dvd = dvd;
    m_rotation = 0;
    m_displayAspect = 0;
    if (!dvd) {
        const tlx::dshow::PictureShape shape = tlx::dshow::ReadPictureShape(LinuxPathOf(path));
        m_rotation = shape.rotation;
        m_displayAspect = shape.Aspect();
    }
    m_subpictureFolder = dvd && subpictureFolder ? subpictureFolder : "";
    m_state = 1;
    return true;
}

bool xMediaDetEx::BuildGrabChain() {
    if (!m_videoPin.IsValid())
        return false;
    if (!m_grabber.Create(nullptr))
        return false;
    m_grabber.iSampleGrabber::Get()->SetBufferSamples(TRUE);
    DirectShow::xMediaType rgb;
    rgb.BuildVideoType(24, SIZE{0, 0});
    m_grabber.SetMediaType(&rgb);
    if (m_graph.Get()->AddFilter(m_grabber.iBaseFilter::Get(), reinterpret_cast<LPCWSTR>(u"Grabber")) < 0)
        return false;
    m_grabber.SetCallback(this, 1);
    DirectShow::iPin grabberIn = m_grabber.GetInputPin(0);
    if (!grabberIn.IsValid() || m_graph.Get()->Connect(m_videoPin.Get(), grabberIn.Get()) < 0)
        return false;
    DirectShow::xBaseFilter renderer;
    if (!renderer.Create(CLSID_NullRenderer) ||
        m_graph.Get()->AddFilter(renderer.Get(), reinterpret_cast<LPCWSTR>(u"Null Renderer")) < 0)
        return false;
    DirectShow::iPin grabberOut = m_grabber.GetOutputPin(0);
    DirectShow::iPin rendererIn = renderer.GetInputPin(0);
    if (!grabberOut.IsValid() || !rendererIn.IsValid() ||
        m_graph.Get()->ConnectDirect(grabberOut.Get(), rendererIn.Get(), nullptr) < 0)
        return false;
    m_graph.SetSyncSource(nullptr);
    // The picture's size and frame length, read once here so the callback asks the graph nothing.
    DirectShow::xMediaType connected;
    if (!m_grabber.GetConnectedMediaType(&connected))
        return false;
    m_frameSize = connected.GetVideoSize();
    m_frameTime = kDefaultFrameTime;
    if (connected.formattype == FORMAT_VideoInfo && connected.pbFormat &&
        connected.cbFormat >= sizeof(VIDEOINFOHEADER)) {
        LONGLONG avg = reinterpret_cast<const VIDEOINFOHEADER*>(connected.pbFormat)->AvgTimePerFrame;
        if (avg > 0)
            m_frameTime = avg;
    }
    if (m_frameSize.cx <= 0 || m_frameSize.cy == 0)
        return false;
    m_state = 2;
    return true;
}

bool xMediaDetEx::GrabFrame(GrabRequest& request) {
    m_request = request;
    if (!m_request.file.IsEmpty() && m_request.file != m_path)
        Close();
    if (m_state == 0) {
        const char* path =
            m_request.file.IsEmpty() ? static_cast<const char*>(m_path) : static_cast<const char*>(m_request.file);
        // A DVD title opened last is opened again as a title (its list file is the path).
        if (m_dvd && m_request.file.IsEmpty())
            Open(path, nullptr, nullptr, m_dvd, m_subpictureFolder.IsEmpty() ? nullptr : (LPCSTR)m_subpictureFolder);
        else
            OpenFile(path);
    }
    if (m_state == 0)
        return false;
    if (m_state == 1 && !BuildGrabChain())
        return false;

    Info("Getting Duration");
    LONGLONG duration = m_graph.GetDuration();
    if (m_dvd && m_dvd->lengthInSeconds > 0) {
        // A title ends at its record's length, in whole seconds: before the end of its streams, or
        // after their last picture when the record was rounded up, where no picture can be had.
        const LONGLONG recorded = LONGLONG(m_dvd->lengthInSeconds) * 10000000;
        duration = duration > 0 ? std::min(duration, recorded) : recorded;
    }
    // A time at or past the end asks for the last picture, which starts one frame before it.
    if (duration > 0 && m_request.time >= duration)
        m_request.time = std::max<LONGLONG>(0, duration - m_frameTime);
    if (m_request.time < 0)
        m_request.time = 0;
    Info("SetPosition %I64d", m_request.time);
    m_graph.SetPositions(m_request.time, AM_SEEKING_AbsolutePositioning);

    Info("Setting Pause Mode");
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_waiting = true;
        m_signalled = m_gotPicture = false;
    }
    IMediaControl* control = m_graph.iMediaControl::Get();
    bool result = control && control->Pause() >= 0 && WaitForPicture();
    if (!result)
        Info("WaitForBitmap timeout");
    Info("Setting Stop Mode");
    StopGraph();
    Info("Ok");
    request = m_request;
    return result;
}

bool xMediaDetEx::WaitForPicture() {
    IMediaControl* control = m_graph.iMediaControl::Get();
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_signalled) {
        if (m_arrived.wait_for(lock, std::chrono::milliseconds(kPollMs), [this] { return m_signalled; }))
            break;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        // The pause completes once the renderer holds a picture or the end of the stream; the
        // grabber's callback runs before the picture goes on, so a finished pause without a
        // signal means the stream ended (or failed) without one.
        lock.unlock();
        OAFilterState state = 0;
        HRESULT hr = control->GetState(0, &state);
        lock.lock();
        if (m_signalled)
            break;
        if (hr < 0 || (hr == S_OK && state == State_Paused))
            return false;
    }
    return m_gotPicture;
}

void xMediaDetEx::Signal() {
    m_signalled = true;
    m_arrived.notify_all();
}

void xMediaDetEx::OnGrabberSample(double time, IMediaSample*) {
    Info("OnGrabberSample");
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_waiting && !m_signalled && Ticks(time) >= m_request.time)
        Signal();
}

void xMediaDetEx::OnGrabberBuffer(double time, BYTE* buffer, long length) {
    Info("OnGrabberSample");
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_waiting || m_signalled || !buffer)
        return;
    // A picture ending at or before the position is left from before the seek (times here are
    // relative to the position); the one wanted is the picture showing at the position.
    if (Ticks(time) + m_frameTime <= 0)
        return;
    long long needed = xDib::ImageSize(m_frameSize.cx, std::abs(m_frameSize.cy), 24);
    if (needed <= 0 || length < needed)
        return;
    bool made = m_request.picture == nullptr;
    iDib* picture = made ? new xDib : m_request.picture;
    if (!picture->Create(m_frameSize.cx, m_frameSize.cy, 24, buffer)) {
        if (made)
            delete picture;
        return;
    }
    ShowAsDisplayed(*picture);
    if (m_request.width > 0 && m_request.height > 0)
        picture->Resize(m_request.width, m_request.height, 2, nullptr);
    if (m_request.savePath) {
        picture->SaveBmp(m_request.savePath);
        if (made)
            delete picture;
        else
            picture->Delete();
    } else {
        m_request.picture = picture;
    }
    m_gotPicture = true;
    Signal();
}

void xMediaDetEx::ShowAsDisplayed(iDib& picture) const {
    auto* dib = dynamic_cast<xDib*>(&picture);
    if (!dib || !dib->Bits() || dib->Header().biBitCount != 24)
        return;
    if (m_rotation != 0 && !DirectShow::TurnPicture(*dib, m_rotation))
        return;
    const int width = dib->Header().biWidth, height = std::abs(dib->Header().biHeight);
    // Pixels that are not square: resampled to the shape the picture is shown in.
    if (m_displayAspect > 0) {
        const int shown = int(std::lround(height * m_displayAspect));
        if (std::abs(shown - width) > 1 && shown > 0)
            dib->Resize(shown, height, kDibStretch, nullptr);
    }
}

void xMediaDetEx::OnGraphEvent(DirectShow::xFilterGraph*, long code, LONG_PTR, LONG_PTR) {
    if (code != EC_COMPLETE && code != EC_ERRORABORT)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_waiting && !m_signalled)
        Signal();
}

} // namespace DES
