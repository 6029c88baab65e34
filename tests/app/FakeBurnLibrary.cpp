// A burning library with three drives: one that writes CDs, one that writes nothing, one that
// writes DVDs; it remembers the driver switch it was given.
#include "maker/libraries/Disquill.h"

namespace {

DisquillDevice g_devices[] = {
    {"Writer A", 1, 0, 0, 0, 0, 0}, {"Reader B", 0, 0, 0, 0, 0, 0}, {"Writer C", 0, 0, 1, 0, 1, 0}};
DisquillDevice* g_list[] = {&g_devices[0], &g_devices[1], &g_devices[2]};
DisquillInformation g_information{g_list, 3};
int32_t g_useInternal = -1;

} // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT void GetInformations(DisquillInformation** information) {
    *information = &g_information;
}
EXPORT void SetUseInternal(int32_t flag) {
    g_useInternal = flag;
}
EXPORT int32_t FakeUseInternal() {
    return g_useInternal;
}
