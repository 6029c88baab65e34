// Base types of the Windows API with their documented widths on a 64-bit build:
// DWORD, LONG, UINT, BOOL and HRESULT are 32-bit; WPARAM/LPARAM/LRESULT are pointer-sized.
// Text is UTF-8 throughout (the "A" forms); WCHAR is a 16-bit unit.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int32_t INT;
// int32_t rather than long, since long has 64 bits on 64-bit Linux and would double the size of
// RECT and POINT.
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef int32_t BOOL;
typedef uint8_t BOOLEAN;
typedef int32_t HRESULT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uint64_t DWORD64;
typedef uint64_t QWORD;
typedef char CHAR;
typedef char TCHAR;
typedef char16_t WCHAR;
typedef WCHAR OLECHAR;
typedef unsigned char UCHAR;
typedef float FLOAT;
typedef void VOID;

typedef uintptr_t UINT_PTR;
typedef intptr_t INT_PTR;
typedef uintptr_t ULONG_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;

typedef void* LPVOID;
typedef const void* LPCVOID;
typedef void* PVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef char* LPTSTR;
typedef const char* LPCTSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef BYTE* LPBYTE;
typedef BYTE* PBYTE;
typedef DWORD* LPDWORD;
typedef DWORD* PDWORD;
typedef LONG* PLONG;
typedef LONG* LPLONG;
typedef BOOL* LPBOOL;
typedef WORD* LPWORD;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Counts bytes including the terminating null, so a buffer of this size holds at most 259 bytes of
// UTF-8, and fewer characters once some need more than one byte.
#define MAX_PATH 260

// Opaque handle types: each is a pointer to its own incomplete record so that
// handles of different kinds do not convert into each other.
typedef void* HANDLE;
typedef HANDLE* PHANDLE;
typedef HANDLE* LPHANDLE;
#define TLX_DECLARE_HANDLE(name)                                                                                       \
    struct name##__;                                                                                                   \
    typedef struct name##__* name
TLX_DECLARE_HANDLE(HINSTANCE);
typedef HINSTANCE HMODULE;
TLX_DECLARE_HANDLE(HKEY);
typedef HKEY* PHKEY;
TLX_DECLARE_HANDLE(HWND);
TLX_DECLARE_HANDLE(HDC);
TLX_DECLARE_HANDLE(HMENU);
TLX_DECLARE_HANDLE(HICON);
typedef HICON HCURSOR;
TLX_DECLARE_HANDLE(HBITMAP);
TLX_DECLARE_HANDLE(HBRUSH);
TLX_DECLARE_HANDLE(HPEN);
TLX_DECLARE_HANDLE(HFONT);
TLX_DECLARE_HANDLE(HRGN);
TLX_DECLARE_HANDLE(HPALETTE);
// Plain void*, so an HFONT or HBRUSH passes to it without a cast; going back to the specific
// handle type needs one.
typedef void* HGDIOBJ;
TLX_DECLARE_HANDLE(HACCEL);
TLX_DECLARE_HANDLE(HRSRC);
TLX_DECLARE_HANDLE(HHOOK);
TLX_DECLARE_HANDLE(HDROP);
TLX_DECLARE_HANDLE(HMONITOR);
typedef void* HGLOBAL;
typedef void* HLOCAL;
typedef int32_t HFILE;

// Going through LONG_PTR sets all 64 bits. The value is not null, so a null check does not catch
// it.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

// The result is unsigned: LOWORD(-5) is 0xFFFB, or 65531. Code that expects signed values, such as
// coordinates, must cast it to short to get -5 back.
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define HIBYTE(w) ((BYTE)((((DWORD_PTR)(w)) >> 8) & 0xff))
#define MAKEWORD(a, b) ((WORD)(((BYTE)(((DWORD_PTR)(a)) & 0xff)) | ((WORD)((BYTE)(((DWORD_PTR)(b)) & 0xff))) << 8))
// The high part becomes a DWORD before the shift, so 0x8000 and above does not overflow a signed
// int. MAKELONG(0x5678, 0x1234) gives 0x12345678.
#define MAKELONG(a, b)                                                                                                 \
    ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff))) << 16))
// The DWORD step stops sign extension: MAKELONG(0, 0x8000) is a negative LONG, yet the 64-bit
// result is 0x80000000 and not 0xFFFFFFFF80000000.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
inline bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}
inline bool operator!=(const GUID& a, const GUID& b) {
    return !(a == b);
}
inline bool IsEqualGUID(const GUID& a, const GUID& b) {
    return a == b;
}

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;

struct POINT {
    LONG x;
    LONG y;
};
typedef POINT* LPPOINT;

struct SIZE {
    LONG cx;
    LONG cy;
};
typedef SIZE* LPSIZE;

// Two DWORDs need only 4-byte alignment, and in WIN32_FIND_DATAA the first FILETIME sits at offset
// 4. For arithmetic, copy the halves into a ULARGE_INTEGER instead of casting the pointer to a
// 64-bit type.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
typedef FILETIME* LPFILETIME;

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
typedef SYSTEMTIME* LPSYSTEMTIME;

// LowPart comes first to match little-endian memory, so QuadPart equals HighPart * 4294967296 +
// LowPart. HighPart carries the sign: -1 is HighPart -1 with LowPart 0xFFFFFFFF.
union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};
typedef LARGE_INTEGER* PLARGE_INTEGER;

union ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
};
typedef ULARGE_INTEGER* PULARGE_INTEGER;

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    // Widen the high half before shifting: ((ULONGLONG)nFileSizeHigh << 32) | nFileSizeLow. A file
    // of 5 GiB has 1 here and 1073741824 in the low half.
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAA WIN32_FIND_DATA;
typedef WIN32_FIND_DATAA* LPWIN32_FIND_DATA;

// HRESULT helpers with their public values.
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#define S_OK ((HRESULT)0)
// Not negative, so SUCCEEDED accepts it; telling it from S_OK takes a direct comparison.
#define S_FALSE ((HRESULT)1)
// Where long has 64 bits this literal is positive; the cast to the 32-bit HRESULT makes it
// negative, which is what FAILED tests.
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define E_POINTER ((HRESULT)0x80004003L)
#define E_ABORT ((HRESULT)0x80004004L)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_UNEXPECTED ((HRESULT)0x8000FFFFL)
#define E_ACCESSDENIED ((HRESULT)0x80070005L)
#define E_HANDLE ((HRESULT)0x80070006L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_INVALIDARG ((HRESULT)0x80070057L)
// Zero stays S_OK and a value that is already a negative HRESULT passes unchanged, so converting
// twice does no harm. Otherwise the low 16 bits are kept: 5 becomes 0x80070005, the same as
// E_ACCESSDENIED. The argument is evaluated more than once, so it must have no side effects.
#define HRESULT_FROM_WIN32(x)                                                                                          \
    ((HRESULT)(x) <= 0 ? ((HRESULT)(x)) : ((HRESULT)(((x)&0x0000FFFF) | (7 << 16) | 0x80000000)))

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* PSECURITY_ATTRIBUTES;

// Offset carried by ReadFile/WriteFile when given; I/O is always synchronous here.
struct OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    // Low half of a 64-bit file position; OffsetHigh holds the upper 32 bits.
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
};
typedef OVERLAPPED* LPOVERLAPPED;

#define WINAPI
#define CALLBACK
#define APIENTRY
// Declared as void(*)() (not the platform's INT_PTR(*)()) so that casting it to the real function
// type, as every caller does, draws no -Wcast-function-type warning.
typedef void(WINAPI* FARPROC)();
