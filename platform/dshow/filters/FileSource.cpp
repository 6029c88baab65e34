/*
 * Serves a disk file to an async reader and works out its stream subtype from at most its first
 * 4096 bytes. Open turns the Windows path into a native one, probes the head and stores the
 * handle, size and guess; Load puts the guess into the media type where no subtype was set. The
 * lock covers both replacing the handle and each read through it.
 */
#include "platform/dshow/filters/FileSource.h"

#include "platform/dshow/Errors.h"
#include "platform/dshow/filters/FilterUuids.h"
#include "platform/win32/DrivePaths.h"
#include "platform/win32/WinError.h"

#include <cstring>
#include <vector>

namespace tlx::dshow {
namespace {

// The bounds test lets callers probe short heads: "AVI " at offset 8 needs 12 bytes, so a shorter
// head simply doesn't match.
bool At(const BYTE* head, size_t size, size_t offset, const char* text, size_t n) {
    return offset + n <= size && std::memcmp(head + offset, text, n) == 0;
}

// A transport stream: sync bytes every 188 bytes from the start.
bool IsTransport(const BYTE* head, size_t size) {
    if (size < 188 * 4)
        return false;
    // Offsets 0, 188, 376 and 564 must all hold the sync byte, as a single 0x47 could easily be
    // chance.
    for (size_t i = 0; i < 188 * 4; i += 188)
        if (head[i] != 0x47)
            return false;
    return true;
}

} // namespace

GUID ProbeStreamSubtype(const BYTE* head, size_t size) {
    if (At(head, size, 0, "RIFF", 4) && At(head, size, 8, "AVI ", 4))
        return MEDIASUBTYPE_Avi;
    if (At(head, size, 0, "RIFF", 4) && At(head, size, 8, "WAVE", 4))
        return MEDIASUBTYPE_WAVE;
    static const BYTE asf[] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11};
    if (size >= 8 && std::memcmp(head, asf, 8) == 0)
        return MEDIASUBTYPE_Asf;
    if (At(head, size, 4, "ftyp", 4) || At(head, size, 4, "moov", 4) || At(head, size, 4, "mdat", 4) ||
        At(head, size, 4, "wide", 4))
        return MEDIASUBTYPE_QTMovie;
    // After the pack start code, the top two bits tell the versions apart: 0x44 & 0xC0 is 0x40
    // (MPEG-2), while 0x21 & 0xC0 is 0 (MPEG-1).
    if (size >= 5 && head[0] == 0 && head[1] == 0 && head[2] == 1 && head[3] == 0xBA)
        return (head[4] & 0xC0) == 0x40 ? MEDIASUBTYPE_MPEG2_PROGRAM : MEDIASUBTYPE_MPEG1System;
    if (IsTransport(head, size))
        return MEDIASUBTYPE_MPEG2_TRANSPORT;
    if (size >= 2 && head[0] == 0x0B && head[1] == 0x77)
        return MEDIASUBTYPE_DOLBY_AC3;
    // A DV DIF sequence starts with a header block: section type 0, sequence 0.
    if (size >= 80 * 6 && (head[0] & 0xE0) == 0x00 && head[1] == 0x07 && (head[80] & 0xE0) == 0x20 &&
        (head[160] & 0xE0) == 0x20)
        return MEDIASUBTYPE_dvsd;
    return GUID_NULL;
}

CFileSource::~CFileSource() {
    if (m_file)
        std::fclose(m_file);
}

HRESULT CFileSource::Open(const std::string& name) {
    std::string native;
    if (!LinuxPathFromWindows(name.c_str(), native))
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    FILE* f = std::fopen(native.c_str(), "rb");
    if (!f)
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    std::fseek(f, 0, SEEK_END);
    LONGLONG size = ftello(f);
    std::vector<BYTE> head(4096);
    std::fseek(f, 0, SEEK_SET);
    head.resize(std::fread(head.data(), 1, head.size(), f));
    // Probing is done before the lock is taken, and the failure returns above leave a file opened
    // earlier in place.
    std::lock_guard<std::mutex> lock(m_readLock);
    if (m_file)
        std::fclose(m_file);
    m_file = f;
    m_size = size;
    m_probed = ProbeStreamSubtype(head.data(), head.size());
    return S_OK;
}

HRESULT CFileSource::Load(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt) {
    HRESULT hr = CAsyncReaderFilter::Load(pszFileName, pmt);
    if (SUCCEEDED(hr) && m_type.majortype == MEDIATYPE_Stream && m_type.subtype == GUID_NULL)
        m_type.subtype = m_probed;
    return hr;
}

HRESULT CFileSource::ReadAt(LONGLONG position, LONG length, BYTE* buffer, LONG* read) {
    std::lock_guard<std::mutex> lock(m_readLock);
    *read = 0;
    if (!m_file)
        return E_UNEXPECTED;
    if (position < 0 || length < 0)
        return E_INVALIDARG;
    // Seek and read share the handle's one position, so both must stay under the lock.
    if (fseeko(m_file, position, SEEK_SET) != 0)
        return E_FAIL;
    *read = LONG(std::fread(buffer, 1, size_t(length), m_file));
    // A read across the end is no error: 4096 bytes asked for 100 before the end give *read = 100
    // and S_FALSE.
    return *read == length ? S_OK : S_FALSE;
}

IUnknown* CreateFileSource() {
    return static_cast<IBaseFilter*>(new CFileSource);
}

} // namespace tlx::dshow
