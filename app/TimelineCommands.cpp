// The cutter's commands: marking, adding and deleting clips, frame steps, the lossless switch, the
// position slider's selection, the project files, the preview and the render with its dialog.
#include "app/AppLog.h"
#include "app/dlgTimelineRender.h"
#include "app/tlxTimeline.h"
#include "foundation/DebugTrace.h"
#include "foundation/wnd/FileDialogs.h"
#include "foundation/wnd/WindowHelpers.h"
#include "resources/resource.h"

#include "platform/comctl/CommCtrl.h"
#include "platform/user/Controls.h"
#include "platform/user/Dialog.h"
#include "platform/win32/UserPaths.h"

#include <algorithm>
#include <new>

bool tlxTimeline::LosslessSwitch = false;
HWND tlxTimeline::RenderDialogWindow = nullptr;

namespace {

const LONGLONG kFrameStep = 400000;
const char kProjectFilter[] = "Reel Mark edit project(*.txep)|*.txep||";

} // namespace

tlxTimeline::tlxTimeline(iMediaDetector& detector, const ConversionServices& conversion, iMediaPlayer* player,
                         Host* host)
    : m_Profile(conversion), m_detector(detector), m_pPlayer(player), m_pHost(host) {
    if (m_pPlayer)
        m_pPlayer->SetNotify(this, true);
}

tlxTimeline::~tlxTimeline() {
    // A render still running would report to a cutter that has gone.
    if (m_bRendering) {
        m_Profile.Stop();
        Render(false);
    }
}

iEditModule* CreateEditModule(iMediaDetector& detector, const ConversionServices& conversion, iMediaPlayer* player,
                              tlxTimeline::Host* host) {
    return new (std::nothrow) tlxTimeline(detector, conversion, player, host);
}

void tlxTimeline::OnPlayerNotify(int code) {
    if (code == iMediaPlayer::NotifyOpened)
        OnMediumOpened(m_pPlayer ? m_pPlayer->GetDuration() : 0);
}

bool tlxTimeline::OpenFile(LPCSTR path) {
    if (!m_pHost || !m_pHost->PlayFile(path))
        return false;
    if (m_pPlayer)
        m_pPlayer->Pause();
    SetTargetFor(path);
    return true;
}

void tlxTimeline::StepFrame(LONGLONG step) {
    if (!m_pPlayer)
        return;
    const LONGLONG position = m_pPlayer->GetPosition();
    m_pPlayer->Pause();
    // Never before the start nor past the end of the medium.
    m_pPlayer->SetPosition(std::clamp<LONGLONG>(position + step, 0, std::max<LONGLONG>(m_pPlayer->GetDuration(), 0)));
    m_pPlayer->Pause();
}

HWND tlxTimeline::GetRenderDialog() {
    // A dialog that has gone is never used again.
    if (m_hRenderDialog && !IsWindow(m_hRenderDialog)) {
        if (RenderDialogWindow == m_hRenderDialog)
            RenderDialogWindow = nullptr;
        m_hRenderDialog = nullptr;
    }
    return m_hRenderDialog;
}

void tlxTimeline::TargetFollowsFormat() {
    if (!m_Target.IsEmpty())
        m_Target.RenameExtension(m_Profile.GetFileExtension(false));
}

void tlxTimeline::OnDestinationEdited() {
    HWND edit = GetDlgItem(GetRenderDialog(), IDC_TIMELINE_DESTINATION);
    if (!edit || GetFocus() != edit)
        return;
    char text[MAX_PATH] = "";
    GetWindowText(edit, text, sizeof text);
    // The user types a Linux path (or a Windows one); the target holds the system's form.
    m_Target = SystemPathFromUser(text).c_str();
    if (m_Target.IsEmpty())
        m_Target = text; // no drive holds it: kept as typed, and the render names why it fails
    AppLog.InfoText("Timeline: Dest");
    TargetFollowsFormat();
}

BOOL tlxTimeline::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (pHandlerInfo)
        return FALSE;
    if (nID == ID_TIMELINE_RENDER_DIALOG && nCode == CN_COMMAND) {
        DbgTrace(4, "ACTION %d", nID);
        AppLog.InfoText("Timeline: Render");
        // The render dialog announces itself; the extra argument starts with its window.
        m_hRenderDialog = pExtra ? *static_cast<HWND*>(pExtra) : nullptr;
        RenderDialogWindow = m_hRenderDialog;
        return FALSE;
    }
    // An answered state request is true; an executed command is false, so the caller goes on offering it.
    const BOOL handled = CCmdTarget::OnCmdMsg(nID, nCode, pExtra, nullptr);
    return nCode == int(CN_UPDATE_COMMAND_UI) ? handled : FALSE;
}

// clang-format off
BEGIN_MESSAGE_MAP(tlxTimeline, CCmdTarget)
// The render and its dialog.
ON_COMMAND_EX(IDCANCEL, OnRenderStop)
ON_COMMAND_EX(IDC_RENDER_STOP, OnRenderStop)
ON_UPDATE_COMMAND_UI(IDCANCEL, OnUpdateRenderStop)
ON_UPDATE_COMMAND_UI(IDC_RENDER_STOP, OnUpdateRenderStop)
ON_COMMAND(IDC_RENDER_START, OnRenderStart)
ON_UPDATE_COMMAND_UI(IDC_RENDER_START, OnUpdateRenderStart)
ON_COMMAND(ID_TIMELINE_RENDER, OnRenderDialog)
ON_UPDATE_COMMAND_UI(ID_TIMELINE_RENDER, OnUpdateHasClips)
ON_COMMAND_EX(IDC_TIMELINE_PROGRESS, OnTraceOnly)
ON_UPDATE_COMMAND_UI(IDC_TIMELINE_PROGRESS, OnUpdateProgress)
ON_COMMAND(IDC_TIMELINE_FORMAT, OnFormat)
ON_UPDATE_COMMAND_UI(IDC_TIMELINE_FORMAT, OnUpdateFormat)
ON_COMMAND(IDC_RENDER_COMPRESSION, OnCompression)
ON_UPDATE_COMMAND_UI(IDC_RENDER_COMPRESSION, OnUpdateEnabled)
ON_EN_CHANGE(IDC_TIMELINE_DESTINATION, OnDestinationEdited)
ON_UPDATE_COMMAND_UI(IDC_TIMELINE_DESTINATION, OnUpdateDestination)
ON_COMMAND(IDC_TIMELINE_BROWSE, OnBrowse)
ON_UPDATE_COMMAND_UI(IDC_TIMELINE_BROWSE, OnUpdateEnabled)
ON_COMMAND(ID_TIMELINE_LOSSLESS, OnLossless)
ON_UPDATE_COMMAND_UI(ID_TIMELINE_LOSSLESS, OnUpdateLossless)
// The preview, the medium and the clips.
ON_COMMAND(ID_TIMELINE_PLAY, OnPlay)
ON_UPDATE_COMMAND_UI(ID_TIMELINE_PLAY, OnUpdateHasClips)
ON_COMMAND(ID_OPEN_VIDEO, OnOpenVideo)
ON_UPDATE_COMMAND_UI(ID_OPEN_VIDEO, OnUpdateEnabled)
ON_COMMAND_EX(ID_TIMELINE_START_TIME, OnMarkTime)
ON_COMMAND_EX(ID_TIMELINE_STOP_TIME, OnMarkTime)
ON_UPDATE_COMMAND_UI(ID_TIMELINE_START_TIME, OnUpdateMarkTime)
ON_UPDATE_COMMAND_UI(ID_TIMELINE_STOP_TIME, OnUpdateMarkTime)
ON_COMMAND(ID_TIMELINE_ADD_CLIP, OnAddClip)
ON_UPDATE_COMMAND_UI(ID_TIMELINE_ADD_CLIP, OnUpdateAddClip)
ON_COMMAND_EX(IDC_PLAYER_POSITION, OnTraceOnly)
ON_UPDATE_COMMAND_UI(IDC_PLAYER_POSITION, OnUpdatePosition)
ON_COMMAND(ID_TIMELINE_DELETE, OnDelete)
ON_UPDATE_COMMAND_UI(ID_TIMELINE_DELETE, OnUpdateDelete)
ON_COMMAND_EX(ID_TIMELINE_PREV_FRAME, OnStepFrame)
ON_COMMAND_EX(ID_TIMELINE_NEXT_FRAME, OnStepFrame)
ON_UPDATE_COMMAND_UI(ID_TIMELINE_PREV_FRAME, OnUpdateEnabled)
ON_UPDATE_COMMAND_UI(ID_TIMELINE_NEXT_FRAME, OnUpdateEnabled)
ON_COMMAND(ID_TIMELINE_ADD_FROM_PLAYLIST, OnAddFromPlaylist)
ON_UPDATE_COMMAND_UI(ID_TIMELINE_ADD_FROM_PLAYLIST, OnUpdateAddFromPlaylist)
// The project files.
ON_COMMAND_EX(ID_FILE_OPEN, OnProjectFile)
ON_COMMAND_EX(ID_FILE_SAVE, OnProjectFile)
ON_UPDATE_COMMAND_UI(ID_FILE_OPEN, OnUpdateEnabled)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateEnabled)
END_MESSAGE_MAP()
// clang-format on

namespace {
// Every executed command writes its trace line, then the log entry where it has one.
void Action(UINT traced, const char* text) {
    DbgTrace(4, "ACTION %d", traced);
    if (text)
        AppLog.InfoText(text);
}
} // namespace

void tlxTimeline::OnUpdateEnabled(CCmdUI* ui) {
    ui->Enable(TRUE);
}

BOOL tlxTimeline::OnTraceOnly(UINT id) {
    Action(id, nullptr);
    return TRUE;
}

// ---- The render and its dialog ----------------------------------------------------------------

BOOL tlxTimeline::OnRenderStop(UINT id) {
    Action(id, id == IDCANCEL ? "Timeline: Cancel" : "Timeline: RenderStop");
    m_Profile.Stop();
    Render(false);
    return TRUE;
}

void tlxTimeline::OnUpdateRenderStop(CCmdUI* ui) {
    ui->Enable(m_bRendering);
}

void tlxTimeline::OnRenderStart() {
    Action(IDC_RENDER_START, "Timeline: RenderStart");
    Render(true);
}

void tlxTimeline::OnUpdateRenderStart(CCmdUI* ui) {
    ui->Enable(!m_bRendering);
}

void tlxTimeline::OnRenderDialog() {
    Action(ID_TIMELINE_RENDER, "Timeline: TimelineRender");
    dlgTimelineRender dialog;
    dialog.m_owner = this;
    dialog.m_status = "";
    dialog.DoModal();
}

void tlxTimeline::OnUpdateHasClips(CCmdUI* ui) {
    ui->Enable(m_Clips.GetCount() > 0);
}

void tlxTimeline::OnUpdateProgress(CCmdUI* ui) {
    const double progress = LosslessSwitch ? 0 : m_Profile.GetProgress() * 100;
    if (ui->m_pOther)
        ::SendMessage(ui->m_pOther->m_hWnd, PBM_SETPOS, static_cast<WPARAM>(progress), 0);
}

void tlxTimeline::OnFormat() {
    Action(IDC_TIMELINE_FORMAT, "Timeline: Format");
}

void tlxTimeline::OnUpdateFormat(CCmdUI* ui) {
    ui->Enable(TRUE);
    const CString text = m_Profile.GetDisplayText(0);
    if (!text.IsEmpty())
        ui->SetText(text);
}

void tlxTimeline::OnCompression() {
    Action(IDC_RENDER_COMPRESSION, "Timeline: Encoding");
    m_Profile.EditOptions();
    TargetFollowsFormat();
}

void tlxTimeline::OnUpdateDestination(CCmdUI* ui) {
    ui->Enable(TRUE);
    HWND edit = GetDlgItem(GetRenderDialog(), IDC_TIMELINE_DESTINATION);
    if (!m_Target.IsEmpty() && (!edit || GetFocus() != edit))
        ui->SetText(UserPathFromSystem(m_Target.GetPath()).c_str());
}

void tlxTimeline::OnBrowse() {
    Action(IDC_TIMELINE_BROWSE, "Timeline: Select");
    if (const char* chosen = BrowseForFileById(IDS_VIDEO_FILES_FILTER, false, nullptr)) {
        m_Target = chosen;
        TargetFollowsFormat();
    }
}

void tlxTimeline::OnLossless() {
    Action(ID_TIMELINE_LOSSLESS, nullptr);
    LosslessSwitch = !LosslessSwitch;
    AppLog.Info("Mirtel switch %d", LosslessSwitch ? 1 : 0);
}

void tlxTimeline::OnUpdateLossless(CCmdUI* ui) {
    ui->Enable(TRUE);
    ui->SetCheck(LosslessSwitch ? 1 : 0);
}

// ---- The preview, the medium and the clips ----------------------------------------------------

void tlxTimeline::OnPlay() {
    Action(ID_TIMELINE_PLAY, "Timeline: Play");
    Preview();
}

void tlxTimeline::OnOpenVideo() {
    Action(ID_OPEN_VIDEO, "Timeline: Open");
    CString filter;
    xFilePath chosen;
    if (chosen.ShowOpenDialog(LoadText(filter, IDS_VIDEO_FILES_FILTER)))
        OpenFile(chosen.GetPath());
}

// Both marks write the start's trace line.
BOOL tlxTimeline::OnMarkTime(UINT id) {
    Action(ID_TIMELINE_START_TIME, "Timeline: Stop");
    if (m_pPlayer)
        (id == ID_TIMELINE_START_TIME ? m_CurrentClip.InPoint() : m_CurrentClip.OutPoint()) = m_pPlayer->GetPosition();
    return TRUE;
}

// Marking and adding clips belong to the cutter's page; the player page shares its buttons.
void tlxTimeline::OnUpdateMarkTime(CCmdUI* ui) {
    ui->Enable(m_pHost && m_pHost->CurrentModule() == 2 && m_pHost->PlaybackState() == 2);
}

void tlxTimeline::OnAddClip() {
    Action(ID_TIMELINE_ADD_CLIP, "Timeline: Add");
    if (m_pHost)
        AddClip(m_pHost->CurrentFile());
}

void tlxTimeline::OnUpdateAddClip(CCmdUI* ui) {
    ui->Enable(m_pHost && m_pHost->CurrentModule() == 2 && CanAddClip(m_pHost->PlaybackState()));
}

// The marked stretch as the slider's selection, in thousandths of the medium.
void tlxTimeline::OnUpdatePosition(CCmdUI* ui) {
    const LONGLONG duration = m_pPlayer ? m_pPlayer->GetDuration() : 0;
    LONGLONG first = 0, last = 0;
    if (m_pHost && m_pHost->CurrentModule() == 2 && duration != 0) {
        first = m_CurrentClip.InPoint() * 1000 / duration;
        last = m_CurrentClip.OutPoint() * 1000 / duration;
    }
    if (ui->m_pOther) {
        ::SendMessage(ui->m_pOther->m_hWnd, TBM_SETSELSTART, TRUE, static_cast<LPARAM>(first));
        ::SendMessage(ui->m_pOther->m_hWnd, TBM_SETSELEND, TRUE, static_cast<LPARAM>(last));
    }
}

void tlxTimeline::OnDelete() {
    Action(ID_TIMELINE_DELETE, "Timeline: Delete");
    m_Clips.RemoveSelected(0);
}

void tlxTimeline::OnUpdateDelete(CCmdUI* ui) {
    ui->Enable(m_Clips.GetSelectedCount() > 0);
}

BOOL tlxTimeline::OnStepFrame(UINT id) {
    Action(id, id == ID_TIMELINE_PREV_FRAME ? "Timeline: PrevFrame" : "Timeline: NextFrame");
    StepFrame(id == ID_TIMELINE_PREV_FRAME ? -kFrameStep : kFrameStep);
    return TRUE;
}

void tlxTimeline::OnAddFromPlaylist() {
    Action(ID_TIMELINE_ADD_FROM_PLAYLIST, "Timeline: AddFromPlaylist");
    if (m_pHost)
        AddFromPlaylist(m_pHost->Playlist());
}

void tlxTimeline::OnUpdateAddFromPlaylist(CCmdUI* ui) {
    ui->Enable(m_pHost && m_pHost->Playlist().GetSelectedCount() > 0);
}

// ---- The project files ------------------------------------------------------------------------

// Both write the open's trace line; an opened project's clips are shown at once.
BOOL tlxTimeline::OnProjectFile(UINT id) {
    Action(ID_FILE_OPEN, "Timeline: FileOpen");
    if (SaveOrOpenItemFile(this, id == ID_FILE_OPEN, kProjectFilter, "TXEP", "txep") && id == ID_FILE_OPEN)
        m_Clips.NotifyAll();
    return TRUE;
}
