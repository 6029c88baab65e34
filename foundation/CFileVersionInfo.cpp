/*
 * Copies a file's fixed version record and named version strings out of its version resource. Open
 * clears everything, loads the whole resource into a local buffer, picks one entry of its
 * translation list and uses it to build the path under which each string is looked up. OpenModule
 * does the same for a loaded module by way of its path.
 */
#include "foundation/CFileVersionInfo.h"

#include "platform/win32/FileApi.h"

#include <cstring>
#include <vector>

void CFileVersionInfo::Reset() {
    // The fixed record is plain data and can be zeroed bytewise; the strings manage storage and
    // must be emptied one by one.
    std::memset(&m_fixedInfo, 0, sizeof(m_fixedInfo));
    for (CString* text : {&m_strCompanyName, &m_strFileDescription, &m_strFileVersion, &m_strInternalName,
                          &m_strLegalCopyright, &m_strOriginalFileName, &m_strProductName, &m_strProductVersion,
                          &m_strComments, &m_strLegalTrademarks, &m_strPrivateBuild, &m_strSpecialBuild})
        text->Empty();
}

// A false return leaves entry untouched. The second pass compares only the low bytes, so 0x0807
// finds 0x0407, as both end in 07.
bool CFileVersionInfo::FindTranslation(const DWORD* list, UINT bytes, LANGID language, DWORD& entry, bool byPrimary) {
    UINT count = bytes / sizeof(DWORD);
    for (UINT i = 0; i < count; ++i) {
        if (LOWORD(list[i]) == language) {
            entry = list[i];
            return true;
        }
    }
    if (!byPrimary)
        return false;
    for (UINT i = 0; i < count; ++i) {
        if (LOBYTE(LOWORD(list[i])) == LOBYTE(language)) {
            entry = list[i];
            return true;
        }
    }
    return false;
}

bool CFileVersionInfo::Open(LPCSTR path, LANGID userLanguage) {
    Reset();
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSize(path, &handle);
    if (size == 0)
        return false;
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfo(path, handle, size, block.data()))
        return false;

    LPVOID value = nullptr;
    UINT length = 0;
    if (VerQueryValue(block.data(), "\\", &value, &length) && length == sizeof(VS_FIXEDFILEINFO))
        std::memcpy(&m_fixedInfo, value, sizeof(m_fixedInfo));

    // Without a translation list the strings cannot be located; they stay empty.
    if (!VerQueryValue(block.data(), "\\VarFileInfo\\Translation", &value, &length) || length < sizeof(DWORD))
        return true;
    std::vector<DWORD> list(length / sizeof(DWORD));
    std::memcpy(list.data(), value, list.size() * sizeof(DWORD));
    UINT bytes = static_cast<UINT>(list.size() * sizeof(DWORD));
    DWORD entry = 0;
    // Falls back step by step: exact language, same primary language, neutral, English, and last
    // the first entry, which exists because length was checked above.
    if (!FindTranslation(list.data(), bytes, userLanguage, entry, false) &&
        !FindTranslation(list.data(), bytes, userLanguage, entry, true) &&
        !FindTranslation(list.data(), bytes, LANG_NEUTRAL, entry, true) &&
        !FindTranslation(list.data(), bytes, LANG_ENGLISH, entry, true))
        entry = list[0];

    CString prefix;
    // An entry of 0x04E40407 has language 0407 and code page 04E4, giving the key 040704E4.
    prefix.Format("\\StringFileInfo\\%04X%04X\\", LOWORD(entry), HIWORD(entry));
    struct Field {
        const char* name;
        CString* text;
    } fields[] = {{"CompanyName", &m_strCompanyName},
                  {"FileDescription", &m_strFileDescription},
                  {"FileVersion", &m_strFileVersion},
                  {"InternalName", &m_strInternalName},
                  {"LegalCopyright", &m_strLegalCopyright},
                  {"OriginalFileName", &m_strOriginalFileName},
                  {"ProductName", &m_strProductName},
                  {"ProductVersion", &m_strProductVersion},
                  {"Comments", &m_strComments},
                  {"LegalTrademarks", &m_strLegalTrademarks},
                  {"PrivateBuild", &m_strPrivateBuild},
                  {"SpecialBuild", &m_strSpecialBuild}};
    for (const Field& field : fields) {
        CString name = prefix + field.name;
        // value points into block, so the text is copied out before block goes; a string the file
        // lacks stays empty.
        if (VerQueryValue(block.data(), name, &value, &length) && value)
            *field.text = static_cast<const char*>(value);
    }
    return true;
}

bool CFileVersionInfo::OpenModule(HMODULE module) {
    char path[MAX_PATH + 1] = "";
    GetModuleFileName(module, path, MAX_PATH);
    return Open(path);
}
