// iMediaPlayer: the media player as the rest of the program sees it (the main window's player page,
// the floating video window, the cutter, the archive's track preview), and iMediaPlayer::Notify, the
// listener a party registers to hear what the player does.
#pragma once

#include "foundation/iArchive.h"

#include "platform/mfc/wnd/AfxWin.h"

class xDib;
class CDVDSource;
struct IGraphBuilder;

class iMediaPlayer : public iArchiveItem {
public:
    // Codes a listener hears.
    enum { NotifyStopped = 0, NotifyEnded = 1, NotifyPosition = 2, NotifyContextMenu = 3, NotifyOpened = 4 };

    class Notify {
    public:
        // Leaves the player it is registered with.
        virtual ~Notify() {
            if (server)
                server->SetNotify(this, false);
        }
        virtual void OnPlayerNotify(int /*code*/) {}
        // The player this listener was added to (kept when it is removed).
        iMediaPlayer* server = nullptr;
    };

    // The open request.
    struct OpenParams {
        LPCSTR path = nullptr;
        CDVDSource* dvdSource = nullptr;
        BYTE play = 1;
        IGraphBuilder* graph = nullptr; // an existing graph to play instead of building one
        BYTE noAudio = 0;
        BYTE useGrabber = 0;
    };

    // Archive stream form: the volume as int32, then mute as one byte.
    virtual void Serialize(CArchive& ar) = 0;
    using iArchiveItem::Serialize;
    // The host-control commands; true only for an answered state request.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) = 0;
    // 0: a medium is open; 1: the video is full screen.
    virtual bool GetStatus(int question) = 0;
    // Adding sets the listener's server to this player; removing keeps it.
    virtual void SetNotify(Notify* listener, bool add) = 0;
    virtual bool Close() = 0;
    virtual bool Stop() = 0;
    virtual bool Pause() = 0;
    virtual bool SetControls(const int ids[11]) = 0;
    virtual bool Attach(HWND host, HWND videoParent) = 0;
    // False, with the player closed, when the medium cannot be opened.
    virtual bool Open(OpenParams params) = 0;
    virtual bool OpenFile(LPCSTR path, bool play, IGraphBuilder* graph) = 0;
    virtual void Release() = 0;
    virtual bool ToggleFullScreen() = 0;
    // In 100-ns units; 0 without a medium.
    virtual LONGLONG GetPosition() = 0;
    virtual LONGLONG GetDuration() = 0;
    virtual bool SetPosition(LONGLONG time) = 0;
    // The last frame buffered by the grabber as a new picture for the caller; null when none.
    virtual xDib* GetSnapshot() = 0;
};
