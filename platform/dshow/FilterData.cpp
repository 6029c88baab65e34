/*
 * Turns filter registrations into binary records and back, and keeps them in the registry. Writing
 * goes from EnsureRegistration, which looks at an existing entry first, to WriteRegistration,
 * which encodes the pins and sets three values. Reading goes from ReadCategory through
 * ReadInstance to DecodeFilterData, which checks bounds as it goes. One deferred write may be
 * parked under a lock; ReadCategory runs it before it opens the category, so its entries are there
 * to be listed.
 */
#include "platform/dshow/FilterData.h"

#include "platform/com/ComApi.h"
#include "platform/win32/ByteOrder.h"
#include "platform/win32/Registry.h"

#include <cstring>
#include <mutex>
#include <utility>

namespace tlx::dshow {
namespace {

using tlx::bytes::Le16;
using tlx::bytes::Le32;
using tlx::bytes::PutLe32;

// Appends the GUID to the pool at the end; its offset.
DWORD PutGuid(std::vector<BYTE>& out, const GUID& g) {
    size_t at = out.size();
    out.resize(at + 16);
    // The first three fields are numbers and are stored low byte first whatever the host's order;
    // Data4 is a plain byte array and is copied as it stands.
    PutLe32(out.data() + at, g.Data1);
    out[at + 4] = BYTE(g.Data2);
    out[at + 5] = BYTE(g.Data2 >> 8);
    out[at + 6] = BYTE(g.Data3);
    out[at + 7] = BYTE(g.Data3 >> 8);
    std::memcpy(&out[at + 8], g.Data4, 8);
    return DWORD(at);
}

GUID GetGuid(const BYTE* p) {
    GUID g;
    g.Data1 = Le32(p);
    g.Data2 = Le16(p + 4);
    g.Data3 = Le16(p + 6);
    std::memcpy(g.Data4, p + 8, 8);
    return g;
}

// Sizes in bytes of the record header, of one pin entry and of one media type entry. Encoder and
// decoder both step by them, so a change alters the stored format.
constexpr size_t kHeader = 16, kPin = 24, kType = 16;

} // namespace

std::vector<BYTE> EncodeFilterData(DWORD merit, const std::vector<RegisteredPin>& pins) {
    // The size of all entries must be known first, because the GUID pool starts right behind them.
    // One pin with two types takes 16 + 24 + 2 * 16 = 72 bytes, so the first GUID has offset 72;
    // if both types share a major type, three GUIDs follow and the record is 120 bytes long.
    size_t fixed = kHeader;
    for (const RegisteredPin& p : pins)
        fixed += kPin + kType * p.types.size();
    // The vector starts zeroed, so words that are not set below are stored as 0.
    std::vector<BYTE> out(fixed);
    PutLe32(out.data() + 0, 2);
    PutLe32(out.data() + 4, merit);
    PutLe32(out.data() + 8, DWORD(pins.size()));
    size_t at = kHeader;
    // Each GUID once in the pool: a decoder names hundreds of subtypes of one major type.
    std::vector<std::pair<GUID, DWORD>> pooled;
    auto offsetOf = [&](const GUID& g) {
        for (const auto& [guid, offset] : pooled)
            if (guid == g)
                return offset;
        pooled.emplace_back(g, PutGuid(out, g));
        return pooled.back().second;
    };
    for (size_t i = 0; i < pins.size(); ++i) {
        const RegisteredPin& p = pins[i];
        // The tag begins with the last decimal digit of the index: pin 0 is "0pi3" and pin 12 is
        // "2pi3". The decoder ignores that digit and compares the other three characters.
        out[at] = BYTE('0' + i % 10);
        std::memcpy(&out[at + 1], "pi3", 3);
        PutLe32(out.data() + at + 4, p.flags);
        PutLe32(out.data() + at + 8, 1);
        PutLe32(out.data() + at + 12, DWORD(p.types.size()));
        at += kPin;
        for (size_t j = 0; j < p.types.size(); ++j) {
            out[at] = BYTE('0' + j % 10);
            std::memcpy(&out[at + 1], "ty3", 3);
            PutLe32(out.data() + at + 8, offsetOf(p.types[j].first));
            PutLe32(out.data() + at + 12, offsetOf(p.types[j].second));
            at += kType;
        }
    }
    return out;
}

// The outputs are filled along the way, so after a false result the merit and some pins may
// already have been replaced and must not be used.
bool DecodeFilterData(const BYTE* data, size_t size, DWORD* merit, std::vector<RegisteredPin>* pins) {
    if (!data || size < kHeader || Le32(data) != 2)
        return false;
    *merit = Le32(data + 4);
    DWORD count = Le32(data + 8);
    pins->clear();
    size_t at = kHeader;
    auto guidAt = [&](DWORD offset, GUID* g) {
        // No GUID can lie at offset 0, where the header is. The offset is widened before the
        // addition: in 32 bits, 0xFFFFFFF8 + 16 would wrap to 8 and pass.
        if (offset == 0 || size_t(offset) + 16 > size)
            return false;
        *g = GetGuid(data + offset);
        return true;
    };
    for (DWORD i = 0; i < count; ++i) {
        // The length is tested before the tag is read. It also bounds an absurd pin count, since
        // every pin has to find 24 bytes of its own.
        if (at + kPin > size || std::memcmp(data + at + 1, "pi3", 3) != 0)
            return false;
        RegisteredPin pin;
        pin.flags = Le32(data + at + 4);
        DWORD types = Le32(data + at + 12);
        at += kPin;
        // Dividing avoids a product that could overflow. In a record of 120 bytes with the first
        // pin's types starting at 40, at most 80 / 16 = 5 types are accepted, which keeps the tag
        // and offset reads below inside the record.
        if (types > (size - at) / kType)
            return false;
        for (DWORD j = 0; j < types; ++j, at += kType) {
            GUID major, minor;
            if (std::memcmp(data + at + 1, "ty3", 3) != 0 || !guidAt(Le32(data + at + 8), &major) ||
                !guidAt(Le32(data + at + 12), &minor))
                return false;
            pin.types.emplace_back(major, minor);
        }
        pins->push_back(std::move(pin));
    }
    return true;
}

std::string CategoryInstancePath(REFCLSID category) {
    return "CLSID\\" + tlx::com::GuidToString(category) + "\\Instance";
}

namespace {
// One filter's entry below a category's instance key; false when its class or data is unreadable.
bool ReadInstance(HKEY root, const std::string& name, RegisteredFilter& f) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    f.instance = name;
    char text[512];
    DWORD type = 0, cb = sizeof text;
    // The name is optional: without it the entry still counts and friendlyName stays empty. The
    // strnlen stops at the stored length, as a registry string need not carry a terminator.
    if (RegQueryValueEx(key, "FriendlyName", nullptr, &type, reinterpret_cast<BYTE*>(text), &cb) == ERROR_SUCCESS &&
        type == REG_SZ)
        f.friendlyName.assign(text, strnlen(text, cb));
    // The previous query overwrote cb with the length of its value, so the buffer's full size has
    // to be set again.
    cb = sizeof text;
    bool haveClsid =
        RegQueryValueEx(key, "CLSID", nullptr, &type, reinterpret_cast<BYTE*>(text), &cb) == ERROR_SUCCESS &&
        type == REG_SZ && tlx::com::GuidFromString(std::string(text, strnlen(text, cb)), &f.clsid);
    // A decoder names every codec it takes: the record is as long as its size says.
    std::vector<BYTE> data;
    // The first query passes no buffer and only learns the size; the second fetches the bytes.
    cb = 0;
    bool haveData =
        RegQueryValueEx(key, "FilterData", nullptr, &type, nullptr, &cb) == ERROR_SUCCESS && type == REG_BINARY;
    if (haveData) {
        data.resize(cb);
        haveData = RegQueryValueEx(key, "FilterData", nullptr, &type, data.data(), &cb) == ERROR_SUCCESS &&
                   type == REG_BINARY && DecodeFilterData(data.data(), cb, &f.merit, &f.pins);
    }
    RegCloseKey(key);
    return haveClsid && haveData;
}
} // namespace

namespace {
// Held while deferred writes run, so that a reader in another thread sees them whole; recursive
// because the writes themselves pass through WriteRegistration.
std::recursive_mutex g_pendingLock;
// A single slot: a second DeferRegistrations before the first has run replaces it.
HRESULT (*g_pending)() = nullptr;
} // namespace

void DeferRegistrations(HRESULT (*write)()) {
    std::lock_guard lock(g_pendingLock);
    g_pending = write;
}

HRESULT CompletePendingRegistrations() {
    std::lock_guard lock(g_pendingLock);
    // The slot is emptied before the call, so a nested request from inside `write` finds nothing
    // and returns S_OK instead of recursing. A failed write is therefore not tried again.
    HRESULT (*write)() = std::exchange(g_pending, nullptr);
    if (!write)
        return S_OK;
    tlx::win32::RegistryBatch oneSave;
    return write();
}

std::vector<RegisteredFilter> ReadCategory(REFCLSID category) {
    CompletePendingRegistrations();
    std::vector<RegisteredFilter> out;
    HKEY root = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, CategoryInstancePath(category).c_str(), 0, KEY_READ, &root) != ERROR_SUCCESS)
        return out;
    char name[256];
    for (DWORD i = 0;; ++i) {
        // RegEnumKeyEx replaces the length with that of the name found, so it is reset for each
        // key.
        DWORD len = sizeof name;
        if (RegEnumKeyEx(root, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        RegisteredFilter f;
        if (ReadInstance(root, name, f))
            out.push_back(std::move(f));
    }
    RegCloseKey(root);
    return out;
}

HRESULT WriteRegistration(REFCLSID category, const RegisteredFilter& f) {
    std::string path = CategoryInstancePath(category) + "\\" + f.instance;
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return E_FAIL;
    std::string clsid = tlx::com::GuidToString(f.clsid);
    std::vector<BYTE> data = EncodeFilterData(f.merit, f.pins);
    LONG r = RegSetValueEx(key, "FriendlyName", 0, REG_SZ, reinterpret_cast<const BYTE*>(f.friendlyName.c_str()),
                           DWORD(f.friendlyName.size() + 1));
    // Each value is written only if the one before succeeded. A failure leaves the earlier values
    // in place, and the key is closed either way.
    if (r == ERROR_SUCCESS)
        r = RegSetValueEx(key, "CLSID", 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid.c_str()),
                          DWORD(clsid.size() + 1));
    if (r == ERROR_SUCCESS)
        r = RegSetValueEx(key, "FilterData", 0, REG_BINARY, data.data(), DWORD(data.size()));
    RegCloseKey(key);
    return r == ERROR_SUCCESS ? S_OK : E_FAIL;
}

HRESULT EnsureRegistration(REFCLSID category, const RegisteredFilter& filter) {
    RegisteredFilter f = filter;
    HKEY root = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, CategoryInstancePath(category).c_str(), 0, KEY_READ, &root) == ERROR_SUCCESS) {
        RegisteredFilter existing;
        const bool found = ReadInstance(root, f.instance, existing);
        RegCloseKey(root);
        if (found) {
            // Every start ensures every record: one that reads as it would be written stays as it is.
            if (existing.friendlyName == f.friendlyName && existing.clsid == f.clsid && existing.pins == f.pins)
                return S_OK;
            // Merit is left out of the comparison above and carried over here, so a changed name,
            // class or pin list is rewritten without losing it. An entry that could not be read
            // gets the merit passed in.
            f.merit = existing.merit;
        }
    }
    return WriteRegistration(category, f);
}

} // namespace tlx::dshow
