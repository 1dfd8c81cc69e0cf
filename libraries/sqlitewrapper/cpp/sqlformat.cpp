/*
 * Formats the variadic arguments with sqlite3_vmprintf, copies the SQLite-allocated result into a
 * std::string, and frees the original.
 */
#include "libraries/sqlitewrapper/cpp/sqlformat.h"

#include <sqlite3.h>

#include <cstdarg>

namespace sqlite {

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    char* text = sqlite3_vmprintf(format, args);
    va_end(args);
    // A null result means SQLite could not allocate the text.
    if (!text)
        return {};
    std::string result(text);
    sqlite3_free(text);
    return result;
}

} // namespace sqlite
