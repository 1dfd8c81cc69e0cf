#include "libraries/sqlitewrapper/cpp/database.h"

#include "libraries/sqlitewrapper/cpp/resultcheck.h"

namespace sqlite {
namespace {
constexpr const char* OpenPlace = "sqlite::Database::Open";
constexpr const char* ExecutePlace = "sqlite::Database::Execute";
} // namespace

Database::~Database()
{
    // close_v2 never fails on statements still alive: it defers the close until they are
    // finalized, so a connection is never leaked here.
    if (db_)
        sqlite3_close_v2(db_);
}

void Database::Open(const std::string& fileName, std::string_view password, int flags)
{
    // Without a codec there is no key call; refusing before the file is touched keeps an encrypted
    // database from being mistaken for a damaged one and leaves no new file behind.
    if (!password.empty())
        RaiseSqlError(SQLITE_NOTADB, "encryption is not supported by this SQLite build",
                      "Unable to decrypt database.", OpenPlace);

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(fileName.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = detail::ConnectionMessage(db);
        sqlite3_close(db);
        RaiseSqlError(rc, message, "failed", OpenPlace);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, BusyTimeoutMs);
    db_ = db;
    fileName_ = fileName;
}

void Database::Close()
{
    if (!db_)
        return;
    int rc = sqlite3_close(db_);
    detail::Check(rc == SQLITE_OK, rc, db_, "sqlite::Database::Close", "failed");
    db_ = nullptr;
}

int Database::Execute(const std::string& sql)
{
    if (!db_)
        RaiseSqlError(WrapperError, "", "db not open", ExecutePlace);
    char* error = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string operation = error ? error : "failed";
        sqlite3_free(error);
        RaiseSqlError(rc, sqlite3_errmsg(db_), operation, ExecutePlace);
    }
    return sqlite3_changes(db_);
}

} // namespace sqlite
