// What the mux driver and its helper program (which runs the mplex library) say to each other.
//
// The driver starts the helper with an argument vector:
//   --format N --rate BYTES_PER_SECOND --sync MILLISECONDS --limit BYTES --split BYTES,BYTES,...
//   --debug 0|1 --output PATTERN --video PATH [--audio PATH] [--growing 0|1]
// (--debug 1: the library's debug messages too, one per sector and stream; --growing 1: the inputs
// are still being written, and are complete when the helper's standard input reaches its end).
// The helper writes one message per line to its standard output:
//   "L <level> <text>"  a log line of the multiplexer (levels of MplexLog.h)
//   "F <name>"          an output file was created (in order)
//   "P <bytes>"         bytes written so far, all files together
//   "E <text>"          why the run fails, in words, just before it ends
// and ends with one of the exit codes below. Any other end (another code, a signal) is a failure
// inside the multiplexer. The driver stops a run with SIGTERM: the helper then ends after the
// last whole sector it wrote, leaving its output cut at a pack boundary.
#pragma once

namespace mpdx::mplexhelper {

enum ExitCode {
    ExitCompleted = 0,
    ExitUnderruns = 20,    // the whole output was written, but with buffer under-runs
    ExitVideoUnknown = 21, // the video file is not recognised
    ExitAudioUnknown = 22, // the audio file is not recognised
    ExitOutputFailed = 23, // an output file cannot be created or written
    ExitFatal = 24,        // the multiplexer gave up (a fatal error it reported)
    ExitStopped = 25,      // stopped on request
    ExitBadArguments = 26, // the command line cannot be understood
    ExitInputFailed = 27,  // an input cannot be opened or read
};

constexpr char LogTag = 'L';
constexpr char FileTag = 'F';
constexpr char ProgressTag = 'P';
constexpr char FailureTag = 'E';

// How often the helper reports its progress.
constexpr unsigned ProgressEveryBytes = 64 * 1024;

} // namespace mpdx::mplexhelper
