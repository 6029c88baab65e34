/*
 * Edits one archive track's title and thumbnail in a modal dialog that works on its own m_options,
 * which EditArchiveTrack copies out after OK. OnCommand gives the player its share of the
 * commands, sends the editor's own through the message map and ends with RefreshControls, so the
 * controls follow the state. RefreshView switches the preview between the player's paused video
 * and a bitmap drawn into m_preview, which WindowProc paints when the background is erased.
 * SelectThumbnail and CreateThumb both fill m_thumbnail, so the last one to succeed decides the
 * picture.
 */
#include "app/dlgArchiveTrackEdit.h"

#include "app/AppLog.h"
#include "disc/dlgArchiveRouted.h"
#include "app/xMediaPlayer.h"
#include "foundation/wnd/ShellHelpers.h"
#include "dvd/DVDSource.h"
#include "disc/ArchiveModule.h"
#include "foundation/wnd/FileDialogs.h"
#include "resources/ArchiveDialogIds.h"
#include "platform/win32/NativePaths.h"

#include <algorithm>
#include <cstring>

namespace {
enum { IDS_BITMAP_FILTER = 4015, THUMB_WIDTH = 720, THUMB_HEIGHT = 576 };
// The player's control block: play, stop, pause, forward, back, slider, position and length texts;
// no mute or volume controls.
const int kPlayerControls[xPlayerHosts::ControlCount] = {IDC_TRACK_PLAY,
                                                         IDC_TRACK_STOP,
                                                         IDC_TRACK_PAUSE,
                                                         IDC_TRACK_FORWARD,
                                                         IDC_TRACK_BACK,
                                                         IDC_TRACK_SLIDER,
                                                         IDC_TRACK_POSITION,
                                                         IDC_TRACK_LENGTH,
                                                         0,
                                                         0,
                                                         0};
// The editor's own controls, answered by its message map.
const int kEditorControls[] = {IDC_TRACK_SELECT_THUMBNAIL, IDC_TRACK_TITLE, IDC_TRACK_BITMAP_FILE,
                               IDC_TRACK_BROWSE_BITMAP,    IDC_TRACK_VOBS,  IDC_TRACK_OTHER_PICTURE};
} // namespace

dlgArchiveTrackEdit::dlgArchiveTrackEdit(const char* file, const CString& title, CDVDSource* dvdSource)
    : CDialog(IDD_ARCHIVE_TRACK_EDIT), m_player(CreateMediaPlayer()) {
    m_options.file = file ? file : "";
    m_options.title = title;
    m_options.dvdSource = dvdSource;
}

dlgArchiveTrackEdit::~dlgArchiveTrackEdit() {
    if (m_player)
        m_player->Release();
}

// The preview area in the dialog's client coordinates: the screen rectangle is mapped as two
// points, its top left and bottom right corners.
RECT dlgArchiveTrackEdit::PreviewRect() const {
    RECT area{};
    ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_TRACK_PREVIEW_AREA), &area);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&area), 2);
    return area;
}

BOOL dlgArchiveTrackEdit::OnInitDialog() {
    ApplyDialogResourceTexts(m_hWnd, IDD_ARCHIVE_TRACK_EDIT);
    CDialog::OnInitDialog();
    const RECT area = PreviewRect();
    m_previewWidth = area.right - area.left;
    m_previewHeight = area.bottom - area.top;
    HDC screen = ::GetDC(m_hWnd);
    m_preview.Create(m_previewWidth, m_previewHeight, screen);
    ::ReleaseDC(m_hWnd, screen);
    // The bitmap picture: as wide and as high as the preview is wide.
    m_picture = std::make_unique<StillPicture>(m_previewWidth, m_previewWidth, 2);
    // Must come before RefreshView: for a DVD title it sets m_options.file to the first VOB, which
    // is the file the player then opens.
    FillVobBox();
    RefreshView();
    RefreshControls();
    return TRUE;
}

CDVDSource* dlgArchiveTrackEdit::VobSource() const {
    CDVDSource* source = m_options.dvdSource;
    return source && source->vobs.GetSize() > 0 ? source : nullptr;
}

// A DVD title shows its VOB files (shortened), the first one chosen; any other track hides the box.
void dlgArchiveTrackEdit::FillVobBox() {
    HWND box = ::GetDlgItem(m_hWnd, IDC_TRACK_VOBS);
    CDVDSource* source = VobSource();
    if (!source) {
        ::ShowWindow(box, SW_HIDE);
        return;
    }
    // The entries are added in the order of vobs, because ChooseVob uses the box's selection
    // directly as an index into that array.
    for (int i = 0; i < source->vobs.GetSize(); ++i) {
        char shown[64] = "";
        CompactPath(shown, source->vobs[i], 40);
        ::SendMessage(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown));
    }
    ::SendMessage(box, CB_SETCURSEL, 0, 0);
    m_options.file = source->vobs[0];
}

void dlgArchiveTrackEdit::ChooseVob() {
    if (m_player)
        m_player->Close();
    CDVDSource* source = VobSource();
    const int chosen = int(::SendDlgItemMessage(m_hWnd, IDC_TRACK_VOBS, CB_GETCURSEL, 0, 0));
    // With nothing selected CB_GETCURSEL gives -1, which the range check turns away; the file then
    // stays as it was.
    if (source && chosen >= 0 && chosen < source->vobs.GetSize()) {
        // The choice goes straight into the caller's source, while the file name stays in the
        // dialog's options until OK.
        source->selectedvob = chosen;
        m_options.file = source->vobs[chosen];
    }
    RefreshView();
}

void dlgArchiveTrackEdit::RefreshView() {
    HWND areaWindow = ::GetDlgItem(m_hWnd, IDC_TRACK_PREVIEW_AREA);
    // The VOB box can be used only while the video is shown; with a bitmap it is greyed.
    if (VobSource())
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_TRACK_VOBS), !m_options.useBitmap);
    if (m_player && !m_options.useBitmap) {
        // The video: paused on its first frame, without sound, with the grabber for the thumbnail.
        ::ShowWindow(areaWindow, SW_SHOW);
        m_player->SetControls(kPlayerControls);
        m_player->Attach(m_hWnd, areaWindow);
        iMediaPlayer::OpenParams params;
        params.path = m_options.file;
        params.dvdSource = m_options.dvdSource;
        params.play = 0;
        params.noAudio = 1;
        params.useGrabber = 1;
        if (m_player->Open(params))
            m_player->Pause();
    } else if (m_player) {
        m_player->Close();
        m_player->Attach(nullptr, nullptr);
        ::ShowWindow(areaWindow, SW_HIDE);
    }
    // Blackened on every refresh, so that a bitmap name that leads to no file shows black and not
    // the picture drawn before.
    const RECT whole{0, 0, m_previewWidth, m_previewHeight};
    FillRect(m_preview, &whole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (m_options.useBitmap && xFilePath(m_options.thumbFilename).IsFile()) {
        m_picture->LoadImage(LinuxPathOf(m_options.thumbFilename).c_str(), 0, 0, m_previewWidth, m_previewHeight);
        HGDIOBJ old = SelectObject(m_picture->Dc(), m_picture->Bitmap());
        SetStretchBltMode(m_preview, HALFTONE);
        // Source and target have the same size, so this copies without scaling. m_picture is a
        // square of the preview's width, so the part read lies inside it only while the preview is
        // no higher than wide.
        StretchBlt(m_preview, 0, 0, m_previewWidth, m_previewHeight, m_picture->Dc(), 0, 0, m_previewWidth,
                   m_previewHeight, SRCCOPY);
        // The DC gets its former bitmap back, since GDI does not delete a bitmap that is still
        // selected into a DC.
        SelectObject(m_picture->Dc(), old);
    }
    // Invalidating with erase brings a WM_ERASEBKGND, and its handler in WindowProc copies
    // m_preview to the window.
    const RECT area = PreviewRect();
    ::InvalidateRect(m_hWnd, &area, TRUE);
}

void dlgArchiveTrackEdit::RefreshControls() {
    HWND focus = ::GetFocus();
    auto show = [&](int id, const CString& text) {
        HWND control = ::GetDlgItem(m_hWnd, id);
        // The control with the focus is left alone, so that typing is not disturbed. Skipping
        // equal text avoids needless repainting and EN_CHANGE notifications.
        if (control != focus && WindowTextOf(control) != text)
            ::SetWindowText(control, text);
    };
    show(IDC_TRACK_TITLE, m_options.title);
    show(IDC_TRACK_BITMAP_FILE, m_options.thumbFilename);
    ::CheckDlgButton(m_hWnd, IDC_TRACK_OTHER_PICTURE, m_options.useBitmap ? BST_CHECKED : BST_UNCHECKED);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_TRACK_SELECT_THUMBNAIL), TRUE);
    // The player answers for its own controls.
    if (!m_player)
        return;
    CWnd control;
    for (int id : kPlayerControls) {
        // A zero in the table stands for a control this dialog does not have.
        if (!id)
            continue;
        CCmdUI state;
        state.m_nID = UINT(id);
        control.m_hWnd = ::GetDlgItem(m_hWnd, id);
        state.m_pOther = &control;
        m_player->OnCmdMsg(UINT(id), int(CN_UPDATE_COMMAND_UI), &state, nullptr);
    }
    // The CWnd only borrowed the handles. In MFC its destructor destroys a window it still holds,
    // which would take the last player control away.
    control.m_hWnd = nullptr;
}

// m_thumbnail takes ownership of the snapshot and deletes the picture it held before.
void dlgArchiveTrackEdit::SelectThumbnail() {
    if (!m_player)
        return;
    m_options.thumbTime = m_player->GetPosition();
    // Without a frame (nothing open, or none shown yet) the thumbnail taken before stays.
    if (xDib* frame = m_player->GetSnapshot())
        m_thumbnail.reset(frame);
}

// Returns 0 on success and on failure alike; only m_thumbnail tells them apart.
int dlgArchiveTrackEdit::CreateThumb() {
    StillPicture picture(THUMB_WIDTH, THUMB_HEIGHT, 2);
    if (!picture.Bits() ||
        picture.LoadImage(LinuxPathOf(m_options.thumbFilename).c_str(), 0, 0, THUMB_WIDTH, THUMB_HEIGHT) != 0) {
        AppLog.Warning("Exception in CreateThumb");
        return 0;
    }
    // Built apart and moved in only when complete, so a failure leaves the earlier thumbnail in
    // place.
    auto thumbnail = std::make_unique<xDib>();
    if (!thumbnail->Create(THUMB_WIDTH, THUMB_HEIGHT, 24, picture.Bits())) {
        AppLog.Warning("Exception in CreateThumb");
        return 0;
    }
    m_thumbnail = std::move(thumbnail);
    return 0;
}

BEGIN_MESSAGE_MAP(dlgArchiveTrackEdit, CDialog)
ON_BN_CLICKED(IDC_TRACK_SELECT_THUMBNAIL, SelectThumbnail)
ON_EN_CHANGE(IDC_TRACK_TITLE, OnTitleChanged)
ON_EN_CHANGE(IDC_TRACK_BITMAP_FILE, OnBitmapFileChanged)
ON_BN_CLICKED(IDC_TRACK_BROWSE_BITMAP, OnBrowseBitmap)
ON_CBN_SELCHANGE(IDC_TRACK_VOBS, ChooseVob)
ON_BN_CLICKED(IDC_TRACK_OTHER_PICTURE, OnOtherPicture)
END_MESSAGE_MAP()

// Takes the text of edit `id` when the user typed it; false when the change came from elsewhere (the
// edit without the focus, e.g. RefreshControls setting it).
bool dlgArchiveTrackEdit::TypedText(int id, CString& text) const {
    HWND control = ::GetDlgItem(m_hWnd, id);
    if (!control || ::GetFocus() != control)
        return false;
    text = WindowTextOf(control);
    return true;
}

// The result can be ignored: TypedText leaves the title untouched when it returns false.
void dlgArchiveTrackEdit::OnTitleChanged() {
    TypedText(IDC_TRACK_TITLE, m_options.title);
}

void dlgArchiveTrackEdit::OnBitmapFileChanged() {
    // A half-typed path is already stored in the options, but the preview waits until the path
    // names a file.
    if (TypedText(IDC_TRACK_BITMAP_FILE, m_options.thumbFilename) && xFilePath(m_options.thumbFilename).IsFile())
        RefreshView();
}

// A null result changes nothing. The edit gets the new name from the RefreshControls call that
// ends OnCommand.
void dlgArchiveTrackEdit::OnBrowseBitmap() {
    if (const char* chosen = BrowseForFileById(IDS_BITMAP_FILTER, true, "bmp")) {
        m_options.thumbFilename = chosen;
        CreateThumb();
        RefreshView();
    }
}

void dlgArchiveTrackEdit::OnOtherPicture() {
    // The option is what toggles; RefreshControls then sets the check mark from it.
    m_options.useBitmap = !m_options.useBitmap;
    RefreshView();
}

BOOL dlgArchiveTrackEdit::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    // The player's own controls first.
    if (m_player && id != IDOK && id != IDCANCEL && id != IDC_TRACK_VOBS)
        m_player->OnCmdMsg(id, int(code), nullptr, nullptr);
    const auto listed = [id](const auto& ids) {
        return std::find(std::begin(ids), std::end(ids), int(id)) != std::end(ids);
    };
    // Id 0 has to be ruled out by itself, because the zeros in kPlayerControls would make it count
    // as listed.
    if (id == 0 || !(listed(kEditorControls) || listed(kPlayerControls)))
        return CDialog::OnCommand(wParam, lParam);
    // Any notification of the editor's and the player's controls shows the state it leaves; the
    // editor's own are answered by the map first.
    if (listed(kEditorControls))
        CDialog::OnCommand(wParam, lParam);
    // Setting an edit's text here sends EN_CHANGE and so enters OnCommand again. That ends by
    // itself: TypedText refuses an edit without the focus, and the nested refresh finds the text
    // already equal.
    RefreshControls();
    return TRUE;
}

LRESULT dlgArchiveTrackEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_DESTROY reaches the dialog before its child windows are destroyed, so the player closes
    // while the preview window still exists.
    if (message == WM_DESTROY && m_player)
        m_player->Close();
    if (message == WM_ERASEBKGND) {
        // The base class erases first; the other way round its background would cover the preview.
        const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
        const RECT area = PreviewRect();
        BitBlt(reinterpret_cast<HDC>(wParam), area.left, area.top, m_previewWidth, m_previewHeight, m_preview, 0, 0,
               SRCCOPY);
        return result;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

bool EditArchiveTrack(const char* file, xDib* thumbnail, CString& title, CDVDSource* dvdSource,
                      TrackEditOptions* options, bool* accepted) {
    dlgArchiveTrackEdit dialog(file, title, dvdSource);
    const bool ok = dialog.DoModal() == IDOK;
    if (accepted)
        *accepted = ok;
    // After Cancel the title, the thumbnail and the options given by the caller stay as they were.
    if (!ok)
        return false;
    bool changed = false;
    if (std::strcmp(dialog.m_options.title, title) != 0) {
        title = dialog.m_options.title;
        changed = true;
    }
    if (dialog.m_thumbnail && thumbnail) {
        const BITMAPINFOHEADER& header = dialog.m_thumbnail->Header();
        thumbnail->Create(header.biWidth, header.biHeight, header.biBitCount, dialog.m_thumbnail->Bits());
        changed = true;
    }
    // These values do not count as a change: if only the bitmap choice was switched, the function
    // returns false although *accepted is true.
    if (options) {
        options->title = dialog.m_options.title;
        options->file = dialog.m_options.file;
        options->thumbFilename = dialog.m_options.thumbFilename;
        options->thumbTime = dialog.m_options.thumbTime;
        options->startPos = dialog.m_options.startPos;
        options->stopPos = dialog.m_options.stopPos;
        options->useBitmap = dialog.m_options.useBitmap;
        options->chapters = dialog.m_options.chapters;
    }
    return changed;
}
