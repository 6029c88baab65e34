// The application object: start-up, shut-down, the state file, the version texts and the dialog hook.
#include "app/tlxApp.h"

#include "app/AppLog.h"
#include "app/Composition.h"
#include "disc/BurnLibrary.h"
#include "platform/mfc/ComponentLog.h"
#include "foundation/wnd/ShellHelpers.h"
#include "app/tlxMainDlg.h"
#include "app/tlxMedia.h"
#include "app/tlxOptions.h"
#include "app/xMediaPlayer.h"
#include "convert/ConversionGraph.h"
#include "convert/OutputFormats.h"
#include "convert/iConvertModule.h"
#include "convert/tlxConvertModule.h"
#include "convert/tlxConvertTrack.h"
#include "foundation/CFileVersionInfo.h"
#include "foundation/DebugTrace.h"
#include "foundation/FileHelpers.h"
#include "foundation/OutputFile.h"
#include "foundation/Settings.h"
#include "foundation/WindowsVersion.h"
#include "foundation/WorkFolder.h"
#include "foundation/xArchive.h"
#include "foundation/wnd/CDlgError.h"
#include "foundation/wnd/FileDialogs.h"
#include "foundation/wnd/LogHooks.h"
#include "media/DirectShowLog.h"
#include "resources/UiLanguage.h"
#include "resources/resource.h"
#include "skin/iSkinManager.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/Classes.h"
#include "platform/dshow/FfmpegOnDemand.h"
#include "platform/dshow/FilterData.h"
#include "platform/dshow/filters/MediaFilters.h"
#include "maker/filters/EncoderVersion.h"
#include "maker/filters/MakerClasses.h"
#include "platform/mfc/CArchiveException.h"
#include "platform/win32/LogSink.h"
#include "platform/win32/Registry.h"
#include "platform/win32/ShellPath.h"
#include "platform/win32/UserPaths.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

namespace {

constexpr char kProgramVersion[] = "1.2.5";
constexpr int kProgramBuild = 735;

tlxApp* g_app = nullptr;
HICON g_appIcon = nullptr;
HHOOK g_hook = nullptr;

const char kFirstBrandingKey[] = "SOFTWARE\\Ombrix\\Talvix";
const char kSecondBrandingKey[] = "SOFTWARE\\Quorvane\\Talvix";
const char kFirstMarkerText[] = "{ECE355F2-E477-47db-83DA-6311841ABC22}";
const char kSecondMarkerText[] = "{75B78E12-69CE-4f69-A946-A664FBE55800}";

// The media layer's version, as the program reports the platform's multimedia runtime: the number
// (major in bits 16..23, minor in 8..15) and its text.
constexpr DWORD kMediaRuntimeVersion = 0x90000;
constexpr const char* kMediaRuntimeText = "9.0 (FFmpeg media layer)";

// A library's version text from its file beside the program; empty when it is not there.
void FileVersionText(const char* folder, const char* file, char* out) {
    if (!out)
        return;
    CFileVersionInfo info;
    CString path = CString(folder) + "\\" + file;
    if (FileExists(path) && info.Open(path))
        std::snprintf(out, 200, "%s", static_cast<const char*>(info.GetFileVersion()));
}

} // namespace

tlxApp* TheApp() {
    return g_app;
}

tlxApp::tlxApp(mpdx::Multiplexer multiplexer) : CWinApp(nullptr), m_multiplexer(std::move(multiplexer)) {
    g_app = this;
    SetAppLog(this);
    // Every layer's lines reach this log from its making on, a command used before start-up among them.
    tlx::SetLogReceiver(&m_logReceiver);
    m_pPlayer = CreateMediaPlayer();
    // A playlist entry opened in the list (double click, Enter) plays in the player.
    tlxMedia::SetPlayHandler([](LPCSTR path) {
        if (g_app)
            g_app->PlayFile(path);
    });
}

void tlxApp::ReleasePlayer() {
    if (!m_pPlayer)
        return;
    m_pPlayer->SetNotify(this, false);
    server = nullptr;
    m_pPlayer->Release();
    m_pPlayer = nullptr;
}

tlxApp::~tlxApp() {
    if (m_finishStartTimer)
        KillTimer(nullptr, m_finishStartTimer);
    tlxMedia::SetPlayHandler(nullptr);
    if (m_pEditModule)
        m_pEditModule->Release();
    if (m_pConvertModule)
        m_pConvertModule->Release();
    ReleasePlayer();
    tlx::RemoveLogReceiver(&m_logReceiver);
    RemoveLogHooks(*this);
    SetAppLog(nullptr);
    if (g_app == this)
        g_app = nullptr;
}

BOOL tlxApp::InitInstance() {
    if (StartUp())
        RunMainWindow();
    return FALSE;
}

bool tlxApp::StartUp() {
    InitCommonControls();
    CoInitialize(nullptr);
    // What the start writes to the settings (the very first start: every class and filter, and the
    // trace levels) reaches the disk in one save, not in one per value.
    auto settingsWrites = std::make_unique<tlx::win32::RegistryBatch>();
    // The media layer's classes and filters, and the maker's encoders and companions.
    tlx::dshow::RegisterClasses();
    tlx::dshow::RegisterMediaFiltersOnDemand(); // their records, which load FFmpeg, after the first paint
    maker::filters::RegisterMakerClasses();
    // The running copy's window is found by the guard's class or by any title it shows.
    switch (m_guard.Check(IDS_SHORT_NAME, IDS_ALREADY_RUNNING, {kMainTitles[0], kMainTitles[1], kMainTitles[2]})) {
    case SingleInstanceGuard::kOnlyCopy:
        break;
    case SingleInstanceGuard::kOtherActivated:
        // Started from a terminal, this copy ends at once: say where the user's request went.
        std::fprintf(stderr, "%s is already running on this display: its window was brought to the front.\n",
                     static_cast<LPCSTR>(m_guard.GetName()));
        return false;
    default:
        return false;
    }
    DbgInitialize(m_hInstance);
    settingsWrites.reset();
    GetModuleDirectory(nullptr, m_programFolder, sizeof m_programFolder - 1);
    // The lines of every layer (graph building, the multiplexer, the disc archive, burning) reach this
    // log, the burning library's loading among the start-up lines (again after an earlier shut-down).
    tlx::SetLogReceiver(&m_logReceiver);

    ReadBrandingAndLanguage();
    LogSystemLines();
    // From here on errors reach the screen, in the user's language.
    InstallLogHooks(*this);
    ReportDamagedSettings();

    // The disc archive, before any command: the conversion module hands its discs to it.
    m_archive = std::make_unique<tlxArchiveModule>(ProgramArchiveServices(m_conversion));
    m_pConvertModule = m_makeConvertModule ? m_makeConvertModule()
                                           : CreateConvertModule(ProgramConvertServices(m_conversion, *m_archive));
    m_pEditModule = CreateEditModule(m_mediaDetector, m_conversion, m_pPlayer, this);
    SerializeStateFile(true);
    SweepAbandonedOutputs();

    LoadSkin();
    InstallDialogHook();
    m_pPlayer->SetNotify(this, true);
    OutputDebugString("Initializing complete\n");
    m_bInitialised = true;
    StartSavingState();
    // A timer comes when no paint is waiting: the first window is on the screen by then.
    m_finishStartTimer = SetTimer(nullptr, 0, 0, FinishStart);
    return true;
}

// The start's work that the first window does not need: the pages not shown, the saved lists, the
// filters' records and the version lines (both load FFmpeg and its many libraries; the burning library
// is loaded for its version).
void CALLBACK tlxApp::FinishStart(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    if (iMainDlg* main = GetMainDlg())
        main->CreateRemainingPages();
    if (g_app)
        g_app->CompleteLoadingLists();
    const bool started = g_app && g_app->m_finishStartTimer == timer;
    if (started)
        g_app->m_finishStartTimer = 0; // gone: nothing left to stop at the end
    std::string missing;
    if (!tlx::dshow::LoadFfmpeg(&missing)) {
        // Nothing can be played or converted: said once, and the program ends as its Exit ends it.
        if (g_app)
            g_app->Info("FFmpeg cannot be loaded: %s", missing.c_str());
        char format[512] = "", text[2048] = "";
        LoadString(nullptr, IDS_FFMPEG_MISSING, format, sizeof format);
        std::snprintf(text, sizeof text, format, missing.c_str());
        AfxMessageBox(text, MB_OK | MB_ICONERROR);
        if (CWnd* main = AfxGetMainWnd())
            main->PostMessage(WM_CLOSE);
        return;
    }
    tlx::dshow::CompletePendingRegistrations();
    if (started)
        g_app->LogVersionLines();
}

void tlxApp::ReadBrandingAndLanguage() {
    char mode[201] = "";
    if (ReadSettingString(kFirstBrandingKey, "VersionMode", mode, sizeof mode - 1) == 0) {
        if (std::strcmp(mode, kFirstMarkerText) == 0) {
            m_branding |= kFirstBrandingMarker;
        } else if (std::strcmp(mode, kSecondMarkerText) == 0) {
            std::snprintf(ProductKey, sizeof ProductKey, "%s", kSecondBrandingKey);
            m_branding |= kSecondBranding;
        }
    }
    // The log read its switches under the first key while it was made; the branding may have
    // moved them.
    LogErrorMessageBoxes = ReadSettingInt(ProductKey, "LogErrorMessageBoxes", 1);
    LogInfo = ReadSettingInt(ProductKey, "LogInfo", 1);

    Info("%s V%s.%d - %s %s %s %x", m_pszAppName, kProgramVersion, kProgramBuild, "$Revision: 1.7 $",
         "$Date: 2004/07/21 21:45:10 $", "Jul 26 2004", (unsigned)m_branding);
}

void tlxApp::LogSystemLines() {
    char windows[256] = "";
    GatherVersionTexts(windows, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    char user[201] = "", computer[201] = "";
    if (const char* u = std::getenv("USER"))
        std::snprintf(user, sizeof user, "%s", u);
    gethostname(computer, sizeof computer - 1);
    Info("Win: %s, Direct X %x, User %s, PC %s Screen %dx%d", windows, (unsigned)kMediaRuntimeVersion, user, computer,
         GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    (void)kMediaRuntimeText;

    m_UseWMSource = ReadSettingInt(ProductKey, "UseWMSource", 0);
    m_AudioVideoOffset = ReadSettingInt(ProductKey, "AudioVideoOffset", 0);
    m_UseNullFilter = ReadSettingInt(ProductKey, "UseNullFilter", 0);
    DirectShow::UseWMSource = m_UseWMSource;
    UseNullFilter = m_UseNullFilter;

    char lang[101] = "";
    const bool stored = ReadSettingString(ProductKey, "Lang", lang, sizeof lang - 1) == 0;
    const UiLanguage language = ChooseUiLanguage(stored ? lang : nullptr);
    InfoText(language == UiLanguage::German ? "Deutsche Version" : "English Version");
    ApplyUiLanguage(language);
    m_languageNumber = language == UiLanguage::English ? 9 : 7;
    Info("Registry Config %s, WM %d AV %d nul %d lang %d", ProductKey, m_UseWMSource, m_AudioVideoOffset,
         m_UseNullFilter, m_languageNumber);
}

void tlxApp::LogVersionLines() {
    char program[200] = "", filter[200] = "", library[200] = "", engine[200] = "", burn[200] = "", smartCut[200] = "";
    GatherVersionTexts(nullptr, program, filter, library, engine, burn, smartCut);
    Info("AppVer: %s, Lumecta: %s/%s, Burn: %s/%s", program, filter, library, engine, burn);
    if (!*smartCut)
        InfoText("The smart-cut library is not installed: clips are always rendered again.");
    else if (!SmartCutVersionUsable(smartCut))
        Error("Illegal Mirtel.DLL found. Please reinstall.");
}

// Settings files that could not be read were moved aside by the registry, which then served defaults;
// the user learns where the old file went.
void tlxApp::ReportDamagedSettings() {
    for (const auto& damaged : tlx::win32::TakeDamagedRegistryFiles()) {
        const std::string kept = damaged.keptAs.empty() ? "-" : damaged.keptAs;
        Info("The settings file %s is damaged; it is kept as %s and the defaults are used.", damaged.file.c_str(),
             kept.c_str());
        char format[512] = "", text[2048] = "";
        LoadString(nullptr, IDS_SETTINGS_DAMAGED, format, sizeof format);
        std::snprintf(text, sizeof text, format, damaged.file.c_str(), kept.c_str());
        AfxMessageBox(text, MB_OK | MB_ICONWARNING);
    }
}

void tlxApp::LoadSkin() {
    m_pSkinManager = GetSkinManager(m_skinsFolder);
    const bool english = m_languageNumber == 9;
    const char* tries[2] = {nullptr, nullptr};
    if (english) {
        tries[0] = "english";
        tries[1] = "german";
    } else if (m_branding & kSecondBranding) {
        tries[0] = "german_ql";
    } else {
        tries[0] = "german";
        tries[1] = "english";
    }
    for (const char* skin : tries)
        if (skin && m_pSkinManager->LoadSkin(skin))
            return;
    Error("Could not load skins");
}

void tlxApp::InstallDialogHook() {
    g_appIcon = LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(IDI_APPLICATION_ICON));
    m_hook = g_hook = SetWindowsHookEx(WH_CALLWNDPROC, DialogInitHook, nullptr, GetCurrentThreadId());
}

bool tlxApp::RunMainWindow() {
    tlxMainDlg* main = CreateMainDlg();
    if (!main) {
        AfxMessageBox(static_cast<LPCSTR>(ResourceFormat(IDS_NO_MAIN_WINDOW, "The main window cannot be created.")),
                      MB_OK | MB_ICONSTOP);
        return false;
    }
    m_pMainWnd = main;
    const INT_PTR result = main->DoModal();
    m_pMainWnd = nullptr;
    main->Release();
    // The main window's end posted the quit request of the run; the run is over already.
    MSG quit;
    PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    if (result == -1) {
        AfxMessageBox(static_cast<LPCSTR>(ResourceFormat(IDS_NO_MAIN_WINDOW, "The main window cannot be created.")),
                      MB_OK | MB_ICONSTOP);
        return false;
    }
    return true;
}

int tlxApp::ExitInstance() {
    // While the thread's timers are still there (the object itself goes after them, at the very end).
    if (m_finishStartTimer) {
        KillTimer(nullptr, m_finishStartTimer);
        m_finishStartTimer = 0;
    }
    if (m_hook) {
        UnhookWindowsHookEx(m_hook);
        m_hook = nullptr;
        g_hook = nullptr;
    }
    if (m_bInitialised) {
        StopSavingState();
        CompleteLoadingLists();
        ReportFailedSettingsSaves();
        GetOptions().m_UIMode = m_nCurrentModule;
        SerializeStateFile(false);
        // The cutter listens to the player, so it goes first; the player last.
        if (m_pEditModule) {
            m_pEditModule->Release();
            m_pEditModule = nullptr;
        }
        // The cutter's program-wide engines hold graphs; they go now, not in static destruction.
        tlxTimeline::ReleaseEngines();
        if (m_pConvertModule) {
            m_pConvertModule->Release();
            m_pConvertModule = nullptr;
        }
        ReleasePlayer();
        FreeBurnDll();
        tlx::RemoveLogReceiver(&m_logReceiver);
        RemoveLogHooks(*this);
        m_bInitialised = false;
    }
    return CWinApp::ExitInstance();
}

CString tlxApp::StateFilePath() const {
    char folder[MAX_PATH] = "";
    SHGetFolderPath(nullptr, CSIDL_APPDATA, nullptr, 0, folder);
    CString path = CString(folder) + "\\talvix";
    xFilePath(path).EnsureFolder(); // the configuration folder itself may not exist yet
    return path + "\\" + m_pszExeName + ".dat";
}

namespace {
// Copies a file to "<path>.bak", or "<path>.bak2", "<path>.bak3"... when that exists: an earlier copy is
// never overwritten. Returns the copy's name ("" when no copy could be made).
CString KeepCopyAside(const CString& path) {
    for (int n = 1; n < 1000; ++n) {
        CString kept = path + ".bak";
        if (n > 1)
            kept += std::to_string(n).c_str();
        if (CopyFile(path, kept, TRUE))
            return kept;
        if (GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    return "";
}
} // namespace

namespace {
// The DVD file sets ("DVDVolume", "DVDVolume1"...) in the item folder that a killed image run left
// half written: those still marked unfinished by a process that is gone. A set a finished run kept
// carries no mark and stays; only the files the authoring stage writes are removed.
int SweepUnfinishedFileSets(const xFilePath& itemDir) {
    WIN32_FIND_DATA found{};
    HANDLE search = FindFirstFile(itemDir.Combine("DVDVolume*").GetPath(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    std::vector<xFilePath> sets;
    do {
        const std::string name = found.cFileName;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            name.find_first_not_of("0123456789", std::string("DVDVolume").size()) == std::string::npos)
            sets.push_back(itemDir.Combine(found.cFileName));
    } while (FindNextFile(search, &found));
    FindClose(search);
    int removed = 0;
    for (const xFilePath& set : sets) {
        if (!MarkedByEndedRun(set.GetPath()))
            continue;
        const xFilePath videoTs = set.Combine("VIDEO_TS");
        std::vector<std::string> names{"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VIDEO_TS.VOB",
                                       "VTS_01_0.IFO", "VTS_01_0.BUP", "VTS_01_0.VOB"};
        for (int part = 1; part <= 9; ++part)
            names.push_back("VTS_01_" + std::to_string(part) + ".VOB");
        for (const std::string& name : names)
            DeleteFile(videoTs.Combine(name.c_str()).GetPath());
        RemoveDirectory(videoTs.GetPath());
        UnmarkFolder(set.GetPath());
        RemoveDirectory(set.GetPath()); // only when nothing else is in it
        ++removed;
    }
    return removed;
}
} // namespace

void tlxApp::SweepAbandonedOutputs() {
    tlxOptions& options = GetOptions();
    std::vector<xFilePath> folders{options.m_ItemDir, options.m_MovieDir, options.m_ImageDir, options.m_TempDir};
    // The converter writes into a folder per format inside the movie folder.
    if (!options.m_MovieDir.IsEmpty())
        for (const OutputFormat& format : OutputFormats())
            folders.push_back(options.m_MovieDir.Combine(format.name));
    for (const xFilePath& folder : folders)
        if (!folder.IsEmpty())
            if (const int removed = SweepAbandonedTemporaries(folder.GetPath()); removed > 0)
                Info("Removed %d unfinished file(s) of an earlier run from %s", removed,
                     UserPathFromSystem(folder.GetPath()).c_str());
    if (!options.m_ItemDir.IsEmpty())
        if (const int removed = SweepUnfinishedFileSets(options.m_ItemDir); removed > 0)
            Info("Removed %d unfinished DVD file set(s) of an earlier run from %s", removed,
                 UserPathFromSystem(options.m_ItemDir.GetPath()).c_str());
    // Only the work folders of runs: the user's files in the temporary folder stay, whatever their names.
    if (!options.m_TempDir.IsEmpty())
        if (const int removed = SweepAbandonedWorkFolders(options.m_TempDir.GetPath()); removed > 0)
            Info("Removed the work files of %d earlier image run(s) from %s", removed,
                 UserPathFromSystem(options.m_TempDir.GetPath()).c_str());
}

void tlxApp::SerializeSections(iArchive* archive) {
    // A value too large to be stored is told by what the user knows it as.
    const struct {
        LPCSTR name;
        iArchiveItem* item;
        LPCSTR shown;
    } sections[] = {
        {"Options", &GetOptions(), "the options"},
        {"playlist", &m_Playlist, "the playlist"},
        {"ConvertModule", m_pConvertModule, "the conversion list"},
        {"EditModule", m_pEditModule, "the cutter's clips"},
        {"Player", m_pPlayer, "the player's list"},
    };
    for (const auto& section : sections) {
        if (!section.item)
            continue;
        try {
            archive->SerializeChild(section.name, section.item);
        } catch (CArchiveException* e) {
            if (e->m_cause == CArchiveException::bufferFull)
                e->m_strFileName = section.shown;
            throw;
        }
    }
}

bool tlxApp::SerializeStateFile(bool load) {
    if (!load) {
        std::vector<BYTE> bytes;
        if (!StoreState(bytes))
            return false;
        m_savedDigest = StateDigest(bytes);
        return WriteStateFile(bytes);
    }
    const CString path = StateFilePath();
    tlxOptions& options = GetOptions();
    options.ResetDefaults();
    // What saves killed before their end left beside the file.
    const int cut = path.ReverseFind('\\');
    SweepAbandonedTemporaries(path.Left(cut < 0 ? 0 : cut));
    if (!FileExists(path)) {
        // A first start: the defaults, with their folders made.
        options.Validate();
        return true;
    }
    iArchive* archive = xArchive::Open();
    const bool read = archive->Load(path);
    archive->SetStoring(0);
    bool ok = true;
    try {
        CString version;
        archive->GetString("versionString", version);
        if (std::memcmp(static_cast<const char*>(version), kStateVersion, 6) != 0) {
            // Another version's state, or a damaged file, is never read; it is kept beside the new one.
            if (read) {
                const CString kept = KeepCopyAside(path);
                const std::string keptAs = kept.IsEmpty() ? "-" : UserPathFromSystem(static_cast<const char*>(kept));
                Info("State file of version \"%s\" kept as %s", static_cast<const char*>(version), keptAs.c_str());
            } else {
                ReportDamagedStateFile(path, IDS_STATE_DAMAGED);
            }
            AfxThrowArchiveException(CArchiveException::badSchema);
        }
        // The long lists are read after the first window is on the screen.
        DeferListLoads(true);
        SerializeSections(archive);
        options.Validate();
        m_stateFileLoaded = true;
    } catch (CArchiveException* e) {
        InfoText("ArchiveException");
        if (e->m_cause == CArchiveException::endOfFile)
            InfoText("Just could not load .dat file");
        e->Delete();
        ok = false;
    }
    DeferListLoads(false);
    archive->Close();
    m_listsPending = true;
    return ok;
}

void tlxApp::DeferListLoads(bool defer) {
    m_Playlist.DeferLoads(defer);
    if (xDisplayItems* tracks = m_pConvertModule ? m_pConvertModule->GetDisplayItems() : nullptr)
        tracks->DeferLoads(defer);
}

void tlxApp::ReportDamagedStateFile(const CString& path, UINT textId) {
    const CString kept = KeepCopyAside(path);
    const std::string file = UserPathFromSystem(static_cast<const char*>(path));
    const std::string keptAs = kept.IsEmpty() ? "-" : UserPathFromSystem(static_cast<const char*>(kept));
    Info("The state file %s is damaged or unreadable; it is kept as %s", file.c_str(), keptAs.c_str());
    CString format, text;
    format.LoadString(textId);
    text.Format(format, file.c_str(), keptAs.c_str());
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
}

void tlxApp::CompleteLoadingLists() {
    if (!m_listsPending)
        return;
    m_listsPending = false;
    const bool playlistWhole = m_Playlist.CompleteLoading();
    bool tracksWhole = true;
    if (xDisplayItems* tracks = m_pConvertModule ? m_pConvertModule->GetDisplayItems() : nullptr)
        tracksWhole = tracks->CompleteLoading();
    if ((playlistWhole && tracksWhole) || m_listDamageTold)
        return;
    // Before anything is saved over it: the file still holds every entry it held. The box names the
    // list that starts empty; the other keeps its entries.
    m_listDamageTold = true;
    ReportDamagedStateFile(StateFilePath(), !playlistWhole && !tracksWhole ? IDS_STATE_DAMAGED
                                            : playlistWhole                ? IDS_CONVERT_LIST_DAMAGED
                                                                           : IDS_PLAYLIST_DAMAGED);
}

bool SmartCutVersionUsable(const char* version) {
    if (!version)
        return false;
    while (*version == ' ')
        ++version;
    if (*version < '0' || *version > '9')
        return false;
    return std::strtol(version, nullptr, 10) >= 2;
}

int GatherVersionTexts(char* windows, char* program, char* encoderFilter, char* encoderLibrary, char* burnEngine,
                       char* burnLibrary, char* smartCut) {
    char folder[MAX_PATH] = "";
    GetModuleDirectory(nullptr, folder, sizeof folder);
    if (windows)
        GetWindowsVersionText(windows);
    if (program) {
        char self[MAX_PATH] = "";
        GetModuleFileName(nullptr, self, sizeof self);
        CFileVersionInfo info;
        if (info.Open(self))
            std::snprintf(program, 200, "%s", static_cast<const char*>(info.GetFileVersion()));
        // Program files built without a version record still show the program's version.
        if (!*program)
            std::snprintf(program, 200, "%s.%d", kProgramVersion, kProgramBuild);
    }
    FileVersionText(folder, "xmpvenc.ax", encoderFilter);
    FileVersionText(folder, "libz2o_vur.so", encoderLibrary);
    // Without version records the encoder lines name the FFmpeg the encoders run on.
    if (encoderFilter && !*encoderFilter)
        std::snprintf(encoderFilter, 200, "%s", maker::EncoderEngineVersion().c_str());
    if (encoderLibrary && !*encoderLibrary)
        std::snprintf(encoderLibrary, 200, "%s", maker::EncoderLibraryVersion().c_str());
    FileVersionText(folder, "libmirtel.so", smartCut);
    if (burnEngine && burnLibrary) {
        if (HMODULE library = LoadBurnDll()) {
            typedef void (*VersionProc)(char*, int32_t, char*, int32_t);
            if (auto get = reinterpret_cast<VersionProc>(GetProcAddress(library, "GetVersion")))
                get(burnEngine, 200, burnLibrary, 200);
        }
    }
    return 1;
}

LRESULT CALLBACK DialogInitHook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && message && message->message == WM_INITDIALOG) {
        if (g_appIcon) {
            SendMessage(message->hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(g_appIcon));
            SendMessage(message->hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(g_appIcon));
        }
        if (auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(message->hwnd))) {
            char caption[512];
            if (dialog->m_nIDHelp && LoadString(nullptr, dialog->m_nIDHelp, caption, sizeof caption) > 0)
                SetWindowText(message->hwnd, caption);
        }
        ApplyDialogTexts(message->hwnd);
    }
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

void LogPrintf(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    AppLog.InfoText(text);
}
