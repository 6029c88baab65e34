// dlgArchiveTrackEdit: "Select Thumbnail and Title" for one archive track: its title, and a bitmap
// file as its thumbnail ("Other Picture") shown in the preview. Without a media player in the program
// the video preview stays empty and "Select Thumbnail" is disabled.
#pragma once

#include "disc/ArchiveTrack.h"
#include "disc/StillPicture.h"

#include "foundation/wnd/xBmpDC.h"
#include "platform/mfc/wnd/AfxWin.h"

#include <memory>

class dlgArchiveTrackEdit : public CDialog {
public:
    dlgArchiveTrackEdit(const char* file, const CString& title, void* dvdSource);
    ~dlgArchiveTrackEdit() override;

    // The thumbnail picture (720 x 576) the bitmap file gives: the dialog's thumbnail; 0.
    int CreateThumb();

    TrackEditOptions m_options;
    std::unique_ptr<xDib> m_thumbnail; // made in the dialog, or null

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void RefreshView();
    void RefreshControls();
    RECT PreviewRect() const;

    xBmpDC m_preview;
    std::unique_ptr<StillPicture> m_picture;
    int m_previewWidth = 0, m_previewHeight = 0;
};

// Runs the track editor. On OK: a title that differs replaces `title`; a thumbnail made replaces the
// picture `thumbnail` points at (when given); `options` (when given) receives the dialog's title, file,
// thumbnail file and time, range, bitmap choice and chapters. True when the title changed or a
// thumbnail was taken; `accepted` (when given) tells whether the dialog ended with OK.
bool EditArchiveTrack(const char* file, xDib* thumbnail, CString& title, void* dvdSource, TrackEditOptions* options,
                      bool* accepted = nullptr);
