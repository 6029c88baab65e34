// Buffered binary stream over a CFile in one direction (storing or loading), with the framework's
// stored forms: little-endian integers of every width, the count form (16-bit, or 0xFFFF then
// 32-bit) and the counted text form of CString. Short reads of typed values throw
// CArchiveException::endOfFile; file failures pass on as CFileException.
#pragma once

#include "platform/mfc/CArchiveException.h"
#include "platform/mfc/CFile.h"
#include "platform/mfc/CString.h"

#include <cstring>

class CArchive {
public:
    enum Mode : UINT { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

    // nBufSize bytes of buffer (the caller's lpBuf when given, else allocated).
    CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = nullptr);
    // Closes the archive (writing what is buffered) unless bNoFlushOnDelete; failures are dropped
    // here, so a caller that must know calls Close first.
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    BOOL IsBufferEmpty() const { return m_nCur == m_nMax; }
    CFile* GetFile() const { return m_pFile; }

    // Raw bytes. Read returns how many were read (fewer only at the end of the file).
    UINT Read(void* lpBuf, UINT nMax);
    void Write(const void* lpBuf, UINT nMax);
    // Storing: writes the buffer to the file. Loading: drops the read-ahead and moves the file
    // back to the archive's logical position.
    void Flush();
    // Flush, then detach from the file (the file stays open).
    void Close();
    // Detach from the file without writing the buffer.
    void Abort();

    DWORD_PTR ReadCount();
    void WriteCount(DWORD_PTR dwCount);

    CArchive& operator<<(bool v) { return PutInt<BYTE>(v ? 1 : 0); }
    CArchive& operator<<(char v) { return PutInt<BYTE>(BYTE(v)); }
    CArchive& operator<<(unsigned char v) { return PutInt<BYTE>(v); }
    CArchive& operator<<(short v) { return PutInt<WORD>(WORD(v)); }
    CArchive& operator<<(unsigned short v) { return PutInt<WORD>(v); }
    CArchive& operator<<(char16_t v) { return PutInt<WORD>(WORD(v)); }
    CArchive& operator<<(int v) { return PutInt<DWORD>(DWORD(v)); }
    CArchive& operator<<(unsigned v) { return PutInt<DWORD>(v); }
    CArchive& operator<<(long v) { return PutInt<ULONGLONG>(ULONGLONG(v)); }
    CArchive& operator<<(unsigned long v) { return PutInt<ULONGLONG>(v); }
    CArchive& operator<<(long long v) { return PutInt<ULONGLONG>(ULONGLONG(v)); }
    CArchive& operator<<(unsigned long long v) { return PutInt<ULONGLONG>(v); }
    CArchive& operator<<(float v);
    CArchive& operator<<(double v);
    CArchive& operator<<(const CString& s);
    CArchive& operator<<(LPCSTR psz) { return *this << CString(psz); }
    CArchive& operator<<(LPSTR psz) { return *this << CString(psz); }
    // Other pointers have no stored form (they would otherwise be written as a bool).
    template <typename T> CArchive& operator<<(T*) = delete;

    CArchive& operator>>(bool& v);
    CArchive& operator>>(char& v) { return GetInt<BYTE>(v); }
    CArchive& operator>>(unsigned char& v) { return GetInt<BYTE>(v); }
    CArchive& operator>>(short& v) { return GetInt<WORD>(v); }
    CArchive& operator>>(unsigned short& v) { return GetInt<WORD>(v); }
    CArchive& operator>>(char16_t& v) { return GetInt<WORD>(v); }
    CArchive& operator>>(int& v) { return GetInt<DWORD>(v); }
    CArchive& operator>>(unsigned& v) { return GetInt<DWORD>(v); }
    CArchive& operator>>(long& v) { return GetInt<ULONGLONG>(v); }
    CArchive& operator>>(unsigned long& v) { return GetInt<ULONGLONG>(v); }
    CArchive& operator>>(long long& v) { return GetInt<ULONGLONG>(v); }
    CArchive& operator>>(unsigned long long& v) { return GetInt<ULONGLONG>(v); }
    CArchive& operator>>(float& v);
    CArchive& operator>>(double& v);
    // Reads the counted text form; the 16-bit-character form is converted from UTF-16 to UTF-8.
    CArchive& operator>>(CString& s);

    // Name of the archive's file, used in exceptions ("" over a memory file).
    CString m_strFileName;

private:
    template <typename W> CArchive& PutInt(W v) {
        BYTE b[sizeof(W)];
        for (size_t i = 0; i < sizeof(W); ++i)
            b[i] = BYTE(ULONGLONG(v) >> (8 * i));
        Write(b, sizeof(W));
        return *this;
    }
    template <typename W, typename T> CArchive& GetInt(T& v) {
        BYTE b[sizeof(W)];
        if (IsLoading() && m_nMax - m_nCur >= sizeof(W)) { // most values lie in the buffer whole
            std::memcpy(b, m_lpBuf + m_nCur, sizeof(W));
            m_nCur += sizeof(W);
        } else {
            ReadExact(b, sizeof(W));
        }
        ULONGLONG r = 0;
        for (size_t i = 0; i < sizeof(W); ++i)
            r |= ULONGLONG(b[i]) << (8 * i);
        v = T(W(r));
        return *this;
    }
    // Reads exactly nCount bytes or throws endOfFile.
    void ReadExact(void* lpBuf, UINT nCount);
    void FillBuffer(UINT nNeeded);
    ULONGLONG ReadTextLength(bool allowWideMarker, bool& wide);

    UINT m_nMode;
    CFile* m_pFile;
    BYTE* m_lpBuf;
    bool m_bUserBuf;
    UINT m_nBufSize;
    UINT m_nCur; // next byte to read, or number of bytes buffered for writing
    UINT m_nMax; // bytes held in the buffer when loading
};
