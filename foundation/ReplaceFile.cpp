#include "foundation/ReplaceFile.h"

#include "foundation/OutputFile.h"
#include "platform/mfc/CFileException.h"
#include "platform/win32/FileApi.h"

#include <new>

BOOL WriteFileReplacing(LPCSTR path, const std::function<void(CArchive&)>& write) {
    if (!path || !*path)
        return FALSE;
    // The temporary file is made only where its name was free, never through a link another user put
    // there, as every output's is.
    PendingOutput output;
    DWORD error = ERROR_SUCCESS;
    HANDLE opened = INVALID_HANDLE_VALUE;
    if (!output.Begin(path, error, &opened))
        return FALSE;
    CFile file(opened);
    bool written = false;
    try {
        // A device or a pipe is written in place.
        if (file.m_hFile == CFile::hFileNull &&
            !file.Open(path, CFile::modeWrite | CFile::shareExclusive | CFile::typeBinary))
            return FALSE;
        CArchive ar(&file, CArchive::store, 4096);
        write(ar);
        ar.Close();
        file.Flush();
        file.Close();
        written = true;
    } catch (CException* e) {
        e->Delete();
    } catch (const std::bad_alloc&) {
    }
    file.Abort(); // closes what a failure left open
    return written && output.Commit(error, Replacing::Atomically);
}
