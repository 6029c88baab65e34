// A burning library with three drives: one that writes CDs, one that writes nothing, one that
// writes DVDs; it remembers the driver switch it was given.
#include <cstdint>

namespace {

struct Device {
    const char* name;
    int32_t caps[6];
};
Device g_devices[] = {{"Writer A", {1, 0, 0, 0, 0, 0}}, {"Reader B", {0, 0, 0, 0, 0, 0}}, {"Writer C", {0, 0, 1, 0, 1, 0}}};
Device* g_list[] = {&g_devices[0], &g_devices[1], &g_devices[2]};
struct Information {
    Device** devices;
    int32_t count;
} g_information{g_list, 3};
int32_t g_useInternal = -1;

} // namespace

extern "C" {
__attribute__((visibility("default"))) void GetInformations(Information** information) { *information = &g_information; }
__attribute__((visibility("default"))) void SetUseInternal(int32_t flag) { g_useInternal = flag; }
__attribute__((visibility("default"))) int32_t FakeUseInternal() { return g_useInternal; }
}
