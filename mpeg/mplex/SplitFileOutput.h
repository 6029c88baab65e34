// The multiplexer's output: program-stream sectors written to one file, or to numbered files
// cut at size limits, named by outputFileName (MplexFileNames.h).
#pragma once

#include "mpeg/File.h"

#include <outputstrm.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace mpdx {

class SplitFileOutput : public OutputStream {
public:
    // What the output tells its owner. fail and stopped must not return (they end the run).
    struct Listener {
        virtual ~Listener() = default;
        virtual void fileOpened(const std::string& name) = 0;
        virtual void progress(uint64_t bytesWritten) = 0;
        virtual bool stopRequested() = 0;
        [[noreturn]] virtual void stopped() = 0;
        [[noreturn]] virtual void fail(const std::string& message) = 0;
    };

    // firstLimit: the first file's limit in bytes (0: none). splitSizes: the limits in bytes of
    // the files in order; file n + 1 takes entry n, or the first entry when the list is shorter.
    SplitFileOutput(const std::string& pattern, uint64_t firstLimit, std::vector<uint64_t> splitSizes,
                    Listener& listener);
    ~SplitFileOutput() override;

    int Open() override;
    void Close() override;
    // The library cuts a file when this is above its own limit: it is given 1 MiB, and this answers
    // 0 while the current file is within its limit and the largest value once it is over.
    uint64_t SegmentSize() override;
    void NextSegment() override;
    void Write(uint8_t* data, unsigned int len) override;

    const std::string& currentName() const { return name; }
    uint64_t currentLimit() const { return limit; }
    bool completed() const { return closedAtEnd; }

private:
    void flush();
    void closeFile();

    std::string pattern;
    std::string name;
    uint64_t limit;
    std::vector<uint64_t> splitSizes;
    Listener& listener;
    File file;
    uint64_t fileBytes = 0;  // written into the current file, buffered bytes included
    uint64_t totalBytes = 0; // all files together
    uint64_t nextProgress = 0;
    std::vector<uint8_t> pending; // whole sectors not yet written
    bool closedAtEnd = false;
};

} // namespace mpdx
