// Libraries, the debugger output, starting programs, and the process and module lists.
//
// LoadLibrary loads only from beside the program, never through a search path: of the name given,
// only the file name counts; a ".dll" ending is dropped and "Foo.dll" becomes
// "<program folder>/libFoo.so" (letter case ignored when that exact name is missing). A few of the platform's own
// libraries are built in and answer their calls from this layer: "psapi.dll" (EnumProcesses,
// EnumProcessModules, GetModuleFileNameExA), "winmm.dll" (timeGetTime) and "shfolder.dll"
// (SHGetFolderPathA). Any other name fails with ERROR_MOD_NOT_FOUND.
#pragma once

#include "platform/win32/WinTypes.h"
#include "platform/win32/WinError.h"

// Module handles are the addresses the files are mapped at (the program's for GetModuleHandle(NULL)).
HMODULE LoadLibrary(LPCSTR lpLibFileName);
// Ordinals are not supported (ERROR_PROC_NOT_FOUND).
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
BOOL FreeLibrary(HMODULE hLibModule);
// NULL gives the program's own module; otherwise a library already loaded by LoadLibrary.
HMODULE GetModuleHandle(LPCSTR lpModuleName);

// The debugger's output: written to the standard error when TALVIX_DEBUG_OUTPUT is set to
// anything but "0", dropped otherwise (as when no debugger listens).
void OutputDebugString(LPCSTR lpOutputString);

struct STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
typedef STARTUPINFOA STARTUPINFO;
typedef STARTUPINFOA* LPSTARTUPINFO;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
typedef PROCESS_INFORMATION* LPPROCESS_INFORMATION;

#define NORMAL_PRIORITY_CLASS 0x00000020
#define IDLE_PRIORITY_CLASS 0x00000040
#define HIGH_PRIORITY_CLASS 0x00000080
#define REALTIME_PRIORITY_CLASS 0x00000100
#define BELOW_NORMAL_PRIORITY_CLASS 0x00004000
#define ABOVE_NORMAL_PRIORITY_CLASS 0x00008000
#define CREATE_NEW_CONSOLE 0x00000010
#define CREATE_NO_WINDOW 0x08000000
#define STARTF_USESHOWWINDOW 0x00000001

// Starts a program with an argument vector, never through a shell. The program is
// lpApplicationName, else the first word of lpCommandLine; a name with a folder is mapped to its
// Linux file, a bare name is looked for beside this program and then in the current folder
// (never along PATH), and "x.exe" that does not exist is tried as "x". The command line is split into
// arguments by the platform's rules (blanks separate, double quotes group, backslashes escape a
// quote only before one) and its first word is replaced by the program's own name. The
// priority class is applied where Linux lets us raise or lower it. hThread is a handle on the
// process too (the program's main thread is not a separate object here).
BOOL CreateProcess(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                   LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                   LPVOID lpEnvironment, LPCSTR lpCurrentDirectory, LPSTARTUPINFO lpStartupInfo,
                   LPPROCESS_INFORMATION lpProcessInformation);
BOOL CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                    LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                    LPVOID lpEnvironment, LPCSTR lpCurrentDirectory, LPSTARTUPINFO lpStartupInfo,
                    LPPROCESS_INFORMATION lpProcessInformation);
BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode);

#define PROCESS_TERMINATE 0x0001
#define PROCESS_VM_READ 0x0010
#define PROCESS_QUERY_INFORMATION 0x0400
#define SYNCHRONIZE 0x00100000UL
#define PROCESS_ALL_ACCESS 0x001FFFFF
// A handle on a running process (any process of this user) for the lists below; ERROR_INVALID_PARAMETER
// when there is no such process.
HANDLE OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId);
// The class is kept per process and answered back; the nice value follows it where permitted.
BOOL SetPriorityClass(HANDLE hProcess, DWORD dwPriorityClass);
DWORD GetPriorityClass(HANDLE hProcess);

#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_NOASSOC 31
// nShowCmd takes the SW_ values of platform/user/UserStyles.h; it does not matter here.
// "open" (or NULL) of a program runs it with lpParameters split as in CreateProcess; of a
// document, folder or URL hands it to the desktop's opener (xdg-open, found along PATH) as one
// argument. Returns a value above 32 on success, SE_ERR_FNF when the file is missing,
// SE_ERR_NOASSOC when nothing can open it.
HINSTANCE ShellExecute(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory,
                       INT nShowCmd);

// The process-status calls. Module handles of a process are the start addresses of its mapped
// files (the program first), as /proc/<pid>/maps shows them.
BOOL EnumProcesses(DWORD* lpidProcess, DWORD cb, LPDWORD lpcbNeeded);
BOOL EnumProcessModules(HANDLE hProcess, HMODULE* lphModule, DWORD cb, LPDWORD lpcbNeeded);
DWORD GetModuleFileNameExA(HANDLE hProcess, HMODULE hModule, LPSTR lpFilename, DWORD nSize);

// Tool-help snapshots of the processes (TH32CS_SNAPPROCESS) or of one process's modules
// (TH32CS_SNAPMODULE; process id 0 is this process), taken from /proc; close with CloseHandle.
#define TH32CS_SNAPPROCESS 0x00000002
#define TH32CS_SNAPMODULE 0x00000008
#define MAX_MODULE_NAME32 255
struct MODULEENTRY32 {
    DWORD dwSize;
    DWORD th32ModuleID;
    DWORD th32ProcessID;
    DWORD GlblcntUsage;
    DWORD ProccntUsage;
    BYTE* modBaseAddr;
    DWORD modBaseSize;
    HMODULE hModule;
    char szModule[MAX_MODULE_NAME32 + 1];
    char szExePath[MAX_PATH];
};
typedef MODULEENTRY32* LPMODULEENTRY32;
struct PROCESSENTRY32 {
    DWORD dwSize;
    DWORD cntUsage;
    DWORD th32ProcessID;
    ULONG_PTR th32DefaultHeapID;
    DWORD th32ModuleID;
    DWORD cntThreads;
    DWORD th32ParentProcessID;
    LONG pcPriClassBase;
    DWORD dwFlags;
    CHAR szExeFile[MAX_PATH];
};
typedef PROCESSENTRY32* LPPROCESSENTRY32;
HANDLE CreateToolhelp32Snapshot(DWORD dwFlags, DWORD th32ProcessID);
// The First calls start over; the Next calls end with ERROR_NO_MORE_FILES. dwSize must be set.
BOOL Module32First(HANDLE hSnapshot, LPMODULEENTRY32 lpme);
BOOL Module32Next(HANDLE hSnapshot, LPMODULEENTRY32 lpme);
BOOL Process32First(HANDLE hSnapshot, LPPROCESSENTRY32 lppe);
BOOL Process32Next(HANDLE hSnapshot, LPPROCESSENTRY32 lppe);
