#include "maker/libraries/DvCapture.h"

#include "maker/libraries/ChildProcess.h"

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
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
    if (m_pid > 0) {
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
    m_pid = StartProgram(argv, fromStdin ? 0 : -1, -1);
    if (m_pid <= 0) {
        m_error = std::string("cannot start ") + kProgram;
        fs::remove_all(m_folder, ec);
        return false;
    }
    return true;
}

void DvCapture::Stop() {
    if (m_pid > 0)
        kill(m_pid, SIGINT);
}

bool DvCapture::Running() {
    if (m_pid <= 0)
        return false;
    int status = 0;
    const pid_t r = waitpid(m_pid, &status, WNOHANG);
    if (r == 0)
        return true;
    m_exit = r == m_pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m_pid = -1;
    return false;
}

int DvCapture::Finish() {
    if (m_pid > 0) {
        m_exit = WaitProgram(m_pid);
        m_pid = -1;
    }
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
