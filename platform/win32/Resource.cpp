// The process-wide resource directory and the calls that read it.
#include "platform/win32/Resource.h"

#include "platform/win32/Locale.h"
#include "platform/win32/Modules.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/WinError.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct Entry {
    WORD language;
    const BYTE* data;
    DWORD size;
};

// Types and names as keys: "#<number>" for ordinals, the upper-case text otherwise.
std::string KeyOf(const char* v) {
    if (IS_INTRESOURCE(v))
        return "#" + std::to_string((ULONG_PTR)v);
    std::string s(v);
    for (char& c : s)
        c = (char)std::toupper((unsigned char)c);
    return s;
}

using Key = std::tuple<HMODULE, std::string, std::string>;

struct Directory {
    std::mutex lock;
    std::map<Key, std::vector<std::unique_ptr<Entry>>> entries;
    std::map<HMODULE, int> modules;
    std::vector<std::unique_ptr<std::vector<BYTE>>> mergedBlocks; // string blocks combined from several scripts
};

// The 16 counted texts of a string block (raw UTF-16 bytes each); a damaged block gives what it holds.
std::vector<std::vector<BYTE>> SplitStringBlock(const BYTE* p, DWORD size) {
    std::vector<std::vector<BYTE>> texts(16);
    const BYTE* end = p + size;
    for (auto& text : texts) {
        if (end - p < 2)
            break;
        size_t bytes = size_t(p[0] | (p[1] << 8)) * 2;
        p += 2;
        if (size_t(end - p) < bytes)
            break;
        text.assign(p, p + bytes);
        p += bytes;
    }
    return texts;
}

// String tables of one language may come from several separately compiled scripts: a block registered
// again keeps the texts of the earlier one wherever the later one has none.
std::vector<BYTE> MergeStringBlocks(const Entry& earlier, const TlxResourceRecord& later) {
    auto old = SplitStringBlock(earlier.data, earlier.size);
    auto add = SplitStringBlock(later.data, later.size);
    std::vector<BYTE> block;
    for (size_t i = 0; i < 16; ++i) {
        const std::vector<BYTE>& text = add[i].empty() ? old[i] : add[i];
        block.push_back(BYTE((text.size() / 2) & 0xFF));
        block.push_back(BYTE((text.size() / 2) >> 8));
        block.insert(block.end(), text.begin(), text.end());
    }
    return block;
}

Directory& Dir() {
    static Directory* d = new Directory; // never destroyed: static destructors may still look up
    return *d;
}

// The directory's key for a module handle, or null when it names no module with resources.
HMODULE ResolveModule(Directory& d, HMODULE h) {
    HMODULE program = GetModuleHandle(nullptr);
    if (!h || h == program)
        return program;
    return d.modules.count(h) ? h : nullptr;
}

// The language choice: exact, same primary language, then (for the thread's language) German,
// English, neutral and the first one; an explicit language falls back to neutral only.
const Entry* Choose(const std::vector<std::unique_ptr<Entry>>& list, WORD want, bool onlyRelated) {
    auto find = [&](auto pred) -> const Entry* {
        for (const auto& e : list)
            if (pred(e->language))
                return e.get();
        return nullptr;
    };
    auto neutral = [](WORD l) { return PRIMARYLANGID(l) == LANG_NEUTRAL; };
    if (const Entry* e = find([&](WORD l) { return l == want; }))
        return e;
    if (const Entry* e = find([&](WORD l) { return PRIMARYLANGID(l) == PRIMARYLANGID(want); }))
        return e;
    if (onlyRelated)
        return find(neutral);
    if (const Entry* e = find([](WORD l) { return l == 0x0407; }))
        return e;
    if (const Entry* e = find([](WORD l) { return l == 0x0409; }))
        return e;
    if (const Entry* e = find(neutral))
        return e;
    return list.empty() ? nullptr : list.front().get();
}

HRSRC Find(HMODULE module, LPCSTR type, LPCSTR name, WORD language, bool threadLanguage) {
    if (!type || !name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Directory& d = Dir();
    std::lock_guard<std::mutex> g(d.lock);
    HMODULE key = ResolveModule(d, module);
    if (!key) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    auto it = d.entries.find(Key{key, KeyOf(type), KeyOf(name)});
    if (it == d.entries.end()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    WORD want = threadLanguage ? LANGIDFROMLCID(GetThreadLocale()) : language;
    const Entry* e = Choose(it->second, want, !threadLanguage);
    if (!e) {
        SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
        return nullptr;
    }
    return (HRSRC)e;
}

// The counted UTF-16 string `id` in its string block; false when it is missing or empty.
bool FindString(HINSTANCE instance, UINT id, std::u16string& text) {
    HRSRC r = FindResource(instance, MAKEINTRESOURCE((id >> 4) + 1), RT_STRING);
    if (!r)
        return false;
    const Entry* e = reinterpret_cast<const Entry*>(r);
    const BYTE* p = e->data;
    const BYTE* end = e->data + e->size;
    for (UINT i = 0; i < 16; ++i) {
        if (end - p < 2)
            return false;
        size_t len = p[0] | (p[1] << 8);
        p += 2;
        if ((size_t)(end - p) < len * 2)
            return false;
        if (i == (id & 15)) {
            text.resize(len);
            for (size_t k = 0; k < len; ++k)
                text[k] = (char16_t)(p[2 * k] | (p[2 * k + 1] << 8));
            return len > 0;
        }
        p += len * 2;
    }
    return false;
}

} // namespace

HMODULE TlxResourceModuleOf(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fbase)
        return GetModuleHandle(nullptr);
    return (HMODULE)info.dli_fbase;
}

int TlxRegisterResources(const void* anchor, const TlxResourceRecord* records, size_t count) {
    HMODULE module = TlxResourceModuleOf(anchor);
    Directory& d = Dir();
    std::lock_guard<std::mutex> g(d.lock);
    d.modules[module]++;
    for (size_t i = 0; i < count; ++i) {
        const TlxResourceRecord& r = records[i];
        auto& list = d.entries[Key{module, KeyOf(r.type), KeyOf(r.name)}];
        auto same = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e->language == r.language; });
        if (same != list.end() && KeyOf(r.type) == KeyOf(RT_STRING)) {
            d.mergedBlocks.push_back(std::make_unique<std::vector<BYTE>>(MergeStringBlocks(**same, r)));
            const std::vector<BYTE>& block = *d.mergedBlocks.back();
            **same = Entry{r.language, block.data(), DWORD(block.size())};
        } else if (same != list.end())
            **same = Entry{r.language, r.data, r.size}; // a later registration replaces the earlier one
        else
            list.push_back(std::make_unique<Entry>(Entry{r.language, r.data, r.size}));
    }
    return (int)count;
}

HRSRC FindResource(HMODULE module, LPCSTR name, LPCSTR type) {
    return Find(module, type, name, 0, true);
}

HRSRC FindResourceEx(HMODULE module, LPCSTR type, LPCSTR name, WORD language) {
    return Find(module, type, name, language,
                PRIMARYLANGID(language) == LANG_NEUTRAL && SUBLANGID(language) == SUBLANG_NEUTRAL);
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    if (!resource) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return (HGLOBAL) const_cast<BYTE*>(reinterpret_cast<const Entry*>(resource)->data);
}

LPVOID LockResource(HGLOBAL data) {
    return data;
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
    if (!resource) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return reinterpret_cast<const Entry*>(resource)->size;
}

BOOL FreeResource(HGLOBAL) {
    return FALSE;
}

int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax) {
    std::u16string text;
    if (!buffer || bufferMax <= 0)
        return 0;
    buffer[0] = 0;
    if (!FindString(instance, id, text))
        return 0;
    std::string s = Utf16ToUtf8(text.data(), text.size());
    size_t n = std::min(s.size(), (size_t)bufferMax - 1);
    while (n > 0 && n < s.size() && ((unsigned char)s[n] & 0xC0) == 0x80)
        --n; // never cut inside a character
    std::memcpy(buffer, s.data(), n);
    buffer[n] = 0;
    return (int)n;
}

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax) {
    std::u16string text;
    if (!buffer || bufferMax <= 0)
        return 0;
    buffer[0] = 0;
    if (!FindString(instance, id, text))
        return 0;
    size_t n = std::min(text.size(), (size_t)bufferMax - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
    return (int)n;
}
