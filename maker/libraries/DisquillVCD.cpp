/*
 * Offers a VcdImageBuilder through C functions, with its address as an opaque handle. The caller
 * gets the handle from InitVideoCD, sets the type, size and files on it, runs Create and ends with
 * ReleaseVideoCD. With a null handle the setters do nothing and Create returns -1.
 */
#include "maker/libraries/DisquillVCD.h"

#include "maker/libraries/VcdImageBuilder.h"
#include "platform/win32/NativePaths.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
maker::VcdImageBuilder* Builder(void* handle) {
    // The cast is unchecked: the handle must come from InitVideoCD and not be released yet.
    return static_cast<maker::VcdImageBuilder*>(handle);
}
} // namespace

EXPORT void* InitVideoCD() {
    return new maker::VcdImageBuilder();
}
EXPORT void SetCDSize(void* handle, int32_t size) {
    if (handle)
        Builder(handle)->SetCDSize(size);
}
EXPORT void SetMenufile(void* handle, const char* file) {
    if (handle)
        Builder(handle)->SetMenuFile(LinuxPathOf(file));
}
EXPORT void AddTracks(void* handle, const char* file) {
    // Each call adds one track; a null or empty name adds none.
    if (handle && file && *file)
        Builder(handle)->AddTrack(LinuxPathOf(file));
}
EXPORT void SetType(void* handle, int32_t type) {
    if (handle)
        Builder(handle)->SetType(type);
}
EXPORT void SetCuefile(void* handle, const char* file) {
    if (handle)
        Builder(handle)->SetCueFile(LinuxPathOf(file));
}
EXPORT void SetBinfile(void* handle, const char* file) {
    if (handle)
        Builder(handle)->SetBinFile(LinuxPathOf(file));
}
EXPORT void SetLog(void* handle, DisquillVcdLog log) {
    if (handle)
        Builder(handle)->SetLog(log);
}
EXPORT int32_t Create(void* handle, DisquillVcdProgress progress) {
    return handle ? Builder(handle)->Create(progress) : -1;
}
EXPORT void ReleaseVideoCD(void* handle) {
    delete Builder(handle);
}
