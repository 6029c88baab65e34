// tlxApp: the application object. Start-up settles the program-wide values (program folder, product
// key, branding, registry switches, interface language), makes the conversion module, the cutter and
// the skin, loads the state file and runs the main window modally; shut-down stores the state again.
// It is also the application log (the receiver of every layer's log lines from start-up on),
// the last command target of the main window, the owner of the playlist and a listener of the player.
#pragma once

#include "app/iEditModule.h"
#include "app/iMediaPlayer.h"
#include "app/Composition.h"
#include "app/MuxProgressWindow.h"
#include "convert/MediaCompressorCatalog.h"
#include "disc/ArchiveModule.h"
#include "app/tlxMedia.h"
#include "app/tlxTimeline.h"
#include "foundation/wnd/SingleInstanceGuard.h"
#include "foundation/xAppSettings.h"
#include "foundation/xFilePath.h"
#include "foundation/LogReceiver.h"
#include "foundation/xLogger.h"
#include "media/xFilterGraph.h"

#include "platform/mfc/wnd/AfxWin.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class iConvertModule;
class iSkinManager;

class tlxApp : public CWinApp,
               public xLogger,
               public DirectShow::iFilterGraphNotify,
               public iMediaPlayer::Notify,
               public xFilePath::DropNotify,
               public tlxTimeline::Host {
public:
    // Branding flags.
    enum { kSecondBranding = 1, kFirstBrandingMarker = 2 };
    // The state file's version text.
    static constexpr const char* kStateVersion = "1.2.5";

    // The program multiplexes with `multiplexer`: the helper installed beside it, or a test's.
    explicit tlxApp(mpdx::Multiplexer multiplexer = mpdx::Multiplexer::BesideProgram());
    ~tlxApp() override;
    tlxApp(const tlxApp&) = delete;
    tlxApp& operator=(const tlxApp&) = delete;

    // Runs start-up and the main window; always false, so the framework goes on to ExitInstance.
    BOOL InitInstance() override;
    int ExitInstance() override;

    // The steps of start-up before the main window; false when this copy must end (another copy runs,
    // or the single-instance guard failed).
    bool StartUp();
    // Creates the main window and runs it modally; false (after a message) when it cannot be created.
    bool RunMainWindow();

    // Loads (true) or saves (false) the state file; false after an archive exception or a failed save.
    bool SerializeStateFile(bool load);
    // Writes the state file when the state differs from what was written last, and tells the user once
    // when the settings or the state cannot be saved; a tick of a short timer on this thread runs it,
    // so a change outlives a crash and a burst of changes (typing) is written once.
    void SaveStateIfChanged();
    // How often the state is compared with what was written.
    static constexpr UINT kStateSaveInterval = 1000;
    // How often the state was stored to be compared: only after messages that may have changed it.
    unsigned StateStores() const { return m_stateStores; }
    // Counts a message handled by a window of this thread when it may change the state; the user's input
    // (sent, or taken from the queue) first has the saved lists read whole.
    void NoteMessage(const CWPSTRUCT& message);
    void NoteQueuedMessage(const MSG& message);
    // The saved lists wait to be read until the first window is on the screen: this reads them whole (at
    // once when they are). Damaged list bytes are told as a damaged state file, which is kept aside first.
    void CompleteLoadingLists();
    // Removes what runs killed before this one left in the output folders: temporary files of
    // outputs whose writing process is gone.
    void SweepAbandonedOutputs();
    // The state file: the program's name with ".dat" in the user's configuration folder.
    CString StateFilePath() const;

    // The command chain of the application (last target of the main window).
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // xFilePath::DropNotify: files dropped on the conversion list or the playlist.
    void OnDrop(HWND window, xArray<xFilePath, LPCSTR>& files) override;
    // iMediaPlayer::Notify.
    void OnPlayerNotify(int code) override;

    // Stops a playing medium, makes `path` (null: keep the current file) current and plays it.
    bool PlayFile(LPCSTR path) override;
    // Makes the module current and tells the main window (WM_COMMAND 32800 + module).
    LRESULT SwitchModule(int module);
    // Reads (negative argument) or sets the playback state; 3 at program start, 2 once a file played.
    static int PlaybackState(int state);

    // tlxTimeline::Host.
    int PlaybackState() override { return PlaybackState(-1); }
    CString CurrentFile() override { return CString(m_CurrentFile.GetPath()); }
    // The playlist, read whole (a stored list may still wait to be read).
    tlxPlaylist& Playlist() override {
        m_Playlist.CompleteLoading();
        return m_Playlist;
    }
    int CurrentModule() override { return m_nCurrentModule; }

    // Adds every path to the playlist (once) and lets its item take the path.
    void AddToPlaylist(const xArray<xFilePath, LPCSTR>& files);

    // Program-wide values of the run.
    const char* ProgramFolder() const { return m_programFolder; }
    DWORD BrandingFlags() const { return m_branding; }
    int LanguageNumber() const { return m_languageNumber; }
    iSkinManager* SkinManager() const { return m_pSkinManager; }
    iConvertModule* ConvertModule() const { return m_pConvertModule; }
    // The disc archive start-up made (null before).
    tlxArchiveModule* Archive() const { return m_archive.get(); }
    iEditModule* EditModule() const { return m_pEditModule; }
    iMediaPlayer* Player() const { return m_pPlayer; }
    int PriorityIndex() const { return m_nPriority; }
    // The registry switches of the product key read at start-up; start-up hands UseWMSource to graph
    // building and UseNullFilter to the conversion graph; the multiplexing reads AudioVideoOffset itself.
    int m_UseWMSource = 0, m_AudioVideoOffset = 0, m_UseNullFilter = 0;
    bool Initialised() const { return m_bInitialised; }

    // Where the skins are, relative to the program's folder (tests point it elsewhere first).
    CString m_skinsFolder = "..\\skin";
    // Makes the conversion module at start-up (the program's own unless a test gives another).
    std::function<iConvertModule*()> m_makeConvertModule;

    int m_nCurrentModule = 0;
    xFilePath m_CurrentFile;
    tlxPlaylist m_Playlist;

private:
    void ReleasePlayer();
    void ReadBrandingAndLanguage();
    void LogSystemLines();
    void LogVersionLines();
    static void CALLBACK FinishStart(HWND, UINT, UINT_PTR timer, DWORD);
    void ReportDamagedSettings();
    // The five sections of the state file, stored or loaded by the archive's direction.
    void SerializeSections(iArchive* archive);
    // The state as the file's bytes; false after an archive exception, which is told to the user as the
    // state's failed save when it names its cause (a list too large to be stored).
    bool StoreState(std::vector<BYTE>& bytes);
    // A digest of the state's bytes, kept in their place to tell a changed state.
    static std::string StateDigest(const std::vector<BYTE>& bytes);
    // Writes the bytes as the state file, under a temporary name moved into place; false (after telling
    // the user) when it cannot be written.
    bool WriteStateFile(const std::vector<BYTE>& bytes);
    // The settings files the registry could not save, told to the user.
    void ReportFailedSettingsSaves();
    // Tells the user, once until a save succeeds again, that `what` cannot be saved in the folder.
    void ReportSaveFailure(const std::string& folder, const std::string& what, DWORD error);
    void ReportSaveFailure(const std::string& folder, const std::string& what, const CString& cause);
    void ReportStateSaveFailure(const CString& cause);
    // Keeps a copy of the damaged state file beside it and tells the user where.
    // `text`: the box's text, which names what starts empty.
    void ReportDamagedStateFile(const CString& path, UINT text);
    void StartSavingState();
    void CompleteListsBefore(UINT message);
    // Whether the playlist and the conversion list keep their stored bytes when loaded, to be read later.
    void DeferListLoads(bool defer);
    void StopSavingState();
    void LoadSkin();
    void InstallDialogHook();
    // The application's own commands: one handler per command, or per family of commands.
    void OnUpdateEnabled(CCmdUI* ui);
    BOOL OnTraceOnly(UINT id);
    void OnOpenVideo();
    void OnFullScreen();
    void OnUpdateFullScreen(CCmdUI* ui);
    void OnFloatingVideo();
    void OnUpdateFloatingVideo(CCmdUI* ui);
    void OnTab(UINT id);
    void OnUpdateTab(CCmdUI* ui);
    void OnPlaylistDelete();
    void OnUpdatePlaylistDelete(CCmdUI* ui);
    void OnPlaylistClear();
    void OnUpdatePlaylistClear(CCmdUI* ui);
    void OnPlaylistAddFiles();
    BOOL OnPlaylistPlay(UINT id);
    void OnUpdatePlaylistPlay(CCmdUI* ui);
    BOOL OnPlaylistMove(UINT id);
    void OnUpdatePlaylistMove(CCmdUI* ui);
    void OnPlaylistConvert();
    void OnUpdatePlaylistConvert(CCmdUI* ui);
    BOOL PassToPage(UINT id, int code, CCmdUI* ui);
    BOOL OnPageCommand(UINT id);
    void OnUpdatePageCommand(CCmdUI* ui);
    void OnTitleMenu();
    void OnUpdateTitleMenu(CCmdUI* ui);
    void OnModeConvert();
    void OnModeOther(UINT id);
    void OnUpdateMode(CCmdUI* ui);
    void OnCurrentFileName();
    void OnUpdateCurrentFileName(CCmdUI* ui);
    void OnFolders();
    void OnAlwaysOnTop();
    void OnUpdateAlwaysOnTop(CCmdUI* ui);
    BOOL OnSettingsFile(UINT id);
    void OnSaveLog();
    void OnClearLog();
    void OnFormats();
    void OnEncodingPriority();
    void OnEditStartMenu();
    void OnBurnImage();
    void OnArchiveWizard();
    void OnUdfImage();
    void OnHomepage();
    void OnHelpdesk();
    void OnCodecs();
    void OnOnlineUpdate();
    void OnAppAbout();
    void OnHelpIndex();
    void PlayNeighbour(int step);
    void ChoosePriority();
    void ShellOpen(const char* file, const char* parameters, const char* folder, const char* what);
    // A page of the help beside the program, in the language the program runs in.
    CString HelpPage(const char* page) const;
    void RunHelp();

    SingleInstanceGuard m_guard;
    bool m_bInitialised = false;
    UINT_PTR m_finishStartTimer = 0; // FinishStart's, while it waits
    iSkinManager* m_pSkinManager = nullptr;
    int m_nPriority = 1;
    iConvertModule* m_pConvertModule = nullptr;
    iEditModule* m_pEditModule = nullptr;
    iMediaPlayer* m_pPlayer = nullptr;
    char m_programFolder[251] = "";
    DWORD m_branding = 0;
    int m_languageNumber = 9;
    HHOOK m_hook = nullptr;
    // The conversion module's services: the window its multiplexing runs behind, the compressors,
    // the multiplexer.
    MuxProgressWindow m_muxWindow{*this};
    MediaCompressorCatalog m_compressors;
    const mpdx::Multiplexer m_multiplexer;
    // What every conversion run of the program takes (the page's, the cutter's, the archive's).
    const ConversionServices m_conversion = ProgramConversionServices(m_muxWindow, m_compressors, m_multiplexer);
    // What the cutter learns of its clips' files.
    MediaDetDetector m_mediaDetector;
    // The disc archive (made at start-up, with the options read under the run's product key).
    std::unique_ptr<tlxArchiveModule> m_archive;
    // Takes the lines of every layer into this log (installed early in start-up).
    xLogReceiver m_logReceiver{*this};
    // A digest of the state as last written (or as the file holds it), not the bytes: with many conversion
    // tracks the state takes hundreds of MB. Empty while the file read at the start stands for it.
    std::string m_savedDigest;
    bool m_stateFileLoaded = false;
    // Saved lists still wait to be read; their damage was told.
    bool m_listsPending = false, m_listDamageTold = false;
    // Messages that may have changed the state, counted by a hook, and the count at the last store: the
    // timer stores the state only when messages came since.
    uint64_t m_stateMessages = 0, m_stateMessagesStored = 0;
    unsigned m_stateStores = 0;
    HHOOK m_stateHook = nullptr, m_inputHook = nullptr;
    UINT_PTR m_saveTimer = 0;
    bool m_saving = false, m_saveFailureTold = false;
    CString m_storeFailure; // the cause of the last failed store, logged once

    DECLARE_MESSAGE_MAP()
};

// The one application object of the run (null before it is made).
tlxApp* TheApp();

// The program's own version texts (each buffer 200 bytes, zeroed by the caller; null skips it): the
// system, the program, the encoder filter and library, the burning library's two texts and the
// smart-cut library. Always 1.
int GatherVersionTexts(char* windows, char* program, char* encoderFilter, char* encoderLibrary, char* burnEngine,
                       char* burnLibrary, char* smartCut);
// True when the smart-cut library's version text names major version 2 or above.
bool SmartCutVersionUsable(const char* version);

// The WH_CALLWNDPROC hook that gives every dialog the program's icon and its texts.
LRESULT CALLBACK DialogInitHook(int code, WPARAM wParam, LPARAM lParam);

// Formats into at most 511 characters and logs the result as an info entry.
void LogPrintf(const char* format, ...);
