// Reads the little-endian layout of dialog and menu templates.
#pragma once

#include "platform/user/User.h"
#include "platform/win32/Utf16.h"
#include <cstddef>
#include <string>

namespace tlx::user {

// `end` bounds every read (null when the caller gave no size); once a read fails, ok() stays false.
class TemplateReader {
public:
    TemplateReader(const BYTE* p, const BYTE* end) : base_(p), p_(p), end_(end) {}
    bool ok() const { return ok_; }
    bool Need(size_t n) {
        if (end_ && static_cast<size_t>(end_ - p_) < n)
            ok_ = false;
        return ok_;
    }
    WORD Word() {
        if (!Need(2))
            return 0;
        WORD v = static_cast<WORD>(p_[0] | (p_[1] << 8));
        p_ += 2;
        return v;
    }
    DWORD Dword() {
        WORD lo = Word();
        WORD hi = Word();
        return lo | (static_cast<DWORD>(hi) << 16);
    }
    short Short() { return static_cast<short>(Word()); }
    std::string String() {
        std::u16string s;
        for (WORD c; ok_ && (c = Word()) != 0;)
            s.push_back(static_cast<char16_t>(c));
        return Utf16ToUtf8(s);
    }
    // A name or ordinal field: 0 = none, 0xFFFF + ordinal, or a string.
    void NameOrOrdinal(std::string* name, WORD* ordinal, bool* isOrdinal = nullptr) {
        if (!Need(2))
            return;
        WORD first = static_cast<WORD>(p_[0] | (p_[1] << 8));
        if (first == 0xFFFF) {
            Word();
            *ordinal = Word();
            if (isOrdinal)
                *isOrdinal = true;
        } else {
            *name = String();
        }
    }
    // A template may end right after its last item, without that item's padding: the padding is not a read,
    // so it stops at the end, and the next read is the one that fails.
    void Align(size_t to) {
        if (!ok_)
            return;
        size_t off = static_cast<size_t>(p_ - base_);
        size_t pad = (to - off % to) % to;
        if (end_ && static_cast<size_t>(end_ - p_) < pad)
            pad = static_cast<size_t>(end_ - p_);
        p_ += pad;
    }
    const BYTE* Here() const { return p_; }
    void Skip(size_t n) {
        if (Need(n))
            p_ += n;
    }

private:
    const BYTE* base_;
    const BYTE* p_;
    const BYTE* end_;
    bool ok_ = true;
};

} // namespace tlx::user
