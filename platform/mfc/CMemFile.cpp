/*
 * Implements the file interface on a memory block instead of a handle. Write and SetLength call
 * GrowFile before touching the block, as it may move the contents to a new one. The file size is
 * how much of the buffer counts as contents, while the position may lie beyond both. m_bAutoDelete
 * decides whether the block is freed or left to the caller.
 */
#include "platform/mfc/CMemFile.h"
#include "platform/mfc/CFileException.h"

#include <cstdlib>
#include <cstring>

CMemFile::CMemFile(UINT nGrowBytes)
    : m_nGrowBytes(nGrowBytes), m_lpBuffer(nullptr), m_nBufferSize(0), m_nFileSize(0), m_nPosition(0),
      m_bAutoDelete(TRUE) {}

CMemFile::CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) : CMemFile(nGrowBytes) {
    Attach(lpBuffer, nBufferSize, nGrowBytes);
}

CMemFile::~CMemFile() {
    Close();
}

void CMemFile::Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) {
    // Releases the previous block, if it is the file's own, and resets the position to 0.
    Close();
    m_lpBuffer = lpBuffer;
    m_nBufferSize = lpBuffer ? nBufferSize : 0;
    m_nFileSize = nGrowBytes == 0 ? m_nBufferSize : 0;
    m_nGrowBytes = nGrowBytes;
    m_bAutoDelete = FALSE;
}

BYTE* CMemFile::Detach() {
    BYTE* block = m_lpBuffer;
    m_lpBuffer = nullptr;
    m_nBufferSize = m_nFileSize = m_nPosition = 0;
    m_bAutoDelete = TRUE;
    return block;
}

void CMemFile::Close() {
    if (m_bAutoDelete)
        std::free(m_lpBuffer);
    m_lpBuffer = nullptr;
    m_nBufferSize = m_nFileSize = m_nPosition = 0;
    m_bAutoDelete = TRUE;
}

void CMemFile::GrowFile(ULONGLONG dwNewLen) {
    if (dwNewLen <= m_nBufferSize)
        return;
    if (m_nGrowBytes == 0 || dwNewLen > SIZE_MAX / 2)
        AfxThrowMemoryException();
    // Rounds the shortfall up to whole steps: from an empty buffer with a step of 1024, a length
    // of 1500 takes 2 steps and gives 2048 bytes.
    SIZE_T steps = SIZE_T((dwNewLen - m_nBufferSize + m_nGrowBytes - 1) / m_nGrowBytes);
    SIZE_T newSize = m_nBufferSize + steps * m_nGrowBytes;
    BYTE* block;
    if (m_bAutoDelete) {
        // The result goes to a local first: when realloc fails the old block is still valid and
        // m_lpBuffer must keep it.
        block = static_cast<BYTE*>(std::realloc(m_lpBuffer, newSize));
    } else {
        // The caller's block is never resized or freed here: the contents move to a block of our own.
        block = static_cast<BYTE*>(std::malloc(newSize));
        if (block && m_nFileSize)
            std::memcpy(block, m_lpBuffer, m_nFileSize);
    }
    if (!block)
        AfxThrowMemoryException();
    m_lpBuffer = block;
    m_nBufferSize = newSize;
    m_bAutoDelete = TRUE;
}

UINT CMemFile::Read(void* lpBuf, UINT nCount) {
    if (m_nPosition >= m_nFileSize || nCount == 0)
        return 0;
    SIZE_T n = m_nFileSize - m_nPosition;
    if (n > nCount)
        n = nCount;
    std::memcpy(lpBuf, m_lpBuffer + m_nPosition, n);
    m_nPosition += n;
    return UINT(n);
}

void CMemFile::Write(const void* lpBuf, UINT nCount) {
    if (nCount == 0)
        return;
    ULONGLONG end = ULONGLONG(m_nPosition) + nCount;
    GrowFile(end);
    // Clears the gap left by a seek past the end. With size 10 and position 15, writing 4 bytes
    // zeroes bytes 10 to 14 and makes the size 19.
    if (m_nPosition > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
    std::memcpy(m_lpBuffer + m_nPosition, lpBuf, nCount);
    m_nPosition = SIZE_T(end);
    if (m_nPosition > m_nFileSize)
        m_nFileSize = m_nPosition;
}

ULONGLONG CMemFile::Seek(LONGLONG lOff, UINT nFrom) {
    LONGLONG base = nFrom == begin ? 0 : nFrom == current ? LONGLONG(m_nPosition) : LONGLONG(m_nFileSize);
    // The limits are tested before adding, so the sum cannot overflow. In a file of 100 bytes,
    // -100 from the end gives 0 and -101 throws.
    if (nFrom > end || (lOff < 0 && -lOff > base) || (lOff > 0 && lOff > LONGLONG(SIZE_MAX / 2) - base))
        AfxThrowFileException(CFileException::badSeek);
    m_nPosition = SIZE_T(base + lOff);
    return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG dwNewLen) {
    GrowFile(dwNewLen);
    if (dwNewLen > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, SIZE_T(dwNewLen) - m_nFileSize);
    // Shrinking keeps the buffer, so growing again within it needs no allocation; the bytes
    // regained are zeroed above.
    m_nFileSize = SIZE_T(dwNewLen);
    if (m_nPosition > m_nFileSize)
        m_nPosition = m_nFileSize;
}
