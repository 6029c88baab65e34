// Outputs written under a temporary name in their destination's folder and put in the
// destination's place only once complete, so that a failed or stopped job never costs the file
// that was there before and leaves nothing half-written under the final name. Paths in Windows
// form or Linux form; a temporary name comes in the form of its destination.
#pragma once

#include "platform/mfc/CString.h"

// Whether `destination` is a device or a pipe: such a destination is written in place, never
// replaced by a file.
bool IsDeviceOrPipe(LPCSTR destination);

// Whether `destination` can take an output before anything is opened: its folder exists, its name
// fits the file system, and it is not a folder. False with the system error code.
bool CheckOutputName(LPCSTR destination, DWORD& error);

// Creates a new, empty file beside `destination` under a short name of its own (created only if the
// name is free); empty with the system error code when the folder takes none (missing, read-only,
// full...). Given `opened`, the file stays open for reading and writing and its handle goes there
// (the caller closes it): written through it, the file is opened once.
CString CreateTemporaryBeside(LPCSTR destination, DWORD& error, HANDLE* opened = nullptr);

// Removes from the folder the temporary files of runs that are over: those whose process is gone
// (a program killed in the middle of writing them). Those of a running process stay. An earlier
// file a run had moved aside to make room for its output goes back to its name when that is free
// (the run ended before its output took the name), and is removed otherwise. The number removed.
int SweepAbandonedTemporaries(LPCSTR folder);

// A folder a run fills with files over a long time (a DVD file set) carries this mark, a file
// holding the run's process id, until the run is over; a start removes what a killed run left.
constexpr const char* kUnfinishedMark = ".tlx-unfinished";
// Marks the folder as being filled by this process; false when the mark cannot be written.
bool MarkFolderUnfinished(LPCSTR folder);
// Removes the mark: the run that filled the folder is over.
void UnmarkFolder(LPCSTR folder);
// Whether the folder carries the mark of a run whose process is gone.
bool MarkedByEndedRun(LPCSTR folder);

// How a finished file takes the place of an earlier one.
enum class Replacing {
    // The earlier file is first renamed aside (to a name of this process beside it), the new file
    // renamed into the free name, then the earlier one removed. Renaming over an existing file makes
    // ext4 start writing the new file out at once, which costs a large output seconds inside the
    // run; this way its write-back stays in the background. The earlier file's blocks are freed in
    // the background too, which can take a second for a large file. Between the steps the
    // destination's name is briefly free; a failure leaves a whole file under it or under the aside
    // name.
    MovingAside,
    // One rename over the earlier file: the name never goes missing, and the file system writes the
    // new content out before the rename counts. For small files (settings, state).
    Atomically,
};

// Puts the finished `temporary` file in the destination's place, replacing a file there. False
// with the system error code; the temporary file then stays for the caller to remove, and the
// destination holds what it held before.
bool ReplaceWithTemporary(LPCSTR temporary, LPCSTR destination, DWORD& error, Replacing how = Replacing::MovingAside);

// "<what>: <the system's text for error>" (a system error in an HRESULT too); `what` alone for no
// error (0) or one the system has no text for.
CString WithSystemError(LPCSTR what, DWORD error);

// One output in progress: the temporary file beside its destination, removed unless committed. A
// device or pipe is its own "temporary file", written in place and never removed.
class PendingOutput {
public:
    PendingOutput() = default;
    ~PendingOutput() { Abandon(); }
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    // Checks the destination and makes the temporary file (an earlier file's cached pages are
    // dropped meanwhile, in the background); false with the system error code. Given
    // `opened`, the temporary file's open handle goes there for the caller to write through and
    // close before the commit (INVALID_HANDLE_VALUE for a device or pipe, which the caller opens).
    bool Begin(LPCSTR destination, DWORD& error, HANDLE* opened = nullptr);
    const CString& Temporary() const { return m_temporary; }
    const CString& Destination() const { return m_destination; }
    // Puts the temporary file in the destination's place; false with the system error code (the
    // temporary file is then removed).
    bool Commit(DWORD& error, Replacing how = Replacing::MovingAside);
    // Removes the temporary file (nothing after a commit).
    void Abandon();

private:
    CString m_destination;
    CString m_temporary;
    bool m_inPlace = false;
};
