// The COM library calls the media layer uses: initialisation (it only counts), object creation
// over one in-process class table, the task allocator, and UTF-16 text helpers.
#pragma once

#include "platform/com/Unknown.h"

#include <string>

typedef DWORD CLSCTX;
#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER)
#define COINIT_APARTMENTTHREADED 0x2
#define COINIT_MULTITHREADED 0x0

// S_OK on the first call, S_FALSE on later ones; CoUninitialize undoes one call.
HRESULT CoInitialize(LPVOID pvReserved);
HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
void CoUninitialize();

// REGDB_E_CLASSNOTREG for a class the table does not hold; CLASS_E_NOAGGREGATION with an outer object.
HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv);

LPVOID CoTaskMemAlloc(SIZE_T cb);
LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb);
void CoTaskMemFree(LPVOID pv);

namespace tlx::com {
// Makes a new object of a class with one reference held by the caller, or null.
typedef IUnknown* (*CreateObjectFn)();
// Fills the class table (the layers at start-up; tests add fakes). A class registered again is replaced.
void RegisterClassObject(REFCLSID clsid, CreateObjectFn create);
void UnregisterClassObject(REFCLSID clsid);
bool IsClassRegistered(REFCLSID clsid);

std::u16string ToOle(const std::string& utf8);
std::string FromOle(LPCOLESTR text);
// A copy of the text in task memory (CoTaskMemFree frees it), as calls returning LPOLESTR give.
LPOLESTR TaskMemString(const std::string& utf8);
} // namespace tlx::com
