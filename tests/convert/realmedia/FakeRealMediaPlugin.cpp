// A RealMedia export plug-in whose options dialog records the install folder it was given and
// reports 42 percent through the progress callback.
#include <cstdint>
#include <string>

namespace {
std::string g_folder;
int32_t g_dialogs = 0;
} // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT int32_t Convert2RealMedia(void*) {
    return 0;
}
EXPORT int32_t CreateDialogWin(int32_t (*progress)(int32_t), const char* installFolder) {
    ++g_dialogs;
    g_folder = installFolder ? installFolder : "";
    return progress ? progress(42) : 0;
}
EXPORT int32_t FakeDialogs() {
    return g_dialogs;
}
EXPORT const char* FakeFolder() {
    return g_folder.c_str();
}
