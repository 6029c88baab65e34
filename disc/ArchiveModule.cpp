/*
 * Keeps the settings and track list of a disc project and turns them, or a caller's job, into a
 * disc image and, if asked, a burnt disc. OnCmdMsg sends control messages through the message map
 * to handlers that change this state or start a run. ImageFromList wraps the module's own list in
 * a job, so both kinds take the same path: DoArchive copies the job into m_job, ImageCreate picks
 * the maker by project type, and BurnImage follows in burn mode. MasterVolumeFolder works apart
 * from this and makes an image of an existing folder, without the track list.
 */
#include "disc/ArchiveModule.h"
#include "resources/EncodingOptionsIds.h"
#include "resources/MessageIds.h"

#include "disc/ArchiveMessages.h"
#include "disc/ArchiveProgress.h"
#include "disc/DiscLog.h"

#include "dvd/DvdAuthoringJob.h"
#include "foundation/DebugTrace.h"
#include "platform/mfc/wnd/AfxWin.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/NativePaths.h"
#include "platform/win32/ShellPath.h"
#include "platform/win32/UserPaths.h"

#include <algorithm>
#include <stdexcept>

namespace {
constexpr int kAviFile = 0x0005, kWindowsMediaFile = 0x0009; // ClassifyArchiveFile's codes
constexpr UINT kNotForVideoDiscText = 4016;                  // "%s: a video disc takes MPEG files only. ..."
constexpr UINT kImageReadyText = 5127;                       // "The image %s is ready."
constexpr UINT kNoVideoForAudioText = 4014;                  // "No video track matches the audio file %s"
enum {
    ID_VCD = 1198,
    ID_SVCD = 1199,
    ID_DVD = 1200,
    ID_DATA_CD = 1147,
    ID_DATA_DVD = 1148,
    ID_EDIT_TITLE = 1188,
    ID_EDIT_MENU = 1189,
    ID_SAVE_IMAGE = 1192,
    ID_BURN_IMAGE = 1262,
    ID_UDF_SAVE_IMAGE = 1418,
    ID_ADD_TRACKS = 4000,
    ID_DELETE_TRACKS = 4001,
    ID_IMAGE_BROWSE = 1193,
    ID_IMAGE_EDIT = 1194,
    ID_VIDEO_TS_BROWSE = 1196,
    IDS_IMAGE_FILTER = 59140,
    ID_UDF_IMAGE_EDIT = 1417,
    ID_VIDEO_TS_EDIT = 1195,
};

// A missing path is no folder. INVALID_FILE_ATTRIBUTES has all its bits set, the directory bit
// among them, so it has to be ruled out before that bit is tested.
bool IsFolder(const CString& path) {
    const DWORD attributes = GetFileAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Everything a folder holds (files and folders), by name; empty when it holds nothing or is missing.
std::vector<CString> FolderEntries(const CString& folder) {
    std::vector<CString> entries;
    WIN32_FIND_DATA data;
    HANDLE search = FindFirstFile(xFilePath(folder).Combine("*").GetPath(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return entries;
    do {
        const CString name = data.cFileName;
        // These two name the folder itself and its parent. Kept, they would make an empty folder
        // look filled and put both on the data disc.
        if (name != "." && name != "..")
            entries.push_back(xFilePath(folder).Combine(name).GetPath());
    } while (FindNextFile(search, &data));
    FindClose(search);
    // The search promises no order of its own. Sorting by full path gives the same list for the
    // same contents each time.
    std::sort(entries.begin(), entries.end(), [](const CString& a, const CString& b) { return a.Compare(b) < 0; });
    return entries;
}

// Gives -1 for an id that stands for no project type, a value AddTracks refuses.
int projectTypeOf(UINT id) {
    switch (id) {
    case ID_VCD:
        return PROJECT_VCD;
    case ID_SVCD:
        return PROJECT_SVCD;
    case ID_DVD:
        return PROJECT_DVD;
    case ID_DATA_CD:
        return PROJECT_DATA_CD;
    case ID_DATA_DVD:
        return PROJECT_DATA_DVD;
    default:
        return -1;
    }
}
} // namespace

// Returns the name of the first service not given, in the order of the table, or null when all are
// there. The names are worded to end the sentence that checked() throws, so a new entry should
// read well after "no service for".
const char* MissingArchiveService(const ArchiveModuleServices& services) {
    const std::pair<bool, const char*> needed[] = {
        {bool(services.folders), "the folders"},
        {bool(services.progress), "the progress window"},
        {bool(services.tracks.grabThumbnail), "the thumbnail grabber"},
        {bool(services.tracks.editTrack), "the track edit dialog"},
        {bool(services.startMenu), "the start-menu dialog"},
        {services.multiplexer.has_value(), "the multiplexer"},
        {bool(services.wizard), "the wizard"},
        {bool(services.udfDialog), "the UDF image dialog"},
        {bool(services.chooseFiles), "the open dialog"},
        {bool(services.burner), "the burner"},
        {bool(services.unusableCause), "the media check"},
        {bool(services.mediaLength), "the media length"},
        {bool(services.loadVcdLibrary), "the VCD image library"},
        {bool(services.loadBurnLibrary), "the burning library"},
    };
    for (const auto& [given, name] : needed)
        if (!given)
            return name;
    return nullptr;
}

namespace {
// Hands its argument back so that the test can stand inside the constructor's initialiser list,
// before the first service is called.
const ArchiveModuleServices& checked(const ArchiveModuleServices& services) {
    if (const char* missing = MissingArchiveService(services))
        throw std::invalid_argument(std::string("the disc archive was given no service for ") + missing);
    return services;
}
} // namespace

// Members are initialised in the order the class declares them, so m_folders has to be declared
// before m_services. The other way round, `services` would already be moved from when it is
// checked and asked for the folders.
tlxArchiveModule::tlxArchiveModule(ArchiveModuleServices services)
    : m_folders(checked(services).folders()), m_services(std::move(services)) {
    // The builder can be null, which is why m_menu is tested wherever it is used.
    m_menu = CreateArchiveMenu(m_folders.tempDir, m_services.startMenu, *m_services.multiplexer);
}

tlxArchiveModule::~tlxArchiveModule() {
    if (m_menu)
        m_menu->Release();
}

// Asks for the folders afresh, so a run uses those that hold at its start. The menu builder keeps
// its own copy of the temporary folder and has to be told of a change.
void tlxArchiveModule::RefreshFolders() {
    m_folders = m_services.folders();
    if (m_menu)
        m_menu->SetTempDir(m_folders.tempDir);
}

void tlxArchiveModule::SetDefaults() {
    RefreshFolders();
    m_job.projectType = PROJECT_DVD;
    // 734003200 bytes are 700 times 1048576, the same unit in which MediumBytes counts the custom
    // size.
    m_capacity = 734003200;
    m_customSize = 20;
    m_sectorSize = ARCHIVE_SECTOR_SIZE;
    m_imagePath = xFilePath(m_folders.imageDir).Combine("image.bin");
    // DoArchive and DoUdfImage set the defaults themselves while this is false, so a later call
    // does not undo the user's choices.
    m_defaultsApplied = true;
}

// Copies what the caller asks for. The results, imageMade and causeLogged, are not taken over, as
// DoArchive writes them straight into the caller's job. The tracks are pointers, so the caller's
// tracks must live until DoArchive returns.
void tlxArchiveModule::TakeJob(const ArchiveJob& job) {
    m_job.tracks = job.tracks;
    m_job.imageFile = job.imageFile;
    m_job.menu = job.menu;
    m_job.mode = job.mode;
    m_job.projectType = job.projectType;
    m_job.mediumSize = job.mediumSize;
}

bool tlxArchiveModule::DoArchive(ArchiveJob* job) {
    DbgTrace(1, "::DoArchive");
    if (!m_defaultsApplied)
        SetDefaults();
    // Without a job the wizard is run on this module. True then says that it was run, not that an
    // image was made.
    if (!job) {
        m_services.wizard(*this);
        return true;
    }
    TakeJob(*job);
    // The modes that make no image leave this value as it is, so they return true and do not touch
    // the job's imageMade.
    bool result = true;
    switch (m_job.mode) {
    case ARCHIVE_FILE:
        DbgTrace(1, "DoArchive Mode 0 - File");
        break;
    case ARCHIVE_IMAGE:
        DbgTrace(1, "DoArchive Mode 1 - Image");
        result = job->imageMade = ImageCreate();
        job->causeLogged = !result; // every failure of the image names its cause
        break;
    case ARCHIVE_BURN:
        DbgTrace(1, "DoArchive Mode 2 - Burn");
        // A stopped run burns nothing. A burn that fails leaves the image made: the caller says so.
        result = job->imageMade = ImageCreate();
        job->causeLogged = !result;
        result = result && !m_stopRequested && BurnImage();
        break;
    case ARCHIVE_RAW:
        DbgTrace(1, "DoArchive Mode 3 - Raw");
        break;
    default:
        break;
    }
    // The tracks and the menu belong to the caller: nothing of them is kept past this call.
    m_job.tracks.clear();
    // The project type stays in m_job, because the state handlers and the next ImageFromList read
    // it as the current choice.
    m_job.menu = nullptr;
    // With no file named here, JobImageFile falls back to the module's own image path.
    m_job.imageFile = nullptr;
    m_job.mediumSize = 0;
    return result;
}

bool tlxArchiveModule::DoUdfImage(int argument) {
    DbgTrace(1, "::DoArchive");
    if (!m_defaultsApplied)
        SetDefaults();
    // Any argument but 0 does no more than make sure of the defaults; the dialog is not opened.
    if (argument != 0)
        return true;
    m_services.udfDialog(*this);
    return true;
}

// A job that names its own image file goes before the path set in the dialog.
CString tlxArchiveModule::JobImageFile() const {
    return CString(m_job.imageFile ? m_job.imageFile : m_imagePath.GetPath());
}

// Makes the image of the job in m_job, which DoArchive must have filled first. The maker is chosen
// by project type, and the ready message is logged only when it succeeds.
bool tlxArchiveModule::ImageCreate() {
    RefreshFolders();
    // The job's start menu (a conversion brings its own) is made in the temporary folder too, and its
    // files go when the run ends, however it ends, like the run's other temporary files.
    struct MenuFiles {
        iArchiveMenu* menu;
        ~MenuFiles() {
            if (menu)
                menu->RemoveMenuFiles();
        }
    } menuFiles{m_job.menu};
    // The job's builder need not be m_menu, the one RefreshFolders has just told, so it gets the
    // folder here.
    if (m_job.menu)
        m_job.menu->SetTempDir(m_folders.tempDir);
    DiscLog.Info("ImageCreate %s", UserPathFromSystem(static_cast<LPCSTR>(JobImageFile())).c_str());
    bool made = false;
    switch (m_job.projectType) {
    case PROJECT_VCD:
    case PROJECT_SVCD:
        DbgTrace(1, "ImageCreate (S)VCD");
        made = VCDImageCreate();
        break;
    case PROJECT_DVD:
        DbgTrace(1, "ImageCreate DVD");
        made = CreateDVDImage();
        break;
    case PROJECT_DATA_CD:
    case PROJECT_DATA_DVD:
        DbgTrace(1, "ImageCreate DATA");
        made = CreateDataDisc();
        break;
    default:
        DiscLog.ErrorText(IDS_DISC_PROJECT_TYPE_CANNOT_MADE, "A disc of project type %d cannot be made.",
                          m_job.projectType);
        // An early return also passes through the destructor of menuFiles, so the menu's files are
        // removed on this way out too.
        return false;
    }
    if (made)
        ReportImageReady(JobImageFile());
    return made;
}

// The user is told that the work is done and where its image lies.
void tlxArchiveModule::ReportImageReady(const CString& image) {
    CString format;
    // The built-in English text stands in when the string table has none. A text in the table must
    // keep the single %s, since it is used as the format.
    if (!format.LoadString(kImageReadyText))
        format = "The image %s is ready.";
    DiscLog.Info(static_cast<LPCSTR>(format), UserPathFromSystem(static_cast<LPCSTR>(image)).c_str());
}

bool tlxArchiveModule::BurnImage() {
    // Only the image this job made is burnt: a missing one is reported by the burn, and never
    // replaced by an older image of the default name.
    return m_services.burner(*this);
}

// Runs the module's own list as a job. The job holds pointers to the list's elements, so no track
// may be added or removed until DoArchive returns.
bool tlxArchiveModule::ImageFromList(bool burn) {
    // The job points into the module's own list for this call only.
    ArchiveJob job;
    for (int i = 0; i < m_tracks.GetCount(); ++i)
        job.tracks.push_back(&m_tracks.GetAt(i));
    job.menu = m_menu;
    // TakeJob will overwrite m_job's project type with the job's, so the current choice has to be
    // carried along.
    job.projectType = m_job.projectType;
    job.mode = burn ? ARCHIVE_BURN : ARCHIVE_IMAGE;
    return DoArchive(&job);
}

// Says why the file is not added, in one message.
void tlxArchiveModule::ReportNotAdded(const CString& cause) {
    CString format, text;
    if (!format.LoadString(IDS_FILE_WAS_NOT_ADDED))
        format = "The file was not added: %s";
    text.Format(format, static_cast<LPCSTR>(cause));
    DiscLog.Error("%s", static_cast<LPCSTR>(text));
}

// Handles one file in one of two passes: with audioPass false it lists videos, with audioPass true
// it joins sound files to videos already listed. AddTracks may call it twice for one file, so the
// pass that does not fit the file's kind leaves the list alone and says nothing. The media check
// likewise runs only in the fitting pass, which reports an unusable file once.
bool tlxArchiveModule::AddOneTrack(const CString& path, bool audioPass, bool reportMissing) {
    bool audioOnly = false;
    const int code = ClassifyArchiveFile(path, audioOnly);
    if (code == 0) {
        // An unknown kind is reported in the first pass alone, or the second one would say it
        // again.
        if (!audioPass) {
            CString format, cause;
            if (!format.LoadString(IDS_KIND_DISC_DOES_NOT_TAKE))
                format = "%s is of a kind a disc does not take.";
            cause.Format(format, PathFindFileName(path));
            ReportNotAdded(cause);
        }
        return false;
    }
    // A file that is there but holds nothing a disc can be made of is refused with its cause.
    if (audioPass == audioOnly && xFilePath(path).IsFile())
        if (const CString cause = m_services.unusableCause(path); !cause.IsEmpty()) {
            ReportNotAdded(cause);
            return false;
        }
    if (!audioOnly) {
        // A video that is already listed under this path is passed over without a message.
        if (audioPass || m_tracks.Find(path))
            return false;
        // A video disc is authored from MPEG streams: an AVI or Windows Media file would only fail
        // the whole image later.
        const bool mpeg = code != kAviFile && code != kWindowsMediaFile;
        // The range covers VCD, SVCD and DVD. A data disc takes the file as it is.
        if (!mpeg && m_job.projectType >= PROJECT_VCD && m_job.projectType <= PROJECT_DVD) {
            CString format, text;
            if (!format.LoadString(kNotForVideoDiscText))
                format = "%s: a video disc takes MPEG files only. Convert the file to the disc's format first.";
            text.Format(format, UserPathFromSystem(static_cast<LPCSTR>(path)).c_str());
            DiscLog.Error("%s", static_cast<LPCSTR>(text));
            return false;
        }
        tlxArchiveTrack track(m_services.tracks);
        track.m_mainPath = xFilePath(path);
        track.m_title = track.m_mainPath.GetTitle();
        track.m_avFlag = code != 0x0501;
        if (m_services.mediaLength)
            track.m_length = m_services.mediaLength(path);
        // The list is keyed by the path as given, the same key the search for a duplicate uses
        // above.
        m_tracks[path] = track;
        return true;
    }
    // A sound file has to wait for the second pass, when the videos of the same list are there to
    // be matched.
    if (!audioPass)
        return true;
    const xFilePath audio(path);
    bool matched = false;
    // The search goes on after a match, so a sound file joins every listed video of its title. A
    // later sound file with the same title replaces an earlier one.
    for (int i = 0; i < m_tracks.GetCount(); ++i) {
        tlxArchiveTrack& track = m_tracks.GetAt(i);
        if (track.m_mainPath.CompareTitle(audio) == 0) {
            track.m_audioPath = audio;
            matched = true;
        }
    }
    // The list shows the sound file beside its video at once.
    if (matched)
        m_tracks.NotifyAll();
    if (!matched && reportMissing) {
        CString format, text;
        if (!format.LoadString(kNoVideoForAudioText))
            format = "No video track matches the audio file %s";
        text.Format(format, UserPathFromSystem(static_cast<LPCSTR>(path)).c_str());
        DiscLog.Error(MSG_TALVIX, (LPCSTR)text);
    }
    // True here does not mean that a video was found; a sound file without one also ends this way.
    return true;
}

// Takes a single path, a list of paths, or neither, and then asks the user for files. For a list
// the result is true even when single files were refused, as each refusal has been logged by then.
bool tlxArchiveModule::AddTracks(const std::vector<CString>* paths, const char* path) {
    if (path) {
        bool audioOnly = false;
        ClassifyArchiveFile(path, audioOnly);
        // The file's own kind picks the pass, so one call is enough for a single path.
        return AddOneTrack(path, audioOnly, true);
    }
    std::vector<CString> chosen;
    if (!paths) {
        if (m_job.projectType < 0 || m_job.projectType > 4) {
            DiscLog.Error(MSG_TALVIX,
                          "Project type isn't supported. Please add filter to string table for open file dialog box.");
            return false;
        }
        chosen = m_services.chooseFiles(m_job.projectType);
        // `chosen` is declared outside this block because `paths` points to it in the two loops
        // below. An empty choice simply adds nothing.
        paths = &chosen;
    }
    // Videos first, then the audio files join them, so the order of the list does not matter and a
    // missing video is reported once, after the last pass.
    for (const CString& p : *paths)
        AddOneTrack(p, false, false);
    for (const CString& p : *paths)
        AddOneTrack(p, true, true);
    return true;
}

// Gives the folder that holds VIDEO_TS, or the default volume folder when no path is set. For
// example, "D:\Disc\VIDEO_TS" leads to its parent folder, while "D:\Disc" is returned as it
// stands.
CString tlxArchiveModule::VolumeFolder() const {
    if (m_videoTsPath.IsEmpty())
        return xFilePath(m_folders.itemDir).Combine("DVDVolume").GetPath();
    // The button may name the VIDEO_TS folder itself or the folder that holds it.
    xFilePath chosen = m_videoTsPath;
    CString name = chosen.GetPath();
    // Either separator may come last. With neither in the name both searches give -1, and Mid(0)
    // below compares the whole name.
    const int cut = std::max(name.ReverseFind('\\'), name.ReverseFind('/'));
    if (name.Mid(cut + 1).CompareNoCase("VIDEO_TS") == 0)
        return chosen.GetDirectory();
    return name;
}

// Ranges of a single id are there for handlers that take the id as an argument. The ranges over
// several ids need those ids to stay consecutive, as 1198 to 1200 do for VCD, SVCD and DVD. A
// command without a state entry, such as ID_BURN_IMAGE, is enabled by OnCmdMsg.
BEGIN_MESSAGE_MAP(tlxArchiveModule, CCmdTarget)
ON_COMMAND_RANGE(ID_VCD, ID_DVD, OnProjectType)
ON_COMMAND_RANGE(ID_DATA_CD, ID_DATA_DVD, OnProjectType)
ON_UPDATE_COMMAND_UI_RANGE(ID_VCD, ID_DVD, OnUpdateProjectType)
ON_UPDATE_COMMAND_UI_RANGE(ID_DATA_CD, ID_DATA_DVD, OnUpdateProjectType)
ON_COMMAND_RANGE(ID_MEDIA_185MB, ID_MEDIA_44MB, OnMediumSize)
ON_COMMAND_RANGE(ARCHIVE_SIZE_CUSTOM, ARCHIVE_SIZE_CUSTOM, OnMediumSize)
ON_UPDATE_COMMAND_UI_RANGE(ID_MEDIA_185MB, ID_MEDIA_44MB, OnUpdateMediumSize)
ON_UPDATE_COMMAND_UI_RANGE(ARCHIVE_SIZE_CUSTOM, ARCHIVE_SIZE_CUSTOM, OnUpdateMediumSize)
ON_COMMAND(ID_EDIT_TITLE, OnEditTitle)
ON_UPDATE_COMMAND_UI(ID_EDIT_TITLE, OnUpdateEditTitle)
ON_COMMAND(ID_EDIT_MENU, OnEditMenu)
ON_UPDATE_COMMAND_UI(ID_EDIT_MENU, OnUpdateEditMenu)
ON_COMMAND(ID_SAVE_IMAGE, OnSaveImage)
ON_UPDATE_COMMAND_UI(ID_SAVE_IMAGE, OnUpdateSaveImage)
ON_COMMAND(ID_BURN_IMAGE, OnBurnImage)
ON_COMMAND(ID_UDF_SAVE_IMAGE, OnUdfSaveImage)
ON_UPDATE_COMMAND_UI(ID_UDF_SAVE_IMAGE, OnUpdateUdfSaveImage)
ON_COMMAND(ID_ADD_TRACKS, OnAddTracks)
ON_COMMAND(ID_DELETE_TRACKS, OnDeleteTracks)
ON_UPDATE_COMMAND_UI(ID_DELETE_TRACKS, OnUpdateDeleteTracks)
ON_COMMAND_RANGE(ID_IMAGE_BROWSE, ID_IMAGE_BROWSE, OnBrowsePath)
ON_COMMAND_RANGE(ID_VIDEO_TS_BROWSE, ID_VIDEO_TS_BROWSE, OnBrowsePath)
ON_CONTROL_RANGE(EN_CHANGE, ID_IMAGE_EDIT, ID_IMAGE_EDIT, OnPathTyped)
ON_CONTROL_RANGE(EN_CHANGE, ID_UDF_IMAGE_EDIT, ID_UDF_IMAGE_EDIT, OnPathTyped)
ON_CONTROL_RANGE(EN_CHANGE, ID_VIDEO_TS_EDIT, ID_VIDEO_TS_EDIT, OnPathTyped)
ON_UPDATE_COMMAND_UI(ID_IMAGE_EDIT, OnUpdatePathEdit)
ON_UPDATE_COMMAND_UI(ID_UDF_IMAGE_EDIT, OnUpdatePathEdit)
ON_UPDATE_COMMAND_UI(ID_VIDEO_TS_EDIT, OnUpdatePathEdit)
END_MESSAGE_MAP()

BOOL tlxArchiveModule::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // Only a question whether a handler exists: the answer is yes for every id, and nothing is
    // run.
    if (pHandlerInfo)
        return TRUE;
    auto* ui = static_cast<CCmdUI*>(pExtra);
    if (nCode == int(CN_UPDATE_COMMAND_UI)) {
        if (!ui)
            return TRUE;
        ui->m_nID = nID; // the handlers read the id from the request
        // A control without a state of its own is offered.
        if (!CCmdTarget::OnCmdMsg(nID, nCode, pExtra, nullptr))
            ui->Enable(TRUE);
        return TRUE;
    }
    if (nCode == CN_COMMAND)
        DbgTrace(4, "ACTION %d", int(nID));
    // The edits' handlers read the control the change came from.
    m_ui = ui;
    CCmdTarget::OnCmdMsg(nID, nCode, pExtra, nullptr);
    m_ui = nullptr;
    return TRUE;
}

void tlxArchiveModule::OnProjectType(UINT id) {
    m_job.projectType = projectTypeOf(id);
    // Done after the new type is set, since the capacity is judged by it.
    FitCapacityToProjectType();
}

void tlxArchiveModule::OnUpdateProjectType(CCmdUI* ui) {
    ui->Enable(TRUE);
    ui->SetCheck(m_job.projectType == projectTypeOf(ui->m_nID));
}

// Size in bytes of the medium a size command stands for, or -1 for an id that is not in the table.
// The custom size is in units of 1048576 bytes, so the default of 20 gives 20971520.
int64_t tlxArchiveModule::MediumBytes(UINT id) const {
    if (id == ARCHIVE_SIZE_CUSTOM)
        return int64_t(m_customSize) * 1048576;
    const ArchiveMediumSize* size = FindArchiveMediumSize(id);
    return size ? size->sectors * m_sectorSize : -1;
}

void tlxArchiveModule::OnMediumSize(UINT id) {
    // An unknown id gives -1 and leaves the capacity as it was.
    if (const int64_t bytes = MediumBytes(id); bytes >= 0)
        m_capacity = bytes;
}

void tlxArchiveModule::OnUpdateMediumSize(CCmdUI* ui) {
    ui->Enable(TRUE);
    // The mark follows the size in bytes, not the id last chosen, so two commands of equal size
    // are both marked.
    ui->SetCheck(m_capacity == MediumBytes(ui->m_nID));
}

void tlxArchiveModule::OnEditTitle() {
    // The current position is negative when no track is current, and such an index must not reach
    // GetAt.
    if (m_tracks.GetCount() > 0 && m_tracks.GetCurPos() >= 0)
        m_tracks.GetAt(m_tracks.GetCurPos()).Activate(0);
}

void tlxArchiveModule::OnUpdateEditTitle(CCmdUI* ui) {
    ui->Enable(m_tracks.GetCurPos() >= 0);
}

void tlxArchiveModule::OnEditMenu() {
    std::vector<iThumbSource*> sources;
    for (int i = 0; i < m_tracks.GetCount(); ++i)
        sources.push_back(&m_tracks.GetAt(i));
    // The sources point into the track list and are lent for this one dialog. No text list is
    // given, so the edited titles are not handed back here.
    if (m_menu)
        m_menu->EditMenu(sources, nullptr, nullptr, m_job.projectType, nullptr);
}

void tlxArchiveModule::OnUpdateEditMenu(CCmdUI* ui) {
    // The start-menu editor needs the module's builder.
    ui->Enable(m_menu && m_job.projectType >= PROJECT_VCD && m_job.projectType <= PROJECT_DVD);
}

void tlxArchiveModule::OnSaveImage() {
    ImageFromList(false);
}

void tlxArchiveModule::OnUpdateSaveImage(CCmdUI* ui) {
    ui->Enable(!m_imagePath.IsEmpty() && m_tracks.GetCount() > 0);
}

void tlxArchiveModule::OnBurnImage() {
    ImageFromList(true);
}

void tlxArchiveModule::OnUdfSaveImage() {
    MasterVolumeFolder();
}

void tlxArchiveModule::OnUpdateUdfSaveImage(CCmdUI* ui) {
    // VolumeFolder falls back to a folder inside itemDir, so the folders have to be current before
    // it is asked.
    RefreshFolders();
    // The UDF dialog needs no archive tracks: an image path and a volume folder whose VIDEO_TS holds
    // a file set (its VIDEO_TS.IFO), not a folder still empty; or, without VIDEO_TS, a folder of
    // ordinary files for a data disc.
    const CString volume = VolumeFolder();
    const xFilePath videoTs = xFilePath(volume).Combine("VIDEO_TS");
    // The choice between the two cases rests on the same test as in MasterVolumeFolder, so the
    // button judges the folder by the kind of image that would be made of it.
    const bool source =
        IsFolder(videoTs.GetPath()) ? videoTs.Combine("VIDEO_TS.IFO").IsFile() : !FolderEntries(volume).empty();
    ui->Enable(!m_imagePath.IsEmpty() && source);
}

void tlxArchiveModule::OnAddTracks() {
    AddTracks();
}

void tlxArchiveModule::OnDeleteTracks() {
    m_tracks.RemoveSelected(0);
}

void tlxArchiveModule::OnUpdateDeleteTracks(CCmdUI* ui) {
    ui->Enable(m_tracks.GetSelectedCount() > 0);
}

void tlxArchiveModule::OnBrowsePath(UINT id) {
    CString filter;
    filter.LoadString(IDS_IMAGE_FILTER);
    (id == ID_IMAGE_BROWSE ? m_imagePath : m_videoTsPath).ShowSaveDialog(filter, nullptr);
}

// Only the user's typing counts, not the text the state request put there.
void tlxArchiveModule::OnPathTyped(UINT id) {
    // m_ui is set only while OnCmdMsg passes on a change, and it is null when the message came
    // without a request.
    CWnd* edit = m_ui ? m_ui->m_pOther : nullptr;
    if (edit && edit->m_hWnd && GetFocus() == edit->m_hWnd) {
        CString text;
        edit->GetWindowText(text);
        *EditedPath(id) = xFilePath(SystemPathFromUser(LPCSTR(text)).c_str());
    }
}

void tlxArchiveModule::OnUpdatePathEdit(CCmdUI* ui) {
    ui->Enable(TRUE);
    // An edit that has the focus is left alone, or the text would be replaced under the user's
    // typing. The path is shown in the user's form, the reverse of the conversion in OnPathTyped.
    if (!ui->m_pOther || !ui->m_pOther->m_hWnd || GetFocus() != ui->m_pOther->m_hWnd)
        ui->SetText(UserPathFromSystem(LPCSTR(EditedPath(ui->m_nID)->GetPath())).c_str());
}

// Lifts a capacity too small for any DVD when a DVD project is chosen. The 734003200 bytes of
// SetDefaults lie below the 2.6 GB medium, so they become the 4.7 GB one. A capacity that reaches
// the smallest DVD is kept, and going back to a CD project changes nothing.
void tlxArchiveModule::FitCapacityToProjectType() {
    constexpr UINT kSmallestDvd = 2330, kUsualDvd = 2333; // "2.6 GB DVD", "4.7 GB DVD"
    const ArchiveMediumSize* smallest = FindArchiveMediumSize(kSmallestDvd);
    const ArchiveMediumSize* usual = FindArchiveMediumSize(kUsualDvd);
    if ((m_job.projectType == PROJECT_DVD || m_job.projectType == PROJECT_DATA_DVD) && smallest && usual &&
        m_capacity < int64_t(smallest->sectors) * m_sectorSize)
        m_capacity = int64_t(usual->sectors) * m_sectorSize;
}

// The archive's image edit and the UDF dialog's edit share one path, so a change in one shows in
// the other. The callers use the result without a null test, so an edit added to their map entries
// needs a case here.
xFilePath* tlxArchiveModule::EditedPath(UINT id) {
    switch (id) {
    case ID_IMAGE_EDIT:
    case ID_UDF_IMAGE_EDIT:
        return &m_imagePath;
    case ID_VIDEO_TS_EDIT:
        return &m_videoTsPath;
    default:
        return nullptr;
    }
}

// Makes an image of the volume folder: a DVD-Video image when it has a VIDEO_TS folder, otherwise
// a data disc of its contents. The result goes to m_imagePath, not to a job's file.
bool tlxArchiveModule::MasterVolumeFolder() {
    RefreshFolders();
    const CString volume = VolumeFolder();
    if (!IsFolder(xFilePath(volume).Combine("VIDEO_TS").GetPath()))
        return MasterDataFolder(volume);
    ArchiveProgressScope progress(m_services.progress, &m_stopRequested);
    mpdx::DvdAuthoringJob job;
    job.volumeDir = LinuxPathOf(volume);
    job.workDir = LinuxPathOf(m_folders.tempDir);
    job.progress = ArchiveProgressCallback;
    // The callbacks get the progress object through this pointer, so it has to outlive
    // masterImage.
    job.user = &progress;
    job.abortQuery = ArchiveAbortCallback;
    job.log = ArchiveLogCallback;
    // The image's folder is made sure of before mastering starts, so a path that cannot be used
    // fails at once and with its own message.
    if (!m_imagePath.EnsureParentFolder()) {
        DiscLog.ErrorText(kImageWithoutFolderText, "The image file %s has no folder.",
                          UserPathFromSystem(m_imagePath.GetPath()).c_str());
        return false;
    }
    job.imageFile = LinuxPathOf(m_imagePath.GetPath());
    progress.SetStatus(ResourceFormat(kMasteringStatus, "Mastering..."));
    const int32_t result = mpdx::masterImage(job);
    // Tested before the general failure so that a stop by the user is logged as a warning and not
    // as a mastering error.
    if (result == mpdx::DvdStopped) {
        DiscLog.WarningText(kMasteringStoppedText, "Mastering stopped by the user.");
        return false;
    }
    if (result != 0) {
        DiscLog.Error(MSG_DVD_CREATE_ERROR, UserPathFromSystem(m_imagePath.GetPath()).c_str());
        return false;
    }
    ReportImageReady(m_imagePath.GetPath());
    return true;
}

// A folder without VIDEO_TS is not a DVD-Video volume: it becomes a data disc of everything it holds.
bool tlxArchiveModule::MasterDataFolder(const CString& folder) {
    // The list is read once: the entries tested here are the very ones written to the disc.
    const std::vector<CString> entries = FolderEntries(folder);
    if (entries.empty()) {
        DiscLog.ErrorText(IDS_FOLDER_HOLDS_NOTHING_PUT_DISC, "The folder %s holds nothing to put on a disc.",
                          UserPathFromSystem(static_cast<LPCSTR>(folder)).c_str());
        return false;
    }
    ArchiveProgressScope progress(m_services.progress, &m_stopRequested);
    progress.SetStatus(ResourceFormat(kMasteringStatus, "Mastering..."));
    DiscLog.Info(static_cast<LPCSTR>(ResourceFormat(kDataDiscText, "Data disc of the folder %s")),
                 UserPathFromSystem(static_cast<LPCSTR>(folder)).c_str());
    if (!WriteDataDisc(entries, m_imagePath))
        return false;
    ReportImageReady(m_imagePath.GetPath());
    return true;
}

// The order in the archive is capacity, tracks, menu, and it must be the same for storing and
// loading. A module without a menu builder neither writes nor reads the menu part.
void tlxArchiveModule::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << (long long)m_capacity;
    } else {
        // Read through a long long, the type it was stored as, because the archive's operators are
        // chosen by type and both directions have to agree on the width.
        long long capacity = 0;
        ar >> capacity;
        m_capacity = capacity;
    }
    m_tracks.Serialize(ar);
    // The lengths are not stored: the files are read again.
    if (!ar.IsStoring() && m_services.mediaLength)
        for (int i = 0; i < m_tracks.GetCount(); ++i) {
            tlxArchiveTrack& track = m_tracks.GetAt(i);
            // Replaces whatever length the track has after loading, so a file changed since the
            // project was saved shows its present length.
            track.m_length = m_services.mediaLength(track.m_mainPath.GetPath());
        }
    // Loaded tracks take the services of the archive that lists them.
    for (int i = 0; i < m_tracks.GetCount(); ++i)
        m_tracks.GetAt(i).UseServices(m_services.tracks);
    if (m_menu)
        m_menu->Serialize(ar);
}
