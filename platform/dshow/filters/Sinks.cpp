// The AVI Mux, the Windows Media (ASF) writer and the File Writer.
#include "platform/com/ComApi.h"
#include "platform/dshow/Allocator.h"
#include "platform/dshow/Errors.h"
#include "platform/dshow/WindowsMediaProfiles.h"
#include "platform/dshow/filters/CodecTable.h"
#include "platform/dshow/filters/Decoder.h"
#include "platform/dshow/filters/FilterUuids.h"
#include "platform/dshow/filters/Mux.h"
#include "platform/win32/DrivePaths.h"
#include "platform/win32/Kernel.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tlx::dshow {
namespace {

// Serves both as libavformat's buffer and as the size asked for each output sample, so a full
// buffer normally leaves as one sample.
constexpr int kIoBufferSize = 64 * 1024;

// Pads to two digits and grows beyond them: 1 gives "Input 01", 12 gives "Input 12" and 100 gives
// "Input 100".
std::u16string NumberedName(const char16_t* kind, size_t n) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02zu", n);
    std::u16string name = kind;
    for (const char* c = digits; *c; ++c)
        name += char16_t(*c);
    return name;
}

// ---- AVI Mux: the container's bytes leave through the output pin, timed by file position

class CAviMux;

class CAviOutputPin final : public CBaseOutputPin {
public:
    explicit CAviOutputPin(CBaseFilter* filter) : CBaseOutputPin(filter, u"AVI Out") {}
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* pmt) override {
        // A null subtype is let through because a peer may leave it open; GetMediaType names AVI
        // in the type it offers.
        return pmt && pmt->majortype == MEDIATYPE_Stream &&
                       (pmt->subtype == MEDIASUBTYPE_Avi || pmt->subtype == GUID_NULL)
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT GetMediaType(int position, AM_MEDIA_TYPE* pmt) override {
        if (position != 0)
            return VFW_S_NO_MORE_ITEMS;
        *pmt = AM_MEDIA_TYPE{};
        pmt->majortype = MEDIATYPE_Stream;
        pmt->subtype = MEDIASUBTYPE_Avi;
        pmt->formattype = FORMAT_None;
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) override {
        // Alignment is raised to at least 1 when the peer left it at 0. The allocator may settle
        // on another buffer size than the one asked for, so WriteBytes goes by the size of the
        // sample it gets.
        ALLOCATOR_PROPERTIES want{4, kIoBufferSize, std::max(1L, props->cbAlign), 0}, actual{};
        return alloc->SetProperties(&want, &actual);
    }

    // Writes bytes at the current position as one or more samples.
    int WriteBytes(const uint8_t* data, int size) {
        // A write larger than a sample is split: 100000 bytes through 65536-byte samples from
        // position 0 go out as 0 to 65536 and 65536 to 100000. The sample times are these byte
        // offsets, not times.
        int done = 0;
        while (done < size) {
            IMediaSample* sample = nullptr;
            if (FAILED(GetDeliveryBuffer(&sample)))
                return AVERROR(EIO);
            BYTE* dest = nullptr;
            sample->GetPointer(&dest);
            int n = std::min(size - done, int(sample->GetSize()));
            std::memcpy(dest, data + done, size_t(n));
            sample->SetActualDataLength(n);
            REFERENCE_TIME start = position, end = position + n;
            sample->SetTime(&start, &end);
            // The sample is released before the result is looked at, so a failed delivery does not
            // leak it. The position moves only after a delivery that worked.
            HRESULT hr = Deliver(sample);
            sample->Release();
            if (FAILED(hr))
                return AVERROR(EIO);
            position += n;
            // Bytes rewritten earlier in the file do not shorten it: after 1000000 bytes, going
            // back to 4 and writing 4 leaves position at 8 and length at 1000000.
            length = std::max(length, position);
            done += n;
        }
        return size;
    }
    // The next byte goes to position; length is the furthest end written so far, which
    // SeekCallback uses for size requests and seeks from the end. OpenOutput resets both.
    int64_t position = 0, length = 0;
};

class CAviMux final : public CMux, public IConfigAviMux, public IConfigInterleaving {
public:
    CAviMux() : CMux(CLSID_AviDest, "avi", AV_CODEC_ID_NONE, AV_CODEC_ID_NONE), m_output(this) {
        AddInput(new CMuxInputPin(this, NumberedName(u"Input ", 1), GUID_NULL));
        m_extraPin = &m_output;
    }
    // Shutdown has to run here: once the base destructor is reached, m_output is gone and the
    // virtual calls no longer lead to this class.
    ~CAviMux() override { Shutdown(); }
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return CMux::QueryInterface(riid, ppv); }
    ULONG AddRef() override { return CMux::AddRef(); }
    ULONG Release() override { return CMux::Release(); }

    HRESULT CheckInput(const AM_MEDIA_TYPE& mt) override {
        if (VideoOutputFormatOf(mt.subtype) && BitmapHeaderOf(mt))
            return S_OK;
        // Types outside the picture table are tried out: if they can be turned into codec
        // parameters, the stream can be described to the container. The parameters are thrown
        // away, and freeing copes with a failed allocation.
        AVCodecParameters* par = avcodec_parameters_alloc();
        bool ok = par && ParametersFromMediaType(mt, par);
        avcodec_parameters_free(&par);
        return ok ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // A free input pin is always there for the next stream.
    void OnInputConnected() override {
        // One free pin is enough, so nothing is added while one exists. With Input 01 and Input 02
        // both connected, Input 03 appears.
        for (CMuxInputPin* pin : Inputs())
            if (!pin->IsConnected())
                return;
        AddInput(new CMuxInputPin(this, NumberedName(u"Input ", Inputs().size() + 1), GUID_NULL));
    }

    HRESULT SetMasterStream(LONG iStream) override {
        m_master = iStream;
        return S_OK;
    }
    HRESULT GetMasterStream(LONG* pStream) override {
        if (!pStream)
            return E_POINTER;
        *pStream = m_master;
        return S_OK;
    }
    HRESULT SetOutputCompatibilityIndex(BOOL fOldIndex) override {
        m_oldIndex = fOldIndex;
        return S_OK;
    }
    HRESULT GetOutputCompatibilityIndex(BOOL* pfOldIndex) override {
        if (!pfOldIndex)
            return E_POINTER;
        *pfOldIndex = m_oldIndex;
        return S_OK;
    }
    HRESULT put_Mode(InterleavingMode mode) override {
        // The range test relies on the modes being consecutive values from INTERLEAVE_NONE to
        // INTERLEAVE_NONE_BUFFERED.
        if (mode < INTERLEAVE_NONE || mode > INTERLEAVE_NONE_BUFFERED)
            return E_INVALIDARG;
        m_mode = mode;
        return S_OK;
    }
    HRESULT get_Mode(InterleavingMode* pMode) override {
        if (!pMode)
            return E_POINTER;
        *pMode = m_mode;
        return S_OK;
    }
    // Either pointer may be null, which leaves that setting as it was; get_Interleaving skips null
    // pointers in the same way.
    HRESULT put_Interleaving(const REFERENCE_TIME* prtInterleave, const REFERENCE_TIME* prtPreroll) override {
        if (prtInterleave)
            m_interleave = *prtInterleave;
        if (prtPreroll)
            m_preroll = *prtPreroll;
        return S_OK;
    }
    HRESULT get_Interleaving(REFERENCE_TIME* prtInterleave, REFERENCE_TIME* prtPreroll) override {
        if (prtInterleave)
            *prtInterleave = m_interleave;
        if (prtPreroll)
            *prtPreroll = m_preroll;
        return S_OK;
    }

protected:
    HRESULT QueryExtraInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IConfigAviMux)
            return GiveInterface(static_cast<IConfigAviMux*>(this), ppv);
        if (riid == IID_IConfigInterleaving)
            return GiveInterface(static_cast<IConfigInterleaving*>(this), ppv);
        return CMux::QueryExtraInterface(riid, ppv);
    }
    AVIOContext* OpenOutput() override {
        // A second run starts again at the beginning of the file. The context is marked seekable
        // below because the AVI muxer goes back to fill in sizes it learns only at the end.
        m_output.position = m_output.length = 0;
        // The buffer must come from av_malloc, since libavformat may free or replace it. It
        // belongs to the context once that exists; until then it has to be freed here.
        auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
        AVIOContext* io =
            buffer ? avio_alloc_context(buffer, kIoBufferSize, 1, &m_output, nullptr, WriteCallback, SeekCallback)
                   : nullptr;
        if (!io)
            av_free(buffer);
        else
            io->seekable = AVIO_SEEKABLE_NORMAL;
        return io;
    }
    void CloseOutput(AVIOContext* io) override {
        if (!io)
            return;
        // Flushing sends the last bytes through WriteCallback, so the output pin must still be
        // usable. The buffer is then freed through the context, which may hold another one than
        // OpenOutput gave it, and which does not free it itself.
        avio_flush(io);
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
    // Ends the stream downstream; a File Writer connected there closes its file on this and
    // reports completion to the graph.
    void OnFinished() override { m_output.DeliverEndOfStream(); }
    // Full or capture interleaving keeps the streams within the interleave time of each other.
    void Configure(AVFormatContext* format) override {
        // The interleave is in 100 ns units, so the default 10000000 becomes 1000000 microseconds,
        // one second. With INTERLEAVE_NONE or a time of zero or less, libavformat keeps its own
        // limit.
        if (m_mode != INTERLEAVE_NONE && m_interleave > 0)
            format->max_interleave_delta = m_interleave / 10; // microseconds
    }

private:
    static int WriteCallback(void* opaque, uint8_t* buf, int size) { // FFmpeg before 6 passes it unqualified
        return static_cast<CAviOutputPin*>(opaque)->WriteBytes(buf, size);
    }
    // Seeking sends nothing downstream: it only moves the position that the next sample will
    // carry.
    static int64_t SeekCallback(void* opaque, int64_t offset, int whence) {
        auto* out = static_cast<CAviOutputPin*>(opaque);
        // AVSEEK_FORCE is a flag added to the request, so it is removed before the comparisons.
        // AVSEEK_SIZE asks for the length and must not move the position.
        whence &= ~AVSEEK_FORCE;
        if (whence == AVSEEK_SIZE)
            return out->length;
        // From position 100, SEEK_CUR with -8 gives 92. An unknown origin becomes -1 and is
        // refused together with targets before the start; a target past the end is allowed and
        // leaves length alone until something is written.
        int64_t target = whence == SEEK_SET   ? offset
                         : whence == SEEK_CUR ? out->position + offset
                         : whence == SEEK_END ? out->length + offset
                                              : -1;
        if (target < 0)
            return AVERROR(EINVAL);
        out->position = target;
        return target;
    }

    CAviOutputPin m_output;
    LONG m_master = -1;
    BOOL m_oldIndex = TRUE;
    InterleavingMode m_mode = INTERLEAVE_NONE;
    REFERENCE_TIME m_interleave = 10000000, m_preroll = 0;
};

// ---- the file a sink writes: opened at Pause, closed at Stop

class FileTarget {
public:
    ~FileTarget() { Close(); }
    HRESULT SetName(LPCOLESTR name) {
        if (!name)
            return E_POINTER;
        std::string native;
        // Both names are stored only after the path has been translated, so a name that fails
        // leaves the earlier one in force. The Windows form is kept for GetName, the Linux form
        // for opening.
        if (!LinuxPathFromWindows(tlx::com::FromOle(name).c_str(), native))
            return HRESULT_FROM_WIN32(3); // ERROR_PATH_NOT_FOUND
        m_name = name;
        m_native = native;
        return S_OK;
    }
    // The name comes back as task memory that the caller must free. Before a name has been set the
    // result is E_FAIL, with the output pointer null.
    HRESULT GetName(LPOLESTR* name, AM_MEDIA_TYPE* pmt) const {
        if (!name)
            return E_POINTER;
        *name = nullptr;
        if (pmt)
            *pmt = AM_MEDIA_TYPE{};
        if (m_name.empty())
            return E_FAIL;
        *name = tlx::com::TaskMemString(tlx::com::FromOle(m_name.c_str()));
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    const std::string& Native() const { return m_native; }
    bool Open() {
        Close();
        // Opening empties an existing file, so this must happen once per run and not on every
        // Pause.
        m_file = m_native.empty() ? nullptr : std::fopen(m_native.c_str(), "wb");
        return m_file != nullptr;
    }
    // False with the system's error when the bytes cannot be written (a full disk...).
    bool WriteAt(int64_t position, const BYTE* data, long size, HRESULT& why) {
        // Cleared first, so that a failure which sets no error of its own is not reported with an
        // old one. The file is positioned for each write because a muxer returns to earlier bytes.
        errno = 0;
        if (m_file && fseeko(m_file, position, SEEK_SET) == 0 &&
            std::fwrite(data, 1, size_t(size), m_file) == size_t(size))
            return true;
        why = WriteError();
        return false;
    }
    // False with the system's error when the bytes still buffered cannot be written.
    bool Close(HRESULT* why = nullptr) {
        // Closing when no file is open counts as success, so a Stop after the end of the stream
        // does no harm. A disk that fills up may show only here, when fclose writes what was
        // buffered.
        bool written = true;
        if (m_file) {
            errno = 0;
            written = std::fclose(m_file) == 0;
            if (!written && why)
                *why = WriteError();
        }
        // Cleared even after a failure, because fclose ends the use of the stream either way.
        m_file = nullptr;
        return written;
    }

private:
    static HRESULT WriteError() {
        // With no system error recorded, for instance when no file is open, a general write fault
        // is reported in place of a success code.
        return errno ? HRESULT_FROM_WIN32(tlx::win32::ErrorFromErrno(errno)) : STG_E_WRITEFAULT;
    }
    std::u16string m_name;
    std::string m_native;
    FILE* m_file = nullptr;
};

// ---- File Writer: writes each sample at the byte position its start time gives

class CFileWriter;

class CFileWriterPin final : public CBaseInputPin {
public:
    CFileWriterPin(CBaseFilter* filter, FileTarget* target) : CBaseInputPin(filter, u"in"), m_target(target) {}
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* pmt) override {
        return pmt && pmt->majortype == MEDIATYPE_Stream ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT Receive(IMediaSample* pSample) override {
        // Anything but S_OK from the base class, S_FALSE included, means the sample is not to be
        // written.
        HRESULT hr = CBaseInputPin::Receive(pSample);
        if (hr != S_OK)
            return hr;
        BYTE* data = nullptr;
        REFERENCE_TIME start = 0, end = 0;
        pSample->GetPointer(&data);
        if (FAILED(pSample->GetTime(&start, &end)))
            start = m_next; // untimed samples follow one another
        HRESULT why = S_OK;
        if (!m_target->WriteAt(start, data, pSample->GetActualDataLength(), why)) {
            // The graph is told the real cause, while the upstream filter gets only E_FAIL; in the
            // AVI Mux's WriteBytes that becomes an I/O error for libavformat.
            m_filter->NotifyEvent(EC_ERRORABORT, why, 0);
            return E_FAIL;
        }
        // Untimed samples continue from here: after 34464 bytes at 65536, the next one goes to
        // 100000.
        m_next = start + pSample->GetActualDataLength();
        return S_OK;
    }
    HRESULT EndOfStream() override {
        // An end of stream during a flush neither closes the file nor reports completion.
        if (IsFlushing())
            return S_FALSE;
        // The file is complete only once its last bytes are written.
        HRESULT why = S_OK;
        if (!m_target->Close(&why))
            return m_filter->NotifyEvent(EC_ERRORABORT, why, 0);
        return m_filter->NotifyEvent(EC_COMPLETE, S_OK,
                                     reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(m_filter)));
    }
    int64_t m_next = 0;

private:
    FileTarget* m_target;
};

class CFileWriter final : public CBaseFilter, public IFileSinkFilter {
public:
    CFileWriter() : CBaseFilter(CLSID_FileWriter), m_pin(this, &m_target) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return CBaseFilter::QueryInterface(riid, ppv); }
    ULONG AddRef() override { return CBaseFilter::AddRef(); }
    ULONG Release() override { return CBaseFilter::Release(); }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_pin : nullptr; }

    HRESULT SetFileName(LPCOLESTR pszFileName, const AM_MEDIA_TYPE*) override {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // The name is used when the file is opened at Pause, so it may change only while the
        // filter is stopped.
        return m_state == State_Stopped ? m_target.SetName(pszFileName) : VFW_E_WRONG_STATE;
    }
    HRESULT GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) override {
        return m_target.GetName(ppszFileName, pmt);
    }
    HRESULT Pause() override {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // Only the step from stopped opens the file; doing it when a running graph is paused would
        // empty what has been written.
        if (m_state == State_Stopped) {
            if (!m_target.Open())
                return HRESULT_FROM_WIN32(5); // ERROR_ACCESS_DENIED: no name, or the file cannot be made
            m_pin.m_next = 0;
        }
        return CBaseFilter::Pause();
    }
    HRESULT Stop() override {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // The base class stops while the file is still open; closing comes after it. The file may
        // already have been closed by EndOfStream.
        HRESULT hr = CBaseFilter::Stop();
        m_target.Close();
        return hr;
    }

protected:
    HRESULT QueryExtraInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IFileSinkFilter)
            return GiveInterface(static_cast<IFileSinkFilter*>(this), ppv);
        return CBaseFilter::QueryExtraInterface(riid, ppv);
    }

private:
    // Declared before the pin, which keeps a pointer to it, so it is built first and destroyed
    // last.
    FileTarget m_target;
    CFileWriterPin m_pin;
};

// ---- the Windows Media writer: ASF with FFmpeg's WMV and WMA encoders, into its own file

// The subtype of a FOURCC or of a wave format tag: the one in the GUID's first field.
GUID SubtypeOfFourCC(DWORD code) {
    // The code fills the first field and the rest is the fixed base: tag 0x0161 gives
    // 00000161-0000-0010-8000-00AA00389B71.
    return GUID{code, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

// A profile of the system's list (IConfigAsfWriter) chooses the codecs and their bit rates; without
// one the writer codes Windows Media Video 8 and Audio 2 at their defaults.
class CAsfWriter final : public CMux, public IFileSinkFilter, public IConfigAsfWriter {
public:
    CAsfWriter() : CMux(CLSID_WMAsfWriter, "asf", AV_CODEC_ID_WMV2, AV_CODEC_ID_WMAV2) {
        AddInput(new CMuxInputPin(this, u"Audio Input 01", MEDIATYPE_Audio));
        AddInput(new CMuxInputPin(this, u"Video Input 01", MEDIATYPE_Video));
    }
    ~CAsfWriter() override { Shutdown(); }
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return CMux::QueryInterface(riid, ppv); }
    ULONG AddRef() override { return CMux::AddRef(); }
    ULONG Release() override { return CMux::Release(); }

    HRESULT CheckInput(const AM_MEDIA_TYPE& mt) override {
        // Everything that is not video is tested against the audio encoder; the pins' own major
        // types keep the two apart.
        AVCodecID codec = mt.majortype == MEDIATYPE_Video ? m_video : m_audio;
        return CodecEncoder::TakesInput(codec, mt) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT SetFileName(LPCOLESTR pszFileName, const AM_MEDIA_TYPE*) override {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        return m_state == State_Stopped ? m_target.SetName(pszFileName) : VFW_E_WRONG_STATE;
    }
    HRESULT GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) override {
        return m_target.GetName(ppszFileName, pmt);
    }

    // IConfigAsfWriter: the profile by its id; the other forms name profiles this system has not.
    HRESULT ConfigureFilterUsingProfileId(DWORD id) override {
        const WindowsMediaProfile* profile = FindWindowsMediaProfile(id);
        if (!profile)
            return E_INVALIDARG;
        const AVCodecID video = CodecOfSubtype(SubtypeOfFourCC(profile->videoFourCC));
        const AVCodecID audio = CodecOfSubtype(SubtypeOfFourCC(profile->audioTag));
        // An encoder may be absent from the FFmpeg in use. This is tested before anything is
        // stored, so a refused profile leaves the current one unchanged.
        if (!avcodec_find_encoder(video) || !avcodec_find_encoder(audio))
            return E_FAIL;
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (m_state != State_Stopped)
            return VFW_E_WRONG_STATE;
        // The codecs are held twice: here for CheckInput and in CMux for the encoding. Both must
        // change together, or pins would accept types for an encoder that is not used.
        m_video = video;
        m_audio = audio;
        m_profile = id;
        SetEncoders(video, profile->videoBitRate, audio, profile->audioBitRate);
        return S_OK;
    }
    HRESULT GetCurrentProfileId(DWORD* id) override {
        if (!id)
            return E_POINTER;
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        *id = m_profile;
        return S_OK;
    }
    HRESULT ConfigureFilterUsingProfileGuid(REFGUID) override { return E_NOTIMPL; }
    HRESULT GetCurrentProfileGuid(GUID*) override { return E_NOTIMPL; }
    HRESULT ConfigureFilterUsingProfile(IWMProfile*) override { return E_NOTIMPL; }
    HRESULT GetCurrentProfile(IWMProfile**) override { return E_NOTIMPL; }
    HRESULT SetIndexMode(BOOL) override { return S_OK; }
    HRESULT GetIndexMode(BOOL* index) override { return index ? (*index = TRUE, S_OK) : E_POINTER; }

protected:
    HRESULT QueryExtraInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IFileSinkFilter)
            return GiveInterface(static_cast<IFileSinkFilter*>(this), ppv);
        if (riid == IID_IConfigAsfWriter)
            return GiveInterface(static_cast<IConfigAsfWriter*>(this), ppv);
        return CMux::QueryExtraInterface(riid, ppv);
    }
    AVIOContext* OpenOutput() override {
        AVIOContext* io = nullptr;
        // libavformat opens and writes this file itself; m_target serves only to hold and
        // translate its name, and its own file is never opened here.
        if (m_target.Native().empty() || avio_open(&io, m_target.Native().c_str(), AVIO_FLAG_WRITE) < 0)
            return nullptr;
        return io;
    }
    void CloseOutput(AVIOContext* io) override {
        if (io)
            avio_close(io);
    }
    void OnFinished() override {
        // No filter follows this one to report the end, so it signals completion itself, as a
        // renderer does.
        NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
    }

private:
    FileTarget m_target;
    AVCodecID m_video = AV_CODEC_ID_WMV2, m_audio = AV_CODEC_ID_WMAV2;
    // Stays 0 until a profile has been chosen by its id.
    DWORD m_profile = 0;
};

} // namespace

IUnknown* CreateAviMux() {
    return static_cast<IBaseFilter*>(new CAviMux);
}
IUnknown* CreateFileWriter() {
    return static_cast<IBaseFilter*>(new CFileWriter);
}
IUnknown* CreateAsfWriter() {
    return static_cast<IBaseFilter*>(new CAsfWriter);
}

} // namespace tlx::dshow
