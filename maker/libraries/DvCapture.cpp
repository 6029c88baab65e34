#include "maker/libraries/DvCapture.h"

#include <csignal>
#include <filesystem>
#include <unistd.h>

namespace maker {

namespace fs = std::filesystem;

const char* const DvCapture::kProgram = "dvgrab";

bool HasDvDevice() {
    if (fs::exists("/dev/raw1394"))
        return true;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/dev", ec))
        if (entry.path().filename().string().rfind("fw", 0) == 0)
            return true;
    return false;
}

DvCapture::~DvCapture() {
    if (m_capturing) {
        Stop();
        Finish();
    }
}

bool DvCapture::Start(const std::string& target, bool fromStdin) {
    m_target = target;
    std::error_code ec;
    if (target.empty() || fs::exists(target, ec)) {
        m_error = "the capture file exists already: " + target;
        return false;
    }
    if (!fromStdin && !HasDvDevice()) {
        m_error = "no DV device found";
        return false;
    }
    fs::path dir = fs::path(target).parent_path();
    std::string pattern = ((dir.empty() ? fs::path(".") : dir) / ".dvcapture-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        m_error = "cannot write into the folder of " + target;
        return false;
    }
    m_folder = pattern;
    std::vector<std::string> argv = {kProgram};
    if (fromStdin)
        argv.push_back("-stdin");
    // Type-2 DV AVI in one file (no size limit, no splitting). The base name carries its extension:
    // dvgrab would take one from a dot anywhere in the folder names otherwise.
    argv.insert(argv.end(), {"-format", "dv2", "-size", "0", (fs::path(m_folder) / "capture.avi").string()});
    tlx::win32::ChildOptions options;
    options.input = fromStdin ? tlx::win32::ChildStream::Inherit : tlx::win32::ChildStream::Null;
    options.searchPath = true;
    if (!m_child.Start(argv, options)) {
        m_error = std::string("cannot start ") + kProgram;
        fs::remove_all(m_folder, ec);
        return false;
    }
    m_capturing = true;
    return true;
}

void DvCapture::Stop() {
    m_child.Signal(SIGINT);
}

bool DvCapture::Running() {
    return m_child.Running();
}

int DvCapture::Finish() {
    m_child.Wait();
    m_capturing = false;
    if (m_folder.empty())
        return 1;
    // The first non-empty file dvgrab made.
    std::error_code ec;
    fs::path capture;
    for (const auto& entry : fs::directory_iterator(m_folder, ec))
        if (entry.is_regular_file() && entry.file_size() > 0 && (capture.empty() || entry.path() < capture))
            capture = entry.path();
    int result = 1;
    if (capture.empty()) {
        m_error = "nothing was captured";
    } else if (link(capture.c_str(), m_target.c_str()) == 0) {
        result = 0; // a hard link never replaces an existing file
    } else {
        m_error = "cannot move the capture to " + m_target;
    }
    fs::remove_all(m_folder, ec);
    m_folder.clear();
    return result;
}

} // namespace maker
