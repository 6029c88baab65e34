/*
 * Settles an ini file's path once, on construction, then passes it as text from file to section to
 * key. A key thus carries all it needs and may outlive the objects it came from. Nothing is read
 * until GetString or GetInt runs, and neither keeps its result.
 */
#include "foundation/xIniFile.h"

#include "platform/win32/FileApi.h"
#include "platform/win32/Profile.h"

#include <vector>

namespace {

CString ProgramFile() {
    char path[MAX_PATH + 1] = "";
    GetModuleFileName(nullptr, path, MAX_PATH);
    return CString(path);
}

} // namespace

xIniFile::xIniFile(const char* name) {
    CString program = ProgramFile();
    if (!name) {
        int dot = program.ReverseFind('.');
        int slash = program.ReverseFind('\\');
        // A dot counts only after the last backslash. C:\v1.2\tool has its last dot in the folder
        // name, so the suffix goes on the whole path: C:\v1.2\tool.ini.
        m_strPath = (dot > slash ? program.Left(dot) : program) + ".ini";
    } else if (CString(name).Find('\\') < 0) {
        m_strPath = program.Left(program.ReverseFind('\\') + 1) + name;
    } else {
        m_strPath = name;
    }
}

xIniFile& xIniFile::Program() {
    static xIniFile program(nullptr);
    return program;
}

xIniFile::Section::Section(const char* name, const char* file)
    : m_strName(name ? name : ""), m_strFile(file ? CString(file) : Program().GetPath()) {}

// The default text serves GetString only. The default integer is fixed at 0, so GetInt gives 0 for
// a missing key even when the default text is "5".
xIniFile::Key xIniFile::Section::GetKey(const char* name, const char* defaultText) const {
    return Key(m_strFile, m_strName, name ? name : "", defaultText ? defaultText : "", 0);
}

xIniFile::Key::Key(const CString& file, const CString& section, const CString& name, const CString& defaultText,
                   int defaultInt)
    : m_strFile(file), m_strSection(section), m_strDefault(defaultText), m_nDefault(defaultInt), m_strName(name) {}

CString xIniFile::Key::GetString() const {
    if (m_strFile.IsEmpty())
        return m_strDefault;
    char value[511] = "";
    GetPrivateProfileString(m_strSection, m_strName, m_strDefault, value, sizeof(value), m_strFile);
    return CString(value);
}

int xIniFile::Key::GetInt() const {
    if (m_strFile.IsEmpty())
        return m_nDefault;
    return static_cast<int>(GetPrivateProfileInt(m_strSection, m_strName, m_nDefault, m_strFile));
}
