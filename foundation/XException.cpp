/*
 * Builds the library's exception and raises printf-formatted ones.
 */
#include "foundation/XException.h"

#include <cstdarg>
#include <cstdio>

XException::XException(std::string message, std::int32_t code)
    : message_(std::move(message)), code_(code)
{
}

const char* XException::what() const noexcept
{
    return message_.c_str();
}

void XException::Raise(std::int32_t code, const char* format, ...)
{
    char buffer[MaxFormattedLength + 1];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf cuts overlong text at the buffer; a negative result marks an encoding failure and
    // leaves an empty message.
    if (written < 0)
        buffer[0] = '\0';
    throw XException(buffer, code);
}
