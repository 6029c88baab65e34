// xMediaPlayer: the media player behind iMediaPlayer. It plays one medium at a time in a video
// window placed inside a host's video parent, and drives the transport controls of every attached
// host dialog (play, stop, pause, steps, position slider, time texts, mute and volume).
#pragma once

#include "app/iMediaPlayer.h"
#include "app/xPlayerHosts.h"

#include "media/xFilterGraph.h"
#include "media/xSampleGrabber.h"

#include <vector>

class xMediaPlayer : public iMediaPlayer, public DirectShow::iFilterGraphNotify, public xPlayerHosts::Handler {
public:
    enum { StateClosed = 0, StatePlaying = 1, StateStopped = 2, StatePaused = 3 };
    // A step of the forward and back controls and of the volume controls.
    static constexpr LONGLONG kStep = 5000000;
    static constexpr long kVolumeStep = 500;
    static constexpr long kSilent = -10000;

    // The video window: black until a renderer's window is inside it; its mouse and size messages
    // reach the player.
    class Wnd : public CWnd {
    public:
        explicit Wnd(xMediaPlayer* player) : m_player(player) {}

    protected:
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    private:
        xMediaPlayer* m_player;
    };

    xMediaPlayer();
    ~xMediaPlayer() override;
    xMediaPlayer(const xMediaPlayer&) = delete;
    xMediaPlayer& operator=(const xMediaPlayer&) = delete;

    void Serialize(iArchive* archive) override;
    void Serialize(CArchive& ar) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    bool GetStatus(int question) override;
    void SetNotify(Notify* listener, bool add) override;
    bool Close() override;
    bool Stop() override;
    bool Pause() override;
    bool SetControls(const int ids[11]) override;
    bool Attach(HWND host, HWND videoParent) override;
    bool Open(OpenParams params) override;
    bool OpenFile(LPCSTR path, bool play, IGraphBuilder* graph) override;
    void Release() override;
    bool ToggleFullScreen() override;
    LONGLONG GetPosition() override;
    LONGLONG GetDuration() override;
    bool SetPosition(LONGLONG time) override;
    xDib* GetSnapshot() override;

    bool Play();
    // Where right double clicks on the picture save their snapshots (stored in the player's section
    // as "SnapshotFolder"); empty means the user's pictures folder.
    void SetSnapshotFolder(LPCSTR folder) { m_snapshotFolder = folder ? folder : ""; }
    const CString& GetSnapshotFolder() const { return m_snapshotFolder; }
    // The frame shown, fitted into 1280 x 1024 with its aspect ratio kept, as a new
    // "Snapshot NNN.bmp" in the snapshot folder (made when missing); the file's path, or empty
    // when nothing was saved.
    CString SaveSnapshot();
    // Set once a video parent given to Attach lay directly in its host.
    bool IsVideoInHost() const { return m_videoInHost; }
    int GetState() const { return m_state; }
    long GetVolumeLevel() const { return m_volume; }
    bool IsMuted() const { return m_mute; }
    bool HasAudio() const { return m_hasAudio; }
    HWND GetVideoWindow() const { return m_video.GetSafeHwnd(); }

    void OnGraphEvent(DirectShow::xFilterGraph* graph, long code, LONG_PTR param1, LONG_PTR param2) override;
    void OnHostMessage(HWND host, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Seeks to `time` held within 0 and the duration.
    bool SeekClamped(LONGLONG time);
    // The source section of the file or DVD title, its video through a new grabber that buffers
    // RGB frames, and its audio unless not wanted, each rendered; false when no source was found.
    bool BuildWithGrabber(const OpenParams& params);
    // Shows a file's pictures that are stored on their side (the turn kept in the file) upright.
    void TurnUpright(const OpenParams& params);
    // A grabber that buffers RGB frames, added to the graph.
    bool AddGrabber();
    void UpdatePosition();
    // Through the control interface only: the position tick keeps running.
    void PauseGraph();
    void ApplyVolume();
    void SetVolumeLevel(long level);
    void NotifyAll(int code);
    void PlaceVideo();
    void FitVideo();
    void OnVideoMessage(UINT message, WPARAM wParam = 0);
    // Keeps a host's background erase off the video parent lying in it.
    void ExcludeVideoFromErase(HWND host, HDC dc);
    bool ExecuteCommand(int index);
    void UpdateCommand(int index, CCmdUI* ui);

    Wnd m_video;
    DirectShow::xFilterGraph m_graph;
    DirectShow::xSampleGrabber m_grabber; // only while a medium opened for snapshots plays
    HWND m_videoParent = nullptr;
    xPlayerHosts m_hosts;
    std::vector<Notify*> m_listeners; // in registration order
    int m_state = StateClosed;
    long m_volume = 0;
    bool m_mute = false;
    bool m_hasAudio = false;
    int m_turn = 0;        // how far the shown pictures are turned from the grabbed ones
    bool m_failed = false; // the open file failed while playing, and it was reported
    CString m_path;        // the file opened last
    bool m_videoInHost = false;
    CString m_snapshotFolder;
};

iMediaPlayer* CreateMediaPlayer();
