#pragma once

// Internal to the wrapper: the one place where SQLite result codes become exceptions.

#include "libraries/sqlitewrapper/cpp/sqlerror.h"

#include <sqlite3.h>

namespace sqlite::detail {

// The connection's current error message, or empty text without a connection.
inline const char* ConnectionMessage(sqlite3* db)
{
    return db ? sqlite3_errmsg(db) : "";
}

// Raises when ok is false; the connection (may be null) supplies SQLite's own message.
inline void Check(bool ok, int resultCode, sqlite3* db, const char* place, const char* operation)
{
    if (!ok)
        RaiseSqlError(resultCode, ConnectionMessage(db), operation, place);
}

} // namespace sqlite::detail
