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
    if (nCode == int(CN_UPDATE_COMMAND_UI))
        return pExtra ? UpdateCommand(nID, static_cast<CCmdUI*>(pExtra)) : FALSE;
    if (nID == IDC_TIMELINE_DESTINATION) {
        if (nCode == EN_CHANGE)
            OnDestinationEdited();
        return FALSE;
    }
    if (nID == ID_TIMELINE_RENDER_DIALOG && nCode == CN_COMMAND) {
        DbgTrace(4, "ACTION %d", nID);
        AppLog.InfoText("Timeline: Render");
        // The extra argument starts with the render dialog's window.
        m_hRenderDialog = pExtra ? *static_cast<HWND*>(pExtra) : nullptr;
        RenderDialogWindow = m_hRenderDialog;
        return FALSE;
    }
    return nCode == CN_COMMAND ? ExecuteCommand(nID) : FALSE;
}

BOOL tlxTimeline::ExecuteCommand(UINT nID) {
    auto action = [&](UINT traced, const char* text) {
        DbgTrace(4, "ACTION %d", traced);
        if (text)
            AppLog.InfoText(text);
    };
    switch (nID) {
    case IDCANCEL:
    case IDC_RENDER_STOP:
        action(nID, nID == IDCANCEL ? "Timeline: Cancel" : "Timeline: RenderStop");
        m_Profile.Stop();
        Render(false);
        break;
    case IDC_RENDER_START:
        action(nID, "Timeline: RenderStart");
        Render(true);
        break;
    case ID_TIMELINE_PLAY:
        action(nID, "Timeline: Play");
        Preview();
        break;
    case ID_TIMELINE_RENDER: {
        action(nID, "Timeline: TimelineRender");
        dlgTimelineRender dialog;
        dialog.m_owner = this;
        dialog.m_status = "";
        dialog.DoModal();
        break;
    }
    case ID_OPEN_VIDEO: {
        action(nID, "Timeline: Open");
        CString filter;
        xFilePath chosen;
        if (chosen.ShowOpenDialog(LoadText(filter, IDS_VIDEO_FILES_FILTER)))
            OpenFile(chosen.GetPath());
        break;
    }
    case ID_TIMELINE_START_TIME:
    case ID_TIMELINE_STOP_TIME:
        action(ID_TIMELINE_START_TIME, "Timeline: Stop");
        if (m_pPlayer)
            (nID == ID_TIMELINE_START_TIME ? m_CurrentClip.InPoint() : m_CurrentClip.OutPoint()) =
                m_pPlayer->GetPosition();
        break;
    case ID_TIMELINE_ADD_CLIP:
        action(nID, "Timeline: Add");
        if (m_pHost)
            AddClip(m_pHost->CurrentFile());
        break;
    case IDC_PLAYER_POSITION:
    case IDC_TIMELINE_PROGRESS:
        action(nID, nullptr);
        break;
    case IDC_TIMELINE_FORMAT:
        action(nID, "Timeline: Format");
        break;
    case IDC_RENDER_COMPRESSION:
        action(nID, "Timeline: Encoding");
        m_Profile.EditOptions();
        TargetFollowsFormat();
        break;
    case IDC_TIMELINE_BROWSE:
        action(nID, "Timeline: Select");
        if (const char* chosen = BrowseForFileById(IDS_VIDEO_FILES_FILTER, false, nullptr)) {
            m_Target = chosen;
            TargetFollowsFormat();
        }
        break;
    case ID_TIMELINE_DELETE:
        action(nID, "Timeline: Delete");
        m_Clips.RemoveSelected(0);
        break;
    case ID_TIMELINE_LOSSLESS:
        action(nID, nullptr);
        LosslessSwitch = !LosslessSwitch;
        AppLog.Info("Mirtel switch %d", LosslessSwitch ? 1 : 0);
        break;
    case ID_TIMELINE_PREV_FRAME:
    case ID_TIMELINE_NEXT_FRAME:
        action(nID, nID == ID_TIMELINE_PREV_FRAME ? "Timeline: PrevFrame" : "Timeline: NextFrame");
        StepFrame(nID == ID_TIMELINE_PREV_FRAME ? -kFrameStep : kFrameStep);
        break;
    case ID_TIMELINE_ADD_FROM_PLAYLIST:
        action(nID, "Timeline: AddFromPlaylist");
        if (m_pHost)
            AddFromPlaylist(m_pHost->Playlist());
        break;
    case ID_FILE_OPEN:
    case ID_FILE_SAVE:
        action(ID_FILE_OPEN, "Timeline: FileOpen");
        // An opened project's clips are shown at once.
        if (SaveOrOpenItemFile(this, nID == ID_FILE_OPEN, kProjectFilter, "TXEP", "txep") && nID == ID_FILE_OPEN)
            m_Clips.NotifyAll();
        break;
    default:
        break;
    }
    return FALSE;
}

BOOL tlxTimeline::UpdateCommand(UINT nID, CCmdUI* ui) {
    const int playback = m_pHost ? m_pHost->PlaybackState() : 0;
    const bool cutterShown = m_pHost && m_pHost->CurrentModule() == 2;
    switch (nID) {
    case IDCANCEL:
    case IDC_RENDER_STOP:
        ui->Enable(m_bRendering);
        return TRUE;
    case IDC_RENDER_START:
        ui->Enable(!m_bRendering);
        return TRUE;
    case ID_TIMELINE_PLAY:
    case ID_TIMELINE_RENDER:
        ui->Enable(m_Clips.GetCount() > 0);
        return TRUE;
    // Marking and adding clips belong to the cutter's page; the player page shares its buttons.
    case ID_TIMELINE_START_TIME:
    case ID_TIMELINE_STOP_TIME:
        ui->Enable(cutterShown && playback == 2);
        return TRUE;
    case ID_TIMELINE_ADD_CLIP:
        ui->Enable(cutterShown && CanAddClip(playback));
        return TRUE;
    case IDC_PLAYER_POSITION: {
        // The marked stretch as the slider's selection, in thousandths of the medium.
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
        return TRUE;
    }
    case ID_TIMELINE_DELETE:
        ui->Enable(m_Clips.GetSelectedCount() > 0);
        return TRUE;
    case IDC_TIMELINE_FORMAT: {
        ui->Enable(TRUE);
        const CString text = m_Profile.GetDisplayText(0);
        if (!text.IsEmpty())
            ui->SetText(text);
        return TRUE;
    }
    case IDC_TIMELINE_DESTINATION: {
        ui->Enable(TRUE);
        HWND edit = GetDlgItem(GetRenderDialog(), IDC_TIMELINE_DESTINATION);
        if (!m_Target.IsEmpty() && (!edit || GetFocus() != edit))
            ui->SetText(UserPathFromSystem(m_Target.GetPath()).c_str());
        return TRUE;
    }
    case IDC_TIMELINE_PROGRESS: {
        const double progress = LosslessSwitch ? 0 : m_Profile.GetProgress() * 100;
        if (ui->m_pOther)
            ::SendMessage(ui->m_pOther->m_hWnd, PBM_SETPOS, static_cast<WPARAM>(progress), 0);
        return TRUE;
    }
    case IDC_TIMELINE_BROWSE:
    case IDC_RENDER_COMPRESSION:
        ui->Enable(TRUE);
        return TRUE;
    case ID_TIMELINE_LOSSLESS:
        ui->Enable(TRUE);
        ui->SetCheck(LosslessSwitch ? 1 : 0);
        return TRUE;
    case ID_TIMELINE_ADD_FROM_PLAYLIST:
        ui->Enable(m_pHost && m_pHost->Playlist().GetSelectedCount() > 0);
        return TRUE;
    case ID_OPEN_VIDEO:
    case ID_TIMELINE_PREV_FRAME:
    case ID_TIMELINE_NEXT_FRAME:
    case ID_FILE_OPEN:
    case ID_FILE_SAVE:
        ui->Enable(TRUE);
        return TRUE;
    default:
        return FALSE;
    }
}
