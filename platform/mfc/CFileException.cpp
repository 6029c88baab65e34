/*
 * Maps kernel error codes to the framework's smaller set of causes, throws them, and words them
 * for the user. ThrowOsError translates the code and hands it to AfxThrowFileException, which
 * allocates the exception. GetErrorMessage later uses the cause as an index into a table of
 * patterns and inserts the file name.
 */
#include "platform/mfc/CFileException.h"

#include "platform/win32/WinError.h"

int CFileException::OsErrorToException(LONG lOsError) {
    switch (lOsError) {
    case ERROR_SUCCESS:
        return none;
    case ERROR_FILE_NOT_FOUND:
        return fileNotFound;
    // Several kernel codes share one cause here and below, so the cause alone cannot be turned
    // back into the original code.
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_NETPATH:
        return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
        return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_CANNOT_MAKE:
        return accessDenied;
    case ERROR_INVALID_HANDLE:
        return invalidFile;
    case ERROR_CURRENT_DIRECTORY:
        return removeCurrentDir;
    case ERROR_NO_MORE_FILES:
        return directoryFull;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK:
        return badSeek;
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
        return hardIO;
    case ERROR_SHARING_VIOLATION:
        return sharingViolation;
    case ERROR_LOCK_VIOLATION:
        return lockViolation;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
        return diskFull;
    case ERROR_HANDLE_EOF:
        return endOfFile;
    default:
        return genericException;
    }
}

void CFileException::ThrowOsError(LONG lOsError, LPCTSTR lpszFileName) {
    // Both values are kept: the cause for choosing a message, and the untranslated code for
    // callers that need the finer distinction.
    AfxThrowFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

void AfxThrowFileException(int cause, LONG lOsError, LPCTSTR lpszFileName) {
    throw new CFileException(cause, lOsError, lpszFileName);
}

BOOL CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
    // Indexed by cause, so the order must follow the enum in the header: fileNotFound is 2 and
    // selects "%s was not found." A new cause needs its text at the same index. Entry 0 has no %s,
    // so the name passed to it goes unused.
    static const char* const texts[] = {
        "No error occurred.",
        "An unspecified error occurred while accessing %s.",
        "%s was not found.",
        "%s contains an invalid path.",
        "%s could not be opened because there are too many open files.",
        "Access to %s was denied.",
        "An unsupported operation was attempted on %s.",
        "%s is the current working folder and cannot be removed.",
        "There are no more directory entries for %s.",
        "An error occurred while setting the file position of %s.",
        "A hardware I/O error was reported while accessing %s.",
        "A sharing violation occurred while accessing %s.",
        "A locking violation occurred while accessing %s.",
        "Disk full while accessing %s.",
        "An attempt was made to access %s past its end.",
    };
    if (pnHelpContext)
        *pnHelpContext = 0;
    // m_cause is public and the constructor takes any int, so the index is checked before use: a
    // cause of 20 falls back to genericException, entry 1. The upper bound is the last enum value
    // and must move if causes are added after it.
    int cause = (m_cause >= 0 && m_cause <= endOfFile) ? m_cause : genericException;
    return CopyNamedMessage(texts[cause], m_strFileName, lpszError, nMaxError);
}
