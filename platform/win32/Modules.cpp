// Libraries: LoadLibrary, GetProcAddress, FreeLibrary, GetModuleHandle; the built-in platform
// libraries; OutputDebugString.
#include "platform/win32/Modules.h"
#include "platform/win32/SeparateLibraries.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/ShellPath.h"
#include "platform/win32/TimeApi.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <algorithm>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tlx::win32 {
namespace {

struct Export {
    const char* name;
    FARPROC address;
};

struct BuiltinLibrary {
    const char* name; // lower case, without ".dll"
    std::vector<Export> exports;
};

template <class F> FARPROC AsProc(F* function) {
    return reinterpret_cast<FARPROC>(function);
}

// The address of each element doubles as its module handle, so the list must stay unchanged after
// it is built.
const std::vector<BuiltinLibrary>& Builtins() {
    static const std::vector<BuiltinLibrary> builtins = {
        {"psapi",
         {{"EnumProcesses", AsProc(EnumProcesses)},
          {"EnumProcessModules", AsProc(EnumProcessModules)},
          {"GetModuleFileNameExA", AsProc(GetModuleFileNameExA)}}},
        {"winmm", {{"timeGetTime", AsProc(timeGetTime)}}},
        {"shfolder", {{"SHGetFolderPathA", AsProc(SHGetFolderPathA)}}},
    };
    return builtins;
}

// Either library or builtin is set, never both. references counts LoadLibrary calls not yet
// matched by FreeLibrary.
struct LoadedLibrary {
    void* library = nullptr;
    const BuiltinLibrary* builtin = nullptr;
    int references = 0;
};

std::mutex g_modulesLock;
// Use only with g_modulesLock held. The map is never destroyed, so libraries can still be freed
// during exit.
std::map<HMODULE, LoadedLibrary>& Loaded() {
    static auto* loaded = new std::map<HMODULE, LoadedLibrary>;
    return *loaded;
}

std::string Lower(std::string text) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 can be.
    for (char& c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

// The library's base name: the file name of what was given, without ".dll".
std::string BaseName(const std::string& name) {
    size_t slash = name.find_last_of("\\/:");
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    // "C:\bin\Foo.DLL" gives "Foo", with its case kept for the exact file name. A name that is
    // just ".dll" is left as it is.
    if (base.size() > 4 && Lower(base.substr(base.size() - 4)) == ".dll")
        base.resize(base.size() - 4);
    return base;
}

std::string ProgramFolder() {
    std::string program = ProgramLinuxPath();
    size_t slash = program.find_last_of('/');
    return slash == std::string::npos ? std::string() : program.substr(0, slash);
}

// The entry of folder named like fileName ignoring letter case; empty when none.
std::string CaseVariant(const std::string& folder, const std::string& fileName) {
    // readdir gives no fixed order, so the smallest name in byte order wins: of "libFoo.so" and
    // "libfoo.so" it is "libFoo.so".
    std::string found;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (EqualNoCase(entry->d_name, fileName) && (found.empty() || entry->d_name < found))
                found = entry->d_name;
        closedir(dir);
    }
    return found;
}

int FirstObjectBase(struct dl_phdr_info* info, size_t, void* data) {
    // Starts at the highest address so that the first loadable segment replaces it. The result is
    // rounded down to a page: 0x401234 becomes 0x401000 with 4096-byte pages.
    ElfW(Addr) lowest = ~static_cast<ElfW(Addr)>(0);
    for (int i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_LOAD)
            lowest = std::min(lowest, info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
    *static_cast<ElfW(Addr)*>(data) = lowest & ~static_cast<ElfW(Addr)>(sysconf(_SC_PAGESIZE) - 1);
    return 1; // the first object is the program itself
}

// Module handles are the addresses the files are mapped at, as on the platform (and as the
// resource directory and the module lists name them).
HMODULE ProgramModule() {
    static HMODULE program = [] {
        ElfW(Addr) base = 0;
        dl_iterate_phdr(FirstObjectBase, &base);
        return reinterpret_cast<HMODULE>(base);
    }();
    return program;
}

// Opening a null name gives a handle for the program itself, through which dlsym can search. It is
// opened once and never closed.
void* ProgramLibrary() {
    static void* program = dlopen(nullptr, RTLD_NOW);
    return program;
}

HMODULE BaseOf(void* library) {
    link_map* map = nullptr;
    Dl_info info;
    // l_ld points to the library's dynamic section, an address inside its mapping, from which
    // dladdr finds the start of the mapped file.
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || !map || !dladdr(map->l_ld, &info) || !info.dli_fbase)
        return nullptr;
    return static_cast<HMODULE>(info.dli_fbase);
}

} // namespace

void* LibraryFromModule(HMODULE module) {
    // The program is tested first because it gets its handle without LoadLibrary and so needs no
    // table entry.
    if (module == ProgramModule())
        return ProgramLibrary();
    std::lock_guard<std::mutex> guard(g_modulesLock);
    auto it = Loaded().find(module);
    return it == Loaded().end() ? nullptr : it->second.library;
}

bool SeparateLibraries::Load(const char* fileName) {
    if (m_count == sizeof m_libraries / sizeof m_libraries[0])
        return false;
    // A negative m_scope means that no namespace exists yet: the first library opens a new one,
    // and later ones join it through the stored id. They stay apart from the libraries of the
    // program's own namespace.
    void* library = dlmopen(m_scope < 0 ? LM_ID_NEWLM : static_cast<Lmid_t>(m_scope), fileName, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
    Lmid_t scope = 0;
    if (m_scope < 0) {
        if (dlinfo(library, RTLD_DI_LMID, &scope) != 0)
            return false;
        m_scope = static_cast<long>(scope);
    }
    // Symbol takes this position as its index: the first library loaded is 0, the next 1. A failed
    // load uses up no index.
    m_libraries[m_count++] = library;
    return true;
}

void* SeparateLibraries::Symbol(size_t index, const char* name) const {
    return index < m_count ? dlsym(m_libraries[index], name) : nullptr;
}

} // namespace tlx::win32

using namespace tlx::win32;

// Only the base name counts; a folder in the argument is ignored. Built-in libraries are tried
// first, then "lib" + name + ".so" beside the program, so "D:\x\Foo.dll" looks for "libFoo.so"
// there.
HMODULE LoadLibrary(LPCSTR lpLibFileName) {
    if (!lpLibFileName || !*lpLibFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string base = BaseName(lpLibFileName);
    if (base.empty() || base == "." || base == "..") {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // Held to the end, so two threads loading the same library cannot both see it as new.
    std::lock_guard<std::mutex> guard(g_modulesLock);
    for (const BuiltinLibrary& builtin : Builtins()) {
        if (Lower(base) != builtin.name)
            continue;
        HMODULE module = reinterpret_cast<HMODULE>(const_cast<BuiltinLibrary*>(&builtin));
        LoadedLibrary& entry = Loaded()[module];
        entry.builtin = &builtin;
        ++entry.references;
        return module;
    }
    std::string folder = ProgramFolder();
    std::string fileName = "lib" + base + ".so";
    // The exact name goes before the case variant. Without a variant the second candidate is the
    // folder itself, which the regular-file test below rejects.
    for (const std::string& candidate : {folder + "/" + fileName, folder + "/" + CaseVariant(folder, fileName)}) {
        struct stat st;
        if (folder.empty() || stat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        void* library = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        // A file that exists but does not load ends the search, so the caller learns that the file
        // is unusable and not that it is missing.
        if (!library) {
            SetLastError(ERROR_BAD_EXE_FORMAT);
            return nullptr;
        }
        HMODULE module = BaseOf(library);
        if (!module) {
            dlclose(library);
            SetLastError(ERROR_BAD_EXE_FORMAT);
            return nullptr;
        }
        LoadedLibrary& entry = Loaded()[module];
        // dlopen counts each call. On a second load the extra count is returned here and
        // references goes from 1 to 2, so the single dlclose in FreeLibrary is enough.
        if (entry.references > 0)
            dlclose(library); // already ours: keep one reference with the system loader
        entry.library = library;
        ++entry.references;
        return module;
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    // On the platform, values this small are ordinals and not pointers to names, so they must not
    // be read as text. Null is caught here as well.
    if (reinterpret_cast<uintptr_t>(lpProcName) < 0x10000) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* library = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_modulesLock);
        auto it = Loaded().find(hModule);
        // Built-in libraries answer from their own list, by exact and case-sensitive name, and
        // never reach dlsym.
        if (it != Loaded().end() && it->second.builtin) {
            for (const Export& e : it->second.builtin->exports)
                if (strcmp(e.name, lpProcName) == 0)
                    return e.address;
            SetLastError(ERROR_PROC_NOT_FOUND);
            return nullptr;
        }
        if (it != Loaded().end())
            library = it->second.library;
    }
    // The program's handle works without a LoadLibrary call, so it is recognised here and not in
    // the table.
    if (!library && hModule == ProgramModule())
        library = ProgramLibrary();
    if (!library) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void* address = dlsym(library, lpProcName);
    if (!address)
        SetLastError(ERROR_PROC_NOT_FOUND);
    return reinterpret_cast<FARPROC>(address);
}

BOOL FreeLibrary(HMODULE hLibModule) {
    std::lock_guard<std::mutex> guard(g_modulesLock);
    auto it = Loaded().find(hLibModule);
    if (it == Loaded().end())
        return Fail(ERROR_MOD_NOT_FOUND);
    // Only the last release closes the library and erases the entry; after that the handle is
    // unknown and a further call fails with ERROR_MOD_NOT_FOUND.
    if (--it->second.references == 0) {
        if (it->second.library)
            dlclose(it->second.library);
        Loaded().erase(it);
    }
    return TRUE;
}

// Adds no reference, so the handle stays valid only while some LoadLibrary call still holds the
// module. Apart from the program, only modules loaded through LoadLibrary are found.
HMODULE GetModuleHandle(LPCSTR lpModuleName) {
    if (!lpModuleName)
        return ProgramModule();
    std::string base = Lower(BaseName(lpModuleName));
    std::lock_guard<std::mutex> guard(g_modulesLock);
    for (const auto& [module, entry] : Loaded()) {
        if (entry.builtin && base == entry.builtin->name)
            return module;
        if (entry.library) {
            std::string file = LibraryLinuxPath(entry.library);
            // Both sides are in lower case: "FOO.dll" becomes "foo" and matches a loaded
            // "libFoo.so".
            if (Lower(file.substr(file.find_last_of('/') + 1)) == "lib" + base + ".so")
                return module;
        }
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

void OutputDebugString(LPCSTR lpOutputString) {
    const char* enabled = getenv("TALVIX_DEBUG_OUTPUT");
    // Silent unless the environment variable is set to something other than an empty text or "0".
    // It is read on each call.
    if (!lpOutputString || !enabled || !*enabled || strcmp(enabled, "0") == 0)
        return;
    fputs(lpOutputString, stderr);
    // Flushes at once, so the text is out even if the program crashes right afterwards.
    fflush(stderr);
}
