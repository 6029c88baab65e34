/*
 * Passes a byte stream to one OutputFile at a time and moves to the next name when the limit is
 * reached. part_ counts the bytes in the current file and total_ those in all files; a null file_
 * means closed, or that no names were given.
 */
#include "dvd/SplitFileWriter.h"

#include <algorithm>

SplitFileWriter::SplitFileWriter(const std::vector<std::string>& names, int64_t limit) : limit_(limit), names_(names) {
    if (!names_.empty()) {
        file_ = std::make_unique<OutputFile>();
        file_->open(names_[0].c_str(), true);
    }
}

SplitFileWriter::~SplitFileWriter() {
    close();
}

int64_t SplitFileWriter::capacity() const {
    return limit_ > 0 ? limit_ * int64_t(names_.size()) : -1;
}

int32_t SplitFileWriter::write(const void* bytes, int32_t count) {
    if (!file_ || count <= 0)
        return 0;
    const char* p = static_cast<const char*>(bytes);
    int32_t done = 0;
    if (limit_ > 0 && part_ + count > limit_) {
        // With limit 100, part_ 90 and count 30, head is 10 and the next file takes 20. A file
        // filled exactly gives head 0 on the next call and is replaced then.
        int32_t head = int32_t(std::max<int64_t>(limit_ - part_, 0));
        int32_t written = file_->write(p, head);
        part_ += written;
        total_ += written;
        if (written < head || current_ + 1 >= names_.size())
            return written; // a failed write, or the last file is full
        file_->flush();
        file_->close();
        file_ = std::make_unique<OutputFile>();
        file_->open(names_[++current_].c_str(), true);
        part_ = 0;
        done = written;
        p += written;
        count -= written;
        // One call crosses at most one file boundary.
        if (count > limit_)
            count = int32_t(limit_);
    }
    int32_t written = file_->write(p, count);
    part_ += written;
    total_ += written;
    return done + written;
}

int SplitFileWriter::close() {
    if (file_) {
        file_->flush();
        file_.reset();
    }
    return 0;
}
