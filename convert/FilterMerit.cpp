/*
 * Changes a merit by reading a filter's whole FilterData value, replacing four bytes and writing
 * it all back. The class id becomes text, the text a registry path, and both setters end in
 * WriteFilterMerit. StepMerit only computes a value and touches no registry.
 */
#include "convert/FilterMerit.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/FilterData.h"
#include "platform/win32/ByteOrder.h"
#include "platform/win32/Registry.h"

#include <string>
#include <vector>

namespace {

constexpr uint32_t kMeritStep = 0x01000000;
constexpr DWORD kFilterDataMax = 1 << 20; // far beyond any real filter's
constexpr size_t kMeritOffset = 4;

} // namespace

uint32_t StepMerit(uint32_t merit, bool up) {
    // The limit is tested before the arithmetic because unsigned values wrap: 0xFF800000 up gives
    // 0xFFFFFFFF, and 0x00800000 down gives 1.
    if (up)
        return merit > 0xFFFFFFFFu - kMeritStep ? 0xFFFFFFFFu : merit + kMeritStep;
    return merit <= kMeritStep ? 1u : merit - kMeritStep;
}

int WriteFilterMerit(HKEY rootKey, const char* subKey, uint32_t merit) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(rootKey, subKey, 0, KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY, &key) != ERROR_SUCCESS)
        return -1;
    // A decoder of many media types has a long value: its size is asked first.
    DWORD type = 0, size = 0;
    int result = -1;
    std::vector<BYTE> data;
    if (RegQueryValueEx(key, "FilterData", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_BINARY &&
        size >= 16 && size <= kFilterDataMax) {
        data.resize(size);
        // The value may change between the two queries, so type and size are tested again; size
        // now holds the bytes really read, and only those are written back.
        if (RegQueryValueEx(key, "FilterData", nullptr, &type, data.data(), &size) == ERROR_SUCCESS &&
            type == REG_BINARY && size >= 16 && size <= data.size() && tlx::bytes::Le32(data.data()) == 2) {
            tlx::bytes::PutLe32(data.data() + kMeritOffset, merit);
            if (RegSetValueEx(key, "FilterData", 0, REG_BINARY, data.data(), size) == ERROR_SUCCESS)
                result = 0;
        }
    }
    RegCloseKey(key);
    return result;
}

int SetFilterMeritByClsidString(const char* clsidText, uint32_t merit) {
    if (!clsidText)
        return -1;
    // This must come before the key is opened, or a registration still pending could be missing.
    tlx::dshow::CompletePendingRegistrations(); // the record to change is written
    // The filter's instance key in the DirectShow filter category.
    const std::string subKey = std::string("CLSID\\{083863F1-70DE-11d0-BD40-00A0C911CE86}\\Instance\\") + clsidText;
    return WriteFilterMerit(HKEY_CLASSES_ROOT, subKey.c_str(), merit);
}

int SetFilterMerit(REFCLSID clsid, uint32_t merit) {
    LPOLESTR text = nullptr;
    if (FAILED(StringFromCLSID(clsid, &text)) || !text)
        return -1;
    const std::string utf8 = tlx::com::FromOle(text);
    // StringFromCLSID allocates the text with the COM task allocator, so it is freed here, once
    // the copy exists.
    CoTaskMemFree(text);
    return SetFilterMeritByClsidString(utf8.c_str(), merit);
}
