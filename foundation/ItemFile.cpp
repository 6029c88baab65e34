#include "foundation/ItemFile.h"

#include "foundation/ReplaceFile.h"
#include "foundation/xArchive.h"

#include "platform/mfc/CFileException.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

struct ArchiveCloser {
    void operator()(xArchive* a) const { a->Close(); }
};
typedef std::unique_ptr<xArchive, ArchiveCloser> ArchivePtr;

// Reads one line: bytes up to a line feed; a carriage return also ends it and the byte
// after it goes with it.  False when the stream ends before the line does, or when the line
// grows longer than `longest` (it cannot be the header then, and a file that is not an item
// file need not be read to its end).
bool ReadLine(CArchive& ar, CString& line, int longest) {
    for (;;) {
        char c = 0;
        if (line.GetLength() > longest || ar.Read(&c, 1) != 1)
            return false;
        if (c == '\n')
            return true;
        if (c == '\r') {
            ar.Read(&c, 1);
            return true;
        }
        line += c;
    }
}

} // namespace

BOOL SaveItemFile(iArchiveItem* item, LPCSTR path, LPCSTR header) {
    if (!item)
        return FALSE;
    return WriteFileReplacing(path, [&](CArchive& ar) {
        ArchivePtr archive(xArchive::Open(nullptr));
        archive->SetStoring(1);
        item->Serialize(archive.get());
        if (header && *header) {
            ar.Write(header, static_cast<UINT>(std::strlen(header)));
            ar.Write("\n", 1);
        }
        archive->Serialize(ar);
    });
}

BOOL OpenItemFile(iArchiveItem* item, LPCSTR path, LPCSTR header) {
    if (!item || !path)
        return FALSE;
    ArchivePtr archive(xArchive::Open(nullptr));
    try {
        CFile file(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary);
        CArchive ar(&file, CArchive::load, 4096);
        if (header && *header) {
            CString line;
            if (!ReadLine(ar, line, static_cast<int>(std::strlen(header))) || line != header)
                return FALSE;
        }
        archive->SetStoring(0);
        archive->Serialize(ar);
    } catch (CException* e) {
        e->Delete();
        return FALSE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    // The whole archive is in memory; keep what the item holds now, so that an item that
    // fails while loading itself can be put back as it was.  A failure of the item's own
    // storing or restoring is a failed open as well, never an exception to the caller.
    ArchivePtr backup(xArchive::Open(nullptr));
    bool saved = false;
    try {
        backup->SetStoring(1);
        item->Serialize(backup.get());
        saved = true;
        item->Serialize(archive.get());
        return TRUE;
    } catch (CException* e) {
        e->Delete();
    } catch (const std::bad_alloc&) {
    }
    if (!saved)
        return FALSE;
    try {
        backup->SetStoring(0);
        item->Serialize(backup.get());
    } catch (CException* e) {
        e->Delete();
    } catch (const std::bad_alloc&) {
    }
    return FALSE;
}
