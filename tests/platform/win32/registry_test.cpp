/*
 * Checks the registry calls and the files that keep their data, one .reg file for each hive. The
 * fixture points the registry at a fresh folder, and tests change keys through the Windows calls,
 * then look at the file text or drop the loaded state and read again. That drop separates what was
 * saved from what was merely held in memory. A limit on saved bytes stands in for a full disk, and
 * failed saves and damaged files are collected from lists that each take empties. The last test
 * runs without the fixture, on the private folder of the test program.
 */
#include "platform/win32/Registry.h"
#include "tests/support/PrivateSettings.h"
#include "TempFolder.h"

#include <filesystem>
#include <memory>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sstream>
#include <stdlib.h>
#include <string>

namespace {

// Each test gets its own registry folder, read afresh.
class Registry : public testing::Test {
protected:
    // The folder is set before the loaded state is dropped, so the next read comes from the new
    // folder. Taking the save failures discards reports left by earlier tests, which would
    // otherwise upset the exact counts below.
    void SetUp() override {
        setenv("TALVIX_REGISTRY_DIR", folder.path().c_str(), 1);
        tlx::win32::ForgetRegistry();
        tlx::win32::TakeRegistrySaveFailures();
    }
    // The limit is lifted here as well, since a failed ASSERT leaves a test before its own reset.
    // The private settings come back before the state is dropped, so later reads do not go to this
    // test's folder.
    void TearDown() override {
        tlx::win32::SetRegistrySaveLimitForTesting(-1);
        testsupport::UsePrivateSettings();
        tlx::win32::ForgetRegistry();
    }
    // A hive file that does not exist gives an empty string, which the batch test uses to show
    // that nothing has been written yet.
    std::string FileText(const char* hive) {
        std::ifstream in(folder.path() + "/" + hive + ".reg", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // EXPECT is used because ASSERT needs a function that returns nothing; after a failure the
    // returned key may be null. The caller closes the key.
    HKEY Create(HKEY root, const char* path) {
        HKEY key = nullptr;
        EXPECT_EQ(
            RegCreateKeyEx(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        return key;
    }
    // Errors and other types come back as marked text, so one comparison covers result, type and
    // content: a missing value reads as <2>, the number of ERROR_FILE_NOT_FOUND.
    std::string ReadString(HKEY key, const char* name) {
        char buffer[256] = {};
        DWORD size = sizeof buffer, type = 0;
        LONG result = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
        if (result != ERROR_SUCCESS)
            return "<" + std::to_string(result) + ">";
        return type == REG_SZ ? std::string(buffer) : "<type " + std::to_string(type) + ">";
    }
    TempFolder folder;
};

} // namespace

TEST_F(Registry, ValuesSurviveSaveAndReload) {
    HKEY key = Create(HKEY_CURRENT_USER, "SOFTWARE\\Ombrix\\Talvix\\Settings");
    const char text[] = "C:\\Video \"quoted\"";
    ASSERT_EQ(RegSetValueEx(key, "TempDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
              ERROR_SUCCESS);
    DWORD number = 0x12345678;
    ASSERT_EQ(RegSetValueEx(key, "LogInfo", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4), ERROR_SUCCESS);
    const BYTE blob[] = {0, 1, 0xFE, 0xFF};
    ASSERT_EQ(RegSetValueEx(key, "Blob", 0, REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
    // With the zero the compiler adds, the array has 5 bytes: a, 0, b, 0, 0. The last zero ends
    // the list, so sizeof passes a complete REG_MULTI_SZ.
    const char multi[] = "a\0b\0";
    ASSERT_EQ(RegSetValueEx(key, "Multi", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof multi),
              ERROR_SUCCESS);
    const char defaultText[] = "default";
    ASSERT_EQ(RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(defaultText), sizeof defaultText),
              ERROR_SUCCESS);
    HKEY empty = Create(key, "EmptyChild");
    RegCloseKey(empty);
    RegCloseKey(key);

    // Read again from the file alone, with names in another letter case.
    tlx::win32::ForgetRegistry();
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "software\\OMBRIX\\talvix\\settings", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(ReadString(key, "tempdir"), text);
    EXPECT_EQ(ReadString(key, ""), "default");
    DWORD type = 0, size = 4;
    DWORD readNumber = 0;
    EXPECT_EQ(RegQueryValueEx(key, "LOGINFO", nullptr, &type, reinterpret_cast<BYTE*>(&readNumber), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(readNumber, number);
    BYTE readBlob[8];
    size = sizeof readBlob;
    EXPECT_EQ(RegQueryValueEx(key, "Blob", nullptr, &type, readBlob, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(std::string(readBlob, readBlob + size), std::string(blob, blob + sizeof blob));
    char readMulti[8];
    size = sizeof readMulti;
    EXPECT_EQ(RegQueryValueEx(key, "Multi", nullptr, &type, reinterpret_cast<BYTE*>(readMulti), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
    EXPECT_EQ(std::string(readMulti, size), std::string(multi, sizeof multi));
    HKEY child;
    EXPECT_EQ(RegOpenKeyEx(key, "emptychild", 0, KEY_READ, &child), ERROR_SUCCESS);
    RegCloseKey(child);
    RegCloseKey(key);
    // The number is stored as eight hexadecimal digits, and in strings each backslash and quote
    // gets a backslash before it. Checking the raw text catches a format change that saving and
    // loading together would hide.
    EXPECT_NE(FileText("HKEY_CURRENT_USER").find("\"LogInfo\"=dword:12345678"), std::string::npos);
    EXPECT_NE(FileText("HKEY_CURRENT_USER").find("\"TempDir\"=\"C:\\\\Video \\\"quoted\\\"\""), std::string::npos);
}

TEST_F(Registry, InterruptedSaveLeavesTheOldFileWhole) {
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Test");
    const char first[] = "first";
    ASSERT_EQ(RegSetValueEx(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(first), sizeof first), ERROR_SUCCESS);
    std::string before = FileText("HKEY_CURRENT_USER");

    tlx::win32::SetRegistrySaveLimitForTesting(20); // the disk fills after 20 bytes
    const char second[] = "second, much longer than the first";
    // The caller gets ERROR_CANTWRITE, while the cause, ERROR_DISK_FULL, is kept in the failure
    // list taken below.
    EXPECT_EQ(RegSetValueEx(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(second), sizeof second),
              ERROR_CANTWRITE);
    EXPECT_EQ(ReadString(key, "Name"), "first"); // undone in memory too
    EXPECT_EQ(FileText("HKEY_CURRENT_USER"), before);
    tlx::win32::SetRegistrySaveLimitForTesting(-1);
    // The program learns where and why, once.
    const auto failed = tlx::win32::TakeRegistrySaveFailures();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].folder, folder.path());
    EXPECT_EQ(failed[0].error, DWORD(ERROR_DISK_FULL));
    EXPECT_TRUE(tlx::win32::TakeRegistrySaveFailures().empty());

    tlx::win32::ForgetRegistry();
    // The handle opened before the state was dropped still works and now reads from the file, so
    // this checks the saved value and not the one in memory.
    EXPECT_EQ(ReadString(key, "Name"), "first");
    // No temporary file is left behind.
    int entries = 0;
    // The one regular file expected is the user hive itself.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        entries += entry.is_regular_file();
    EXPECT_EQ(entries, 1);
    RegCloseKey(key);
}

// Changes made in a batch (nested ones too) reach the files once, when the outermost batch closes;
// until then they are read back from memory.
TEST_F(Registry, ABatchSavesItsChangesWhenTheLastBatchCloses) {
    // Held by pointer so that the test can close the outer batch at a chosen point, after the
    // inner one has ended and the files were seen to be still empty.
    auto outer = std::make_unique<tlx::win32::RegistryBatch>();
    HKEY user = Create(HKEY_CURRENT_USER, "Software\\Test");
    // No user key of this name exists, so the new class key lands in the machine hive. The batch
    // thus has changes for two files, and both must be written at its close.
    HKEY classes = Create(HKEY_CLASSES_ROOT, "CLSID\\{Batch}");
    {
        tlx::win32::RegistryBatch inner;
        const char text[] = "batched";
        ASSERT_EQ(RegSetValueEx(user, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueEx(classes, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
                  ERROR_SUCCESS);
    }
    EXPECT_EQ(ReadString(user, "Name"), "batched");
    EXPECT_EQ(FileText("HKEY_CURRENT_USER"), "") << "written before the last batch closed";
    EXPECT_EQ(FileText("HKEY_LOCAL_MACHINE"), "");
    outer.reset();
    EXPECT_NE(FileText("HKEY_CURRENT_USER").find("\"Name\"=\"batched\""), std::string::npos);
    EXPECT_NE(FileText("HKEY_LOCAL_MACHINE").find("{Batch}"), std::string::npos);
    tlx::win32::ForgetRegistry();
    EXPECT_EQ(ReadString(user, "Name"), "batched");
    EXPECT_EQ(ReadString(classes, ""), "batched");
    RegCloseKey(user);
    RegCloseKey(classes);
}

// A batch whose save fails leaves the file as it was, puts memory back as it was before the batch,
// and tells the program once.
TEST_F(Registry, AFailedBatchSaveUndoesTheWholeBatch) {
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Test");
    const char first[] = "first";
    ASSERT_EQ(RegSetValueEx(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(first), sizeof first), ERROR_SUCCESS);
    const std::string before = FileText("HKEY_CURRENT_USER");
    {
        tlx::win32::RegistryBatch batch;
        const char second[] = "second, much longer than the first";
        ASSERT_EQ(RegSetValueEx(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(second), sizeof second),
                  ERROR_SUCCESS);
        RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Added"));
        // The limit is set inside the batch, after the changes have reported success, so the
        // failure can come from nothing but the save when the batch closes. A closing scope
        // returns no result, so the failure list is how the program hears of it.
        tlx::win32::SetRegistrySaveLimitForTesting(20); // the disk fills after 20 bytes
    }
    tlx::win32::SetRegistrySaveLimitForTesting(-1);
    EXPECT_EQ(FileText("HKEY_CURRENT_USER"), before);
    EXPECT_EQ(ReadString(key, "Name"), "first");
    HKEY added = nullptr;
    // Undoing covers new keys as well as changed values: the key added in the batch must be gone
    // from memory.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Added", 0, KEY_READ, &added), ERROR_FILE_NOT_FOUND);
    // Two changes were lost, but there was one save, hence one report.
    EXPECT_EQ(tlx::win32::TakeRegistrySaveFailures().size(), 1u);
    RegCloseKey(key);
}

// A save killed before its rename leaves its temporary file; the next process to read the settings
// removes those of processes that are gone (and of the older form without a process id), never one
// whose process still runs, nor a file of another name.
TEST_F(Registry, TemporaryFilesOfKilledSavesAreRemovedAtTheNextRead) {
    // The child ends at once to supply the id of a process that is gone. It leaves by _exit so
    // that it does not run the test program's exit handlers. The wait is needed because an ended
    // child keeps its id in the process table until its parent collects it.
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string base = folder.path() + "/HKEY_CURRENT_USER.reg.";
    const std::string dead = base + std::to_string(gone) + ".a1B2c3";
    const std::string older = base + "Zx9yW8";
    // The parent of the test program serves as a process that is still running, so a file with its
    // id may belong to a save in progress.
    const std::string running = base + std::to_string(getppid()) + ".q7R8s9";
    const std::string other = folder.path() + "/HKEY_CURRENT_USER.reg.notes";
    for (const std::string& name : {dead, older, running, other})
        std::ofstream(name) << "[HKEY_CURRENT_USER";
    // This is the first read since SetUp dropped the state, so it loads the hive and triggers the
    // removal. The half-written files must not count as settings: the value is simply missing.
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, "Missing"), "<2>");
    EXPECT_FALSE(std::filesystem::exists(dead));
    EXPECT_FALSE(std::filesystem::exists(older));
    EXPECT_TRUE(std::filesystem::exists(running));
    EXPECT_TRUE(std::filesystem::exists(other));
}

// With the disk full, only a real change has to write: setting a value to what it already holds
// (type and bytes, the name in any case) succeeds without touching the file.
TEST_F(Registry, SettingAValueToWhatItHoldsWritesNothing) {
    HKEY key = Create(HKEY_CLASSES_ROOT, "CLSID\\{Test}\\Instance");
    const BYTE data[] = {1, 2, 3, 4};
    ASSERT_EQ(RegSetValueEx(key, "FilterData", 0, REG_BINARY, data, sizeof data), ERROR_SUCCESS);
    std::string before = FileText("HKEY_LOCAL_MACHINE");
    // With a limit of 0 bytes a save cannot succeed, so ERROR_SUCCESS from the next two calls
    // shows that they did not try to write.
    tlx::win32::SetRegistrySaveLimitForTesting(0);
    EXPECT_EQ(RegSetValueEx(key, "FilterData", 0, REG_BINARY, data, sizeof data), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueEx(key, "filterdata", 0, REG_BINARY, data, sizeof data), ERROR_SUCCESS);
    struct Change {
        // Each entry differs from the stored value in one respect: 3 bytes in place of 4, another
        // type with the same bytes, and no data at all. Each has to count as a change.
        DWORD type;
        DWORD size;
    } changes[] = {{REG_BINARY, 3}, {REG_SZ, 4}, {REG_BINARY, 0}};
    for (const Change& c : changes)
        EXPECT_EQ(RegSetValueEx(key, "FilterData", 0, c.type, data, c.size), ERROR_CANTWRITE)
            << c.type << " " << c.size;
    // Same type and length, with a different last byte: comparing sizes or the leading bytes alone
    // would miss it.
    const BYTE other[] = {1, 2, 3, 5};
    EXPECT_EQ(RegSetValueEx(key, "FilterData", 0, REG_BINARY, other, sizeof other), ERROR_CANTWRITE);
    EXPECT_EQ(RegSetValueEx(key, "Another", 0, REG_BINARY, data, sizeof data), ERROR_CANTWRITE);
    tlx::win32::SetRegistrySaveLimitForTesting(-1);
    EXPECT_EQ(FileText("HKEY_LOCAL_MACHINE"), before);
    // After all the refused writes, memory must still hold the first type and bytes, as the file
    // does.
    BYTE read[8] = {};
    DWORD size = sizeof read, type = 0;
    ASSERT_EQ(RegQueryValueEx(key, "FilterData", nullptr, &type, read, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_BINARY));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(read), size), std::string(reinterpret_cast<const char*>(data), 4));
    RegCloseKey(key);
}

TEST_F(Registry, SizesErrorsAndEnumeration) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Enum");
    // The children are made out of order to show that keys are listed by name without regard to
    // case: Alpha, beta, zeta. Values, by contrast, are listed below in the order they were set,
    // Second before First.
    for (const char* child : {"zeta", "Alpha", "beta"})
        RegCloseKey(Create(key, child));
    const char text[] = "C:\\Video";
    ASSERT_EQ(RegSetValueEx(key, "Second", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(key, "First", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);

    // The size with the zero; too small a buffer says how much is needed.
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(key, "Second", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    // The text has 8 characters, and the stored zero makes 9.
    EXPECT_EQ(size, 9u);
    char buffer[10];
    size = 5;
    EXPECT_EQ(RegQueryValueEx(key, "Second", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 9u);
    EXPECT_EQ(RegQueryValueEx(key, "Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);

    std::string names;
    char name[16];
    DWORD length = sizeof name;
    // The length is both input and output: the call replaces the buffer size with the length of
    // the name. It must be reset on each turn, or a longer name after a short one would fail with
    // ERROR_MORE_DATA and end the loop early.
    for (DWORD i = 0; RegEnumKeyEx(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++i, length = sizeof name)
        names += std::string(name) + " ";
    EXPECT_EQ(names, "Alpha beta zeta ");
    // Alpha needs 6 characters with its zero, so 3 are too few.
    length = 3;
    EXPECT_EQ(RegEnumKeyEx(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    names.clear();
    length = sizeof name;
    for (DWORD i = 0; RegEnumValue(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++i, length = sizeof name)
        names += std::string(name) + " ";
    EXPECT_EQ(names, "Second First ");

    // A key with sub-keys cannot be deleted; a deleted key's handle says so.
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\Enum"), ERROR_ACCESS_DENIED);
    HKEY beta;
    // Opened before the deletion, so that a handle to the deleted key remains to be tested.
    // Opening by name afterwards gives a different error, ERROR_FILE_NOT_FOUND.
    ASSERT_EQ(RegOpenKeyEx(key, "BETA", 0, KEY_READ, &beta), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(key, "beta"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueEx(beta, "x", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    EXPECT_EQ(RegOpenKeyEx(key, "beta", 0, KEY_READ, &beta), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValue(key, "first"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key, "first"), ERROR_FILE_NOT_FOUND);

    // Read-only keys refuse writes.
    HKEY readOnly;
    // The rights asked for at opening decide: the same key takes writes through the handle made
    // with KEY_ALL_ACCESS.
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Enum", 0, KEY_READ, &readOnly), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueEx(readOnly, "x", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
              ERROR_ACCESS_DENIED);
    RegCloseKey(readOnly);
    RegCloseKey(key);
    // Closing a handle a second time is reported as an error.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, ClassesRootMergesUserOverMachine) {
    // The default value is set on both sides, so the user's must win, while Only is on the machine
    // side and must show through. The user's key is spelled .MPG to show that the two are joined
    // without regard to case.
    HKEY machine = Create(HKEY_LOCAL_MACHINE, "Software\\Classes\\.mpg");
    const char machineText[] = "machine";
    RegSetValueEx(machine, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(machineText), sizeof machineText);
    RegSetValueEx(machine, "Only", 0, REG_SZ, reinterpret_cast<const BYTE*>(machineText), sizeof machineText);
    HKEY user = Create(HKEY_CURRENT_USER, "Software\\Classes\\.MPG");
    const char userText[] = "user";
    RegSetValueEx(user, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(userText), sizeof userText);
    HKEY merged;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, ".mpg", 0, KEY_ALL_ACCESS, &merged), ERROR_SUCCESS);
    EXPECT_EQ(ReadString(merged, ""), "user");
    EXPECT_EQ(ReadString(merged, "Only"), "machine");
    // A value written through the merged view goes to the user's key, which exists.
    RegSetValueEx(merged, "New", 0, REG_SZ, reinterpret_cast<const BYTE*>(userText), sizeof userText);
    EXPECT_EQ(ReadString(user, "New"), "user");
    // A new key goes to the machine's classes.
    RegCloseKey(Create(HKEY_CLASSES_ROOT, ".vob"));
    HKEY check;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Classes\\.vob", 0, KEY_READ, &check), ERROR_SUCCESS);
    RegCloseKey(check);
    for (HKEY k : {machine, user, merged})
        RegCloseKey(k);
}

// A damaged file is moved aside, never over a copy kept before, and the hive starts empty and can be
// saved again; each damaged file is reported once.
TEST_F(Registry, DamagedFileIsKeptAsideAndDefaultsServe) {
    // Both files have a good header and key line but a value that is not hexadecimal, one as a
    // number and one as a byte list.
    const std::string damaged[] = {
        "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software]\n\"a\"=dword:xyz\n",
        "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software]\n\"b\"=hex:zz\n",
    };
    const std::string file = folder.path() + "/HKEY_CURRENT_USER.reg";
    const std::string kept[] = {file + ".damaged", file + ".damaged-2"};
    // The second round replaces the hive saved by the first, while the copy kept from the first is
    // still there, so the new copy has to take the next name, ending in -2.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        tlx::win32::ForgetRegistry();
        std::ofstream(file) << damaged[start];
        HKEY key;
        // Opening the key loads the file, and that is when the damage is found. The caller sees an
        // ordinary missing key; the damage itself is told through the list.
        EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
        const auto reported = tlx::win32::TakeDamagedRegistryFiles();
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0].file, file);
        EXPECT_EQ(reported[0].keptAs, kept[start]);
        EXPECT_TRUE(tlx::win32::TakeDamagedRegistryFiles().empty()) << "reported once";
        // Every earlier kept copy is still whole.
        for (int i = 0; i <= start; ++i) {
            std::ifstream in(kept[i], std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            EXPECT_EQ(text.str(), damaged[i]);
        }
        // The defaults can be saved again, and read back by the next run.
        HKEY created = Create(HKEY_CURRENT_USER, "Software\\New");
        const char value[] = "saved";
        ASSERT_EQ(RegSetValueEx(created, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value),
                  ERROR_SUCCESS);
        RegCloseKey(created);
        // Dropping the state makes the next open parse the file just saved, so it must be a valid
        // one and add no damage report.
        tlx::win32::ForgetRegistry();
        HKEY reread = nullptr;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\New", 0, KEY_READ, &reread), ERROR_SUCCESS);
        EXPECT_EQ(ReadString(reread, "v"), "saved");
        RegCloseKey(reread);
        EXPECT_TRUE(tlx::win32::TakeDamagedRegistryFiles().empty());
    }
    // The other hive is not affected.
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software\\Fine"));
}

TEST_F(Registry, ReadsHandWrittenFiles) {
    // Comments, CRLF line ends, a hex list continued over lines, escapes, and a later key line
    // naming the same key again.
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n; written by hand\r\n"
                       "[HKEY_LOCAL_MACHINE\\Software\\Hand]\r\n"
                       "\"Path\"=\"C:\\\\Program Files\\\\x\"\r\n"
                       "\"Blob\"=hex:01,02,\\\r\n  03,04\r\n"
                       "@=dword:00000010\r\n"
                       "[hkey_local_machine\\software\\HAND]\r\n"
                       "\"Later\"=\"yes\"\r\n";
    // The file is written before the first use of this hive, so no state has to be dropped for it
    // to be read.
    std::ofstream(folder.path() + "/HKEY_LOCAL_MACHINE.reg", std::ios::binary) << text;
    HKEY key;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Hand", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(ReadString(key, "Path"), "C:\\Program Files\\x");
    // This value stands under the second key line, which differs in case, so both lines must have
    // fed one key.
    EXPECT_EQ(ReadString(key, "Later"), "yes");
    BYTE blob[8];
    DWORD size = sizeof blob, type = 0;
    ASSERT_EQ(RegQueryValueEx(key, "Blob", nullptr, &type, blob, &size), ERROR_SUCCESS);
    // The backslash at the end of the line joins the two parts of the list into four bytes. None
    // of them is zero, so a plain string literal can hold the expected bytes.
    EXPECT_EQ(std::string(blob, blob + size), std::string("\x01\x02\x03\x04"));
    DWORD number = 0;
    size = sizeof number;
    ASSERT_EQ(RegQueryValueEx(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(&number), &size), ERROR_SUCCESS);
    // The digits of a dword are hexadecimal, so 00000010 is 16. The @ line sets the default value,
    // asked for here with a null name.
    EXPECT_EQ(number, 16u);
    RegCloseKey(key);

    // A key line of the other hive is refused as damage: the file is kept aside.
    std::ofstream(folder.path() + "/HKEY_CURRENT_USER.reg", std::ios::binary)
        << "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software]\n";
    // The user hive has not been used in this test yet, so it is loaded now, after its file was
    // written, although the machine hive is already in memory.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    const auto damaged = tlx::win32::TakeDamagedRegistryFiles();
    ASSERT_EQ(damaged.size(), 1u);
    EXPECT_EQ(damaged[0].keptAs, folder.path() + "/HKEY_CURRENT_USER.reg.damaged");
}

// A test program keeps the settings it writes in its own private folder, never in the settings of
// the user who runs the tests.
TEST(PrivateSettings, ATestProgramsSettingsStayInItsOwnFolder) {
    const std::string folder = testsupport::PrivateSettingsFolder();
    // An ASSERT, so that the test stops before it writes anything if the registry points at
    // another folder.
    ASSERT_STREQ(getenv("TALVIX_REGISTRY_DIR"), folder.c_str());
    // The owner has all rights, and the group and others have none.
    EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);
    // Drops what earlier tests may have loaded, so that the key is made in the hive of the private
    // folder.
    tlx::win32::ForgetRegistry();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Ombrix\\Talvix\\PrivateCheck", 0, nullptr,
                             REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char text[] = "written by a test";
    ASSERT_EQ(RegSetValueEx(key, "Mark", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);
    RegCloseKey(key);
    // Asks for the hive to be saved before its file is read directly below.
    RegFlushKey(HKEY_CURRENT_USER);
    std::ifstream saved(folder + "/HKEY_CURRENT_USER.reg", std::ios::binary);
    std::stringstream held;
    held << saved.rdbuf();
    EXPECT_NE(held.str().find("written by a test"), std::string::npos);
    tlx::win32::ForgetRegistry();
}
