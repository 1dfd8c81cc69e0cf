#pragma once

// Internal to the driver layer: the native ODBC handles and their diagnostics. Included only by the
// driver's own .cpp files, so sql.h never reaches the rest of the program.

#include "dataaccess/driver/OdbcError.h"

#include <sql.h>
#include <sqlext.h>

#include <vector>

namespace odbc::detail {

// Owns one ODBC handle and frees it on destruction.
class Handle
{
public:
    Handle() = default;
    Handle(SQLSMALLINT type, SQLHANDLE parent);
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept : type_(other.type_), handle_(other.handle_) { other.handle_ = SQL_NULL_HANDLE; }
    Handle& operator=(Handle&& other) noexcept
    {
        if (this != &other) {
            reset();
            type_ = other.type_;
            handle_ = other.handle_;
            other.handle_ = SQL_NULL_HANDLE;
        }
        return *this;
    }

    SQLHANDLE get() const noexcept { return handle_; }
    SQLSMALLINT type() const noexcept { return type_; }
    explicit operator bool() const noexcept { return handle_ != SQL_NULL_HANDLE; }
    void reset() noexcept;

private:
    SQLSMALLINT type_ = 0;
    SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

std::vector<DiagRecord> Diagnostics(SQLSMALLINT type, SQLHANDLE handle);

// Throws DriverError with the handle's diagnostic records.
[[noreturn]] void Throw(SQLRETURN rc, const char* function, SQLSMALLINT type, SQLHANDLE handle);

// Throws DriverError with the handle's diagnostic records unless the call succeeded
// (SQL_SUCCESS or SQL_SUCCESS_WITH_INFO). Inline: it follows every call of every cell.
inline void Check(SQLRETURN rc, const char* function, SQLSMALLINT type, SQLHANDLE handle)
{
    if (!SQL_SUCCEEDED(rc)) [[unlikely]]
        Throw(rc, function, type, handle);
}

} // namespace odbc::detail
