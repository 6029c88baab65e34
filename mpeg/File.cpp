/*
 * Carries out the File operations on a platform handle and keeps the position in the object, not
 * in the handle. Sequential and positioned reads and writes go through transfer(), which gives the
 * platform an explicit offset for each piece; the sequential ones then move the position.
 * writeRanges() works the same way with batches of memory ranges. open() and adopt() close the old
 * file and reset the state before they take a new handle. Where an error code is kept from the
 * platform, failed() fetches it.
 */
#include "mpeg/File.h"

#include "platform/win32/FileApi.h"

#include <algorithm>
#include <utility>

namespace mpdx {

namespace {

// The platform's calls count in 32 bits: larger transfers go in pieces of this size.
constexpr int64_t kMaxPiece = int64_t(1) << 30;

// Create and Update share the default: they open for writing only, so reading through such a file
// fails.
DWORD accessOf(FileMode mode) {
    switch (mode) {
    case FileMode::Read:
        return GENERIC_READ;
    case FileMode::ReadWrite:
        return GENERIC_READ | GENERIC_WRITE;
    default:
        return GENERIC_WRITE;
    }
}

DWORD dispositionOf(FileMode mode) {
    switch (mode) {
    case FileMode::Create:
        return CREATE_ALWAYS;
    case FileMode::Update:
        return OPEN_ALWAYS;
    default:
        return OPEN_EXISTING;
    }
}

DWORD shareOf(FileShare share) {
    switch (share) {
    case FileShare::None:
        return 0;
    case FileShare::Read:
        return FILE_SHARE_READ;
    case FileShare::ReadWrite:
        return FILE_SHARE_READ | FILE_SHARE_WRITE;
    default:
        return FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    }
}

HANDLE asHandle(void* handle) {
    return static_cast<HANDLE>(handle);
}

} // namespace

File::~File() {
    close();
}

// The source is left closed, so its destructor does not close the handle a second time.
File::File(File&& other) noexcept
    : handle(std::exchange(other.handle, nullptr)), at(std::exchange(other.at, 0)),
      made(std::exchange(other.made, false)), lastError(other.lastError), name(std::move(other.name)) {}

File& File::operator=(File&& other) noexcept {
    // Without this test a self-move would close the very file it should keep.
    if (this != &other) {
        close();
        handle = std::exchange(other.handle, nullptr);
        at = std::exchange(other.at, 0);
        made = std::exchange(other.made, false);
        lastError = other.lastError;
        name = std::move(other.name);
    }
    return *this;
}

// Must run before another platform call can replace the thread's error code. The constant false
// lets callers return its result directly.
bool File::failed() {
    lastError = GetLastError();
    return false;
}

bool File::open(const char* path, FileMode mode, FileShare share) {
    close();
    at = 0;
    made = false;
    // Set before the checks, so path() also names a file that could not be opened.
    name = path ? path : "";
    if (name.empty()) {
        lastError = ERROR_INVALID_PARAMETER;
        return false;
    }
    HANDLE h =
        CreateFile(path, accessOf(mode), shareOf(share), nullptr, dispositionOf(mode), FILE_ATTRIBUTE_NORMAL, nullptr);
    // The platform marks failure with INVALID_HANDLE_VALUE, not null. It must not reach handle,
    // because isOpen() tests for null alone.
    if (h == INVALID_HANDLE_VALUE)
        return failed();
    // The platform tells on every successful open that makes files whether the file was there.
    made = (mode == FileMode::Create || mode == FileMode::Update) && GetLastError() != ERROR_ALREADY_EXISTS;
    handle = h;
    return true;
}

bool File::adopt(void* platformHandle, const char* path) {
    close();
    at = 0;
    made = false;
    name = path ? path : "";
    if (!platformHandle || platformHandle == INVALID_HANDLE_VALUE) {
        lastError = ERROR_INVALID_HANDLE;
        return false;
    }
    handle = platformHandle;
    return true;
}

bool File::close() {
    if (!isOpen())
        return true;
    // The handle is cleared whatever CloseHandle answers, so after a failed close the object
    // counts as closed and the destructor does not try again.
    const BOOL ok = CloseHandle(asHandle(std::exchange(handle, nullptr)));
    at = 0;
    return ok || failed();
}

// Moves up to n bytes at offset and leaves the position alone. A read that fails before any byte
// arrived gives -1; a failed write gives the count written so far, so its result is never
// negative.
int64_t File::transfer(int64_t offset, void* bytes, int64_t n, bool writing) {
    if (!isOpen() || n <= 0 || offset < 0)
        return 0;
    int64_t done = 0;
    while (done < n) {
        // A transfer of 2.5 GiB runs as pieces of 1, 1 and 0.5 GiB.
        const DWORD piece = DWORD(std::min(n - done, kMaxPiece));
        OVERLAPPED where{};
        // The offset goes over in two 32-bit halves: 5 GiB is 0x140000000, so Offset gets
        // 0x40000000 and OffsetHigh gets 1.
        const uint64_t from = uint64_t(offset + done);
        where.Offset = DWORD(from);
        where.OffsetHigh = DWORD(from >> 32);
        DWORD moved = 0;
        char* p = static_cast<char*>(bytes) + done;
        const BOOL ok = writing ? WriteFile(asHandle(handle), p, piece, &moved, &where)
                                : ReadFile(asHandle(handle), p, piece, &moved, &where);
        // Added before the result is tested, so bytes reported by a failing call count too.
        done += moved;
        if (!ok) {
            // With an explicit offset, a read that starts at the end of the file fails with
            // ERROR_HANDLE_EOF. That is a normal end, so no error is kept.
            if (writing || GetLastError() != ERROR_HANDLE_EOF) {
                failed();
                return done > 0 || writing ? done : -1;
            }
            break; // the end of the file
        }
        if (moved < piece)
            break;
    }
    return done;
}

int64_t File::read(void* bytes, int64_t n) {
    // The result may be -1, which must not move the position back.
    const int64_t got = transfer(at, bytes, n, false);
    if (got > 0)
        at += got;
    return got;
}

int64_t File::write(const void* bytes, int64_t n) {
    const int64_t put = transfer(at, const_cast<void*>(bytes), n, true);
    at += put;
    return put;
}

int64_t File::writeRanges(const ByteRange* ranges, size_t count) {
    if (!isOpen())
        return 0;
    // The platform counts a transfer in 32 bits: ranges go in batches of at most kMaxPiece bytes.
    constexpr size_t kBatch = 1024;
    FILE_BYTE_RANGE batch[kBatch];
    int64_t total = 0;
    size_t i = 0;
    int64_t from = 0; // bytes of ranges[i] already in a batch
    while (i < count) {
        DWORD n = 0;
        int64_t bytes = 0;
        // A batch ends at kBatch entries, at kMaxPiece bytes or after the last range. A range that
        // does not fit is split: of 700 MiB and 600 MiB the first batch takes 700 and 324 MiB,
        // from stays at 324 MiB, and the next batch takes the other 276 MiB.
        while (i < count && n < kBatch && bytes < kMaxPiece) {
            const int64_t piece = std::min(ranges[i].size - from, kMaxPiece - bytes);
            if (piece > 0)
                batch[n++] = {ranges[i].bytes + from, DWORD(piece)};
            bytes += std::max<int64_t>(piece, 0);
            from += std::max<int64_t>(piece, 0);
            // An empty range is passed here too, without having taken an entry in the batch.
            if (from >= ranges[i].size) {
                ++i;
                from = 0;
            }
        }
        // Just empty ranges were left, so there is nothing to write.
        if (n == 0)
            break;
        OVERLAPPED where{};
        const uint64_t offset = uint64_t(at + total);
        where.Offset = DWORD(offset);
        where.OffsetHigh = DWORD(offset >> 32);
        DWORD moved = 0;
        const BOOL ok = WriteFileRanges(asHandle(handle), batch, n, &moved, &where);
        total += moved;
        if (!ok) {
            failed();
            break;
        }
    }
    at += total;
    return total;
}

int64_t File::readAt(int64_t offset, void* bytes, int64_t n) {
    return transfer(offset, bytes, n, false);
}

int64_t File::writeAt(int64_t offset, const void* bytes, int64_t n) {
    return transfer(offset, const_cast<void*>(bytes), n, true);
}

// Sets the field alone: the platform learns the offset with the next transfer.
bool File::seek(int64_t offset) {
    if (!isOpen() || offset < 0)
        return false;
    at = offset;
    return true;
}

int64_t File::size() {
    if (!isOpen())
        return 0;
    LARGE_INTEGER bytes;
    if (!GetFileSizeEx(asHandle(handle), &bytes)) {
        failed();
        return -1;
    }
    return bytes.QuadPart;
}

bool File::resize(int64_t n) {
    if (!isOpen() || n < 0)
        return false;
    LARGE_INTEGER to;
    to.QuadPart = n;
    // SetEndOfFile cuts at the handle's own pointer, so that is moved first. Transfers bring their
    // own offsets and are not disturbed by it.
    if (!SetFilePointerEx(asHandle(handle), to, nullptr, FILE_BEGIN) || !SetEndOfFile(asHandle(handle)))
        return failed();
    return true;
}

// Volume serial number and file index together identify the file. If either file's information
// cannot be read, the answer is false.
bool File::sameFileAs(const File& other) const {
    BY_HANDLE_FILE_INFORMATION mine, theirs;
    return isOpen() && other.isOpen() && GetFileInformationByHandle(asHandle(handle), &mine) &&
           GetFileInformationByHandle(asHandle(other.handle), &theirs) &&
           mine.dwVolumeSerialNumber == theirs.dwVolumeSerialNumber && mine.nFileIndexHigh == theirs.nFileIndexHigh &&
           mine.nFileIndexLow == theirs.nFileIndexLow;
}

bool File::flush() {
    if (!isOpen())
        return false;
    return FlushFileBuffers(asHandle(handle)) || failed();
}

// Hints only: a file that takes none (a device) is written all the same, so no error is kept.
bool File::startWriteOut(int64_t offset, int64_t n) {
    return isOpen() && offset >= 0 && n > 0 &&
           WriteBehindFile(asHandle(handle), ULONGLONG(offset), ULONGLONG(n), FILE_WRITE_BEHIND_START);
}

bool File::dropCached(int64_t offset, int64_t n) {
    return isOpen() && offset >= 0 && n > 0 &&
           WriteBehindFile(asHandle(handle), ULONGLONG(offset), ULONGLONG(n), FILE_WRITE_BEHIND_DROP);
}

int64_t readWholeFile(const char* path, int64_t maxBytes, std::vector<uint8_t>& image) {
    image.clear();
    File file;
    if (!file.open(path, FileMode::Read, FileShare::Read))
        return -1;
    const int64_t size = file.size();
    // The image stays empty here, so a caller must compare the result with maxBytes before using
    // the bytes.
    if (size < 1 || size > maxBytes || uint64_t(size) > image.max_size())
        return size;
    image.resize(size_t(size));
    // A failed read counts as 0 bytes, which leaves the image empty.
    const int64_t got = std::max<int64_t>(file.read(image.data(), size), 0);
    image.resize(size_t(got));
    return got;
}

} // namespace mpdx
