// Kept apart from the rest of CString so that only programs that load texts link the resource layer.
#include "platform/mfc/CString.h"

#include "platform/win32/Resource.h"

// From the program's own string tables. The buffer grows until the text fits (the kernel may stop
// up to one character short of the end, never inside one).
BOOL CString::LoadString(UINT nID) {
    for (int size = 256;; size *= 2) {
        std::string buf(size_t(size), '\0');
        int n = ::LoadString(nullptr, nID, buf.data(), size);
        if (n <= 0) {
            Empty();
            return FALSE;
        }
        if (n < size - 4 || size >= (1 << 24)) {
            m_s.assign(buf.data(), size_t(n));
            return TRUE;
        }
    }
}
