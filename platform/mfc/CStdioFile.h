// A file read and written as text lines. In text mode (the default, or typeText) "\n" is written
// as CR LF and CR LF reads back as "\n"; typeBinary leaves bytes as they are.
#pragma once

#include "platform/mfc/CFile.h"

#include <vector>

class CStdioFile : public CFile {
public:
    CStdioFile() = default;
    // Opens the file or throws CFileException.
    CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags);

    BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;
    // The next line without its line end; FALSE at the end of the file when nothing was left to read.
    virtual BOOL ReadString(CString& rString);
    // Up to nMax - 1 bytes, stopping after a "\n" (kept); NULL at the end of the file.
    virtual LPTSTR ReadString(LPTSTR lpsz, UINT nMax);
    virtual void WriteString(LPCTSTR lpsz);

    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetPosition() const override;
    void SetLength(ULONGLONG dwNewLen) override;
    void Flush() override;
    void Close() override;
    void Abort() override;

private:
    int GetByte(); // -1 at the end of the file
    int GetChar(); // GetByte with CR LF read as "\n" in text mode
    void DropReadAhead();

    bool m_bText = true;
    std::vector<BYTE> m_buf;
    size_t m_nPos = 0;
    size_t m_nLen = 0;
};
