/*
 * Wraps a byte string and turns each allocation failure of the standard string into an XException
 * with a fixed message. Case handling and digit tests look at single ASCII bytes. Wide conversion
 * goes through the C library's multibyte functions, so it follows the current LC_CTYPE locale.
 */
#include "foundation/XString.h"

#include "foundation/XException.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <cwchar>
#include <new>
#include <ostream>

namespace {

[[noreturn]] void RaiseAllocate()
{
    throw XException("Failed to allocate memory.");
}

[[noreturn]] void RaiseReallocate()
{
    throw XException("Failed to reallocate memory.");
}

// std::string reports a failed or oversized allocation as bad_alloc or length_error; both become
// the same message.
std::string CopyBytes(const char* data, std::size_t length)
{
    try {
        return std::string(data, length);
    } catch (const std::bad_alloc&) {
        RaiseAllocate();
    } catch (const std::length_error&) {
        RaiseAllocate();
    }
}

char UpperByte(char c) noexcept
{
    // Only a to z change; the bytes of UTF-8 sequences and other non-ASCII bytes stay as they are.
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool IsDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

} // namespace

XString::XString(const char* text)
    : text_(text ? CopyBytes(text, std::strlen(text)) : std::string())
{
}

XString::XString(const char* data, std::size_t length)
    : text_(CopyBytes(data, length))
{
}

XString::XString(std::string_view text)
    : text_(CopyBytes(text.data(), text.size()))
{
}

XString::XString(const QByteArray& bytes)
    : text_(CopyBytes(bytes.constData(), std::size_t(bytes.size())))
{
}

XString::XString(const QString& text)
    : XString(text.toUtf8())
{
}

XString XString::FromInt(std::int32_t value)
{
    return XString(std::to_string(value));
}

XString XString::FromInt64(std::int64_t value)
{
    return XString(std::to_string(value));
}

XString XString::FromDouble(double value, int decimals)
{
    // Locale-free, unlike printf: "." whatever LC_NUMERIC says. The largest double has 309 digits.
    if (decimals < 0) // as printf takes a negative precision
        decimals = 6;
    std::string text(std::size_t(320 + decimals), '\0');
    // Fixed notation with the given number of decimals: 3.14159 with 2 gives "3.14".
    const auto written =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
    // to_chars writes no terminator; the string is cut at the end pointer it returns.
    text.resize(std::size_t(written.ptr - text.data()));
    return XString(std::move(text));
}

XString XString::FromFloat(float value, int decimals)
{
    return FromDouble(double(value), decimals);
}

XString& XString::Append(const char* text)
{
    return text ? Append(text, std::strlen(text)) : *this;
}

XString& XString::Append(const char* data, std::size_t length)
{
    try {
        text_.append(data, length);
    } catch (const std::bad_alloc&) {
        RaiseReallocate();
    } catch (const std::length_error&) {
        RaiseReallocate();
    }
    return *this;
}

XString& XString::Append(char c)
{
    return Append(&c, 1);
}

void XString::Truncate(std::size_t length)
{
    if (length < text_.size())
        text_.resize(length);
}

void XString::Trim()
{
    const std::string_view trimmed = Trimmed(text_);
    // begin is the offset of the trimmed view inside text_; the tail is erased first because
    // erasing the head first would shift the tail's start by begin.
    const std::size_t begin = std::size_t(trimmed.data() - text_.data());
    text_.erase(begin + trimmed.size());
    text_.erase(0, begin);
}

void XString::DeleteChars(const char* set)
{
    if (!set || !*set)
        return;
    // A NUL byte is kept on purpose, since strchr would find the set's own terminator when
    // searching for '\0'.
    std::erase_if(text_, [set](char c) { return c != '\0' && std::strchr(set, c) != nullptr; });
}

void XString::DeleteRange(signed char low, signed char high)
{
    std::erase_if(text_, [low, high](char c) {
        // Bytes compare as signed, so 0x80 to 0xFF are negative: DeleteRange(-128, 31) removes the
        // control characters and every non-ASCII byte.
        const auto code = static_cast<signed char>(c);
        return code >= low && code <= high;
    });
}

void XString::Replace(char from, char to)
{
    for (char& c : text_)
        if (c == from)
            c = to;
}

void XString::RemoveText(const char* text)
{
    if (!text || !*text)
        return;
    const std::size_t length = std::strlen(text);
    // The search restarts from the beginning after each removal, so text joined by a removal is
    // removed too: removing "ab" from "aabb" leaves "ab", then the empty string.
    for (std::size_t at = text_.find(text); at != std::string::npos; at = text_.find(text))
        text_.erase(at, length);
}

void XString::UpperCase()
{
    for (char& c : text_)
        c = UpperByte(c);
}

int XString::Compare(const XString& other) const noexcept
{
    const int result = text_.compare(other.text_);
    // std::string::compare may return any negative or positive value; this narrows it to -1, 0 or
    // 1.
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

int XString::CompareNoCase(const XString& other) const noexcept
{
    const std::size_t common = std::min(text_.size(), other.text_.size());
    for (std::size_t i = 0; i < common; ++i) {
        // Bytes compare as unsigned after ASCII upper-casing; when one string is a prefix of the
        // other, the shorter sorts first.
        const auto a = static_cast<unsigned char>(UpperByte(text_[i]));
        const auto b = static_cast<unsigned char>(UpperByte(other.text_[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (text_.size() == other.text_.size())
        return 0;
    return text_.size() < other.text_.size() ? -1 : 1;
}

bool XString::IsDigits() const noexcept
{
    // An empty string counts as all digits; IsNumber likewise accepts the empty string and a lone
    // point.
    for (char c : text_)
        if (!IsDigit(c))
            return false;
    return true;
}

bool XString::IsNumber() const noexcept
{
    bool seenPoint = false;
    for (char c : text_) {
        if (c == '.' && !seenPoint)
            seenPoint = true;
        else if (!IsDigit(c))
            return false;
    }
    return true;
}

std::wstring XString::ToWide() const
{
    std::wstring wide;
    std::mbstate_t state{};
    const char* at = text_.data();
    std::size_t left = text_.size();
    while (left > 0) {
        wchar_t wc = 0;
        // Decoding follows the current LC_CTYPE locale; -1 is an invalid sequence (errno set by
        // mbrtowc), and -2 a sequence cut off at the end, reported as EILSEQ.
        const std::size_t used = std::mbrtowc(&wc, at, left, &state);
        if (used == std::size_t(-1) || used == std::size_t(-2)) {
            const int code = used == std::size_t(-1) ? errno : EILSEQ;
            XException::Raise(code, "XString::WinToWChar error");
        }
        const std::size_t step = used == 0 ? 1 : used; // an embedded zero byte is one character
        wide.push_back(wc);
        at += step;
        left -= step;
    }
    return wide;
}

XString XString::FromWide(const std::wstring& text)
{
    std::string narrow;
    std::mbstate_t state{};
    char buffer[MB_LEN_MAX];
    for (wchar_t wc : text) {
        const std::size_t used = std::wcrtomb(buffer, wc, &state);
        if (used == std::size_t(-1))
            narrow.push_back('?'); // unrepresentable in the narrow code page
        else
            narrow.append(buffer, used);
    }
    return XString(std::move(narrow));
}

std::ostream& operator<<(std::ostream& out, const XString& text)
{
    // The length is given explicitly so embedded NUL bytes are written too.
    return out.write(text.Data(), std::streamsize(text.Length()));
}
