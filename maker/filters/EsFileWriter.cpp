/*
 * Writes the samples arriving at the input pin to a file. SetFileName must come first, while
 * stopped; Pause then opens the file, the pin's Receive leads to Write, and its EndOfStream to
 * Finish, which closes the file and reports the outcome. m_lock guards the state and the names,
 * m_fileLock the open file and the failure flag; where both are held, m_lock is taken first.
 */
#include "maker/filters/EsFileWriter.h"

#include "platform/com/ComApi.h"
#include "maker/filters/MakerGuids.h"
#include "platform/win32/DrivePaths.h"
#include "platform/win32/Kernel.h"

#include <cerrno>

namespace maker::filters {

EsWriterInputPin::EsWriterInputPin(EsFileWriter* writer) : CBaseInputPin(writer, u"Input"), m_writer(writer) {}

HRESULT EsWriterInputPin::Receive(IMediaSample* sample) {
    HRESULT hr = CBaseInputPin::Receive(sample);
    // Only S_OK from the base lets the sample be written; any other answer, S_FALSE included, goes
    // back unchanged.
    return hr == S_OK ? m_writer->Write(sample) : hr;
}

HRESULT EsWriterInputPin::EndOfStream() {
    return IsFlushing() ? S_FALSE : m_writer->Finish();
}

IUnknown* CreateEsFileWriter() {
    // The cast picks one of the two interface bases, as each brings its own IUnknown.
    return static_cast<IBaseFilter*>(new EsFileWriter());
}

EsFileWriter::EsFileWriter() : CBaseFilter(CLSID_MakerEsFileWriter), m_pin(this) {}

EsFileWriter::~EsFileWriter() {
    CloseFile();
}

HRESULT EsFileWriter::QueryExtraInterface(REFIID riid, void** ppv) {
    if (riid == IID_IFileSinkFilter)
        return tlx::com::GiveInterface(static_cast<IFileSinkFilter*>(this), ppv);
    return CBaseFilter::QueryExtraInterface(riid, ppv);
}

HRESULT EsFileWriter::SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE*) {
    if (!name || !*name)
        return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // The name is fixed outside the stopped state, because the file is already open under it.
    if (m_state != State_Stopped)
        return VFW_E_NOT_STOPPED;
    const std::string path = tlx::com::FromOle(name);
    // The program names its files in Windows form; the file system takes the mapped path.
    std::string native = path;
    // A backslash or a colon in second place marks a Windows path: "C:\a.m2v" is mapped,
    // "/tmp/a.m2v" is used as it stands. Both names are stored only after the mapping succeeds, so
    // a failed call keeps the earlier ones.
    if ((path.find('\\') != std::string::npos || (path.size() > 1 && path[1] == ':')) &&
        !LinuxPathFromWindows(path.c_str(), native))
        return HRESULT_FROM_WIN32(3); // ERROR_PATH_NOT_FOUND
    m_path = path;
    m_native = native;
    return S_OK;
}

HRESULT EsFileWriter::GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* pmt) {
    if (!name)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    *name = m_path.empty() ? nullptr : tlx::com::TaskMemString(m_path);
    if (pmt)
        *pmt = AM_MEDIA_TYPE{};
    return S_OK;
}

HRESULT EsFileWriter::Pause() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Only leaving the stopped state opens the file; pausing a running graph must not empty what
    // has been written.
    if (m_state == State_Stopped) {
        if (m_path.empty())
            return E_FAIL;
        std::lock_guard<std::mutex> fileLock(m_fileLock);
        m_failed = false;
        m_file = std::fopen(m_native.c_str(), "wb");
        if (!m_file)
            return HRESULT_FROM_WIN32(tlx::win32::ErrorFromErrno(errno));
    }
    return CBaseFilter::Pause();
}

HRESULT EsFileWriter::Stop() {
    HRESULT hr = CBaseFilter::Stop();
    CloseFile();
    return hr;
}

void EsFileWriter::CloseFile() {
    std::lock_guard<std::mutex> fileLock(m_fileLock);
    if (m_file)
        std::fclose(m_file);
    // Null marks the file as closed, so that Stop, Finish and the destructor can follow one
    // another without closing it twice.
    m_file = nullptr;
}

HRESULT EsFileWriter::Write(IMediaSample* sample) {
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    const size_t size = size_t(std::max(0L, sample->GetActualDataLength()));
    std::lock_guard<std::mutex> fileLock(m_fileLock);
    // After the first failure later samples are refused without another event from here.
    if (m_failed)
        return E_FAIL;
    // An empty sample passes without a write, but a file that is not open is an error even then.
    if (!m_file || (size && std::fwrite(data, 1, size, m_file) != size)) {
        // The abort carries the system's reason (a full disk, say) to whoever reports it.
        const HRESULT why = m_file ? HRESULT_FROM_WIN32(tlx::win32::ErrorFromErrno(errno)) : E_FAIL;
        m_failed = true;
        NotifyEvent(EC_ERRORABORT, why, 0);
        return why;
    }
    return S_OK;
}

HRESULT EsFileWriter::Finish() {
    bool ok = true;
    HRESULT why = E_FAIL;
    {
        std::lock_guard<std::mutex> fileLock(m_fileLock);
        if (m_file) {
            // The data is only safe once the buffered tail reached the file.
            const bool closed = std::fclose(m_file) == 0;
            if (!closed)
                why = HRESULT_FROM_WIN32(tlx::win32::ErrorFromErrno(errno));
            // A write that failed earlier still makes the end a failure when closing succeeds; the
            // answer is then E_FAIL. With no file open, `ok` stays true and completion is
            // reported.
            ok = closed && !m_failed;
            m_file = nullptr;
        }
    }
    if (!ok) {
        NotifyEvent(EC_ERRORABORT, why, 0);
        return why;
    }
    return NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
}

} // namespace maker::filters
