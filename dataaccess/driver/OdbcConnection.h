#pragma once

#include <memory>
#include <string>

namespace odbc {

class RecordSet;

// How a connection is opened.
struct ConnectOptions
{
    bool readOnly = true;         // SQL_ATTR_ACCESS_MODE = SQL_MODE_READ_ONLY
    int loginTimeoutSeconds = 100;
    int queryTimeoutSeconds = 100; // given to every statement of the connection
};

// One ODBC connection with its own environment. Opened with an ODBC connection string
// ("DSN=...;DATABASE=...;UID=...;PWD=..."), never with a prompt: the data source, user and password go
// to SQLConnectW as separate wide values (so the driver gets the characters, whatever its character
// set), and the database is then selected with SQL_ATTR_CURRENT_CATALOG. A string with further keys
// (a trusted connection) goes to SQLDriverConnectW; it must hold no password. Record sets opened on it
// are closed when the connection closes, because the driver manager frees their statements on
// disconnect.
//
// Errors of the driver are thrown as odbc::DriverError.
class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the connection; an open one is closed first. A driver that cannot apply an option
    // (access mode, time-out) is still connected: the options are requests, not conditions. A database
    // the driver does not select (an error, or "option value changed") fails the open.
    void Open(const std::string& odbcConnectionString, const ConnectOptions& options = {});
    bool IsOpen() const noexcept;
    // Closes every record set of the connection, then disconnects. Does nothing when not open.
    void Close();

    // SQLGetInfo(SQL_DBMS_NAME) of the open connection ("SQLite", "Microsoft SQL Server", ...).
    std::string DbmsName() const;
    int QueryTimeoutSeconds() const noexcept;

private:
    friend class RecordSet;
    void SelectDatabase(const std::string& database);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace odbc
