/*
 * Opens the inputs and the output of a mux run, turning null and empty paths away before any open
 * call. The descriptor functions and PackOutput pass the path on as given, while the text input
 * needs a host path from hostPath() for std::ifstream. PackOutput holds INVALID_HANDLE_VALUE
 * whenever it has no open file, and its methods rely on that.
 */
#include "mpeg/MuxFiles.h"

#include "platform/win32/CRuntime.h"
#include "platform/win32/FileApi.h"

#include <string>

namespace mpdx {

namespace {

// The file-system name of a path as the system writes it (Windows form or a Linux path).
bool hostPath(const char* path, std::string& out) {
    return path && *path && LinuxPathFromWindows(path, out);
}

} // namespace

int openInputDescriptor(const char* path) {
    if (!path || !*path)
        return -1;
    // Text mode would translate line ends and could take a 0x1A byte as the end of the file.
    return _open(path, _O_RDONLY | _O_BINARY);
}

int64_t descriptorSize(int descriptor) {
    return descriptor < 0 ? -1 : _filelengthi64(descriptor);
}

std::unique_ptr<std::ifstream> openTextInput(const char* path) {
    auto in = std::make_unique<std::ifstream>();
    std::string host;
    // Without a host path nothing is opened, so failbit is set by hand and the caller has one
    // state to test for either failure.
    if (hostPath(path, host))
        in->open(host);
    else
        in->setstate(std::ios::failbit);
    return in;
}

PackOutput::PackOutput(const char* path) {
    if (path && *path)
        handle = CreateFile(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
}

PackOutput::~PackOutput() {
    close();
}

bool PackOutput::isOpen() const {
    return handle != INVALID_HANDLE_VALUE;
}

bool PackOutput::write(const void* bytes, int n) {
    // A negative n must not reach the cast: -1 would become 4294967295 bytes.
    if (!isOpen() || n < 0)
        return false;
    DWORD written = 0;
    return WriteFile(handle, bytes, static_cast<DWORD>(n), &written, nullptr) && written == static_cast<DWORD>(n);
}

bool PackOutput::close() {
    if (!isOpen())
        return true;
    const BOOL ok = CloseHandle(handle);
    // Reset even when CloseHandle fails, so the destructor does not close the handle a second
    // time.
    handle = INVALID_HANDLE_VALUE;
    return ok != FALSE;
}

} // namespace mpdx
