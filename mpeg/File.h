// A file of the file system as a byte source and sink, through the platform's file calls: sequential
// and positioned reads and writes, 64-bit positions and sizes. Paths are the system's Windows-form
// paths or Linux paths. A file that cannot be opened leaves the object closed, which every call
// tolerates: reads and writes move nothing, the size is 0.
#pragma once

#include "mpeg/ByteSink.h"
#include "mpeg/ByteSource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mpdx {

enum class FileMode {
    Read,      // an existing file, read only
    Create,    // written from empty: an existing file is replaced
    Update,    // written in place: an existing file keeps its bytes, a missing one is created
    ReadWrite, // an existing file, read and written in place
};

// Who else may open the file while it is open here.
enum class FileShare {
    None,
    Read,
    ReadWrite,
    All, // reading, writing, renaming and deleting
};

// A run of bytes in memory, one piece of a gathered write.
struct ByteRange {
    const uint8_t* bytes;
    int64_t size;
};

class File : public ByteSource, public ByteSink {
public:
    File() = default;
    File(const char* path, FileMode mode, FileShare share) { open(path, mode, share); }
    ~File() override;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Closes a file open before, then opens path at position 0. False when it cannot be opened;
    // error() tells why.
    bool open(const char* path, FileMode mode, FileShare share);
    // Closes a file open before, then takes over `platformHandle`, a file the platform opened under
    // `path`, at position 0; it is closed with this object. False (nothing taken) for an invalid
    // handle.
    bool adopt(void* platformHandle, const char* path);
    bool isOpen() const { return handle != nullptr; }
    // The open made the file: it did not exist before.
    bool created() const { return made; }
    // False when the platform reported a failure; true when nothing was open.
    bool close() override;

    // Sequential transfers at the position, which moves past the bytes moved.
    int64_t read(void* bytes, int64_t n) override;
    int64_t write(const void* bytes, int64_t n) override;
    // The ranges' bytes one after the other at the position, in as few transfers as the platform
    // allows; result as write() for their total.
    int64_t writeRanges(const ByteRange* ranges, size_t count);
    // Positioned transfers: the position stays. Results as read() and write().
    int64_t readAt(int64_t offset, void* bytes, int64_t n);
    int64_t writeAt(int64_t offset, const void* bytes, int64_t n);

    // Any offset from 0 up, also past the end (a write there extends the file); false when negative
    // or no file is open.
    bool seek(int64_t offset) override;
    int64_t position() const override { return at; }
    // 0 when no file is open, -1 when the size cannot be read.
    int64_t size() override;
    // Cuts or extends the file to n bytes (extended bytes read as 0); the position stays.
    bool resize(int64_t n);
    // Writes the file's data through to the disk.
    bool flush();
    // Starts writing the n bytes from offset out to the disk, without waiting.
    bool startWriteOut(int64_t offset, int64_t n);
    // Drops those of the n bytes from offset that are on the disk from the page cache, without
    // waiting: pages not yet written out stay.
    bool dropCached(int64_t offset, int64_t n);

    // Both are open on one file of the file system (whatever the names they were opened by).
    bool sameFileAs(const File& other) const;

    // The platform's error code of the last call that failed, 0 when none has.
    uint32_t error() const { return lastError; }
    const std::string& path() const { return name; }

private:
    bool failed();
    int64_t transfer(int64_t offset, void* bytes, int64_t n, bool writing);

    void* handle = nullptr;
    int64_t at = 0;
    bool made = false;
    uint32_t lastError = 0;
    std::string name;
};

// Reads a whole small file (shared for reading only). Returns the file's size, -1 when it cannot be
// opened. The bytes are read into image only when the size is between 1 and maxBytes; a file that
// delivers fewer bytes than its size keeps what it gave, and the count read is returned.
int64_t readWholeFile(const char* path, int64_t maxBytes, std::vector<uint8_t>& image);

} // namespace mpdx
