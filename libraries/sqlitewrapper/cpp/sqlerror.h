#pragma once

#include "foundation/XException.h"

#include <string>
#include <string_view>

namespace sqlite {

// Raised for every failed SQLite call. The text reads "Sql Error: <connection's message> (<operation>)
// (<place>)", so a log line alone tells what failed and where. The full (extended) result code is
// kept; the subclasses below are chosen by its low byte, so callers can react to a busy file or a
// type mismatch without parsing text. Callers that only recover catch XException.
class SqlError : public XException
{
public:
    SqlError(int resultCode, std::string dbMessage, std::string operation, std::string place);

    // The full SQLite result code (extended codes included), or the wrapper's own −1 and 101.
    int ResultCode() const noexcept { return Code(); }
    // The connection's error message when the error was raised; empty without a connection.
    const std::string& DbMessage() const noexcept { return dbMessage_; }
    // What was attempted: "failed", SQLite's own error text, or the wrapper's description.
    const std::string& Operation() const noexcept { return operation_; }
    // The "Class::method" name of the wrapper operation that failed.
    const std::string& Place() const noexcept { return place_; }

private:
    std::string dbMessage_;
    std::string operation_;
    std::string place_;
};

// Result code 3 (SQLITE_PERM) and its extended codes.
class PermError : public SqlError
{
public:
    using SqlError::SqlError;
};

// Result code 4 (SQLITE_ABORT) and its extended codes.
class AbortError : public SqlError
{
public:
    using SqlError::SqlError;
};

// Result code 5 (SQLITE_BUSY): the file stayed locked for the whole busy time-out.
class BusyError : public SqlError
{
public:
    using SqlError::SqlError;
};

// Result code 10 (SQLITE_IOERR) and its extended codes.
class IOError : public SqlError
{
public:
    using SqlError::SqlError;
};

// Result code 20 (SQLITE_MISMATCH).
class DataTypeMismatchError : public SqlError
{
public:
    using SqlError::SqlError;
};

// The wrapper's own result codes, for failures that SQLite does not report itself.
inline constexpr int WrapperError = -1;      // no connection, no statement, unknown column
inline constexpr int NoStatementError = 101; // SQL text without a statement

// Throws the SqlError subclass that the low byte of resultCode selects (3 PermError, 4 AbortError,
// 5 BusyError, 10 IOError, 20 DataTypeMismatchError, anything else SqlError).
[[noreturn]] void RaiseSqlError(int resultCode, std::string_view dbMessage, std::string_view operation,
                                std::string_view place);

} // namespace sqlite
