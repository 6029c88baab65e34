// tlxTimeline, its data half: the cutter's cut list of clips in timeline order, the clip being
// prepared with its in and out points, the output settings, how the clips lie on the editing
// timeline, and the stored form that is also the content of a cutter project file.
#pragma once

#include "app/tlxClip.h"
#include "app/tlxMedia.h"
#include "foundation/xNotifyMap.h"

#include <vector>

// The cut list: clips in the order they were added, every key 0.
typedef xNotifyMap<long, long, tlxClip, tlxClip&> tlxClipList;
// The playlist: entries keyed by their file's path.
typedef xNotifyMap<xFilePath, LPCSTR, tlxMedia, tlxMedia&> tlxPlaylist;

class tlxTimeline : public iArchiveItem {
public:
    // One clip on the timeline: its stretch of the file and where it lies on the timeline.
    struct Placement {
        CString file;
        LONGLONG mediaStart = 0, mediaStop = 0;
        LONGLONG start = 0, stop = 0;
    };

    tlxTimeline() = default;
    tlxTimeline(const tlxTimeline&) = delete;
    tlxTimeline& operator=(const tlxTimeline&) = delete;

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
    // The clips one after the other from time 0 without gaps, each as long as its marked stretch.
    std::vector<Placement> LayOutClips();
    // The per-component largest image size over the clips (0 x 0 for an empty list).
    SIZE LargestClipSize();

    // "name", "szImg", "autoSize", "fps", "maxFps", "smartCompress", "target", "clips". Loading a
    // clip whose times are impossible (negative, or out before in) fails with an archive exception.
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

private:
    tlxClip& AppendClip();
};
