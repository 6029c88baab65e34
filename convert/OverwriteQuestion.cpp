/*
 * Builds one message listing all files at risk, shows it through the caller's box or the system's,
 * and turns the button pressed into a yes or no.
 */
#include "convert/OverwriteQuestion.h"
#include "resources/resource.h"

#include "platform/user/MessageBox.h"
#include "platform/win32/UserPaths.h"

bool MayOverwrite(const std::vector<CString>& existing, HWND owner, const OverwriteAsk& ask) {
    if (existing.empty())
        return true;
    CString first, last;
    first.LoadString(IDS_FOLLOWING_FILES_ALREADY_EXIST);
    last.LoadString(IDS_OVERWRITE_THEM);
    if (first.IsEmpty())
        first = "The following files already exist:";
    if (last.IsEmpty())
        last = "Overwrite them?";
    CString text = first + "\n\n";
    for (const CString& path : existing)
        text += CString(UserPathFromSystem(std::string(path)).c_str()) + "\n";
    text += "\r\n" + last;
    const UINT type = MB_OKCANCEL | MB_ICONQUESTION;
    // Only IDCANCEL keeps the files, so a caller's own `ask` must return exactly that for a
    // refusal.
    return (ask ? ask(owner, text, type) : MessageBox(owner, text, "Talvix", type)) != IDCANCEL;
}
