// CString: 8-bit text in the cp1252 code page. The text keeps its own length,
// so a NUL byte inside it is a character like any other; c_str-style access
// (operator LPCSTR) always sees a terminated buffer.
#pragma once

#include "platform/win32/Types.h"

#include <cstdarg>
#include <string>
#include <string_view>

class CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString(LPCSTR psz);                      // null gives the empty text
    CString(LPCSTR pch, int nLength);         // nLength bytes, NULs included
    CString(const unsigned char* psz);
    explicit CString(char ch, int nRepeat = 1);
    CString(std::string_view sv);
    CString(const std::string& s);

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(LPCSTR psz);
    CString& operator=(char ch);
    CString& operator=(std::string_view sv);
    CString& operator=(const std::string& s) { return *this = std::string_view(s); }

    // Length and access.
    int GetLength() const { return static_cast<int>(m_str.size()); }
    BOOL IsEmpty() const { return m_str.empty(); }
    void Empty();
    // Index outside 0 .. GetLength()-1 raises CInvalidArgException.
    char GetAt(int nIndex) const;
    void SetAt(int nIndex, char ch);
    char operator[](int nIndex) const { return GetAt(nIndex); }
    operator LPCSTR() const { return m_str.c_str(); }
    LPCSTR GetString() const { return m_str.c_str(); }
    // The standard-string view of the same bytes.
    const std::string& str() const { return m_str; }

    // Direct buffer access. GetBuffer(n) gives room for at least n characters
    // plus a terminator; ReleaseBuffer(-1) takes the length up to the first NUL
    // (never past the buffer), ReleaseBuffer(n) takes n.
    LPSTR GetBuffer();
    LPSTR GetBuffer(int nMinBufLength);
    LPSTR GetBufferSetLength(int nNewLength);
    void ReleaseBuffer(int nNewLength = -1);
    void ReleaseBufferSetLength(int nNewLength) { ReleaseBuffer(nNewLength); }
    void Preallocate(int nLength);
    void FreeExtra();

    // printf formatting in the "C" locale (decimal point '.').
    void Format(LPCSTR pszFormat, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(LPCSTR pszFormat, va_list args);
    void AppendFormat(LPCSTR pszFormat, ...) __attribute__((format(printf, 2, 3)));
    void AppendFormatV(LPCSTR pszFormat, va_list args);

    // Concatenation.
    CString& operator+=(const CString& s);
    CString& operator+=(LPCSTR psz);
    CString& operator+=(char ch);
    CString& operator+=(std::string_view sv);
    void Append(const CString& s) { *this += s; }
    void Append(LPCSTR psz) { *this += psz; }
    void Append(LPCSTR pch, int nLength);
    void AppendChar(char ch) { *this += ch; }

    // Comparison: byte order (characters as unsigned 0..255); results -1, 0, 1.
    int Compare(LPCSTR psz) const;
    int Compare(const CString& s) const;
    // Case-insensitive: cp1252 letters folded (e with acute equals E with acute).
    int CompareNoCase(LPCSTR psz) const;
    int CompareNoCase(const CString& s) const;
    // Collation in the "C" locale is byte order.
    int Collate(LPCSTR psz) const { return Compare(psz); }
    int CollateNoCase(LPCSTR psz) const { return CompareNoCase(psz); }

    // Extraction; counts and positions are clamped to the text.
    CString Left(int nCount) const;
    CString Right(int nCount) const;
    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString SpanIncluding(LPCSTR pszCharSet) const;
    CString SpanExcluding(LPCSTR pszCharSet) const;
    // The next token at or after iStart, delimited by any of pszTokens; iStart
    // moves past it. When no token is left the result is empty and iStart -1.
    CString Tokenize(LPCSTR pszTokens, int& iStart) const;

    // Searching; -1 when not found or when nStart lies outside the text.
    int Find(char ch, int nStart = 0) const;
    int Find(LPCSTR pszSub, int nStart = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(LPCSTR pszCharSet) const;

    // Editing.
    int Replace(char chOld, char chNew);            // count of replaced characters
    int Replace(LPCSTR pszOld, LPCSTR pszNew);      // count of replaced occurrences
    int Remove(char ch);                            // count of removed characters
    int Insert(int nIndex, char ch);                // new length
    int Insert(int nIndex, LPCSTR psz);             // new length
    int Delete(int nIndex, int nCount = 1);         // new length
    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();
    // Trimming: white space is ' ', '\t', '\n', '\v', '\f', '\r'.
    CString& Trim();
    CString& Trim(char chTarget);
    CString& Trim(LPCSTR pszTargets);
    CString& TrimLeft();
    CString& TrimLeft(char chTarget);
    CString& TrimLeft(LPCSTR pszTargets);
    CString& TrimRight();
    CString& TrimRight(char chTarget);
    CString& TrimRight(LPCSTR pszTargets);

    void swap(CString& other) noexcept { m_str.swap(other.m_str); }

private:
    std::string m_str;
    // While a buffer from GetBuffer is out, m_str holds the whole buffer.
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, LPCSTR b);
CString operator+(LPCSTR a, const CString& b);
CString operator+(const CString& a, char b);
CString operator+(char a, const CString& b);

// Equality compares the whole text, NUL bytes included.
bool operator==(const CString& a, const CString& b);
bool operator==(const CString& a, LPCSTR b);
inline bool operator==(LPCSTR a, const CString& b) { return b == a; }
inline bool operator!=(const CString& a, const CString& b) { return !(a == b); }
inline bool operator!=(const CString& a, LPCSTR b) { return !(a == b); }
inline bool operator!=(LPCSTR a, const CString& b) { return !(b == a); }
inline bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
inline bool operator<(const CString& a, LPCSTR b) { return a.Compare(b) < 0; }
inline bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
inline bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
inline bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }

template <>
struct std::hash<CString> {
    size_t operator()(const CString& s) const noexcept { return std::hash<std::string>()(s.str()); }
};
