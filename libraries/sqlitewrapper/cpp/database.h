#pragma once

// The chief header of the SQLite wrapper: a connection (sqlite::Database), its statements
// (sqlite::Query) and the exceptions that every failed SQLite call raises (sqlite::SqlError and
// subclasses). SQLite's own header stays inside the wrapper.

#include "libraries/sqlitewrapper/cpp/query.h"
#include "libraries/sqlitewrapper/cpp/sqlerror.h"
#include "libraries/sqlitewrapper/cpp/sqlformat.h"

#include <string>
#include <string_view>

struct sqlite3;

namespace sqlite {

// One connection to one SQLite database file. Opened by Open, closed by Close or on destruction.
// The connection reports extended result codes and waits up to 30 seconds for a file that another
// process holds locked before a BusyError is raised.
class Database
{
public:
    // Open flags, the values of SQLite's SQLITE_OPEN_* constants.
    static constexpr int OpenReadOnly = 0x1;
    static constexpr int OpenReadWrite = 0x2;
    static constexpr int OpenCreate = 0x4;

    static constexpr int BusyTimeoutMs = 30000;

    Database() = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    // Closes an open connection; a failure to close is swallowed, so destruction never raises.
    ~Database();

    // Opens fileName with the given flags; must not be called while a connection is open (ask
    // IsOpen first). An empty password opens without a key. This SQLite build has no encryption
    // codec, so a non-empty password raises "Unable to decrypt database." and opens nothing.
    // A failed open leaves the object closed. Place of every error: "sqlite::Database::Open".
    void Open(const std::string& fileName, std::string_view password = {},
              int flags = OpenReadWrite | OpenCreate);

    // Closes the connection. Statements still unfinalized make SQLite refuse (a BusyError); the
    // connection then stays open, so that it can be closed once they are finalized.
    void Close();

    bool IsOpen() const noexcept { return db_ != nullptr; }
    const std::string& FileName() const noexcept { return fileName_; }

    // Runs one or more SQL commands and returns the number of rows the last one changed.
    // Raises "db not open" (code −1) without a connection and SQLite's own error text on failure,
    // with place "sqlite::Database::Execute".
    int Execute(const std::string& sql);

    // Formats with SQLite's printf (see sqlite::Format: "%q" for outside text) and runs the result.
    template <class... Args>
        requires(sizeof...(Args) > 0 && (detail::IsPrintfArgument<Args> && ...))
    int Execute(const char* format, Args... args)
    {
        return Execute(Format(format, args...));
    }

private:
    friend class QueryImp;
    sqlite3* Handle() const noexcept { return db_; }

    sqlite3* db_ = nullptr;
    std::string fileName_;
};

} // namespace sqlite
