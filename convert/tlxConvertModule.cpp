// The conversion module: its list, stored forms, the ways sources are added, the totals and the
// answers to the conversion page's controls.
#include "convert/tlxConvertModule.h"

#include "convert/ConvertLog.h"
#include "convert/KeyedValue.h"
#include "convert/OutputFormats.h"
#include "convert/SelectDvdTitle.h"
#include "resources/resource.h"

#include "foundation/wnd/ShellHelpers.h"
#include "disc/ArchiveProgress.h"
#include "foundation/DebugTrace.h"
#include "foundation/wnd/FileDialogs.h"
#include "foundation/wnd/xCmdDialog.h"
#include "foundation/xArchive.h"
#include "media/ReferenceTime.h"

#include "platform/comctl/CommCtrl.h"
#include "maker/libraries/DvCapture.h"
#include "platform/mfc/wnd/MessageMap.h"
#include "platform/user/MessageBox.h"
#include "platform/win32/ShellPath.h"
#include "platform/win32/UserPaths.h"
#include "platform/win32/Windows.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <cmath>
#include <ctime>

namespace {

// 100-ns units in a second. Track lengths and starts are counted in these units, m_totalLength in
// seconds.
constexpr int64_t kUnits = 10000000;

} // namespace

// The nothrow form covers only the module's own allocation. An exception from the constructor,
// such as invalid_argument for a missing service, still reaches the caller.
iConvertModule* CreateConvertModule(const ConvertModuleServices& program) {
    return new (std::nothrow) tlxConvertModule(program);
}

tlxConvertModule::tlxConvertModule(const ConvertModuleServices& program, const ProfileMaker& makeProfile)
    : services(program), m_profile(makeProfile ? makeProfile(program.conversion)
                                               : std::make_unique<tlxCompressProfile>(program.conversion)) {
    if (const char* missing = MissingConvertService(program))
        throw std::invalid_argument(std::string("The conversion module lacks its service \"") + missing + "\".");
    // Attached here so that it is the first view of the list: the totals and start times are then
    // worked out before a page's list view reads them.
    m_tracks.Attach(&m_tracksNotify, true);
    m_menu = CreateArchiveMenu(Options().tempFolder, program.startMenu, program.conversion.multiplexer);
}

// Work under way is stopped before anything it could report to goes away. The listener is detached
// next, then the list's own view, so neither the profile nor the list calls into a module that is
// being destroyed.
tlxConvertModule::~tlxConvertModule() {
    if (m_running)
        m_profile->Stop();
    if (m_imaging)
        services.stopArchive(true);
    m_profile->DetachListener();
    m_current = nullptr;
    m_tracks.Attach(&m_tracksNotify, false);
    if (m_menu)
        m_menu->Release();
}

int tlxConvertModule::Ask(const CString& text, UINT type) {
    return services.ask(m_owner, text, type);
}

void tlxConvertModule::NotifyViews() {
    m_tracks.NotifyAll();
}

// ---- stored forms ----

void tlxConvertModule::Serialize(iArchive* a) {
    a->SerializeChild("profile", m_profile.get());
    KeyedValue<4>(a, "m_nPostAction", m_postAction);
    // Dropped before the tracks are read, because loading replaces the list and m_current could be
    // left pointing at an entry that is gone.
    if (!a->IsStoring())
        m_current = nullptr;
    a->SerializeChild("tracks", &m_tracks);
    if (m_menu)
        a->SerializeChild("menu", m_menu);
    if (!a->IsStoring())
        NotifyViews(); // the module's own view, the first, works the totals out once
}

// The parts carry no keys at this level, so profile, post action, tracks and menu must be read in
// the order they are written. The menu's part exists only when m_menu does: a stream written with
// a menu has to be read by a module that has one.
void tlxConvertModule::Serialize(CArchive& ar) {
    m_profile->Serialize(ar);
    if (ar.IsStoring())
        ar << static_cast<LONG>(m_postAction);
    else {
        LONG action = 0;
        ar >> action;
        m_postAction = action;
        m_current = nullptr;
    }
    // The list as its keyed form, written to (or read from) the framework archive.
    if (xArchive* keyed = xArchive::Open(&ar)) {
        m_tracks.Serialize(keyed);
        keyed->Close();
    }
    if (m_menu)
        m_menu->Serialize(ar);
    if (!ar.IsStoring()) {
        RecomputeTotals();
        NotifyViews();
    }
}

// ---- adding sources ----

bool tlxConvertModule::AddOneFile(const CString& path) {
    ConvertLog.Info("Adding File %s", UserPathFromSystem(static_cast<LPCSTR>(path)).c_str());
    // The probe is a track outside the list. Only when SetSource accepts the file is a node made
    // and the probe copied into it, so a refused file never leaves a half-filled row.
    auto probe = std::make_unique<tlxConvertTrack>(*this);
    if (!probe->SetSource(path, nullptr, true)) {
        // The probe has said which file failed and why, in one message; this only follows it in the log.
        CString text;
        if (!text.LoadString(IDS_COULD_NOT_ADD_TRACK))
            text = "Could not add track.";
        ConvertLog.Warning("%s %s", static_cast<LPCSTR>(text), UserPathFromSystem(static_cast<LPCSTR>(path)).c_str());
        return false;
    }
    ConvertLog.Info("Adding Track");
    tlxConvertTracks::CAssoc* node = m_tracks.NewAssoc();
    node->key.SetPath(path);
    node->value.CopyFrom(probe.get());
    // Needs the copied name, so it follows CopyFrom. It works on the node's own value and not on
    // the probe, because the comparison recognises the track by its address in the list.
    MakeDestinationUnique(node->value);
    m_tracks.NotifyCount();
    return true;
}

// The result tells whether there were paths, not whether they were accepted: it is 1 even when
// AddOneFile refuses every one of them.
int tlxConvertModule::AddFiles(const CStringArray* paths, bool clear) {
    std::vector<CString> list;
    if (paths) {
        for (int i = 0; i < paths->GetSize(); ++i)
            list.push_back(paths->GetAt(i));
    } else {
        list = services.chooseFiles();
    }
    // During a batch `clear` is ignored and the new files are simply appended, since the batch
    // still works through the list. Otherwise m_current is reset first, as RemoveAll destroys the
    // entry it may point to.
    if (clear && !m_running) {
        m_current = nullptr;
        m_tracks.RemoveAll();
    }
    if (list.empty())
        return 0;
    for (const CString& path : list)
        AddOneFile(path);
    NotifyViews();
    return 1;
}

void tlxConvertModule::AddDvdTitle() {
    CDVDSource chosen;
    CString folder;
    std::vector<CString> vobs;
    if (services.selectDvdTitle(chosen, folder, vobs, m_profile->VideoFormat) != 0)
        return;
    // D:\VIDEO_TS: the folder's name and its parent.
    CString trimmed = folder;
    while (trimmed.GetLength() > 3 && (trimmed.Right(1) == "\\" || trimmed.Right(1) == "/"))
        trimmed = trimmed.Left(trimmed.GetLength() - 1);
    // For D:\VIDEO_TS the cut is at 2: the name becomes VIDEO_TS and the parent D:, which gets its
    // backslash back below because D: alone would mean the current folder of that drive.
    const int cut = std::max(trimmed.ReverseFind('\\'), trimmed.ReverseFind('/'));
    const CString name = cut < 0 ? trimmed : trimmed.Mid(cut + 1);
    CString parent = cut < 0 ? CString() : trimmed.Left(cut);
    if (parent.GetLength() == 2 && parent[1] == ':')
        parent += "\\";
    CString parentName = parent;
    while (!parentName.IsEmpty() && (parentName.Right(1) == "\\" || parentName.Right(1) == "/"))
        parentName = parentName.Left(parentName.GetLength() - 1);
    const int parentCut = std::max(parentName.ReverseFind('\\'), parentName.ReverseFind('/'));
    parentName = parentCut < 0 ? parentName : parentName.Mid(parentCut + 1);
    if (parentName.Right(1) == ":")
        parentName = parentName.Left(parentName.GetLength() - 1);

    tlxConvertTrack& track = m_tracks[folder];
    track.source = chosen;
    track.source.displayname = name + " in " + CString(UserPathFromSystem(static_cast<LPCSTR>(parent)).c_str());
    track.source.shortname = "DVD_in_" + parentName;
    track.destName = track.source.shortname;
    MakeDestinationUnique(track);
    // The title takes the plain short name, so it stays DVD_in_D even when the destination has
    // just been renamed to DVD_in_D_2.
    track.title = track.source.shortname;
    track.source.isDVDSource = true;
    ConvertLog.Info("DVD Source: %s / %s Aspect %d", static_cast<LPCSTR>(track.source.displayname),
                    static_cast<LPCSTR>(track.destName), track.source.aspect);
    track.source.vobs.RemoveAll();
    for (const CString& vob : vobs) {
        track.source.vobs.Add(vob);
        ConvertLog.Info("Adding VOB: %s", UserPathFromSystem(static_cast<LPCSTR>(vob)).c_str());
    }
    if (vobs.empty()) {
        ConvertLog.Warning("No VOB Files found!");
    } else if (!track.SetSource(vobs.front(), nullptr, true)) {
        return;
    }
    RecomputeTotals();
    NotifyViews();
}

// Starts the capture program with the new file's name as its argument and waits for it to end. The
// recording is offered to AddOneFile only when the program exits with 0 and has left a file that
// is not empty.
void tlxConvertModule::CaptureFromDV() {
    // A capture file of this run alone, under the temporary folder; the capture program refuses to
    // write over an existing file, and an old capture must never be taken for a new one.
    CString folder = Options().tempFolder;
    if (folder.IsEmpty()) {
        char temp[MAX_PATH] = "";
        GetTempPath(sizeof temp, temp);
        folder = temp;
    }
    if (folder.Right(1) != "\\")
        folder += "\\";
    static int counter = 0;
    CString capture;
    // The process id keeps two running copies of the program apart, the counter the captures
    // within one of them: the second capture of process 1234 is xDvRec_1234_2.avi.
    capture.Format("%sxDvRec_%lu_%d.avi", static_cast<LPCSTR>(folder),
                   static_cast<unsigned long>(GetCurrentProcessId()), ++counter);
    // Windows reuses process ids, so a file of an earlier run may bear this very name. Usually
    // there is none, and the failed delete does not matter.
    DeleteFile(capture);
    xFilePath(capture).EnsureParentFolder();

    CString program = services.programFolder();
    if (!program.IsEmpty() && program.Right(1) != "\\")
        program += "\\";
    program += "xdvapp.exe";
    CString commandLine = "\"" + program + "\" \"" + capture + "\"";
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    // CreateProcess takes a writable command line, so it gets a copy. The + 1 brings the
    // terminating null along.
    std::vector<char> line(commandLine.GetString(), commandLine.GetString() + commandLine.GetLength() + 1);
    if (!CreateProcessA(program, line.data(), nullptr, nullptr, TRUE, HIGH_PRIORITY_CLASS, nullptr, nullptr, &startup,
                        &process)) {
        const std::string shown = "\"" + UserPathFromSystem(static_cast<LPCSTR>(program)) + "\" \"" +
                                  UserPathFromSystem(static_cast<LPCSTR>(capture)) + "\"";
        ConvertLog.Error("Could not load DV Module (%s)", shown.c_str());
        return;
    }
    // Starts as a failure, so that nothing is added if the exit code cannot be read.
    DWORD exitCode = 1;
    {
        // The page stays disabled while the capture runs: nothing in it can start a batch, add files
        // or close it under this call; paints and other windows go on.
        LongWork busy(m_owner);
        // The wait is cut into slices of 50 ms because a single long one would keep this thread
        // from handling its messages.
        while (WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT)
            PumpMessages();
        GetExitCodeProcess(process.hProcess, &exitCode);
    }
    CloseHandle(process.hProcess);
    // If both fields hold the same handle, it is closed only once.
    if (process.hThread && process.hThread != process.hProcess)
        CloseHandle(process.hThread);
    if (exitCode == maker::kCaptureExitNoDevice) {
        // Otherwise the click would end without a word: the program only says so on its error output.
        CString text;
        text.LoadString(IDS_NO_DV_CAMERA);
        ConvertLog.Warning("%s", static_cast<LPCSTR>(text));
        Ask(text, MB_OK | MB_ICONINFORMATION);
    }
    if (exitCode != 0)
        return;
    const xFilePath file(capture);
    if (!file.IsFile() || file.GetSize() == 0) {
        ConvertLog.Warning("Could not find DV file: %s", UserPathFromSystem(static_cast<LPCSTR>(capture)).c_str());
        return;
    }
    AddOneFile(capture);
    NotifyViews();
}

// Two tracks never write the same file: a name taken by an earlier track gets "_2", "_3", ...
void tlxConvertModule::MakeDestinationUnique(tlxConvertTrack& track) {
    // Compares whole paths without regard to case, as Windows file names do. Two tracks may
    // therefore share a name as long as their folders or extensions differ.
    auto taken = [&](const CString& path) {
        for (int i = 0; i < m_tracks.GetCount(); ++i) {
            tlxConvertTrack& other = m_tracks.GetAt(i);
            if (&other == &track)
                return false; // only the tracks before it count
            if (other.GetDestPath().CompareNoCase(path) == 0)
                return true;
        }
        return false;
    };
    if (!taken(track.GetDestPath()))
        return;
    // Every try starts from the unchanged base, so a third Film becomes Film_3 and not Film_2_3.
    // The loop ends only because GetDestPath follows destName: each earlier track can then block
    // no more than one number.
    const CString base = track.destName;
    for (int n = 2;; ++n) {
        track.destName.Format("%s_%d", static_cast<LPCSTR>(base), n);
        if (!taken(track.GetDestPath()))
            break;
    }
    ConvertLog.Info("Destination %s renamed to %s", static_cast<LPCSTR>(base), static_cast<LPCSTR>(track.destName));
}

// ---- totals ----

void tlxConvertModule::TracksNotify::OnCount(int) {
    // An exception is logged and goes no further, so the change to the list that caused this call
    // can still be completed.
    try {
        m_module->RecomputeTotals();
    } catch (...) {
        ConvertLog.Warning("Exception in TracksNotify::OnCount");
    }
}

// Start times depend on the order of the tracks, so a refresh works out these alone and leaves
// lengths and sizes as they are.
void tlxConvertModule::TracksNotify::Refresh() {
    m_module->RefreshTrackStarts();
}

// The order counts: the total length goes to the profile, CalcMedia works with it, and only then
// are the tracks' estimates, which follow the profile, renewed and added up. Two tracks of
// 600000000 and 300000000 units make 90 seconds and a TotalMediaTime of 900000000.
void tlxConvertModule::RecomputeTotals() {
    m_totalLength = 0;
    for (int i = 0; i < m_tracks.GetCount(); ++i)
        m_totalLength += static_cast<double>(m_tracks.GetAt(i).length) / kUnits;
    m_profile->TotalMediaTime = static_cast<int64_t>(m_totalLength * kUnits);
    m_profile->CalcMedia();
    RecomputeSizes();
    DbgTrace(4, "Destination Length: %.2f Size: %lld KB\n", m_totalLength, static_cast<long long>(m_totalSize / 1024));
    RefreshTrackStarts();
}

// UpdateAllTracks comes first because the sum is taken over the estimates it renews. An empty list
// gives 0.
void tlxConvertModule::RecomputeSizes() {
    UpdateAllTracks();
    m_totalSize = 0;
    for (int i = 0; i < m_tracks.GetCount(); ++i)
        m_totalSize += m_tracks.GetAt(i).estimatedSize;
}

// Each track starts where the ones before it end: with lengths of 60 s and 30 s the starts are 0
// and 600000000 units.
void tlxConvertModule::RefreshTrackStarts() {
    double sum = 0;
    for (int i = 0; i < m_tracks.GetCount(); ++i) {
        tlxConvertTrack& track = m_tracks.GetAt(i);
        track.start = static_cast<int64_t>(sum * kUnits);
        sum += static_cast<double>(track.length) / kUnits;
    }
}

void tlxConvertModule::TrackChanged() {
    UpdateAllTracks();
    m_tracks.NotifyAll();
}

void tlxConvertModule::UpdateAllTracks() {
    for (int i = 0; i < m_tracks.GetCount(); ++i)
        m_tracks.GetAt(i).UpdateData(0);
}

void tlxConvertModule::EditOptions() {
    // OnCmdMsg already holds the command back during a batch, but this method is also part of the
    // module's interface and can be called directly.
    if (Busy())
        return;
    services.editProfile(*m_profile);
    RecomputeTotals();
    NotifyViews();
}

void tlxConvertModule::SelectFormat(const OutputFormat& format) {
    ConvertLog.Info("Selected Output Format Change: %s", format.name);
    // The format brings its default disc type with it, which replaces the one set before. Both
    // must be in the profile before the media and the totals are worked out from them.
    m_profile->VideoFormat = format.code;
    m_profile->SetCDType(format.defaultCdType);
    m_profile->CalcMedia();
    RecomputeTotals();
    NotifyViews();
}

void tlxConvertModule::EditStartMenu() {
    if (!m_menu)
        return;
    // These lists run parallel: entry i of each belongs to track i. That is why a track that is no
    // DVD source adds a null instead of being left out. The pointers lead into m_tracks, so the
    // list must not change before EditMenu returns.
    std::vector<iThumbSource*> sources;
    std::vector<CDVDSource*> dvdSources; // the start menu's track editor reads them
    std::vector<CString> paths, titles;
    for (int i = 0; i < m_tracks.GetCount(); ++i) {
        tlxConvertTrack& track = m_tracks.GetAt(i);
        sources.push_back(&track);
        dvdSources.push_back(track.source.isDVDSource ? &track.source : nullptr);
        paths.push_back(track.video.file.GetPath());
        titles.push_back(track.GetName());
    }
    const bool edited = m_menu->EditMenu(sources, &dvdSources, &paths, m_profile->Output().projectType, &titles);
    // The thumbnails are put in order whether or not the menu was edited; only the titles wait for
    // `edited`. The size test is there because EditMenu gets the titles by pointer and could hand
    // back fewer.
    for (int i = 0; i < m_tracks.GetCount(); ++i) {
        tlxConvertTrack& track = m_tracks.GetAt(i);
        // A title edited in the menu names the track's button and shows in the list.
        if (edited && size_t(i) < titles.size() && titles[size_t(i)] != track.GetName())
            track.title = titles[size_t(i)];
        if (track.thumbnail && track.thumbnail->Bits())
            track.thumbnail->Resize(360, 288, 2, nullptr);
        track.MakeSmallThumbnail();
    }
    UpdateAllTracks();
    NotifyViews();
}

// ---- commands ----

namespace {
// Remembers whether a state request was answered at all.
struct ProbeUI : CCmdUI {
    bool answered = false;
    // The overrides only note that a handler answered, so asking touches no real control.
    void Enable(BOOL) override { answered = true; }
    void SetCheck(int) override { answered = true; }
    void SetText(LPCSTR) override { answered = true; }
};
} // namespace

// What a running batch must not see changed: the list, the sources, the options, the start menu and
// every setting of the profile.
bool tlxConvertModule::ChangesSettings(UINT id) {
    // A new command of the module that alters the list or the settings must be added here, or it
    // would get through during a batch. Commands of the profile's own table need no entry, as the
    // probe below finds them.
    switch (id) {
    case ID_OPEN_VIDEO:
    case ID_TIMELINE_DELETE:
    case ID_CONVERT_ADD_FILE:
    case ID_CONVERT_ADD_DVD:
    case ID_CONVERT_ADD_DV:
    case IDC_CONVERT_BITRATE:
    case ID_CONVERT_OPTIONS:
    case ID_CONVERT_DESTINATION:
    case ID_TITLE_MENU:
    case ID_FILE_OPEN:
        return true;
    default:
        break;
    }
    if (OutputFormatOfCommand(id))
        return true;
    // Sends the profile's table a state request in place of the command. Whatever row answers by
    // enabling, checking or setting text counts as a setting, and nothing is executed.
    ProbeUI probe;
    probe.m_nID = id;
    m_profileCommands.OnCmdMsg(id, int(CN_UPDATE_COMMAND_UI), &probe, nullptr);
    return probe.answered;
}

// A request goes to the skin, the lock of a running batch, the output formats, the profile's table
// and last the module's message map. From the lock on, the first stage that takes it ends the
// walk.
BOOL tlxConvertModule::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
    // With handlerInfo set, MFC asks who would handle the command instead of having it run. The
    // module does not answer that question.
    if (handlerInfo)
        return FALSE;
    auto* ui = static_cast<CCmdUI*>(extra);
    const bool update = code == int(CN_UPDATE_COMMAND_UI);
    if (update && !ui)
        return FALSE;
    // Comes before the lock, so the skin also hears of requests that a running batch refuses.
    services.skinCommand(this, id, code, extra, handlerInfo);
    // The state request is answered with a disabled control. The command itself is dropped too,
    // since it can arrive without the control's state having been asked first.
    if (Busy() && ChangesSettings(id)) {
        // The batch runs on these settings to its end.
        if (update) {
            ui->Enable(FALSE);
            return TRUE;
        }
        return FALSE;
    }
    if (const OutputFormat* format = OutputFormatOfCommand(id)) {
        if (update) {
            ui->Enable(TRUE);
            ui->SetCheck(m_profile->VideoFormat == format->code ? 1 : 0);
            return TRUE;
        }
        DbgTrace(4, "ACTION %d", int(id));
        SelectFormat(*format);
        return FALSE;
    }
    if (m_profileCommands.OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    // The module's own rows, whatever the control's code: a state request answered is 1, an executed
    // command 0.
    if (update) {
        ui->m_nID = id; // the handlers read the id from the request
        // AnswerProgress gets its turn only when the message map has no answer for the id.
        return CCmdTarget::OnCmdMsg(id, code, extra, nullptr) || AnswerProgress(id, ui);
    }
    DbgTrace(4, "ACTION %d", int(id));
    CCmdTarget::OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
    return FALSE;
}

namespace {
constexpr struct {
    UINT id;
    int32_t action;
} kPostActions[] = {{ID_CONVERT_ACTION_IMAGE, tlxConvertModule::PostImage},
                    {ID_CONVERT_ACTION_BURN, tlxConvertModule::PostBurn},
                    {ID_CONVERT_ACTION_MOVIE, tlxConvertModule::PostMovie},
                    {ID_CONVERT_ACTION_STREAMS, tlxConvertModule::PostStreams}};

// Choosing an action and drawing its check mark both use this lookup, so they cannot disagree. An
// id outside the table counts as PostMovie.
int32_t PostActionOf(UINT id) {
    for (const auto& p : kPostActions)
        if (p.id == id)
            return p.action;
    return tlxConvertModule::PostMovie;
}
} // namespace

// OnUpdateOffered enables without asking for a batch, because OnCmdMsg has already answered for
// the settings by then. Ranges of a single id, as for ID_FILE_OPEN, are used because
// ON_COMMAND_RANGE passes the id to its handler and ON_COMMAND does not.
BEGIN_MESSAGE_MAP(tlxConvertModule, CCmdTarget)
ON_UPDATE_COMMAND_UI(IDOK, OnUpdateOk)
ON_COMMAND(IDCANCEL, OnCancelBatch)
ON_UPDATE_COMMAND_UI(IDCANCEL, OnUpdateOffered)
ON_COMMAND(ID_OPEN_VIDEO, OnAddFiles)
ON_UPDATE_COMMAND_UI(ID_OPEN_VIDEO, OnUpdateOffered)
ON_COMMAND(ID_CONVERT_ADD_FILE, OnAddFiles)
ON_UPDATE_COMMAND_UI(ID_CONVERT_ADD_FILE, OnUpdateOffered)
ON_COMMAND(ID_TIMELINE_DELETE, OnDelete)
ON_UPDATE_COMMAND_UI(ID_TIMELINE_DELETE, OnUpdateDelete)
ON_COMMAND_RANGE(ID_CONVERT_ACTION_IMAGE, ID_CONVERT_ACTION_BURN, OnPostAction)
ON_COMMAND_RANGE(ID_CONVERT_ACTION_MOVIE, ID_CONVERT_ACTION_MOVIE, OnPostAction)
ON_COMMAND_RANGE(ID_CONVERT_ACTION_STREAMS, ID_CONVERT_ACTION_STREAMS, OnPostAction)
ON_UPDATE_COMMAND_UI_RANGE(ID_CONVERT_ACTION_IMAGE, ID_CONVERT_ACTION_BURN, OnUpdatePostAction)
ON_UPDATE_COMMAND_UI(ID_CONVERT_ACTION_MOVIE, OnUpdatePostAction)
ON_UPDATE_COMMAND_UI(ID_CONVERT_ACTION_STREAMS, OnUpdatePostAction)
ON_COMMAND(ID_CONVERT_ADD_DVD, AddDvdTitle)
ON_UPDATE_COMMAND_UI(ID_CONVERT_ADD_DVD, OnUpdateOffered)
ON_COMMAND(ID_CONVERT_ADD_DV, CaptureFromDV)
ON_UPDATE_COMMAND_UI(ID_CONVERT_ADD_DV, OnUpdateOffered)
ON_COMMAND(IDC_CONVERT_BITRATE, OnBitratePercent)
ON_UPDATE_COMMAND_UI(IDC_CONVERT_BITRATE, OnUpdateOffered)
ON_COMMAND(ID_CONVERT_START, OnStart)
ON_UPDATE_COMMAND_UI(ID_CONVERT_START, OnUpdateStart)
ON_COMMAND(ID_CONVERT_CANCEL, OnCancelBatch)
ON_UPDATE_COMMAND_UI(ID_CONVERT_CANCEL, OnUpdateCancel)
ON_COMMAND(ID_CONVERT_OPTIONS, OnEditOptions)
ON_UPDATE_COMMAND_UI(ID_CONVERT_OPTIONS, OnUpdateOffered)
ON_COMMAND(ID_CONVERT_DESTINATION, OnDestination)
ON_UPDATE_COMMAND_UI(ID_CONVERT_DESTINATION, OnUpdateOffered)
ON_COMMAND(ID_TITLE_MENU, EditStartMenu)
ON_UPDATE_COMMAND_UI(ID_TITLE_MENU, OnUpdateOffered)
ON_COMMAND_RANGE(ID_MODE_PLAYER, ID_MODE_CUTTER, OnMode)
ON_UPDATE_COMMAND_UI_RANGE(ID_MODE_PLAYER, ID_MODE_CUTTER, OnUpdateOffered)
ON_COMMAND_RANGE(ID_FILE_OPEN, ID_FILE_OPEN, OnProjectFile)
ON_COMMAND_RANGE(ID_FILE_SAVE, ID_FILE_SAVE, OnProjectFile)
ON_UPDATE_COMMAND_UI(ID_FILE_OPEN, OnUpdateOffered)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateOffered)
END_MESSAGE_MAP()

void tlxConvertModule::OnUpdateOk(CCmdUI* ui) {
    // The map has no command row for IDOK, so the button stays disabled.
    ui->Enable(FALSE);
}

void tlxConvertModule::OnUpdateOffered(CCmdUI* ui) {
    ui->Enable(TRUE);
}

void tlxConvertModule::OnCancelBatch() {
    Cancel();
}

void tlxConvertModule::OnAddFiles() {
    AddFiles(nullptr, false);
}

void tlxConvertModule::OnDelete() {
    if (Busy())
        return;
    m_tracks.RemoveSelected(0);
    NotifyViews();
}

void tlxConvertModule::OnUpdateDelete(CCmdUI* ui) {
    ui->Enable(m_tracks.GetCount() > 0 && !Busy());
}

void tlxConvertModule::OnPostAction(UINT id) {
    m_postAction = PostActionOf(id);
}

void tlxConvertModule::OnUpdatePostAction(CCmdUI* ui) {
    ui->Enable(TRUE);
    ui->SetCheck(m_postAction == PostActionOf(ui->m_nID) ? 1 : 0);
}

// Lengths and start times do not depend on the bit rate, so the sizes alone are worked out and
// CalcMedia is not run from here.
void tlxConvertModule::OnBitratePercent() {
    ConvertLog.Info("Change of Bitrate Percentage");
    // The list's sizes follow the new bit rate at once.
    RecomputeSizes();
    NotifyViews();
}

// One command serves both ways: during a batch it asks to cancel, otherwise it starts one. With an
// empty list it does nothing.
void tlxConvertModule::OnStart() {
    if (Busy()) {
        Cancel();
    } else if (m_tracks.GetCount() > 0) {
        ConvertLog.Info("Starting Converter");
        Start();
    }
}

// Stays enabled during a batch and shows as pressed, because the same button then cancels.
void tlxConvertModule::OnUpdateStart(CCmdUI* ui) {
    ui->Enable(m_tracks.GetCount() > 0 ? TRUE : FALSE);
    ui->SetCheck(Busy() ? 1 : 0);
}

void tlxConvertModule::OnUpdateCancel(CCmdUI* ui) {
    ui->Enable(Busy() ? TRUE : FALSE);
}

void tlxConvertModule::OnEditOptions() {
    EditOptions();
}

// Tracks read the program's options through their host, so each is worked out again once the
// dialog is closed, whether or not something was changed in it.
void tlxConvertModule::OnDestination() {
    services.editDestinationOptions();
    UpdateAllTracks();
    NotifyViews();
}

// The player and the cutter are the main window's.
void tlxConvertModule::OnMode(UINT id) {
    // Sent in the form of a menu command and handled before this call returns. Without a main
    // window the command is dropped.
    if (CWnd* main = AfxGetMainWnd())
        main->SendMessage(WM_COMMAND, id, 0);
}

void tlxConvertModule::OnProjectFile(UINT id) {
    SaveOrOpenItemFile(this, id == ID_FILE_OPEN, "Reel Mark convert project (*.txcp)|*.txcp||", "TXCP", "txcp");
    // Opening may have replaced the profile and the tracks, so everything derived from them is
    // worked out again. Saving changes nothing here.
    if (id == ID_FILE_OPEN) {
        RecomputeTotals();
        NotifyViews();
    }
}
