/*
 * Picks the message for a media file that could not be used: a one-byte read probe comes first,
 * and only a file that passes it is opened with xMediaDet, whose result code selects the string
 * resource that is filled with the bare file name.
 */
#include "media/des/MediaFailure.h"

#include "media/des/xMediaDet.h"

#include "platform/dshow/Errors.h"
#include "platform/win32/Windows.h"

namespace DES {
namespace {

constexpr UINT kCannotRead = 5120, kNoMedia = 5121, kDamaged = 5122, kNothingDecodable = 5123;

CString NameOf(const char* path) {
    const CString p(path ? path : "");
    // ReverseFind gives -1 for a missing separator, so the larger index is the last one of either
    // kind: "C:\a/b.avi" cuts at 4 and leaves "b.avi".
    const int cut = std::max(p.ReverseFind('\\'), p.ReverseFind('/'));
    return cut < 0 ? p : p.Mid(cut + 1);
}

} // namespace

bool HasBytes(const char* path) {
    HANDLE h = CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BYTE first = 0;
    DWORD read = 0;
    // Reading an empty file succeeds with a count of 0, so the count decides.
    const bool ok = ReadFile(h, &first, 1, &read, nullptr) && read == 1;
    CloseHandle(h);
    return ok;
}

CString DescribeMediaFailure(const char* path) {
    UINT cause = kCannotRead;
    if (path && *path && HasBytes(path)) {
        xMediaDet detector(path);
        const HRESULT opened = detector.OpenResult();
        cause = opened == VFW_E_UNKNOWN_FILE_TYPE     ? kNoMedia
                : opened == VFW_E_INVALID_FILE_FORMAT ? kDamaged
                : opened >= 0                         ? kNothingDecodable
                                                      : kCannotRead;
    }
    CString format, text;
    format.LoadString(cause);
    text.Format(format, static_cast<LPCSTR>(NameOf(path)));
    return text;
}

} // namespace DES
