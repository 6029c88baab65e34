// Internal: the kernel object behind a file handle, and the in-process share-mode table.
#pragma once

#include "platform/win32/Kernel.h"

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace tlx::win32 {

class FileObject : public KernelObject {
public:
    ~FileObject() override;
    int fd = -1;
    std::string path; // Linux path it was opened by
    DWORD access = 0;
    DWORD share = 0;
    bool deleteOnClose = false;
    bool isDirectory = false;
    dev_t device = 0;
    ino_t inode = 0;
};

// Whether an open with this access and share mode conflicts with the handles open on the file.
bool ShareConflict(dev_t device, ino_t inode, DWORD access, DWORD share);
// Whether the last component holds '*' or '?', which no file name may.
bool HasWildcard(const std::string& path);
// Whether the file is open by a handle that does not allow deleting or renaming it.
bool OpenWithoutShareDelete(const std::string& linuxPath);

// Reads up to size bytes at offset, or at the file's position where offset is negative, going on
// after short reads; fewer only at the file's end. False on a read error; done holds what came.
bool ReadFully(int fd, void* data, size_t size, off_t offset, size_t& done);

// Whether written pages not yet on the disk (Dirty and Writeback in `meminfo`, the text of
// /proc/meminfo) have reached the system's threshold for starting its own write-back:
// backgroundBytes when above 0, else backgroundRatio percent of the memory the cache may take
// (MemFree, Active(file), Inactive(file)). True when a number is missing.
bool WriteBackDue(const std::string& meminfo, long long backgroundBytes, long long backgroundRatio);

// Fills a find/attribute record from a Linux file status.
struct FileStatus {
    DWORD attributes;
    FILETIME creation, access, write;
    ULONGLONG size;
};
FileStatus StatusFrom(const struct stat& st, const std::string& name);

} // namespace tlx::win32
