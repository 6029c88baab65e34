// The in-process class table behind CoCreateInstance, and the initialisation count.
#include "platform/com/ComApi.h"

#include <cstring>
#include <map>
#include <mutex>

namespace {
// Compares raw bytes. The order means nothing as a GUID order, but it is consistent, which is all
// the map needs.
struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
};
std::mutex g_lock;
// Built on first use, so classes can be registered during static initialisation. Callers hold
// g_lock.
std::map<GUID, tlx::com::CreateObjectFn, GuidLess>& Table() {
    static std::map<GUID, tlx::com::CreateObjectFn, GuidLess> table;
    return table;
}
std::atomic<long> g_initCount{0};
// Raised and lowered by RefCount's constructor and destructor, so it counts the objects that have
// a RefCount member.
std::atomic<long> g_liveObjects{0};
} // namespace

namespace tlx::com {
long LiveObjects() {
    return g_liveObjects.load();
}
RefCount::RefCount() {
    ++g_liveObjects;
}
RefCount::~RefCount() {
    --g_liveObjects;
}

void RegisterClassObject(REFCLSID clsid, CreateObjectFn create) {
    std::lock_guard<std::mutex> lock(g_lock);
    Table()[clsid] = create;
}

void UnregisterClassObject(REFCLSID clsid) {
    std::lock_guard<std::mutex> lock(g_lock);
    Table().erase(clsid);
}

bool IsClassRegistered(REFCLSID clsid) {
    std::lock_guard<std::mutex> lock(g_lock);
    return Table().count(clsid) != 0;
}
} // namespace tlx::com

HRESULT CoInitialize(LPVOID) {
    // The post-increment hands the old value to one caller at a time, so two threads cannot both
    // see 0 and both get S_OK.
    return g_initCount++ == 0 ? S_OK : S_FALSE;
}

HRESULT CoInitializeEx(LPVOID pv, DWORD) {
    return CoInitialize(pv);
}

void CoUninitialize() {
    if (g_initCount > 0)
        --g_initCount;
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD, REFIID riid, LPVOID* ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (pUnkOuter)
        return CLASS_E_NOAGGREGATION;
    tlx::com::CreateObjectFn create = nullptr;
    {
        // The function pointer is copied out under the lock and called after it, so a constructor
        // may use the class table or create other objects without a deadlock.
        std::lock_guard<std::mutex> lock(g_lock);
        auto it = Table().find(rclsid);
        if (it != Table().end())
            create = it->second;
    }
    if (!create)
        return REGDB_E_CLASSNOTREG;
    IUnknown* object = create();
    if (!object)
        return E_OUTOFMEMORY;
    HRESULT hr = object->QueryInterface(riid, ppv);
    // Gives back the reference that create() returned. On success the one taken by QueryInterface
    // keeps the object alive; on failure the object is let go here.
    object->Release();
    return hr;
}
