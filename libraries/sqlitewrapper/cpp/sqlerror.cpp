/*
 * Builds the wrapper's exceptions. The SqlError constructor composes the "Sql Error: ..." text for
 * XException together with the result code, and keeps the message, operation and place separately.
 * RaiseSqlError copies its views into owned strings and throws the subclass chosen by the code.
 */
#include "libraries/sqlitewrapper/cpp/sqlerror.h"

#include <sqlite3.h>

namespace sqlite {
namespace {

std::string FormatMessage(std::string_view dbMessage, std::string_view operation, std::string_view place)
{
    std::string message = "Sql Error: ";
    // Example: message "database is locked", operation "failed" and place "sqlite::Query::Step"
    // give "Sql Error: database is locked (failed) (sqlite::Query::Step)".
    message.append(dbMessage).append(" (").append(operation).append(") (").append(place).append(")");
    return message;
}

} // namespace

SqlError::SqlError(int resultCode, std::string dbMessage, std::string operation, std::string place)
    : XException(FormatMessage(dbMessage, operation, place), resultCode),
      dbMessage_(std::move(dbMessage)),
      operation_(std::move(operation)),
      place_(std::move(place))
{
}

void RaiseSqlError(int resultCode, std::string_view dbMessage, std::string_view operation, std::string_view place)
{
    std::string message(dbMessage);
    std::string what(operation);
    std::string where(place);
    // Extended codes carry their primary code in the low byte, so they select the same class.
    switch (resultCode & 0xff) {
    case SQLITE_PERM:
        throw PermError(resultCode, std::move(message), std::move(what), std::move(where));
    case SQLITE_ABORT:
        throw AbortError(resultCode, std::move(message), std::move(what), std::move(where));
    case SQLITE_BUSY:
        throw BusyError(resultCode, std::move(message), std::move(what), std::move(where));
    case SQLITE_IOERR:
        throw IOError(resultCode, std::move(message), std::move(what), std::move(where));
    case SQLITE_MISMATCH:
        throw DataTypeMismatchError(resultCode, std::move(message), std::move(what), std::move(where));
    default:
        throw SqlError(resultCode, std::move(message), std::move(what), std::move(where));
    }
}

} // namespace sqlite
