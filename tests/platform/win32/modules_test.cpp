/*
 * Exercises the Windows calls for libraries, processes and module lists against real Linux
 * libraries, programs and /proc. A module handle is the address where the library is mapped, and
 * the tests lean on that: loading, listing, naming and snapshots must agree on one address and one
 * path for each module. Paths go in and come out in Windows form, with the Linux file behind them.
 * The tests need a plugin library built beside the program, and a program named test_win32.
 * Process tests start the system's shell and follow it from creation to exit code.
 */
#include "platform/win32/FileApi.h"
#include "platform/win32/Modules.h"
#include "platform/win32/SyncApi.h"
#include "tests/support/TestPaths.h"
#include "TempFolder.h"

#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

TEST(Modules, LibrariesLoadOnlyFromBesideTheProgram) {
    // Any folder given is ignored, and letter case does not matter.
    HMODULE plugin = LoadLibrary("C:\\Elsewhere\\tlxplugin.DLL");
    ASSERT_NE(plugin, nullptr);
    // GetProcAddress returns an untyped function address, so the cast must match the real
    // signature of the exported function.
    auto answer = reinterpret_cast<int (*)()>(GetProcAddress(plugin, "TlxPluginAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(GetProcAddress(plugin, "Missing"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    // Looks up a library that is already loaded and must give the same handle, though the name is
    // spelled differently from the one loaded.
    EXPECT_EQ(GetModuleHandle("TlxPlugin.dll"), plugin);

    char path[MAX_PATH];
    ASSERT_GT(GetModuleFileName(plugin, path, MAX_PATH), 0u);
    EXPECT_NE(std::string(path).find("libTlxPlugin.so"), std::string::npos);
    // The second and third characters of a path such as Z:\dir are the colon and the backslash,
    // which shows the Windows form.
    EXPECT_EQ(std::string(path).substr(1, 2), ":\\");
    EXPECT_TRUE(FreeLibrary(plugin));

    // A library that lies elsewhere, even on the search path, is not found.
    EXPECT_EQ(LoadLibrary("c.dll"), nullptr); // libc.so lives on the search path only
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(LoadLibrary("..\\..\\TlxPlugin"), LoadLibrary("TlxPlugin")); // the folder part never counts
}

TEST(Modules, ProgramPathAndBuiltInLibraries) {
    char path[MAX_PATH];
    DWORD length = GetModuleFileName(nullptr, path, MAX_PATH);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(strlen(path), length);
    EXPECT_NE(std::string(path).find("test_win32"), std::string::npos);
    std::string native;
    // The path is turned back into its Linux form so that access can confirm it names a real
    // executable file.
    ASSERT_TRUE(LinuxPathFromWindows(path, native));
    EXPECT_EQ(access(native.c_str(), X_OK), 0);
    char small[8];
    // A path that does not fit is cut: the return value is the buffer size, 8, and the text holds
    // 7 characters and a null. The error code tells this from success.
    EXPECT_EQ(GetModuleFileName(nullptr, small, sizeof small), static_cast<DWORD>(sizeof small));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(strlen(small), sizeof small - 1);

    // The process-status library, used as the system's module listing uses it.
    HMODULE psapi = LoadLibrary("PSAPI.DLL");
    ASSERT_NE(psapi, nullptr);
    auto enumProcesses = reinterpret_cast<BOOL (*)(DWORD*, DWORD, LPDWORD)>(GetProcAddress(psapi, "EnumProcesses"));
    auto enumModules =
        reinterpret_cast<BOOL (*)(HANDLE, HMODULE*, DWORD, LPDWORD)>(GetProcAddress(psapi, "EnumProcessModules"));
    auto moduleName =
        reinterpret_cast<DWORD (*)(HANDLE, HMODULE, LPSTR, DWORD)>(GetProcAddress(psapi, "GetModuleFileNameExA"));
    ASSERT_TRUE(enumProcesses && enumModules && moduleName);
    // Sizes go in and come back in bytes, not in entries: 65536 ids are offered as 262144 bytes,
    // and the result is divided by the size of one id.
    std::vector<DWORD> ids(65536);
    DWORD needed = 0;
    ASSERT_TRUE(enumProcesses(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &needed));
    ids.resize(needed / sizeof(DWORD));
    EXPECT_NE(std::find(ids.begin(), ids.end(), GetCurrentProcessId()), ids.end());

    // OpenProcess reports failure with null, unlike CreateFile and the snapshot call, which return
    // INVALID_HANDLE_VALUE.
    HANDLE self = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, GetCurrentProcessId());
    ASSERT_NE(self, nullptr);
    HMODULE modules[4096];
    ASSERT_TRUE(enumModules(self, modules, sizeof modules, &needed));
    ASSERT_GT(needed / sizeof(HMODULE), 1u);
    char first[MAX_PATH];
    ASSERT_GT(moduleName(self, modules[0], first, MAX_PATH), 0u);
    EXPECT_STREQ(first, path); // the program comes first
    bool sawLibrary = false;
    for (DWORD i = 1; i < needed / sizeof(HMODULE); ++i) {
        char name[MAX_PATH];
        // Once one library has been seen, the short circuit asks for no more names.
        sawLibrary = sawLibrary || (moduleName(self, modules[i], name, MAX_PATH) && strstr(name, ".so"));
    }
    EXPECT_TRUE(sawLibrary);
    CloseHandle(self);
    FreeLibrary(psapi);

    // Names work with and without the extension.
    EXPECT_NE(GetProcAddress(LoadLibrary("winmm"), "timeGetTime"), nullptr);
    EXPECT_NE(GetProcAddress(LoadLibrary("shfolder.dll"), "SHGetFolderPathA"), nullptr);
}

TEST(Modules, ProcessesGetTheirArgumentsWithoutAShell) {
    TempFolder tmp;
    // After -c the shell takes the script, then $0 and the numbered arguments. The output path is
    // therefore $0, and the four words after it are what the script prints, joined by bars.
    std::string out = tmp.path() + "/args.txt";
    // The program is named in Windows form with an ".exe" that Linux programs do not have.
    std::string line =
        R"(sh.exe -c "printf '%s|%s|%s|%s' \"$1\" \"$2\" \"$3\" \"$4\" > \"$0\"" )" + out + R"( "a b" c\d "e\"f" ;rm)";
    PROCESS_INFORMATION info{};
    STARTUPINFO startup{};
    // The structure carries its own size, which is set before the call.
    startup.cb = sizeof startup;
    // The program comes from the first argument, and the command line only supplies the arguments.
    // The line is passed as writable memory, as the Windows call demands.
    ASSERT_TRUE(CreateProcessA("Z:\\bin\\sh.exe", line.data(), nullptr, nullptr, TRUE, HIGH_PRIORITY_CLASS, nullptr,
                               tmp.windows().c_str(), &startup, &info));
    ASSERT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
    DWORD code = 1;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 0u);
    std::ifstream in(out);
    // A backslash stays as it is unless a quote follows, so c\d is unchanged while e\"f loses its
    // backslash. The semicolon arrives as plain text because no shell reads the command line.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a b|c\\d|e\"f|;rm");
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);

    // exec: the shell becomes the sleeper, so ending it leaves no grandchild holding our output open.
    std::string sleeper = "sh -c \"exec sleep 10\"";
    ASSERT_TRUE(
        CreateProcess("Z:\\bin\\sh", sleeper.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    // The child sleeps for ten seconds, so a wait of 30 milliseconds must time out, and the exit
    // code then reads STILL_ACTIVE.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 30), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_TRUE(TerminateProcess(info.hProcess, 9));
    // Ending a process is not immediate, so the exit code is read only after the wait; it must be
    // the 9 given to TerminateProcess.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 5000), WAIT_OBJECT_0);
    GetExitCodeProcess(info.hProcess, &code);
    EXPECT_EQ(code, 9u);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);

    // A child whose handles are closed while it runs is still collected when it ends.
    std::string brief = "sh -c \"sleep 0.2\"";
    ASSERT_TRUE(
        CreateProcess("Z:\\bin\\sh", brief.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    // An ended child keeps its entry in /proc until its parent collects it, so the entry going
    // away proves the collection.
    std::string entry = "/proc/" + std::to_string(info.dwProcessId);
    // Polls for at least five seconds, 500 times 10 milliseconds, for a child that runs for about
    // 0.2.
    for (int i = 0; i < 500 && access(entry.c_str(), F_OK) == 0; ++i)
        Sleep(10);
    EXPECT_NE(access(entry.c_str(), F_OK), 0) << "process " << info.dwProcessId << " left as a zombie";

    // Without a program argument the name is taken from the first word of the command line.
    std::string missing = "nothing-here.exe";
    EXPECT_FALSE(CreateProcess(nullptr, missing.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // ShellExecute returns its status in the guise of a handle, where values up to 32 are errors,
    // so it is compared as a number.
    EXPECT_EQ(reinterpret_cast<intptr_t>(ShellExecute(nullptr, "open", "Z:\\no\\such.mpg", nullptr, nullptr, 5)),
              SE_ERR_FNF);

    EXPECT_TRUE(SetPriorityClass(GetCurrentProcess(), BELOW_NORMAL_PRIORITY_CLASS));
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), static_cast<DWORD>(BELOW_NORMAL_PRIORITY_CLASS));
    EXPECT_FALSE(SetPriorityClass(GetCurrentProcess(), 0x12345));
}

TEST(Modules, HandlesAreMappingAddresses) {
    // The module list and LoadLibrary name a library by the same address.
    HMODULE plugin = LoadLibrary("TlxPlugin.dll");
    ASSERT_NE(plugin, nullptr);
    HMODULE modules[4096];
    DWORD needed = 0;
    ASSERT_TRUE(EnumProcessModules(GetCurrentProcess(), modules, sizeof modules, &needed));
    // The end of the range is computed from the bytes returned, as the rest of the array is
    // uninitialised.
    EXPECT_NE(std::find(modules, modules + needed / sizeof(HMODULE), plugin), modules + needed / sizeof(HMODULE));
    EXPECT_EQ(modules[0], GetModuleHandle(nullptr));
    char path[MAX_PATH], viaList[MAX_PATH];
    GetModuleFileName(nullptr, path, MAX_PATH);
    GetModuleFileName(GetModuleHandle(nullptr), viaList, MAX_PATH);
    EXPECT_STREQ(path, viaList);
    FreeLibrary(plugin);
}

TEST(Modules, NamesOfTheProcessStatusLibraryMatchTheSnapshot) {
    // Libraries this process loaded are named from the loader's list, or from the last module list
    // while the loader's is unchanged, the rest from the maps list the snapshot reads: every way
    // gives the same file for every module (the loader's names run through links, as /lib does; the
    // program and files mapped otherwise are included).
    HMODULE plugin = LoadLibrary("TlxPlugin.dll");
    ASSERT_NE(plugin, nullptr);
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
    ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
    // Walks the snapshot and asks for each module's name by its handle. It runs once before and
    // once after this test's own listing, so names answered from a remembered list are held to the
    // same result.
    const auto nameEveryModule = [&] {
        MODULEENTRY32 module{};
        module.dwSize = sizeof module;
        int named = 0;
        for (BOOL ok = Module32First(snapshot, &module); ok; ok = Module32Next(snapshot, &module), ++named) {
            // Emptied for each module, so a failed call cannot pass with the name left from the
            // one before.
            char name[MAX_PATH] = "";
            EXPECT_GT(GetModuleFileNameExA(GetCurrentProcess(), module.hModule, name, MAX_PATH), 0u)
                << module.szExePath;
            EXPECT_STREQ(name, module.szExePath);
        }
        EXPECT_GT(named, 3);
    };
    nameEveryModule();
    HMODULE modules[4096];
    DWORD needed = 0;
    ASSERT_TRUE(EnumProcessModules(GetCurrentProcess(), modules, sizeof modules, &needed));
    nameEveryModule();
    CloseHandle(snapshot);
    FreeLibrary(plugin);
}

TEST(Modules, ALibraryLoadedAfterAListingIsNamedAsItIs) {
    // A library let go of after a listing and another loaded where it lay: the second is named as
    // itself, not from the list.
    TempFolder folder;
    const std::string original = std::string(TLX_TEST_BINARY_DIR) + "/libTlxPlugin.so";
    const std::string copy = folder.path() + "/libTlxPluginCopy.so";
    // A separate file, which the loader treats as another library with the same symbols.
    std::filesystem::copy_file(original, copy);
    // Finds the mapping address through a symbol both libraries export; null if it cannot be
    // found.
    const auto baseOf = [](void* library) {
        Dl_info info{};
        return dladdr(dlsym(library, "TlxPluginAnswer"), &info) ? info.dli_fbase : nullptr;
    };
    // Loaded with dlopen itself, because LoadLibrary takes libraries only from beside the program
    // and the copy lies in a temporary folder.
    void* first = dlopen(original.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(first, nullptr) << dlerror();
    void* const base = baseOf(first);
    HMODULE modules[4096];
    DWORD needed = 0;
    // This listing sees the first library at the base address, the entry that must not be used
    // later.
    ASSERT_TRUE(EnumProcessModules(GetCurrentProcess(), modules, sizeof modules, &needed));
    char name[MAX_PATH] = "";
    ASSERT_GT(GetModuleFileNameExA(GetCurrentProcess(), static_cast<HMODULE>(base), name, MAX_PATH), 0u);
    EXPECT_NE(std::string(name).find("libTlxPlugin.so"), std::string::npos) << name;
    // The address becomes free only if this was the last reference to the library. If something
    // else still holds it, the copy lands elsewhere and the test is skipped below.
    dlclose(first);
    void* second = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(second, nullptr) << dlerror();
    if (baseOf(second) != base) {
        dlclose(second);
        GTEST_SKIP() << "the copy was loaded at another address";
    }
    ASSERT_GT(GetModuleFileNameExA(GetCurrentProcess(), static_cast<HMODULE>(base), name, MAX_PATH), 0u);
    // The two names cannot be confused: in the copy's name, "Copy" stands between "Plugin" and
    // ".so", so neither search text matches the other file.
    EXPECT_NE(std::string(name).find("libTlxPluginCopy.so"), std::string::npos) << name;
    dlclose(second);
}

TEST(Modules, ToolHelpSnapshotsListModulesAndProcesses) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
    ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
    MODULEENTRY32 module{};
    EXPECT_FALSE(Module32First(snapshot, &module)); // dwSize not set
    module.dwSize = sizeof module;
    ASSERT_TRUE(Module32First(snapshot, &module));
    char path[MAX_PATH];
    GetModuleFileName(nullptr, path, MAX_PATH);
    EXPECT_STREQ(module.szExePath, path);
    EXPECT_STREQ(module.szModule, "test_win32");
    EXPECT_EQ(module.hModule, GetModuleHandle(nullptr));
    EXPECT_GT(module.modBaseSize, 0u);
    // Starts at one because Module32First has already delivered the program itself.
    int count = 1;
    while (Module32Next(snapshot, &module))
        ++count;
    // The walk ends with a return of false, and this code marks the end of the list as opposed to
    // a failure.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_GT(count, 1);
    CloseHandle(snapshot);

    snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 process{};
    process.dwSize = sizeof process;
    bool found = false;
    // The process is picked by its id, then its name and its parent are checked against what the
    // system says.
    for (BOOL ok = Process32First(snapshot, &process); ok; ok = Process32Next(snapshot, &process))
        if (process.th32ProcessID == GetCurrentProcessId())
            found = strcmp(process.szExeFile, "test_win32") == 0 &&
                    process.th32ParentProcessID == static_cast<DWORD>(getppid());
    EXPECT_TRUE(found);
    CloseHandle(snapshot);
}
