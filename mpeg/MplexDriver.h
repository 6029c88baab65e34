// The mux driver: one MPEG video elementary stream and at most one audio elementary stream
// multiplexed into a VCD, SVCD or DVD program stream by the mplex library, which runs in the
// helper program beside this one. Runs on the caller's thread, one run at a time per process.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tlx::win32 {
class ChildProcess;
}

namespace mpdx {

// Results of runMux, muxFiles and mplexFilesEx.
enum MuxResult {
    MuxCompleted = 0,     // every stream multiplexed (buffer under-runs, if any, are logged)
    MuxVideoError = 1,    // the video cannot be opened or holds under 100 bytes
    MuxAudioError = 2,    // the same for the audio
    MuxOutputError = 3,   // the output cannot be created
    MuxVideoUnknown = 4,  // the video file is not recognised
    MuxAudioUnknown = 5,  // the audio file is not recognised
    MuxStopped = 6,       // stopped by the caller's progress callback; nothing of the run is kept
    MuxFailed = 7,        // the multiplexer stopped or failed (its reason is logged)
    MuxHelperMissing = 8, // the helper program cannot be started
    MuxBusy = 9,          // another run is going
    MuxNotReused = 10,    // MuxWhileWriting: the run cannot stand for one on the complete streams
};

// Mux formats the system uses.
enum MuxFormat { MuxFormatVcd = 2, MuxFormatSvcd = 5, MuxFormatVcdStill = 6, MuxFormatSvcdStill = 7, MuxFormatDvd = 8 };

// (done, total) with total 100; a non-zero answer stops the run.
typedef int (*MplexProgress)(int done, int total);

// The values of one job that the system sets; the library's defaults for everything else.
struct MplexJobParams {
    int muxFormat = 0;
    unsigned dataRate = 0;        // bytes per second, 0: the format's own
    uint64_t maxSegmentBytes = 0; // the first file's limit, 0: none
};

// The process-wide state of the runs: the sync offset, the file limits of a split output (bytes,
// one per file in order) and the names of the files the last runs produced.
struct MplexState {
    int syncOffsetMs = 0; // delays the audio (negative: the video)
    std::vector<uint64_t> splitSizes;
    std::vector<std::string> producedFiles;
    std::string failure; // the cause of the last run's failure, in words ("" after a completed run)
};
MplexState& mplexState();

// Runs the multiplexer helper program it is made with. The program makes one with the helper it
// installs beside itself and gives it to the modules that multiplex; a test may give a stand-in.
// Runs are one at a time per process, whichever multiplexer starts them.
class Multiplexer {
public:
    explicit Multiplexer(std::string helperPath);
    // The helper installed beside the running program.
    static Multiplexer BesideProgram();

    const std::string& HelperPath() const { return m_helperPath; }

    // For single small outputs: clears the split list and the produced-file list (which then names
    // the files written); every file is cut above maxSegmentKiB KiB (0: never).
    int muxFiles(const char* output, const char* video, const char* audio, int muxFormat, unsigned dataRate,
                 unsigned maxSegmentKiB, int syncOffsetMs, MplexProgress progress) const;

    // Every output is written under a temporary name beside it and takes its place only when the run
    // completes: a run that fails or is stopped leaves no file of its own and every earlier one as it was.

    // For the conversion engine: the output is cut into files of splitSizes bytes (file n takes entry
    // n - 1, later files the first entry; empty: one file); the names of the files written are
    // appended to producedFiles.
    int mplexFilesEx(const char* output, const char* video, const char* audio, int muxFormat, unsigned dataRate,
                     int syncOffsetMs, MplexProgress progress, std::vector<uint64_t> splitSizes,
                     std::vector<std::string>& producedFiles) const;

    // Checks the inputs, runs the helper with the job and reports its progress in percent: at the
    // start, as the output grows (at least every 100 ms) and 100 at completion. The audio may be null
    // or empty (none).
    int runMux(const char* output, const char* video, const char* audio, const MplexJobParams& job,
               MplexProgress progress) const;

private:
    std::string m_helperPath;
};

// A multiplex that runs while the encoder still writes its streams, so that little of it is left
// once they are complete. Its files are those mplexFilesEx makes of the complete streams with the
// same values; where that cannot be promised, Finish keeps nothing and says MuxNotReused.
class MuxWhileWriting {
public:
    struct Job {
        std::string output, video, audio; // audio empty: none
        int muxFormat = 0;
        unsigned dataRate = 0;
        int syncOffsetMs = 0;
        std::vector<uint64_t> splitSizes;
        bool operator==(const Job&) const = default;
    };

    // Runs are started with `multiplexer`'s helper.
    explicit MuxWhileWriting(const Multiplexer& multiplexer);
    // A run not finished is stopped and its files removed.
    ~MuxWhileWriting();
    MuxWhileWriting(const MuxWhileWriting&) = delete;
    MuxWhileWriting& operator=(const MuxWhileWriting&) = delete;

    // Starts the helper on the streams, which exist (they may still be empty). False when it
    // cannot start; nothing is then left.
    bool Start(const Job& job);
    // The streams are complete and `complete` holds the values the multiplex takes now. Waits for
    // the run's end and reports as mplexFilesEx (the files written appended to producedFiles), or
    // says MuxNotReused, having kept nothing, when the run does not stand for one with `complete`:
    // other values, an input under 100 bytes, or files cut where its split sizes would not cut.
    int Finish(const Job& complete, MplexProgress progress, std::vector<std::string>& producedFiles);
    // Stops a started run and removes its files.
    void Abandon();

private:
    void ReadLines();
    int FinishLocked(const Job& complete, MplexProgress progress, std::vector<std::string>& producedFiles);

    const std::string m_helperPath;
    Job m_job;
    std::string m_temporaryPattern, m_firstFile;
    std::unique_ptr<tlx::win32::ChildProcess> m_helper;
    int m_completeEnd = -1; // closed when the streams are complete
    std::thread m_reader;   // drains the helper's messages while nobody waits for them
    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::deque<std::string> m_lines;
    bool m_ended = false;
};

} // namespace mpdx
