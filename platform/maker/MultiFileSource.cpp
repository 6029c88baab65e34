/*
 * Streams MPEG-2 program data to the graph in samples of up to 32 packs, and hands the same bytes
 * to a demultiplexer that was given the chosen audio and subpicture streams with their files. The
 * filter's setters change one settings record under its lock. The pin copies that record at
 * segment start and builds its reader and demultiplexer from the copy, so a change made while
 * streaming waits for the next start. Each sample is then filled from the reader, fed to the
 * demultiplexer and sent on.
 */
#include "platform/maker/MultiFileSource.h"

#include "dvd/DvdTitleReader.h"
#include "mpeg/MultiFileReader.h"
#include "platform/com/ComApi.h"
#include "platform/maker/PackDemux.h"
#include "platform/win32/DrivePaths.h"

#include <filesystem>
#include <fstream>
#include <memory>

namespace tlx::maker {

namespace {

constexpr long kPack = 2048;
constexpr long kPacksPerSample = 32;

// Where the packs come from: the joined files, or one chain's cells.
class PackReader {
public:
    virtual ~PackReader() = default;
    virtual int64_t Read(uint8_t* buffer, int64_t count) = 0;
};

class JoinedReader final : public PackReader {
public:
    explicit JoinedReader(const std::vector<std::string>& files) : m_reader(files) {}
    int64_t Read(uint8_t* buffer, int64_t count) override { return m_reader.read(buffer, count); }

private:
    mpdx::MultiFileReader m_reader;
};

class ChainReader final : public PackReader {
public:
    ChainReader(const std::string& folder, int titleSet, int pgc) {
        // A failed read of the title information or an unknown title set is only remembered here;
        // OnSegmentStart asks for it through Ok.
        m_ok = m_reader.readIfos(folder) == 0 && m_reader.titleSet(titleSet);
        // The title VOBs from VTS_nn_1.VOB: the menu VOB VTS_nn_0.VOB is not part of the sectors.
        m_reader.openTitleSet(titleSet, true);
        // Callers count chains from 1 and the reader from 0, so 3 becomes 2; both 0 and 1 select
        // the first chain.
        m_reader.selectPgc(pgc > 0 ? pgc - 1 : 0);
    }
    bool Ok() const { return m_ok; }
    int64_t Read(uint8_t* buffer, int64_t count) override { return m_reader.read(buffer, int32_t(count)); }

private:
    mpdx::DvdTitleReader m_reader;
    bool m_ok = false;
};

class MultiFileStream final : public dshow::CSourceStream {
public:
    explicit MultiFileStream(MultiFileSource* source) : CSourceStream(source, u"Output", 0), m_source(source) {}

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
        // Asks for four buffers of 2048 * 32 = 65536 bytes, byte aligned and without a prefix.
        ALLOCATOR_PROPERTIES want{4, kPack * kPacksPerSample, 1, 0}, actual{};
        return alloc->SetProperties(&want, &actual);
    }

    // Builds a new reader and demultiplexer for every segment, so no position or stream state
    // carries over. This method returns nothing, so a failure goes into m_failed and FillBuffer
    // reports it as E_FAIL.
    void OnSegmentStart(REFERENCE_TIME) override {
        m_demux = std::make_unique<PackDemux>();
        m_failed = false;
        const MultiFileSource::Settings s = m_source->Current();
        if (s.chainMode && s.titleSet >= 1 && !s.files.empty()) {
            // The title set is looked up in the folder of the first listed file; a bare file name
            // has no parent, so the current folder is used.
            const std::string folder = std::filesystem::path(s.files.front()).parent_path().string();
            auto chain = std::make_unique<ChainReader>(folder.empty() ? "." : folder, s.titleSet, s.pgc);
            m_failed = !chain->Ok();
            m_reader = std::move(chain);
        } else {
            m_reader = std::make_unique<JoinedReader>(s.files);
        }
        // Once m_failed is set, the short-circuit skips the remaining registrations.
        for (const auto& [file, stream] : s.audio)
            m_failed = m_failed || !m_demux->AddAudio(stream, file);
        for (const auto& [file, stream] : s.subpictures)
            m_failed = m_failed || !m_demux->AddSubpicture(stream, file);
    }

    HRESULT FillBuffer(IMediaSample* sample) override {
        if (m_failed || !m_reader)
            return E_FAIL;
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        // Rounded down to whole packs so that packs stay aligned from one sample to the next: room
        // for 5000 bytes gives 4096.
        const int64_t room = sample->GetSize() / kPack * kPack;
        int64_t got = 0;
        // A reader may return less than was asked, for instance where one file ends, so reading
        // goes on until the sample is full or nothing more comes.
        while (got < room) {
            const int64_t n = m_reader->Read(data + got, room - got);
            if (n <= 0)
                break;
            got += n;
        }
        // The demultiplexer is closed only on a call that reads nothing, after the last data has
        // gone out. S_FALSE ends the stream normally; a failed close becomes an error instead.
        if (got == 0)
            return m_demux->Close() ? S_FALSE : E_FAIL;
        // The last piece may be shorter than a pack: 5000 bytes are fed as 2048, 2048 and 904.
        for (int64_t at = 0; at < got; at += kPack)
            if (!m_demux->Feed(data + at, size_t(std::min<int64_t>(kPack, got - at))))
                return E_FAIL;
        sample->SetActualDataLength(long(got));
        // A byte stream has no presentation times, so any times on the reused sample are cleared.
        sample->SetTime(nullptr, nullptr);
        return S_OK;
    }

private:
    MultiFileSource* m_source;
    std::unique_ptr<PackReader> m_reader;
    std::unique_ptr<PackDemux> m_demux;
    bool m_failed = false;
};

} // namespace

// Returns the non-empty lines; ok tells whether the file opened, which sets an empty list apart
// from a missing one. Binary mode leaves line ends as they are, so a trailing carriage return is
// removed by hand.
std::vector<std::string> ReadListFile(const std::string& path, bool* ok) {
    std::ifstream in(path, std::ios::binary);
    *ok = bool(in);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

IUnknown* CreateMultiFileSource() {
    // The cast picks one base, since the filter reaches IUnknown through several interfaces.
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
    // A backslash anywhere or a colon in second place marks the Windows form. A path that cannot
    // be mapped is used unchanged.
    if ((path.find('\\') != std::string::npos || (path.size() > 1 && path[1] == ':')) &&
        LinuxPathFromWindows(path.c_str(), native))
        return native;
    return path;
}

HRESULT MultiFileSource::Load(LPCOLESTR name, const AM_MEDIA_TYPE*) {
    if (!name)
        return E_POINTER;
    bool ok = false;
    // The name is kept as the caller gave it for GetCurFile; only the opened paths are mapped.
    const std::string path = tlx::com::FromOle(name);
    std::vector<std::string> files = ReadListFile(NativeFileName(path), &ok);
    if (!ok)
        return VFW_E_NOT_FOUND;
    for (std::string& file : files)
        file = NativeFileName(file);
    // The list was read before taking the lock, so file access does not hold up other callers. A
    // failed load leaves the earlier list in place.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_state != State_Stopped)
        return VFW_E_NOT_STOPPED;
    // A new list replaces the earlier one.
    m_list = path;
    m_settings.files = std::move(files);
    return S_OK;
}

// With nothing loaded the name is null and the call still succeeds. Otherwise the caller frees the
// string with CoTaskMemFree.
HRESULT MultiFileSource::GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* pmt) {
    if (!name)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    *name = m_list.empty() ? nullptr : tlx::com::TaskMemString(m_list);
    if (pmt)
        *pmt = AM_MEDIA_TYPE{};
    return S_OK;
}

// Returns a copy, so the pin can work through the lists without holding the lock.
MultiFileSource::Settings MultiFileSource::Current() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_settings;
}

// Leaves the files and the stream lists alone; ClearStreams empties the latter.
HRESULT MultiFileSource::ResetSelection() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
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

// Title set 0 means none is chosen: OnSegmentStart then joins the files even in chain mode.
HRESULT MultiFileSource::SetTitle(int titleSet) {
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
    *count = int(m_settings.audio.size());
    return S_OK;
}

// A track without a file succeeds but is not stored, so GetAudioTrackCount does not count it. The
// two unnamed numbers are ignored.
HRESULT MultiFileSource::AddAudioTrack(const char* file, int, int streamIndex) {
    if (streamIndex < 0)
        return E_INVALIDARG;
    if (!file || !*file)
        return S_OK; // the track stays in the program stream only
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_settings.audio.emplace_back(file, streamIndex);
    return S_OK;
}

// Unlike an audio track, a subpicture must name a file.
HRESULT MultiFileSource::AddSubpicture(const char* file, int streamIndex) {
    if (!file || !*file || streamIndex < 0)
        return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_settings.subpictures.emplace_back(file, streamIndex);
    return S_OK;
}

HRESULT MultiFileSource::ClearStreams() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_settings.audio.clear();
    m_settings.subpictures.clear();
    return S_OK;
}

} // namespace tlx::maker
