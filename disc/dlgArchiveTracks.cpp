#include "disc/dlgArchiveTracks.h"

#include "disc/ArchiveModule.h"
#include "resources/ArchiveDialogIds.h"

#include "platform/comctl/CommCtrl.h"

dlgArchiveTracks::dlgArchiveTracks(tlxArchiveModule& module)
    : dlgArchiveRouted(IDD_ARCHIVE_TRACKS, module), m_module(module) {
    InitCommonControls();
}

dlgArchiveTracks::~dlgArchiveTracks() {
    if (m_attached)
        m_module.m_tracks.Attach(&m_list, false);
}

BOOL dlgArchiveTracks::OnInitDialog() {
    m_list.SubclassDlgItem(IDC_TRACK_LIST, this);
    const UINT columns[5] = {4007, 4008, 4009, 4003, 4004};
    for (int i = 0; i < 5; ++i)
        m_list.AddColumn(columns[i], i == 4 ? 70 : 100, LVCFMT_LEFT, i);
    const DWORD extended = LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_SUBITEMIMAGES;
    m_list.SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
    m_list.UseSystemImageLists();
    m_list.FillWidth(); // no cut-off cells beside an empty part of the list
    m_attached = m_module.m_tracks.Attach(&m_list, true) != FALSE;
    return dlgArchiveRouted::OnInitDialog();
}

BOOL dlgArchiveTracks::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // Delete pressed in the list asks for the list's removal; here that is "Delete Tracks".
    if (nID == xDataList::kRemoveCommand)
        nID = IDC_DELETE_TRACKS;
    return dlgArchiveRouted::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

LRESULT dlgArchiveTracks::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The list stops showing the module's tracks before its window goes.
    if (message == WM_DESTROY && m_attached) {
        m_module.m_tracks.Attach(&m_list, false);
        m_attached = false;
    }
    return dlgArchiveRouted::WindowProc(message, wParam, lParam);
}

dlgUdfImage::dlgUdfImage(tlxArchiveModule& module) : dlgArchiveRouted(IDD_UDF_IMAGE, module) {}
