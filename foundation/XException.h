#pragma once

#include <cstdint>
#include <exception>
#include <string>

// The one exception type of the foundation library and of the layers built on it (database access,
// import-file writer). Carries a message and a 32-bit code: an operating-system or driver error
// number, or 0 when there is none.
class XException : public std::exception
{
public:
    // Largest message a formatted raise keeps; longer texts are cut, never overflow.
    static constexpr std::size_t MaxFormattedLength = 1024;

    explicit XException(std::string message, std::int32_t code = 0);

    const char* what() const noexcept override;
    const std::string& Message() const noexcept { return message_; }
    std::int32_t Code() const noexcept { return code_; }

    // Formats the message printf-style into a 1,025-byte buffer (so at most 1,024 characters are
    // kept) and throws it with the given code.
    [[noreturn]] static void Raise(std::int32_t code, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

private:
    std::string message_;
    std::int32_t code_;
};
