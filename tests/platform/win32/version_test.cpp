/*
 * Checks how version information is read from a program file, and how the running system describes
 * itself. Build turns a tree of VersionNode into the bytes of a record, which then reach the
 * reader in one of two ways: objcopy adds them to a copy of a real library, or TinyElf wraps them
 * in a small file whose header fields can be falsified. The reading tests ask for the size first,
 * then load the block, then query it. The last two tests need no record and compare the answers
 * with uname and with sample os-release texts.
 */
#include "platform/win32/Version.h"
#include "platform/win32/SystemVersion.h"
#include "tests/support/TestPaths.h"
#include "platform/win32/WinError.h"
#include "TempFolder.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/utsname.h>
#include <string>
#include <vector>

namespace {

// A node of a version record as the resource compiler lays it out.
struct VersionNode {
    std::u16string key;
    std::vector<uint8_t> value;
    // Sets the type word to 1 and makes the value's length count 16-bit units instead of bytes.
    bool text = false;
    std::vector<VersionNode> children;
};

// Low byte first. Both bytes must exist already, since nothing is appended.
void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Aligns relative to the start of this vector. That also holds inside a parent, because Build pads
// the parent before it inserts a child.
void Pad4(std::vector<uint8_t>& out) {
    while (out.size() % 4)
        out.push_back(0);
}

std::vector<uint8_t> Build(const VersionNode& node) {
    // Room for three 16-bit words, the total length, the value length and the type, which are
    // filled in last, when the size is known.
    std::vector<uint8_t> out(6);
    // The terminator is part of the key: "VS_VERSION_INFO" takes 32 bytes, so the header and key
    // end at 38 and the value starts at 40.
    for (char16_t c : node.key + u'\0') {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    Pad4(out);
    out.insert(out.end(), node.value.begin(), node.value.end());
    for (const VersionNode& child : node.children) {
        Pad4(out);
        std::vector<uint8_t> bytes = Build(child);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    // The length leaves out padding after the node, which the parent adds before its next child.
    // Being 16 bits wide, it limits a record to 65535 bytes.
    Put16(out, 0, static_cast<uint16_t>(out.size()));
    Put16(out, 2, static_cast<uint16_t>(node.text ? node.value.size() / 2 : node.value.size()));
    Put16(out, 4, node.text ? 1 : 0);
    return out;
}

VersionNode Text(const std::u16string& key, const std::u16string& value) {
    VersionNode node{key, {}, true, {}};
    for (char16_t c : value + u'\0') {
        node.value.push_back(static_cast<uint8_t>(c));
        node.value.push_back(static_cast<uint8_t>(c >> 8));
    }
    return node;
}

// Low byte first, so 0x04B00409 becomes 09 04 B0 04: read as 16-bit words, the language 0x0409
// comes before the code page 0x04B0.
std::vector<uint8_t> Dwords(std::initializer_list<uint32_t> values) {
    std::vector<uint8_t> out;
    for (uint32_t v : values)
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return out;
}

// The root's value is 13 numbers, 52 bytes, the size of VS_FIXEDFILEINFO. Each Translation entry
// matches a string table whose key spells language and code page in hex: 0x04B00409 belongs to
// "040904b0".
std::vector<uint8_t> SampleRecord() {
    VersionNode root{
        u"VS_VERSION_INFO",
        Dwords({VS_FFI_SIGNATURE, 0x10000, 0x00010002, 0x00030004, 0x00010002, 0x00030004, 0x3F, 0, 4, 1, 0, 0, 0}),
        false,
        {}};
    VersionNode strings{u"StringFileInfo", {}, true, {}};
    VersionNode english{
        u"040904b0", {}, true, {Text(u"FileVersion", u"1.2.3.4"), Text(u"ProductName", u"T\u00e4lvix")}};
    VersionNode german{u"040704b0", {}, true, {Text(u"FileVersion", u"1,2,3,4 de")}};
    // Assigning children copies them, so a node must be complete before it goes into its parent.
    strings.children = {english, german};
    VersionNode vars{
        u"VarFileInfo", {}, true, {VersionNode{u"Translation", Dwords({0x04B00409, 0x04B00407}), false, {}}}};
    root.children = {strings, vars};
    return Build(root);
}

// A copy of the test library with the record in its version section.
std::string LibraryWithRecord(const TempFolder& tmp, const std::vector<uint8_t>& record) {
    std::string recordFile = tmp.path() + "/record.bin", library = tmp.path() + "/libVersioned.so";
    // The stream is a temporary that closes at the end of the statement, so the record is on disk
    // before objcopy reads it.
    std::ofstream(recordFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
    std::string command = "objcopy --add-section " TLX_VERSION_SECTION "='" + recordFile + "' '" +
                          std::string(TLX_TEST_BINARY_DIR) + "/libTlxPlugin.so' '" + library + "'";
    // An EXPECT, because ASSERT macros work only in functions that return void.
    EXPECT_EQ(system(command.c_str()), 0);
    return tmp.windows() + "\\libVersioned.so";
}

// A minimal ELF64 file: the header, a table of three sections (none, the names, the version section)
// and their contents. Each field a hostile file could lie in is at hand for the tests to change.
struct TinyElf {
    // The 64-byte header is followed by three table entries of 64 bytes, which puts the names at
    // 256.
    static constexpr size_t kTable = 64, kNames = kTable + 3 * 64;
    std::vector<uint8_t> bytes;

    // The vector starts zeroed, so table entry 0 and the fields not set below read as 0.
    explicit TinyElf(const std::vector<uint8_t>& record) : bytes(kNames) {
        // The mark of a 64-bit, little-endian ELF file. The literal is split because the E after
        // \x7F would be read as another hex digit.
        memcpy(bytes.data(),
               "\x7F"
               "ELF\x02\x01\x01",
               7);
        // Header fields for the section table: its offset, the size of an entry, their number, and
        // the index of the section that holds the names.
        Put(0x28, 8, kTable);
        Put(0x3A, 2, 64);
        Put(0x3C, 2, 3);
        Put(0x3E, 2, 1);
        // The leading zero byte makes offset 0 the empty name, so the version section's name
        // starts at 1.
        std::string names = std::string(1, '\0') + TLX_VERSION_SECTION + '\0';
        bytes.resize(kNames + names.size());
        memcpy(bytes.data() + kNames, names.data(), names.size());
        size_t recordAt = bytes.size();
        bytes.insert(bytes.end(), record.begin(), record.end());
        Section(1, 0, kNames, names.size());
        Section(2, 1, recordAt, record.size());
    }
    // Writes the low width bytes of v, lowest first, over existing bytes; it never grows the file.
    void Put(size_t at, int width, uint64_t v) {
        for (int i = 0; i < width; ++i)
            bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    void Section(int index, uint32_t nameAt, uint64_t offset, uint64_t size) {
        size_t entry = kTable + 64 * index;
        Put(entry, 4, nameAt);
        Put(entry + 4, 4, 1); // contents in the file
        Put(entry + 0x18, 8, offset);
        Put(entry + 0x20, 8, size);
    }
};

// The sanitizer runtime reports every allocation to a hook; the hostile-file test records the largest.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*)) __attribute__((weak));
// Global because the hooks are plain functions without a context argument, and atomic because
// allocations can come from several threads.
std::atomic<size_t> g_largestAllocation{0};
void RecordAllocation(const volatile void*, size_t size) {
    size_t seen = g_largestAllocation;
    // A failed exchange reloads seen, so the loop ends once this size is stored or a larger one is
    // found there.
    while (size > seen && !g_largestAllocation.compare_exchange_weak(seen, size)) {
    }
}
// The hooks are installed as a pair; frees do not matter here.
void IgnoreFree(const volatile void*) {}

} // namespace

TEST(Version, ReadsTheRecordFromTheFilesSection) {
    TempFolder tmp;
    std::string file = LibraryWithRecord(tmp, SampleRecord());
    // Starts at 1 so that the check for 0 below proves the call wrote it.
    DWORD handle = 1;
    DWORD size = GetFileVersionInfoSize(file.c_str(), &handle);
    // The block is larger than the raw record, so its size has to come from this call.
    ASSERT_GT(size, SampleRecord().size());
    EXPECT_EQ(handle, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfo(file.c_str(), 0, size, block.data()));

    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValue(block.data(), "\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    auto* fixed = static_cast<VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
    // Two 16-bit numbers to a field: 0x00010002 and 0x00030004 are version 1.2.3.4.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010002u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00030004u);

    ASSERT_TRUE(VerQueryValue(block.data(), "\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 8u);
    EXPECT_EQ(static_cast<DWORD*>(value)[0], 0x04B00409u);
    EXPECT_EQ(static_cast<DWORD*>(value)[1], 0x04B00407u);

    struct Case {
        const char* query;
        const char* text;
    };
    // Keys match in either letter case, and the record's UTF-16 text comes back as UTF-8, so the
    // one letter U+00E4 reads as C3 A4.
    const Case cases[] = {
        {"\\StringFileInfo\\040904B0\\FileVersion", "1.2.3.4"}, // table names ignore letter case
        {"\\StringFileInfo\\040904b0\\ProductName", "T\xC3\xA4lvix"},
        {"\\StringFileInfo\\040704B0\\FileVersion", "1,2,3,4 de"},
        {"\\StringFileInfo\\040904B0\\CompanyName", nullptr},
        {"\\StringFileInfo\\040C04B0\\FileVersion", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        BOOL found = VerQueryValue(block.data(), c.query, &value, &length);
        ASSERT_EQ(found != FALSE, c.text != nullptr);
        if (found) {
            EXPECT_STREQ(static_cast<char*>(value), c.text);
            EXPECT_EQ(length, strlen(c.text) + 1);
        }
    }
}

TEST(Version, TheWholeBlockIsRequired) {
    TempFolder tmp;
    std::string file = LibraryWithRecord(tmp, SampleRecord());
    DWORD size = GetFileVersionInfoSize(file.c_str(), nullptr);
    std::vector<BYTE> block(size);
    // The buffer has its full size; only the length passed is one byte short.
    EXPECT_FALSE(GetFileVersionInfo(file.c_str(), 0, size - 1, block.data()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(Version, FilesWithoutARecordAndDamagedRecords) {
    TempFolder tmp;
    DWORD handle;
    EXPECT_EQ(GetFileVersionInfoSize(("Z:" + std::string(TLX_TEST_BINARY_DIR) + "/libTlxPlugin.so").c_str(), &handle),
              0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    std::ofstream(tmp.path() + "/text.dll") << "not a program at all, but long enough to hold an ELF header......";
    EXPECT_EQ(GetFileVersionInfoSize((tmp.windows() + "\\text.dll").c_str(), &handle), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_FORMAT));
    EXPECT_EQ(GetFileVersionInfoSize((tmp.windows() + "\\missing.dll").c_str(), &handle), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // A record claiming more bytes than its section holds is refused.
    std::vector<uint8_t> record = SampleRecord();
    // Byte 1 is the high half of the record's total length, so adding 4 claims 4 * 256 = 1024
    // bytes more.
    record[1] = static_cast<uint8_t>(record[1] + 4);
    std::string file = LibraryWithRecord(tmp, record);
    EXPECT_EQ(GetFileVersionInfoSize(file.c_str(), &handle), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_FORMAT));
}

// Sizes and offsets a hostile header claims are checked against the file before anything is
// allocated: a file of a few hundred bytes never costs megabytes of memory.
TEST(Version, ClaimedSizesBeyondTheFileAreRefusedBeforeAllocating) {
    TempFolder tmp;
    const uint64_t k60MiB = 60u << 20;
    struct Case {
        const char* what;
        // A plain function pointer, which the lambdas below convert to because they capture
        // nothing.
        void (*lie)(TinyElf&);
    };
    // The table row claims 65000 * 1000 = 65 million bytes. The wrapping row starts 16 bytes below
    // 2^64 and is 32 long, so offset plus size overflows to 16, which would pass a plain
    // comparison with the file's size. The last row overflows likewise: 2^64 - 32 plus three
    // entries of 64 gives 160.
    const Case cases[] = {
        {"names section larger than the file", [](TinyElf& f) { f.Section(1, 0, TinyElf::kNames, k60MiB); }},
        {"version section larger than the file", [](TinyElf& f) { f.Section(2, 1, TinyElf::kNames, k60MiB); }},
        {"section table larger than the file",
         [](TinyElf& f) {
             f.Put(0x3A, 2, 65000);
             f.Put(0x3C, 2, 1000);
         }},
        {"offset and size wrapping around", [](TinyElf& f) { f.Section(2, 1, ~uint64_t(0) - 15, 32); }},
        {"section table beyond the end", [](TinyElf& f) { f.Put(0x28, 8, ~uint64_t(0) - 31); }},
    };
    std::string path = tmp.path() + "/tiny.dll", file = tmp.windows() + "\\tiny.dll";
    auto write = [&](const TinyElf& elf) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(elf.bytes.data()), static_cast<std::streamsize>(elf.bytes.size()));
    };
    DWORD handle;
    // The unchanged file must read first; otherwise the refusals below could have another cause.
    write(TinyElf(SampleRecord()));
    ASSERT_GT(GetFileVersionInfoSize(file.c_str(), &handle), SampleRecord().size()); // the honest file reads

    // The hook function is a weak symbol, null without a sanitizer; the memory check is then
    // skipped and the refusals are still tested. Being static, the flag installs the hooks once
    // even if the test is repeated.
    static const bool recording = __sanitizer_install_malloc_and_free_hooks &&
                                  __sanitizer_install_malloc_and_free_hooks(RecordAllocation, IgnoreFree);
    for (const Case& c : cases) {
        TinyElf elf(SampleRecord());
        c.lie(elf);
        write(elf);
        // Reset after the file is built and written, so the test's own allocations before the call
        // do not count.
        g_largestAllocation = 0;
        EXPECT_EQ(GetFileVersionInfoSize(file.c_str(), &handle), 0u) << c.what;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_FORMAT)) << c.what;
        if (recording) {
            EXPECT_LT(g_largestAllocation.load(), size_t(1) << 20) << c.what;
        }
    }
}

// The version of this system: the kernel's release numbers and the distribution's name.
TEST(Version, PlatformVersionIsThisSystem) {
    utsname u{};
    ASSERT_EQ(uname(&u), 0);
    unsigned major = 0, minor = 0;
    // Reads the leading two numbers: a release of "6.1.0-13" gives 6 and 1.
    std::sscanf(u.release, "%u.%u", &major, &minor);
    OSVERSIONINFOEX ex{};
    // The call takes a pointer to the shorter structure, and this size tells it that the longer
    // one was passed.
    ex.dwOSVersionInfoSize = sizeof ex;
    ASSERT_TRUE(GetVersionEx(reinterpret_cast<LPOSVERSIONINFO>(&ex)));
    EXPECT_EQ(ex.dwMajorVersion, major);
    EXPECT_EQ(ex.dwMinorVersion, minor);
    EXPECT_EQ(ex.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(std::string(ex.szCSDVersion).find("Service Pack"), std::string::npos);
    EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);
    EXPECT_EQ(LOBYTE(GetVersion()), major);
    const std::string text = SystemVersionText();
    EXPECT_NE(text.find(std::string("Linux ") + u.release), std::string::npos) << text;
    EXPECT_EQ(text.find("Windows"), std::string::npos) << text;
    OSVERSIONINFO bad{};
    // Matches neither structure, so the call must refuse it.
    bad.dwOSVersionInfoSize = 12;
    EXPECT_FALSE(GetVersionEx(&bad));
}

TEST(Version, DistributionNameFromOsRelease) {
    // PRETTY_NAME wins; without it NAME and VERSION are joined by a blank, or NAME stands alone.
    // Single or double quotes are stripped, \" becomes a plain quote, a tab becomes a blank, and
    // an empty file gives an empty name.
    const struct {
        const char* file;
        const char* name;
    } cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nVERSION_ID=\"12\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"# no pretty name\nNAME=Fedora\nVERSION='39 (Workstation Edition)'\n", "Fedora 39 (Workstation Edition)"},
        {"NAME=Arch\n", "Arch"},
        {"PRETTY_NAME=\"Say \\\"hi\\\"\tthere\"\n", "Say \"hi\" there"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DistributionName(c.file), c.name) << c.file;
}
