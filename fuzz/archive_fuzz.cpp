// The keyed archive's stream form, loaded from any bytes.
#include "FuzzSupport.h"

#include "foundation/xArchive.h"
#include "platform/mfc/CMemFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CMemFile file;
    if (size)
        file.Write(data, static_cast<UINT>(size));
    file.SeekToBegin();
    xArchive* archive = xArchive::Open(nullptr);
    try {
        CArchive ar(&file, CArchive::load);
        archive->Serialize(ar);
        // Walk what was read, as a loading object would.
        CString text;
        archive->GetString("title", text);
        archive->GetStringAt(0, text);
        if (xArchive* child = archive->GetChildAt(0))
            child->GetString("name", text);
    } catch (CException* e) {
        e->Delete();
    }
    archive->Close();
    return 0;
}
