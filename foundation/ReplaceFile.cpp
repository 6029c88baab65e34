#include "foundation/ReplaceFile.h"

#include "platform/mfc/CFileException.h"
#include "platform/win32/FileApi.h"

#include <new>

BOOL WriteFileReplacing(LPCSTR path, const std::function<void(CArchive&)>& write) {
    if (!path || !*path)
        return FALSE;
    CString temp = CString(path) + ".tmp";
    bool written = false;
    try {
        CFile file(temp, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive | CFile::typeBinary);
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
    if (written && MoveFileEx(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return TRUE;
    DeleteFile(temp);
    return FALSE;
}
