/*
 * Allocates and frees ODBC handles, and turns a failed call into a DriverError carrying every
 * diagnostic record that can be read from the handle.
 */
#include "dataaccess/driver/OdbcHandle.h"

namespace odbc::detail {

Handle::Handle(SQLSMALLINT type, SQLHANDLE parent) : type_(type)
{
    const SQLRETURN rc = SQLAllocHandle(type, parent, &handle_);
    if (!SQL_SUCCEEDED(rc)) {
        // Nulled so that reset() and the destructor free nothing for a handle that was never
        // allocated.
        handle_ = SQL_NULL_HANDLE;
        std::vector<DiagRecord> records;
        // A failed allocation has no handle of its own, so its diagnostics come from the parent:
        // the connection for a statement, the environment otherwise. An environment has no parent
        // and so gets no records.
        if (parent != SQL_NULL_HANDLE)
            records = Diagnostics(type == SQL_HANDLE_STMT ? SQL_HANDLE_DBC : SQL_HANDLE_ENV, parent);
        throw DriverError("SQLAllocHandle", rc, std::move(records));
    }
}

void Handle::reset() noexcept
{
    if (handle_ != SQL_NULL_HANDLE)
        SQLFreeHandle(type_, handle_);
    handle_ = SQL_NULL_HANDLE;
}

std::vector<DiagRecord> Diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    std::vector<DiagRecord> records;
    // Records are numbered from 1. Reading stops at the first number SQLGetDiagRec does not return
    // successfully, which is the one past the last record.
    for (SQLSMALLINT i = 1;; ++i) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[SQL_MAX_MESSAGE_LENGTH + 1] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRec(type, handle, i, state, &native, message, sizeof message, &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        records.push_back({reinterpret_cast<const char*>(state), native, reinterpret_cast<const char*>(message)});
    }
    return records;
}

void Throw(SQLRETURN rc, const char* function, SQLSMALLINT type, SQLHANDLE handle)
{
    throw DriverError(function, rc, handle != SQL_NULL_HANDLE ? Diagnostics(type, handle) : std::vector<DiagRecord>{});
}

} // namespace odbc::detail
