// Files, directory search, attributes, folders, free space, volumes, temporary files, the
// program's own path and the current folder. Paths are Windows-form UTF-8 (see DrivePaths.h).
#pragma once

#include "platform/win32/WinTypes.h"
#include "platform/win32/WinError.h"
#include "platform/win32/DrivePaths.h"

// Access rights.
#define GENERIC_READ 0x80000000UL
#define GENERIC_WRITE 0x40000000UL
#define GENERIC_EXECUTE 0x20000000UL
#define GENERIC_ALL 0x10000000UL
#define FILE_READ_DATA 0x0001
#define FILE_WRITE_DATA 0x0002
#define FILE_APPEND_DATA 0x0004
#define FILE_READ_ATTRIBUTES 0x0080
#define FILE_WRITE_ATTRIBUTES 0x0100
#define DELETE 0x00010000UL

// Share modes. Conflicts are checked among the handles of this process.
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

// Dispositions.
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

// Attributes and flags.
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define FILE_FLAG_WRITE_THROUGH 0x80000000UL
#define FILE_FLAG_OVERLAPPED 0x40000000
#define FILE_FLAG_NO_BUFFERING 0x20000000
#define FILE_FLAG_RANDOM_ACCESS 0x10000000
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)
#define INVALID_SET_FILE_POINTER ((DWORD)-1)

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

// CreateFile: CREATE_ALWAYS and OPEN_ALWAYS set ERROR_ALREADY_EXISTS on success when the file was
// there (ERROR_SUCCESS otherwise). Folders open only with FILE_FLAG_BACKUP_SEMANTICS.
HANDLE CreateFile(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                  LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                  HANDLE hTemplateFile);
// At the end of the file ReadFile succeeds with 0 bytes read. With lpOverlapped the transfer is
// done at its Offset/OffsetHigh, synchronously.
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped);
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped);
// This layer's own gathered write (the platform's WriteFileGather takes whole pages of unbuffered
// files only): the ranges' bytes one after the other in one transfer, as WriteFile writes one range.
// The count written is set also when the write fails part of the way.
struct FILE_BYTE_RANGE {
    LPCVOID Buffer;
    DWORD Length;
};
BOOL WriteFileRanges(HANDLE hFile, const FILE_BYTE_RANGE* lpRanges, DWORD nRangeCount, LPDWORD lpNumberOfBytesWritten,
                     LPOVERLAPPED lpOverlapped);
DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod);
BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                      DWORD dwMoveMethod);
DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
BOOL GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize);
BOOL FlushFileBuffers(HANDLE hFile);
// This layer's own write-behind for long sequential writes, as large copies do, on a byte range
// (length 0: to the end of the file); flags combined: START starts writing the range out to the
// disk, WAIT waits until it is there, DROP then drops its written pages from the page cache. A
// writer that starts each stretch it wrote and drops one written before keeps its dirty pages few
// and the cache free for others, however much it writes. Fails on files without such ranges (pipes).
#define FILE_WRITE_BEHIND_START 1
#define FILE_WRITE_BEHIND_WAIT 2
#define FILE_WRITE_BEHIND_DROP 4
BOOL WriteBehindFile(HANDLE hFile, ULONGLONG offset, ULONGLONG length, DWORD what);
// Whether the system's written pages not yet on the disk have reached the amount at which its own
// write-back starts (vm.dirty_background_bytes, or vm.dirty_background_ratio of the memory the
// cache may take). Until then a writer's pages wait for the system's write-back, as a plain copy's
// do, and a write-behind would only add work; from then on it keeps them few. TRUE when unknown.
BOOL IsSystemWriteBackDue();
// This layer's read-only view of a whole regular file, as long as the file is at the call
// (*lpLength). On Windows a mapped file cannot be cut; here another program may cut it while it is
// mapped: the bytes cut off then read as zero from the first read that finds them gone, instead of
// ending the process, and IsFileViewCut tells it. The view's bytes are read in order as a stream
// reads them. Null with the last error set when the file cannot be mapped (empty, not a regular
// file, too many views).
LPCVOID MapFileView(HANDLE hFile, ULONGLONG* lpLength);
// TRUE once a read of the view found bytes of it cut off the file.
BOOL IsFileViewCut(LPCVOID view);
BOOL UnmapFileView(LPCVOID view);
#define FILE_TYPE_UNKNOWN 0x0000
#define FILE_TYPE_DISK 0x0001
#define FILE_TYPE_CHAR 0x0002
#define FILE_TYPE_PIPE 0x0003
// FILE_TYPE_DISK for files and folders, FILE_TYPE_CHAR for character and block devices,
// FILE_TYPE_PIPE for pipes and sockets; FILE_TYPE_UNKNOWN with the last error on failure.
DWORD GetFileType(HANDLE hFile);
// Cuts or extends the file at the current position.
BOOL SetEndOfFile(HANDLE hFile);
// Closes a handle of any kind (file, search handles excepted: FindClose).
BOOL CloseHandle(HANDLE hObject);

struct BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD dwVolumeSerialNumber;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD nNumberOfLinks;
    DWORD nFileIndexHigh;
    DWORD nFileIndexLow;
};
typedef BY_HANDLE_FILE_INFORMATION* LPBY_HANDLE_FILE_INFORMATION;
BOOL GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation);
// Creation time is not kept by Linux file systems: the status-change time stands in for it.
BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime, LPFILETIME lpLastWriteTime);

// Directory search with '*' and '?' in the last component, case-insensitive, with the platform's
// dot rules ("*.*" matches every name, "*." names without extension). "." and ".." are listed
// for folders other than a drive's root, first, as the platform lists them; the rest follow by
// name, ignoring letter case.
HANDLE FindFirstFile(LPCSTR lpFileName, LPWIN32_FIND_DATA lpFindFileData);
BOOL FindNextFile(HANDLE hFindFile, LPWIN32_FIND_DATA lpFindFileData);
BOOL FindClose(HANDLE hFindFile);

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard, GetFileExMaxInfoLevel };
struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
};
typedef WIN32_FILE_ATTRIBUTE_DATA* LPWIN32_FILE_ATTRIBUTE_DATA;
// Attributes from the Linux status: DIRECTORY, READONLY (owner cannot write), HIDDEN (name starts
// with '.'), NORMAL when none applies.
DWORD GetFileAttributes(LPCSTR lpFileName);
BOOL GetFileAttributesEx(LPCSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation);

BOOL CreateDirectory(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
BOOL RemoveDirectory(LPCSTR lpPathName);
BOOL DeleteFile(LPCSTR lpFileName);
// DeleteFile for a large file (an earlier output replaced): the name goes at once, as DeleteFile's
// does, but the file's blocks are freed in the background, where neither the caller nor the
// program's end waits for them (freeing a gigabyte can take a second). Small files, links and
// files with other names go at once.
BOOL DeleteFileDetached(LPCSTR lpFileName);
// Drops a large file's pages from the page cache in the background; the file stays as it is. Before
// an output replaces a large file, the memory its pages held is free again for the new file's.
BOOL DropFileCacheDetached(LPCSTR lpFileName);

#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004
#define MOVEFILE_WRITE_THROUGH 0x00000008
// MoveFile never replaces (ERROR_ALREADY_EXISTS) and copies files across file systems;
// MoveFileEx copies only with MOVEFILE_COPY_ALLOWED (ERROR_NOT_SAME_DEVICE otherwise).
// MOVEFILE_DELAY_UNTIL_REBOOT is not supported (ERROR_NOT_SUPPORTED).
BOOL MoveFile(LPCSTR lpExistingFileName, LPCSTR lpNewFileName);
BOOL MoveFileEx(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);
// Copies contents, permissions and the last-write time. With bFailIfExists an existing target
// fails with ERROR_FILE_EXISTS. The copy goes to a temporary name first, so a failed copy leaves
// an existing target as it was.
BOOL CopyFile(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists);

// Any folder on the volume may be given; NULL means the current folder.
BOOL GetDiskFreeSpaceEx(LPCSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                        PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes);

#define FILE_CASE_SENSITIVE_SEARCH 0x00000001
#define FILE_CASE_PRESERVED_NAMES 0x00000002
#define FILE_UNICODE_ON_DISK 0x00000004
#define FILE_READ_ONLY_VOLUME 0x00080000
// lpRootPathName is a drive root with its trailing backslash ("C:\"), NULL for the current drive.
// Volume name: the file system's label where Linux keeps one (/dev/disk/by-label), else empty.
// File system names: "NTFS", "FAT", "UDF", "CDFS" for those kinds, otherwise the Linux kind in
// upper case ("EXT4", "TMPFS", ...).
BOOL GetVolumeInformation(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                          LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength, LPDWORD lpFileSystemFlags,
                          LPSTR lpFileSystemNameBuffer, DWORD nFileSystemNameSize);

// The folder for temporary files (TMPDIR, else /tmp) in Windows form with a trailing backslash.
// Returns the length without the zero, or the size needed with it when the buffer is too small.
DWORD GetTempPath(DWORD nBufferLength, LPSTR lpBuffer);
// "<path>\<up to 3 prefix characters><hex number>.TMP". With uUnique 0 a free number is found and
// the empty file is created; otherwise the name is only made. lpTempFileName holds MAX_PATH.
UINT GetTempFileName(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName);

// The file of a module in Windows form: NULL is the program itself (/proc/self/exe), otherwise
// a handle from LoadLibrary. Too small a buffer gets the truncated, zero-terminated text, the
// return value nSize and ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileName(HMODULE hModule, LPSTR lpFilename, DWORD nSize);

// The current folder in Windows form (same return rule as GetTempPath).
DWORD GetCurrentDirectory(DWORD nBufferLength, LPSTR lpBuffer);
BOOL SetCurrentDirectory(LPCSTR lpPathName);
