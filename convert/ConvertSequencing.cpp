// The batch of the conversion module: the start with its disk-space check, one job per track (and
// the extra audio run of a DVD title), the progress, the results, cancel and the post action that
// hands the results to the disc archive one disc at a time.
#include "convert/ConversionGraph.h"
#include "convert/ConvertLog.h"
#include "convert/OutputFormats.h"
#include "convert/tlxConvertModule.h"

#include "platform/mfc/ComponentLog.h"
#include "foundation/DebugTrace.h"
#include "foundation/wnd/xCmdDialog.h"
#include "media/ReferenceTime.h"

#include "platform/comctl/CommCtrl.h"
#include "platform/dshow/PictureShape.h"
#include "resources/resource.h"
#include "platform/win32/NativePaths.h"
#include "platform/user/MessageBox.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/ShellPath.h"
#include "platform/win32/UserPaths.h"
#include "platform/win32/VolumePath.h"

#include <algorithm>
#include <ctime>
#include <map>

namespace {

// The profile's state name ("IDLE", "ENCODING", "MUXING") as the page shows it, in the program's
// language.
CString StateWord(const CString& name) {
    static const struct {
        const char* name;
        UINT text;
    } words[] = {{"IDLE", 5309}, {"ENCODING", 5310}, {"MUXING", 5311}};
    for (const auto& w : words)
        if (name == w.name)
            return ResourceFormat(w.text, w.name);
    return name;
}

constexpr int64_t kUnits = 10000000;
constexpr int64_t kTempNeed = 2097152;  // bytes the temporary drive needs
constexpr UINT kNoDiskSpaceText = 5741; // "Cannot determine the available disk space in %s ..."
constexpr UINT kFreeSpaceOnText = 5742; // "Free space on"
constexpr UINT kExtendedInformationText = 5184, kDriveNeedsText = 5185;
constexpr UINT kIdleHintText = 2338; // "Add files, choose a format, press Convert."
constexpr UINT kBatchShapeText = 5192;

CString ByteSize(int64_t bytes) {
    char text[64] = "";
    StrFormatByteSize(bytes, text, sizeof text);
    return text;
}

int32_t NowSeconds() {
    return static_cast<int32_t>(std::time(nullptr));
}

int64_t NowUnits() {
    ReferenceTime t;
    t.SetNow();
    return t.m_value;
}

// The mount point of the file system that holds (or will hold) the path: the one to measure and to
// count the batch's files against. The drive's root when the system cannot tell.
CString RootOf(const CString& path) {
    char volume[MAX_PATH * 4] = "";
    if (GetVolumePathName(path, volume, sizeof volume))
        return volume;
    return xFilePath(path).GetRoot().GetPath();
}

// Space per drive, in the order the drives are first met.
struct DriveSpace {
    CString root;
    int64_t free = 0, film = 0, image = 0, temporary = 0;
    int64_t Left() const { return free - film - image - temporary; }
};

} // namespace

// ---- results ----

tlxConvertModule::Result::Result(tlxConvertTrack* owner_, const xFilePath& file_, const xFilePath& second)
    : file(file_), secondFile(second), owner(owner_) {}

tlxConvertModule::Result& tlxConvertModule::Result::operator=(const Result& other) {
    file = other.file;
    secondFile = other.secondFile;
    owner = other.owner;
    return *this;
}

CString tlxConvertModule::Result::GetFile(int index) {
    switch (index) {
    case 0:
        return file.GetPath();
    case 1:
        return secondFile.GetPath();
    default:
        return CString();
    }
}

// ---- progress history ----

void tlxConvertModule::SampleHistory::Reset(int32_t now) {
    count = 0;
    lastSampleTime = now - interval;
    samples[0] = 0;
}

void tlxConvertModule::SampleHistory::Sample(int32_t now, int64_t position) {
    if (now - lastSampleTime <= interval)
        return;
    for (int i = capacity; i > 0; --i)
        samples[i] = samples[i - 1];
    samples[0] = position;
    count = std::min(count + 1, capacity + 1);
    lastSampleTime = now;
}

int64_t tlxConvertModule::SampleHistory::Rate() const {
    if (count < 2)
        return 0;
    return (samples[0] - samples[count - 1]) / (static_cast<int64_t>(interval) * (count - 1));
}

// ---- the batch ----

bool tlxConvertModule::Start() {
    if (Busy() || m_tracks.GetCount() == 0)
        return false;
    m_results.clear();
    // The user may have given two tracks one name since they were added.
    for (int i = 0; i < m_tracks.GetCount(); ++i)
        MakeDestinationUnique(m_tracks.GetAt(i));
    const ConvertOptions options = Options();
    if (m_profile->Output().estimatesSize) {
        std::vector<DriveSpace> drives;
        CString report;
        auto drive = [&](const CString& root) -> DriveSpace& {
            for (DriveSpace& d : drives)
                if (d.root.CompareNoCase(root) == 0)
                    return d;
            DriveSpace d;
            d.root = root;
            const int64_t space = services.freeSpace(root);
            if (space < 0) {
                CString format, error;
                format.LoadString(kNoDiskSpaceText);
                error.Format(format, UserPathFromSystem(static_cast<LPCSTR>(root)).c_str());
                report += error;
            } else {
                d.free = space;
                CString freeOn;
                freeOn.LoadString(kFreeSpaceOnText);
                ConvertLog.Info("%s %s: %s", static_cast<LPCSTR>(freeOn),
                                UserPathFromSystem(static_cast<LPCSTR>(root)).c_str(),
                                static_cast<LPCSTR>(ByteSize(space)));
            }
            drives.push_back(d);
            return drives.back();
        };
        // Every destination drive of the batch holds the films of its tracks (twice while the
        // intermediate files are kept).
        const int64_t filmFactor = options.deleteTempFiles ? 1 : 2;
        for (int i = 0; i < m_tracks.GetCount(); ++i) {
            tlxConvertTrack& track = m_tracks.GetAt(i);
            drive(RootOf(track.GetDestPath())).film += track.estimatedSize * filmFactor;
        }
        drive(RootOf(options.imageFolder)).image += m_totalSize;
        drive(RootOf(options.tempFolder)).temporary += kTempNeed;
        for (const DriveSpace& d : drives) {
            // In the user's language: the report shows it.
            const CString info = ResourceText(
                kDriveNeedsText, "Free space on %s: %s\nFilm files: %s\nImage files: %s\nTemporary files: %s",
                UserPathFromSystem(static_cast<LPCSTR>(d.root)).c_str(), static_cast<LPCSTR>(ByteSize(d.free)),
                static_cast<LPCSTR>(ByteSize(d.film)), static_cast<LPCSTR>(ByteSize(d.image)),
                static_cast<LPCSTR>(ByteSize(d.temporary)));
            ConvertLog.Info("%s", static_cast<LPCSTR>(info));
            ConvertLog.Info("left space on drive %s: before/after: %s / %s",
                            UserPathFromSystem(static_cast<LPCSTR>(d.root)).c_str(),
                            static_cast<LPCSTR>(ByteSize(d.free)), static_cast<LPCSTR>(ByteSize(d.Left())));
            if (d.Left() < 0) {
                CString format, line;
                if (!format.LoadString(IDS_MORE_DISK_SPACE_REQUIRED))
                    format = "%s additional disk space is required in %s to complete conversion.\n";
                line.Format(format, static_cast<LPCSTR>(ByteSize(-d.Left())),
                            UserPathFromSystem(static_cast<LPCSTR>(d.root)).c_str());
                report += line + "\n" + ResourceFormat(kExtendedInformationText, "Extended information:") + "\n" +
                          info + "\n";
            }
        }
        if (!report.IsEmpty()) {
            CString tail;
            if (!tail.LoadString(IDS_FREE_DISK_SPACE_HINT))
                tail = "\nYou should free the requested disk space in order to complete the conversion.\nPlease "
                       "provide additional space and press OK button";
            report += tail;
            ConvertLog.Info("%s", static_cast<LPCSTR>(report));
            if (Ask(report, MB_OKCANCEL | MB_ICONWARNING) == IDCANCEL)
                return false;
        }
    }
    m_batchWide = ChooseBatchShape();
    NextTrack(true);
    return m_running;
}

int32_t tlxConvertModule::ChooseBatchShape() {
    const bool discs = m_postAction == PostImage || m_postAction == PostBurn;
    const OutputFormat& format = m_profile->Output();
    if (!discs || format.kind != OutputKind::Mpeg || !format.picture.mayBeWide)
        return -1; // a VCD's pictures are 4:3 whatever its sources
    // One title set holds one shape: the one of most of the picture area, so that a narrow title
    // does not letterbox a majority of wide ones, nor a wide one pillarbox narrow ones.
    double wideArea = 0, narrowArea = 0;
    for (int i = 0; i < m_tracks.GetCount(); ++i) {
        const tlxConvertTrack& track = m_tracks.GetAt(i);
        SourcePicture picture;
        if (track.source.isDVDSource) {
            picture.aspectX = track.source.aspect == 3 ? 16 : 4;
            picture.aspectY = track.source.aspect == 3 ? 9 : 3;
        } else {
            const tlx::dshow::PictureShape shape =
                tlx::dshow::ReadPictureShape(LinuxPathOf(track.video.file.GetPath()));
            picture.aspectX = shape.Known() ? shape.aspectX : track.width;
            picture.aspectY = shape.Known() ? shape.aspectY : track.height;
        }
        (picture.Wide() ? wideArea : narrowArea) += double(track.width) * track.height;
    }
    const int32_t wide = wideArea > narrowArea ? 1 : 0;
    ConvertLog.Info("%s", static_cast<LPCSTR>(ResourceText(kBatchShapeText,
                                                           "The titles of the discs are made %s, the shape of most "
                                                           "of the batch's picture area.",
                                                           wide ? "16:9" : "4:3")));
    return wide;
}

bool tlxConvertModule::StartJob(bool extraRun) {
    tlxConvertTrack& track = *m_current;
    const bool first = !m_batchStarted;
    const ConvertOptions options = Options();
    ConvertJob job;
    job.resetTotals = first;
    job.listener = this;
    job.destination.SetPath(track.GetDestPath());
    job.deleteTempFiles = options.deleteTempFiles;
    job.tempFolder = options.tempFolder;
    job.overwrite = options.overwriteFiles;
    job.questionOwner = m_owner;
    job.ask = services.ask;
    job.sectionArg1 = 2;
    job.sectionArg2 = 0;
    // Only the streams-only action keeps the elementary streams unmultiplexed, also when it was stored.
    job.streamsOnly = m_postAction == PostStreams;
    m_extraRun = extraRun;
    m_quickCopy = false;
    m_extraAudioFile.Empty();
    if (extraRun) {
        const int stream = track.source.audioTracks.empty() ? 0 : track.source.audioTracks.front()->streamindex;
        m_extraAudioFile = track.source.GetAudioTempFile(stream, track.GetDestFolder());
        job.source.SetPath(m_extraAudioFile);
        job.extra = 1;
    } else {
        job.source = track.source.isDVDSource && !track.source.listfile.IsEmpty() ? xFilePath(track.source.listfile)
                                                                                  : track.video.file;
        job.altSource = track.audio.file;
        job.extra = 0;
        job.dvdSource = track.source;
        m_quickCopy = track.source.isDVDSource && track.source.useQuickCopy;
        // The normal run of a title whose audio is encoded apart keeps its streams for the extra run.
        job.noMux = track.source.isDVDSource && track.source.useAudioTempFile &&
                    track.audio.mode == tlxConvertTrack::Stream::ModeEncode && !m_profile->CopiesDvdTitle(track.source);
    }
    // A title joining a disc of the image or burn that follows takes the picture of the disc's titles.
    if (!first && (m_postAction == PostImage || m_postAction == PostBurn))
        job.disc = m_profile->CurrentDiscPicture();
    if (!job.disc.Fixed())
        job.disc.wide = m_batchWide; // a disc's first title takes the batch's shape
    m_deleteTempFiles = job.deleteTempFiles;

    if (!track.EnsureDestFolder()) {
        ConvertLog.ErrorText(IDS_COULD_NOT_CREATE_DIRECTORY, "Could not create directory %s",
                             UserPathFromSystem(static_cast<LPCSTR>(track.GetDestFolder())).c_str());
        return false;
    }
    if (!extraRun)
        StartClocks(first);
    // The source's medium: a track on a disc warns when another disc is in the drive.
    ConvertLog.Info("Source track entry volume %s / %x", static_cast<LPCSTR>(track.volumeName), track.volumeId);
    {
        char label[257] = "", fsName[64] = "";
        DWORD serial = 0, maxComponent = 0, flags = 0;
        GetVolumeInformation(RootOf(job.source.GetPath()), label, sizeof label, &serial, &maxComponent, &flags, fsName,
                             sizeof fsName);
        ConvertLog.Info("Source file volume %s / %x, system: %s", label, serial, fsName);
        if (track.isOnRemovableMedia && serial != track.volumeId)
            ConvertLog.Warning("input file not found on media - insert media");
        label[0] = fsName[0] = 0;
        serial = 0;
        GetVolumeInformation(RootOf(job.destination.GetPath()), label, sizeof label, &serial, &maxComponent, &flags,
                             fsName, sizeof fsName);
        ConvertLog.Info("Destination file volume %s / %x, system: %s", label, serial, fsName);
    }
    if (!m_profile->Convert(job)) {
        // The cause has been reported (or the user declined to overwrite): the log notes the rest.
        ConvertLog.Info("The conversion of %s did not start.", UserPathFromSystem(job.source.GetPath()).c_str());
        return false;
    }
    CString running;
    if (!running.LoadString(IDC_CONVERT_STATUS_LINE))
        running = "Running conversion";
    ConvertLog.Info("%s", static_cast<LPCSTR>(running));
    m_running = true;
    m_batchStarted = true;
    return true;
}

void tlxConvertModule::StartClocks(bool batch) {
    m_current->conversionStart = NowUnits();
    if (batch)
        m_batchStart = m_current->conversionStart;
    m_history.Reset(NowSeconds());
}

bool tlxConvertModule::NextTrack(bool first) {
    int position = 0;
    if (first) {
        ConvertLog.Info("FirstTrack");
        m_batchStarted = false;
    } else {
        ConvertLog.Info("NextTrack");
        if (!m_current)
            return true;
        CDVDSource& dvd = m_current->source;
        if (!m_extraRun && dvd.isDVDSource && dvd.useAudioTempFile && dvd.audioExtraDone == 0 &&
            m_current->audio.mode == tlxConvertTrack::Stream::ModeEncode && !m_profile->CopiesDvdTitle(dvd)) {
            ConvertLog.Info("EncodeAudioExtra = true");
            dvd.audioExtraDone = 1;
            UpdateProgressPanel();
            if (StartJob(true))
                return false;
            // The extra run did not start: the batch goes on with the next track.
        }
        position = m_tracks.FindPos(tlxConvertTracks::AssocFromValue(m_current)) + 1;
    }
    // The first track from here that starts; one that cannot start is skipped after its error.
    for (; position < m_tracks.GetCount(); ++position) {
        DbgTrace(4, "i<tracks.GetCount()&&i>0");
        m_current = &m_tracks.GetAt(position);
        m_current->source.audioExtraDone = 0; // each batch runs a title's extra audio run again
        // The page shows the track's time from now on, questions before its run included.
        StartClocks(!m_batchStarted);
        UpdateProgressPanel();
        if (StartJob(false))
            return false;
    }
    DbgTrace(4, "NOT i<tracks.GetCount()&&i>0");
    m_current = nullptr;
    m_extraRun = m_quickCopy = false;
    UpdateProgressPanel();
    return true;
}

void tlxConvertModule::EndBatch() {
    m_running = false;
    m_current = nullptr;
    m_extraRun = m_quickCopy = false;
    UpdateProgressPanel();
}

void tlxConvertModule::OnProgress() {
    m_history.Sample(NowSeconds(), JobPosition());
    UpdateProgressPanel();
}

void tlxConvertModule::OnComplete(const ConvertResults& results) {
    if (!m_running || !m_current)
        return; // a completion after Cancel belongs to no batch
    // A source that ended early is said before its film counts as made.
    if (!results.failed && !results.warning.IsEmpty())
        Ask(results.warning, MB_OK | MB_ICONWARNING);
    if (!m_running || !m_current)
        return; // cancelled while the warning was shown
    if (!results.failed) {
        DbgTrace(4, "ConvertComplete: %d files", results.files.GetSize());
        for (int i = 0; i < results.files.GetSize(); ++i) {
            const ConvertResult& r = results.files[i];
            DbgTrace(4, "result file %s, cd %d", r.file.GetPath(), r.disc);
            m_results.emplace_back(Result(m_current, r.file, r.file), r.disc);
        }
        for (size_t i = 0; i < m_results.size(); ++i) {
            DbgTrace(4, "1 mapresult %d %s", int(i), m_results[i].first.file.GetPath());
            DbgTrace(4, "1 mapvalues %d %i", int(i), m_results[i].second);
        }
    }
    if (m_extraRun && m_deleteTempFiles && !m_extraAudioFile.IsEmpty())
        DeleteFile(m_extraAudioFile);
    if (NextTrack(false)) {
        m_running = false;
        m_current = nullptr;
        Complete();
        ConvertLog.Info("TrackNext ok.");
    } else {
        ConvertLog.Info("TrackNext false.");
    }
    UpdateProgressPanel();
}

bool tlxConvertModule::Cancel() {
    if (!Busy() || m_imagingCancelled)
        return true;
    CString question;
    if (!question.LoadString(IDS_YOU_SURE_CANCEL_CONVERSION))
        question = "are you sure to cancel conversion?";
    if (Ask(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    if (m_imaging) {
        // The archive runs below this call on the stack: it is asked to stop and ends its work at its
        // next progress report; Complete takes it from there.
        m_imagingCancelled = true;
        services.stopArchive(true);
        UpdateProgressPanel();
        return true;
    }
    m_current = nullptr;
    m_running = false; // first, so that a completion the stop still delivers is not acted on
    m_profile->Stop();
    if (m_extraRun && m_deleteTempFiles && !m_extraAudioFile.IsEmpty())
        DeleteFile(m_extraAudioFile);
    EndBatch();
    return true;
}

CString tlxConvertModule::MakeImageFileName(int disc) {
    CString name = Options().imageFolder;
    if (name.IsEmpty() || (name.Right(1) != "\\" && name.Right(1) != "/"))
        name += "\\";
    name += "image" + TimestampSuffix();
    if (disc >= 0) {
        CString number;
        number.Format("_%0.2d", disc);
        name += number;
    }
    name += m_profile->Output().imageExtension;
    return name;
}

bool tlxConvertModule::Complete() {
    if (m_owner)
        if (CWnd* owner = CWnd::FromHandle(m_owner))
            owner->UpdateDialogControls(this, FALSE);
    DbgTrace(4, "Convert::Complete(): PostAction = %d", m_postAction);
    if (m_postAction == PostMovie || m_results.empty())
        return true;
    // The discs of this batch: a batch on one disc gets no number in its image name, each disc of
    // a batch on several discs gets its own.
    std::vector<int> discs;
    for (const auto& r : m_results)
        if (std::find(discs.begin(), discs.end(), r.second) == discs.end())
            discs.push_back(r.second);
    const bool numbered = discs.size() > 1;
    bool ok = true, imageMade = true, causeLogged = false;
    m_imaging = true;
    m_imagingCancelled = false;
    services.stopArchive(false);
    UpdateProgressPanel();
    for (int disc : discs) {
        std::vector<Result> records;
        for (const auto& r : m_results)
            if (r.second == disc)
                records.push_back(r.first);
        ArchiveJob job;
        for (Result& record : records)
            job.tracks.push_back(&record);
        job.menu = m_menu;
        job.mediumSize = m_profile->GetMediaSize();
        job.projectType = m_profile->Output().projectType;
        job.mode = m_postAction;
        const CString image = MakeImageFileName(numbered ? disc : -1);
        job.imageFile = image;
        ConvertLog.Info("ConvertComplete: Archive Tracks %d CD %d %s", int(job.tracks.size()), disc,
                        UserPathFromSystem(static_cast<LPCSTR>(image)).c_str());
        for (size_t i = 0; i < records.size(); ++i)
            DbgTrace(4, "Archive Track %d: %s", int(i), records[i].file.GetPath());
        const bool archived = services.archive(job);
        if (m_imagingCancelled) {
            // Nothing of a stopped run is left looking like a disc image.
            if (!archived) {
                DeleteFile(image);
                if (image.Right(4).CompareNoCase(".bin") == 0)
                    DeleteFile(image.Left(image.GetLength() - 4) + ".cue");
            }
            ok = false;
            break;
        }
        if (!archived) {
            ok = false;
            imageMade = job.imageMade; // a failed burn has said why; its image is there
            causeLogged = job.causeLogged;
            break; // the discs after a failed one are not handed over
        }
    }
    const bool cancelled = m_imagingCancelled;
    m_imaging = m_imagingCancelled = false;
    services.stopArchive(false);
    UpdateProgressPanel();
    if (cancelled) {
        ConvertLog.WarningText(IDS_MAKING_DISC_IMAGE_WAS_CANCELLED, "Making the disc image was cancelled.");
    } else if (!ok && !imageMade && !causeLogged) { // one message per failure: the archive's names it
        CString text;
        if (!text.LoadString(IDS_ERROR_CREATING_DISK_IMAGE))
            text = "Error creating disk image.";
        ConvertLog.Error("%s", static_cast<LPCSTR>(text));
    }
    return ok;
}

// ---- the progress display ----

int64_t tlxConvertModule::JobDuration() {
    return m_current ? m_current->length : 0;
}

int64_t tlxConvertModule::JobPosition() {
    if (!m_current)
        return 0;
    const int64_t length = JobDuration();
    if (m_quickCopy) // the copy counts bytes: its share of the track's length
        return static_cast<int64_t>(m_profile->GetProgress() * static_cast<double>(length));
    const int64_t position = m_profile->GetPosition();
    return length > 0 ? std::clamp<int64_t>(position, 0, length) : std::max<int64_t>(position, 0);
}

int tlxConvertModule::TrackPercent() {
    if (!m_current)
        return 0;
    return std::clamp(static_cast<int>(m_profile->GetProgress() * 100), 0, 100);
}

int tlxConvertModule::OverallPercent() {
    if (!m_current || m_totalLength <= 0)
        return 0;
    const double done = static_cast<double>(m_current->start + JobPosition()) / kUnits;
    return std::clamp(static_cast<int>(done / m_totalLength * 100), 0, 100);
}

int64_t tlxConvertModule::TrackRemaining() {
    const int overall = OverallPercent();
    const int64_t rate = m_history.Rate();
    if (!m_current || overall < 2 || overall > 100 || rate <= 0)
        return -1;
    const int64_t seconds = (JobDuration() - JobPosition()) / rate;
    return seconds > 0 ? seconds : -1;
}

int64_t tlxConvertModule::BatchRemaining() {
    const int overall = OverallPercent();
    const int64_t rate = m_history.Rate();
    if (!m_current || overall < 2 || overall > 100 || rate <= 0)
        return -1;
    const int64_t total = static_cast<int64_t>(m_totalLength * kUnits);
    const int64_t seconds = (total - m_current->start - JobPosition()) / rate;
    return seconds > 0 ? seconds : -1;
}

void tlxConvertModule::UpdateProgressPanel() {
    if (!m_owner)
        return;
    if (auto* dialog = dynamic_cast<xCmdDialog*>(CWnd::FromHandlePermanent(m_owner)))
        dialog->UpdateGroup("progress", this, FALSE);
}

bool tlxConvertModule::AnswerProgress(UINT id, CCmdUI* ui) {
    auto bar = [&](int percent) {
        if (ui->m_pOther && ui->m_pOther->m_hWnd)
            ::SendMessage(ui->m_pOther->m_hWnd, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
    };
    auto percentText = [](int percent) {
        CString text;
        text.Format("%d%%", percent);
        return text;
    };
    auto remaining = [&](int64_t seconds) {
        if (!m_current || (id == IDC_CONVERT_BATCH_REMAINING && !m_running)) {
            ui->SetText("");
        } else if (seconds <= 0) {
            ui->SetText("-");
        } else {
            ui->SetText(ReferenceTime(seconds * kUnits).Format());
        }
    };
    switch (id) {
    case IDC_CONVERT_TRACK_PROGRESS: {
        if (!m_current) {
            bar(0);
            ui->SetText("");
            return true;
        }
        CString name;
        double fraction = 0;
        m_profile->GetState(name, fraction);
        const int percent = TrackPercent();
        bar(percent);
        CString text;
        if (name.IsEmpty())
            text.Format("%d%%", percent);
        else
            text.Format("%s: %d%%", static_cast<LPCSTR>(StateWord(name)), percent);
        ui->SetText(text);
        return true;
    }
    case IDC_CONVERT_BATCH_PROGRESS:
    case IDC_CONVERT_BATCH_PERCENT:
        if (!m_current && !m_running) {
            if (id == IDC_CONVERT_BATCH_PROGRESS)
                bar(0);
            ui->SetText("");
            return true;
        }
        if (id == IDC_CONVERT_BATCH_PROGRESS)
            bar(OverallPercent());
        ui->SetText(percentText(OverallPercent()));
        return true;
    case IDC_CONVERT_TOTAL_LENGTH:
        ui->Enable(TRUE);
        ui->SetText(ReferenceTime(static_cast<int64_t>(m_totalLength * kUnits)).Format());
        return true;
    case IDC_CONVERT_TOTAL_SIZE:
        ui->SetText(m_totalSize > 0 ? ByteSize(m_totalSize) : CString("0"));
        return true;
    case IDC_CONVERT_DISC_COUNT: {
        const int64_t media = m_profile->GetMediaSize();
        if (media <= 0) {
            // Said once; the count keeps its last text until the media size is known again.
            if (!m_mediaSizeReported) {
                m_mediaSizeReported = true;
                ConvertLog.Error("CD Size = 0 , maybe delete .dat file and try again");
                Ask("CD Size = 0 , maybe delete .dat file and try again", MB_OK | MB_ICONERROR);
            }
            return true;
        }
        m_mediaSizeReported = false;
        const int64_t volumes = m_totalSize <= 0 ? 0 : (m_totalSize + media - 1) / media;
        m_volumesText.Format("%lld", static_cast<long long>(volumes));
        ui->SetText(m_volumesText);
        return true;
    }
    case IDC_CONVERT_TRACK_ELAPSED:
        ui->Enable(TRUE);
        ui->SetText(m_current ? ReferenceTime(NowUnits() - m_current->conversionStart).Format() : "");
        return true;
    case IDC_CONVERT_BATCH_ELAPSED:
        ui->Enable(TRUE);
        ui->SetText(m_running || m_current ? ReferenceTime(NowUnits() - m_batchStart).Format() : "");
        return true;
    case IDC_CONVERT_STATUS_LINE: {
        // The status line: converting (or making the batch's images), else what to do.
        CString text;
        if (Busy() || m_current)
            text.LoadString(IDC_CONVERT_STATUS_LINE);
        else
            text.LoadString(kIdleHintText);
        ui->SetText(text);
        return true;
    }
    case IDC_CONVERT_TRACK_REMAINING:
        remaining(TrackRemaining());
        return true;
    case IDC_CONVERT_BATCH_REMAINING:
        remaining(BatchRemaining());
        return true;
    case IDC_CONVERT_BITRATE_TEXT: {
        ui->Enable(TRUE);
        CString text;
        text.Format("%d kB/s", m_profile->GetBitrate(false) / 1000);
        ui->SetText(text);
        return true;
    }
    case IDC_CONVERT_TRACK_NAME: {
        // Linux names are case-sensitive: the file is named as the user finds it.
        ui->SetText(m_current ? CString(m_current->GetDisplayText(0)) : CString());
        return true;
    }
    case IDC_CONVERT_TRACK_PERCENT:
        ui->SetText(m_current ? percentText(TrackPercent()) : CString(""));
        return true;
    default:
        return false;
    }
}
