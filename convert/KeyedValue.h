// Plain numbers as entries of the keyed archive: each value under its key as exactly `Bytes`
// little-endian bytes, whatever the host. A missing or shorter entry leaves the value as it was.
#pragma once

#include "foundation/iArchive.h"

#include <cstdint>
#include <type_traits>

template <int Bytes, class T> void KeyedValue(iArchive* archive, LPCSTR key, T& value) {
    static_assert(std::is_integral_v<T> && Bytes <= 8);
    BYTE b[Bytes] = {};
    if (archive->IsStoring()) {
        const uint64_t v = static_cast<uint64_t>(value);
        for (int i = 0; i < Bytes; ++i)
            b[i] = static_cast<BYTE>(v >> (8 * i));
        archive->SetData(key, b, Bytes);
        return;
    }
    if (archive->GetData(key, b, Bytes) != Bytes)
        return;
    uint64_t v = 0;
    for (int i = 0; i < Bytes; ++i)
        v |= static_cast<uint64_t>(b[i]) << (8 * i);
    if constexpr (std::is_same_v<T, bool>)
        value = v != 0;
    else
        value = static_cast<T>(static_cast<std::make_unsigned_t<T>>(v));
}

// A text under its key; a missing entry leaves the text as it was.
inline void KeyedText(iArchive* archive, LPCSTR key, CString& text) {
    if (archive->IsStoring()) {
        archive->SetString(key, text);
        return;
    }
    if (archive->GetDataPtr(key)) // an entry stored empty is a text too
        archive->GetString(key, text);
}
