// The application's commands: the command chain, the file and player-window commands, the playlist,
// dropped files, playing a file and the player's notifications.
#include "app/tlxApp.h"

#include "app/AppLog.h"
#include "app/ArchiveServices.h"
#include "app/Composition.h"
#include "app/Selector.h"
#include "foundation/wnd/ShellHelpers.h"
#include "app/dlgAbout.h"
#include "disc/dlgArchiveStartMenu.h"
#include "app/dlgFloatVideo.h"
#include "app/tlxMainDlg.h"
#include "app/tlxOptions.h"
#include "convert/CDecoderSelectDlg.h"
#include "convert/iConvertModule.h"
#include "disc/ArchiveModule.h"
#include "disc/CNeroBurn.h"
#include "foundation/DebugTrace.h"
#include "foundation/Settings.h"
#include "foundation/wnd/FileDialogs.h"
#include "foundation/wnd/xMenu.h"
#include "platform/mfc/ComponentLog.h"
#include "resources/resource.h"
#include "skin/iSkinManager.h"

#include "platform/mfc/CStringArray.h"
#include "platform/win32/ShellPath.h"
#include "platform/win32/UserPaths.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

int g_playbackState = 3;

// Commands the cutter knows that also mean something on the other pages (open, delete, the slider,
// the frame steps, project files): the cutter acts on them only while its page is shown.
bool SharedPageCommand(UINT id) {
    static constexpr UINT kShared[] = {
        ID_OPEN_VIDEO,          ID_TIMELINE_DELETE, IDC_PLAYER_POSITION, ID_TIMELINE_PREV_FRAME,
        ID_TIMELINE_NEXT_FRAME, ID_FILE_OPEN,       ID_FILE_SAVE};
    return std::find(std::begin(kShared), std::end(kShared), id) != std::end(kShared);
}

bool IsExecution(int code) {
    return code >= 0 && code <= 0x8000;
}

CCmdUI* UpdateObject(int code, void* extra) {
    return code == -1 ? static_cast<CCmdUI*>(extra) : nullptr;
}

void Trace(UINT id) {
    DbgTrace(4, "ACTION %d", static_cast<int>(id));
}

HWND MainWindow() {
    CWnd* main = AfxGetMainWnd();
    return main ? main->m_hWnd : nullptr;
}

// Whether the main window stays above the other windows ("Always On Top").
bool IsTopmost() {
    HWND main = MainWindow();
    return main && (GetWindowLong(main, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

// The position of the playlist entry for `path`, or -1.
int PlaylistPosition(tlxPlaylist& playlist, const char* path) {
    for (int i = 0; i < playlist.GetCount(); ++i)
        if (auto* media = static_cast<tlxMedia*>(playlist.GetItem(i)); media && media->m_File == path)
            return i;
    return -1;
}

// The entry being played becomes the playlist's only selection, so that its highlight follows the
// playback; the views are refreshed.
void HighlightEntry(tlxPlaylist& playlist, int position) {
    if (playlist.GetCount() > 0)
        playlist.SelectRange(0, static_cast<UINT>(playlist.GetCount() - 1), false, 0);
    if (position >= 0 && position < playlist.GetCount())
        playlist.Select(position, true, 0);
    playlist.UpdateData(-1, 0);
    playlist.NotifyAll();
}

} // namespace

int tlxApp::PlaybackState(int state) {
    if (state >= 0)
        g_playbackState = state;
    return g_playbackState;
}

LRESULT tlxApp::SwitchModule(int module) {
    m_nCurrentModule = module;
    const UINT command = module >= 0 && module <= 2 ? ID_MODE_CONVERT + module : 0;
    HWND main = MainWindow();
    return main ? SendMessage(main, WM_COMMAND, command, 0) : 0;
}

BOOL tlxApp::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (nCode > 0x8000)
        return CWinApp::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    bool answered = false;
    if (m_pSkinManager)
        m_pSkinManager->OnCmdMsg(this, nID, nCode, pExtra, pHandlerInfo);
    // A command both the cutter and another page know (Delete, Open, the slider) reaches the cutter
    // only while its page is shown, so it never acts on a module the user does not see.
    if (m_pEditModule && (m_nCurrentModule == 2 || !SharedPageCommand(nID)))
        answered = m_pEditModule->GetCmdTarget()->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo) || answered;
    if (m_pPlayer)
        answered = m_pPlayer->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo) || answered;
    // The application's own commands (files, the player window, the playlist, its own ids) are the
    // rows of its message map, which the framework's routing also takes the exit command from.
    if (IsExecution(nCode))
        return CWinApp::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    answered = CWinApp::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo) || answered;
    if (CCmdUI* ui = UpdateObject(nCode, pExtra); ui && !answered && nID != 0)
        ui->Enable(TRUE);
    return TRUE;
}

// clang-format off
BEGIN_MESSAGE_MAP(tlxApp, CWinApp)
// Files and the player window.
ON_COMMAND(ID_OPEN_VIDEO, OnOpenVideo)
ON_UPDATE_COMMAND_UI(ID_OPEN_VIDEO, OnUpdateEnabled)
ON_COMMAND_EX(ID_FILE_TRACE_ONLY, OnTraceOnly)
ON_UPDATE_COMMAND_UI(ID_FILE_TRACE_ONLY, OnUpdateEnabled)
ON_COMMAND_EX(ID_TIMELINE_PREV_FRAME, OnTraceOnly)
ON_UPDATE_COMMAND_UI(ID_TIMELINE_PREV_FRAME, OnUpdateEnabled)
ON_COMMAND_EX(ID_TIMELINE_NEXT_FRAME, OnTraceOnly)
ON_UPDATE_COMMAND_UI(ID_TIMELINE_NEXT_FRAME, OnUpdateEnabled)
ON_COMMAND(ID_FULL_SCREEN, OnFullScreen)
ON_UPDATE_COMMAND_UI(ID_FULL_SCREEN, OnUpdateFullScreen)
ON_COMMAND(ID_FLOATING_VIDEO, OnFloatingVideo)
ON_UPDATE_COMMAND_UI(ID_FLOATING_VIDEO, OnUpdateFloatingVideo)
ON_COMMAND_RANGE(ID_TAB_CONVERT, ID_TAB_CUTTER, OnTab)
ON_UPDATE_COMMAND_UI_RANGE(ID_TAB_CONVERT, ID_TAB_CUTTER, OnUpdateTab)
// The playlist.
ON_COMMAND(ID_TIMELINE_DELETE, OnPlaylistDelete)
ON_UPDATE_COMMAND_UI(ID_TIMELINE_DELETE, OnUpdatePlaylistDelete)
ON_COMMAND(ID_PLAYLIST_CLEAR, OnPlaylistClear)
ON_UPDATE_COMMAND_UI(ID_PLAYLIST_CLEAR, OnUpdatePlaylistClear)
ON_COMMAND(ID_PLAYLIST_ADD_FILES, OnPlaylistAddFiles)
ON_UPDATE_COMMAND_UI(ID_PLAYLIST_ADD_FILES, OnUpdateEnabled)
ON_COMMAND_EX(ID_PLAYLIST_TRACE_ONLY, OnTraceOnly)
ON_UPDATE_COMMAND_UI(ID_PLAYLIST_TRACE_ONLY, OnUpdateEnabled)
ON_COMMAND_EX(ID_PLAYLIST_PLAY_NEXT, OnPlaylistPlay)
ON_COMMAND_EX(ID_PLAYLIST_PLAY_PREVIOUS, OnPlaylistPlay)
ON_UPDATE_COMMAND_UI(ID_PLAYLIST_PLAY_NEXT, OnUpdatePlaylistPlay)
ON_UPDATE_COMMAND_UI(ID_PLAYLIST_PLAY_PREVIOUS, OnUpdatePlaylistPlay)
ON_COMMAND_EX(ID_PLAYLIST_MOVE_NEXT, OnPlaylistMove)
ON_COMMAND_EX(ID_PLAYLIST_MOVE_PREVIOUS, OnPlaylistMove)
ON_UPDATE_COMMAND_UI(ID_PLAYLIST_MOVE_NEXT, OnUpdatePlaylistMove)
ON_UPDATE_COMMAND_UI(ID_PLAYLIST_MOVE_PREVIOUS, OnUpdatePlaylistMove)
ON_COMMAND(ID_PLAYLIST_CONVERT, OnPlaylistConvert)
ON_UPDATE_COMMAND_UI(ID_PLAYLIST_CONVERT, OnUpdatePlaylistConvert)
// What the page shown does: open, delete, open DVD, the conversion's start; the title menu.
ON_COMMAND_EX(ID_MEDIA_FILE, OnPageCommand)
ON_COMMAND_EX(ID_EDIT_DELETE, OnPageCommand)
ON_COMMAND_EX(ID_OPEN_DVD, OnPageCommand)
ON_COMMAND_EX(ID_CONVERT_START, OnPageCommand)
ON_UPDATE_COMMAND_UI(ID_MEDIA_FILE, OnUpdatePageCommand)
ON_UPDATE_COMMAND_UI(ID_EDIT_DELETE, OnUpdatePageCommand)
ON_UPDATE_COMMAND_UI(ID_OPEN_DVD, OnUpdatePageCommand)
ON_UPDATE_COMMAND_UI(ID_CONVERT_START, OnUpdatePageCommand)
ON_COMMAND(ID_TITLE_MENU, OnTitleMenu)
ON_UPDATE_COMMAND_UI(ID_TITLE_MENU, OnUpdateTitleMenu)
// The pages.
ON_COMMAND(ID_MODE_CONVERT, OnModeConvert)
ON_COMMAND_RANGE(ID_MODE_PLAYER, ID_MODE_CUTTER, OnModeOther)
ON_UPDATE_COMMAND_UI_RANGE(ID_MODE_CONVERT, ID_MODE_CUTTER, OnUpdateMode)
ON_COMMAND(ID_CURRENT_FILE_NAME, OnCurrentFileName)
ON_UPDATE_COMMAND_UI(ID_CURRENT_FILE_NAME, OnUpdateCurrentFileName)
// The options, the window, settings files, the log and the encoding priority.
ON_COMMAND(ID_FOLDERS, OnFolders)
ON_UPDATE_COMMAND_UI(ID_FOLDERS, OnUpdateEnabled)
ON_COMMAND(ID_ALWAYS_ON_TOP, OnAlwaysOnTop)
ON_UPDATE_COMMAND_UI(ID_ALWAYS_ON_TOP, OnUpdateAlwaysOnTop)
ON_COMMAND_EX(ID_LOAD_SETTINGS, OnSettingsFile)
ON_COMMAND_EX(ID_SAVE_SETTINGS, OnSettingsFile)
ON_UPDATE_COMMAND_UI(ID_LOAD_SETTINGS, OnUpdateEnabled)
ON_UPDATE_COMMAND_UI(ID_SAVE_SETTINGS, OnUpdateEnabled)
ON_COMMAND(ID_SAVE_LOG, OnSaveLog)
ON_UPDATE_COMMAND_UI(ID_SAVE_LOG, OnUpdateEnabled)
ON_COMMAND(ID_CLEAR_LOG, OnClearLog)
ON_UPDATE_COMMAND_UI(ID_CLEAR_LOG, OnUpdateEnabled)
ON_COMMAND(ID_FORMATS, OnFormats)
ON_UPDATE_COMMAND_UI(ID_FORMATS, OnUpdateEnabled)
ON_COMMAND(ID_ENCODING_PRIORITY, OnEncodingPriority)
ON_UPDATE_COMMAND_UI(ID_ENCODING_PRIORITY, OnUpdateEnabled)
// The archive, its start menu, disc images and burning.
ON_COMMAND(ID_EDIT_START_MENU, OnEditStartMenu)
ON_UPDATE_COMMAND_UI(ID_EDIT_START_MENU, OnUpdateEnabled)
ON_COMMAND(ID_BURN_IMAGE, OnBurnImage)
ON_UPDATE_COMMAND_UI(ID_BURN_IMAGE, OnUpdateEnabled)
ON_COMMAND(ID_ARCHIVE_WIZARD, OnArchiveWizard)
ON_UPDATE_COMMAND_UI(ID_ARCHIVE_WIZARD, OnUpdateEnabled)
ON_COMMAND(ID_UDF_IMAGE, OnUdfImage)
ON_UPDATE_COMMAND_UI(ID_UDF_IMAGE, OnUpdateEnabled)
// The web site, help, the helpdesk, the update, the decoders and the about box.
ON_COMMAND(ID_HOMEPAGE, OnHomepage)
ON_UPDATE_COMMAND_UI(ID_HOMEPAGE, OnUpdateEnabled)
ON_COMMAND(ID_HELPDESK, OnHelpdesk)
ON_UPDATE_COMMAND_UI(ID_HELPDESK, OnUpdateEnabled)
ON_COMMAND(ID_CODECS, OnCodecs)
ON_UPDATE_COMMAND_UI(ID_CODECS, OnUpdateEnabled)
ON_COMMAND(ID_ONLINE_UPDATE, OnOnlineUpdate)
ON_UPDATE_COMMAND_UI(ID_ONLINE_UPDATE, OnUpdateEnabled)
ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
ON_UPDATE_COMMAND_UI(ID_APP_ABOUT, OnUpdateEnabled)
ON_COMMAND(ID_HELP_INDEX, OnHelpIndex)
ON_UPDATE_COMMAND_UI(ID_HELP_INDEX, OnUpdateEnabled)
END_MESSAGE_MAP()
// clang-format on

void tlxApp::OnUpdateEnabled(CCmdUI* ui) {
    ui->Enable(TRUE);
}

BOOL tlxApp::OnTraceOnly(UINT id) {
    Trace(id);
    return TRUE;
}

// ---- Files and the player window --------------------------------------------------------------

void tlxApp::OnOpenVideo() {
    Trace(ID_OPEN_VIDEO);
    if (const char* file = BrowseForFileById(IDS_VIDEO_FILES_FILTER, true, nullptr)) {
        const CString path = file;
        SwitchModule(1);
        PlayFile(path);
    }
}

void tlxApp::OnFullScreen() {
    Trace(ID_FULL_SCREEN);
    if (m_pPlayer)
        m_pPlayer->ToggleFullScreen();
}

void tlxApp::OnUpdateFullScreen(CCmdUI* ui) {
    ui->Enable(m_pPlayer && m_pPlayer->GetStatus(0));
    ui->SetCheck(m_pPlayer && m_pPlayer->GetStatus(1) ? 1 : 0);
}

void tlxApp::OnFloatingVideo() {
    if (!m_pPlayer || !m_pPlayer->GetStatus(0))
        return;
    Trace(ID_FLOATING_VIDEO);
    CWnd* main = AfxGetMainWnd();
    if (main)
        main->ShowWindow(SW_HIDE);
    dlgFloatVideo floating(m_pPlayer, main);
    floating.DoModal();
    if (main)
        main->ShowWindow(SW_SHOW);
    if (iMainDlg* dialog = GetMainDlg())
        dialog->ShowModule(m_nCurrentModule);
}

void tlxApp::OnUpdateFloatingVideo(CCmdUI* ui) {
    ui->Enable(m_pPlayer && m_pPlayer->GetStatus(0));
}

// The module buttons (the tab strip's and the panel's).
void tlxApp::OnTab(UINT id) {
    Trace(id);
    if (HWND main = MainWindow())
        SendMessage(main, WM_COMMAND, ID_MODE_CONVERT + (id - ID_TAB_CONVERT), 0);
}

// The button of the page shown stays lit.
void tlxApp::OnUpdateTab(CCmdUI* ui) {
    ui->Enable(TRUE);
    ui->SetCheck(m_nCurrentModule == static_cast<int>(ui->m_nID - ID_TAB_CONVERT) ? 1 : 0);
}

// ---- The playlist -----------------------------------------------------------------------------

// The playlist's Delete; on the other pages the same id belongs to their own lists.
void tlxApp::OnPlaylistDelete() {
    if (m_nCurrentModule != 1)
        return;
    Trace(ID_TIMELINE_DELETE);
    m_Playlist.RemoveSelected(0);
}

void tlxApp::OnUpdatePlaylistDelete(CCmdUI* ui) {
    if (m_nCurrentModule != 1)
        ui->ContinueRouting();
    else
        ui->Enable(m_Playlist.GetSelectedCount() > 0);
}

void tlxApp::OnPlaylistClear() {
    Trace(ID_PLAYLIST_CLEAR);
    m_Playlist.RemoveAll();
}

void tlxApp::OnUpdatePlaylistClear(CCmdUI* ui) {
    ui->Enable(m_Playlist.GetCount() > 0);
}

void tlxApp::OnPlaylistAddFiles() {
    Trace(ID_PLAYLIST_ADD_FILES);
    std::vector<CString> chosen; // in the dialog's order, which the playlist keeps
    if (BrowseForFiles(IDS_VIDEO_FILES_FILTER, chosen, nullptr)) {
        xArray<xFilePath, LPCSTR> files;
        for (const CString& path : chosen)
            files.Add(path);
        AddToPlaylist(files);
    }
    SwitchModule(m_nCurrentModule == 2 ? 2 : 1);
}

BOOL tlxApp::OnPlaylistPlay(UINT id) {
    Trace(id);
    PlayNeighbour(id == ID_PLAYLIST_PLAY_NEXT ? 1 : -1);
    return TRUE;
}

void tlxApp::OnUpdatePlaylistPlay(CCmdUI* ui) {
    ui->Enable(m_Playlist.GetCount() > 1);
}

BOOL tlxApp::OnPlaylistMove(UINT id) {
    Trace(id);
    if (id == ID_PLAYLIST_MOVE_NEXT)
        m_Playlist.Next();
    else
        m_Playlist.Prev();
    // The entry moved to is the one the list shows selected.
    HighlightEntry(m_Playlist, m_Playlist.GetPos());
    return TRUE;
}

// Moving the list's position needs an entry on that side.
void tlxApp::OnUpdatePlaylistMove(CCmdUI* ui) {
    ui->Enable(ui->m_nID == ID_PLAYLIST_MOVE_NEXT ? m_Playlist.GetPos() < m_Playlist.GetCount() - 1
                                                  : m_Playlist.GetPos() > 0);
}

// The player's selection sent to the conversion.
void tlxApp::OnPlaylistConvert() {
    Trace(ID_PLAYLIST_CONVERT);
    CStringArray paths;
    for (int i = 0; i < m_Playlist.GetCount(); ++i)
        if (m_Playlist.IsSelected(i))
            paths.Add(CString(static_cast<tlxMedia*>(m_Playlist.GetItem(i))->m_File.GetPath()));
    if (m_pConvertModule)
        m_pConvertModule->AddFiles(&paths, true);
    SwitchModule(0);
}

void tlxApp::OnUpdatePlaylistConvert(CCmdUI* ui) {
    ui->Enable(m_Playlist.GetSelectedCount() > 0);
}

// ---- What the page shown does -----------------------------------------------------------------

namespace {
// A command whose meaning depends on the page shown, and what it becomes on each page (0: nothing).
struct PagedCommand {
    UINT id, convert, player, cutter;
};
constexpr PagedCommand kPagedCommands[] = {
    {ID_MEDIA_FILE, ID_OPEN_VIDEO, ID_PLAYLIST_ADD_FILES, ID_OPEN_VIDEO},
    {ID_EDIT_DELETE, ID_TIMELINE_DELETE, ID_TIMELINE_DELETE, ID_TIMELINE_DELETE},
    {ID_OPEN_DVD, ID_CONVERT_ADD_DVD, ID_CONVERT_ADD_DVD, ID_CONVERT_ADD_DVD},
    // F5: the shown page's own start, the conversion's or the cutter's render.
    {ID_CONVERT_START, ID_CONVERT_START, 0, ID_TIMELINE_RENDER},
};
} // namespace

// The command passed on to the module whose page is shown; its answer.
BOOL tlxApp::PassToPage(UINT id, int code, CCmdUI* ui) {
    for (const PagedCommand& paged : kPagedCommands) {
        if (paged.id != id)
            continue;
        if (m_nCurrentModule == 0 && m_pConvertModule)
            return m_pConvertModule->GetCmdTarget()->OnCmdMsg(paged.convert, code, ui, nullptr);
        if (m_nCurrentModule == 1)
            return CWinApp::OnCmdMsg(paged.player, code, ui, nullptr);
        if (m_nCurrentModule == 2 && m_pEditModule)
            return m_pEditModule->GetCmdTarget()->OnCmdMsg(paged.cutter, code, ui, nullptr);
    }
    return FALSE;
}

BOOL tlxApp::OnPageCommand(UINT id) {
    Trace(id);
    PassToPage(id, CN_COMMAND, nullptr);
    return TRUE;
}

// A page that cannot do it shows the item grey rather than one that does nothing; answered either way.
void tlxApp::OnUpdatePageCommand(CCmdUI* ui) {
    if (!PassToPage(ui->m_nID, int(CN_UPDATE_COMMAND_UI), ui))
        ui->Enable(FALSE);
    ui->m_bContinueRouting = FALSE; // whatever the page's own handler asked of the shared object
}

void tlxApp::OnTitleMenu() {
    Trace(ID_TITLE_MENU);
    if (m_pConvertModule)
        m_pConvertModule->GetCmdTarget()->OnCmdMsg(ID_TITLE_MENU, CN_COMMAND, nullptr, nullptr);
}

// Answered when the conversion answers.
void tlxApp::OnUpdateTitleMenu(CCmdUI* ui) {
    const BOOL answered = m_pConvertModule && m_pConvertModule->GetCmdTarget()->OnCmdMsg(
                                                  ID_TITLE_MENU, int(CN_UPDATE_COMMAND_UI), ui, nullptr);
    ui->m_bContinueRouting = !answered;
}

// ---- The pages ----------------------------------------------------------------------------------

void tlxApp::OnModeConvert() {
    Trace(ID_MODE_CONVERT);
    if (m_pPlayer)
        m_pPlayer->Close();
    m_nCurrentModule = 0;
}

void tlxApp::OnModeOther(UINT id) {
    Trace(id);
    m_nCurrentModule = static_cast<int>(id - ID_MODE_CONVERT);
}

void tlxApp::OnUpdateMode(CCmdUI* ui) {
    ui->Enable(TRUE);
    ui->SetCheck(m_nCurrentModule == static_cast<int>(ui->m_nID - ID_MODE_CONVERT) ? 1 : 0);
}

void tlxApp::OnCurrentFileName() {
    Trace(ID_CURRENT_FILE_NAME);
}

void tlxApp::OnUpdateCurrentFileName(CCmdUI* ui) {
    ui->Enable(TRUE);
    ui->SetText(m_CurrentFile.IsEmpty() ? "" : PathFindFileName(m_CurrentFile.GetPath()));
}

// ---- The options, the window, settings files, the log and the encoding priority ------------------

void tlxApp::OnFolders() {
    Trace(ID_FOLDERS);
    GetOptions().EditOptions();
}

// "Always On Top": the main window stays above the other windows.
void tlxApp::OnAlwaysOnTop() {
    Trace(ID_ALWAYS_ON_TOP);
    if (HWND main = MainWindow()) {
        SetWindowPos(main, IsTopmost() ? HWND_NOTOPMOST : HWND_TOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // Kept for the next start, which applies it to the new main window.
        WriteSettingString(ProductKey, kAlwaysOnTopSetting, IsTopmost() ? "1" : "0");
    }
}

void tlxApp::OnUpdateAlwaysOnTop(CCmdUI* ui) {
    ui->Enable(TRUE);
    ui->SetCheck(IsTopmost() ? 1 : 0);
}

// Load or save the settings of the page shown: the playlist's file, or the module's project file.
BOOL tlxApp::OnSettingsFile(UINT id) {
    Trace(id);
    const bool open = id == ID_LOAD_SETTINGS;
    if (m_nCurrentModule == 1) {
        if (SaveOrOpenItemFile(&m_Playlist, open, "Reel Mark Playlists (*.txpl)|*.txpl||", "TXPL", "txpl") && open)
            m_Playlist.NotifyAll();
    } else {
        CCmdTarget* target = m_nCurrentModule == 0 ? (m_pConvertModule ? m_pConvertModule->GetCmdTarget() : nullptr)
                                                   : (m_pEditModule ? m_pEditModule->GetCmdTarget() : nullptr);
        if (target)
            target->OnCmdMsg(open ? ID_FILE_OPEN : ID_FILE_SAVE, CN_COMMAND, nullptr, nullptr);
    }
    return TRUE;
}

void tlxApp::OnSaveLog() {
    Trace(ID_SAVE_LOG);
    SaveAs();
}

void tlxApp::OnClearLog() {
    Trace(ID_CLEAR_LOG);
    RemoveAll();
}

void tlxApp::OnFormats() {
    Trace(ID_FORMATS);
    if (m_pConvertModule)
        m_pConvertModule->EditOptions();
}

void tlxApp::OnEncodingPriority() {
    Trace(ID_ENCODING_PRIORITY);
    ChoosePriority();
}

// ---- The archive, its start menu, disc images and burning ----------------------------------------

void tlxApp::OnEditStartMenu() {
    Trace(ID_EDIT_START_MENU);
    if (auto* menu = m_archive ? dynamic_cast<tlxArchiveMenu*>(m_archive->m_menu) : nullptr) {
        dlgArchiveStartMenu editor(*menu, ProgramTitlePick());
        editor.DoModal();
    }
}

void tlxApp::OnBurnImage() {
    Trace(ID_BURN_IMAGE);
    CNeroBurn burner(maker::LoadNeroEngine, AfxGetMainWnd());
    burner.SetInitialFolder(CString(GetOptions().m_ItemDir.GetPath()));
    burner.SetBurner(GetOptions().m_Burner);
    burner.DoModal();
    // The burner chosen here is the one a conversion's burn uses next.
    if (!burner.Burner().IsEmpty())
        GetOptions().m_Burner = burner.Burner();
    if (burner.m_hWnd)
        burner.DestroyWindow();
}

void tlxApp::OnArchiveWizard() {
    Trace(ID_ARCHIVE_WIZARD);
    DoArchive(nullptr);
}

void tlxApp::OnUdfImage() {
    Trace(ID_UDF_IMAGE);
    DoUdfImage(0);
}

// ---- The web site, help, the helpdesk, the update, the decoders and the about box ----------------

// The program has no web site: its home is the help's first page.
void tlxApp::OnHomepage() {
    Trace(ID_HOMEPAGE);
    const CString page = HelpPage("index.html");
    Info("Starting Homepage: %s", UserPathFromSystem(static_cast<const char*>(page)).c_str());
    ShellOpen(page, nullptr, nullptr, "Error starting homepage: %d");
}

void tlxApp::OnHelpdesk() {
    Trace(ID_HELPDESK);
    if (m_branding & kFirstBrandingMarker) {
        char common[MAX_PATH] = "";
        SHGetFolderPath(nullptr, CSIDL_PROGRAM_FILES_COMMON, nullptr, 0, common);
        const CString program = CString(common) + "\\Ombrix\\Helpdesk\\helpdesk";
        Info("Starting Helpdesk: %s %s %s", UserPathFromSystem(static_cast<const char*>(program)).c_str(),
             "/product Talvix", UserPathFromSystem(static_cast<const char*>(m_programFolder)).c_str());
        ShellOpen(program, "/product Talvix", m_programFolder, "Error starting helpdesk: %d");
    } else {
        Error("There is currently no helpdesk available.");
        Info("Error starting helpdesk: %d", 0);
    }
}

void tlxApp::OnCodecs() {
    Trace(ID_CODECS);
    CDecoderSelectDlg dialog(AfxGetMainWnd());
    dialog.EnumFilters();
    dialog.SelectFilter("Quorvane");
    Info("Default MPEG2 Video Decoder: %s", dialog.GetSelectedFilter().c_str());
    if (dialog.DoModal() == IDOK)
        Info("Selected MPEG2 Video Decoder: %s", dialog.GetSelectedFilter().c_str());
}

void tlxApp::OnOnlineUpdate() {
    Trace(ID_ONLINE_UPDATE);
    if (m_branding & kFirstBrandingMarker) {
        // How the program is brought up to date is told by the help's page on updating.
        const CString page = HelpPage("update.html");
        Info("Starting Update: %s %s", UserPathFromSystem(static_cast<const char*>(page)).c_str(), "");
        ShellOpen(page, nullptr, nullptr, "Error starting update: %d");
    } else {
        Error("There is currently no online update available.");
    }
}

void tlxApp::OnAppAbout() {
    Trace(ID_APP_ABOUT);
    char windows[256] = "", program[200] = "", filter[200] = "", library[200] = "", engine[200] = "", burn[200] = "";
    GatherVersionTexts(windows, program, filter, library, engine, burn, nullptr);
    dlgAbout about(AboutVersions{windows, program, filter, library, engine, burn}, AfxGetMainWnd());
    about.DoModal();
}

void tlxApp::OnHelpIndex() {
    Trace(ID_HELP_INDEX);
    RunHelp();
}

void tlxApp::ChoosePriority() {
    Selector dialog(AfxGetMainWnd());
    CString texts[3];
    for (int i = 0; i < 3; ++i) {
        texts[i].LoadString(IDS_PRIORITY_HIGH + i);
        dialog.AddText(texts[i]);
    }
    dialog.m_selected = m_nPriority;
    if (dialog.DoModal() == IDOK && dialog.m_selected >= 0 && dialog.m_selected <= 2) {
        m_nPriority = dialog.m_selected;
        Info("Selected Priority Value: %d (%s)", m_nPriority, static_cast<const char*>(texts[m_nPriority]));
    }
    static const DWORD kClasses[3] = {HIGH_PRIORITY_CLASS, NORMAL_PRIORITY_CLASS, IDLE_PRIORITY_CLASS};
    SetPriorityClass(GetCurrentProcess(), kClasses[m_nPriority]);
}

void tlxApp::ShellOpen(const char* file, const char* parameters, const char* folder, const char* failure) {
    const auto result =
        reinterpret_cast<INT_PTR>(ShellExecute(MainWindow(), "open", file, parameters, folder, SW_SHOWNORMAL));
    if (result > 32)
        return;
    Info(failure, static_cast<int>(result));
    // The user clicked for a page, a document or a program: a line in the log alone would leave the
    // click unanswered. A file is named as the user knows it.
    const bool page = std::strstr(file, "://") != nullptr;
    const bool document = !page && !parameters && PathMatchSpec(file, "*.html");
    CString format, text, title;
    format.LoadString(page ? IDS_NO_BROWSER : document ? IDS_CANNOT_OPEN_DOCUMENT : IDS_CANNOT_START_PROGRAM);
    text.Format(format, page ? file : UserPathFromSystem(file).c_str(), static_cast<int>(result));
    title.LoadString(IDS_SHORT_NAME);
    MessageBox(MainWindow(), text, title, MB_OK | MB_ICONINFORMATION);
}

CString tlxApp::HelpPage(const char* page) const {
    // The language the program runs in was chosen once at start-up.
    CString path(m_programFolder);
    if (!path.IsEmpty() && path[path.GetLength() - 1] != '\\')
        path += '\\';
    return path + "help\\" + (m_languageNumber == 9 ? "en" : "de") + "\\" + page;
}

void tlxApp::RunHelp() {
    InfoText("Starting Help");
    ShellOpen(HelpPage("index.html"), nullptr, nullptr, "Error starting help: %d");
}

void tlxApp::PlayNeighbour(int step) {
    if (step > 0)
        m_Playlist.Next();
    else
        m_Playlist.Prev();
    const int k = PlaylistPosition(m_Playlist, m_CurrentFile.GetPath());
    const int target = k + step;
    if (k >= 0 && target >= 0 && target < m_Playlist.GetCount()) {
        PlayFile(CString(static_cast<tlxMedia*>(m_Playlist.GetItem(target))->m_File.GetPath()));
        HighlightEntry(m_Playlist, target);
        return;
    }
    m_Playlist.UpdateData(-1, 0);
    m_Playlist.NotifyAll();
}

void tlxApp::AddToPlaylist(const xArray<xFilePath, LPCSTR>& files) {
    for (int i = 0; i < files.GetSize(); ++i) {
        const CString path = files[i].GetPath();
        m_Playlist[path].SetFile(path);
    }
}

void tlxApp::OnDrop(HWND window, xArray<xFilePath, LPCSTR>& files) {
    switch (GetDlgCtrlID(window)) {
    case IDC_CONVERT_LIST: {
        CStringArray paths;
        for (int i = 0; i < files.GetSize(); ++i)
            paths.Add(CString(files[i].GetPath()));
        if (m_pConvertModule)
            m_pConvertModule->AddFiles(&paths, false);
        break;
    }
    case IDC_PLAYLIST:
        AddToPlaylist(files);
        break;
    default:
        break;
    }
}

bool tlxApp::PlayFile(LPCSTR path) {
    if (PlaybackState(-1) == 2 && m_pPlayer)
        m_pPlayer->Stop();
    if (path)
        m_CurrentFile = path;
    Info(static_cast<LPCSTR>(ResourceFormat(IDS_PLAYING, "Playing %s")),
         UserPathFromSystem(m_CurrentFile.GetPath()).c_str());
    bool opened = m_pPlayer && m_pPlayer->OpenFile(m_CurrentFile.GetPath(), true, nullptr);
    // A file that did not open has been reported; nothing plays, so nothing goes on from it.
    PlaybackState(opened ? 2 : 0);
    return opened;
}

void tlxApp::OnPlayerNotify(int code) {
    if (code == iMediaPlayer::NotifyEnded) {
        // Only the player module plays through its playlist; a medium the cutter or a preview
        // played to its end stays where it is.
        if (m_nCurrentModule == 1) {
            const int k = PlaylistPosition(m_Playlist, m_CurrentFile.GetPath());
            if (k < m_Playlist.GetCount() - 1) {
                PlayFile(CString(static_cast<tlxMedia*>(m_Playlist.GetItem(k + 1))->m_File.GetPath()));
                HighlightEntry(m_Playlist, k + 1);
            }
        }
        if (CWnd* main = AfxGetMainWnd())
            main->UpdateDialogControls(main, FALSE);
    } else if (code == iMediaPlayer::NotifyContextMenu) {
        xMenu menu;
        menu.AppendCommands(435, 430, 32813, 0, ID_PLAYLIST_PLAY_PREVIOUS, ID_PLAYLIST_PLAY_NEXT, 0, ID_FULL_SCREEN,
                            1084, xMenu::kEndOfCommands);
        menu.Track(TPM_LEFTALIGN | TPM_RIGHTBUTTON, MainWindow());
    }
}
