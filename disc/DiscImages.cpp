// "Save To Image" of a VCD or SVCD project: a cue/bin pair made by the VCD image library, with the
// start menu built first.
#include "disc/ArchiveMessages.h"
#include "resources/resource.h"
#include "disc/ArchiveModule.h"
#include "disc/ArchiveProgress.h"
#include "disc/DiscLog.h"

#include "foundation/DebugTrace.h"
#include "foundation/OutputFile.h"
#include "platform/win32/NativePaths.h"
#include "platform/win32/UserPaths.h"

namespace {
// What the library's log told one Create call.
struct VcdRun {
    bool failed = false;  // an error line (kind 3)
    bool aborted = false; // kinds 4 and 5 end Create
    CString abortText;
};

int vcdLog(void* user, int kind, const char* text) {
    VcdRun& run = *static_cast<VcdRun*>(user);
    if (!text)
        text = "";
    switch (kind) {
    case 1:
    case 2:
        DiscLog.Info(MSG_TALVIX, text);
        DbgTrace(kind == 1 ? 3 : 2, "%s", text);
        break;
    case 3:
        DiscLog.Error(MSG_TALVIX, text);
        run.failed = true;
        break;
    case 4:
    case 5:
        run.aborted = true;
        run.abortText = text;
        break;
    default:
        break;
    }
    return 0;
}

// The library's progress carries no context: it reports to the current run, and answers 1 (stop) once
// that run is to stop.
int vcdProgress(int64_t done, int64_t total) {
    ArchiveProgressScope* run = CurrentArchiveRun();
    if (!run)
        return 0;
    // The window's range is 32-bit; keep the ratio.
    while (total > INT32_MAX) {
        total /= 2;
        done /= 2;
    }
    return run->Report(int32_t(done), int32_t(total)) ? 1 : 0;
}

// The image name without a ".cue" or ".bin" ending (any case).
CString imageBase(CString name) {
    if (name.GetLength() >= 4) {
        const CString ending = name.Right(4);
        if (ending.CompareNoCase(".cue") == 0 || ending.CompareNoCase(".bin") == 0)
            name = name.Left(name.GetLength() - 4);
    }
    return name;
}
} // namespace

CString tlxArchiveModule::JobImageToBurn() const {
    if (IsVideoCdProject(m_job.projectType))
        return imageBase(JobImageFile()) + ".cue";
    return JobImageFile();
}

bool tlxArchiveModule::CreateJobMenu(ArchiveProgressScope& progress, int projectType, bool ntsc) {
    progress.SetStatus(ResourceFormat(kCreatingMenuStatus, "Creating Start Menu..."));
    std::vector<iThumbSource*> sources(m_job.tracks.begin(), m_job.tracks.end());
    const bool made = m_job.menu->CreateMenu(sources, projectType, ntsc);
    if (progress.StopPressed()) {
        DiscLog.WarningText(kMenuStoppedText, "Start menu stopped by the user.");
        return false;
    }
    return made;
}

bool tlxArchiveModule::VCDImageCreate() {
    DiscLog.Info("VCDImageCreate");
    ArchiveProgressScope progress(m_services.progress, &m_stopRequested);
    const int count = int(m_job.tracks.size());
    if (!m_job.menu) {
        DiscLog.Warning("No VCD Menu.");
    } else if (count > MENU_TITLE_LIMIT) {
        DiscLog.ErrorText(kTooManyMenuTitlesText, "A start menu holds at most %d titles; this disc has %d.",
                          int(MENU_TITLE_LIMIT), count);
        return false;
    } else if (!CreateJobMenu(progress, m_job.projectType, DiscIsNtsc())) {
        return false; // it said why; the image needs its file
    }
    const xFilePath image(JobImageFile());
    if (!image.EnsureParentFolder()) {
        DiscLog.ErrorText(kImageWithoutFolderText, "The image file %s has no folder.",
                          UserPathFromSystem(image.GetPath()).c_str());
        return false;
    }
    const CString base = imageBase(image.GetPath());
    const CString cue = base + ".cue", bin = base + ".bin";

    std::unique_ptr<iVcdImageLibrary> library = m_services.loadVcdLibrary();
    if (!library) {
        DiscLog.Error(MSG_TALVIX, "Illegal burn dll");
        return false;
    }
    DiscLog.Info("VCDImageCreate: dll loaded: %s",
                 UserPathFromSystem(static_cast<LPCSTR>(library->FileName())).c_str());
    void* engine = library->InitVideoCD();
    if (!engine) {
        DiscLog.Error(MSG_TALVIX, "could not create burn engine");
        return false;
    }
    if (count == 0)
        DiscLog.Error(MSG_NO_VCD_DATA);
    // A conversion hands the medium it converted for; the dialogs' project uses the chosen capacity.
    library->SetCDSize(engine, VcdCdSize(m_job.mediumSize > 0 ? m_job.mediumSize : m_capacity));
    if (m_job.menu) {
        const CString menuFile = m_job.menu->GetMenuFile();
        DbgTrace(1, "VCDImage: MenuMuxFile %s", (LPCSTR)menuFile);
        library->SetMenufile(engine, menuFile);
    }
    for (int i = 0; i < count; ++i) {
        const CString file = m_job.tracks[size_t(i)]->GetFile(0);
        DbgTrace(1, "VCDImage: Archive Track %d/%d: %s", i, count, (LPCSTR)file);
        library->AddTracks(engine, file);
    }
    library->SetType(engine, m_job.projectType == PROJECT_VCD ? 1 : 2);
    library->SetCuefile(engine, cue);
    library->SetBinfile(engine, bin);
    VcdRun run;
    library->SetLog(engine, vcdLog, &run);

    bool result = false;
    {
        DbgTrace(1, "VCDImage: Create");
        const int created = library->Create(engine, vcdProgress);
        if (created != 0 && progress.StopPressed()) {
            DiscLog.WarningText(IDS_VCD_IMAGE_STOPPED_USER, "VCD image stopped by the user.");
        } else if (run.aborted) {
            DiscLog.Error(MSG_TALVIX, (LPCSTR)run.abortText);
        } else if (created != 0 || run.failed) {
            DiscLog.Error(MSG_TALVIX, static_cast<LPCSTR>(ResourceFormat(IDS_VCD_IMAGE_COULD_NOT_CREATED,
                                                                         "The VCD image could not be created")));
        } else if (!xFilePath(cue).IsFile() || !xFilePath(bin).IsFile()) {
            const CString text = ResourceText(IDS_VCD_IMAGE_LIBRARY_MADE_NO, "The VCD image library made no %s",
                                              xFilePath(cue).IsFile() ? bin : cue);
            DiscLog.Error(MSG_TALVIX, (LPCSTR)text);
        } else {
            progress.SetStatus(ResourceFormat(kCuesheetStatus, "Creating Cuesheet..."));
            result = true;
        }
    }
    library->ReleaseVideoCD(engine);
    return result;
}

bool tlxArchiveModule::CreateDataDisc() {
    std::vector<CString> files;
    for (iArchiveTrack* track : m_job.tracks)
        files.push_back(track->GetFile(0));
    return WriteDataDisc(files, xFilePath(JobImageFile()));
}

bool tlxArchiveModule::WriteDataDisc(const std::vector<CString>& files, const xFilePath& image) {
    std::unique_ptr<iBurnLibrary> library = m_services.loadBurnLibrary();
    if (!library) {
        DiscLog.Error(MSG_NO_BURN_DLL, "");
        return false;
    }
    BurnOptions options;
    options.mode = 1;
    if (!image.EnsureParentFolder()) {
        DiscLog.ErrorText(kImageWithoutFolderText, "The image file %s has no folder.",
                          UserPathFromSystem(image.GetPath()).c_str());
        return false;
    }
    const std::string shownName = UserPathFromSystem(image.GetPath());
    // The disc is written into a file beside the image, which stands for the disc: a run that fails
    // or is stopped keeps an earlier image as it was.
    PendingOutput output;
    DWORD error = ERROR_SUCCESS;
    if (!output.Begin(image.GetPath(), error)) {
        const CString what = ResourceText(IDS_DATA_DISC_IMAGE_NOT_CREATED,
                                          "The data disc image %s could not be created", shownName.c_str());
        DiscLog.Error("%s", static_cast<LPCSTR>(WithSystemError(what, error)));
        return false;
    }
    options.file = output.Temporary();
    options.device = CString("stdio:") + LinuxPathOf(options.file).c_str();
    DiscLog.Info("Burn: file=%s", shownName.c_str());
    options.reserved = 0;
    options.files = files;
    // The library logs every step, not only failures: its lines are information; Show's result tells.
    if (!library->HasShow()) {
        DiscLog.Error("Internal Error: Illegal burning dll (Show)");
        return false;
    }
    DiscLog.Info("Calling BurnDLL");
    const int shown = library->Show(options);
    if (shown == -2) {
        DiscLog.WarningText(IDS_DATA_DISC_STOPPED_USER, "Data disc stopped by the user.");
        return false;
    }
    // A disc image is never empty: the burning engine answering done without writing is a failure.
    const xFilePath written(output.Temporary());
    if (shown != 0 || !written.IsFile() || written.GetSize() == 0) {
        DiscLog.ErrorText(IDS_DATA_DISC_IMAGE_FAILED, "The data disc image %s could not be created.",
                          shownName.c_str());
        return false;
    }
    if (!output.Commit(error)) {
        const CString what = ResourceText(IDS_DATA_DISC_IMAGE_NOT_PLACED,
                                          "The data disc image %s could not be put in place", shownName.c_str());
        DiscLog.Error("%s", static_cast<LPCSTR>(WithSystemError(what, error)));
        return false;
    }
    return true;
}
