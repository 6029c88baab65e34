/*
 * Turns a file-dialog filter into a list of patterns and tests dropped file names against it. The
 * constructor does the parsing once and settles m_bAcceptAll; Matches then only reads that flag
 * and the kept patterns. CollectDroppedFiles builds one such list per call and uses it for each
 * name.
 */
#include "foundation/FileFilterPatterns.h"

#include "platform/win32/ShellPath.h"

#include <cstring>
#include <memory>

namespace {

bool IsAllFiles(const CString& pattern) {
    return pattern == "*" || pattern == "*.*" || pattern == "*." || pattern == ".*";
}

} // namespace

FileFilterPatterns::FileFilterPatterns(LPCSTR filter) {
    CString text = filter ? filter : "";
    bool sawAllFiles = false;
    int field = 0;
    int start = 0;
    for (int bar = text.Find('|'); bar >= 0; bar = text.Find('|', start), ++field) {
        CString patterns = text.Mid(start, bar - start);
        start = bar + 1;
        // Even fields are labels. In "Video files|*.avi;*.mpg|All files|*.*||" fields 1 and 3 hold
        // patterns: two are kept, and "*.*" only sets sawAllFiles, so the filter still restricts.
        if (field % 2 == 0)
            continue;
        int from = 0;
        for (;;) {
            int semi = patterns.Find(';', from);
            CString candidate = semi < 0 ? patterns.Mid(from) : patterns.Mid(from, semi - from);
            if (IsAllFiles(candidate))
                sawAllFiles = true;
            else
                Add(candidate);
            if (semi < 0)
                break;
            from = semi + 1;
        }
    }
    // A filter made only of all-files patterns means every file, not none.
    m_bAcceptAll = sawAllFiles && GetSize() == 0;
}

bool FileFilterPatterns::Matches(LPCSTR name) const {
    if (m_bAcceptAll)
        return true;
    for (int i = 0; i < GetSize(); ++i)
        if (PathMatchSpec(name, (*this)[i]))
            return true;
    return false;
}

BOOL CollectDroppedFiles(const xArray<CString, LPCSTR>& names, xArray<xFilePath, LPCSTR>& out, LPCSTR filter) {
    std::unique_ptr<FileFilterPatterns> patterns;
    if (filter && *filter)
        patterns = std::make_unique<FileFilterPatterns>(filter);
    // No pattern object means no filter, so every name passes.
    for (int i = 0; i < names.GetSize(); ++i)
        if (!patterns || patterns->Matches(names[i]))
            out.Add(names[i]);
    return TRUE;
}
