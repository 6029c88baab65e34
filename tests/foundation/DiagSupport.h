// Helpers for the diagnostics and settings tests: a private registry folder, registry values
// set directly, and file contents as text.
#pragma once

#include "TestStreams.h"
#include "tests/support/PrivateSettings.h"

#include "platform/win32/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

// Points the registry at a fresh scratch folder for the lifetime of the object.
class ScratchRegistry {
public:
    // The variable is changed before the registry is told to forget, so that what is read next
    // comes from the new folder. It takes the host's form of the path, while folder() returns the
    // Windows form.
    explicit ScratchRegistry(const std::string& name) : m_folder(ScratchFolder("registry_" + name)) {
        setenv("TALVIX_REGISTRY_DIR", LinuxPath(m_folder).c_str(), 1);
        tlx::win32::ForgetRegistry();
    }
    // Goes back to the shared private settings, not to whatever folder was set before this object,
    // so these objects are not made for nesting.
    ~ScratchRegistry() {
        testsupport::UsePrivateSettings();
        tlx::win32::ForgetRegistry();
    }
    const std::string& folder() const { return m_folder; }

private:
    std::string m_folder;
};

// Returns void because ASSERT_EQ needs it. A failed assertion leaves only this helper; the calling
// test runs on.
inline void SetRegValue(HKEY root, const char* key, const char* name, DWORD type, const void* data, DWORD size) {
    HKEY opened = nullptr;
    ASSERT_EQ(RegCreateKeyEx(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(opened, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(opened);
}
inline void SetRegDword(HKEY root, const char* key, const char* name, DWORD value) {
    SetRegValue(root, key, name, REG_DWORD, &value, sizeof(value));
}
inline void SetRegText(HKEY root, const char* key, const char* name, const char* text) {
    // The size includes the terminating zero: "ab" is stored as 3 bytes.
    SetRegValue(root, key, name, REG_SZ, text, static_cast<DWORD>(std::strlen(text) + 1));
}
// Makes a key without adding values; a key that exists already is just opened.
inline void CreateRegKey(HKEY root, const char* key) {
    HKEY opened = nullptr;
    ASSERT_EQ(RegCreateKeyEx(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened, nullptr), ERROR_SUCCESS);
    RegCloseKey(opened);
}
// The value's type and bytes; type REG_NONE when it is missing.
inline std::string RegBytes(HKEY root, const char* key, const char* name, DWORD* type) {
    *type = REG_NONE;
    HKEY opened = nullptr;
    if (RegOpenKeyEx(root, key, 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return std::string();
    // A value longer than 1024 bytes makes the query fail and gives an empty string.
    char data[1024];
    DWORD size = sizeof(data);
    std::string out;
    // The bytes come back as stored, so text set with SetRegText still has its terminating zero.
    if (RegQueryValueEx(opened, name, nullptr, type, reinterpret_cast<LPBYTE>(data), &size) == ERROR_SUCCESS)
        out.assign(data, size);
    RegCloseKey(opened);
    return out;
}

// Binary mode keeps CR LF as it is in the file. A missing file reads as empty text.
inline std::string ReadText(const std::string& windowsPath) {
    std::ifstream in(LinuxPath(windowsPath), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}
inline void WriteText(const std::string& windowsPath, const std::string& text) {
    // The unnamed stream is closed at the end of this statement, so the text can be read back at
    // once.
    std::ofstream(LinuxPath(windowsPath), std::ios::binary) << text;
}
