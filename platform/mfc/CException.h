// Framework exceptions. As in the framework they are thrown as heap pointers
// (AfxThrow...), caught as `CException*` (or a derived pointer) and released with Delete().
#pragma once

#include "platform/mfc/CObject.h"

class CException : public CObject {
public:
    explicit CException(BOOL bAutoDelete = TRUE) : m_bAutoDelete(bAutoDelete) {}
    ~CException() override = default;

    // Frees the exception when it was allocated for throwing (auto-delete); a no-op otherwise.
    void Delete();
    // Copies the exception's description (cut to nMaxError - 1 bytes, NUL-terminated) into lpszError.
    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const;

    BOOL m_bAutoDelete;

protected:
    static BOOL CopyMessage(LPCTSTR text, LPTSTR lpszError, UINT nMaxError);
    // The pattern's %s replaced by the file name (or a neutral word when there is none).
    static BOOL CopyNamedMessage(LPCTSTR pattern, LPCTSTR name, LPTSTR lpszError, UINT nMaxError);
};

// Allocation failure inside the framework (a memory file that may not grow, an allocation that failed).
class CMemoryException : public CException {
public:
    CMemoryException() = default;
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
};

[[noreturn]] void AfxThrowMemoryException();
