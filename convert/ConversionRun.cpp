// One job's state: its start from the job, the counters the grabber feeds and its grabber callback.
#include "convert/ConversionRun.h"

#include "convert/DvdQuickCopy.h"

#include "foundation/DebugTrace.h"
#include "media/xSampleGrabber.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/SyncApi.h"

#include <atomic>

// The run's grabber callback: the start time and length of every sample at the grabber. The
// grabber holds it by reference count, so it may outlive the run (a caller's graph ends later); the
// run detaches it first.
class ConversionRun::GrabberHook final : public DirectShow::iSampleGrabberCB {
public:
    explicit GrabberHook(ConversionRun& run) : m_run(&run) {}
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    void Detach() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_run = nullptr;
    }
    void OnGrabberSample(double, IMediaSample* sample) override {
        if (!sample)
            return;
        REFERENCE_TIME start = 0, end = 0;
        const bool hasTime = sample->GetTime(&start, &end) >= 0;
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_run)
            m_run->OnGrabberSample(hasTime, start, sample->GetActualDataLength());
    }

private:
    std::atomic<ULONG> m_refs{1};
    std::mutex m_lock;
    ConversionRun* m_run;
};

ConversionRun::ConversionRun(const ConvertJob& job, ConversionBatch& batch)
    : batch(batch), noMux(job.noMux), streamsOnly(job.streamsOnly), deleteTempFiles(job.deleteTempFiles),
      overwrite(job.overwrite), questionOwner(job.questionOwner), ask(job.ask), extra(job.extra),
      listener(job.listener), destination(job.destination) {
    if (job.resetTotals) {
        batch.discNumber = 0;
        batch.bytesOnDisc = 0;
    }
    // No worker runs yet: a stop returns at once.
    SetEvent(workerDone);
}

ConversionRun::~ConversionRun() {
    dvdCopy.reset(); // its worker ends before the hook it reports to
    if (!listFile.IsEmpty())
        DeleteFile(listFile);
    if (m_grabberHook) {
        m_grabberHook->Detach();
        m_grabberHook->Release();
    }
}

ISampleGrabberCB* ConversionRun::GrabberCallback() {
    if (!m_grabberHook)
        m_grabberHook = new GrabberHook(*this);
    return m_grabberHook;
}

void ConversionRun::SetTotal(int64_t total) {
    std::lock_guard<std::mutex> lock(m_counterLock);
    m_total = total;
}

void ConversionRun::ExpectFirstSample() {
    std::lock_guard<std::mutex> lock(m_counterLock);
    m_firstSamplePending = true;
}

void ConversionRun::TakeCounters(int64_t position, int64_t total) {
    std::lock_guard<std::mutex> lock(m_counterLock);
    m_position = position;
    m_total = total;
}

void ConversionRun::OnGrabberSample(bool hasTime, int64_t startTime, long length) {
    std::lock_guard<std::mutex> lock(m_counterLock);
    if (hasTime) {
        if (m_firstSamplePending) {
            m_firstSamplePending = false;
            m_firstTime = startTime;
            m_byteCount = 0;
        }
        // Positions count from the first sample, whatever the stream's own start time.
        const int64_t relative = startTime - m_firstTime;
        if (relative > m_position)
            m_position = relative;
    }
    m_byteCount += length;
}

int64_t ConversionRun::GetPosition() {
    std::lock_guard<std::mutex> lock(m_counterLock);
    return m_position;
}

int64_t ConversionRun::GetByteCount() {
    std::lock_guard<std::mutex> lock(m_counterLock);
    return m_byteCount;
}

bool ConversionRun::NoPictureSeen(int64_t& position, int64_t& total) {
    std::lock_guard<std::mutex> lock(m_counterLock);
    position = m_position;
    total = m_total;
    return picturesExpected && m_firstSamplePending;
}

double ConversionRun::GetProgress() {
    int64_t position = 0, total = 0;
    {
        std::lock_guard<std::mutex> lock(m_counterLock);
        position = m_position;
        total = m_total;
    }
    if (total < 1)
        return 0;
    DbgTrace(2, "Progress %f / %f   -  %lld / %lld", static_cast<double>(position), static_cast<double>(total),
             static_cast<long long>(total), static_cast<long long>(position));
    const double share = static_cast<double>(position) / static_cast<double>(total);
    return share < 0 ? 0 : share > 1 ? 1 : share;
}
