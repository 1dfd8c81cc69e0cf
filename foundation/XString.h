#pragma once

#include <QByteArray>
#include <QString>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

// The foundation library's byte string: owned bytes with an explicit length and a terminating zero,
// in the program's narrow 8-bit character set. Built for the export's row loop, so construction from
// C strings, std::string and QByteArray is a single copy (or a move) and nothing is shared.
//
// Operations change the string in place unless they return a new value. Allocation failures are
// raised as XException ("Failed to allocate memory." / "Failed to reallocate memory.").
class XString
{
public:
    XString() = default;
    XString(const char* text);                     // null gives the empty string
    XString(const char* data, std::size_t length); // bytes may contain zeros
    XString(std::string text) noexcept : text_(std::move(text)) {}
    XString(std::string_view text);
    XString(const QByteArray& bytes);
    // UTF-8 bytes of a framework string.
    explicit XString(const QString& text);

    // Decimal text of a number; FromDouble/FromFloat write n decimals after a "." (printf's %.nf under
    // the C locale), whatever the locale.
    static XString FromInt(std::int32_t value);
    static XString FromInt64(std::int64_t value);
    static XString FromDouble(double value, int decimals);
    static XString FromFloat(float value, int decimals);

    const char* Data() const noexcept { return text_.c_str(); } // always zero-terminated
    const char* c_str() const noexcept { return text_.c_str(); }
    std::size_t Length() const noexcept { return text_.size(); }
    bool IsEmpty() const noexcept { return text_.empty(); }
    char operator[](std::size_t index) const noexcept { return text_[index]; }
    const std::string& Std() const noexcept { return text_; }
    std::string_view View() const noexcept { return text_; }
    QByteArray ToQByteArray() const { return QByteArray(text_.data(), qsizetype(text_.size())); }
    QString ToQString() const { return QString::fromUtf8(text_.data(), qsizetype(text_.size())); }
    // Each byte one character: 8-bit file text that goes back out byte for byte through toLatin1.
    QString ToLatin1QString() const { return QString::fromLatin1(text_.data(), qsizetype(text_.size())); }

    XString& Append(const char* text);
    XString& Append(const char* data, std::size_t length);
    XString& Append(const XString& text) { return Append(text.text_.data(), text.text_.size()); }
    XString& Append(char c);
    XString& operator+=(const XString& text) { return Append(text); }
    XString& operator+=(const char* text) { return Append(text); }
    XString& operator+=(char c) { return Append(c); }

    // Cuts to the given length; a length at or beyond the current one changes nothing.
    void Truncate(std::size_t length);
    void Clear() noexcept { text_.clear(); }
    // Removes blank, tab, line feed, vertical tab, form feed and carriage return at both ends.
    void Trim();
    // The characters Trim removes, and what Trim leaves of a text, as a view of it.
    static bool IsSpace(char c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }
    static std::string_view Trimmed(std::string_view text) noexcept
    {
        while (!text.empty() && IsSpace(text.back()))
            text.remove_suffix(1);
        while (!text.empty() && IsSpace(text.front()))
            text.remove_prefix(1);
        return text;
    }
    // Removes every character found in the zero-terminated set.
    void DeleteChars(const char* set);
    // Removes every character whose code, taken as a signed 8-bit value, lies in [low, high]:
    // bytes from 128 up are negative and so stay for any range of positive codes.
    void DeleteRange(signed char low, signed char high);
    void Replace(char from, char to);
    // Removes every occurrence of text, searching again from the start after each removal, so a
    // removal that joins two halves of another occurrence removes that one too.
    void RemoveText(const char* text);
    // Only a to z change; other bytes, including those from 128 up, stay.
    void UpperCase();

    // Byte-wise three-way comparison (<0, 0, >0) and its variant on upper-cased bytes.
    int Compare(const XString& other) const noexcept;
    int CompareNoCase(const XString& other) const noexcept;

    // True when every character is a digit; the empty string counts.
    bool IsDigits() const noexcept;
    // True when every character is a digit except at most one ".".
    bool IsNumber() const noexcept;

    // Conversion through the C library's current locale (the system's narrow code page). A byte
    // sequence the locale cannot convert raises "XString::WinToWChar error" with errno as code.
    std::wstring ToWide() const;
    static XString FromWide(const std::wstring& text);

    friend bool operator==(const XString& a, const XString& b) noexcept { return a.text_ == b.text_; }
    friend bool operator==(const XString& a, const char* b) noexcept { return a.text_ == (b ? b : ""); }
    friend std::strong_ordering operator<=>(const XString& a, const XString& b) noexcept
    {
        return a.text_ <=> b.text_;
    }
    friend XString operator+(XString a, const XString& b) { return a.Append(b); }
    friend XString operator+(XString a, const char* b) { return a.Append(b); }

private:
    std::string text_;
};

// Writes the bytes unchanged (for logs and test messages).
std::ostream& operator<<(std::ostream& out, const XString& text);

template <>
struct std::hash<XString>
{
    std::size_t operator()(const XString& s) const noexcept { return std::hash<std::string>()(s.Std()); }
};
