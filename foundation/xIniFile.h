// xIniFile: read-only access to an ini file through the platform's profile functions.
//   xIniFile("skin.ini").GetSection("Main").GetKey("Width", "0").GetInt()
#pragma once

#include "platform/mfc/CString.h"

class xIniFile {
public:
    class Key {
    public:
        Key(const CString& file, const CString& section, const CString& name, const CString& defaultText,
            int defaultInt = 0);
        // The key's text, at most 510 characters; the default text when the key is missing or
        // the file path is empty.
        CString GetString() const;
        // The key's integer; the default integer when the key is missing or the path is empty.
        int GetInt() const;

        CString m_strFile;
        CString m_strSection;
        CString m_strDefault;
        int m_nDefault;
        CString m_strName;
    };

    class Section {
    public:
        // A null file: the program's own ini file.
        explicit Section(const char* name, const char* file = nullptr);
        Key GetKey(const char* name, const char* defaultText) const;

        CString m_strName;
        CString m_strFile;
    };

    // Null: the program's own ini file (the program's path with the extension ".ini"). A name
    // without a backslash lies in the program's folder; a name with one is used unchanged.
    explicit xIniFile(const char* name = nullptr);
    virtual ~xIniFile() = default;

    Section GetSection(const char* name) const { return Section(name, m_strPath); }
    const CString& GetPath() const { return m_strPath; }

    // The program-wide instance for the program's own ini file.
    static xIniFile& Program();

private:
    CString m_strPath;
};
