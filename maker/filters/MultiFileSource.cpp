/*
 * Delivers the packs of an MPEG-2 program stream from one output pin, taken either from the files
 * of a list joined end to end or from one DVD program chain. The filter object holds the settings
 * under its lock, and the pin works on a copy taken when streaming or pulling begins. The kind of
 * pin connected downstream decides whether a streaming thread pushes samples or the peer reads by
 * position. On both paths a pack first goes to the demux, which writes the chosen tracks to files,
 * and is then edited so that the program stream keeps just the selected audio. Load a list and
 * choose the streams before the graph starts, since a running graph keeps its copy.
 */
#include "maker/filters/MultiFileSource.h"

#include "dvd/DvdTitleReader.h"
#include "mpeg/MultiFileReader.h"
#include "platform/com/ComApi.h"
#include "maker/filters/PackDemux.h"
#include "platform/win32/DrivePaths.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

namespace maker::filters {

namespace {

// Pull positions are rounded to this size and both paths hand packs on in steps of it, so the data
// must begin on a pack boundary.
constexpr long kPack = 2048;
// 32 packs of 2048 bytes make a sample buffer of 65536 bytes.
constexpr long kPacksPerSample = 32;

// Where the packs come from: the joined files, or one chain's cells.
class PackReader {
public:
    // Readers are owned and destroyed through a pointer to this base, so the destructor has to be
    // virtual.
    virtual ~PackReader() = default;
    // May return fewer bytes than asked for, so callers loop until they have enough; zero or less
    // ends the loop.
    virtual int64_t Read(uint8_t* buffer, int64_t count) = 0;
    // Positions count from the start of what the reader delivers.
    virtual bool Seek(int64_t offset) = 0;
    virtual int64_t Size() = 0;
};

class JoinedReader final : public PackReader {
public:
    explicit JoinedReader(const std::vector<std::string>& files) : m_reader(files) {}
    int64_t Read(uint8_t* buffer, int64_t count) override { return m_reader.read(buffer, count); }
    bool Seek(int64_t offset) override { return m_reader.seek(offset); }
    int64_t Size() override { return m_reader.size(); }

private:
    mpdx::MultiFileReader m_reader;
};

class ChainReader final : public PackReader {
public:
    ChainReader(const std::string& folder, int titleSet, int pgc) {
        // The IFOs must be read before the title set can be looked up, and the && skips the lookup
        // when reading fails.
        m_ok = m_reader.readIfos(folder) == 0 && m_reader.titleSet(titleSet);
        // The title VOBs from VTS_nn_1.VOB: the menu VOB VTS_nn_0.VOB is not part of the sectors.
        m_reader.openTitleSet(titleSet, true);
        // The chain is chosen after the title set is opened, and from then on sizes and positions
        // are those the DVD reader reports for it.
        m_reader.selectPgc(pgc);
    }
    bool Ok() const { return m_ok; }
    int64_t Read(uint8_t* buffer, int64_t count) override { return m_reader.read(buffer, int32_t(count)); }
    bool Seek(int64_t offset) override { return m_reader.seek(offset); }
    int64_t Size() override { return m_reader.size(); }

private:
    mpdx::DvdTitleReader m_reader;
    bool m_ok = false;
};

// The packs of the settings: the chain's cells, or the joined files. Null (with `failed`) when the
// chain cannot be read.
std::unique_ptr<PackReader> MakeReader(const MultiFileSource::Settings& s, bool* failed) {
    *failed = false;
    // Chain mode also needs a title set of at least 1 and a listed file to find the folder by.
    // With titleSet 0, or an empty list, the source falls back to the joined files even though
    // chain mode is on.
    if (s.chainMode && s.titleSet >= 1 && !s.files.empty()) {
        // Just the folder of the first listed file matters here: video/VTS_01_1.VOB gives video,
        // and a bare file name gives an empty folder, replaced by the current one.
        const std::string folder = std::filesystem::path(s.files.front()).parent_path().string();
        auto chain = std::make_unique<ChainReader>(folder.empty() ? "." : folder, s.titleSet, s.pgc);
        *failed = !chain->Ok();
        // The reader comes back non-null even when opening failed, so callers must test the flag
        // and not the pointer.
        return chain;
    }
    return std::make_unique<JoinedReader>(s.files);
}

// The chosen audio tracks and subpictures, their files made anew; null with `failed` when one
// cannot be made.
std::unique_ptr<PackDemux> MakeDemux(const MultiFileSource::Settings& s, bool* failed) {
    // The flag is only ever raised here, never cleared, so MakeReader, which resets it, has to run
    // first. After one failure the || skips the remaining files, and the demux is still returned.
    auto demux = std::make_unique<PackDemux>();
    for (const auto& [file, stream] : s.audio)
        *failed = *failed || !demux->AddAudio(stream, file);
    for (const auto& [file, stream] : s.subpictures)
        *failed = *failed || !demux->AddSubpicture(stream, file);
    return demux;
}

// The output pushes packs to a pin that takes samples (a file writer), or is read by a pin that
// pulls (a splitter) through IAsyncReader. Pulled, the packs read in order from the start pass
// through the same extraction of audio tracks and subpictures while the graph runs.
class MultiFileStream final : public tlx::dshow::CSourceStream, public IAsyncReader {
public:
    explicit MultiFileStream(MultiFileSource* source) : CSourceStream(source, u"Output", 0), m_source(source) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        // Offered whether or not the pin is connected, because a pulling pin looks for this
        // interface while it is deciding on the connection.
        if (riid == IID_IAsyncReader)
            return tlx::com::GiveInterface(static_cast<IAsyncReader*>(this), ppv);
        if (riid == IID_IMediaSeeking && m_pull) // the puller seeks
            return (*ppv = nullptr, E_NOINTERFACE);
        return CSourceStream::QueryInterface(riid, ppv);
    }
    // Both bases bring their own IUnknown methods; forwarding them keeps one reference count for
    // the pin.
    ULONG AddRef() override { return CSourceStream::AddRef(); }
    ULONG Release() override { return CSourceStream::Release(); }

    HRESULT CompleteConnect(IPin* receivePin) override {
        IMemInputPin* input = nullptr;
        // This is only a probe for a pin that accepts pushed samples, so the reference is dropped
        // at once and the base class does the real connecting.
        if (SUCCEEDED(receivePin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input))) && input) {
            input->Release();
            m_pull = false;
            return CSourceStream::CompleteConnect(receivePin);
        }
        // A pulling pin has no IMemInputPin, so the base class's completion, which sets up sample
        // transport, is left out.
        m_pull = true;
        return S_OK;
    }
    void BreakConnect() override {
        CSourceStream::BreakConnect();
        // Taken so that the reader is not destroyed while a SyncRead or Length on another thread
        // is using it.
        std::lock_guard<std::mutex> lock(m_pullLock);
        m_pull = false;
        m_pulled.reset();
        m_pulledDemux.reset();
    }
    HRESULT Active() override {
        if (!m_pull)
            return CSourceStream::Active();
        std::lock_guard<std::mutex> lock(m_pullLock);
        const MultiFileSource::Settings s = m_source->Current();
        // Made anew even if a reader exists from a look at the stopped stream, so that settings
        // changed since then take effect. The order matters: MakeReader resets m_pullFailed and
        // MakeDemux adds to it. A failure shows up in the reads that follow, not in the result
        // here.
        m_pulled = MakeReader(s, &m_pullFailed);
        m_pulledDemux = MakeDemux(s, &m_pullFailed);
        m_pulledKeep = s.keptAudio;
        // The extraction files were just made anew, so extraction has to begin again at the first
        // pack.
        m_fed = 0;
        return S_OK;
    }
    HRESULT Inactive() override {
        if (!m_pull)
            return CSourceStream::Inactive();
        std::lock_guard<std::mutex> lock(m_pullLock);
        // Closing ends the extraction files. The reader itself is kept, so the splitter can still
        // read while stopped, but with no demux nothing is extracted then.
        if (m_pulledDemux)
            m_pulledDemux->Close();
        m_pulledDemux.reset();
        return S_OK;
    }

    // IAsyncReader: synchronous reads only (what the splitter uses). Whole packs are read, so that
    // the audio streams not chosen are left out of every pack whatever position is asked for.
    HRESULT RequestAllocator(IMemAllocator*, ALLOCATOR_PROPERTIES*, IMemAllocator**) override { return E_NOTIMPL; }
    HRESULT Request(IMediaSample*, DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT WaitForNext(DWORD, IMediaSample**, DWORD_PTR*) override { return E_NOTIMPL; }
    HRESULT SyncReadAligned(IMediaSample*) override { return E_NOTIMPL; }
    HRESULT SyncRead(LONGLONG position, LONG length, BYTE* buffer) override {
        if (!buffer || position < 0 || length < 0)
            return E_INVALIDARG;
        std::lock_guard<std::mutex> lock(m_pullLock);
        PackReader* reader = PulledReader();
        if (!reader)
            return E_FAIL;
        // Rounds the start down and the end up to whole packs. Position 3000 with length 2000
        // gives first 2048 and last 6144, so two packs are read for 2000 bytes.
        const int64_t first = position / kPack * kPack;
        const int64_t last = (position + length + kPack - 1) / kPack * kPack;
        // A position the reader cannot reach counts as the end of the data, with nothing written
        // to the buffer.
        if (!reader->Seek(first))
            return S_FALSE;
        std::vector<uint8_t> packs(size_t(last - first));
        int64_t got = 0;
        while (got < last - first) {
            const int64_t n = reader->Read(packs.data() + got, last - first - got);
            if (n <= 0)
                break;
            got += n;
        }
        // Only whole packs are handled; a partial pack at the end of the data is delivered
        // unedited.
        for (int64_t at = 0; at + kPack <= got; at += kPack) {
            uint8_t* pack = packs.data() + at;
            // The packs that continue what was extracted so far go through the extraction.
            if (m_pulledDemux && first + at == m_fed) {
                // Each pack is extracted at most once, in order. After a read of bytes 0 to 65535
                // m_fed is 65536: reading the start again feeds nothing, and neither does a jump
                // ahead, until some read covers the pack at 65536. Both values are multiples of
                // the pack size, so the equality test cannot miss it.
                if (!m_pulledDemux->Feed(pack, size_t(kPack)))
                    return E_FAIL;
                m_fed += kPack;
            }
            // Runs after Feed, so the extraction sees the pack as it was read, and runs for packs
            // that were not fed too.
            KeepAudioStreams(pack, size_t(kPack), m_pulledKeep);
        }
        // Takes off the bytes before the requested position. In the example above 952 bytes are
        // skipped; if only 2500 had been read, 1548 would be delivered with S_FALSE. The lower
        // bound covers data that ends before the position.
        const int64_t delivered = std::clamp<int64_t>(got - (position - first), 0, length);
        std::memcpy(buffer, packs.data() + (position - first), size_t(delivered));
        return delivered == length ? S_OK : S_FALSE;
    }
    HRESULT Length(LONGLONG* total, LONGLONG* available) override {
        if (!total || !available)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(m_pullLock);
        PackReader* reader = PulledReader();
        *total = *available = reader ? reader->Size() : 0;
        return reader ? S_OK : E_FAIL;
    }
    // Reads finish within the call, so there are no queued requests to flush.
    HRESULT BeginFlush() override { return S_OK; }
    HRESULT EndFlush() override { return S_OK; }

    HRESULT CheckMediaType(const AM_MEDIA_TYPE* pmt) override {
        return pmt->majortype == MEDIATYPE_Stream && pmt->subtype == MEDIASUBTYPE_MPEG2_PROGRAM ? S_OK : S_FALSE;
    }
    HRESULT GetMediaType(int position, AM_MEDIA_TYPE* pmt) override {
        if (position != 0)
            return S_FALSE;
        *pmt = AM_MEDIA_TYPE{};
        pmt->majortype = MEDIATYPE_Stream;
        pmt->subtype = MEDIASUBTYPE_MPEG2_PROGRAM;
        pmt->formattype = FORMAT_None;
        pmt->lSampleSize = kPack;
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES*) override {
        // Asks for four buffers of 65536 bytes, with no special alignment or prefix. FillBuffer
        // goes by the size the sample really has.
        ALLOCATOR_PROPERTIES want{4, kPack * kPacksPerSample, 1, 0}, actual{};
        return alloc->SetProperties(&want, &actual);
    }

    void OnSegmentStart(REFERENCE_TIME) override {
        const MultiFileSource::Settings s = m_source->Current();
        // MakeReader must come before MakeDemux, because it resets the failure flag that MakeDemux
        // adds to. Each segment starts over with a fresh reader and fresh extraction files.
        m_reader = MakeReader(s, &m_failed);
        m_demux = MakeDemux(s, &m_failed);
        m_keep = s.keptAudio;
    }

    HRESULT FillBuffer(IMediaSample* sample) override {
        if (m_failed || !m_reader)
            return E_FAIL;
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        // Rounded down to whole packs, so that the next sample starts on a pack boundary again.
        const int64_t room = sample->GetSize() / kPack * kPack;
        int64_t got = 0;
        while (got < room) {
            const int64_t n = m_reader->Read(data + got, room - got);
            if (n <= 0)
                break;
            got += n;
        }
        // No more data: the extraction files are closed first, and S_FALSE then ends the stream.
        // If closing fails, the run ends as an error instead of a normal finish.
        if (got == 0)
            return m_demux->Close() ? S_FALSE : E_FAIL;
        for (int64_t at = 0; at < got; at += kPack) {
            // The last pack may be short: 5000 bytes are handled as 2048, 2048 and 904.
            const size_t size = size_t(std::min<int64_t>(kPack, got - at));
            if (!m_demux->Feed(data + at, size))
                return E_FAIL;
            KeepAudioStreams(data + at, size, m_keep);
        }
        sample->SetActualDataLength(long(got));
        // Clears times left from the sample's earlier use; this is a byte stream and carries no
        // sample times.
        sample->SetTime(nullptr, nullptr);
        return S_OK;
    }

private:
    // The pulled reader, made from the settings when first asked for (while stopped, for the
    // splitter's look at the stream) and anew each time the graph starts.
    PackReader* PulledReader() {
        // Call with m_pullLock held. No demux is made here, so a look at the stopped stream leaves
        // the extraction files alone. The reader and its failure flag are kept until the graph
        // starts or the pin is disconnected, so a failed reader is not retried on each call.
        if (!m_pulled) {
            const MultiFileSource::Settings s = m_source->Current();
            m_pulled = MakeReader(s, &m_pullFailed);
            m_pulledKeep = s.keptAudio;
        }
        return m_pullFailed ? nullptr : m_pulled.get();
    }

    // A plain pointer to the filter that created this pin, with no reference taken.
    MultiFileSource* m_source;
    // The members down to m_failed serve the pushing path; those after the lock serve the pulling
    // one.
    std::unique_ptr<PackReader> m_reader;
    std::unique_ptr<PackDemux> m_demux;
    std::vector<int> m_keep;
    bool m_failed = false;

    // Guards the pulled reader, its demux, the kept tracks and m_fed, which the splitter's calls
    // use while the graph may be starting, stopping or disconnecting.
    std::mutex m_pullLock;
    bool m_pull = false;
    std::unique_ptr<PackReader> m_pulled;
    std::unique_ptr<PackDemux> m_pulledDemux;
    std::vector<int> m_pulledKeep;
    bool m_pullFailed = false;
    int64_t m_fed = 0; // the bytes from the start that went through the extraction
};

} // namespace

// One file name per line, blank lines skipped. An empty file that opens still sets ok, with an
// empty list as the result.
std::vector<std::string> ReadListFile(const std::string& path, bool* ok) {
    std::ifstream in(path, std::ios::binary);
    *ok = bool(in);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // The file is opened in binary, so a Windows line end leaves its carriage return here. It
        // has to go before the empty test, or a blank line would count as a name.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

IUnknown* CreateMultiFileSource() {
    // The filter has several interfaces that derive from IUnknown, so the cast names the one to
    // convert through.
    return static_cast<IBaseFilter*>(new MultiFileSource());
}

MultiFileSource::MultiFileSource() : CSource(CLSID_MakerMultiFileSource) {
    m_pins.Add(new MultiFileStream(this));
}

HRESULT MultiFileSource::QueryExtraInterface(REFIID riid, void** ppv) {
    if (riid == IID_IFileSourceFilter)
        return tlx::com::GiveInterface(static_cast<IFileSourceFilter*>(this), ppv);
    if (riid == IID_IDvdSourceSettings)
        return tlx::com::GiveInterface(static_cast<IDvdSourceSettings*>(this), ppv);
    return CSource::QueryExtraInterface(riid, ppv);
}

// The program names the list file and the files it lists in Windows form; they are read at the
// mapped paths.
static std::string NativeFileName(const std::string& path) {
    std::string native;
    // A backslash, or a colon as the second character, marks a Windows path. Other names, and
    // those the mapping refuses, are used unchanged.
    if ((path.find('\\') != std::string::npos || (path.size() > 1 && path[1] == ':')) &&
        LinuxPathFromWindows(path.c_str(), native))
        return native;
    return path;
}

HRESULT MultiFileSource::Load(LPCOLESTR name, const AM_MEDIA_TYPE*) {
    if (!name)
        return E_POINTER;
    bool ok = false;
    const std::string path = tlx::com::FromOle(name);
    // The list is read before the lock is taken, so slow file access does not hold up other calls.
    // A list that cannot be opened leaves the earlier settings as they were.
    std::vector<std::string> files = ReadListFile(NativeFileName(path), &ok);
    if (!ok)
        return VFW_E_NOT_FOUND;
    for (std::string& file : files)
        file = NativeFileName(file);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_state != State_Stopped)
        return VFW_E_NOT_STOPPED;
    // A new list replaces the earlier one.
    m_list = path;
    // Only the files change; the chain selection and chosen tracks stay. m_list keeps the name as
    // the caller gave it, which is what GetCurFile returns, not the mapped path.
    m_settings.files = std::move(files);
    return S_OK;
}

HRESULT MultiFileSource::GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* pmt) {
    // With no list loaded the call succeeds and gives a null name. Otherwise the caller frees the
    // string with CoTaskMemFree.
    if (!name)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    *name = m_list.empty() ? nullptr : tlx::com::TaskMemString(m_list);
    if (pmt)
        *pmt = AM_MEDIA_TYPE{};
    return S_OK;
}

MultiFileSource::Settings MultiFileSource::Current() {
    // Returns a copy, so the pin can work from it without the lock while the setters change the
    // original.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_settings;
}

HRESULT MultiFileSource::ResetSelection() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Goes back to the joined files; the list and the chosen tracks are left alone.
    m_settings.chainMode = false;
    m_settings.titleSet = m_settings.pgc = 0;
    return S_OK;
}

HRESULT MultiFileSource::SetChainMode(int on) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_settings.chainMode = on != 0;
    return S_OK;
}

HRESULT MultiFileSource::GetTitle(int* titleSet) {
    if (!titleSet)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    *titleSet = m_settings.titleSet;
    return S_OK;
}

HRESULT MultiFileSource::SetTitle(int titleSet) {
    // DVD title sets run from 1 to 99; 0 is accepted too and means none, which makes MakeReader
    // use the joined files.
    if (titleSet < 0 || titleSet > 99)
        return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_settings.titleSet = titleSet;
    return S_OK;
}

HRESULT MultiFileSource::SetPgc(int pgc) {
    if (pgc < 0)
        return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_settings.pgc = pgc;
    return S_OK;
}

HRESULT MultiFileSource::GetPgc(int* pgc) {
    if (!pgc)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    *pgc = m_settings.pgc;
    return S_OK;
}

HRESULT MultiFileSource::GetAudioTrackCount(int* count) {
    if (!count)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    *count = int(m_settings.keptAudio.size());
    return S_OK;
}

HRESULT MultiFileSource::AddAudioTrack(const char* file, int, int streamIndex) {
    if (streamIndex < 0)
        return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Kept tracks and extracted tracks are separate lists: one with a file goes into both. Adding
    // the same index twice counts twice.
    m_settings.keptAudio.push_back(streamIndex);
    if (file && *file) // else the track stays in the program stream only
        m_settings.audio.emplace_back(file, streamIndex);
    return S_OK;
}

HRESULT MultiFileSource::AddSubpicture(const char* file, int streamIndex) {
    // Unlike an audio track, a subpicture needs a file, as extraction is all this entry is used
    // for.
    if (!file || !*file || streamIndex < 0)
        return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_settings.subpictures.emplace_back(file, streamIndex);
    return S_OK;
}

HRESULT MultiFileSource::ClearStreams() {
    // Empties the three lists under one lock, so Current cannot return a half-cleared selection.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_settings.audio.clear();
    m_settings.keptAudio.clear();
    m_settings.subpictures.clear();
    return S_OK;
}

} // namespace maker::filters
