// CFileVersionInfo: the fixed version record and the twelve standard version strings of a file
// or loaded module, read from the version record it carries.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/win32/Locale.h"
#include "platform/win32/Version.h"

class CFileVersionInfo {
public:
    CFileVersionInfo() { Reset(); }
    virtual ~CFileVersionInfo() = default;

    // Zeroes the fixed record and empties the strings.
    virtual void Reset();
    // Reads the file's version record; false (everything empty) when it has none or it cannot be
    // read. The strings come from the translation the user's language selects.
    bool Open(LPCSTR path) { return Open(path, GetUserDefaultLangID()); }
    bool Open(LPCSTR path, LANGID userLanguage);
    bool OpenModule(HMODULE module);
    CString GetFileVersion() const { return m_strFileVersion; }

    // Scans the translation list (32-bit entries: language id low, code page high) for the
    // language id; with byPrimary, then for the first entry of the same primary language.
    static bool FindTranslation(const DWORD* list, UINT bytes, LANGID language, DWORD& entry, bool byPrimary);

    VS_FIXEDFILEINFO m_fixedInfo;
    CString m_strCompanyName;
    CString m_strFileDescription;
    CString m_strFileVersion;
    CString m_strInternalName;
    CString m_strLegalCopyright;
    CString m_strOriginalFileName;
    CString m_strProductName;
    CString m_strProductVersion;
    CString m_strComments;
    CString m_strLegalTrademarks;
    CString m_strPrivateBuild;
    CString m_strSpecialBuild;
};
