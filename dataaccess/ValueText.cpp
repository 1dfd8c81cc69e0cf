/*
 * Turns driver values into text, 32-bit integers and booleans, with no locale applied.
 * ValueTextView is the core: text comes back as a view of the value's own bytes, while numbers and
 * dates are formatted into the caller's scratch string, and booleans come from fixed literals.
 * ValueText copies that view into an XString. TranslateInt keeps the low 32 bits of wider integers
 * and reads DECIMAL from its text digit by digit. ValueBool treats any non-zero number, or text
 * other than empty or "0", as true.
 */
#include "dataaccess/ValueText.h"

#include "foundation/XDateTime.h"

#include <charconv>
#include <cmath>

using odbc::Value;
using odbc::ValueTag;

namespace {

// Four decimals after a "." (the largest double has 309 digits before it), then the trailing "0"s and a
// trailing "." removed. Locale-free, unlike printf: "." whatever LC_NUMERIC says.
void AssignReal(double value, std::string& out)
{
    char buffer[320];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
    std::size_t length = std::size_t(written.ptr - buffer);
    // 2.5 is written 2.5000 and trimmed to 2.5; 3.0 and 0.0 trim to 3 and 0.
    while (length > 0 && buffer[length - 1] == '0')
        --length;
    if (length > 0 && buffer[length - 1] == '.')
        --length;
    out.assign(buffer, length);
}

template <class Integer>
void AssignInteger(Integer value, std::string& out)
{
    char buffer[24];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.assign(buffer, std::size_t(written.ptr - buffer));
}

} // namespace

XString RealText(double value)
{
    std::string text;
    AssignReal(value, text);
    return XString(std::move(text));
}

// The view stays valid only while value and scratch are untouched; the next call with the same
// scratch overwrites it.
std::string_view ValueTextView(const Value& value, std::string& scratch)
{
    switch (value.tag) {
    case ValueTag::Text: return value.bytes;
    case ValueTag::I2:
    case ValueTag::I4:
    case ValueTag::Int:
    case ValueTag::I8: AssignInteger(value.integer, scratch); return scratch;
    case ValueTag::UI1:
    case ValueTag::UI2:
    case ValueTag::UI4:
    case ValueTag::UI8: AssignInteger(value.unsignedInteger, scratch); return scratch;
    case ValueTag::R4:
    case ValueTag::R8:
    case ValueTag::Decimal: AssignReal(value.real, scratch); return scratch;
    case ValueTag::Date:
        scratch = XDateTime::FromAutomationDate(value.real).Format("YYYY/MM/DD HH:NN:SS").Std();
        return scratch;
    case ValueTag::Bool: return value.integer ? "True" : "False";
    // Null, binary and any other tag give an empty view.
    default: return {};
    }
}

XString ValueText(const Value& value)
{
    std::string scratch;
    return XString(ValueTextView(value, scratch));
}

namespace {

// Keeps the low 32 bits as a signed number: 4294967301 gives 5, and 4294967295 gives -1.
std::int32_t low32(std::uint64_t bits)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
}

// The integer part of a DECIMAL's exact text, truncated toward zero, as its low 32 bits: read digit by
// digit, so large values are neither rounded through a double nor cut at 64 bits, and no locale applies.
std::int32_t decimalLow32(const std::string& text)
{
    // " -12.7" skips the space, notes the sign, reads 12, stops at "." and gives -12. The unsigned
    // arithmetic wraps modulo 2^32, which yields the low 32 bits.
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        ++at;
    std::uint32_t magnitude = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        magnitude = magnitude * 10 + static_cast<std::uint32_t>(text[at] - '0');
    return low32(negative ? 0u - magnitude : magnitude);
}

bool decimalIsZero(const std::string& text)
{
    // Any digit from 1 to 9 anywhere, including after the point, means non-zero: "0.000" is zero,
    // "0.001" is not.
    for (char c : text)
        if (c >= '1' && c <= '9')
            return false;
    return true;
}

} // namespace

std::int32_t TranslateInt(const Value& value)
{
    switch (value.tag) {
    case ValueTag::I1:
    case ValueTag::I2: return static_cast<std::int32_t>(value.integer);
    case ValueTag::I4:
    case ValueTag::Int:
    case ValueTag::I8: return low32(static_cast<std::uint64_t>(value.integer));
    case ValueTag::UI4:
    case ValueTag::UI8:
    case ValueTag::UI1:
    case ValueTag::UI2: return low32(value.unsignedInteger);
    case ValueTag::R4:
    // Truncated toward zero, so -2.7 gives -2.
    case ValueTag::R8: return static_cast<std::int32_t>(static_cast<std::int64_t>(std::trunc(value.real)));
    case ValueTag::Decimal: return decimalLow32(value.bytes);
    // Only plain digits are read: "42" gives 42, while a sign, space or point, or empty text,
    // gives 0.
    case ValueTag::Text: {
        std::uint32_t number = 0;
        for (char c : value.bytes) {
            if (c < '0' || c > '9')
                return 0;
            number = number * 10 + static_cast<std::uint32_t>(c - '0');
        }
        return static_cast<std::int32_t>(number);
    }
    case ValueTag::Bool: return value.integer ? 1 : 0;
    default: return 0;
    }
}

bool ValueBool(const Value& value)
{
    switch (value.tag) {
    case ValueTag::I1:
    case ValueTag::I2:
    case ValueTag::I4:
    case ValueTag::Int:
    case ValueTag::I8:
    case ValueTag::Bool: return value.integer != 0;
    case ValueTag::UI1:
    case ValueTag::UI2:
    case ValueTag::UI4:
    case ValueTag::UI8: return value.unsignedInteger != 0;
    case ValueTag::R4:
    case ValueTag::R8: return value.real != 0.0;
    case ValueTag::Decimal: return !decimalIsZero(value.bytes);
    // False only when the text is empty or exactly "0"; "0.0" and "false" read as true.
    case ValueTag::Text: return !value.bytes.empty() && value.bytes != "0";
    default: return false;
    }
}
