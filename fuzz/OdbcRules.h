#pragma once

#include "foundation/XString.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A strict reader of ODBC connection strings, used as the yardstick for the strings the access layer
// builds: "key=value" pairs separated by ";", a value either plain (no ";", "{" or "}") or enclosed
// in braces with every "}" inside doubled. Anything a driver manager could read in more than one way
// is refused (no value).
namespace fuzz {

using OdbcPairs = std::vector<std::pair<std::string, std::string>>;

inline std::optional<OdbcPairs> ParseOdbcStrictly(std::string_view text)
{
    OdbcPairs pairs;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t equals = text.find('=', i);
        if (equals == std::string_view::npos)
            return std::nullopt;
        const std::string_view key = text.substr(i, equals - i);
        if (key.empty() || key.find_first_of(";{}") != std::string_view::npos)
            return std::nullopt;
        std::size_t j = equals + 1;
        std::string value;
        if (j < text.size() && text[j] == '{') {
            ++j;
            while (true) {
                if (j >= text.size())
                    return std::nullopt; // the brace is never closed
                if (text[j] == '}') {
                    if (j + 1 < text.size() && text[j + 1] == '}') {
                        value += '}';
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += text[j++];
            }
            if (j < text.size() && text[j] != ';')
                return std::nullopt; // text after the closing brace
        } else {
            const std::size_t end = std::min(text.find(';', j), text.size());
            value = std::string(text.substr(j, end - j));
            if (value.find_first_of("{}") != std::string::npos)
                return std::nullopt;
            j = end;
        }
        pairs.emplace_back(std::string(key), std::move(value));
        i = j < text.size() ? j + 1 : j;
    }
    return pairs;
}

// The pairs the access layer's ODBC string must hold for a source "dsn[;database]", a user and a
// password: the database part trimmed and left out when empty; no user means a trusted connection,
// and an empty password is left out.
inline OdbcPairs ExpectedOdbcPairs(const std::string& source, const std::string& user, const std::string& password)
{
    const std::size_t split = source.find(';');
    OdbcPairs pairs{{"DSN", source.substr(0, split)}};
    if (split != std::string::npos) {
        XString database(source.substr(split + 1));
        database.Trim();
        if (!database.IsEmpty())
            pairs.emplace_back("DATABASE", database.Std());
    }
    if (user.empty()) {
        pairs.emplace_back("Trusted_Connection", "yes");
    } else {
        pairs.emplace_back("UID", user);
        if (!password.empty())
            pairs.emplace_back("PWD", password);
    }
    return pairs;
}

} // namespace fuzz
