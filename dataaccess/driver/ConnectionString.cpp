/*
 * Reads and writes two connection-string forms with one splitter: splitPairs walks "key=value;"
 * segments, and the OLE DB and ODBC forms differ only in which first character opens a quoted
 * value and which character closes it. Each quoting function writes what its matching parser reads
 * back, doubling the closing character inside a quoted value. ToOdbcConnectionString parses the
 * OLE DB form, renames the keys it knows, and quotes every value again with QuoteOdbcValue.
 */
#include "dataaccess/driver/ConnectionString.h"

#include <algorithm>
#include <cctype>

namespace odbc {

namespace {

bool isBlank(char c)
{
    // Only space and tab, used to skip the blanks between "=" and a value's first character so
    // that a quote after "= " still opens a quoted value.
    return c == ' ' || c == '\t';
}

std::string trimmed(const std::string& text)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Any character that trimmed() removes, so that a value the reader would trim is always quoted.
bool hasOuterBlank(const std::string& value)
{
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    return !value.empty() && (space(value.front()) || space(value.back()));
}

// Splits "key=value;..." into pairs. closingOf names, for a value's first character, the character that
// ends a quoted value ('\0' when the value is not quoted); inside, that character doubled stands for itself.
template <typename ClosingOf>
ConnectionPairs splitPairs(const std::string& text, ClosingOf closingOf)
{
    ConnectionPairs pairs;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t equals = text.find('=', i);
        const std::size_t semicolon = text.find(';', i);
        // A segment with no "=" before its ";" is skipped: in "a;b=c" the ";" at 1 comes before
        // the "=" at 3, so reading resumes at 2. With neither "=" nor ";" left, the rest of the
        // text is dropped.
        if (equals == std::string::npos || (semicolon != std::string::npos && semicolon < equals)) {
            if (semicolon == std::string::npos)
                break;
            i = semicolon + 1; // a segment without "=" carries nothing
            continue;
        }
        std::string key = trimmed(text.substr(i, equals - i));
        std::size_t j = equals + 1;
        while (j < text.size() && isBlank(text[j]))
            ++j;
        std::string value;
        // The quoting is decided by the first non-blank character after "=", so `k= "x;y"` yields
        // the value x;y.
        const char closing = j < text.size() ? closingOf(text[j]) : '\0';
        if (closing != '\0') {
            ++j;
            while (j < text.size()) {
                if (text[j] == closing) {
                    // A doubled closing character stands for one: `"a""b"` reads as a"b. A single
                    // one ends the value.
                    if (j + 1 < text.size() && text[j + 1] == closing) {
                        value += closing;
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += text[j++];
            }
            // Text after the closing quote up to the next ";" is discarded. A quote that is never
            // closed takes the rest of the text as its value.
            const std::size_t next = text.find(';', j);
            i = next == std::string::npos ? text.size() : next + 1;
        } else {
            const std::size_t next = text.find(';', j);
            value = trimmed(text.substr(j, next == std::string::npos ? std::string::npos : next - j));
            i = next == std::string::npos ? text.size() : next + 1;
        }
        // A pair with an empty key, as in "=x;", is dropped. Repeated keys are all kept, in their
        // order.
        if (!key.empty())
            pairs.emplace_back(std::move(key), std::move(value));
    }
    return pairs;
}

} // namespace

std::string QuoteConnectionValue(const std::string& value)
{
    // A leading quote forces quoting because the parser would otherwise take it as an opening
    // quote. A quote further in needs nothing: `say "hi"` passes unchanged, while `a;b` becomes
    // `"a;b"`.
    const bool needsQuotes = value.find(';') != std::string::npos || hasOuterBlank(value)
                          || (!value.empty() && (value.front() == '"' || value.front() == '\''));
    if (!needsQuotes)
        return value;
    std::string quoted = "\"";
    for (char c : value) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

ConnectionPairs ParseConnectionString(const std::string& text)
{
    return splitPairs(text, [](char first) { return first == '"' || first == '\'' ? first : '\0'; });
}

std::string QuoteOdbcValue(const std::string& value)
{
    // A value holding "{" anywhere, including at its start, is braced. Only "}" is doubled,
    // because only "}" ends a braced value: `p}w` becomes `{p}}w}`.
    const bool needsBraces = value.find_first_of(";{}") != std::string::npos || hasOuterBlank(value);
    if (!needsBraces)
        return value;
    std::string quoted = "{";
    for (char c : value) {
        quoted += c;
        if (c == '}')
            quoted += '}';
    }
    return quoted + "}";
}

ConnectionPairs ParseOdbcConnectionString(const std::string& text)
{
    return splitPairs(text, [](char first) { return first == '{' ? '}' : '\0'; });
}

std::string ToOdbcConnectionString(const std::string& oleDbText)
{
    std::string result;
    for (const auto& [key, value] : ParseConnectionString(oleDbText)) {
        const std::string name = upper(key);
        std::string odbcKey;
        // The provider keys are dropped entirely.
        if (name == "PROVIDER" || name == "PERSIST SECURITY INFO")
            continue;
        if (name == "DATA SOURCE" || name == "DSN")
            odbcKey = "DSN";
        else if (name == "DATABASE")
            odbcKey = "DATABASE";
        else if (name == "USER ID" || name == "UID")
            odbcKey = "UID";
        else if (name == "PASSWORD" || name == "PWD")
            odbcKey = "PWD";
        else if (name == "TRUSTED_CONNECTION")
            odbcKey = "Trusted_Connection";
        else
            odbcKey = key;
        // Every pair ends with ";", the last one included. An input with no pairs gives "".
        result += odbcKey + "=" + QuoteOdbcValue(value) + ";";
    }
    return result;
}

} // namespace odbc
