#pragma once

#include <string>
#include <type_traits>

namespace sqlite {

// Formats with SQLite's printf: "%s" inserts text unchanged, "%q" doubles single quotes, "%Q" also
// adds the surrounding quotes (and writes NULL for a null pointer), "%w" doubles double quotes for
// identifiers. Any text from outside the program goes in through %q or %Q, never %s. Gives empty
// text when SQLite cannot allocate the result.
std::string Format(const char* format, ...);

namespace detail {
// SQLite's printf reads its arguments as C varargs: only numbers and C strings may be passed.
template <class Arg>
inline constexpr bool IsPrintfArgument = std::is_arithmetic_v<Arg> || std::is_pointer_v<Arg>;
} // namespace detail

} // namespace sqlite
