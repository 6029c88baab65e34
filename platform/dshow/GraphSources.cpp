/*
 * Finds the source filter for a file, and the filters that could follow an output pin.
 * ChooseSourceFilter reads the start of the file, then tries the registry entry for its extension,
 * then the byte patterns registered per media type, and falls back to the plain file reader.
 * PatternMatches and ParseHex interpret those patterns. MatchingFilters is separate: it collects
 * the media types a pin offers and asks the filter mapper which filters accept them.
 */
#include "platform/dshow/GraphSources.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/Mapper.h"
#include "platform/win32/DrivePaths.h"
#include "platform/win32/Registry.h"

#include <cctype>
#include <cstring>
#include <fstream>

namespace tlx::dshow {
namespace {

std::string ReadString(HKEY key, const char* name) {
    char text[512];
    DWORD type = 0, cb = sizeof text;
    // A value that is missing, of another type or longer than the buffer gives an empty string,
    // which callers treat as absent.
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &cb) != ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    // Registry strings may be stored without a closing zero, so the search for it stops at cb.
    return std::string(text, strnlen(text, cb));
}

bool ParseHex(const std::string& text, std::vector<BYTE>* bytes) {
    std::string digits;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            digits += c;
    if (digits.size() % 2)
        return false;
    for (size_t i = 0; i < digits.size(); i += 2) {
        // Both digits are checked first, because stoi would throw on a bad first one and silently
        // ignore a bad second one.
        if (!std::isxdigit(static_cast<unsigned char>(digits[i])) ||
            !std::isxdigit(static_cast<unsigned char>(digits[i + 1])))
            return false;
        bytes->push_back(BYTE(std::stoi(digits.substr(i, 2), nullptr, 16)));
    }
    return true;
}

// "offset,cb,mask,val" quadruples, all of which must match; an empty mask means all bits.
bool PatternMatches(const std::string& pattern, const std::vector<BYTE>& head) {
    // For "4,2,F0F0,1234" the two bytes at offset 4 are compared by their high halves with 12 and
    // 34, so 1F 3A matches and 2F 3A doesn't.
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t comma; (comma = pattern.find(',', start)) != std::string::npos; start = comma + 1)
        parts.push_back(pattern.substr(start, comma - start));
    // The text after the last comma is a part too. An empty pattern thus gives one part and is
    // refused by the count below.
    parts.push_back(pattern.substr(start));
    if (parts.size() % 4)
        return false;
    for (size_t i = 0; i < parts.size(); i += 4) {
        long offset, count;
        try {
            offset = std::stol(parts[i]);
            count = std::stol(parts[i + 1]);
        } catch (...) {
            return false;
        }
        std::vector<BYTE> mask, value;
        if (offset < 0 || count <= 0 || !ParseHex(parts[i + 2], &mask) || !ParseHex(parts[i + 3], &value) ||
            value.size() != size_t(count) || (!mask.empty() && mask.size() != size_t(count)))
            return false;
        // A file too short to hold the compared bytes doesn't match.
        if (size_t(offset + count) > head.size())
            return false;
        for (long k = 0; k < count; ++k) {
            BYTE m = mask.empty() ? 0xFF : mask[size_t(k)];
            if ((head[size_t(offset + k)] & m) != (value[size_t(k)] & m))
                return false;
        }
    }
    return true;
}

bool ByExtension(const std::string& path, SourceChoice* choice) {
    size_t dot = path.find_last_of('.');
    size_t sep = path.find_last_of("\\/");
    // A dot before the last separator belongs to a folder: in C:\a.b\file it is at 4 and the
    // separator at 6, so there is no extension.
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep))
        return false;
    HKEY key = nullptr;
    std::string sub = "Media Type\\Extensions\\" + path.substr(dot);
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, sub.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    // Only the source filter decides success. The two types are optional and stay GUID_NULL when
    // they are absent or unreadable.
    bool ok = tlx::com::GuidFromString(ReadString(key, "Source Filter"), &choice->clsid);
    choice->major = choice->subtype = GUID_NULL;
    tlx::com::GuidFromString(ReadString(key, "Media Type"), &choice->major);
    tlx::com::GuidFromString(ReadString(key, "Subtype"), &choice->subtype);
    RegCloseKey(key);
    return ok;
}

bool ByFirstBytes(const std::vector<BYTE>& head, SourceChoice* choice) {
    HKEY root = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, "Media Type", 0, KEY_READ, &root) != ERROR_SUCCESS)
        return false;
    bool found = false;
    char majorName[64], subName[64];
    for (DWORD i = 0; !found; ++i) {
        // RegEnumKeyEx replaces the length with that of the name it found, so it is set again
        // before each call.
        DWORD len = sizeof majorName;
        if (RegEnumKeyEx(root, i, majorName, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        GUID major;
        HKEY majorKey = nullptr;
        // Subkeys not named by a GUID, such as Extensions, hold no patterns and are skipped.
        if (!tlx::com::GuidFromString(majorName, &major) ||
            RegOpenKeyEx(root, majorName, 0, KEY_READ, &majorKey) != ERROR_SUCCESS)
            continue;
        for (DWORD j = 0; !found; ++j) {
            len = sizeof subName;
            if (RegEnumKeyEx(majorKey, j, subName, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            HKEY subKey = nullptr;
            GUID subtype;
            if (!tlx::com::GuidFromString(subName, &subtype) ||
                RegOpenKeyEx(majorKey, subName, 0, KEY_READ, &subKey) != ERROR_SUCCESS)
                continue;
            // Patterns are values named 0, 1, 2 and so on. The first gap ends the list, and one
            // match is enough.
            for (int n = 0; !found; ++n) {
                std::string pattern = ReadString(subKey, std::to_string(n).c_str());
                if (pattern.empty())
                    break;
                // A match counts only if the key also names a valid source filter; otherwise the
                // search goes on.
                if (PatternMatches(pattern, head) &&
                    tlx::com::GuidFromString(ReadString(subKey, "Source Filter"), &choice->clsid)) {
                    choice->major = major;
                    choice->subtype = subtype;
                    found = true;
                }
            }
            RegCloseKey(subKey);
        }
        RegCloseKey(majorKey);
    }
    RegCloseKey(root);
    return found;
}

} // namespace

std::vector<ComPtr<IMoniker>> MatchingFilters(IPin* out, bool render) {
    std::vector<GUID> types;
    IEnumMediaTypes* e = nullptr;
    if (SUCCEEDED(out->EnumMediaTypes(&e)) && e) {
        AM_MEDIA_TYPE* mt = nullptr;
        while (e->Next(1, &mt, nullptr) == S_OK) {
            // The mapper expects a flat array of major type and subtype in turn, so three media
            // types make six GUIDs and the count passed below is half the size.
            types.push_back(mt->majortype);
            types.push_back(mt->subtype);
            DeleteMediaType(mt);
        }
        e->Release();
    }
    auto mapper = ComPtr<IUnknown>::Adopt(CreateFilterMapper()).As<IFilterMapper2>(IID_IFilterMapper2);
    std::vector<ComPtr<IMoniker>> out2;
    IEnumMoniker* list = nullptr;
    // The lowest merit accepted is one above MERIT_DO_NOT_USE, which leaves out filters registered
    // as not for automatic use. An input pin is required, an output pin isn't.
    if (!mapper || FAILED(mapper->EnumMatchingFilters(&list, 0, FALSE, MERIT_DO_NOT_USE + 1, TRUE,
                                                      DWORD(types.size() / 2), types.data(), nullptr, nullptr, render,
                                                      FALSE, 0, nullptr, nullptr, nullptr)))
        return out2;
    IMoniker* m = nullptr;
    while (list->Next(1, &m, nullptr) == S_OK)
        out2.push_back(ComPtr<IMoniker>::Adopt(m));
    list->Release();
    return out2;
}

HRESULT ChooseSourceFilter(const std::string& windowsPath, SourceChoice* choice) {
    std::string native;
    if (!LinuxPathFromWindows(windowsPath.c_str(), native))
        return HRESULT_FROM_WIN32(2);
    std::ifstream in(native, std::ios::binary);
    if (!in)
        return HRESULT_FROM_WIN32(2);
    std::vector<BYTE> head(4096);
    in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
    // Cut to what was really read, or a short file would be compared as if zeros followed it.
    head.resize(size_t(in.gcount()));
    // The extension goes first, and the bytes are looked at only if it gives no filter. A failed
    // try may have changed choice, but each later way sets all three fields.
    if (ByExtension(windowsPath, choice) || ByFirstBytes(head, choice))
        return S_OK;
    choice->clsid = CLSID_AsyncReader;
    choice->major = MEDIATYPE_Stream;
    choice->subtype = GUID_NULL;
    return S_OK;
}

} // namespace tlx::dshow
