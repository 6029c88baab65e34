// Processes: starting programs without a shell, process objects, priorities, and the process and
// module lists from /proc.
#include "platform/win32/FileApi.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Modules.h"
#include "platform/win32/SyncApi.h"
#include "platform/win32/Waitable.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tlx::win32 {

std::string ProgramLinuxPath(); // ModuleFile.cpp

namespace {

class ProcessObject : public Waitable {
public:
    pid_t pid = 0;
    bool child = false; // started by us: its exit status can be collected
    bool exited = false;
    DWORD exitCode = STILL_ACTIVE;

    bool Signaled(DWORD) override {
        if (!exited) {
            if (child) {
                int status = 0;
                if (waitpid(pid, &status, WNOHANG) == pid) {
                    exited = true;
                    exitCode = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status))
                                                 : static_cast<DWORD>(128 + WTERMSIG(status));
                }
            } else if (kill(pid, 0) != 0 && errno == ESRCH) {
                exited = true;
            }
        }
        return exited;
    }
    bool NeedsPolling() const override { return true; }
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

// The Linux file of a program name; empty with the last error set when there is none.
std::string ProgramFile(const std::string& name) {
    std::vector<std::string> candidates;
    if (name.find_first_of("\\/:") != std::string::npos) {
        std::string linux;
        if (!LinuxPathFromWindows(name.c_str(), linux))
            return {};
        candidates.push_back(linux);
    } else {
        // A bare name: beside this program, then in the current folder; never along PATH.
        std::string program = ProgramLinuxPath();
        candidates.push_back(program.substr(0, program.find_last_of('/') + 1) + name);
        std::string linux;
        if (LinuxPathFromWindows(name.c_str(), linux))
            candidates.push_back(linux);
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
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    int result = posix_spawn(&pid, file.c_str(), &actions, nullptr, argv.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        SetLastError(result == ENOEXEC ? ERROR_BAD_EXE_FORMAT : ErrorFromErrno(result));
        return nullptr;
    }
    auto process = std::make_shared<ProcessObject>();
    process->pid = pid;
    process->child = true;
    return AddHandle(process);
}

// /proc/<pid>/maps: each mapped file with its lowest address, in the order first mapped.
std::vector<std::pair<uintptr_t, std::string>> MappedFiles(pid_t pid) {
    std::vector<std::pair<uintptr_t, std::string>> files;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        size_t slash = line.find(" /");
        if (slash == std::string::npos)
            continue;
        std::string path = line.substr(slash + 1);
        if (path.size() > 10 && path.compare(path.size() - 10, 10, " (deleted)") == 0)
            path.resize(path.size() - 10);
        uintptr_t start = std::stoull(line.substr(0, line.find('-')), nullptr, 16);
        bool known = false;
        for (const auto& file : files)
            known = known || file.second == path;
        if (!known)
            files.push_back({start, path});
    }
    return files;
}

DWORD CopyWindowsPath(const std::string& linux, LPSTR buffer, DWORD size) {
    std::string path = WindowsPathFromLinux(linux);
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
        waitpid(process->pid, nullptr, 0);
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
        std::string linux;
        struct stat st;
        if (!LinuxPathFromWindows(target.c_str(), linux) || stat(linux.c_str(), &st) != 0) {
            std::string program = ProgramFile(target); // a program named without its folder
            if (program.empty())
                return result(SE_ERR_FNF);
            linux = program;
            stat(linux.c_str(), &st);
        }
        if (S_ISREG(st.st_mode) && access(linux.c_str(), X_OK) == 0) {
            std::vector<std::string> arguments = {linux};
            for (const std::string& word : SplitCommandLine(lpParameters ? lpParameters : ""))
                arguments.push_back(word);
            HANDLE process = Spawn(linux, arguments, folder, environ);
            if (!process)
                return result(SE_ERR_ACCESSDENIED);
            CloseHandle(process);
            return result(42);
        }
        target = linux;
    }
    const char* opener = "/usr/bin/xdg-open";
    if (access(opener, X_OK) != 0)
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
    auto files = MappedFiles(pid);
    if (files.empty())
        return Fail(ERROR_ACCESS_DENIED); // another user's process, or gone
    // The program first, as the platform lists it.
    std::string program;
    char link[4096];
    ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), link, sizeof link - 1);
    if (n > 0)
        program.assign(link, static_cast<size_t>(n));
    std::stable_partition(files.begin(), files.end(), [&](const auto& f) { return f.second == program; });
    DWORD room = cb / sizeof(HMODULE);
    for (DWORD i = 0; i < files.size() && i < room && lphModule; ++i)
        lphModule[i] = reinterpret_cast<HMODULE>(files[i].first);
    *lpcbNeeded = static_cast<DWORD>(files.size() * sizeof(HMODULE));
    return TRUE;
}

DWORD GetModuleFileNameExA(HANDLE hProcess, HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
    pid_t pid = PidOf(hProcess);
    if (!pid)
        return 0;
    if (!hModule) {
        char link[4096];
        ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), link, sizeof link - 1);
        if (n <= 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
        return CopyWindowsPath(std::string(link, static_cast<size_t>(n)), lpFilename, nSize);
    }
    for (const auto& file : MappedFiles(pid))
        if (file.first == reinterpret_cast<uintptr_t>(hModule))
            return CopyWindowsPath(file.second, lpFilename, nSize);
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}
