/*
 * Implements the text class over one std::string that carries the length, so most work is clamping
 * int arguments and handing byte ranges to the standard library. Pointer arguments mostly pass
 * through View, which turns null into the empty text, and character sets go through InSet. The
 * formatting calls all end in AppendFormatV, which switches the thread to the "C" locale for its
 * duration. Direct buffer access is a pair of calls: GetBuffer may lengthen the text with NULs,
 * and ReleaseBuffer must follow to set the real length.
 */
#include "platform/mfc/String.h"

#include "platform/mfc/Exceptions.h"
#include "platform/win32/CodePage.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale.h>

namespace {

// Formatting runs in the "C" locale whatever the process locale is, so that
// numbers in files and sentences always carry a decimal point.
class CLocaleScope {
public:
    // uselocale changes the calling thread only, so other threads keep their locale. The "C"
    // locale object is created once and kept; if that fails, m_old is null and the locale stays as
    // it was.
    CLocaleScope()
    {
        static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        m_old = cLocale ? uselocale(cLocale) : static_cast<locale_t>(nullptr);
    }
    ~CLocaleScope()
    {
        // Null means the constructor switched nothing, so there is nothing to restore.
        if (m_old)
            uselocale(m_old);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_old;
};

bool IsWhite(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

// strchr also finds the terminator, so without the test for NUL a NUL byte in the text would
// belong to every set. A null set contains nothing.
bool InSet(char ch, LPCSTR set)
{
    // The terminator is never part of a set.
    return set && ch != '\0' && std::strchr(set, ch) != nullptr;
}

int Sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// The common prefix decides first, by unsigned bytes; on a tie the shorter text comes first, so
// "ab" against "abc" gives -1.
int CompareBytes(std::string_view a, std::string_view b)
{
    size_t n = std::min(a.size(), b.size());
    int r = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (r != 0)
        return Sign(r);
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// A string_view must not be built from a null pointer, hence the test. The view ends at the first
// NUL.
std::string_view View(LPCSTR psz)
{
    return psz ? std::string_view(psz) : std::string_view();
}

} // namespace



CString::CString(LPCSTR psz) : m_str(View(psz)) {}

CString::CString(LPCSTR pch, int nLength)
{
    if (pch && nLength > 0)
        m_str.assign(pch, static_cast<size_t>(nLength));
}

CString::CString(const unsigned char* psz) : CString(reinterpret_cast<LPCSTR>(psz)) {}

CString::CString(char ch, int nRepeat)
{
    if (nRepeat > 0)
        m_str.assign(static_cast<size_t>(nRepeat), ch);
}

CString::CString(std::string_view sv) : m_str(sv) {}

CString::CString(const std::string& s) : m_str(s) {}

CString& CString::operator=(LPCSTR psz)
{
    // psz may point into this very text.
    std::string copy(View(psz));
    m_str.swap(copy);
    return *this;
}

CString& CString::operator=(char ch)
{
    m_str.assign(1, ch);
    return *this;
}

CString& CString::operator=(std::string_view sv)
{
    // The view may cover this text's own bytes, so they are copied before the old buffer is given
    // up.
    std::string copy(sv);
    m_str.swap(copy);
    return *this;
}

void CString::Empty()
{
    m_str.clear();
}

char CString::GetAt(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetLength())
        AfxThrowInvalidArgException();
    return m_str[static_cast<size_t>(nIndex)];
}

void CString::SetAt(int nIndex, char ch)
{
    if (nIndex < 0 || nIndex >= GetLength())
        AfxThrowInvalidArgException();
    m_str[static_cast<size_t>(nIndex)] = ch;
}

LPSTR CString::GetBuffer()
{
    return m_str.data();
}

LPSTR CString::GetBuffer(int nMinBufLength)
{
    if (nMinBufLength < 0)
        AfxThrowInvalidArgException();
    // The buffer only grows here, and the added bytes are NULs. "abc" with GetBuffer(10) has
    // length 10 until ReleaseBuffer() finds the first NUL and cuts it back to 3, or to whatever
    // was written.
    if (static_cast<size_t>(nMinBufLength) > m_str.size())
        m_str.resize(static_cast<size_t>(nMinBufLength), '\0');
    return m_str.data();
}

LPSTR CString::GetBufferSetLength(int nNewLength)
{
    if (nNewLength < 0)
        AfxThrowInvalidArgException();
    // Unlike GetBuffer(n), this also shortens: the length becomes exactly nNewLength.
    m_str.resize(static_cast<size_t>(nNewLength), '\0');
    return m_str.data();
}

void CString::ReleaseBuffer(int nNewLength)
{
    // Both branches keep n within the current size, so releasing can cut the text but never
    // lengthen it.
    size_t n;
    if (nNewLength < 0)
        n = ::strnlen(m_str.data(), m_str.size());
    else
        n = std::min(static_cast<size_t>(nNewLength), m_str.size());
    m_str.resize(n);
}

void CString::Preallocate(int nLength)
{
    if (nLength > 0)
        m_str.reserve(static_cast<size_t>(nLength));
}

void CString::FreeExtra()
{
    m_str.shrink_to_fit();
}

void CString::Format(LPCSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

void CString::FormatV(LPCSTR pszFormat, va_list args)
{
    // Formatting goes into a separate text, so an argument may point into this one, as in
    // s.Format("%s!", s.GetString()), and an exception leaves the old text in place.
    CString tmp;
    tmp.AppendFormatV(pszFormat, args);
    m_str.swap(tmp.m_str);
}

void CString::AppendFormat(LPCSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    AppendFormatV(pszFormat, args);
    va_end(args);
}

void CString::AppendFormatV(LPCSTR pszFormat, va_list args)
{
    if (!pszFormat)
        AfxThrowInvalidArgException();
    CLocaleScope cLocale;
    // Most texts fit a line: formatted once into the stack, measured and
    // formatted again only when longer.
    char line[256];
    va_list measure;
    // vsnprintf uses up the list it is given; measuring on a copy keeps args fresh for the second
    // pass.
    va_copy(measure, args);
    int n = std::vsnprintf(line, sizeof line, pszFormat, measure);
    va_end(measure);
    if (n < 0)
        AfxThrowInvalidArgException();
    // n leaves out the NUL, so 255 characters still fit the 256-byte line, while 256 take the
    // second pass.
    if (static_cast<size_t>(n) < sizeof line) {
        m_str.append(line, static_cast<size_t>(n));
        return;
    }
    size_t old = m_str.size();
    m_str.resize(old + static_cast<size_t>(n));
    // The string's own terminator slot takes the NUL that vsnprintf writes.
    std::vsnprintf(m_str.data() + old, static_cast<size_t>(n) + 1, pszFormat, args);
}

CString& CString::operator+=(const CString& s)
{
    m_str += s.m_str;
    return *this;
}

CString& CString::operator+=(LPCSTR psz)
{
    m_str += View(psz);
    return *this;
}

CString& CString::operator+=(char ch)
{
    m_str += ch;
    return *this;
}

CString& CString::operator+=(std::string_view sv)
{
    m_str += sv;
    return *this;
}

void CString::Append(LPCSTR pch, int nLength)
{
    if (pch && nLength > 0)
        m_str.append(pch, static_cast<size_t>(nLength));
}

int CString::Compare(LPCSTR psz) const
{
    return CompareBytes(m_str, View(psz));
}

int CString::Compare(const CString& s) const
{
    return CompareBytes(m_str, s.m_str);
}

namespace {

// Both sides are folded to lower case, which also sets the order around the letters: "_" (0x5F)
// sorts before "A" here, as 'a' is 0x61, but after it in Compare, where 'A' is 0x41.
int CompareFolded(std::string_view a, std::string_view b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char ca = HvlToLower1252(static_cast<unsigned char>(a[i]));
        unsigned char cb = HvlToLower1252(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

} // namespace

int CString::CompareNoCase(LPCSTR psz) const
{
    return CompareFolded(m_str, View(psz));
}

int CString::CompareNoCase(const CString& s) const
{
    return CompareFolded(m_str, s.m_str);
}

CString CString::Left(int nCount) const
{
    nCount = std::clamp(nCount, 0, GetLength());
    return CString(std::string_view(m_str).substr(0, static_cast<size_t>(nCount)));
}

CString CString::Right(int nCount) const
{
    // Clamping first keeps the subtraction below from wrapping around when nCount exceeds the
    // length.
    nCount = std::clamp(nCount, 0, GetLength());
    return CString(std::string_view(m_str).substr(m_str.size() - static_cast<size_t>(nCount)));
}

CString CString::Mid(int nFirst) const
{
    return Mid(nFirst, GetLength());
}

CString CString::Mid(int nFirst, int nCount) const
{
    int len = GetLength();
    // The start is clamped before the count, so len - nFirst is never negative. On "hello", Mid(3,
    // 10) gives "lo"; Mid(-2, 3) gives "hel", since a negative start becomes 0 without shortening
    // the count.
    nFirst = std::clamp(nFirst, 0, len);
    nCount = std::clamp(nCount, 0, len - nFirst);
    return CString(std::string_view(m_str).substr(static_cast<size_t>(nFirst), static_cast<size_t>(nCount)));
}

CString CString::SpanIncluding(LPCSTR pszCharSet) const
{
    size_t n = 0;
    while (n < m_str.size() && InSet(m_str[n], pszCharSet))
        ++n;
    return CString(std::string_view(m_str).substr(0, n));
}

// A null or empty set stops nothing, so the whole text comes back; SpanIncluding returns the empty
// text for the same set.
CString CString::SpanExcluding(LPCSTR pszCharSet) const
{
    size_t n = 0;
    while (n < m_str.size() && !InSet(m_str[n], pszCharSet))
        ++n;
    return CString(std::string_view(m_str).substr(0, n));
}

// Runs of delimiters count as one, so no empty tokens come out. "a,,b" with "," from 0 gives "a"
// and iStart 2, then "b" and iStart 5, then the empty text and -1. A loop should therefore test
// iStart for -1 after each call: 5 already lies past the end, yet came with a valid token.
CString CString::Tokenize(LPCSTR pszTokens, int& iStart) const
{
    int len = GetLength();
    if (iStart < 0 || iStart >= len) {
        iStart = -1;
        return CString();
    }
    size_t pos = static_cast<size_t>(iStart);
    if (!pszTokens || !*pszTokens) {
        // Without delimiters the rest is one token; moving past the end keeps
        // a caller's loop from returning the same token for ever.
        iStart = len + 1;
        return CString(std::string_view(m_str).substr(pos));
    }
    while (pos < m_str.size() && InSet(m_str[pos], pszTokens))
        ++pos;
    if (pos >= m_str.size()) {
        iStart = -1;
        return CString();
    }
    size_t end = pos;
    while (end < m_str.size() && !InSet(m_str[end], pszTokens))
        ++end;
    // Steps over the one delimiter that ended the token; further ones are skipped by the next
    // call.
    iStart = static_cast<int>(end) + 1;
    return CString(std::string_view(m_str).substr(pos, end - pos));
}

int CString::Find(char ch, int nStart) const
{
    if (nStart < 0 || nStart >= GetLength())
        return -1;
    size_t p = m_str.find(ch, static_cast<size_t>(nStart));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(LPCSTR pszSub, int nStart) const
{
    // A start equal to the length is allowed here, unlike in the search for a character, so an
    // empty pszSub is found at the very end: Find("", 3) in "abc" gives 3.
    if (!pszSub || nStart < 0 || nStart > GetLength())
        return -1;
    size_t p = m_str.find(pszSub, static_cast<size_t>(nStart));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(char ch) const
{
    size_t p = m_str.rfind(ch);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(LPCSTR pszCharSet) const
{
    for (size_t i = 0; i < m_str.size(); ++i)
        if (InSet(m_str[i], pszCharSet))
            return static_cast<int>(i);
    return -1;
}

// Matches are counted even when chOld equals chNew and the text does not change.
int CString::Replace(char chOld, char chNew)
{
    int count = 0;
    for (char& c : m_str)
        if (c == chOld) {
            c = chNew;
            ++count;
        }
    return count;
}

// Matches are taken from left to right in the old text and the result is built apart, so inserted
// text is never searched again. Replacing "aa" by "a" in "aaa" gives "aa" and a count of 1.
int CString::Replace(LPCSTR pszOld, LPCSTR pszNew)
{
    std::string_view from = View(pszOld);
    // An empty search text would match at every position without moving pos on, and the loop would
    // not end.
    if (from.empty())
        return 0;
    // Both texts may point into this one: copy them before editing.
    std::string oldText(from);
    std::string newText(View(pszNew));
    std::string out;
    int count = 0;
    size_t pos = 0;
    for (;;) {
        size_t hit = m_str.find(oldText, pos);
        if (hit == std::string::npos)
            break;
        out.append(m_str, pos, hit - pos);
        out += newText;
        pos = hit + oldText.size();
        ++count;
    }
    // Without a match the text and its buffer are left alone; otherwise the tail after the last
    // match is still to be copied.
    if (count) {
        out.append(m_str, pos, std::string::npos);
        m_str.swap(out);
    }
    return count;
}

int CString::Remove(char ch)
{
    size_t before = m_str.size();
    // std::remove moves the kept bytes forward and leaves the size as it is; erase then drops the
    // leftover tail.
    m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
    return static_cast<int>(before - m_str.size());
}

int CString::Insert(int nIndex, char ch)
{
    // An index outside the text is not an error: a negative one inserts at the front, one too
    // large at the end.
    nIndex = std::clamp(nIndex, 0, GetLength());
    m_str.insert(static_cast<size_t>(nIndex), 1, ch);
    return GetLength();
}

int CString::Insert(int nIndex, LPCSTR psz)
{
    nIndex = std::clamp(nIndex, 0, GetLength());
    // psz may point into this text, whose bytes the insertion shifts or reallocates, so it is
    // copied first.
    std::string text(View(psz));
    m_str.insert(static_cast<size_t>(nIndex), text);
    return GetLength();
}

int CString::Delete(int nIndex, int nCount)
{
    int len = GetLength();
    nIndex = std::max(nIndex, 0);
    // Comparing nCount with the bytes left avoids the sum nIndex + nCount, which could overflow
    // for a huge count. A negative index was raised to 0 with the count unchanged, so Delete(-2,
    // 3) removes the first three characters.
    if (nCount > 0 && nIndex < len)
        m_str.erase(static_cast<size_t>(nIndex), static_cast<size_t>(std::min(nCount, len - nIndex)));
    return GetLength();
}

CString& CString::MakeUpper()
{
    // The length is passed along, so characters after a NUL byte are converted too.
    CharUpperBuffA(m_str.data(), static_cast<DWORD>(m_str.size()));
    return *this;
}

CString& CString::MakeLower()
{
    CharLowerBuffA(m_str.data(), static_cast<DWORD>(m_str.size()));
    return *this;
}

CString& CString::MakeReverse()
{
    std::reverse(m_str.begin(), m_str.end());
    return *this;
}

namespace {

template <typename Pred>
void TrimLeftIf(std::string& s, Pred pred)
{
    // Counting first and erasing once moves the remaining bytes a single time, however many are
    // trimmed.
    size_t n = 0;
    while (n < s.size() && pred(s[n]))
        ++n;
    s.erase(0, n);
}

template <typename Pred>
void TrimRightIf(std::string& s, Pred pred)
{
    size_t n = s.size();
    while (n > 0 && pred(s[n - 1]))
        --n;
    s.resize(n);
}

} // namespace

CString& CString::Trim()
{
    // Trimming the right end first leaves fewer bytes for the left trim to move.
    return TrimRight().TrimLeft();
}

CString& CString::Trim(char chTarget)
{
    return TrimRight(chTarget).TrimLeft(chTarget);
}

CString& CString::Trim(LPCSTR pszTargets)
{
    return TrimRight(pszTargets).TrimLeft(pszTargets);
}

CString& CString::TrimLeft()
{
    TrimLeftIf(m_str, IsWhite);
    return *this;
}

CString& CString::TrimLeft(char chTarget)
{
    TrimLeftIf(m_str, [chTarget](char c) { return c == chTarget; });
    return *this;
}

CString& CString::TrimLeft(LPCSTR pszTargets)
{
    // A null or empty pszTargets matches no character, so nothing is trimmed; the same holds for
    // TrimRight.
    TrimLeftIf(m_str, [pszTargets](char c) { return InSet(c, pszTargets); });
    return *this;
}

CString& CString::TrimRight()
{
    TrimRightIf(m_str, IsWhite);
    return *this;
}

CString& CString::TrimRight(char chTarget)
{
    TrimRightIf(m_str, [chTarget](char c) { return c == chTarget; });
    return *this;
}

CString& CString::TrimRight(LPCSTR pszTargets)
{
    TrimRightIf(m_str, [pszTargets](char c) { return InSet(c, pszTargets); });
    return *this;
}

CString operator+(const CString& a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, LPCSTR b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(LPCSTR a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, char b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(char a, const CString& b)
{
    CString r(a, 1);
    r += b;
    return r;
}

bool operator==(const CString& a, const CString& b)
{
    return a.str() == b.str();
}

bool operator==(const CString& a, LPCSTR b)
{
    // The view of b ends at its first NUL, so a text holding a NUL byte never equals a plain C
    // string. A null b equals the empty text.
    return a.str() == View(b);
}
