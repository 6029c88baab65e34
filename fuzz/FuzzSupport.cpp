#include "FuzzSupport.h"

#include "platform/win32/DrivePaths.h"

#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace fuzz {

namespace {

struct Scratch {
    std::string path;
    Scratch() {
        // Files made per input cost least in memory: the shared-memory folder unless TMPDIR says otherwise.
        std::error_code ec;
        const std::filesystem::path base = !std::getenv("TMPDIR") && std::filesystem::is_directory("/dev/shm", ec)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "tlx-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a scratch folder");
        path = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

} // namespace

const std::string& scratch() {
    static const Scratch folder;
    return folder.path;
}

std::string writeInput(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = scratch() + "/" + name;
    // Plain descriptors: a stdio stream would allocate (and the sanitizer fill) a buffer per input.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        std::abort();
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            std::abort();
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return path;
}

std::string windowsPath(const std::string& linuxPath) {
    return WindowsPathFromLinux(linuxPath);
}

} // namespace fuzz
