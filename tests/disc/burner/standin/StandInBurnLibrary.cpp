// A burning library with three drives (a CD writer, a reader, a DVD writer) that burns nothing: it
// records the record Show got and the log switch, and answers Show with a set result.
#include "maker/libraries/Disquill.h"

#include <string>

namespace {

DisquillDevice g_devices[] = {
    {"Writer A", 1, 0, 0, 0, 0, 0}, {"Reader B", 0, 0, 0, 0, 0, 0}, {"Writer C", 0, 0, 1, 0, 1, 0}};
DisquillDevice* g_list[] = {&g_devices[0], &g_devices[1], &g_devices[2]};
DisquillInformation g_information{g_list, 3};
DisquillOptions g_options;
std::string g_shown, g_logFile;
int32_t g_result = 0;

} // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT void InitOptions(DisquillOptions** options) {
    g_options = DisquillOptions{};
    *options = &g_options;
}
EXPORT void GetInformations(DisquillInformation** information) {
    *information = &g_information;
}
EXPORT void SetUseInternal(int32_t) {}
EXPORT void SetLog(int32_t enable, const char* path) {
    g_logFile = enable && path ? path : "";
}
EXPORT int32_t Show(DisquillOptions* options) {
    g_shown = std::to_string(options->mode) + "|" + (options->file ? options->file : "(none)") + "|" +
              (options->device ? options->device : "(none)");
    return g_result;
}
// The test's view.
EXPORT const char* StandInShown() {
    return g_shown.c_str();
}
EXPORT const char* StandInLogFile() {
    return g_logFile.c_str();
}
EXPORT void StandInSetResult(int32_t result) {
    g_result = result;
}
