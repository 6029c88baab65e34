#include "platform/mfc/CArchive.h"
#include "platform/win32/Utf16.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Texts are read in pieces of this size so that a damaged length makes the read run into the
// end of the data instead of allocating whatever the length claims.
constexpr UINT kTextChunk = 64 * 1024;

} // namespace

CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void* lpBuf)
    : m_nMode(nMode), m_pFile(pFile), m_lpBuf(nullptr), m_bUserBuf(false), m_nBufSize(0), m_nCur(0), m_nMax(0) {
    if (m_pFile)
        m_strFileName = m_pFile->GetFilePath();
    if (lpBuf && nBufSize > 0) {
        m_lpBuf = static_cast<BYTE*>(lpBuf);
        m_bUserBuf = true;
        m_nBufSize = UINT(nBufSize);
    } else {
        m_nBufSize = nBufSize > 0 ? UINT(nBufSize) : 4096;
        m_lpBuf = new BYTE[m_nBufSize];
    }
}

CArchive::~CArchive() {
    if (m_pFile && !(m_nMode & bNoFlushOnDelete)) {
        try {
            Close();
        } catch (CException* e) {
            e->Delete();
        }
    }
    m_pFile = nullptr;
    if (!m_bUserBuf)
        delete[] m_lpBuf;
}

UINT CArchive::Read(void* lpBuf, UINT nMax) {
    if (!IsLoading())
        AfxThrowArchiveException(CArchiveException::writeOnly, m_strFileName);
    if (nMax == 0)
        return 0;
    BYTE* out = static_cast<BYTE*>(lpBuf);
    UINT done = std::min(nMax, m_nMax - m_nCur);
    if (done) {
        std::memcpy(out, m_lpBuf + m_nCur, done);
        m_nCur += done;
    }
    if (done == nMax || !m_pFile)
        return done;
    // The buffer is used up. Large remainders go straight from the file; small ones through the buffer.
    if (nMax - done >= m_nBufSize) {
        while (done < nMax) {
            UINT n = m_pFile->Read(out + done, nMax - done);
            if (n == 0)
                break;
            done += n;
        }
        return done;
    }
    FillBuffer(nMax - done);
    UINT more = std::min(nMax - done, m_nMax - m_nCur);
    if (more)
        std::memcpy(out + done, m_lpBuf + m_nCur, more);
    m_nCur += more;
    return done + more;
}

// Refills the empty buffer with as much as the file gives, at least nNeeded bytes unless it ends.
void CArchive::FillBuffer(UINT nNeeded) {
    m_nCur = m_nMax = 0;
    while (m_nMax < nNeeded) {
        UINT n = m_pFile->Read(m_lpBuf + m_nMax, m_nBufSize - m_nMax);
        if (n == 0)
            break;
        m_nMax += n;
    }
}

void CArchive::ReadExact(void* lpBuf, UINT nCount) {
    if (Read(lpBuf, nCount) != nCount)
        AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
}

void CArchive::Write(const void* lpBuf, UINT nMax) {
    if (!IsStoring())
        AfxThrowArchiveException(CArchiveException::readOnly, m_strFileName);
    if (!m_pFile)
        AfxThrowArchiveException(CArchiveException::genericException, m_strFileName);
    if (nMax == 0)
        return;
    const BYTE* in = static_cast<const BYTE*>(lpBuf);
    if (nMax <= m_nBufSize - m_nCur) {
        std::memcpy(m_lpBuf + m_nCur, in, nMax);
        m_nCur += nMax;
        return;
    }
    Flush();
    if (nMax >= m_nBufSize) {
        m_pFile->Write(in, nMax);
    } else {
        std::memcpy(m_lpBuf, in, nMax);
        m_nCur = nMax;
    }
}

void CArchive::Flush() {
    if (!m_pFile)
        return;
    if (IsLoading()) {
        if (m_nMax != m_nCur)
            m_pFile->Seek(-LONGLONG(m_nMax - m_nCur), CFile::current);
        m_nCur = m_nMax = 0;
    } else {
        if (m_nCur) {
            UINT n = m_nCur;
            m_nCur = 0; // whatever Write does, these bytes are never written twice
            m_pFile->Write(m_lpBuf, n);
        }
    }
}

void CArchive::Close() {
    Flush();
    m_pFile = nullptr;
}

void CArchive::Abort() {
    m_pFile = nullptr;
    m_nCur = m_nMax = 0;
}

void CArchive::WriteCount(DWORD_PTR dwCount) {
    if (dwCount < 0xFFFF) {
        *this << WORD(dwCount);
        return;
    }
    if (dwCount > 0xFFFFFFFFu)
        AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
    *this << WORD(0xFFFF) << DWORD(dwCount);
}

DWORD_PTR CArchive::ReadCount() {
    WORD w;
    *this >> w;
    if (w != 0xFFFF)
        return w;
    DWORD d;
    *this >> d;
    return d;
}

CArchive& CArchive::operator<<(float v) {
    DWORD bits;
    std::memcpy(&bits, &v, sizeof bits);
    return *this << bits;
}

CArchive& CArchive::operator<<(double v) {
    ULONGLONG bits;
    std::memcpy(&bits, &v, sizeof bits);
    return *this << bits;
}

CArchive& CArchive::operator>>(bool& v) {
    BYTE b;
    *this >> b;
    v = b != 0;
    return *this;
}

CArchive& CArchive::operator>>(float& v) {
    DWORD bits;
    *this >> bits;
    std::memcpy(&v, &bits, sizeof v);
    return *this;
}

CArchive& CArchive::operator>>(double& v) {
    ULONGLONG bits;
    *this >> bits;
    std::memcpy(&v, &bits, sizeof v);
    return *this;
}

// Counted text: a length below 255 in one byte; else 0xFF and a 16-bit length below 0xFFFE;
// else 0xFF, 0xFFFF and a 32-bit length; then the bytes without a NUL.
CArchive& CArchive::operator<<(const CString& s) {
    ULONGLONG len = ULONGLONG(s.GetLength());
    if (len < 0xFF) {
        *this << BYTE(len);
    } else if (len < 0xFFFE) {
        *this << BYTE(0xFF) << WORD(len);
    } else {
        *this << BYTE(0xFF) << WORD(0xFFFF) << DWORD(len);
    }
    Write(s.GetString(), UINT(len));
    return *this;
}

// The length of a counted text. 0xFF 0xFFFE (once, in front) marks a text of 16-bit units whose
// length follows in the same scheme.
ULONGLONG CArchive::ReadTextLength(bool allowWideMarker, bool& wide) {
    BYTE b;
    *this >> b;
    if (b < 0xFF)
        return b;
    WORD w;
    *this >> w;
    if (w == 0xFFFE && allowWideMarker) {
        wide = true;
        return ReadTextLength(false, wide);
    }
    if (w < 0xFFFF)
        return w;
    DWORD d;
    *this >> d;
    return d;
}

CArchive& CArchive::operator>>(CString& s) {
    bool wide = false;
    ULONGLONG units = ReadTextLength(true, wide);
    ULONGLONG bytes = wide ? units * 2 : units;
    if (!wide && bytes <= m_nMax - m_nCur) { // a text that lies in the buffer whole is taken from there
        s = CString(std::string_view(reinterpret_cast<const char*>(m_lpBuf + m_nCur), static_cast<size_t>(bytes)));
        m_nCur += static_cast<UINT>(bytes);
        return *this;
    }
    std::string raw;
    while (raw.size() < bytes) {
        size_t at = raw.size();
        UINT n = UINT(std::min<ULONGLONG>(bytes - at, kTextChunk));
        raw.resize(at + n);
        ReadExact(&raw[at], n);
    }
    if (!wide) {
        s = CString(std::string_view(raw));
        return *this;
    }
    std::vector<WCHAR> text(static_cast<size_t>(units));
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = WCHAR(BYTE(raw[2 * i]) | (BYTE(raw[2 * i + 1]) << 8));
    s = CString(std::string_view(Utf16ToUtf8(text.data(), text.size())));
    return *this;
}
