/*
 * Wraps a kernel file handle and turns failed system calls into CFileException. Open translates
 * the framework's flags into CreateFile arguments and reports failure by its return value, while
 * reading, writing, seeking and closing throw. m_hFile, m_bCloseOnDelete and m_strFileName
 * describe the open file together, so Close and Abort reset all three. The name goes into the
 * exceptions and is what the path methods take apart.
 */
#include "platform/mfc/CFile.h"
#include "platform/mfc/CFileException.h"

#include "platform/win32/FileApi.h"
#include "platform/win32/WinError.h"

#include <algorithm>

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

// A handle passed in is not closed by the destructor, because the flag stays FALSE; an explicit
// Close or Abort still closes it.
CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(FALSE) {}

CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) : CFile() {
    // Open reports into this local object, whose fields are then rethrown as a heap exception that
    // the catcher can release with Delete().
    CFileException e;
    if (!Open(lpszFileName, nOpenFlags, &e))
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CFile::~CFile() {
    // Abort rather than Close, since Close may throw and a destructor must not.
    if (m_hFile != hFileNull && m_bCloseOnDelete)
        Abort();
}

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    if (m_hFile != hFileNull)
        Abort();
    m_strFileName = lpszFileName;

    DWORD access = 0;
    // The low two bits hold the access mode and bits 4 to 6 the sharing mode. For example,
    // modeCreate, modeWrite and shareDenyWrite give 0x1021: here 1 selects GENERIC_WRITE, below
    // 0x20 selects FILE_SHARE_READ, and the disposition becomes CREATE_ALWAYS.
    switch (nOpenFlags & 3) {
    case modeRead:
        access = GENERIC_READ;
        break;
    case modeWrite:
        access = GENERIC_WRITE;
        break;
    default:
        access = GENERIC_READ | GENERIC_WRITE;
        break;
    }
    // shareCompat (no share flag) means exclusive, as on the platform.
    DWORD share = 0;
    // The framework's flags say what others are denied, the kernel's what they are allowed, so
    // denying writes means sharing reads.
    switch (nOpenFlags & 0x70) {
    case shareDenyWrite:
        share = FILE_SHARE_READ;
        break;
    case shareDenyRead:
        share = FILE_SHARE_WRITE;
        break;
    case shareDenyNone:
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
        break;
    default: // shareCompat, shareExclusive
        share = 0;
        break;
    }
    DWORD disposition = OPEN_EXISTING;
    // modeNoTruncate has an effect only together with modeCreate: an existing file then keeps its
    // contents instead of being emptied.
    if (nOpenFlags & modeCreate)
        disposition = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;

    HANDLE h = CreateFile(lpszFileName, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (pError) {
            // The error code is fetched before the other fields are filled, since later calls
            // could replace it.
            LONG err = LONG(GetLastError());
            pError->m_lOsError = err;
            pError->m_cause = CFileException::OsErrorToException(err);
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    }
    m_hFile = h;
    m_bCloseOnDelete = TRUE;
    return TRUE;
}

void CFile::ThrowLastError() const {
    // Reads the thread's last error, so it must run directly after the failing call.
    CFileException::ThrowOsError(LONG(GetLastError()), m_strFileName);
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
    if (nCount == 0)
        return 0;
    DWORD read = 0;
    if (!ReadFile(m_hFile, lpBuf, nCount, &read, nullptr))
        ThrowLastError();
    return read;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
    if (nCount == 0)
        return;
    DWORD written = 0;
    if (!WriteFile(m_hFile, lpBuf, nCount, &written, nullptr))
        ThrowLastError();
    // A short write means the medium is full.
    if (written != nCount)
        AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom) {
    LARGE_INTEGER move, now;
    move.QuadPart = lOff;
    DWORD method = nFrom == begin ? FILE_BEGIN : nFrom == current ? FILE_CURRENT : FILE_END;
    if (nFrom > end || !SetFilePointerEx(m_hFile, move, &now, method))
        ThrowLastError();
    return ULONGLONG(now.QuadPart);
}

ULONGLONG CFile::GetPosition() const {
    LARGE_INTEGER zero, now;
    // Moving by zero bytes from the current position reports that position without changing it.
    zero.QuadPart = 0;
    if (!SetFilePointerEx(m_hFile, zero, &now, FILE_CURRENT))
        ThrowLastError();
    return ULONGLONG(now.QuadPart);
}

ULONGLONG CFile::GetLength() const {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_hFile, &size))
        ThrowLastError();
    return ULONGLONG(size.QuadPart);
}

void CFile::SetLength(ULONGLONG dwNewLen) {
    // SetEndOfFile cuts or extends the file at the current position, so the seek comes first; the
    // position is left at the new end.
    Seek(LONGLONG(dwNewLen), begin);
    if (!SetEndOfFile(m_hFile))
        ThrowLastError();
}

void CFile::Flush() {
    if (m_hFile != hFileNull && !FlushFileBuffers(m_hFile))
        ThrowLastError();
}

void CFile::Close() {
    BOOL ok = TRUE;
    DWORD err = 0;
    if (m_hFile != hFileNull) {
        ok = CloseHandle(m_hFile);
        // Saved at once, because the string work below could change the last error before it is
        // thrown.
        err = GetLastError();
    }
    // The object is detached before any throw, so a failed close is not tried again by the
    // destructor; the name is copied first because the exception still needs it.
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    CString name = m_strFileName;
    m_strFileName.Empty(); // a closed file has no name
    if (!ok)
        CFileException::ThrowOsError(LONG(err), name);
}

void CFile::Abort() {
    if (m_hFile != hFileNull)
        CloseHandle(m_hFile);
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
}

CString CFile::GetFileName() const {
    // ReverseFind gives -1 when nothing is found, so a bare name starts at index 0. In
    // "C:\dir\a.txt" the last slash is at 6 and the colon at 1, so the name starts at 7; the colon
    // decides for "C:a.txt".
    int slash = std::max(m_strFileName.ReverseFind('\\'), m_strFileName.ReverseFind('/'));
    int colon = m_strFileName.ReverseFind(':');
    return m_strFileName.Mid(std::max(slash, colon) + 1);
}

CString CFile::GetFileTitle() const {
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    // Only the last extension is dropped, so "a.tar.gz" gives "a.tar"; a leading dot does not
    // count, so ".cfg" stays whole.
    return dot > 0 ? name.Left(dot) : name;
}

CString CFile::GetFilePath() const {
    return m_strFileName;
}

void CFile::SetFilePath(LPCTSTR lpszNewName) {
    // Changes only the stored name; nothing is renamed on disk and the handle stays as it is.
    m_strFileName = lpszNewName;
}

void CFile::Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName) {
    if (!MoveFile(lpszOldName, lpszNewName))
        CFileException::ThrowOsError(LONG(GetLastError()), lpszOldName);
}

void CFile::Remove(LPCTSTR lpszFileName) {
    if (!DeleteFile(lpszFileName))
        CFileException::ThrowOsError(LONG(GetLastError()), lpszFileName);
}
