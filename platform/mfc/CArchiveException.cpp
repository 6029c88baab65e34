/*
 * Throws archive failures as heap-allocated exceptions, which a catcher releases with Delete, and
 * turns a stored cause into a message naming the archive.
 */
#include "platform/mfc/CArchiveException.h"

void AfxThrowArchiveException(int cause, LPCTSTR lpszArchiveName) {
    throw new CArchiveException(cause, lpszArchiveName);
}

BOOL CArchiveException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
    // Indexed by cause code, so the order must match the enum: badIndex, 5, picks the invalid
    // count text.
    static const char* const texts[] = {
        "No error occurred.",
        "An unexpected error occurred while reading or writing %s.",
        "An attempt was made to write to %s while it was opened for reading.",
        "An unexpected end of file was encountered while reading %s.",
        "An attempt was made to read from %s while it was opened for writing.",
        "An invalid count or length was found in %s.",
        "An unexpected object was found while reading %s.",
        "An object of the wrong version was found while reading %s.",
        "The buffer of %s is full.",
    };
    if (pnHelpContext)
        *pnHelpContext = 0;
    // A cause outside 0 to 8 gets the general text instead of indexing past the table.
    int cause = (m_cause >= 0 && m_cause <= bufferFull) ? m_cause : genericException;
    return CopyNamedMessage(texts[cause], m_strFileName, lpszError, nMaxError);
}
