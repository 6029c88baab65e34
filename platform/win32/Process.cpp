// Processes: starting programs without a shell, process objects, priorities, and the process and
// module lists from /proc.
#include "platform/win32/ChildProcess.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/NativePaths.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Modules.h"
#include "platform/win32/SyncApi.h"
#include "platform/win32/Waitable.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <link.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

extern char** environ;

namespace tlx::win32 {
namespace {

class ProcessObject : public Waitable {
public:
    pid_t pid = 0;
    std::unique_ptr<ChildProcess> child; // started by us: its exit status can be collected
    bool exited = false;
    DWORD exitCode = STILL_ACTIVE;

    // A child whose last handle goes is still collected when it ends, so it does not linger as a
    // zombie for the rest of the program's life.
    ~ProcessObject() override {
        if (child)
            child->Detach();
    }

    bool Signaled(DWORD) override {
        if (!exited) {
            if (child) {
                if (!child->Running()) {
                    exited = true;
                    exitCode = ExitCodeOf(child->Exit());
                }
            } else if (kill(pid, 0) != 0 && errno == ESRCH) {
                exited = true;
            }
        }
        return exited;
    }
    bool NeedsPolling() const override { return true; }

private:
    // A signal's end reads as the shells report it; a status that could not be collected as -1.
    static DWORD ExitCodeOf(const ChildExit& exit) {
        switch (exit.how) {
        case ChildExit::Exited:
            return static_cast<DWORD>(exit.code);
        case ChildExit::Signalled:
            return static_cast<DWORD>(128 + exit.code);
        default:
            return static_cast<DWORD>(-1);
        }
    }
};

DWORD g_ownPriorityClass = NORMAL_PRIORITY_CLASS;

bool IsCurrentProcess(HANDLE handle) {
    return handle == GetCurrentProcess();
}

// The pid a process handle names (the pseudo handle is this process); 0 with the error set.
pid_t PidOf(HANDLE handle) {
    if (IsCurrentProcess(handle))
        return getpid();
    auto process = HandleAs<ProcessObject>(handle);
    return process ? process->pid : 0;
}

// Whether a handle and the pid it names are this process: its pseudo handle, or a real one.
bool IsOwnProcess(HANDLE handle, pid_t pid) {
    return IsCurrentProcess(handle) || pid == getpid();
}

// Splits a command line by the platform's rules for program arguments.
std::vector<std::string> SplitCommandLine(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size())
            break;
        std::string word;
        bool quoted = false;
        for (; i < line.size(); ++i) {
            char c = line[i];
            if (c == '\\') {
                size_t slashes = 0;
                while (i < line.size() && line[i] == '\\')
                    ++slashes, ++i;
                if (i < line.size() && line[i] == '"') {
                    word.append(slashes / 2, '\\');
                    if (slashes % 2) {
                        word += '"';
                        continue;
                    }
                    --i; // the quote itself is handled next round
                } else {
                    word.append(slashes, '\\');
                    --i;
                }
                continue;
            }
            if (c == '"') {
                if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                    word += '"'; // "" inside quotes is a literal quote
                    ++i;
                } else {
                    quoted = !quoted;
                }
                continue;
            }
            if (!quoted && (c == ' ' || c == '\t'))
                break;
            word += c;
        }
        words.push_back(word);
    }
    return words;
}

bool EndsWithExe(const std::string& name) {
    return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".exe") == 0;
}

// The desktop's opener of documents and addresses (xdg-open) along PATH, as a desktop session
// starts it; "" when there is none.
std::string DesktopOpener() {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        start = end + 1;
        if (folder.empty() || folder[0] != '/')
            continue; // the current folder is no place to take a program from
        const std::string file = folder + "/xdg-open";
        struct stat st;
        if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0)
            return file;
    }
    return {};
}

// The Linux file of a program name; empty with the last error set when there is none.
std::string ProgramFile(const std::string& name) {
    std::vector<std::string> candidates;
    if (name.find_first_of("\\/:") != std::string::npos) {
        std::string native;
        if (!LinuxPathFromWindows(name.c_str(), native))
            return {};
        candidates.push_back(native);
    } else {
        // A bare name: beside this program, then in the current folder; never along PATH.
        candidates.push_back(LinuxPathBesideProgram(name));
        std::string native;
        if (LinuxPathFromWindows(name.c_str(), native))
            candidates.push_back(native);
    }
    for (const std::string& candidate : candidates) {
        for (std::string file :
             {candidate, EndsWithExe(candidate) ? candidate.substr(0, candidate.size() - 4) : std::string()}) {
            struct stat st;
            if (file.empty() || stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            if (access(file.c_str(), X_OK) != 0) {
                SetLastError(ERROR_ACCESS_DENIED);
                return {};
            }
            return file;
        }
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return {};
}

int NiceFor(DWORD priorityClass) {
    switch (priorityClass) {
    case IDLE_PRIORITY_CLASS:
        return 19;
    case BELOW_NORMAL_PRIORITY_CLASS:
        return 10;
    case ABOVE_NORMAL_PRIORITY_CLASS:
        return -5;
    case HIGH_PRIORITY_CLASS:
        return -10;
    case REALTIME_PRIORITY_CLASS:
        return -20;
    default:
        return 0;
    }
}

DWORD PriorityClassOf(DWORD flags) {
    for (DWORD c : {IDLE_PRIORITY_CLASS, BELOW_NORMAL_PRIORITY_CLASS, NORMAL_PRIORITY_CLASS,
                    ABOVE_NORMAL_PRIORITY_CLASS, HIGH_PRIORITY_CLASS, REALTIME_PRIORITY_CLASS})
        if (flags & c)
            return c;
    return 0;
}

// Starts the program; the handle of its process object, or null with the error set.
HANDLE Spawn(const std::string& file, const std::vector<std::string>& arguments, const std::string& folder,
             char** environment) {
    ChildOptions options;
    options.input = options.output = options.errors = ChildStream::Inherit;
    options.program = file;
    options.folder = folder;
    options.environment = environment;
    auto child = std::make_unique<ChildProcess>();
    if (!child->Start(arguments, options)) {
        const int error = child->StartError();
        SetLastError(error == ENOEXEC ? ERROR_BAD_EXE_FORMAT : ErrorFromErrno(error));
        return nullptr;
    }
    auto process = std::make_shared<ProcessObject>();
    process->pid = child->Pid();
    process->child = std::move(child);
    return AddHandle(process);
}

struct MappedFile {
    uintptr_t start, end;
    std::string path;
};

// One line of /proc/<pid>/maps that maps a file: its range and path; false for any other line.
bool ParseMapsLine(const std::string& line, MappedFile& out) {
    const size_t slash = line.find(" /");
    const size_t dash = line.find('-');
    if (slash == std::string::npos || dash == std::string::npos || dash > slash)
        return false;
    out.path.assign(line, slash + 1);
    if (out.path.size() > 10 && out.path.compare(out.path.size() - 10, 10, " (deleted)") == 0)
        out.path.resize(out.path.size() - 10);
    out.start = std::strtoull(line.c_str(), nullptr, 16);
    out.end = std::strtoull(line.c_str() + dash + 1, nullptr, 16);
    return true;
}

// /proc/<pid>/maps: each mapped file with its address range, in the order first mapped.
std::vector<MappedFile> MappedFiles(pid_t pid) {
    std::vector<MappedFile> files;
    std::unordered_map<std::string, size_t> known; // path -> index in files
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    MappedFile file;
    while (std::getline(maps, line)) {
        if (!ParseMapsLine(line, file))
            continue;
        const auto [at, added] = known.emplace(file.path, files.size());
        if (added) {
            files.push_back(file);
        } else {
            MappedFile& f = files[at->second];
            f.start = std::min(f.start, file.start);
            f.end = std::max(f.end, file.end);
        }
    }
    return files;
}

// The file whose lowest mapping starts at `start` (a module handle), or empty. The maps list runs
// in address order, so the first line that starts there is that file's lowest mapping; the rest
// of the list is not read.
std::string MappedFileAt(pid_t pid, uintptr_t start) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    MappedFile file;
    while (std::getline(maps, line)) {
        if (std::strtoull(line.c_str(), nullptr, 16) != start)
            continue;
        return ParseMapsLine(line, file) ? file.path : std::string();
    }
    return std::string();
}

// What the dynamic loader knows of the module whose lowest mapping starts at `start` (a module
// handle), and how many libraries it has loaded and unloaded so far: its list is the same while both
// counts are.
struct LoadedModule {
    bool found = false;
    bool program = false; // the program itself, which the loader lists first and without a name
    std::string name;     // as the loader has it, which may run through links
    unsigned long long adds = 0, subs = 0;
};

LoadedModule FindLoadedModule(uintptr_t start) {
    struct Search {
        uintptr_t start, pageMask;
        LoadedModule module;
        bool first = true;
    } search{start, ~(static_cast<uintptr_t>(sysconf(_SC_PAGESIZE)) - 1), {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* search = static_cast<Search*>(data);
            const bool first = std::exchange(search->first, false);
            search->module.adds = info->dlpi_adds;
            search->module.subs = info->dlpi_subs;
            if (search->start == 0)
                return 1; // the counts alone were asked for
            uintptr_t lowest = UINTPTR_MAX;
            for (int i = 0; i < info->dlpi_phnum; ++i)
                if (info->dlpi_phdr[i].p_type == PT_LOAD)
                    lowest = std::min<uintptr_t>(lowest, info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
            if (lowest == UINTPTR_MAX || (lowest & search->pageMask) != search->start)
                return 0;
            const bool named = info->dlpi_name && info->dlpi_name[0] == '/';
            if (!named && !first)
                return 0; // the kernel's own code, or a library loaded by a relative name
            search->module.found = true;
            search->module.program = !named;
            if (named)
                search->module.name = info->dlpi_name;
            return 1;
        },
        &search);
    return search.module;
}

// The loader's counts alone.
LoadedModule LoaderCounts() {
    return FindLoadedModule(0);
}

// This process's mapped files as its maps list named them at the last listing of its modules, with
// the loader's counts then. While the counts stand, a module the loader still has at a listed address
// is the file the list named, and naming it costs no system call: resolving the loader's name
// through its links took five for each of the 160 libraries a conversion's start lists.
struct KeptNames {
    std::mutex lock;
    bool valid = false;
    unsigned long long adds = 0, subs = 0;
    std::unordered_map<uintptr_t, std::string> pathByStart;
};

KeptNames& OwnModuleNames() {
    static KeptNames names;
    return names;
}

void KeepOwnModuleNames(const std::vector<MappedFile>& files, const LoadedModule& counts) {
    KeptNames& kept = OwnModuleNames();
    std::lock_guard<std::mutex> hold(kept.lock);
    kept.valid = true;
    kept.adds = counts.adds;
    kept.subs = counts.subs;
    kept.pathByStart.clear();
    for (const MappedFile& file : files)
        kept.pathByStart.emplace(file.start, file.path);
}

std::string KeptOwnModuleName(uintptr_t start, const LoadedModule& module) {
    KeptNames& kept = OwnModuleNames();
    std::lock_guard<std::mutex> hold(kept.lock);
    if (!kept.valid || kept.adds != module.adds || kept.subs != module.subs)
        return {};
    const auto found = kept.pathByStart.find(start);
    return found == kept.pathByStart.end() ? std::string() : found->second;
}

// The file of a module this process loaded whose lowest mapping starts at `start`, or empty where the
// loader knows no such module (a file mapped otherwise, or one gone), which is then looked up in the
// maps list. Reading that list for each module of a long list cost a conversion's start a tenth of a
// second, so a library is named from the last listing while the loader's list is unchanged, or else
// by resolving the loader's name as the maps list shows it.
std::string LoadedModuleAt(uintptr_t start) {
    const LoadedModule module = FindLoadedModule(start);
    if (!module.found)
        return {};
    std::string kept = KeptOwnModuleName(start, module);
    if (!kept.empty() || module.program)
        return kept;
    char resolved[PATH_MAX];
    return realpath(module.name.c_str(), resolved) ? std::string(resolved) : std::string();
}

std::string ExeOf(pid_t pid) {
    char link[4096];
    ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), link, sizeof link - 1);
    return n > 0 ? std::string(link, static_cast<size_t>(n)) : std::string();
}

// The modules of a process, the program first.
std::vector<MappedFile> ModulesOf(pid_t pid) {
    auto files = MappedFiles(pid);
    std::string program = ExeOf(pid);
    std::stable_partition(files.begin(), files.end(), [&](const MappedFile& f) { return f.path == program; });
    return files;
}

class SnapshotObject : public KernelObject {
public:
    std::vector<MODULEENTRY32> modules;
    std::vector<PROCESSENTRY32> processes;
    size_t nextModule = 0, nextProcess = 0;
};

void CopyName(const std::string& text, char* buffer, size_t size) {
    CopyOutTruncated(text, buffer, static_cast<DWORD>(size));
}

DWORD CopyWindowsPath(const std::string& native, LPSTR buffer, DWORD size) {
    std::string path = WindowsPathFromLinux(native);
    if (path.empty() || !buffer || size == 0) {
        SetLastError(path.empty() ? ERROR_FILE_NOT_FOUND : ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    CopyOutTruncated(path, buffer, size);
    return static_cast<DWORD>(strlen(buffer));
}

} // namespace
} // namespace tlx::win32

using namespace tlx::win32;

BOOL CreateProcess(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                   DWORD dwCreationFlags, LPVOID lpEnvironment, LPCSTR lpCurrentDirectory, LPSTARTUPINFO,
                   LPPROCESS_INFORMATION lpProcessInformation) {
    if (!lpProcessInformation || (!lpApplicationName && !lpCommandLine))
        return Fail(ERROR_INVALID_PARAMETER);
    std::vector<std::string> words = SplitCommandLine(lpCommandLine ? lpCommandLine : "");
    std::string program = lpApplicationName ? lpApplicationName : (words.empty() ? "" : words[0]);
    if (program.empty())
        return Fail(ERROR_FILE_NOT_FOUND);
    std::string file = ProgramFile(program);
    if (file.empty())
        return FALSE;
    std::vector<std::string> arguments = {file};
    for (size_t i = 1; i < words.size(); ++i)
        arguments.push_back(words[i]);
    std::string folder;
    if (lpCurrentDirectory && !LinuxPathFromWindows(lpCurrentDirectory, folder))
        return FALSE;
    // An environment block: "name=value" texts one after another, ended by an empty one.
    std::vector<char*> environment;
    if (lpEnvironment) {
        for (char* entry = static_cast<char*>(lpEnvironment); *entry; entry += strlen(entry) + 1)
            environment.push_back(entry);
        environment.push_back(nullptr);
    }
    HANDLE process = Spawn(file, arguments, folder, lpEnvironment ? environment.data() : environ);
    if (!process)
        return FALSE;
    auto object = HandleAs<ProcessObject>(process);
    if (DWORD priorityClass = PriorityClassOf(dwCreationFlags))
        setpriority(PRIO_PROCESS, static_cast<id_t>(object->pid), NiceFor(priorityClass)); // where permitted
    lpProcessInformation->hProcess = process;
    lpProcessInformation->hThread = AddHandle(object);
    lpProcessInformation->dwProcessId = static_cast<DWORD>(object->pid);
    lpProcessInformation->dwThreadId = static_cast<DWORD>(object->pid);
    return TRUE;
}

BOOL CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                    LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                    LPVOID lpEnvironment, LPCSTR lpCurrentDirectory, LPSTARTUPINFO lpStartupInfo,
                    LPPROCESS_INFORMATION lpProcessInformation) {
    return CreateProcess(lpApplicationName, lpCommandLine, lpProcessAttributes, lpThreadAttributes, bInheritHandles,
                         dwCreationFlags, lpEnvironment, lpCurrentDirectory, lpStartupInfo, lpProcessInformation);
}

BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
    if (!lpExitCode)
        return Fail(ERROR_INVALID_PARAMETER);
    if (IsCurrentProcess(hProcess)) {
        *lpExitCode = STILL_ACTIVE;
        return TRUE;
    }
    auto process = HandleAs<ProcessObject>(hProcess);
    if (!process)
        return FALSE;
    std::lock_guard<std::mutex> guard(WaitLock());
    process->Signaled(0);
    *lpExitCode = process->exitCode;
    return TRUE;
}

BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode) {
    auto process = HandleAs<ProcessObject>(hProcess);
    if (!process)
        return FALSE;
    std::lock_guard<std::mutex> guard(WaitLock());
    if (process->Signaled(0))
        return Fail(ERROR_ACCESS_DENIED); // already ended, as the platform answers
    if (kill(process->pid, SIGKILL) != 0)
        return FailErrno();
    if (process->child) {
        process->child->Stop();
        process->exited = true;
        process->exitCode = uExitCode;
    }
    WakeWaiters();
    return TRUE;
}

HANDLE OpenProcess(DWORD, BOOL, DWORD dwProcessId) {
    struct stat st;
    if (dwProcessId == 0 || stat(("/proc/" + std::to_string(dwProcessId)).c_str(), &st) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto process = std::make_shared<ProcessObject>();
    process->pid = static_cast<pid_t>(dwProcessId);
    return AddHandle(process);
}

BOOL SetPriorityClass(HANDLE hProcess, DWORD dwPriorityClass) {
    if (PriorityClassOf(dwPriorityClass) != dwPriorityClass)
        return Fail(ERROR_INVALID_PARAMETER);
    pid_t pid = PidOf(hProcess);
    if (!pid)
        return FALSE;
    setpriority(PRIO_PROCESS, static_cast<id_t>(pid), NiceFor(dwPriorityClass)); // raising needs privileges
    if (pid == getpid())
        g_ownPriorityClass = dwPriorityClass;
    return TRUE;
}

DWORD GetPriorityClass(HANDLE hProcess) {
    pid_t pid = PidOf(hProcess);
    if (!pid)
        return 0;
    if (pid == getpid())
        return g_ownPriorityClass;
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(pid));
    if (errno)
        return FailErrno();
    return nice >= 19   ? IDLE_PRIORITY_CLASS
           : nice >= 10 ? BELOW_NORMAL_PRIORITY_CLASS
           : nice >= 0  ? NORMAL_PRIORITY_CLASS
           : nice >= -5 ? ABOVE_NORMAL_PRIORITY_CLASS
           : nice > -20 ? HIGH_PRIORITY_CLASS
                        : REALTIME_PRIORITY_CLASS;
}

HINSTANCE ShellExecute(HWND, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory, INT) {
    auto result = [](intptr_t value) { return reinterpret_cast<HINSTANCE>(value); };
    std::string verb = lpOperation ? lpOperation : "open";
    if (!lpFile || (strcasecmp(verb.c_str(), "open") != 0 && strcasecmp(verb.c_str(), "explore") != 0))
        return result(SE_ERR_NOASSOC);
    std::string target = lpFile;
    bool isUrl = target.find("://") != std::string::npos || strncasecmp(target.c_str(), "mailto:", 7) == 0;
    std::string folder;
    if (lpDirectory && *lpDirectory && !LinuxPathFromWindows(lpDirectory, folder))
        return result(SE_ERR_PNF);
    if (!isUrl) {
        std::string native;
        struct stat st;
        if (!LinuxPathFromWindows(target.c_str(), native) || stat(native.c_str(), &st) != 0) {
            std::string program = ProgramFile(target); // a program named without its folder
            if (program.empty())
                return result(SE_ERR_FNF);
            native = program;
            stat(native.c_str(), &st);
        }
        if (S_ISREG(st.st_mode) && access(native.c_str(), X_OK) == 0) {
            std::vector<std::string> arguments = {native};
            for (const std::string& word : SplitCommandLine(lpParameters ? lpParameters : ""))
                arguments.push_back(word);
            HANDLE process = Spawn(native, arguments, folder, environ);
            if (!process)
                return result(SE_ERR_ACCESSDENIED);
            CloseHandle(process);
            return result(42);
        }
        target = native;
    }
    const std::string opener = DesktopOpener();
    if (opener.empty())
        return result(SE_ERR_NOASSOC);
    HANDLE process = Spawn(opener, {opener, target}, folder, environ);
    if (!process)
        return result(SE_ERR_NOASSOC);
    CloseHandle(process);
    return result(42);
}

BOOL EnumProcesses(DWORD* lpidProcess, DWORD cb, LPDWORD lpcbNeeded) {
    if (!lpidProcess || !lpcbNeeded)
        return Fail(ERROR_INVALID_PARAMETER);
    DIR* proc = opendir("/proc");
    if (!proc)
        return FailErrno();
    DWORD count = 0, room = cb / sizeof(DWORD);
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        unsigned long pid = strtoul(entry->d_name, &end, 10);
        if (*end || pid == 0 || count >= room)
            continue;
        lpidProcess[count++] = static_cast<DWORD>(pid);
    }
    closedir(proc);
    *lpcbNeeded = count * static_cast<DWORD>(sizeof(DWORD));
    return TRUE;
}

BOOL EnumProcessModules(HANDLE hProcess, HMODULE* lphModule, DWORD cb, LPDWORD lpcbNeeded) {
    if (!lpcbNeeded)
        return Fail(ERROR_INVALID_PARAMETER);
    pid_t pid = PidOf(hProcess);
    if (!pid)
        return FALSE;
    const bool own = IsOwnProcess(hProcess, pid);
    const LoadedModule before = own ? LoaderCounts() : LoadedModule{};
    auto files = ModulesOf(pid);
    if (files.empty())
        return Fail(ERROR_ACCESS_DENIED); // another user's process, or gone
    if (own) {
        // Kept only when no library came or went while the list was read.
        const LoadedModule after = LoaderCounts();
        if (after.adds == before.adds && after.subs == before.subs)
            KeepOwnModuleNames(files, after);
    }
    DWORD room = cb / sizeof(HMODULE);
    for (DWORD i = 0; i < files.size() && i < room && lphModule; ++i)
        lphModule[i] = reinterpret_cast<HMODULE>(files[i].start);
    *lpcbNeeded = static_cast<DWORD>(files.size() * sizeof(HMODULE));
    return TRUE;
}

DWORD GetModuleFileNameExA(HANDLE hProcess, HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
    pid_t pid = PidOf(hProcess);
    if (!pid)
        return 0;
    if (!hModule) {
        std::string program = ExeOf(pid);
        if (program.empty()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
        return CopyWindowsPath(program, lpFilename, nSize);
    }
    const uintptr_t start = reinterpret_cast<uintptr_t>(hModule);
    const bool own = IsOwnProcess(hProcess, pid);
    std::string path = own ? LoadedModuleAt(start) : std::string();
    if (path.empty())
        path = MappedFileAt(pid, start);
    if (!path.empty())
        return CopyWindowsPath(path, lpFilename, nSize);
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

HANDLE CreateToolhelp32Snapshot(DWORD dwFlags, DWORD th32ProcessID) {
    auto snapshot = std::make_shared<SnapshotObject>();
    if (dwFlags & TH32CS_SNAPMODULE) {
        pid_t pid = th32ProcessID ? static_cast<pid_t>(th32ProcessID) : getpid();
        auto files = ModulesOf(pid);
        if (files.empty()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        for (const MappedFile& file : files) {
            MODULEENTRY32 entry{};
            entry.dwSize = sizeof entry;
            entry.th32ModuleID = 1;
            entry.th32ProcessID = static_cast<DWORD>(pid);
            entry.GlblcntUsage = entry.ProccntUsage = 0xFFFF;
            entry.modBaseAddr = reinterpret_cast<BYTE*>(file.start);
            entry.modBaseSize = static_cast<DWORD>(file.end - file.start);
            entry.hModule = reinterpret_cast<HMODULE>(file.start);
            CopyName(file.path.substr(file.path.find_last_of('/') + 1), entry.szModule, sizeof entry.szModule);
            CopyName(WindowsPathFromLinux(file.path), entry.szExePath, sizeof entry.szExePath);
            snapshot->modules.push_back(entry);
        }
    }
    if (dwFlags & TH32CS_SNAPPROCESS) {
        std::vector<DWORD> ids(32768);
        DWORD needed = 0;
        EnumProcesses(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &needed);
        for (DWORD i = 0; i < needed / sizeof(DWORD); ++i) {
            std::ifstream stat("/proc/" + std::to_string(ids[i]) + "/stat");
            std::string text((std::istreambuf_iterator<char>(stat)), {});
            size_t close = text.rfind(')');
            if (close == std::string::npos)
                continue; // ended meanwhile
            PROCESSENTRY32 entry{};
            entry.dwSize = sizeof entry;
            entry.th32ProcessID = ids[i];
            entry.cntThreads = 1;
            entry.pcPriClassBase = 8;
            unsigned long parent = 0;
            sscanf(text.c_str() + close + 1, " %*c %lu", &parent);
            entry.th32ParentProcessID = static_cast<DWORD>(parent);
            std::string exe = ExeOf(static_cast<pid_t>(ids[i]));
            std::string name = exe.empty() ? text.substr(text.find('(') + 1, close - text.find('(') - 1)
                                           : exe.substr(exe.find_last_of('/') + 1);
            CopyName(name, entry.szExeFile, sizeof entry.szExeFile);
            snapshot->processes.push_back(entry);
        }
    }
    return AddHandle(snapshot);
}

namespace {

template <class Entry>
BOOL NextEntry(HANDLE snapshotHandle, Entry* out, bool first, std::vector<Entry> SnapshotObject::*list,
               size_t SnapshotObject::*next) {
    auto snapshot = HandleAs<SnapshotObject>(snapshotHandle);
    if (!snapshot)
        return FALSE;
    if (!out || out->dwSize < sizeof(Entry))
        return Fail(ERROR_BAD_LENGTH);
    if (first)
        (*snapshot).*next = 0;
    if ((*snapshot).*next >= ((*snapshot).*list).size())
        return Fail(ERROR_NO_MORE_FILES);
    *out = ((*snapshot).*list)[((*snapshot).*next)++];
    return TRUE;
}

} // namespace

BOOL Module32First(HANDLE hSnapshot, LPMODULEENTRY32 lpme) {
    return NextEntry(hSnapshot, lpme, true, &SnapshotObject::modules, &SnapshotObject::nextModule);
}
BOOL Module32Next(HANDLE hSnapshot, LPMODULEENTRY32 lpme) {
    return NextEntry(hSnapshot, lpme, false, &SnapshotObject::modules, &SnapshotObject::nextModule);
}
BOOL Process32First(HANDLE hSnapshot, LPPROCESSENTRY32 lppe) {
    return NextEntry(hSnapshot, lppe, true, &SnapshotObject::processes, &SnapshotObject::nextProcess);
}
BOOL Process32Next(HANDLE hSnapshot, LPPROCESSENTRY32 lppe) {
    return NextEntry(hSnapshot, lppe, false, &SnapshotObject::processes, &SnapshotObject::nextProcess);
}
