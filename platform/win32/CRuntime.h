// The C runtime's low-level file calls, as the system's stream code uses them: descriptors opened by
// Windows-form path (translated like every other file call of this layer), 64-bit positions, and a
// stdio open by path.  Results follow the runtime's documentation: -1 (or null) with errno on failure.
#pragma once

#include <cstdint>
#include <cstdio>

#define _O_RDONLY 0x0000
#define _O_WRONLY 0x0001
#define _O_RDWR 0x0002
#define _O_APPEND 0x0008
#define _O_CREAT 0x0100
#define _O_TRUNC 0x0200
#define _O_EXCL 0x0400
#define _O_TEXT 0x4000
#define _O_BINARY 0x8000

#define _S_IREAD 0x0100
#define _S_IWRITE 0x0080

#define _SH_DENYRW 0x10
#define _SH_DENYWR 0x20
#define _SH_DENYRD 0x30
#define _SH_DENYNO 0x40

// Opens a file by path; pmode (_S_IREAD | _S_IWRITE) applies only with _O_CREAT.  Text mode is not
// translated: every caller of this layer opens binary.
int _open(const char* path, int oflag, int pmode = _S_IREAD | _S_IWRITE);
int _close(int fd);
// Reads or writes at most count bytes; interrupted calls are resumed.  Returns the count moved or -1.
int _read(int fd, void* buffer, unsigned int count);
int _write(int fd, const void* buffer, unsigned int count);
int64_t _lseeki64(int fd, int64_t offset, int origin);
int64_t _telli64(int fd);
int64_t _filelengthi64(int fd);

// stdio open by path with a share flag (the flag is accepted; sharing is not enforced here).
FILE* _fsopen(const char* path, const char* mode, int shflag);
int _fseeki64(FILE* file, int64_t offset, int origin);
int64_t _ftelli64(FILE* file);
