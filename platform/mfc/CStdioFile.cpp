/*
 * Reads bytes through a read-ahead buffer and translates line ends on top of CFile. Each read form
 * goes through GetChar, which takes its bytes from GetByte, and only GetByte fills the buffer.
 * While unread bytes remain, the CFile position lies ahead of the caller's, so writing, seeking,
 * resizing and flushing call DropReadAhead first.
 */
#include "platform/mfc/CStdioFile.h"
#include "platform/mfc/CFileException.h"

#include <string>

CStdioFile::CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags) {
    CFileException e;
    if (!Open(lpszFileName, nOpenFlags, &e))
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

BOOL CStdioFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    m_nPos = m_nLen = 0;
    m_bText = !(nOpenFlags & typeBinary);
    return CFile::Open(lpszFileName, nOpenFlags & ~(typeText | typeBinary), pError);
}

int CStdioFile::GetByte() {
    // Equal indexes mean the buffer is used up. A read of 0 bytes leaves both at 0, so a later
    // call asks the file again.
    if (m_nPos == m_nLen) {
        if (m_buf.empty())
            m_buf.resize(4096);
        m_nPos = 0;
        m_nLen = CFile::Read(m_buf.data(), UINT(m_buf.size()));
        if (m_nLen == 0)
            return -1;
    }
    return m_buf[m_nPos++];
}

int CStdioFile::GetChar() {
    int c = GetByte();
    if (c == '\r' && m_bText) {
        int next = GetByte();
        if (next == '\n')
            return '\n';
        // GetByte has just advanced m_nPos, so it is at least 1 even if the byte came from a new
        // block. At the end of the file it is 0 and must not be stepped back.
        if (next >= 0)
            --m_nPos; // a lone CR stays; the byte after it is read next
    }
    return c;
}

// Moves the CFile position back to the caller's: with 4096 bytes buffered and 100 consumed, it
// seeks by -3996.
void CStdioFile::DropReadAhead() {
    size_t unread = m_nLen - m_nPos;
    m_nPos = m_nLen = 0;
    if (unread)
        CFile::Seek(-LONGLONG(unread), current);
}

BOOL CStdioFile::ReadString(CString& rString) {
    std::string line;
    int c = GetChar();
    // Only an end before the first byte gives FALSE; a blank line, or a last line without a line
    // end, still gives TRUE.
    if (c < 0) {
        rString.Empty();
        return FALSE;
    }
    while (c >= 0 && c != '\n') {
        line += char(c);
        c = GetChar();
    }
    rString = CString(std::string_view(line));
    return TRUE;
}

LPTSTR CStdioFile::ReadString(LPTSTR lpsz, UINT nMax) {
    if (!lpsz || nMax == 0)
        return nullptr;
    UINT n = 0;
    while (n + 1 < nMax) {
        int c = GetChar();
        if (c < 0)
            break;
        lpsz[n++] = char(c);
        if (c == '\n')
            break;
    }
    lpsz[n] = '\0';
    return n ? lpsz : nullptr;
}

void CStdioFile::WriteString(LPCTSTR lpsz) {
    if (lpsz)
        Write(lpsz, UINT(std::char_traits<char>::length(lpsz)));
}

UINT CStdioFile::Read(void* lpBuf, UINT nCount) {
    BYTE* out = static_cast<BYTE*>(lpBuf);
    UINT n = 0;
    while (n < nCount) {
        int c = GetChar();
        if (c < 0)
            break;
        out[n++] = BYTE(c);
    }
    return n;
}

void CStdioFile::Write(const void* lpBuf, UINT nCount) {
    DropReadAhead();
    const char* in = static_cast<const char*>(lpBuf);
    if (!m_bText) {
        CFile::Write(in, nCount);
        return;
    }
    std::string out;
    out.reserve(nCount + nCount / 16);
    for (UINT i = 0; i < nCount; ++i) {
        if (in[i] == '\n')
            out += '\r';
        out += in[i];
    }
    CFile::Write(out.data(), UINT(out.size()));
}

ULONGLONG CStdioFile::Seek(LONGLONG lOff, UINT nFrom) {
    DropReadAhead();
    return CFile::Seek(lOff, nFrom);
}

ULONGLONG CStdioFile::GetPosition() const {
    // After 10 bytes taken from a first block of 4096, this is 4096 - 4086 = 10.
    return CFile::GetPosition() - (m_nLen - m_nPos);
}

void CStdioFile::SetLength(ULONGLONG dwNewLen) {
    DropReadAhead();
    CFile::SetLength(dwNewLen);
}

void CStdioFile::Flush() {
    DropReadAhead();
    CFile::Flush();
}

void CStdioFile::Close() {
    m_nPos = m_nLen = 0;
    CFile::Close();
}

void CStdioFile::Abort() {
    m_nPos = m_nLen = 0;
    CFile::Abort();
}
