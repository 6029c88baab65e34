// A stream in memory: the streams of a storage and any caller's scratch stream.
#include "platform/com/MemoryStream.h"

#include <algorithm>
#include <cstring>

namespace tlx::com {

HRESULT MemoryStream::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream)
        return GiveInterface(static_cast<IStream*>(this), ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

HRESULT MemoryStream::Read(void* pv, ULONG cb, ULONG* pcbRead) {
    if (!pv)
        return STG_E_INVALIDPOINTER;
    // A position past the end, which Seek allows, reads nothing. With 10 bytes and position 8, a
    // request for 5 copies 2 and returns S_FALSE; a request for 0 is met in full and returns S_OK.
    size_t n = m_pos < m_data->size() ? std::min<size_t>(cb, m_data->size() - m_pos) : 0;
    if (n)
        std::memcpy(pv, m_data->data() + m_pos, n);
    m_pos += n;
    if (pcbRead)
        *pcbRead = ULONG(n);
    return n == cb ? S_OK : S_FALSE;
}

HRESULT MemoryStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten) {
    if (!pv)
        return STG_E_INVALIDPOINTER;
    // Grows the shared vector when the write passes its end; after a seek beyond the end the gap
    // is filled with zero bytes. Writing 5 bytes at position 8 of 10 gives a size of 13.
    if (m_pos + cb > m_data->size())
        m_data->resize(m_pos + cb);
    std::memcpy(m_data->data() + m_pos, pv, cb);
    m_pos += cb;
    if (pcbWritten)
        *pcbWritten = cb;
    return S_OK;
}

HRESULT MemoryStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPos) {
    // -1 marks an unknown origin. For 10 bytes, STREAM_SEEK_END with a move of -4 gives position
    // 6; a result below 0 is refused and the position stays as it was.
    long long base = origin == STREAM_SEEK_SET   ? 0
                     : origin == STREAM_SEEK_CUR ? (long long)m_pos
                     : origin == STREAM_SEEK_END ? (long long)m_data->size()
                                                 : -1;
    if (base < 0)
        return STG_E_INVALIDFUNCTION;
    long long pos = base + move.QuadPart;
    if (pos < 0)
        return STG_E_INVALIDFUNCTION;
    m_pos = size_t(pos);
    if (newPos)
        newPos->QuadPart = m_pos;
    return S_OK;
}

HRESULT MemoryStream::SetSize(ULARGE_INTEGER size) {
    // The position is left alone, even past the new end. Added bytes are zero, and clones see the
    // new size too.
    m_data->resize(size_t(size.QuadPart));
    return S_OK;
}

HRESULT MemoryStream::CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten) {
    if (!pstm)
        return STG_E_INVALIDPOINTER;
    size_t n = m_pos < m_data->size() ? std::min<ULONGLONG>(cb.QuadPart, m_data->size() - m_pos) : 0;
    ULONG written = 0;
    HRESULT hr = pstm->Write(m_data->data() + m_pos, ULONG(n), &written);
    m_pos += n;
    if (pcbRead)
        pcbRead->QuadPart = n;
    if (pcbWritten)
        pcbWritten->QuadPart = written;
    return hr;
}

HRESULT MemoryStream::Stat(STATSTG* st, DWORD) {
    if (!st)
        return STG_E_INVALIDPOINTER;
    // Zeroing leaves pwcsName null, whatever the flag asks for, so the caller has no name to free.
    std::memset(st, 0, sizeof *st);
    st->type = STGTY_STREAM;
    st->cbSize.QuadPart = m_data->size();
    return S_OK;
}

HRESULT MemoryStream::Clone(IStream** ppstm) {
    if (!ppstm)
        return STG_E_INVALIDPOINTER;
    auto* clone = new MemoryStream(m_data);
    // The clone starts where this stream stands and then moves on its own; its first reference
    // goes to the caller.
    clone->m_pos = m_pos;
    *ppstm = clone;
    return S_OK;
}

IStream* CreateMemoryStream() {
    return new MemoryStream(std::make_shared<std::vector<BYTE>>());
}

} // namespace tlx::com
