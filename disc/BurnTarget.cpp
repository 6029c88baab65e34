/*
 * Turns a file chosen in the Save dialog into a burner text with the "stdio:" prefix, and such a
 * text back into what the lists show. The prefix alone tells a file target from a drive.
 */
#include "disc/BurnTarget.h"

#include "foundation/wnd/FileDialogs.h"

#include "platform/win32/UserPaths.h"

namespace {

constexpr UINT kFileEntry = 5743;  // "Write the image to a file..."
constexpr UINT kFileTarget = 5744; // "Image file: %s"
constexpr UINT kFileFilter = 5745; // the Save dialog's filter
constexpr char kStdio[] = "stdio:";

CString Text(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

} // namespace

bool IsFileTarget(const CString& burner) {
    // sizeof counts the terminator, so 1 is taken off: "stdio:" is compared over 6 characters.
    return burner.Left(int(sizeof kStdio - 1)) == kStdio;
}

CString AskFileTarget() {
    const char* chosen = BrowseForFileById(kFileFilter, false, "iso");
    if (!chosen || !*chosen)
        return CString();
    return CString(kStdio) + UserPathFromSystem(chosen).c_str();
}

CString BurnerDisplayText(const CString& burner) {
    if (!IsFileTarget(burner))
        return burner;
    CString text;
    text.Format(Text(kFileTarget), static_cast<LPCSTR>(burner.Mid(int(sizeof kStdio - 1))));
    return text;
}

CString FileTargetEntryText() {
    return Text(kFileEntry);
}
