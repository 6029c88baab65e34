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

#include <cstring>

namespace {

int g_playbackState = 3;

// Commands the cutter knows that also mean something on the other pages (open, delete, the slider,
// the frame steps, project files): the cutter acts on them only while its page is shown.
bool SharedPageCommand(UINT id) {
    switch (id) {
    case ID_OPEN_VIDEO:
    case ID_TIMELINE_DELETE:
    case IDC_PLAYER_POSITION:
    case ID_TIMELINE_PREV_FRAME:
    case ID_TIMELINE_NEXT_FRAME:
    case ID_FILE_OPEN:
    case ID_FILE_SAVE:
        return true;
    default:
        return false;
    }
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
    CCmdUI* ui = UpdateObject(nCode, pExtra);
    bool answered = false;
    if (m_pSkinManager)
        m_pSkinManager->OnCmdMsg(this, nID, nCode, pExtra, pHandlerInfo);
    // A command both the cutter and another page know (Delete, Open, the slider) reaches the cutter
    // only while its page is shown, so it never acts on a module the user does not see.
    if (m_pEditModule && (m_nCurrentModule == 2 || !SharedPageCommand(nID)))
        answered = m_pEditModule->GetCmdTarget()->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo) || answered;
    if (m_pPlayer)
        answered = m_pPlayer->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo) || answered;
    if (OnFileCommand(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (OnPlaylistCommand(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    OwnCommand(nID, nCode, ui, pHandlerInfo, answered);
    if (IsExecution(nCode))
        return CWinApp::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    if (ui && !answered && nCode == -1 && nID != 0)
        ui->Enable(TRUE);
    return TRUE;
}

namespace {
constexpr UINT kConvertAll = 2258; // the conversion page's Convert (Cancel while a batch runs); F5
} // namespace

// Open, delete, open DVD and the title menu: what they mean depends on the page shown.
bool tlxApp::PageCommand(UINT id, int code, CCmdUI* ui, AFX_CMDHANDLERINFO* info, bool& answered) {
    const bool execute = IsExecution(code);
    // A command passed to the module whose page is shown.
    auto passOn = [&](UINT convertId, UINT playerId, UINT cutterId) {
        BOOL result = FALSE;
        if (m_nCurrentModule == 0 && m_pConvertModule)
            result = m_pConvertModule->GetCmdTarget()->OnCmdMsg(convertId, code, ui, info);
        else if (m_nCurrentModule == 1)
            result = OnPlaylistCommand(playerId, code, ui, info) || OnFileCommand(playerId, code, ui, info);
        else if (m_nCurrentModule == 2 && m_pEditModule)
            result = m_pEditModule->GetCmdTarget()->OnCmdMsg(cutterId, code, ui, info);
        if (ui) {
            // A page that cannot do it shows the item grey rather than one that does nothing.
            if (!result)
                ui->Enable(FALSE);
            answered = true;
        }
    };
    switch (id) {
    case ID_MEDIA_FILE:
        if (execute)
            Trace(id);
        passOn(ID_OPEN_VIDEO, ID_PLAYLIST_ADD_FILES, ID_OPEN_VIDEO);
        return true;
    case ID_EDIT_DELETE:
        if (execute)
            Trace(id);
        passOn(1081, 1081, 1081);
        return true;
    case ID_OPEN_DVD:
        if (execute)
            Trace(id);
        passOn(ID_CONVERT_ADD_DVD, ID_CONVERT_ADD_DVD, ID_CONVERT_ADD_DVD);
        return true;
    case kConvertAll: // F5: the shown page's own start, the conversion's or the cutter's render
        if (execute)
            Trace(id);
        passOn(kConvertAll, 0, ID_TIMELINE_RENDER);
        return true;
    case ID_TITLE_MENU:
        if (execute)
            Trace(id);
        if (m_pConvertModule && m_pConvertModule->GetCmdTarget()->OnCmdMsg(id, code, ui, info) && ui)
            answered = true;
        return true;
    default:
        return false;
    }
}

// The state of the commands the application answers itself.
bool tlxApp::UpdateOwnCommand(UINT id, CCmdUI* ui, bool& answered) {
    auto enable = [&](bool on = true) {
        if (ui) {
            ui->Enable(on);
            answered = true;
        }
    };
    switch (id) {
    case ID_PLAYLIST_CONVERT:
        enable(m_Playlist.GetSelectedCount() > 0);
        return true;
    case ID_MODE_CONVERT:
    case ID_MODE_PLAYER:
    case ID_MODE_CUTTER:
        enable();
        if (ui)
            ui->SetCheck(m_nCurrentModule == static_cast<int>(id - ID_MODE_CONVERT) ? 1 : 0);
        return true;
    case ID_ALWAYS_ON_TOP:
        enable();
        if (ui)
            ui->SetCheck(IsTopmost() ? 1 : 0);
        return true;
    case ID_CURRENT_FILE_NAME:
        enable();
        if (ui)
            ui->SetText(m_CurrentFile.IsEmpty() ? "" : PathFindFileName(m_CurrentFile.GetPath()));
        return true;
    case ID_FOLDERS:
    case ID_LOAD_SETTINGS:
    case ID_SAVE_SETTINGS:
    case ID_EDIT_START_MENU:
    case ID_SAVE_LOG:
    case ID_CLEAR_LOG:
    case ID_FORMATS:
    case ID_BURN_IMAGE:
    case ID_HOMEPAGE:
    case ID_HELPDESK:
    case ID_CODECS:
    case ID_ONLINE_UPDATE:
    case ID_ENCODING_PRIORITY:
    case ID_UDF_IMAGE:
    case ID_ARCHIVE_WIZARD:
    case ID_APP_ABOUT:
    case ID_HELP_INDEX:
        enable();
        return true;
    default:
        return false;
    }
}

// The options, the window, settings files, the log and the encoding priority.
bool tlxApp::RunSettingsCommand(UINT id, int code, CCmdUI* ui, AFX_CMDHANDLERINFO* info) {
    switch (id) {
    case ID_FOLDERS:
        Trace(id);
        GetOptions().EditOptions();
        return true;
    case ID_ALWAYS_ON_TOP:
        Trace(id);
        if (HWND main = MainWindow()) {
            SetWindowPos(main, IsTopmost() ? HWND_NOTOPMOST : HWND_TOPMOST, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            // Kept for the next start, which applies it to the new main window.
            WriteSettingString(ProductKey, kAlwaysOnTopSetting, IsTopmost() ? "1" : "0");
        }
        return true;
    case ID_LOAD_SETTINGS:
    case ID_SAVE_SETTINGS: {
        Trace(id);
        const bool open = id == ID_LOAD_SETTINGS;
        if (m_nCurrentModule == 1) {
            if (SaveOrOpenItemFile(&m_Playlist, open, "Reel Mark Playlists (*.txpl)|*.txpl||", "TXPL", "txpl") && open)
                m_Playlist.NotifyAll();
        } else {
            CCmdTarget* target = m_nCurrentModule == 0 ? (m_pConvertModule ? m_pConvertModule->GetCmdTarget() : nullptr)
                                                       : (m_pEditModule ? m_pEditModule->GetCmdTarget() : nullptr);
            if (target)
                target->OnCmdMsg(open ? ID_FILE_OPEN : ID_FILE_SAVE, code, ui, info);
        }
        return true;
    }
    case ID_SAVE_LOG:
        Trace(id);
        SaveAs();
        return true;
    case ID_CLEAR_LOG:
        Trace(id);
        RemoveAll();
        return true;
    case ID_FORMATS:
        Trace(id);
        if (m_pConvertModule)
            m_pConvertModule->EditOptions();
        return true;
    case ID_ENCODING_PRIORITY:
        Trace(id);
        ChoosePriority();
        return true;
    default:
        return false;
    }
}

// Switching pages, and the player's selection sent to the conversion.
bool tlxApp::RunPageCommand(UINT id) {
    switch (id) {
    case ID_CURRENT_FILE_NAME:
        Trace(id);
        return true;
    case ID_PLAYLIST_CONVERT: {
        Trace(id);
        CStringArray paths;
        for (int i = 0; i < m_Playlist.GetCount(); ++i)
            if (m_Playlist.IsSelected(i))
                paths.Add(CString(static_cast<tlxMedia*>(m_Playlist.GetItem(i))->m_File.GetPath()));
        if (m_pConvertModule)
            m_pConvertModule->AddFiles(&paths, true);
        SwitchModule(0);
        return true;
    }
    case ID_MODE_CONVERT:
        Trace(id);
        if (m_pPlayer)
            m_pPlayer->Close();
        m_nCurrentModule = 0;
        return true;
    case ID_MODE_PLAYER:
    case ID_MODE_CUTTER:
        Trace(id);
        m_nCurrentModule = static_cast<int>(id - ID_MODE_CONVERT);
        return true;
    default:
        return false;
    }
}

// The archive, its start menu, disc images and burning.
bool tlxApp::RunDiscCommand(UINT id) {
    switch (id) {
    case ID_EDIT_START_MENU: {
        Trace(id);
        if (auto* menu = m_archive ? dynamic_cast<tlxArchiveMenu*>(m_archive->m_menu) : nullptr) {
            dlgArchiveStartMenu editor(*menu, ProgramTitlePick());
            editor.DoModal();
        }
        return true;
    }
    case ID_BURN_IMAGE: {
        Trace(id);
        CNeroBurn burner(maker::LoadNeroEngine, AfxGetMainWnd());
        burner.SetInitialFolder(CString(GetOptions().m_ItemDir.GetPath()));
        burner.SetBurner(GetOptions().m_Burner);
        burner.DoModal();
        // The burner chosen here is the one a conversion's burn uses next.
        if (!burner.Burner().IsEmpty())
            GetOptions().m_Burner = burner.Burner();
        if (burner.m_hWnd)
            burner.DestroyWindow();
        return true;
    }
    case ID_ARCHIVE_WIZARD:
        Trace(id);
        DoArchive(nullptr);
        return true;
    case ID_UDF_IMAGE:
        Trace(id);
        DoUdfImage(0);
        return true;
    default:
        return false;
    }
}

// The web site, help, the helpdesk, the update, the decoders and the about box.
bool tlxApp::RunHelpCommand(UINT id) {
    switch (id) {
    case ID_HOMEPAGE: {
        // The program has no web site: its home is the help's first page.
        Trace(id);
        const CString page = HelpPage("index.html");
        Info("Starting Homepage: %s", UserPathFromSystem(static_cast<const char*>(page)).c_str());
        ShellOpen(page, nullptr, nullptr, "Error starting homepage: %d");
        return true;
    }
    case ID_HELPDESK:
        Trace(id);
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
        return true;
    case ID_CODECS: {
        Trace(id);
        CDecoderSelectDlg dialog(AfxGetMainWnd());
        dialog.EnumFilters();
        dialog.SelectFilter("Quorvane");
        Info("Default MPEG2 Video Decoder: %s", dialog.GetSelectedFilter().c_str());
        if (dialog.DoModal() == IDOK)
            Info("Selected MPEG2 Video Decoder: %s", dialog.GetSelectedFilter().c_str());
        return true;
    }
    case ID_ONLINE_UPDATE:
        Trace(id);
        if (m_branding & kFirstBrandingMarker) {
            // How the program is brought up to date is told by the help's page on updating.
            const CString page = HelpPage("update.html");
            Info("Starting Update: %s %s", UserPathFromSystem(static_cast<const char*>(page)).c_str(), "");
            ShellOpen(page, nullptr, nullptr, "Error starting update: %d");
        } else {
            Error("There is currently no online update available.");
        }
        return true;
    case ID_APP_ABOUT: {
        Trace(id);
        char windows[256] = "", program[200] = "", filter[200] = "", library[200] = "", engine[200] = "",
             burn[200] = "";
        GatherVersionTexts(windows, program, filter, library, engine, burn, nullptr);
        dlgAbout about(AboutVersions{windows, program, filter, library, engine, burn}, AfxGetMainWnd());
        about.DoModal();
        return true;
    }
    case ID_HELP_INDEX:
        Trace(id);
        RunHelp();
        return true;
    default:
        return false;
    }
}

bool tlxApp::OwnCommand(UINT id, int code, CCmdUI* ui, AFX_CMDHANDLERINFO* info, bool& answered) {
    if (PageCommand(id, code, ui, info, answered))
        return true;
    if (!IsExecution(code))
        return UpdateOwnCommand(id, ui, answered);
    return RunSettingsCommand(id, code, ui, info) || RunPageCommand(id) || RunDiscCommand(id) || RunHelpCommand(id);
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

BOOL tlxApp::OnFileCommand(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO*) {
    CCmdUI* ui = UpdateObject(nCode, pExtra);
    const bool execute = IsExecution(nCode);
    switch (nID) {
    case ID_OPEN_VIDEO:
        if (ui)
            ui->Enable(TRUE);
        if (execute) {
            Trace(nID);
            if (const char* file = BrowseForFileById(IDS_VIDEO_FILES_FILTER, true, nullptr)) {
                const CString path = file;
                SwitchModule(1);
                PlayFile(path);
            }
        }
        return !execute;
    case ID_FILE_TRACE_ONLY:
    case ID_TIMELINE_PREV_FRAME:
    case ID_TIMELINE_NEXT_FRAME:
        if (ui)
            ui->Enable(TRUE);
        if (execute)
            Trace(nID);
        return !execute;
    case ID_FULL_SCREEN:
        if (ui) {
            ui->Enable(m_pPlayer && m_pPlayer->GetStatus(0));
            ui->SetCheck(m_pPlayer && m_pPlayer->GetStatus(1) ? 1 : 0);
        }
        if (execute) {
            Trace(nID);
            if (m_pPlayer)
                m_pPlayer->ToggleFullScreen();
        }
        return !execute;
    case ID_FLOATING_VIDEO:
        if (ui)
            ui->Enable(m_pPlayer && m_pPlayer->GetStatus(0));
        if (execute && m_pPlayer && m_pPlayer->GetStatus(0)) {
            Trace(nID);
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
        return !execute;
    case ID_TAB_CONVERT:
    case ID_TAB_PLAYER:
    case ID_TAB_CUTTER:
        // The module buttons (the tab strip's and the panel's): the one of the page shown stays lit.
        if (ui) {
            ui->Enable(TRUE);
            ui->SetCheck(m_nCurrentModule == static_cast<int>(nID - ID_TAB_CONVERT) ? 1 : 0);
        }
        if (execute) {
            Trace(nID);
            if (HWND main = MainWindow())
                SendMessage(main, WM_COMMAND, ID_MODE_CONVERT + (nID - ID_TAB_CONVERT), 0);
        }
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL tlxApp::OnPlaylistCommand(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO*) {
    CCmdUI* ui = UpdateObject(nCode, pExtra);
    const bool execute = IsExecution(nCode);
    const int count = m_Playlist.GetCount();
    switch (nID) {
    case ID_TIMELINE_DELETE:
        // The playlist's Delete; on the other pages the same id belongs to their own lists.
        if (m_nCurrentModule != 1)
            return FALSE;
        if (ui)
            ui->Enable(m_Playlist.GetSelectedCount() > 0);
        if (execute) {
            Trace(nID);
            m_Playlist.RemoveSelected(0);
        }
        return !execute;
    case ID_PLAYLIST_CLEAR:
        if (ui)
            ui->Enable(count > 0);
        if (execute) {
            Trace(nID);
            m_Playlist.RemoveAll();
        }
        return !execute;
    case ID_PLAYLIST_ADD_FILES:
        if (ui)
            ui->Enable(TRUE);
        if (execute) {
            Trace(nID);
            std::vector<CString> chosen; // in the dialog's order, which the playlist keeps
            if (BrowseForFiles(IDS_VIDEO_FILES_FILTER, chosen, nullptr)) {
                xArray<xFilePath, LPCSTR> files;
                for (const CString& path : chosen)
                    files.Add(path);
                AddToPlaylist(files);
            }
            SwitchModule(m_nCurrentModule == 2 ? 2 : 1);
        }
        return !execute;
    case ID_PLAYLIST_TRACE_ONLY:
        if (ui)
            ui->Enable(TRUE);
        if (execute)
            Trace(nID);
        return !execute;
    case ID_PLAYLIST_PLAY_NEXT:
    case ID_PLAYLIST_PLAY_PREVIOUS:
    case ID_PLAYLIST_MOVE_NEXT:
    case ID_PLAYLIST_MOVE_PREVIOUS:
        if (ui) // moving the list's position needs an entry on that side
            ui->Enable(nID == ID_PLAYLIST_MOVE_NEXT       ? m_Playlist.GetPos() < count - 1
                       : nID == ID_PLAYLIST_MOVE_PREVIOUS ? m_Playlist.GetPos() > 0
                                                          : count > 1);
        if (execute) {
            Trace(nID);
            if (nID == ID_PLAYLIST_PLAY_NEXT || nID == ID_PLAYLIST_PLAY_PREVIOUS)
                PlayNeighbour(nID == ID_PLAYLIST_PLAY_NEXT ? 1 : -1);
            else {
                if (nID == ID_PLAYLIST_MOVE_NEXT)
                    m_Playlist.Next();
                else
                    m_Playlist.Prev();
                // The entry moved to is the one the list shows selected.
                HighlightEntry(m_Playlist, m_Playlist.GetPos());
            }
        }
        return !execute;
    default:
        return FALSE;
    }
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
