#include "dataaccess/ConnectionPassword.h"

#include "dataaccess/driver/ConnectionString.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>

namespace {

struct Span
{
    std::size_t begin;
    std::size_t end;
};

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// The end of a value that starts with an opening mark at i: just past its closing mark (a doubled
// closing mark stands for itself), or the end of the text when it is never closed.
std::size_t EndOfEnclosedValue(const std::string& text, std::size_t i)
{
    const char close = text[i] == '{' ? '}' : text[i];
    for (++i; i < text.size(); ++i) {
        if (text[i] != close)
            continue;
        if (i + 1 < text.size() && text[i + 1] == close) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return text.size();
}

// The value of the first pair whose key is exactly key, reading the pairs with the given opening
// marks: a key is only ever found at the start of a pair, never inside another pair's value. The
// value runs from the "=" to the ";" that ends the pair, text after a closing mark included.
std::optional<Span> ValueOf(const std::string& text, std::string_view key, std::string_view marks)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t equals = text.find('=', i);
        const std::size_t semicolon = text.find(';', i);
        if (equals == std::string::npos)
            return std::nullopt;
        if (semicolon < equals) {
            i = semicolon + 1;
            continue;
        }
        const std::size_t begin = equals + 1;
        std::size_t mark = begin;
        while (mark < text.size() && (text[mark] == ' ' || text[mark] == '\t'))
            ++mark;
        std::size_t end = mark;
        if (mark < text.size() && marks.find(text[mark]) != std::string_view::npos)
            end = EndOfEnclosedValue(text, mark);
        end = std::min(text.find(';', end), text.size());
        if (Trimmed(std::string_view(text).substr(i, equals - i)) == key)
            return Span{begin, end};
        i = end + 1;
    }
    return std::nullopt;
}

} // namespace

XString HidePassword(const XString& connectionString)
{
    const std::string& text = connectionString.Std();
    std::string hidden = text;
    // The access layer's own form encloses values in quotes, the driver's form in braces. The text
    // is read both ways and the password of each reading hidden, so that neither form can show it.
    for (std::string_view marks : {std::string_view("\"'"), std::string_view("{")}) {
        for (std::string_view key : {"Password", "PASSWORD", "PWD", "Pwd"}) {
            if (const std::optional<Span> value = ValueOf(text, key, marks)) {
                for (std::size_t i = value->begin; i < value->end; ++i)
                    hidden[i] = '*';
                break;
            }
        }
    }
    return XString(std::move(hidden));
}

XString HidePasswordsIn(const XString& message, const XString& connectionString)
{
    std::string text = message.Std();
    for (const auto& [key, value] : odbc::ParseConnectionString(connectionString.Std())) {
        std::string name = key;
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        if (value.empty() || (name != "PASSWORD" && name != "PWD"))
            continue;
        // The longer, quoted forms first, so that their marks are hidden along with the value.
        for (const std::string& form : {odbc::QuoteOdbcValue(value), odbc::QuoteConnectionValue(value), value}) {
            for (std::size_t at = text.find(form); at != std::string::npos; at = text.find(form, at + form.size()))
                std::fill_n(text.begin() + std::ptrdiff_t(at), form.size(), '*');
        }
    }
    return XString(std::move(text));
}
