/*
 * Reads version records out of ELF files and reports the running system's version from the kernel
 * and the os-release file. For a record, ReadRecord finds the section, checks the root node and
 * cuts off what follows it; the size call and the copy call both start there. The copy call then
 * appends a size field and UTF-8 strings behind the record, and VerQueryValue later works from
 * that block alone, without the file. The three therefore share one block layout, computed by
 * SizeField, TextSlot and BlockSize, which must change together. The system part has no shared
 * state: each call reads its sources again.
 */
#include "platform/win32/Version.h"
#include "platform/win32/ByteOrder.h"
#include "platform/win32/SystemVersion.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/FileHandle.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Utf16.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace tlx::win32 {
namespace {

using tlx::bytes::Le16;
using tlx::bytes::Le32;
using tlx::bytes::Le64;

// Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
size_t Align4(size_t n) {
    return (n + 3) & ~static_cast<size_t>(3);
}

// An ELF file read by offsets. Every size and offset a header claims is held against the file's size
// before anything is allocated, so a short hostile file costs no more than its own bytes. Each read is
// one system call: a module listing reads every library a process has loaded.
class ElfFile {
public:
    // For a folder size_ stays 0 while IsOpen is true, so the header read fails and the caller
    // reports a bad format, not a missing file.
    explicit ElfFile(const std::string& linuxPath) : fd_(open(linuxPath.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct stat status;
        // A folder or a pipe holds no sections.
        if (fd_ >= 0 && fstat(fd_, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
            size_ = static_cast<uint64_t>(status.st_size);
    }
    ~ElfFile() {
        if (fd_ >= 0)
            close(fd_);
    }
    // The object owns fd_; a copy would close the same descriptor twice.
    ElfFile(const ElfFile&) = delete;
    ElfFile& operator=(const ElfFile&) = delete;
    bool IsOpen() const { return fd_ >= 0; }

    // Reads size bytes at offset; false when they do not lie within the file.
    bool ReadAt(uint64_t offset, uint64_t size, std::vector<BYTE>& out) {
        // Comparing with size_ - offset avoids the sum offset + size, which could wrap around for
        // huge values taken from a header.
        if (offset > size_ || size > size_ - offset)
            return false;
        out.resize(static_cast<size_t>(size));
        size_t done = 0;
        return ReadFully(fd_, out.data(), out.size(), static_cast<off_t>(offset), done) && done == out.size();
    }

private:
    int fd_;
    uint64_t size_ = 0;
};

// The contents of the named section of an ELF64 little-endian file. Sets the last error and
// returns false when the file is missing, not such a file, or has no such section.
bool ReadElfSection(const std::string& linuxPath, const char* wanted, std::vector<BYTE>& data) {
    ElfFile in(linuxPath);
    if (!in.IsOpen())
        return Fail(ERROR_FILE_NOT_FOUND);
    std::vector<BYTE> header;
    // An ELF64 header is 64 bytes long; byte 4 is the class (2 for 64-bit) and byte 5 the byte
    // order (1 for little-endian).
    if (!in.ReadAt(0, 64, header) ||
        memcmp(header.data(),
               "\x7F"
               "ELF",
               4) != 0 ||
        header[4] != 2 || header[5] != 1)
        return Fail(ERROR_BAD_FORMAT);
    uint64_t tableOffset = Le64(&header[0x28]);
    uint16_t entrySize = Le16(&header[0x3A]);
    uint64_t count = Le16(&header[0x3C]);
    uint32_t namesIndex = Le16(&header[0x3E]);
    // An entry under 64 bytes could not hold the fields read below at offsets up to 0x28. Such a
    // file counts as one without the section, not as a damaged one.
    if (tableOffset == 0 || entrySize < 64)
        return Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
    if (count == 0 || namesIndex == 0xFFFF) {
        // More sections than the header's fields hold: the first entry holds the numbers.
        std::vector<BYTE> first;
        if (!in.ReadAt(tableOffset, 64, first))
            return Fail(ERROR_BAD_FORMAT);
        // In the first entry the size field holds the real count and the link field the index of
        // the name section.
        if (count == 0)
            count = Le64(&first[0x20]);
        if (namesIndex == 0xFFFF)
            namesIndex = Le32(&first[0x28]);
    }
    std::vector<BYTE> table;
    // The limit on count keeps the product below 4 GiB, as entrySize has 16 bits. A count of 0
    // fails too, since no index is below it.
    if (count > 65536 || namesIndex >= count || !in.ReadAt(tableOffset, count * entrySize, table))
        return Fail(ERROR_BAD_FORMAT);
    // This points into table, which must not be resized while names and section are in use. In an
    // entry, 0x18 is the file offset and 0x20 the size.
    const BYTE* names = &table[namesIndex * entrySize];
    std::vector<BYTE> nameTable;
    if (!in.ReadAt(Le64(names + 0x18), Le64(names + 0x20), nameTable))
        return Fail(ERROR_BAD_FORMAT);
    size_t wantedLength = strlen(wanted);
    for (uint64_t i = 0; i < count; ++i) {
        const BYTE* section = &table[i * entrySize];
        uint32_t nameAt = Le32(section);
        // The comparison includes the terminating zero, so a longer name with the same beginning
        // does not match; the bound before it keeps that zero inside the table as well.
        if (nameAt + wantedLength >= nameTable.size() || memcmp(&nameTable[nameAt], wanted, wantedLength + 1) != 0)
            continue;
        const uint32_t kNoBits = 8;
        // A section of this type occupies no bytes in the file, so its offset and size describe
        // nothing to read. The first section with the wanted name decides; later ones are not
        // tried.
        if (Le32(section + 4) == kNoBits || !in.ReadAt(Le64(section + 0x18), Le64(section + 0x20), data))
            return Fail(ERROR_BAD_FORMAT);
        return true;
    }
    return Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
}

// One node of a version record.
struct Node {
    // Positions are offsets from the start of the block, not pointers, because the 32-bit
    // alignment counts from there.
    size_t start = 0, end = 0; // the node's bytes
    std::u16string key;
    size_t value = 0, valueSize = 0; // value bytes
    bool text = false;
    size_t children = 0; // first child
};

// Reads a node at offset at: three 16-bit words (length, value length, type), the zero-terminated
// key, then the aligned value and the aligned children. For the key "VS_VERSION_INFO" at offset 0
// the terminator is at 36, so the value starts at 40; with 52 value bytes the children start at
// 92. On false the node may be partly filled.
bool ParseNode(const BYTE* block, size_t limit, size_t at, Node& node) {
    if (at + 6 > limit)
        return false;
    size_t length = Le16(block + at);
    // The minimum of 6 also makes callers that step from sibling to sibling move forward, so their
    // loops end.
    if (length < 6 || at + length > limit)
        return false;
    node.start = at;
    node.end = at + length;
    size_t valueLength = Le16(block + at + 2);
    node.text = Le16(block + at + 4) == 1;
    node.key.clear();
    size_t p = at + 6;
    for (;; p += 2) {
        if (p + 2 > node.end)
            return false;
        char16_t c = Le16(block + p);
        if (c == 0)
            break;
        node.key += c;
    }
    node.value = Align4(p + 2);
    // Text values give their length in 16-bit units, binary ones in bytes: a text length of 3
    // means 6 bytes.
    node.valueSize = node.text ? valueLength * 2 : valueLength;
    // A value starting at or behind the node's end is an error only if it claims bytes. An empty
    // one may lie past the end through alignment alone; children then lies there too, and loops
    // over them do not run.
    if (node.value + node.valueSize > node.end) {
        if (node.valueSize && node.value >= node.end)
            return false;
        node.valueSize = node.value <= node.end ? node.end - node.value : 0; // an overlong length is cut
    }
    node.children = Align4(node.value + node.valueSize);
    return true;
}

std::string Utf8(const std::u16string& text) {
    return Utf16ToUtf8(text.data(), text.size());
}

// Stops at the first zero or at the end of the value, so a text without a terminator is read
// without leaving the node.
std::u16string TextAt(const BYTE* block, const Node& node) {
    std::u16string text;
    for (size_t p = node.value; p + 2 <= node.value + node.valueSize; p += 2) {
        char16_t c = Le16(block + p);
        if (c == 0)
            break;
        text += c;
    }
    return text;
}

// Behind the record, at the next 32-bit boundary: the block's size (32-bit), then the UTF-8 strings.
size_t RecordLength(const BYTE* block) {
    // The record's first word is its whole length. ReadRecord cuts the copy to exactly that
    // length, so this agrees with record.size() there.
    return Le16(block);
}
size_t SizeField(const BYTE* block) {
    return Align4(RecordLength(block));
}
size_t TextArea(const BYTE* block) {
    return SizeField(block) + 4;
}
// A string whose 16-bit value starts at record offset v keeps its UTF-8 form at area + v * 3 / 2:
// no 16-bit unit grows beyond three bytes, so the forms never overlap.
size_t TextSlot(const BYTE* block, size_t value) {
    // Values at 100 and 108 get slots 150 and 162 bytes into the area: the four units between them
    // need at most 12 bytes.
    return TextArea(block) + value / 2 * 3;
}
// For a record of 100 bytes: 100, 4 for the size field, 150 for the strings and 4 spare make 258.
// The record's length has 16 bits, so the sum fits a DWORD.
DWORD BlockSize(size_t recordLength) {
    return static_cast<DWORD>(Align4(recordLength) + 4 + recordLength / 2 * 3 + 4);
}

// Writes the UTF-8 form of every string of the string tables behind the record.
void AddTexts(BYTE* block, size_t blockSize, const Node& parent, int depth) {
    // Depth 1 is the root's children, 2 the string tables, 3 the strings themselves. Only
    // StringFileInfo is entered at depth 1, so the translation list gets no text form. A damaged
    // child ends the walk at its level, and strings already written stay.
    for (size_t at = parent.children; at < parent.end;) {
        Node child;
        if (!ParseNode(block, parent.end, at, child))
            return;
        if (depth == 3) {
            std::string text = Utf8(TextAt(block, child));
            size_t slot = TextSlot(block, child.value);
            if (slot + text.size() + 1 <= blockSize)
                memcpy(block + slot, text.c_str(), text.size() + 1);
        } else if (depth < 3 && (depth > 1 || Utf8(child.key) == "StringFileInfo")) {
            AddTexts(block, blockSize, child, depth + 1);
        }
        at = Align4(child.end);
    }
}

bool ReadRecord(LPCSTR fileName, std::vector<BYTE>& record) {
    std::string native;
    if (!fileName || !LinuxPathFromWindows(fileName, native))
        return Fail(ERROR_FILE_NOT_FOUND);
    std::vector<BYTE> section;
    // ReadElfSection has already set the last error, which this return keeps.
    if (!ReadElfSection(native, TLX_VERSION_SECTION, section))
        return false;
    Node root;
    if (!ParseNode(section.data(), section.size(), 0, root) || Utf8(root.key) != "VS_VERSION_INFO")
        return Fail(ERROR_BAD_FORMAT);
    // The signature is checked only when the value is large enough to hold the fixed part; a
    // record with a smaller value or none is accepted.
    if (root.valueSize >= sizeof(VS_FIXEDFILEINFO) && Le32(&section[root.value]) != VS_FFI_SIGNATURE)
        return Fail(ERROR_BAD_FORMAT);
    record.assign(section.begin(), section.begin() + static_cast<long>(root.end));
    return true;
}

} // namespace
} // namespace tlx::win32

using namespace tlx::win32;

// On 0 the last error is the one ReadRecord left. The handle is set to 0 and GetFileVersionInfo
// ignores it.
DWORD GetFileVersionInfoSize(LPCSTR lptstrFilename, LPDWORD lpdwHandle) {
    if (lpdwHandle)
        *lpdwHandle = 0;
    std::vector<BYTE> record;
    if (!ReadRecord(lptstrFilename, record))
        return 0;
    return BlockSize(record.size());
}

BOOL GetFileVersionInfo(LPCSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) {
    if (!lpData)
        return Fail(ERROR_INVALID_PARAMETER);
    std::vector<BYTE> record;
    if (!ReadRecord(lptstrFilename, record))
        return FALSE;
    // The whole block is required: VerQueryValue finds the strings behind the record.
    if (dwLen < BlockSize(record.size()))
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    BYTE* block = static_cast<BYTE*>(lpData);
    memcpy(block, record.data(), record.size());
    // Clears padding and string slots, so no earlier content of the caller's buffer shows through.
    // This must come before the size field and the texts are written.
    memset(block + record.size(), 0, dwLen - record.size());
    // Stores the caller's dwLen, which may exceed the required size, lowest byte first as Le32
    // reads it back: 258 becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        block[SizeField(block) + i] = static_cast<BYTE>(dwLen >> (8 * i));
    Node root;
    // ReadRecord has parsed these same bytes, and the limit equals the root's end, so the result
    // needs no check.
    ParseNode(block, record.size(), 0, root);
    AddTexts(block, dwLen, root, 1);
    return TRUE;
}

// Walks the path one name at a time from the root and hands out a pointer into the caller's block,
// valid only as long as that block. Failures return FALSE without setting the last error.
BOOL VerQueryValue(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen) {
    if (!pBlock || !lpSubBlock || !lplpBuffer)
        return FALSE;
    BYTE* block = static_cast<BYTE*>(const_cast<LPVOID>(pBlock));
    Node node;
    if (!ParseNode(block, RecordLength(block), 0, node))
        return FALSE;
    std::string path = lpSubBlock;
    int depth = 0;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos)
            end = path.size();
        // Empty parts are skipped, so "\" names no child and leaves the root, whose value is the
        // fixed part.
        std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty())
            continue;
        bool found = false;
        for (size_t at = node.children; at < node.end && !found;) {
            Node child;
            if (!ParseNode(block, node.end, at, child))
                return FALSE;
            if (EqualNoCase(Utf8(child.key), part)) {
                // The first matching sibling wins. The loop ends here through found, since at
                // still belongs to the old parent.
                node = child;
                found = true;
            }
            at = Align4(child.end);
        }
        if (!found)
            return FALSE;
        ++depth;
    }
    if (node.valueSize == 0)
        return FALSE;
    // Only strings at the third level have a UTF-8 slot; any other value is returned as the
    // record's raw bytes.
    if (depth == 3 && node.text) {
        size_t blockSize = Le32(block + SizeField(block)), slot = TextSlot(block, node.value);
        if (slot >= blockSize)
            return FALSE; // the block was too small to hold this string's UTF-8 form
        char* text = reinterpret_cast<char*>(block + slot);
        // The search stops at the block's end; reaching it means there is no terminator, and the
        // text is refused.
        size_t length = strnlen(text, blockSize - slot);
        if (length == blockSize - slot)
            return FALSE;
        *lplpBuffer = text;
        if (puLen)
            *puLen = static_cast<UINT>(length + 1);
        return TRUE;
    }
    *lplpBuffer = block + node.value;
    if (puLen)
        *puLen = static_cast<UINT>(node.valueSize);
    return TRUE;
}

namespace {

struct KernelRelease {
    std::string text; // "6.1.0-18-amd64"
    DWORD major = 0, minor = 0, patch = 0;
};

// If uname fails, the text stays empty and the numbers 0. Parsing stops at the first mismatch, so
// "6.1-rc1" gives 6, 1 and a patch of 0.
KernelRelease ReadKernelRelease() {
    KernelRelease k;
    utsname u{};
    if (uname(&u) != 0)
        return k;
    k.text = u.release;
    unsigned major = 0, minor = 0, patch = 0;
    std::sscanf(u.release, "%u.%u.%u", &major, &minor, &patch);
    k.major = major;
    k.minor = minor;
    k.patch = patch;
    return k;
}

std::string ReadOsRelease() {
    // The second path is read only when the first cannot be opened.
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(path);
        if (in) {
            std::ostringstream text;
            text << in.rdbuf();
            return text.str();
        }
    }
    return {};
}

} // namespace

// Prefers PRETTY_NAME, then NAME with VERSION, then NAME alone; the result is empty when none is
// given. If a key occurs twice, the later line counts.
std::string DistributionName(const std::string& osRelease) {
    std::string pretty, name, version;
    std::istringstream lines(osRelease);
    for (std::string line; std::getline(lines, line);) {
        size_t eq = line.find('=');
        if (eq == std::string::npos || line[0] == '#')
            continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        // The length test keeps a single quote character from being taken as both the opening and
        // the closing one.
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
            value = value.substr(1, value.size() - 2);
        std::string plain; // shell quoting: a backslash takes the next character as it stands
        // The increment inside the condition steps over the backslash, so a\"b becomes a"b; a
        // backslash at the very end is dropped.
        for (size_t i = 0; i < value.size(); ++i)
            if (value[i] != '\\' || ++i < value.size())
                plain += value[i];
        // Only printable text reaches the screen.
        for (char& c : plain)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                c = ' ';
        if (key == "PRETTY_NAME")
            pretty = plain;
        else if (key == "NAME")
            name = plain;
        else if (key == "VERSION")
            version = plain;
    }
    if (!pretty.empty())
        return pretty;
    return version.empty() ? name : name + " " + version;
}

// Joins both parts as "<distribution>, Linux 6.1.0-18-amd64". Either may be missing, and plain
// "Linux" remains when both are.
std::string SystemVersionText() {
    std::string distribution = DistributionName(ReadOsRelease());
    KernelRelease kernel = ReadKernelRelease();
    std::string text = distribution;
    if (!kernel.text.empty())
        text += (text.empty() ? "Linux " : ", Linux ") + kernel.text;
    return text.empty() ? "Linux" : text;
}

// The caller must set dwOSVersionInfoSize first, as it alone tells which of the two records the
// pointer refers to.
BOOL GetVersionEx(LPOSVERSIONINFO info) {
    if (!info)
        return Fail(ERROR_INVALID_PARAMETER);
    DWORD size = info->dwOSVersionInfoSize;
    if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOEXA))
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    KernelRelease kernel = ReadKernelRelease();
    info->dwMajorVersion = kernel.major;
    info->dwMinorVersion = kernel.minor;
    info->dwBuildNumber = kernel.patch;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    std::string distribution = DistributionName(ReadOsRelease());
    // A name longer than 127 bytes is cut to leave room for the terminator.
    std::snprintf(info->szCSDVersion, sizeof info->szCSDVersion, "%s", distribution.c_str());
    // Both records begin with the same six fields, so the common part is already filled; the rest
    // may be written only when the caller announced the larger record.
    if (size == sizeof(OSVERSIONINFOEXA)) {
        auto* ex = reinterpret_cast<LPOSVERSIONINFOEX>(info);
        ex->wServicePackMajor = 0;
        ex->wServicePackMinor = 0;
        ex->wSuiteMask = 0;
        ex->wProductType = VER_NT_WORKSTATION;
        ex->wReserved = 0;
    }
    return TRUE;
}

// Release 6.1.18 gives 0x00120106. Major and minor keep only their low 8 bits, and patch its low
// 16.
DWORD GetVersion() {
    KernelRelease kernel = ReadKernelRelease();
    return (kernel.major & 0xFF) | (kernel.minor & 0xFF) << 8 | (kernel.patch & 0xFFFF) << 16;
}
