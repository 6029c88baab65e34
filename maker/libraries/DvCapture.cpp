/*
 * Runs dvgrab as a child process that writes into a private folder, and gives the result its
 * requested name at the end. After Start the caller polls Running, may call Stop, and must call
 * Finish to get the file. For a capture from standard input, a second thread copies the stream
 * into dvgrab's pipe; it shares only atomic members with the caller's thread, and Finish joins it.
 */
#include "maker/libraries/DvCapture.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <unistd.h>

namespace maker {

namespace fs = std::filesystem;

const char* const DvCapture::kProgram = "dvgrab";

bool HasDvDevice() {
    if (fs::exists("/dev/raw1394"))
        return true;
    std::error_code ec;
    // Matches names that begin with "fw", such as fw0; if /dev cannot be listed, the loop has no
    // entries.
    for (const auto& entry : fs::directory_iterator("/dev", ec))
        if (entry.path().filename().string().rfind("fw", 0) == 0)
            return true;
    return false;
}

DvCapture::~DvCapture() {
    if (m_capturing) {
        // Finish waits for the child without signalling it, so Stop comes first. Finish also joins
        // the pump, as destroying a joinable thread would end the program.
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
    // The folder sits beside the target because Finish uses a hard link, which cannot cross file
    // systems. mkdtemp replaces the X's in place.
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
    options.input = tlx::win32::ChildStream::Null;
    options.searchPath = true;
    // From standard input the stream goes through a pipe of ours, so that the capture knows when
    // dvgrab has been given all of it.
    int ends[2] = {-1, -1};
    if (fromStdin) {
        // Close-on-exec keeps the write end out of dvgrab; holding a copy itself, it would never
        // see the end of its input.
        if (pipe2(ends, O_CLOEXEC) != 0) {
            m_error = "cannot make a pipe for the capture";
            fs::remove_all(m_folder, ec);
            return false;
        }
        options.input = tlx::win32::ChildStream::Descriptor;
        options.inputFd = ends[0];
    }
    const bool started = m_child.Start(argv, options);
    // With our copy of the read end closed, writes to the pipe fail once dvgrab has gone, which
    // ends the pump.
    if (fromStdin)
        close(ends[0]);
    if (!started) {
        if (fromStdin)
            close(ends[1]);
        m_error = std::string("cannot start ") + kProgram;
        fs::remove_all(m_folder, ec);
        return false;
    }
    // The thread now owns the write end and closes it.
    if (fromStdin)
        m_pump = std::thread([this, end = ends[1]] { Pump(end); });
    m_capturing = true;
    return true;
}

void DvCapture::Pump(int pipeEnd) {
    char buffer[1 << 16];
    pollfd input{STDIN_FILENO, POLLIN, 0};
    while (!m_pumpStop) {
        // The 200 ms limit lets the loop notice m_pumpStop even when no input comes.
        const int ready = poll(&input, 1, 200);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bool written = true;
        // A pipe may take only part of the block, so the rest is offered again.
        for (ssize_t done = 0; done < got && written;) {
            const ssize_t n = write(pipeEnd, buffer + done, static_cast<size_t>(got - done));
            if (n < 0 && errno == EINTR)
                continue;
            written = n > 0;
            done += written ? n : 0;
        }
        if (!written)
            break; // dvgrab has ended
        m_fed += static_cast<uintmax_t>(got);
    }
    close(pipeEnd);
    // Set last, so that m_fed is final by the time Running relies on it.
    m_inputEnded = true;
}

uintmax_t DvCapture::CapturedBytes() const {
    std::error_code ec;
    uintmax_t largest = 0;
    for (const auto& entry : fs::directory_iterator(m_folder, ec))
        if (const uintmax_t size = entry.file_size(ec); !ec)
            largest = std::max(largest, size);
    return largest;
}

void DvCapture::Stop() {
    m_child.Signal(SIGINT);
}

bool DvCapture::Running() {
    if (!m_child.Running())
        return false;
    // A file that holds every byte given has every frame: dvgrab is then told to close it.
    if (m_inputEnded && !m_folder.empty() && CapturedBytes() >= m_fed) {
        const auto now = std::chrono::steady_clock::now();
        if (!m_heldAllSince)
            m_heldAllSince = now;
        else if (now - *m_heldAllSince > std::chrono::seconds(1))
            Stop();
    }
    return true;
}

int DvCapture::Finish() {
    // The child is waited for before the pump is joined: a pump blocked on a full pipe gets free
    // only when dvgrab reads on or ends.
    m_child.Wait();
    m_pumpStop = true;
    if (m_pump.joinable())
        m_pump.join();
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
    // After a successful link the data lives on under the target's name; after a failed one the
    // capture goes with the folder. The cleared name makes a second Finish return 1.
    fs::remove_all(m_folder, ec);
    m_folder.clear();
    return result;
}

} // namespace maker
