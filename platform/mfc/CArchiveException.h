// Archive failure with the framework's cause codes (endOfFile for a stream that ends too early).
#pragma once

#include "platform/mfc/CException.h"
#include "platform/mfc/CString.h"

class CArchiveException : public CException {
public:
    enum {
        none = 0,
        genericException = 1,
        readOnly = 2,  // writing to an archive that loads
        endOfFile = 3, // reading past the end of the stored data
        writeOnly = 4, // reading from an archive that stores
        badIndex = 5,  // a stored count or length that cannot be right
        badClass = 6,
        badSchema = 7,
        bufferFull = 8,
    };

    explicit CArchiveException(int cause = none, LPCTSTR lpszArchiveName = nullptr)
        : m_cause(cause), m_strFileName(lpszArchiveName) {}

    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;

    int m_cause;
    CString m_strFileName;
};

[[noreturn]] void AfxThrowArchiveException(int cause, LPCTSTR lpszArchiveName = nullptr);
