#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

// Shared by the fuzz targets: they are linked either with libFuzzer or with replay_main.cpp, which
// feeds them the committed corpus, so a failed check must end the process loudly in both. The
// message goes to file descriptor 2 itself: a target may have taken the stdio streams over to
// capture what the program writes.
#define FUZZ_CHECK(condition, what)                                                                    \
    do {                                                                                               \
        if (!(condition)) {                                                                            \
            dprintf(2, "%s:%d: check failed: %s (%s)\n", __FILE__, __LINE__, #condition,               \
                    std::string(what).c_str());                                                        \
            std::abort();                                                                              \
        }                                                                                              \
    } while (false)

namespace fuzz {

inline std::string_view AsText(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// The input cut at every separator; a trailing separator gives a last empty part.
inline std::vector<std::string> Split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// Makes non-printable bytes readable in a failure message.
inline std::string Printable(std::string_view text)
{
    std::string shown;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            shown += escaped;
        }
    }
    return shown;
}

} // namespace fuzz
