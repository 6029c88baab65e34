// The framework's text value: a growable byte string holding UTF-8 text. Lengths and
// positions count bytes; case mapping and white space are ASCII. Copies are independent values.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstdarg>
#include <string>
#include <string_view>
#include <type_traits>

class CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString(LPCSTR psz) : m_s(psz ? psz : "") {}
    CString(LPCSTR pch, int nLength) : m_s(pch && nLength > 0 ? std::string(pch, size_t(nLength)) : std::string()) {}
    CString(const unsigned char* psz) : CString(reinterpret_cast<LPCSTR>(psz)) {}
    // UTF-16 text (NUL-terminated) converted to UTF-8; unpaired surrogates become U+FFFD.
    CString(LPCWSTR pwsz);
    CString(LPCWSTR pwch, int nLength);
    explicit CString(char ch, int nRepeat = 1) : m_s(nRepeat > 0 ? size_t(nRepeat) : 0, ch) {}
    explicit CString(std::string_view sv) : m_s(sv) {}
    ~CString() = default;

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(LPCSTR psz);
    CString& operator=(LPCWSTR pwsz) { return *this = CString(pwsz); }
    CString& operator=(char ch);

    // Size and access.
    int GetLength() const { return int(m_s.size()); }
    BOOL IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    char GetAt(int nIndex) const { return m_s[size_t(nIndex)]; }
    char operator[](int nIndex) const { return m_s[size_t(nIndex)]; }
    void SetAt(int nIndex, char ch) { m_s[size_t(nIndex)] = ch; }
    operator LPCSTR() const { return m_s.c_str(); }
    LPCSTR GetString() const { return m_s.c_str(); }
    const std::string& str() const { return m_s; }

    // Concatenation.
    CString& operator+=(const CString& s);
    CString& operator+=(LPCSTR psz);
    CString& operator+=(char ch);
    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, LPCSTR b);
    friend CString operator+(LPCSTR a, const CString& b);
    friend CString operator+(const CString& a, char b);
    friend CString operator+(char a, const CString& b);

    // Comparison: Compare is byte-wise (strcmp sign); CompareNoCase folds ASCII letters to lower case.
    int Compare(LPCSTR psz) const;
    int CompareNoCase(LPCSTR psz) const;

    // Extraction. Counts and positions out of range are clamped to the text.
    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Left(int nCount) const;
    CString Right(int nCount) const;
    CString SpanIncluding(LPCSTR pszCharSet) const;
    CString SpanExcluding(LPCSTR pszCharSet) const;

    // Searching: -1 when not found or when nStart lies past the end.
    int Find(char ch, int nStart = 0) const;
    int Find(LPCSTR pszSub, int nStart = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(LPCSTR pszCharSet) const;

    // Editing; each returns what the framework returns (counts, new length).
    int Replace(char chOld, char chNew);
    int Replace(LPCSTR pszOld, LPCSTR pszNew);
    int Remove(char ch);
    int Insert(int nIndex, char ch);
    int Insert(int nIndex, LPCSTR psz);
    int Delete(int nIndex, int nCount = 1);
    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();
    CString& Trim();
    CString& Trim(char ch);
    CString& Trim(LPCSTR pszTargets);
    CString& TrimLeft();
    CString& TrimLeft(char ch);
    CString& TrimLeft(LPCSTR pszTargets);
    CString& TrimRight();
    CString& TrimRight(char ch);
    CString& TrimRight(LPCSTR pszTargets);

    // printf-style formatting with the platform's rules: `l` on integers is 32-bit, `I64` 64-bit,
    // `I` pointer-sized, `%S`/`%ls` a UTF-16 text; `%n` stores nothing. A CString argument is
    // passed as its text, as the framework allows.
    template <typename... Args> void Format(LPCSTR pszFormat, const Args&... args);
    template <typename... Args> void AppendFormat(LPCSTR pszFormat, const Args&... args);
    void FormatV(LPCSTR pszFormat, va_list args);
    void AppendFormatV(LPCSTR pszFormat, va_list args);

    // Direct buffer access: the buffer holds at least nMinBufLength bytes plus a NUL until
    // ReleaseBuffer, which sets the length (-1: up to the first NUL).
    LPSTR GetBuffer(int nMinBufLength = 0);
    LPSTR GetBufferSetLength(int nNewLength);
    void ReleaseBuffer(int nNewLength = -1);
    void FreeExtra() { m_s.shrink_to_fit(); }

    // Text of a string-table entry in the thread's language; FALSE (text emptied) when absent.
    BOOL LoadString(UINT nID);

private:
    std::string m_s;
};

bool operator==(const CString& a, const CString& b);
bool operator==(const CString& a, LPCSTR b);
bool operator!=(const CString& a, const CString& b);
bool operator!=(const CString& a, LPCSTR b);
bool operator!=(LPCSTR a, const CString& b);
bool operator<(const CString& a, const CString& b);
bool operator<(const CString& a, LPCSTR b);
bool operator<(LPCSTR a, const CString& b);
bool operator>(const CString& a, const CString& b);
bool operator>(const CString& a, LPCSTR b);
bool operator>(LPCSTR a, const CString& b);
bool operator<=(const CString& a, const CString& b);
bool operator>=(const CString& a, const CString& b);

// Formats into a std::string with the rules of CString::Format.
std::string AfxFormatV(LPCSTR pszFormat, va_list args);
std::string AfxFormat(LPCSTR pszFormat, ...);

namespace tlx_format {
// Arguments as they travel through a C variable argument list: texts as their characters.
template <typename T> inline auto Pass(const T& v) {
    if constexpr (std::is_array_v<T>)
        return static_cast<const std::remove_extent_t<T>*>(v);
    else
        return v;
}
inline LPCSTR Pass(const CString& s) {
    return s.GetString();
}
} // namespace tlx_format

template <typename... Args> void CString::Format(LPCSTR pszFormat, const Args&... args) {
    m_s = AfxFormat(pszFormat, tlx_format::Pass(args)...);
}

template <typename... Args> void CString::AppendFormat(LPCSTR pszFormat, const Args&... args) {
    m_s += AfxFormat(pszFormat, tlx_format::Pass(args)...);
}

// A class object handed to a C variable argument list (a CString given to a printf-style
// function) would arrive as the address of a copy and print garbage: make it a compile error.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic error "-Wconditionally-supported"
#endif
