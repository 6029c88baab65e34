/*
 * Plays media files and DVD titles through a DirectShow filter graph and shows the picture in a
 * window that is either a child of the attached parent or a popup covering the screen. Open drops
 * the previous graph, builds or takes over a new one, then wires up sound, events and the picture
 * window and tells the listeners. Host commands arrive in OnCmdMsg and OnHostMessage, graph events
 * in OnGraphEvent and input on the picture in Wnd::WindowProc. They share m_state, which decides
 * what is enabled, and m_graph, which Close releases.
 */
#include "app/xMediaPlayer.h"

#include "app/AppLog.h"

#include "dvd/DVDSource.h"
#include "convert/DvdTitleSourceOf.h"

#include "foundation/wnd/xDib.h"
#include "foundation/xFilePath.h"

#include "foundation/DebugTrace.h"
#include "media/PictureTurning.h"
#include "media/des/MediaFailure.h"
#include "platform/com/ComApi.h"
#include "platform/comctl/CommCtrl.h"
#include "platform/dshow/MediaType.h"
#include "platform/dshow/PictureShape.h"
#include "platform/gdi/Gdi.h"
#include "platform/mfc/CArchive.h"
#include "platform/user/User.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/NativePaths.h"
#include "platform/win32/ShellPath.h"
#include "platform/user/UserStyles.h"
#include "platform/win32/UserPaths.h"

#include <algorithm>
#include <new>

namespace {

// Whether a filter of the graph answers the interface (the graph manager answers for any).
bool GraphHasFilterWith(IGraphBuilder* graph, REFIID iid) {
    IEnumFilters* filters = nullptr;
    if (!graph || graph->EnumFilters(&filters) < 0 || !filters)
        return false;
    bool found = false;
    IBaseFilter* filter = nullptr;
    // Next answers S_FALSE, itself a success code, when no filter is left, so the test is for S_OK
    // exactly.
    while (!found && filters->Next(1, &filter, nullptr) == S_OK) {
        IUnknown* answer = nullptr;
        if (filter->QueryInterface(iid, reinterpret_cast<void**>(&answer)) >= 0 && answer) {
            // The interface was asked for only as a test. Its reference is given back at once, and
            // the filter's own below, or the graph's filters would outlive the graph.
            answer->Release();
            found = true;
        }
        filter->Release();
    }
    filters->Release();
    return found;
}

} // namespace

xMediaPlayer::xMediaPlayer() : m_video(this), m_graph(nullptr), m_hosts(this) {
    m_graph.Release(); // a graph is made by each open
}

xMediaPlayer::~xMediaPlayer() {
    // Close comes first because it may still send NotifyStopped: the listeners hear it while their
    // server pointer is valid. Only then are the pointers cleared and the picture window
    // destroyed.
    Close();
    for (Notify* listener : m_listeners)
        listener->server = nullptr;
    if (m_video.GetSafeHwnd())
        m_video.DestroyWindow();
}

iMediaPlayer* CreateMediaPlayer() {
    return new (std::nothrow) xMediaPlayer;
}

// There is no reference count: the one call ends the object, and no member may be used after it.
void xMediaPlayer::Release() {
    delete this;
}

void xMediaPlayer::Serialize(iArchive* archive) {
    if (archive->IsStoring()) {
        int32_t volume = static_cast<int32_t>(m_volume);
        BYTE mute = m_mute ? 1 : 0;
        archive->SetData("VolumeLevel", &volume, 4);
        archive->SetData("VolumeOff", &mute, 1);
        if (!m_snapshotFolder.IsEmpty())
            archive->SetString("SnapshotFolder", m_snapshotFolder);
        return;
    }
    // The locals start from the current settings, so an entry the archive leaves untouched keeps
    // its value. The loaded volume is not sent to a running graph here; the next Open does that
    // through ApplyVolume.
    int32_t volume = static_cast<int32_t>(m_volume);
    BYTE mute = m_mute ? 1 : 0;
    archive->GetData("VolumeLevel", &volume, 4);
    archive->GetData("VolumeOff", &mute, 1);
    CString folder;
    if (archive->GetString("SnapshotFolder", folder) > 0)
        m_snapshotFolder = folder;
    m_volume = std::clamp<long>(volume, kSilent, 0);
    m_mute = mute != 0;
}

// The volume goes out as exactly 32 bits, whatever the size of long, followed by one byte for
// mute. Loading must read them in the same order and widths.
void xMediaPlayer::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<int32_t>(m_volume) << static_cast<BYTE>(m_mute ? 1 : 0);
        return;
    }
    int32_t volume = 0;
    BYTE mute = 0;
    ar >> volume >> mute;
    m_volume = std::clamp<long>(volume, kSilent, 0);
    m_mute = mute != 0;
}

bool xMediaPlayer::GetStatus(int question) {
    if (question == 0)
        return m_state != StateClosed;
    // Full screen has no flag of its own: the popup style of the picture window is the state.
    // Close only hides that window, so a player closed in full screen opens its next picture in
    // full screen too.
    if (question == 1)
        return m_video.GetSafeHwnd() && (::GetWindowLong(m_video.GetSafeHwnd(), GWL_STYLE) & WS_POPUP);
    return false;
}

void xMediaPlayer::SetNotify(Notify* listener, bool add) {
    if (!listener)
        return;
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (add) {
        listener->server = this;
        // Adding a listener twice keeps one entry, so it is told once per event.
        if (it == m_listeners.end())
            m_listeners.push_back(listener);
    } else if (it != m_listeners.end()) {
        m_listeners.erase(it);
    }
}

void xMediaPlayer::NotifyAll(int code) {
    // A copy: a listener may leave (or be destroyed) while it is told.
    std::vector<Notify*> listeners = m_listeners;
    // Each listener is looked up in the live list again just before its call, so one that an
    // earlier listener removed is skipped. One added during the round waits for the next notice.
    for (Notify* listener : listeners)
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
            listener->OnPlayerNotify(code);
}

bool xMediaPlayer::SetControls(const int ids[11]) {
    m_hosts.SetControls(ids);
    return true;
}

bool xMediaPlayer::Attach(HWND host, HWND videoParent) {
    m_videoParent = videoParent;
    // The new parent is already stored at this point, so a picture that is playing moves into it
    // at once instead of at the next Open.
    if (m_video.GetSafeHwnd() && m_state != StateClosed)
        PlaceVideo();
    if (videoParent) {
        ::SetWindowLong(videoParent, GWL_STYLE, ::GetWindowLong(videoParent, GWL_STYLE) | WS_CLIPCHILDREN);
        // Noted only when the video parent is a direct child of the host; ExcludeVideoFromErase
        // relies on it.
        if (host && ::GetParent(videoParent) == host)
            m_videoInHost = true;
    }
    m_hosts.AddHost(host);
    return true;
}

// Turns the picture window into a child filling the video parent. Replacing the whole style also
// drops WS_POPUP, which is what ends full screen for GetStatus. Without a window or a parent
// nothing changes.
void xMediaPlayer::PlaceVideo() {
    HWND video = m_video.GetSafeHwnd();
    if (!video || !m_videoParent)
        return;
    ::SetParent(video, m_videoParent);
    ::SetWindowLong(video, GWL_STYLE, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN);
    RECT box{};
    ::GetClientRect(m_videoParent, &box);
    ::MoveWindow(video, 0, 0, box.right - box.left, box.bottom - box.top, TRUE);
}

bool xMediaPlayer::OpenFile(LPCSTR path, bool play, IGraphBuilder* graph) {
    OpenParams params;
    params.path = path;
    params.play = play ? 1 : 0;
    params.graph = graph;
    return Open(params);
}

bool xMediaPlayer::Open(OpenParams params) {
    if (m_state != StateClosed)
        Close();
    m_grabber.Release();
    m_graph.Release();
    m_state = StateClosed;
    m_hasAudio = false;
    m_failed = false;
    m_turn = 0;
    m_path = params.path ? params.path : "";
    if (!m_graph.Create(params.graph) || !m_graph.IsValid()) {
        AppLog.Error("The player cannot make a filter graph for %s",
                     UserPathFromSystem(params.path ? params.path : "").c_str());
        m_grabber.Release();
        m_graph.Release();
        return false;
    }
    // A graph handed in by the caller is taken as already built: it is neither rendered nor
    // turned, and the check for playable media below does not apply to it.
    if (!params.graph) {
        HRESULT hr = S_OK;
        if (params.useGrabber) {
            hr = BuildWithGrabber(params) ? S_OK : VFW_E_CANNOT_RENDER;
        } else {
            std::u16string path = tlx::com::ToOle(params.path ? params.path : "");
            hr = m_graph.Get()->RenderFile(reinterpret_cast<LPCWSTR>(path.c_str()), nullptr);
        }
        bool hasMedia =
            GraphHasFilterWith(m_graph.Get(), IID_IVideoWindow) || GraphHasFilterWith(m_graph.Get(), IID_IBasicAudio);
        // A success code alone is not enough. RenderFile also succeeds when only some streams
        // could be rendered, and BuildWithGrabber answers true once the source is in the graph, so
        // the filters themselves must show a picture or sound.
        if (hr < 0 || !hasMedia) {
            // Nothing to play: the player stays closed rather than claiming to play.
            const char* what = params.dvdSource && params.dvdSource->isDVDSource && params.useGrabber
                                   ? static_cast<LPCSTR>(params.dvdSource->listfile)
                               : params.path ? params.path
                                             : "";
            // The file and the cause in words; the code only goes to the trace.
            DbgTrace(1, "Cannot open %s (error 0x%08X)", UserPathFromSystem(what).c_str(),
                     static_cast<unsigned>(hr < 0 ? hr : E_FAIL));
            AppLog.Error("Cannot open %s: %s", UserPathFromSystem(what).c_str(),
                         static_cast<LPCSTR>(DES::DescribeMediaFailure(what)));
            m_grabber.Release();
            m_graph.Release();
            return false;
        }
        TurnUpright(params);
    }
    m_hasAudio = GraphHasFilterWith(m_graph.Get(), IID_IBasicAudio);
    if (m_hasAudio)
        ApplyVolume();
    // The failing paths have returned by now, so events come only from a graph that is going to be
    // used.
    m_graph.SetNotify(this, true);
    if (GraphHasFilterWith(m_graph.Get(), IID_IVideoWindow)) {
        // Created once and kept across files; later opens only show or place it again. SS_NOTIFY
        // is needed because a static control otherwise lets mouse messages pass through to the
        // window beneath.
        if (!m_video.GetSafeHwnd())
            m_video.CreateEx(0, "Static", "", WS_CLIPCHILDREN | SS_NOTIFY, 0, 0, 0, 0, nullptr, nullptr, nullptr);
        if (GetStatus(1))
            m_video.ShowWindow(SW_SHOW);
        else
            PlaceVideo();
        FitVideo();
        // The renderer's window covers this one, so its mouse and keyboard messages are forwarded
        // here; without that, double-clicks and keys would not reach OnVideoMessage.
        m_graph.put_MessageDrain(m_video.GetSafeHwnd());
    }
    m_hosts.SetText(xPlayerHosts::DurationText, PlayerTimeText(GetDuration()));
    m_hosts.Send(xPlayerHosts::Slider, TBM_SETRANGE, FALSE, MAKELPARAM(0, 1000));
    // Sent before Play, so listeners can ask for the duration and set themselves up before the
    // first position notice of this medium.
    NotifyAll(NotifyOpened);
    if (params.play)
        Play();
    UpdatePosition();
    return true;
}

void xMediaPlayer::TurnUpright(const OpenParams& params) {
    if ((params.dvdSource && params.dvdSource->isDVDSource && params.useGrabber) || !params.path)
        return;
    // The turn a phone keeps in its portrait clip, as the conversion reads it.
    const int turn = tlx::dshow::ReadPictureShape(LinuxPathOf(params.path)).rotation;
    if (turn == 0)
        return;
    // m_turn is set only when the shown pictures really were turned. GetSnapshot turns its frame
    // by the same angle, so a snapshot matches the window in both cases.
    if (DirectShow::TurnRenderedPictures(m_graph.Get(), turn))
        m_turn = turn;
    else
        DbgTrace(1, "The pictures of %s are shown as stored, not turned by %d degrees",
                 UserPathFromSystem(params.path).c_str(), turn);
}

// Needs the graph of a successful Open and otherwise changes nothing. Playing goes on from the
// current position, which is the start after Stop and the held frame after Pause.
bool xMediaPlayer::Play() {
    if (!m_graph.IsValid())
        return false;
    bool ok = m_graph.Run();
    m_hosts.Enable({xPlayerHosts::Play}, false);
    m_hosts.Enable(
        {xPlayerHosts::Stop, xPlayerHosts::Pause, xPlayerHosts::Forward, xPlayerHosts::Back, xPlayerHosts::Slider},
        true);
    m_state = StatePlaying;
    return ok;
}

void xMediaPlayer::PauseGraph() {
    if (IMediaControl* control = m_graph.iMediaControl::Get())
        control->Pause();
}

bool xMediaPlayer::Pause() {
    // Without a graph there is nothing to hold, which counts as success and leaves state and
    // buttons alone. Stop follows the same rule and then sends no notice either.
    if (!m_graph.IsValid())
        return true;
    PauseGraph();
    m_hosts.Enable(
        {xPlayerHosts::Play, xPlayerHosts::Stop, xPlayerHosts::Forward, xPlayerHosts::Back, xPlayerHosts::Slider},
        true);
    m_state = StatePaused;
    return true;
}

bool xMediaPlayer::Stop() {
    if (!m_graph.IsValid())
        return true;
    // Paused rather than stopped: the first frame stays visible and the tick keeps running.
    PauseGraph();
    // Seeking follows the pause, and UpdatePosition follows the seek, so the slider and the time
    // text go back to the start together. Listeners are told last, when m_state already says
    // stopped.
    m_graph.SetPositions(0, AM_SEEKING_AbsolutePositioning);
    UpdatePosition();
    m_hosts.Enable({xPlayerHosts::Play}, true);
    m_hosts.Enable(
        {xPlayerHosts::Stop, xPlayerHosts::Pause, xPlayerHosts::Forward, xPlayerHosts::Back, xPlayerHosts::Slider},
        false);
    m_state = StateStopped;
    NotifyAll(NotifyStopped);
    return true;
}

bool xMediaPlayer::Close() {
    // Read before the state is reset below. It keeps a Close of an already closed player silent,
    // so the destructor can call it in any state.
    bool wasOpen = m_state != StateClosed;
    if (m_video.GetSafeHwnd())
        m_video.ShowWindow(SW_HIDE);
    if (m_graph.IsValid()) {
        // The graph leaves its own full screen mode and stops while its interfaces still exist;
        // both calls must come before the releases below.
        m_graph.put_FullScreenMode(false);
        m_graph.Stop();
    }
    m_grabber.Release();
    m_graph.Release();
    m_hosts.SetText(xPlayerHosts::DurationText, "");
    m_hosts.SetText(xPlayerHosts::PositionText, "");
    m_state = StateClosed;
    m_hasAudio = false;
    // Whoever shows "playing" learns that nothing plays any more.
    if (wasOpen)
        NotifyAll(NotifyStopped);
    return true;
}

bool xMediaPlayer::ToggleFullScreen() {
    HWND video = m_video.GetSafeHwnd();
    if (!video)
        return false; // nothing was ever shown
    if (GetStatus(1)) {
        // Asked before PlaceVideo changes the window's parent. Only when the picture held the
        // keyboard is the focus handed to the top-level window, so a focus elsewhere is not
        // stolen.
        const bool hadKeys = ::GetFocus() == video;
        PlaceVideo();
        if (hadKeys && m_videoParent)
            ::SetFocus(::GetAncestor(m_videoParent, GA_ROOT));
    } else {
        ::SetParent(video, nullptr);
        ::SetWindowLong(video, GWL_STYLE, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | SS_NOTIFY);
        ::SetWindowPos(video, HWND_TOPMOST, 0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN),
                       SWP_SHOWWINDOW);
        ::SetFocus(video); // Escape and Alt+Enter come back to the picture covering the screen
    }
    FitVideo();
    return true;
}

// Hands the renderer's window to the picture window. It has to be repeated whenever that window
// changes its size or style, hence the calls from Open, ToggleFullScreen and WM_SIZE.
void xMediaPlayer::FitVideo() {
    if (m_graph.iVideoWindow::IsValid())
        m_graph.SetVideoWindow(m_video.GetSafeHwnd(), nullptr, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
}

void xMediaPlayer::OnVideoMessage(UINT message, WPARAM wParam) {
    switch (message) {
    case WM_KEYDOWN:    // Escape leaves full screen
    case WM_SYSKEYDOWN: // Alt+Enter toggles it, as on the main window
        // Both keys act only in full screen; in the normal window they are left to the base class.
        if (GetStatus(1) &&
            ((message == WM_KEYDOWN && wParam == VK_ESCAPE) || (message == WM_SYSKEYDOWN && wParam == VK_RETURN)))
            ToggleFullScreen();
        break;
    case WM_LBUTTONDBLCLK:
        ToggleFullScreen();
        break;
    case WM_RBUTTONDBLCLK:
        SaveSnapshot();
        break;
    case WM_CONTEXTMENU:
        NotifyAll(NotifyContextMenu);
        break;
    case WM_SIZE:
        FitVideo();
        break;
    default:
        break;
    }
}

LRESULT xMediaPlayer::Wnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND self = GetSafeHwnd();
    // Black is painted only while no child window lies inside. Once the renderer's window is
    // there, erasing beneath it would only flicker.
    if (message == WM_ERASEBKGND && !::GetWindow(self, GW_CHILD)) {
        RECT box{};
        ::GetClientRect(self, &box);
        ::FillRect(reinterpret_cast<HDC>(wParam), &box, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        return 1;
    }
    // Nothing is left to repaint after this, so the static control does not draw over the picture.
    if (message == WM_PAINT)
        ::ValidateRect(self, nullptr);
    // Escape and Enter end here in full screen and do not reach the static control. The
    // full-screen test must come before OnVideoMessage, which may end that mode.
    if ((message == WM_KEYDOWN || message == WM_SYSKEYDOWN) && m_player->GetStatus(1) &&
        (wParam == VK_ESCAPE || wParam == VK_RETURN)) {
        m_player->OnVideoMessage(message, wParam);
        return 0;
    }
    m_player->OnVideoMessage(message, wParam);
    return CWnd::WindowProc(message, wParam, lParam);
}

// Takes the frame from GetSnapshot, owns it from then on and gives it back with Delete on each way
// out. The result is the path of the file written, or an empty string when there was no frame, no
// folder or no successful save.
CString xMediaPlayer::SaveSnapshot() {
    xDib* shot = GetSnapshot();
    if (!shot)
        return "";
    CString folder = m_snapshotFolder;
    if (folder.IsEmpty()) {
        char pictures[MAX_PATH] = "";
        ::SHGetFolderPath(nullptr, CSIDL_MYPICTURES, nullptr, 0, pictures);
        folder = pictures;
    }
    if (!xFilePath(folder).EnsureFolder()) {
        shot->Delete();
        AppLog.Error("Cannot create folder %s.", UserPathFromSystem(static_cast<LPCSTR>(folder)).c_str());
        return "";
    }
    // Fitted rather than stretched, so that the picture keeps its shape.
    shot->Resize(1280, 1024, kDibFitCentred, nullptr);
    CString path;
    // The first free number is taken: with 001 and 003 present the new file is Snapshot 002.bmp.
    // Three digits are a minimum, so 1000 follows 999. If all numbers are used, path stays empty
    // and nothing is written.
    for (int n = 1; n < 100000 && path.IsEmpty(); ++n) {
        CString candidate;
        candidate.Format("%s\\Snapshot %03d.bmp", static_cast<LPCSTR>(folder), n);
        if (::GetFileAttributes(candidate) == INVALID_FILE_ATTRIBUTES)
            path = candidate;
    }
    const bool saved = !path.IsEmpty() && shot->SaveBmp(path) == 1;
    shot->Delete();
    if (!saved) {
        AppLog.Error("Cannot save the snapshot %s", UserPathFromSystem(static_cast<LPCSTR>(path)).c_str());
        return "";
    }
    return path;
}

// Adds the source and then renders its two pins separately, with the grabber between the video pin
// and the renderer. The result only says whether the source was added; Open checks what could be
// rendered.
bool xMediaPlayer::BuildWithGrabber(const OpenParams& params) {
    DirectShow::iPin video, audio;
    bool sourced = false;
    if (params.dvdSource && params.dvdSource->isDVDSource) {
        const DirectShow::DvdTitleSource title = DvdTitleSourceOf(*params.dvdSource);
        sourced = m_graph.AddDvdSource(title.listfile.c_str(), &video, &audio, &title, nullptr);
    } else {
        sourced = m_graph.AddSourceFile(params.path ? params.path : "", nullptr, &video, &audio);
    }
    if (!sourced)
        return false;
    if (video.IsValid()) {
        if (AddGrabber() && m_graph.ConnectPinToFilter(video.Get(), m_grabber.iBaseFilter::Get())) {
            DirectShow::iPin out = m_grabber.GetOutputPin(0);
            m_graph.Render(out.Get());
        } else {
            // Played without snapshots rather than without a picture.
            m_grabber.iBaseFilter::RemoveFromGraph(true);
            m_grabber.Release();
            m_graph.Render(video.Get());
        }
    }
    if (audio.IsValid() && !params.noAudio)
        m_graph.Render(audio.Get());
    return true;
}

bool xMediaPlayer::AddGrabber() {
    m_grabber.Release();
    if (!m_grabber.Create(nullptr) || !m_grabber.iSampleGrabber::IsValid())
        return false;
    // GetCurrentBuffer has a frame to give only when the grabber keeps a copy of the samples
    // passing through, so buffering must be on before the graph runs.
    m_grabber.iSampleGrabber::Get()->SetBufferSamples(TRUE);
    AM_MEDIA_TYPE type{};
    type.majortype = MEDIATYPE_Video;
    // Set before the pins are connected, this makes the graph put a decoder in front of the
    // grabber. GetSnapshot then finds plain 24-bit pixels rather than compressed data.
    type.subtype = MEDIASUBTYPE_RGB24;
    m_grabber.SetMediaType(&type);
    return m_graph.Get()->AddFilter(m_grabber.iBaseFilter::Get(), reinterpret_cast<LPCWSTR>(u"grabber")) >= 0;
}

xDib* xMediaPlayer::GetSnapshot() {
    if (!m_grabber.iSampleGrabber::IsValid())
        return nullptr;
    AM_MEDIA_TYPE type{};
    if (!m_grabber.GetConnectedMediaType(&type))
        return nullptr;
    // The header stays zero for another format type or a format block that is too short, and the
    // width test below then refuses it. It is copied out because FreeMediaType releases the block
    // it lies in.
    BITMAPINFOHEADER header{};
    if (type.formattype == FORMAT_VideoInfo && type.pbFormat && type.cbFormat >= sizeof(VIDEOINFOHEADER))
        header = reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
    FreeMediaType(type);
    DirectShow::xOwnedBuffer buffer;
    if (header.biWidth <= 0 || header.biHeight == 0 || !m_grabber.GetCurrentBuffer(buffer))
        return nullptr;
    // A negative height marks a picture stored top row first; only its size matters for the length
    // check and the new bitmap.
    const int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    const long long needed = xDib::ImageSize(header.biWidth, height, header.biBitCount);
    if (buffer.size < needed)
        return nullptr; // a frame shorter than its type says: nothing sound to show
    auto* dib = new (std::nothrow) xDib;
    if (!dib)
        return nullptr;
    if (!dib->Create(header.biWidth, height, header.biBitCount, buffer.bytes)) {
        dib->Delete();
        return nullptr;
    }
    // The grabber sees the pictures before they are turned for the window.
    if (m_turn != 0)
        DirectShow::TurnPicture(*dib, m_turn);
    return dib;
}

LONGLONG xMediaPlayer::GetPosition() {
    return m_graph.iMediaSeeking::IsValid() ? m_graph.GetCurrentPosition() : 0;
}

LONGLONG xMediaPlayer::GetDuration() {
    return m_graph.iMediaSeeking::IsValid() ? m_graph.GetDuration() : 0;
}

bool xMediaPlayer::SetPosition(LONGLONG time) {
    return SeekClamped(time);
}

// Limits the time to the medium before seeking: with a duration of 600000000, a request for
// 650000000 goes to 600000000 and one for -5000000 goes to 0. The step commands rely on this near
// both ends.
bool xMediaPlayer::SeekClamped(LONGLONG time) {
    if (!m_graph.iMediaSeeking::IsValid())
        return false;
    LONGLONG duration = m_graph.GetDuration();
    time = std::max<LONGLONG>(0, std::min(time, duration));
    return m_graph.SetPositions(time, AM_SEEKING_AbsolutePositioning);
}

void xMediaPlayer::UpdatePosition() {
    double ratio = m_graph.iMediaSeeking::IsValid() ? m_graph.GetPositionRatio() : 0.0;
    // The slider runs from 0 to 1000 whatever the duration, so a ratio of 0.25 puts it at 250.
    // TBM_SETPOS sends no scroll message, so this does not start a seek in OnHostMessage.
    m_hosts.Send(xPlayerHosts::Slider, TBM_SETPOS, TRUE, static_cast<LPARAM>(ratio * 1000));
    m_hosts.SetText(xPlayerHosts::PositionText, PlayerTimeText(GetPosition()));
}

// Muting sends silence but leaves m_volume alone, so switching mute off brings the former level
// back.
void xMediaPlayer::ApplyVolume() {
    m_graph.put_Volume(m_mute ? kSilent : m_volume);
}

// Setting a level also ends mute. The request is limited first, so raising the volume at 0, the
// loudest value, stays at 0; m_volume then takes what the graph reports.
void xMediaPlayer::SetVolumeLevel(long level) {
    m_mute = false;
    m_graph.put_Volume(std::clamp<long>(level, kSilent, 0));
    m_volume = m_graph.get_Volume();
}

void xMediaPlayer::OnGraphEvent(DirectShow::xFilterGraph*, long code, LONG_PTR, LONG_PTR) {
    const char* name = GetEventCodeName(code);
    if (code == EC_COMPLETE) {
        DbgTrace(1, "FilterGraphEvent_COMPLETE: %s", name);
        // Stop runs before NotifyEnded. A listener may open the next file in answer to that
        // notice, and a Stop after it would halt the new file instead.
        Stop();
        // A file that failed while playing has been reported: the playlist does not go on from it.
        if (!m_failed)
            NotifyAll(NotifyEnded);
    } else if (code == EC_ERRORABORT) {
        DbgTrace(1, "FilterGraphEvent_ERRORABORT: %s", name);
        if (!m_failed) {
            // Set before the report, so further abort events for the same file stay silent and a
            // late EC_COMPLETE sends no NotifyEnded. Open clears it again.
            m_failed = true;
            Stop();
            AppLog.Error("Cannot play %s: %s", UserPathFromSystem(static_cast<LPCSTR>(m_path)).c_str(),
                         static_cast<LPCSTR>(DES::DescribeMediaFailure(m_path)));
        }
    } else if (code == 0x12 /* full screen lost */) {
        DbgTrace(1, "FilterGraphEvent_FULLSCREEN_LOST: %s", name);
    } else if (code == DirectShow::kPositionTick) {
        DbgTrace(1, "FilterGraphEvent_POS: %s", name);
        UpdatePosition();
        NotifyAll(NotifyPosition);
    } else {
        DbgTrace(2, "FilterGraphEvent: %s", name);
    }
}

void xMediaPlayer::ExcludeVideoFromErase(HWND host, HDC dc) {
    // Only the host the video parent lies in: with several hosts, the others' backgrounds are whole.
    if (!m_videoInHost || !dc || !m_videoParent || ::GetParent(m_videoParent) != host)
        return;
    // The rectangle is turned from screen into host coordinates and cut out of the drawing area,
    // so erasing the host's background does not paint over the picture.
    RECT box{};
    ::GetWindowRect(m_videoParent, &box);
    ::MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&box), 2);
    ::ExcludeClipRect(dc, box.left, box.top, box.right, box.bottom);
}

void xMediaPlayer::OnHostMessage(HWND host, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) {
        ExcludeVideoFromErase(host, reinterpret_cast<HDC>(wParam));
        return;
    }
    // A scroll bar belonging to the window itself sends lParam 0, so only a control can get past
    // this test, and only the slider is acted on.
    if ((message == WM_HSCROLL || message == WM_VSCROLL) && lParam &&
        reinterpret_cast<HWND>(lParam) == ::GetDlgItem(host, m_hosts.GetControl(xPlayerHosts::Slider))) {
        LRESULT p = ::SendMessage(reinterpret_cast<HWND>(lParam), TBM_GETPOS, 0, 0);
        // The slider position counts thousandths of the duration: 250 in a medium of 600000000
        // seeks to 150000000.
        if (m_graph.iMediaSeeking::IsValid())
            SeekClamped(static_cast<LONGLONG>(static_cast<double>(m_graph.GetDuration()) * (p * 0.001)));
    }
}

BOOL xMediaPlayer::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO*) {
    // Turned away first, so that a control entry holding 0 or -1 matches no command.
    if (nID == 0 || nID == static_cast<UINT>(-1))
        return FALSE;
    static const int kOrder[] = {xPlayerHosts::Play,         xPlayerHosts::Pause,        xPlayerHosts::Stop,
                                 xPlayerHosts::PositionText, xPlayerHosts::DurationText, xPlayerHosts::Forward,
                                 xPlayerHosts::Back,         xPlayerHosts::Mute,         xPlayerHosts::VolumeUp,
                                 xPlayerHosts::VolumeDown,   xPlayerHosts::Slider};
    int index = -1;
    for (int candidate : kOrder)
        if (m_hosts.GetControl(candidate) == static_cast<int>(nID)) {
            index = candidate;
            break;
        }
    if (index < 0)
        return FALSE;
    if (nCode >= 0 && nCode <= 0x8000) {
        DbgTrace(4, "ACTION %d", nID);
        ExecuteCommand(index);
        // FALSE although the command was carried out: in MFC's command routing this lets further
        // targets see it as well. A state request below answers TRUE and ends there.
        return FALSE;
    }
    if (nCode == -1 && pExtra) {
        UpdateCommand(index, static_cast<CCmdUI*>(pExtra));
        return TRUE;
    }
    return FALSE;
}

bool xMediaPlayer::ExecuteCommand(int index) {
    switch (index) {
    case xPlayerHosts::Play:
        return Play();
    case xPlayerHosts::Pause:
        PauseGraph();
        // A closed player stays closed; as paused it would have Stop, the seek buttons and the
        // slider enabled by UpdateCommand with nothing to act on.
        m_state = m_state == StateClosed ? StateClosed : StatePaused;
        return true;
    case xPlayerHosts::Stop:
        return Stop();
    case xPlayerHosts::Forward:
        return SeekClamped(GetPosition() + kStep);
    case xPlayerHosts::Back:
        return SeekClamped(GetPosition() - kStep);
    case xPlayerHosts::Mute:
        m_mute = !m_mute;
        ApplyVolume();
        return true;
    case xPlayerHosts::VolumeUp:
        SetVolumeLevel(m_volume + kVolumeStep);
        return true;
    case xPlayerHosts::VolumeDown:
        SetVolumeLevel(m_volume - kVolumeStep);
        return true;
    default:
        return false;
    }
}

namespace {
// Times count units of 100 nanoseconds, and fractions of a second are cut off: 37250000000 is 3725
// seconds and gives 01:02:05.
CString ShortTime(LONGLONG time) {
    LONGLONG s = time / 10000000;
    CString text;
    text.Format("%02d:%02d:%02d", static_cast<int>(s / 3600), static_cast<int>((s / 60) % 60),
                static_cast<int>(s % 60));
    return text;
}
} // namespace

void xMediaPlayer::UpdateCommand(int index, CCmdUI* ui) {
    bool open = m_state != StateClosed;
    // Stopped is left out on purpose of the test: Stop, the seek buttons and the slider are then
    // disabled and only Play is offered, which matches what Stop sets directly on the hosts.
    bool running = m_state == StatePlaying || m_state == StatePaused;
    switch (index) {
    case xPlayerHosts::Play:
        ui->Enable(m_state == StateStopped || m_state == StatePaused);
        break;
    case xPlayerHosts::Pause:
        ui->Enable(m_state == StatePlaying);
        break;
    case xPlayerHosts::Stop:
    case xPlayerHosts::Forward:
    case xPlayerHosts::Back:
    case xPlayerHosts::Slider:
        ui->Enable(running);
        break;
    case xPlayerHosts::PositionText:
        ui->Enable(open);
        ui->SetText(ShortTime(GetPosition()));
        break;
    case xPlayerHosts::DurationText:
        ui->Enable(open);
        ui->SetText(ShortTime(GetDuration()));
        break;
    case xPlayerHosts::Mute:
        ui->Enable(open && m_hasAudio);
        ui->SetCheck(m_mute ? 1 : 0);
        break;
    case xPlayerHosts::VolumeUp:
        // Volumes run from kSilent up to 0, so each volume button is disabled at its own end of
        // that range, and both are when the medium has no sound.
        ui->Enable(open && m_hasAudio && m_volume < 0);
        break;
    case xPlayerHosts::VolumeDown:
        ui->Enable(open && m_hasAudio && m_volume > kSilent);
        break;
    default:
        break;
    }
}
