// dlgArchiveTrackEdit: "Select Thumbnail and Title" for one archive track: its title, and its
// thumbnail: the frame the preview player shows when "Select Thumbnail" is pressed, or a bitmap file
// ("Other Picture") shown stretched in the preview instead of the video.
#pragma once

#include "app/iMediaPlayer.h"
#include "disc/ArchiveTrack.h"
#include "disc/StillPicture.h"

#include "foundation/wnd/xBmpDC.h"
#include "platform/mfc/wnd/AfxWin.h"

#include <memory>

class CDVDSource;

class dlgArchiveTrackEdit : public CDialog {
public:
    dlgArchiveTrackEdit(const char* file, const CString& title, CDVDSource* dvdSource);
    ~dlgArchiveTrackEdit() override;

    // The thumbnail picture (720 x 576) the bitmap file gives: the dialog's thumbnail; 0.
    int CreateThumb();

    TrackEditOptions m_options;
    std::unique_ptr<xDib> m_thumbnail; // made in the dialog, or null
    iMediaPlayer* Player() const { return m_player; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void RefreshView();
    void RefreshControls();
    // The DVD source handed in when it has VOB files, else null.
    CDVDSource* VobSource() const;
    void FillVobBox();
    // The VOB box's selection becomes the source's current VOB and the file shown.
    void ChooseVob();
    // Takes the frame the player shows as the thumbnail, with its time.
    void SelectThumbnail();
    void OnTitleChanged();
    // A file typed that exists is shown at once.
    void OnBitmapFileChanged();
    void OnBrowseBitmap();
    void OnOtherPicture();
    bool TypedText(int id, CString& text) const;
    RECT PreviewRect() const;

    iMediaPlayer* m_player = nullptr; // the preview player, for the dialog's life

    xBmpDC m_preview;
    std::unique_ptr<StillPicture> m_picture;
    int m_previewWidth = 0, m_previewHeight = 0;

    DECLARE_MESSAGE_MAP()
};

// Runs the track editor. On OK: a title that differs replaces `title`; a thumbnail made replaces the
// picture `thumbnail` points at (when given); `options` (when given) receives the dialog's title, file,
// thumbnail file and time, range, bitmap choice and chapters. True when the title changed or a
// thumbnail was taken; `accepted` (when given) tells whether the dialog ended with OK.
bool EditArchiveTrack(const char* file, xDib* thumbnail, CString& title, CDVDSource* dvdSource,
                      TrackEditOptions* options, bool* accepted = nullptr);
