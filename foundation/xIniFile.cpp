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
        m_path = (dot > slash ? program.Left(dot) : program) + ".ini";
    } else if (CString(name).Find('\\') < 0) {
        m_path = program.Left(program.ReverseFind('\\') + 1) + name;
    } else {
        m_path = name;
    }
}

xIniFile& xIniFile::Program() {
    static xIniFile program(nullptr);
    return program;
}

xIniFile::Section::Section(const char* name, const char* file)
    : m_name(name ? name : ""), m_file(file ? CString(file) : Program().GetPath()) {}

xIniFile::Key xIniFile::Section::GetKey(const char* name, const char* defaultText) const {
    return Key(m_file, m_name, name ? name : "", defaultText ? defaultText : "", 0);
}

xIniFile::Key::Key(const CString& file, const CString& section, const CString& name, const CString& defaultText,
                   int defaultInt)
    : m_file(file), m_section(section), m_default(defaultText), m_nDefault(defaultInt), m_name(name) {}

CString xIniFile::Key::GetString() const {
    if (m_file.IsEmpty())
        return m_default;
    char value[511] = "";
    GetPrivateProfileString(m_section, m_name, m_default, value, sizeof(value), m_file);
    return CString(value);
}

int xIniFile::Key::GetInt() const {
    if (m_file.IsEmpty())
        return m_nDefault;
    return static_cast<int>(GetPrivateProfileInt(m_section, m_name, m_nDefault, m_file));
}
