// tlxConvertTrack: one entry of the conversion list. A source (a media file, or a DVD title given by
// its DVD source record) with what its probe found out (video and audio stream, picture size,
// length, bit rates, the volume it lives on), where its output goes and its thumbnails. It is at the
// same time a list item, an archive track and the command target of its destination controls.
// Everything runs on the user-interface thread.
#pragma once

#include "dvd/DVDSource.h"

#include "disc/ArchiveTrack.h"
#include "foundation/iDisplayItem.h"
#include "foundation/wnd/xDib.h"
#include "foundation/xFilePath.h"
#include "media/xMediaType.h"

#include "platform/mfc/wnd/AfxWin.h"

#include <cstdint>
#include <memory>

class iConvertTrackHost;
class tlxCompressProfile;

// CCmdTarget comes first: the message map calls its handlers through CCmdTarget member pointers.
class tlxConvertTrack : public CCmdTarget, public iArchiveTrack, public iDisplayItem {
public:
    // One stream of the source and how it is converted.
    class Stream : public iArchiveItem {
    public:
        enum { ModeEncode = 1, ModeCopy = 2, ModeRequant = 4 };
        xFilePath file; // empty: the audio of the video file itself
        int32_t bitrate = 0;
        int32_t bitrate_avg = 0;
        int32_t mode = ModeEncode;
        int32_t kind = 0;
        bool vbr = false;
        double fps = 0;
        DirectShow::xMediaType type;
        int64_t size = 0;

        void Serialize(iArchive* archive) override;
        void Serialize(CArchive& ar);
        bool HasType() const { return type.majortype != GUID_NULL; }
    };

    // A track of no module's list until the module gives itself with UseHost (the list's elements
    // are made before their module is known).
    tlxConvertTrack() = default;
    explicit tlxConvertTrack(iConvertTrackHost& host) : m_host(&host) {}
    ~tlxConvertTrack() override;
    tlxConvertTrack(const tlxConvertTrack&) = delete;
    tlxConvertTrack& operator=(const tlxConvertTrack&) = delete;

    // iArchiveTrack.
    // The title; without one, the DVD title's name or the destination name.
    CString GetName() override;
    xDib* GetThumbnail() override { return thumbnail.get(); }
    CString GetFile(int index) override;
    int GetStreamType(int index) override;

    // iDisplayItem.
    void Serialize(iArchive* archive) override;
    CString GetDisplayText(int column) override;
    BOOL Draw(xDrawRequest* request) override;
    BOOL OnMouse(xMouseRequest* request) override;
    BOOL GetProperty(PropertyValue* out, int id) override;
    BOOL UpdateData(int column) override;

    // CCmdTarget: the destination controls.
    void Serialize(CArchive& ar);
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;

    // Probes the source (and the separate audio file when given) and fills the track; a thumbnail is
    // grabbed when `wantThumbnail`. False after an error entry in the log.
    bool SetSource(const char* path, const char* audioPath = nullptr, bool wantThumbnail = false);
    CString GetDestFolder();
    CString GetDestPath();
    bool EnsureDestFolder();
    void MakeSmallThumbnail();
    void LoadBitmapThumbnail();

    CString title;
    Stream video;
    Stream audio;
    int32_t width = 0, height = 0;
    int64_t start = 0;           // 100-ns units within the whole list
    int64_t conversionStart = 0; // 100-ns system time
    bool isOnRemovableMedia = false;
    uint32_t volumeId = 0;
    CString volumeName;
    CString destName;
    CString destFolder;
    int64_t estimatedSize = 0;
    bool useDefaultFolder = true;
    int64_t length = 0; // 100-ns units
    TrackEditOptions options;
    CDVDSource source;
    std::unique_ptr<xDib> thumbnail = std::make_unique<xDib>();
    std::unique_ptr<xDib> smallThumbnail = std::make_unique<xDib>();

    // The module whose list holds the track; its profile decides the destination and the estimate.
    void UseHost(iConvertTrackHost& host) { m_host = &host; }

private:
    iConvertTrackHost* m_host = nullptr;
    bool ProbeFile(const char* path);
    CString TextOfColumn(int column);
    bool DrawCell(xDrawRequest* request);

    // The VOB list file SetSource wrote for the title: the track's video file while the track lives.
    CString m_listFile;
    // Values handed to the list model by GetProperty stay here until the next request.
    double m_lengthSeconds = 0;
    int64_t m_sizeValue = 0;

    // The command being handled: its id, its code and its control.
    struct CommandRequest {
        UINT id = 0;
        int code = 0;
        CCmdUI* ui = nullptr;
    } m_request;
    void ShowInEdit(CCmdUI* ui, const CString& value, bool enable);
    // The edit's text into value when the command is the user's typing in it.
    bool TakeFromEdit(CString& value) const;
    void Trace() const;
    void OnOk();
    void OnUpdateOk(CCmdUI* ui);
    void OnUpdateOffered(CCmdUI* ui);
    void OnDestNameChange();
    void OnUpdateDestName(CCmdUI* ui);
    void OnBrowseAudio();
    void OnBrowseFolder();
    void OnDestFolderChange();
    void OnUpdateDestFolder(CCmdUI* ui);
    void OnDefaultFolder();
    void OnUpdateDefaultFolder(CCmdUI* ui);
    void OnAudioFileChange();
    void OnUpdateAudioFile(CCmdUI* ui);

    DECLARE_MESSAGE_MAP()
};

// The trimmed name of a media subtype ("MEDIASUBTYPE_MPEG2_VIDEO" -> "MPEG2_VIDEO"); a name shorter
// than the prefix is kept whole.
CString TrimmedSubtypeName(const GUID& subtype);
// file size x 8 / seconds as bit/s; 0 when the length is not positive; clamped to the int32 range.
int32_t AverageBitrate(int64_t fileSize, int64_t length100ns);
