// Starting a conversion job: checks, the graph or the DVD copy, and the run.
#include "convert/ConversionGraph.h"
#include "convert/ConvertLog.h"
#include "convert/DvdQuickCopy.h"
#include "convert/LogLoadedModules.h"
#include "convert/OverwriteQuestion.h"
#include "convert/tlxCompressProfile.h"

#include "media/xSampleGrabber.h"
#include "media/xSystemDeviceEnum.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/SyncApi.h"
#include "platform/win32/UserPaths.h"

#include <atomic>

// The DVD copy reports to the profile as a graph would: progress ticks and one completion.
class tlxCompressProfile::CopyHook final : public DvdQuickCopy::Notify {
public:
    explicit CopyHook(tlxCompressProfile& profile) : m_profile(profile) {}
    void OnProgress(int) override {
        if (const DvdQuickCopy* copy = m_profile.m_dvdCopy.get()) {
            std::lock_guard<std::mutex> lock(m_profile.m_counterLock);
            m_profile.m_position = copy->Position();
            m_profile.m_total = copy->Total();
        }
        if (m_profile.listener && m_profile.m_state == StateEncoding)
            m_profile.listener->OnProgress();
    }
    void OnComplete(bool failed, const std::vector<QuickCopyResult>& copied) override {
        if (m_profile.m_state != StateEncoding)
            return;
        m_profile.results.files.RemoveAll();
        for (const QuickCopyResult& r : copied)
            m_profile.results.files.Add(ConvertResult{xFilePath(r.file.c_str()), r.disc});
        m_profile.results.failed = failed;
        m_profile.results.warning.Empty();
        m_profile.m_state = StateIdle;
        if (tlxCompressNotify* notify = m_profile.listener)
            notify->OnComplete(m_profile.results);
    }

private:
    tlxCompressProfile& m_profile;
};

// The profile's own grabber callback: the start time and length of every sample at the grabber.
// The grabber holds it by reference count, so it may outlive the profile (a caller's graph ends
// later); the profile detaches it first.
class tlxCompressProfile::GrabberHook final : public DirectShow::iSampleGrabberCB {
public:
    explicit GrabberHook(tlxCompressProfile& profile) : m_profile(&profile) {}
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    void Detach() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_profile = nullptr;
    }
    void OnGrabberSample(double, IMediaSample* sample) override {
        if (!sample)
            return;
        REFERENCE_TIME start = 0, end = 0;
        const bool hasTime = sample->GetTime(&start, &end) >= 0;
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_profile)
            m_profile->OnGrabberSample(hasTime, start, sample->GetActualDataLength());
    }

private:
    std::atomic<ULONG> m_refs{1};
    std::mutex m_lock;
    tlxCompressProfile* m_profile;
};

ISampleGrabberCB* tlxCompressProfile::GrabberCallback() {
    if (!m_grabberHook)
        m_grabberHook = new GrabberHook(*this);
    return m_grabberHook;
}

tlxCompressProfile::tlxCompressProfile(const ConversionServices& services)
    : CompressSettings(services.compressors), m_services(services) {
    // No worker runs yet: a stop before any returns at once.
    SetEvent(m_workerDone);
}

tlxCompressProfile::~tlxCompressProfile() {
    m_dvdCopy.reset(); // its worker ends before the hook it reports to
    RemoveListFile();
    if (m_grabberHook) {
        m_grabberHook->Detach();
        m_grabberHook->Release();
    }
}

bool tlxCompressProfile::StartDVDCopy(const ConvertJob& job) {
    if (!m_copyHook)
        m_copyHook = std::make_unique<CopyHook>(*this);
    if (!m_dvdCopy)
        m_dvdCopy = std::make_unique<DvdQuickCopy>(m_copyHook.get());
    QuickCopyJob copy;
    // The title's VOB files lie in its VIDEO_TS folder; the job names the first of them.
    copy.source = dvdSource.vobs.GetSize() > 0 ? CString(dvdSource.vobs[0]) : CString(job.source.GetPath());
    copy.destination = job.destination.GetPath();
    copy.title = dvdSource.title;
    copy.pgc = dvdSource.pgc;
    copy.quickCopy = dvdSource.useQuickCopy;
    copy.requantDvd = dvdSource.useRequantDVD;
    copy.disc = discNumber;
    return m_dvdCopy->Start(copy);
}

bool tlxCompressProfile::Convert(ConvertJob& job) {
    ConvertLog.Info("Converting Source/Dest:");
    ConvertLog.Info("%s", UserPathFromSystem(job.source.GetPath()).c_str());
    ConvertLog.Info("%s", UserPathFromSystem(job.destination.GetPath()).c_str());
    BeginJob(job);
    dvdSource = job.dvdSource;
    if (!job.graph && job.source.IsEmpty())
        job.source = job.altSource;

    // A name the file system cannot take is refused before anything is opened or written.
    DWORD nameError = ERROR_SUCCESS;
    if (!CheckOutputName(job.destination.GetPath(), nameError)) {
        // The cause first: a long name would push it out of the log's line.
        LogOutputUnwritable(UserPathFromSystem(job.destination.GetPath()).c_str(), nameError);
        m_state = StateIdle;
        return false;
    }

    if (CopiesDvdTitle(dvdSource)) {
        // The copy writes over its destination as a conversion does: only when allowed or agreed.
        if (!overwrite && !extra && job.destination.IsFile() &&
            !MayOverwrite({job.destination.GetPath()}, questionOwner)) {
            m_state = StateIdle;
            return false;
        }
        if (!StartDVDCopy(job)) {
            m_state = StateIdle;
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
        ConvertLog.ErrorRes(7100, "No filter graph can be made for the conversion.");
        Stop();
        return false;
    }
    const bool created = job.graph == nullptr;
    graph = own;
    job.graph = own;
    job.grabberCallback = GrabberCallback();
    if (created && !dvdSource.isDVDSource && !job.source.IsFile()) {
        const DWORD attributes = GetFileAttributes(job.source.GetPath());
        const DWORD why = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_DIRECTORY;
        ConvertLog.ErrorRes(5022, WithSystemError(UserPathFromSystem(job.source.GetPath()).c_str(), why));
        Stop();
        return false;
    }
    ExpectFirstSample();
    const unsigned errors = ConvertLog.ErrorCount();
    const int built = BuildGraph(job);
    if (built != 0) {
        // Said in general words only when the step that failed did not say why.
        if (built < 0 && ConvertLog.ErrorCount() == errors)
            ConvertLog.ErrorRes(7100, "The conversion graph could not be built.");
        Stop();
        return false;
    }
    if (m_services.backgroundDrawing)
        m_services.backgroundDrawing(false);
    const HRESULT run = graph->Run(*this);
    if (run < 0) {
        CString text;
        text.Format("The conversion graph did not start: HRESULT 0x%08X", static_cast<unsigned>(run));
        ConvertLog.Error("%s", static_cast<LPCSTR>(WithSystemError(text, static_cast<DWORD>(run))));
        Stop();
        return false;
    }
    LogLoadedModules("Loaded modules after conversion start:");
    return true;
}
