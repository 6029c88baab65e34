// The stored form of one element (a map's key or value, an array's element) in a framework
// archive stream.
#pragma once

#include "platform/mfc/CArchive.h"

#include <bit>
#include <cstdint>
#include <type_traits>

// Texts use the framework's text form, plain numbers and GUIDs their little-endian bytes,
// and any other type its own Serialize(CArchive&).
template <class T> struct xElementForm {
    static void Serialize(CArchive& ar, T& v) {
        if constexpr (std::is_same_v<T, CString>) {
            if (ar.IsStoring())
                ar << v;
            else
                ar >> v;
        } else if constexpr (std::is_trivially_copyable_v<T> && !std::is_pointer_v<T> && !std::is_class_v<T>) {
            static_assert(std::endian::native == std::endian::little, "the stored form is little-endian");
            if (ar.IsStoring()) {
                ar.Write(&v, sizeof(T));
            } else if (ar.Read(&v, sizeof(T)) != sizeof(T)) {
                AfxThrowArchiveException(CArchiveException::endOfFile);
            }
        } else if constexpr (std::is_same_v<T, GUID>) {
            if (ar.IsStoring())
                ar << v.Data1 << v.Data2 << v.Data3;
            else
                ar >> v.Data1 >> v.Data2 >> v.Data3;
            for (BYTE& b : v.Data4) {
                if (ar.IsStoring())
                    ar << b;
                else
                    ar >> b;
            }
        } else {
            v.Serialize(ar);
        }
    }
};

// `long` keys are the platform's 32-bit LONG in stored forms, whatever the host's width.
template <> struct xElementForm<long> {
    static void Serialize(CArchive& ar, long& v) {
        if (ar.IsStoring()) {
            ar << static_cast<int32_t>(v);
        } else {
            int32_t x = 0;
            ar >> x;
            v = x;
        }
    }
};

// True for element types with a stored form of their own.
template <class T>
concept xHasStreamForm = requires(T& v, CArchive& ar) {
    v.Serialize(ar);
};
