// A file held in memory. It grows in steps of the caller's growth size; a memory file made on the
// caller's block with a growth size of 0 never grows (a write past the block throws CMemoryException).
#pragma once

#include "platform/mfc/CFile.h"

class CMemFile : public CFile {
public:
    explicit CMemFile(UINT nGrowBytes = 1024);
    // The caller's block; with nGrowBytes 0 the file is the whole block, otherwise it starts empty.
    CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    ~CMemFile() override;

    // Uses the caller's block (see the constructor); the caller keeps owning it. When the file must
    // grow beyond it, the contents move to a block of the file's own and the caller's block is left alone.
    void Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    // Hands out the current block (release one the file allocated with free()) and leaves the file empty.
    BYTE* Detach();

    BOOL Open(LPCTSTR, UINT, CFileException* = nullptr) override { return FALSE; }
    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    // Positions past the end are allowed; a later write fills the gap with zero bytes.
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetPosition() const override { return m_nPosition; }
    ULONGLONG GetLength() const override { return m_nFileSize; }
    // Growing adds zero bytes; shrinking below the position moves the position to the new end.
    void SetLength(ULONGLONG dwNewLen) override;
    void Flush() override {}
    void Close() override;
    void Abort() override { Close(); }

private:
    void GrowFile(ULONGLONG dwNewLen);

    UINT m_nGrowBytes;
    BYTE* m_lpBuffer;
    SIZE_T m_nBufferSize;
    SIZE_T m_nFileSize;
    SIZE_T m_nPosition;
    BOOL m_bAutoDelete; // the block is the file's own
};
