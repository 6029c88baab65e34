// Several plain numbers stored as one entry of the keyed archive: each field little-endian with
// its own width, in order, whatever the host. Loading takes an entry only when it has exactly the
// expected size, so a damaged or foreign entry leaves every field as it was.
#pragma once

#include "foundation/iArchive.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace keyed_fields {

template <class T> void Put(BYTE*& p, const T& value) {
    uint64_t bits = 0;
    if constexpr (std::is_same_v<T, double>)
        bits = std::bit_cast<uint64_t>(value);
    else
        bits = static_cast<uint64_t>(value);
    for (size_t i = 0; i < sizeof(T); ++i)
        *p++ = static_cast<BYTE>(bits >> (8 * i));
}

template <class T> void Take(const BYTE*& p, T& value) {
    uint64_t bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        bits |= static_cast<uint64_t>(*p++) << (8 * i);
    if constexpr (std::is_same_v<T, double>)
        value = std::bit_cast<double>(bits);
    else
        value = static_cast<T>(static_cast<std::make_unsigned_t<T>>(bits));
}

} // namespace keyed_fields

// Stores or loads (by the archive's direction) the fields under the key.
template <class... T> void KeyedFields(iArchive* archive, LPCSTR key, T&... fields) {
    static_assert(((std::is_integral_v<T> || std::is_same_v<T, double>)&&...));
    constexpr int size = static_cast<int>((sizeof(T) + ...));
    BYTE bytes[size] = {};
    if (archive->IsStoring()) {
        BYTE* p = bytes;
        (keyed_fields::Put(p, fields), ...);
        archive->SetData(key, bytes, size);
        return;
    }
    if (archive->GetData(key, nullptr, 0) != size)
        return;
    archive->GetData(key, bytes, size);
    const BYTE* p = bytes;
    (keyed_fields::Take(p, fields), ...);
}
