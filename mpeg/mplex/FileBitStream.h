// An mplex input bit stream over a file, read through the platform's file calls in large blocks.
#pragma once

#include "mpeg/File.h"
#include "mpeg/mplex/GrowingInputs.h"

#include <bits.hpp>

#include <memory>
#include <string>

namespace mpdx {

class FileBitStream : public IBitStream {
public:
    FileBitStream() = default;
    FileBitStream(const FileBitStream&) = delete;
    FileBitStream& operator=(const FileBitStream&) = delete;

    // Opens the file and fills the first buffer of bufferSize bytes. The stream is named after
    // the path, so that the library recognises LPCM by a ".lpcm" name. False when the file
    // cannot be opened or holds nothing.
    // With `growing`, the file is still being written: a read at its end waits for more until
    // the inputs are complete.
    bool open(const std::string& path, unsigned bufferSize, GrowingInputs* growing = nullptr);

protected:
    size_t ReadStreamBytes(uint8_t* buffer, size_t count) override;
    bool EndOfStream() override { return atEnd; }

private:
    File file;
    GrowingInputs* growing = nullptr;
    std::string name;
    bool atEnd = false;
    // Read-ahead for the library's small requests (its large ones are read straight into its
    // buffer). Left uncleared: every byte is read into before it is used, and clearing a block a
    // short input never fills costs a short run.
    std::unique_ptr<uint8_t[]> block;
    size_t blockSize = 0, blockStart = 0, blockEnd = 0;
};

} // namespace mpdx
