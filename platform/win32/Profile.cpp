#include "platform/win32/Profile.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/Kernel.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tlx::win32 {
namespace {

struct IniSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;
};

std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string IniLinuxPath(LPCSTR fileName) {
    std::string name = fileName ? fileName : "";
    if (name.find_first_of("\\/:") == std::string::npos)
        name = "C:\\Windows\\" + name;
    std::string native;
    return LinuxPathFromWindows(name.c_str(), native) ? native : std::string();
}

// The bytes of a regular file in one read; false when it cannot be read.
bool ReadBytes(const std::string& path, std::string& bytes) {
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    bytes.resize(st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0);
    size_t got = 0;
    for (;;) {
        if (got == bytes.size())
            bytes.resize(got + 4096); // grown while the file grows, or one that reports no size
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    ::close(fd);
    return true;
}

// Reads the sections of a file; false when it cannot be read.
bool ReadIni(LPCSTR fileName, std::vector<IniSection>& sections) {
    std::string bytes;
    if (!ReadBytes(IniLinuxPath(fileName), bytes)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    IniSection* current = nullptr;
    for (size_t at = 0; at < bytes.size();) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos)
            end = bytes.size();
        const std::string text = Trim(bytes.substr(at, end - at));
        at = end + 1;
        if (text.empty() || text[0] == ';')
            continue;
        if (text[0] == '[') {
            size_t close = text.find(']');
            std::string name = Trim(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            sections.push_back({name, {}});
            current = &sections.back();
            continue;
        }
        if (!current)
            continue;
        size_t equals = text.find('=');
        if (equals == std::string::npos)
            current->keys.push_back({text, ""});
        else
            current->keys.push_back({Trim(text.substr(0, equals)), Trim(text.substr(equals + 1))});
    }
    return true;
}

const IniSection* FindSection(const std::vector<IniSection>& sections, const std::string& name) {
    for (const IniSection& section : sections)
        if (EqualNoCase(section.name, name))
            return &section;
    return nullptr;
}

std::string Unquote(const std::string& value) {
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        return value.substr(1, value.size() - 2);
    return value;
}

DWORD CopyValue(const std::string& value, LPSTR buffer, DWORD size) {
    if (size == 0)
        return 0;
    size_t n = std::min<size_t>(value.size(), size - 1);
    memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

// A list of names, each zero-terminated, then a final zero; cut at a name when too long.
DWORD CopyList(const std::vector<std::string>& names, LPSTR buffer, DWORD size) {
    if (size == 0)
        return 0;
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    size_t used = 0;
    for (const std::string& name : names) {
        if (used + name.size() + 2 > size) {
            // Cut: fill what fits of this name, then the double zero at the very end. When the
            // names so far already reach the last byte there is no room for any of this one.
            size_t room = used < size - 2 ? size - 2 - used : 0;
            memcpy(buffer + used, name.data(), room);
            buffer[size - 2] = '\0';
            buffer[size - 1] = '\0';
            return size - 2;
        }
        memcpy(buffer + used, name.c_str(), name.size() + 1);
        used += name.size() + 1;
    }
    buffer[used] = '\0';
    if (used == 0 && size > 1)
        buffer[1] = '\0';
    return static_cast<DWORD>(used);
}

std::string_view TrimView(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The value of key in the first section named app, read from the file's lines in place: settings
// are asked a key at a time, and building every section's lists for each key was most of the cost.
bool FindValue(std::string_view bytes, std::string_view app, std::string_view key, std::string_view& value) {
    bool inSection = false;
    for (size_t at = 0; at < bytes.size();) {
        size_t end = bytes.find('\n', at);
        if (end == std::string_view::npos)
            end = bytes.size();
        const std::string_view text = TrimView(bytes.substr(at, end - at));
        at = end + 1;
        if (text.empty() || text[0] == ';')
            continue;
        if (text[0] == '[') {
            if (inSection)
                return false; // only the first section of that name counts
            const size_t close = text.find(']');
            inSection = EqualNoCase(
                TrimView(text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)), app);
            continue;
        }
        if (!inSection)
            continue;
        const size_t equals = text.find('=');
        if (EqualNoCase(equals == std::string_view::npos ? text : TrimView(text.substr(0, equals)), key)) {
            value = equals == std::string_view::npos ? std::string_view() : TrimView(text.substr(equals + 1));
            return true;
        }
    }
    return false;
}

// The value of a key, or false when the file, section or key is missing.
bool LookUp(LPCSTR app, LPCSTR key, LPCSTR fileName, std::string& value) {
    std::string bytes;
    if (!app || !key)
        return false;
    if (!ReadBytes(IniLinuxPath(fileName), bytes)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    std::string_view found;
    if (!FindValue(bytes, TrimView(app), TrimView(key), found))
        return false;
    value = Unquote(std::string(found));
    return true;
}

} // namespace
} // namespace tlx::win32

using namespace tlx::win32;

DWORD GetPrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString, DWORD nSize,
                              LPCSTR lpFileName) {
    if (!lpReturnedString)
        return 0;
    if (!lpAppName || !lpKeyName) {
        std::vector<IniSection> sections;
        std::vector<std::string> names;
        if (ReadIni(lpFileName, sections)) {
            if (!lpAppName) {
                for (const IniSection& section : sections)
                    names.push_back(section.name);
            } else if (const IniSection* section = FindSection(sections, Trim(lpAppName))) {
                for (const auto& entry : section->keys)
                    names.push_back(entry.first);
            }
        }
        return CopyList(names, lpReturnedString, nSize);
    }
    std::string value;
    if (!LookUp(lpAppName, lpKeyName, lpFileName, value)) {
        value = lpDefault ? lpDefault : "";
        value.erase(value.find_last_not_of(' ') + 1);
    }
    return CopyValue(value, lpReturnedString, nSize);
}

UINT GetPrivateProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
    std::string value;
    if (!LookUp(lpAppName, lpKeyName, lpFileName, value))
        return static_cast<UINT>(nDefault);
    const char* p = value.c_str();
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    unsigned long long number = 0;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        for (p += 2; isxdigit(static_cast<unsigned char>(*p)); ++p)
            number =
                number * 16 + static_cast<unsigned>(isdigit((unsigned char)*p) ? *p - '0' : (*p | 0x20) - 'a' + 10);
    } else {
        for (; isdigit(static_cast<unsigned char>(*p)); ++p)
            number = number * 10 + static_cast<unsigned>(*p - '0');
    }
    UINT result = static_cast<UINT>(number);
    return negative ? 0u - result : result;
}

DWORD GetProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString, DWORD nSize) {
    return GetPrivateProfileString(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, "win.ini");
}

UINT GetProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault) {
    return GetPrivateProfileInt(lpAppName, lpKeyName, nDefault, "win.ini");
}
