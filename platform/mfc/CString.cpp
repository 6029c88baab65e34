/*
 * Edits, searches and compares text byte by byte in the single std::string m_s. Positions and
 * counts arrive as ints and are clamped or rejected before they become size_t, where a negative
 * would turn into a huge value. Extraction ends in Mid, and the ordering operators rest on
 * Compare. A null text pointer counts as empty text, changes nothing or finds nothing, depending
 * on the method.
 */
#include "platform/mfc/CString.h"
#include "platform/win32/Utf16.h"

#include <algorithm>
#include <cstring>

namespace {

// Only A to Z change, so the bytes of multi-byte UTF-8 characters, which are all 0x80 or above,
// pass through untouched.
char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}
char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}
bool IsAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
int Sign(int v) {
    return (v > 0) - (v < 0);
}

} // namespace

CString::CString(LPCWSTR pwsz) : m_s(pwsz ? Utf16ToUtf8(pwsz, Utf16Length(pwsz)) : std::string()) {}

// nLength takes the place of the Utf16Length count, so it is in UTF-16 units, not bytes, and the
// source needs no terminating NUL.
CString::CString(LPCWSTR pwch, int nLength)
    : m_s(pwch && nLength > 0 ? Utf16ToUtf8(pwch, size_t(nLength)) : std::string()) {}

CString& CString::operator=(LPCSTR psz) {
    // The source may point into this string's own buffer.
    std::string copy(psz ? psz : "");
    m_s.swap(copy);
    return *this;
}

CString& CString::operator=(char ch) {
    m_s.assign(1, ch);
    return *this;
}

CString& CString::operator+=(const CString& s) {
    m_s += s.m_s;
    return *this;
}

// The temporary copy lets psz point into this string's own buffer, which the append may
// reallocate.
CString& CString::operator+=(LPCSTR psz) {
    if (psz)
        m_s += std::string(psz);
    return *this;
}

CString& CString::operator+=(char ch) {
    m_s += ch;
    return *this;
}

namespace {
// Constructing r directly from a also admits the explicit CString(char) constructor, which the
// char + CString form needs.
template <typename A, typename B> CString Concat(const A& a, const B& b) {
    CString r(a);
    r += b;
    return r;
}
} // namespace

CString operator+(const CString& a, const CString& b) {
    return Concat(a, b);
}
CString operator+(const CString& a, LPCSTR b) {
    return Concat(a, b);
}
CString operator+(LPCSTR a, const CString& b) {
    return Concat(a, b);
}
CString operator+(const CString& a, char b) {
    return Concat(a, b);
}
CString operator+(char a, const CString& b) {
    return Concat(a, b);
}

int CString::Compare(LPCSTR psz) const {
    return Sign(std::strcmp(m_s.c_str(), psz ? psz : ""));
}

// Bytes compare as unsigned, so non-ASCII text sorts after ASCII. Folding to lower case matters
// for the characters between 'Z' and 'a': "a_" against "aB" gives -1 here, since '_' (0x5F) is
// below 'b' (0x62), while Compare gives 1, since 'B' is 0x42.
int CString::CompareNoCase(LPCSTR psz) const {
    const unsigned char* a = reinterpret_cast<const unsigned char*>(m_s.c_str());
    const unsigned char* b = reinterpret_cast<const unsigned char*>(psz ? psz : "");
    for (;; ++a, ++b) {
        unsigned char ca = (unsigned char)AsciiLower(char(*a));
        unsigned char cb = (unsigned char)AsciiLower(char(*b));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

CString CString::Mid(int nFirst) const {
    return Mid(nFirst, GetLength());
}

// A negative nFirst becomes 0 without shortening nCount, so Mid(-2, 3) of "hello" is "hel". The
// count is clamped second because its upper limit depends on the clamped start: Mid(3, 9) gives
// "lo".
CString CString::Mid(int nFirst, int nCount) const {
    int len = GetLength();
    nFirst = std::clamp(nFirst, 0, len);
    nCount = std::clamp(nCount, 0, len - nFirst);
    return CString(std::string_view(m_s).substr(size_t(nFirst), size_t(nCount)));
}

CString CString::Left(int nCount) const {
    return Mid(0, nCount);
}

CString CString::Right(int nCount) const {
    nCount = std::clamp(nCount, 0, GetLength());
    return Mid(GetLength() - nCount, nCount);
}

CString CString::SpanIncluding(LPCSTR pszCharSet) const {
    return Left(int(std::strspn(m_s.c_str(), pszCharSet ? pszCharSet : "")));
}

// A null set excludes nothing and yields the text up to its first NUL, whereas SpanIncluding with
// a null set yields an empty text.
CString CString::SpanExcluding(LPCSTR pszCharSet) const {
    return Left(int(std::strcspn(m_s.c_str(), pszCharSet ? pszCharSet : "")));
}

int CString::Find(char ch, int nStart) const {
    if (nStart < 0)
        nStart = 0;
    if (nStart >= GetLength())
        return -1;
    size_t at = m_s.find(ch, size_t(nStart));
    return at == std::string::npos ? -1 : int(at);
}

int CString::Find(LPCSTR pszSub, int nStart) const {
    if (!pszSub)
        return -1;
    if (nStart < 0)
        nStart = 0;
    // Unlike the char form, a start equal to the length is let through, because an empty pszSub is
    // found there.
    if (nStart > GetLength())
        return -1;
    size_t at = m_s.find(pszSub, size_t(nStart));
    return at == std::string::npos ? -1 : int(at);
}

int CString::ReverseFind(char ch) const {
    size_t at = m_s.rfind(ch);
    return at == std::string::npos ? -1 : int(at);
}

// The set is matched byte by byte, so a multi-byte UTF-8 character in it stands for each of its
// bytes separately.
int CString::FindOneOf(LPCSTR pszCharSet) const {
    if (!pszCharSet || !*pszCharSet)
        return -1;
    size_t at = m_s.find_first_of(pszCharSet);
    return at == std::string::npos ? -1 : int(at);
}

int CString::Replace(char chOld, char chNew) {
    int n = 0;
    for (char& c : m_s)
        if (c == chOld) {
            c = chNew;
            ++n;
        }
    return n;
}

// The search resumes after each match in the old text, so inserted text is never searched again:
// replacing "aa" with "b" in "aaa" gives "ba" and returns 1. An empty pszOld must be refused, as
// it would match at the same position forever.
int CString::Replace(LPCSTR pszOld, LPCSTR pszNew) {
    if (!pszOld || !*pszOld)
        return 0;
    const std::string from(pszOld), to(pszNew ? pszNew : "");
    std::string out;
    int n = 0;
    size_t pos = 0;
    for (;;) {
        size_t at = m_s.find(from, pos);
        if (at == std::string::npos)
            break;
        out.append(m_s, pos, at - pos);
        out += to;
        pos = at + from.size();
        ++n;
    }
    if (n) {
        out.append(m_s, pos, std::string::npos);
        m_s.swap(out);
    }
    return n;
}

int CString::Remove(char ch) {
    size_t before = m_s.size();
    m_s.erase(std::remove(m_s.begin(), m_s.end(), ch), m_s.end());
    return int(before - m_s.size());
}

int CString::Insert(int nIndex, char ch) {
    nIndex = std::clamp(nIndex, 0, GetLength());
    m_s.insert(size_t(nIndex), 1, ch);
    return GetLength();
}

int CString::Insert(int nIndex, LPCSTR psz) {
    nIndex = std::clamp(nIndex, 0, GetLength());
    if (psz)
        m_s.insert(size_t(nIndex), std::string(psz));
    return GetLength();
}

// A negative nIndex is raised to 0 with nCount unchanged, so Delete(-2, 3) removes the first three
// bytes. A count past the end removes the rest.
int CString::Delete(int nIndex, int nCount) {
    nIndex = std::max(nIndex, 0);
    if (nCount > 0 && nIndex < GetLength())
        m_s.erase(size_t(nIndex), size_t(std::min(nCount, GetLength() - nIndex)));
    return GetLength();
}

CString& CString::MakeUpper() {
    std::transform(m_s.begin(), m_s.end(), m_s.begin(), AsciiUpper);
    return *this;
}

CString& CString::MakeLower() {
    std::transform(m_s.begin(), m_s.end(), m_s.begin(), AsciiLower);
    return *this;
}

CString& CString::MakeReverse() {
    std::reverse(m_s.begin(), m_s.end());
    return *this;
}

CString& CString::TrimLeft() {
    size_t n = 0;
    while (n < m_s.size() && IsAsciiSpace(m_s[n]))
        ++n;
    m_s.erase(0, n);
    return *this;
}

// A NUL would make an empty set, so it leaves the text as it is.
CString& CString::TrimLeft(char ch) {
    char set[2] = {ch, '\0'};
    return ch ? TrimLeft(set) : *this;
}

CString& CString::TrimLeft(LPCSTR pszTargets) {
    // When every byte is in the set, the search returns npos, which min turns into the full
    // length, and the text ends up empty.
    if (pszTargets && *pszTargets)
        m_s.erase(0, std::min(m_s.find_first_not_of(pszTargets), m_s.size()));
    return *this;
}

CString& CString::TrimRight() {
    size_t n = m_s.size();
    while (n > 0 && IsAsciiSpace(m_s[n - 1]))
        --n;
    m_s.resize(n);
    return *this;
}

CString& CString::TrimRight(char ch) {
    char set[2] = {ch, '\0'};
    return ch ? TrimRight(set) : *this;
}

CString& CString::TrimRight(LPCSTR pszTargets) {
    if (pszTargets && *pszTargets) {
        size_t last = m_s.find_last_not_of(pszTargets);
        m_s.resize(last == std::string::npos ? 0 : last + 1);
    }
    return *this;
}

// The right end goes first so that the erase at the front has fewer bytes to move.
CString& CString::Trim() {
    return TrimRight().TrimLeft();
}
CString& CString::Trim(char ch) {
    return TrimRight(ch).TrimLeft(ch);
}
CString& CString::Trim(LPCSTR pszTargets) {
    return TrimRight(pszTargets).TrimLeft(pszTargets);
}

// The result is complete before m_s is replaced, so the arguments may point into this string's
// current text.
void CString::FormatV(LPCSTR pszFormat, va_list args) {
    m_s = AfxFormatV(pszFormat, args);
}

void CString::AppendFormatV(LPCSTR pszFormat, va_list args) {
    m_s += AfxFormatV(pszFormat, args);
}

// The buffer only grows here, and GetLength reports the enlarged size until ReleaseBuffer sets the
// real one.
LPSTR CString::GetBuffer(int nMinBufLength) {
    if (nMinBufLength > GetLength())
        m_s.resize(size_t(nMinBufLength)); // new bytes are NULs, so ReleaseBuffer(-1) finds the end
    return m_s.data();
}

LPSTR CString::GetBufferSetLength(int nNewLength) {
    m_s.resize(size_t(std::max(nNewLength, 0)));
    return m_s.data();
}

// The length can only shrink: ReleaseBuffer(100) on a 10-byte buffer keeps 10 bytes.
void CString::ReleaseBuffer(int nNewLength) {
    if (nNewLength < 0)
        nNewLength = int(std::strlen(m_s.c_str()));
    m_s.resize(size_t(std::min(nNewLength, GetLength())));
}

// Compares all the bytes, embedded NULs included, while the LPCSTR form goes through strcmp and
// stops at the first NUL.
bool operator==(const CString& a, const CString& b) {
    return a.str() == b.str();
}
bool operator==(const CString& a, LPCSTR b) {
    return a.Compare(b) == 0;
}
bool operator!=(const CString& a, const CString& b) {
    return !(a == b);
}
bool operator!=(const CString& a, LPCSTR b) {
    return !(a == b);
}
bool operator!=(LPCSTR a, const CString& b) {
    return !(b == a);
}
bool operator<(const CString& a, const CString& b) {
    return a.Compare(b) < 0;
}
bool operator<(const CString& a, LPCSTR b) {
    return a.Compare(b) < 0;
}
// The operands are swapped, so the test is mirrored: a < b holds when b compares greater than a.
bool operator<(LPCSTR a, const CString& b) {
    return b.Compare(a) > 0;
}
bool operator>(const CString& a, const CString& b) {
    return a.Compare(b) > 0;
}
bool operator>(const CString& a, LPCSTR b) {
    return a.Compare(b) > 0;
}
bool operator>(LPCSTR a, const CString& b) {
    return b.Compare(a) < 0;
}
bool operator<=(const CString& a, const CString& b) {
    return a.Compare(b) <= 0;
}
bool operator>=(const CString& a, const CString& b) {
    return a.Compare(b) >= 0;
}
