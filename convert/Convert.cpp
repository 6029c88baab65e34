// Starting a conversion job: checks, the graph or the DVD copy, and the run.
#include "convert/ConversionGraph.h"
#include "resources/resource.h"
#include "convert/ConvertLog.h"
#include "convert/DvdQuickCopy.h"
#include "convert/LogLoadedModules.h"
#include "convert/OverwriteQuestion.h"
#include "convert/tlxCompressProfile.h"

#include "media/xSystemDeviceEnum.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/SyncApi.h"
#include "platform/win32/UserPaths.h"

// The DVD copy reports to the profile as a graph would: progress ticks and one completion. It is
// made for the copy's run, which it reports on.
class tlxCompressProfile::CopyHook final : public DvdQuickCopy::Notify {
public:
    CopyHook(tlxCompressProfile& profile, ConversionRun& run) : m_profile(profile), m_run(run) {}
    void OnProgress(int) override {
        if (const DvdQuickCopy* copy = m_run.dvdCopy.get())
            m_run.TakeCounters(copy->Position(), copy->Total());
        if (m_run.listener && m_run.state == StateEncoding)
            m_run.listener->OnProgress();
    }
    void OnComplete(bool failed, const std::vector<QuickCopyResult>& copied) override {
        if (m_run.state != StateEncoding || m_profile.m_run.get() != &m_run)
            return;
        m_run.results.files.RemoveAll();
        for (const QuickCopyResult& r : copied)
            m_run.results.files.Add(ConvertResult{xFilePath(r.file.c_str()), r.disc});
        m_run.results.failed = failed;
        m_run.results.warning.Empty();
        m_run.state = StateIdle;
        m_profile.NotifyComplete();
    }

private:
    tlxCompressProfile& m_profile;
    ConversionRun& m_run;
};

tlxCompressProfile::tlxCompressProfile(const ConversionServices& services)
    : CompressSettings(services.compressors), m_services(services) {}

tlxCompressProfile::~tlxCompressProfile() = default;

bool tlxCompressProfile::StartDVDCopy(const ConvertJob& job) {
    ConversionRun& run = *m_run;
    if (!run.copyHook)
        run.copyHook = std::make_unique<CopyHook>(*this, run);
    if (!run.dvdCopy)
        run.dvdCopy = std::make_unique<DvdQuickCopy>(run.copyHook.get());
    QuickCopyJob copy;
    // The title's VOB files lie in its VIDEO_TS folder; the job names the first of them.
    copy.source =
        m_run->dvdSource.vobs.GetSize() > 0 ? CString(m_run->dvdSource.vobs[0]) : CString(job.source.GetPath());
    copy.destination = job.destination.GetPath();
    copy.title = m_run->dvdSource.title;
    copy.pgc = m_run->dvdSource.pgc;
    copy.quickCopy = m_run->dvdSource.useQuickCopy;
    copy.requantDvd = m_run->dvdSource.useRequantDVD;
    copy.disc = m_batch.discNumber;
    return run.dvdCopy->Start(copy);
}

bool tlxCompressProfile::Convert(ConvertJob& job) {
    ConvertLog.Info("Converting Source/Dest:");
    ConvertLog.Info("%s", UserPathFromSystem(job.source.GetPath()).c_str());
    ConvertLog.Info("%s", UserPathFromSystem(job.destination.GetPath()).c_str());
    BeginJob(job);
    m_run->dvdSource = job.dvdSource;
    if (!job.graph && job.source.IsEmpty())
        job.source = job.altSource;

    // A name the file system cannot take is refused before anything is opened or written.
    DWORD nameError = ERROR_SUCCESS;
    if (!CheckOutputName(job.destination.GetPath(), nameError)) {
        // The cause first: a long name would push it out of the log's line.
        LogOutputUnwritable(UserPathFromSystem(job.destination.GetPath()).c_str(), nameError);
        m_run->state = StateIdle;
        return false;
    }

    if (CopiesDvdTitle(m_run->dvdSource)) {
        // The copy writes over its destination as a conversion does: only when allowed or agreed.
        if (!m_run->overwrite && !m_run->extra && job.destination.IsFile() &&
            !MayOverwrite({job.destination.GetPath()}, m_run->questionOwner, m_run->ask)) {
            m_run->state = StateIdle;
            return false;
        }
        if (!StartDVDCopy(job)) {
            m_run->state = StateIdle;
            return false;
        }
        LogLoadedModules("Loaded modules after conversion start:");
        return true;
    }

    CString why;
    if (!IsFormatAvailable(VideoFormat, &why)) {
        ConvertLog.Error("%s", static_cast<LPCSTR>(why));
        Stop();
        return false;
    }
    iConversionGraph* own = m_services.graphs.Create(job.graph);
    if (!own) {
        ConvertLog.ErrorRes(IDS_GRAPH_FAILURE, "No filter graph can be made for the conversion.");
        Stop();
        return false;
    }
    const bool created = job.graph == nullptr;
    m_run->graph = own;
    job.graph = own;
    job.grabberCallback = GrabberCallback();
    if (created && !m_run->dvdSource.isDVDSource && !job.source.IsFile()) {
        const DWORD attributes = GetFileAttributes(job.source.GetPath());
        const DWORD why = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_DIRECTORY;
        ConvertLog.ErrorRes(IDS_SOURCE_FILE_MISSING,
                            WithSystemError(UserPathFromSystem(job.source.GetPath()).c_str(), why));
        Stop();
        return false;
    }
    ExpectFirstSample();
    const unsigned errors = ConvertLog.ErrorCount();
    const int built = BuildGraph(job);
    if (built != 0) {
        // Said in general words only when the step that failed did not say why.
        if (built < 0 && ConvertLog.ErrorCount() == errors)
            ConvertLog.ErrorRes(IDS_GRAPH_FAILURE, "The conversion graph could not be built.");
        Stop();
        return false;
    }
    if (m_services.backgroundDrawing)
        m_services.backgroundDrawing(false);
    const HRESULT run = m_run->graph->Run(*this);
    if (run < 0) {
        CString text;
        text.Format("The conversion graph did not start: HRESULT 0x%08X", static_cast<unsigned>(run));
        ConvertLog.Error("%s", static_cast<LPCSTR>(WithSystemError(text, static_cast<DWORD>(run))));
        Stop();
        return false;
    }
    StartMuxWhileEncoding();
    LogLoadedModules("Loaded modules after conversion start:");
    return true;
}
