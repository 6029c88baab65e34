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

std::string_view TrimView(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// One line of a settings file, trimmed: a section header with its name, or an entry with its key
// and value (a line without '=' is a key with an empty value).
struct IniLine {
    bool header;
    std::string_view name;
    std::string_view value;
};

// Calls visit with each line in order, blank lines and comments left out, until it returns false.
template <class Visit> void ForEachIniLine(std::string_view bytes, Visit visit) {
    constexpr size_t none = std::string_view::npos;
    for (size_t at = 0; at < bytes.size();) {
        size_t end = bytes.find('\n', at);
        if (end == none)
            end = bytes.size();
        const std::string_view text = TrimView(bytes.substr(at, end - at));
        at = end + 1;
        if (text.empty() || text[0] == ';')
            continue;
        IniLine line{false, text, {}};
        if (text[0] == '[') {
            const size_t close = text.find(']');
            line = {true, TrimView(text.substr(1, close == none ? none : close - 1)), {}};
        } else if (const size_t equals = text.find('='); equals != none) {
            line = {false, TrimView(text.substr(0, equals)), TrimView(text.substr(equals + 1))};
        }
        if (!visit(line))
            return;
    }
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
    ForEachIniLine(bytes, [&](const IniLine& line) {
        if (line.header) {
            sections.push_back({std::string(line.name), {}});
            current = &sections.back();
        } else if (current) {
            current->keys.push_back({std::string(line.name), std::string(line.value)});
        }
        return true;
    });
    return true;
}

const IniSection* FindSection(const std::vector<IniSection>& sections, std::string_view name) {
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

// The value of key in the first section named app, read from the file's lines in place: settings
// are asked a key at a time, and building every section's lists for each key was most of the cost.
bool FindValue(std::string_view bytes, std::string_view app, std::string_view key, std::string_view& value) {
    bool inSection = false, found = false;
    ForEachIniLine(bytes, [&](const IniLine& line) {
        if (line.header) {
            if (inSection)
                return false; // only the first section of that name counts
            inSection = EqualNoCase(line.name, app);
            return true;
        }
        if (inSection && EqualNoCase(line.name, key)) {
            value = line.value;
            found = true;
            return false;
        }
        return true;
    });
    return found;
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
            } else if (const IniSection* section = FindSection(sections, TrimView(lpAppName))) {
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
