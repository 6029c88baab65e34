// The conversion track as the list shows it (drawing and mouse) and as the command target of its
// destination controls.
#include "resources/resource.h"
#include "convert/ConvertLog.h"
#include "convert/iConvertTrackHost.h"
#include "convert/tlxConvertTrack.h"

#include "foundation/wnd/ShellHelpers.h"
#include "foundation/DebugTrace.h"
#include "foundation/wnd/FileDialogs.h"
#include "foundation/wnd/xMenu.h"
#include "media/GuidNames.h"
#include "media/ReferenceTime.h"

#include "platform/gdi/Gdi.h"
#include "platform/mfc/wnd/MessageMap.h"
#include "platform/win32/ShellPath.h"

#include <cstdio>

namespace {

// TakeFromEdit takes text only for this code; another notification of the same edit, such as
// EN_KILLFOCUS (0x0200), reaches the handler but changes nothing.
constexpr UINT kEditChange = 0x0300; // EN_CHANGE

// A mode without a case of its own is shown white.
COLORREF ModeColour(int mode) {
    switch (mode) {
    case tlxConvertTrack::Stream::ModeEncode:
        return RGB(255, 0, 0);
    case tlxConvertTrack::Stream::ModeCopy:
        return RGB(0, 255, 0);
    case tlxConvertTrack::Stream::ModeRequant:
        return RGB(255, 255, 0);
    default:
        return RGB(255, 255, 255);
    }
}

// A 5 x 5 square with a black border, filled with the colour.
void ModeSquare(HDC dc, int x, int y, COLORREF colour) {
    HBRUSH fill = CreateSolidBrush(colour);
    HGDIOBJ oldBrush = SelectObject(dc, fill);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Rectangle(dc, x, y, x + 5, y + 5);
    // The brush made here must be out of the device context before it can be deleted; the pen is a
    // stock object and needs no deletion.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(fill);
}

void DrawIconAt(HDC dc, int id, int x, int y) {
    if (HICON icon = static_cast<HICON>(LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(id), IMAGE_ICON, 16, 16, 0)))
        DrawIconEx(dc, x, y, icon, 16, 16, 0, nullptr, DI_NORMAL);
}

// The rectangle comes by value, so the caller's row stays as it was. DT_BOTTOM works only together
// with DT_SINGLELINE, and DT_NOPREFIX keeps an ampersand in a file name from turning into an
// underline.
void Text(HDC dc, const CString& text, RECT r, UINT align) {
    if (text.IsEmpty())
        return;
    DrawText(dc, text, -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX | align);
}

// Both separators count and the later one wins: "D:\rips/a.m2v" gives "a.m2v". ReverseFind answers
// -1 when it finds nothing, so a path without a separator comes back whole.
CString NameOf(const xFilePath& path) {
    CString p = path.GetPath();
    const int cut = std::max(p.ReverseFind('\\'), p.ReverseFind('/'));
    return cut < 0 ? p : p.Mid(cut + 1);
}

// A bit rate of 0 counts as unknown and leaves the cell empty. The division drops the rest: 192000
// gives "192 Kb/s", 1999 gives "1 Kb/s".
CString Rate(int32_t bitrate) {
    CString text;
    if (bitrate != 0)
        text.Format("%d Kb/s", bitrate / 1000);
    return text;
}

// The text of an edit control whose change arrives as a command.
CString ControlText(CCmdUI* ui, UINT id) {
    // The request's own control is read if it names one; otherwise the focused window, provided
    // its id matches. With neither, the text is empty. The buffer holds 520 bytes, so a longer
    // text is cut after 519.
    HWND focus = GetFocus();
    char text[MAX_PATH * 2] = "";
    if (ui && ui->m_pOther)
        GetWindowText(ui->m_pOther->m_hWnd, text, sizeof text);
    else if (focus && GetDlgCtrlID(focus) == int(id))
        GetWindowText(focus, text, sizeof text);
    return text;
}

// With a control in the request the window handles are compared, without one the id of the focused
// window. GetFocus gives null while no window of this thread has the focus, and the answer is then
// false.
bool HasFocus(CCmdUI* ui, UINT id) {
    HWND focus = GetFocus();
    if (!focus)
        return false;
    if (ui && ui->m_pOther)
        return ui->m_pOther->m_hWnd == focus;
    return GetDlgCtrlID(focus) == int(id);
}

} // namespace

// Each cell has two lines: the upper half is for the video and the lower for the audio, except
// that column 4 puts the destination name over the estimated size. Texts sit against the middle
// line, the upper with DT_BOTTOM and the lower with DT_TOP, so the pair stays together whatever
// the row height.
bool tlxConvertTrack::DrawCell(xDrawRequest* request) {
    HDC dc = request->hdc;
    const RECT& item = request->rect;
    const int middle = (item.top + item.bottom) / 2;
    RECT upper{item.left + 3, item.top, item.right - 3, middle};
    RECT lower{item.left + 3, middle, item.right - 3, item.bottom};
    SetBkMode(dc, TRANSPARENT);
    switch (request->column) {
    case 0: {
        if (smallThumbnail && smallThumbnail->Bits())
            smallThumbnail->Draw(dc, item.left + 1, item.top + 1, 50, 42, 1, nullptr);
        // The texts start right of the 50 pixel thumbnail and the 16 pixel icons: 3 + 50 + 19 puts
        // them 72 pixels from the cell's left edge. The mode squares are drawn after the icons
        // because they lie on the icons' upper left corners.
        upper.left += 50, lower.left += 50;
        DrawIconAt(dc, 350, upper.left, upper.bottom - 16);
        DrawIconAt(dc, 349, lower.left, lower.top);
        ModeSquare(dc, upper.left, upper.bottom - 16, ModeColour(video.mode));
        ModeSquare(dc, lower.left, lower.top, ModeColour(audio.mode));
        upper.left += 19, lower.left += 19;
        // The track's own title goes first, then the display name of a DVD source, then the name
        // of the video file.
        CString top = !title.IsEmpty() ? title : source.isDVDSource ? source.displayname : NameOf(video.file);
        CString bottom;
        if (source.isDVDSource)
            source.GetAudioText(bottom);
        else
            bottom = NameOf(audio.file);
        Text(dc, top, upper, DT_BOTTOM);
        Text(dc, bottom, lower, DT_TOP);
        break;
    }
    case 1: {
        CString top;
        if (video.HasType())
            top.Format("%s (%dx%d)", static_cast<LPCSTR>(TrimmedSubtypeName(video.type.subtype)), width, height);
        Text(dc, top, upper, DT_BOTTOM);
        if (audio.HasType())
            Text(dc, TrimmedSubtypeName(audio.type.subtype), lower, DT_TOP);
        break;
    }
    case 2:
        Text(dc, Rate(video.bitrate), upper, DT_BOTTOM | DT_RIGHT);
        Text(dc, Rate(audio.bitrate), lower, DT_TOP | DT_RIGHT);
        break;
    case 3:
        Text(dc, ReferenceTime(length).Format(), upper, DT_BOTTOM | DT_CENTER);
        break;
    case 4: {
        Text(dc, destName, upper, DT_BOTTOM);
        // A size of 0 means there is no estimate yet, so nothing is drawn rather than "0 bytes".
        if (estimatedSize != 0) {
            char size[64] = "";
            StrFormatByteSize(estimatedSize, size, sizeof size);
            Text(dc, size, lower, DT_TOP | DT_RIGHT);
        }
        break;
    }
    default:
        break;
    }
    return true;
}

// Exceptions thrown while a cell is drawn end here as a log entry and FALSE, so they do not travel
// on into the caller that is painting the list.
BOOL tlxConvertTrack::Draw(xDrawRequest* request) {
    try {
        return request && DrawCell(request) ? TRUE : FALSE;
    } catch (...) {
        ConvertLog.Error("App Error occured in Draw.");
        return FALSE;
    }
}

// TRUE is returned only where the cursor was set. A click or the menu returns FALSE even after it
// has acted.
BOOL tlxConvertTrack::OnMouse(xMouseRequest* request) {
    if (!request)
        return FALSE;
    // The 50 is the width DrawCell gives the thumbnail; the two must change together.
    const bool onThumbnail = request->column == 0 && request->x < 50;
    switch (request->message) {
    case WM_SETCURSOR:
        if (!onThumbnail)
            return FALSE;
        SetCursor(LoadCursor(nullptr, IDC_HAND));
        return TRUE;
    case WM_RBUTTONUP: {
        xMenu menu;
        menu.AppendCommands(ID_TIMELINE_DELETE, ID_CONVERT_START, ID_CONVERT_CANCEL, xMenu::kEndOfCommands);
        menu.Track(TPM_LEFTALIGN | TPM_RIGHTBUTTON, m_host ? m_host->OwnerWindow() : nullptr);
        return FALSE;
    }
    case WM_LBUTTONUP: {
        // The program's track editor; a change refreshes the module's list.
        if (!onThumbnail || !m_host || !m_host->EditTrack(*this))
            return FALSE;
        if (thumbnail && thumbnail->Bits())
            thumbnail->Resize(360, 288, 2, nullptr);
        // The small picture that DrawCell shows is renewed before the host hears of the change, so
        // a list redrawn by TrackChanged already finds it.
        MakeSmallThumbnail();
        m_host->TrackChanged();
        return FALSE;
    }
    default:
        return FALSE;
    }
}

BEGIN_MESSAGE_MAP(tlxConvertTrack, CCmdTarget)
ON_COMMAND(IDOK, OnOk)
ON_UPDATE_COMMAND_UI(IDOK, OnUpdateOk)
ON_COMMAND(IDC_TRACK_DEST_NAME, OnDestNameChange)
ON_UPDATE_COMMAND_UI(IDC_TRACK_DEST_NAME, OnUpdateDestName)
ON_COMMAND(IDC_TRACK_BROWSE_AUDIO, OnBrowseAudio)
ON_UPDATE_COMMAND_UI(IDC_TRACK_BROWSE_AUDIO, OnUpdateOffered)
ON_COMMAND(IDC_TRACK_BROWSE_FOLDER, OnBrowseFolder)
ON_UPDATE_COMMAND_UI(IDC_TRACK_BROWSE_FOLDER, OnUpdateOffered)
ON_COMMAND(IDC_TRACK_DEST_FOLDER, OnDestFolderChange)
ON_UPDATE_COMMAND_UI(IDC_TRACK_DEST_FOLDER, OnUpdateDestFolder)
ON_COMMAND(IDC_TRACK_DEFAULT_FOLDER, OnDefaultFolder)
ON_UPDATE_COMMAND_UI(IDC_TRACK_DEFAULT_FOLDER, OnUpdateDefaultFolder)
ON_COMMAND(IDC_TRACK_AUDIO_FILE, OnAudioFileChange)
ON_UPDATE_COMMAND_UI(IDC_TRACK_AUDIO_FILE, OnUpdateAudioFile)
END_MESSAGE_MAP()

BOOL tlxConvertTrack::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
    // A caller that passes a handler record only asks who would handle the command. The track does
    // not offer itself and runs nothing.
    if (handlerInfo)
        return FALSE;
    // For a command this may be null; ControlText and HasFocus then go by the focused window and
    // its id.
    auto* ui = static_cast<CCmdUI*>(extra);
    const bool update = code == int(CN_UPDATE_COMMAND_UI);
    if (update && !ui)
        return TRUE;
    if (update)
        ui->m_nID = id; // the handlers read the id from the request
    // A command's row is found whatever its code; the edits' handlers read the code.
    m_request = {id, code, ui};
    // The ON_COMMAND rows match code CN_COMMAND only, so an edit's 0x0300 is replaced for the
    // search while m_request keeps the real code for TakeFromEdit. The request is valid only
    // during this call and is cleared afterwards, since it holds a pointer of the caller's. The
    // result is TRUE whether or not a row was found.
    CCmdTarget::OnCmdMsg(id, update ? int(CN_UPDATE_COMMAND_UI) : CN_COMMAND, extra, nullptr);
    m_request = {};
    return TRUE;
}

// An edit control bound to a text: its change is taken while it has the focus; otherwise the control
// shows the text.
void tlxConvertTrack::ShowInEdit(CCmdUI* ui, const CString& value, bool enable) {
    // Writing into the edit while the user types would undo the typing and move the caret, so the
    // focused control is left alone.
    ui->Enable(enable ? TRUE : FALSE);
    if (!HasFocus(ui, ui->m_nID))
        ui->SetText(value);
}

bool tlxConvertTrack::TakeFromEdit(CString& value) const {
    // The focus test also keeps out changes made by ShowInEdit, which writes only to an edit
    // without the focus. On false the value is untouched, so handlers may ignore the result.
    if (m_request.code != int(kEditChange) || !HasFocus(m_request.ui, m_request.id))
        return false;
    value = ControlText(m_request.ui, m_request.id);
    return true;
}

// OK and the two browse buttons leave a trace line.
void tlxConvertTrack::Trace() const {
    DbgTrace(4, "ACTION %d", int(m_request.id));
}

void tlxConvertTrack::OnOk() {
    Trace();
}

void tlxConvertTrack::OnUpdateOk(CCmdUI* ui) {
    // No audio file at all is allowed. A path that has been entered blocks OK until IsFile accepts
    // it, for instance while it is half typed.
    ui->Enable(audio.file.IsEmpty() || audio.file.IsFile() ? TRUE : FALSE);
}

void tlxConvertTrack::OnUpdateOffered(CCmdUI* ui) {
    ui->Enable(TRUE);
}

void tlxConvertTrack::OnDestNameChange() {
    TakeFromEdit(destName);
}

void tlxConvertTrack::OnUpdateDestName(CCmdUI* ui) {
    ShowInEdit(ui, destName, true);
}

void tlxConvertTrack::OnBrowseAudio() {
    Trace();
    // A null answer means nothing was chosen, and the present audio file stays.
    if (const char* chosen = BrowseForFileById(IDS_AUDIO_FILES_FILTER, true, nullptr))
        audio.file = chosen;
}

void tlxConvertTrack::OnBrowseFolder() {
    Trace();
    // The dialog works on a copy, so a cancelled choice leaves both the folder and the default
    // setting alone. A folder that was chosen switches the default off, which also opens the
    // folder edit again.
    CString folder = destFolder;
    if (BrowseForFolder(folder, nullptr, false)) {
        destFolder = folder;
        useDefaultFolder = false;
    }
}

void tlxConvertTrack::OnDestFolderChange() {
    TakeFromEdit(destFolder);
}

void tlxConvertTrack::OnUpdateDestFolder(CCmdUI* ui) {
    // The edit is closed while the default folder is in use, but destFolder keeps its text and is
    // there again when the default is switched off.
    ShowInEdit(ui, destFolder, !useDefaultFolder);
}

void tlxConvertTrack::OnDefaultFolder() {
    useDefaultFolder = !useDefaultFolder;
}

void tlxConvertTrack::OnUpdateDefaultFolder(CCmdUI* ui) {
    ui->Enable(TRUE);
    ui->SetCheck(useDefaultFolder ? 1 : 0);
}

void tlxConvertTrack::OnAudioFileChange() {
    // The path object is set through a local text, and only when the edit really delivered one;
    // otherwise the present path would be replaced by an empty one.
    CString file;
    if (TakeFromEdit(file))
        audio.file.SetPath(file);
}

void tlxConvertTrack::OnUpdateAudioFile(CCmdUI* ui) {
    ShowInEdit(ui, audio.file.GetPath(), true);
}
