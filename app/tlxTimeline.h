// tlxTimeline: the cutter. Its cut list of clips in timeline order, the clip being prepared with its
// in and out points taken from the player, the output settings with the conversion profile, how
// the clips lie on the editing timeline, its commands, and the stored form that is also the content
// of a cutter project file.
#pragma once

#include "app/iEditModule.h"
#include "app/iMediaPlayer.h"
#include "app/tlxClip.h"
#include "app/tlxMedia.h"
#include "convert/tlxCompressProfile.h"
#include "foundation/xNotifyMap.h"
#include "media/des/TimelineWrappers.h"

#include <vector>

// The cut list: clips in the order they were added, every key 0.
typedef xNotifyMap<long, long, tlxClip, tlxClip&> tlxClipList;

// The command target comes first: its message map's handlers are called through it.
class tlxTimeline : public CCmdTarget,
                    public tlxCompressProfile::Notify,
                    public iEditModule,
                    public iMediaPlayer::Notify {
public:
    // What the cutter asks of the application.
    class Host {
    public:
        virtual ~Host() = default;
        // The application's playback state (2 once a file was started through it).
        virtual int PlaybackState() = 0;
        // The file last started through the application.
        virtual CString CurrentFile() = 0;
        virtual tlxPlaylist& Playlist() = 0;
        // The module the main window shows (2: the cutter).
        virtual int CurrentModule() = 0;
        // Opens the file in the player and plays it; false when it cannot be opened.
        virtual bool PlayFile(LPCSTR path) = 0;
    };

    // One clip on the timeline: its stretch of the file and where it lies on the timeline.
    struct Placement {
        CString file;
        LONGLONG mediaStart = 0, mediaStop = 0;
        LONGLONG start = 0, stop = 0;
    };

    // Registers with the player (all borrowed; player and host may be null in a cutter that only holds
    // data). Clips learn their size, frame rate, sound and length from the detector; its renders run
    // with the program's conversion services.
    tlxTimeline(iMediaDetector& detector, const ConversionServices& conversion, iMediaPlayer* player = nullptr,
                Host* host = nullptr);
    ~tlxTimeline() override;
    tlxTimeline(const tlxTimeline&) = delete;
    tlxTimeline& operator=(const tlxTimeline&) = delete;

    // iEditModule.
    CCmdTarget* GetCmdTarget() override { return this; }
    xDisplayItems* GetDisplayItems() override { return &m_Clips; }
    void Release() override { delete this; }

    // The cutter's commands and state requests; false for an executed command, true for an answered
    // state request.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // A newly opened medium (code 4) is marked whole; other codes are ignored.
    void OnPlayerNotify(int code) override;
    // The running render's progress: the render dialog's controls are brought up to date.
    void OnProgress() override;
    // The render has ended: it is stopped; the dialog closes after a render that succeeded and
    // stays open, saying so, after one that failed.
    void OnComplete(const ConvertResults& results) override;

    // The timeline made anew with the settings every preview and render starts from: a 24-bit video
    // group with one track and an audio group of 44.1 kHz with one track.
    void BuildTimeline();
    // The video group's output size and frame rate for the profile's format.
    void ApplyFormat();
    // Every track emptied, then each clip on both tracks one after the other from time 0.
    void AddSources();
    // Plays the cut list through the preview engine to the default renderers. False when the
    // preview cannot be built or run (logged).
    bool Preview();
    // Starts (true) or stops (false) rendering the cut list into the target in the profile's format.
    // A start that cannot be made is logged and shown in the render dialog and answers false; with
    // the lossless switch on it is refused with a message.
    bool Render(bool start);
    bool IsRendering() const { return m_bRendering; }
    // The render and preview engines, program-wide; released at shut-down.
    static DES::xRenderEngine& RenderEngine();
    static DES::xRenderEngine& PreviewEngine();
    static void ReleaseEngines();

    // The open render dialog (null when none or when its window has gone).
    HWND GetRenderDialog();
    // The program-wide copy of the render dialog's window.
    static HWND RenderDialogWindow;
    // The program-wide lossless switch (shown and logged; no lossless cut exists).
    static bool LosslessSwitch;

    // A medium was opened in the player: the clip being prepared spans all of it.
    void OnMediumOpened(LONGLONG duration);
    // The in or out point of the clip being prepared becomes the player's position.
    void MarkIn(LONGLONG position) { m_CurrentClip.InPoint() = position; }
    void MarkOut(LONGLONG position) { m_CurrentClip.OutPoint() = position; }
    // A clip can be added while the player plays (playback state 2) a stretch that has length.
    bool CanAddClip(int playbackState) const;
    // Appends a copy of the clip being prepared for the file open in the player, with its media
    // details and its number among the clips of that file.
    void AddClip(LPCSTR currentFile);
    // Appends one clip per selected playlist entry, in playlist order, each spanning its whole
    // medium (as long as the media detector says).
    void AddFromPlaylist(tlxPlaylist& playlist);
    // 1 plus the number of clips of the file in the cut list (exact comparison of the paths).
    int CountClips(LPCSTR path);

    // The timeline settings every preview and render starts from: name "Timeline", 25 frames per
    // second, 352 x 288, automatic size.
    void ResetTimelineSettings();
    // Plays the file through the application, paused at once, and names the render target after it
    // (the player's opened-medium notice marks the whole medium). False when it cannot be played.
    bool OpenFile(LPCSTR path);
    // The render target for a file opened in the cutter: "Cut-" and the file's name with its
    // extension, in the options' movie folder, with the profile's output extension added (once: a
    // name that already ends in it keeps it as it is).
    void SetTargetFor(LPCSTR file);
    // The output size of a render that is not AVI: the profile's frame size, 704 pixels wide for SVCD.
    SIZE MpegOutputSize() const;
    // The output size of an AVI render: the largest clip size under automatic size, else (or when no
    // clip's size is known) the image size setting.
    SIZE AviOutputSize();
    // The clips one after the other from time 0 without gaps, each as long as its marked stretch.
    std::vector<Placement> LayOutClips();
    // The per-component largest image size over the clips (0 x 0 for an empty list).
    SIZE LargestClipSize();

    // "name", "szImg", "autoSize", "fps", "maxFps", "smartCompress", "target", "profile", "clips". Loading a
    // clip whose times are impossible (negative, out before in, or clips longer together than a
    // timeline can hold) fails with an archive exception.
    void Serialize(iArchive* archive) override;
    // The cutter as a project file (header word "TXEP"); false, with the cutter as it was, when
    // the file cannot be written or read.
    bool SaveProject(LPCSTR path);
    bool OpenProject(LPCSTR path);

    tlxClipList& GetClips() { return m_Clips; }
    tlxClip& GetCurrentClip() { return m_CurrentClip; }

    tlxClipList m_Clips;
    CString m_strName;
    xFilePath m_Target;
    int32_t m_szImg[2] = {0, 0};
    BYTE m_bAutoSize = 0;
    tlxClip m_CurrentClip;
    double m_dFrameRate = 0;
    BYTE m_bMaxFps = 0;
    BYTE m_bSmartCompress = 0;
    tlxCompressProfile m_Profile; // the output format and encoder settings of a render

    DES::xAMTimeline m_Timeline; // rebuilt for every preview and render
    DES::xAMTimelineTrack m_VideoTrack;
    DES::xAMTimelineTrack m_AudioTrack;
    DES::xAMTimelineGroup m_VideoGroup;

private:
    iMediaDetector& m_detector;
    tlxClip& AppendClip();
    // Pauses, seeks by `step` from the player's position (kept within the medium) and pauses again.
    void StepFrame(LONGLONG step);
    // The target's extension becomes the profile's output extension.
    void TargetFollowsFormat();
    // A change of the destination edit while the user types in it.
    void OnDestinationEdited();
    // The commands: one handler per command, or per family of commands.
    void OnUpdateEnabled(CCmdUI* ui);
    BOOL OnTraceOnly(UINT id);
    BOOL OnRenderStop(UINT id);
    void OnUpdateRenderStop(CCmdUI* ui);
    void OnRenderStart();
    void OnUpdateRenderStart(CCmdUI* ui);
    void OnRenderDialog();
    void OnUpdateHasClips(CCmdUI* ui);
    void OnUpdateProgress(CCmdUI* ui);
    void OnFormat();
    void OnUpdateFormat(CCmdUI* ui);
    void OnCompression();
    void OnUpdateDestination(CCmdUI* ui);
    void OnBrowse();
    void OnLossless();
    void OnUpdateLossless(CCmdUI* ui);
    void OnPlay();
    void OnOpenVideo();
    BOOL OnMarkTime(UINT id);
    void OnUpdateMarkTime(CCmdUI* ui);
    void OnAddClip();
    void OnUpdateAddClip(CCmdUI* ui);
    void OnUpdatePosition(CCmdUI* ui);
    void OnDelete();
    void OnUpdateDelete(CCmdUI* ui);
    BOOL OnStepFrame(UINT id);
    void OnAddFromPlaylist();
    void OnUpdateAddFromPlaylist(CCmdUI* ui);
    BOOL OnProjectFile(UINT id);
    // A render that could not start or did not end well: logged and shown in the render dialog, with
    // its cause when one is given.
    void ReportRenderFailure(const CString& cause = CString());

    iMediaPlayer* m_pPlayer = nullptr;
    Host* m_pHost = nullptr;
    HWND m_hRenderDialog = nullptr;
    bool m_bRendering = false;

    DECLARE_MESSAGE_MAP()
};

// The application's cutter, registered with the player; null when no memory is left.
iEditModule* CreateEditModule(iMediaDetector& detector, const ConversionServices& conversion, iMediaPlayer* player,
                              tlxTimeline::Host* host);
