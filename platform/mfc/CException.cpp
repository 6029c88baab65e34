/*
 * Supplies the release and the message text shared by the framework's exceptions. Each
 * GetErrorMessage clears the optional help context, and the ones with a text pass it to
 * CopyMessage, directly or through CopyNamedMessage, which fills in a file name first.
 */
#include "platform/mfc/CException.h"

#include "platform/mfc/CString.h"

#include <cstring>

void CException::Delete() {
    if (m_bAutoDelete)
        delete this;
}

BOOL CException::CopyMessage(LPCTSTR text, LPTSTR lpszError, UINT nMaxError) {
    if (lpszError == nullptr || nMaxError == 0)
        return FALSE;
    size_t n = std::strlen(text);
    // One byte is kept for the terminator: with nMaxError 5, "Out of memory." becomes "Out " and a
    // NUL.
    if (n > nMaxError - 1)
        n = nMaxError - 1;
    std::memcpy(lpszError, text, n);
    lpszError[n] = '\0';
    return TRUE;
}

BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
    if (pnHelpContext)
        *pnHelpContext = 0;
    if (lpszError && nMaxError)
        lpszError[0] = '\0';
    return FALSE;
}

BOOL CMemoryException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
    if (pnHelpContext)
        *pnHelpContext = 0;
    return CopyMessage("Out of memory.", lpszError, nMaxError);
}

void AfxThrowMemoryException() {
    throw new CMemoryException();
}

BOOL CException::CopyNamedMessage(LPCTSTR pattern, LPCTSTR name, LPTSTR lpszError, UINT nMaxError) {
    CString text;
    // A null and an empty name both get the neutral wording.
    text.Format(pattern, (name && *name) ? name : "an unnamed file");
    return CopyMessage(text, lpszError, nMaxError);
}
