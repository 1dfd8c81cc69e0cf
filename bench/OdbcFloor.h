#pragma once

// What the baseline and floor programs share: plain ODBC handles and errors, the connection to the DSN
// on the driver manager and driver the program uses, and their command line and statement files. They
// use no code of the program on purpose: they show what the same work costs without it.

#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace odbcfloor {

[[noreturn]] inline void Fail(const std::string& what, SQLSMALLINT type, SQLHANDLE handle)
{
    std::string text = what;
    SQLCHAR state[6] = {}, message[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    for (SQLSMALLINT i = 1; SQLGetDiagRec(type, handle, i, state, &native, message, sizeof message, &length) ==
                            SQL_SUCCESS;
         ++i)
        text += std::string(" [") + reinterpret_cast<char*>(state) + "] " + reinterpret_cast<char*>(message);
    throw std::runtime_error(text);
}

inline void Check(SQLRETURN rc, const char* what, SQLSMALLINT type, SQLHANDLE handle)
{
    if (!SQL_SUCCEEDED(rc))
        Fail(what, type, handle);
}

class Handle
{
public:
    Handle(SQLSMALLINT type, SQLHANDLE parent) : type_(type)
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(type, parent, &handle_)))
            throw std::runtime_error("SQLAllocHandle failed");
    }
    ~Handle() { SQLFreeHandle(type_, handle_); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    SQLHANDLE get() const { return handle_; }

private:
    SQLSMALLINT type_;
    SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

// A connection to a DSN, on an ODBC 3 environment of its own; disconnected when it goes.
class Connection
{
public:
    Connection(const std::string& dsn, const std::string& user, const std::string& password)
    {
        const std::string connect = "DSN=" + dsn + ";UID=" + user + ";PWD=" + password + ";";
        Check(SQLDriverConnect(connection_.get(), nullptr, (SQLCHAR*)connect.c_str(), SQL_NTS, nullptr, 0, nullptr,
                               SQL_DRIVER_NOPROMPT),
              "SQLDriverConnect", SQL_HANDLE_DBC, connection_.get());
    }
    ~Connection() { SQLDisconnect(connection_.get()); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    SQLHDBC get() const { return connection_.get(); }

private:
    // The version is set before the connection handle is allocated on the environment.
    static SQLHANDLE Odbc3(SQLHANDLE environment)
    {
        SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
        return environment;
    }

    Handle environment_{SQL_HANDLE_ENV, SQL_NULL_HANDLE};
    Handle connection_{SQL_HANDLE_DBC, Odbc3(environment_.get())};
};

// The value of the option `name`; fallback when it is absent, an error when there is no fallback.
inline std::string Option(int argc, char** argv, const char* name, const char* fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return argv[i + 1];
    if (!fallback)
        throw std::runtime_error(std::string("missing option ") + name);
    return fallback;
}

// The statements of a file, one a line, blank lines skipped.
inline std::vector<std::string> ReadStatements(const std::string& path)
{
    std::vector<std::string> statements;
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            statements.push_back(line);
    return statements;
}

// What every one of these programs is given: the data source and the statements to run.
struct DataSource
{
    std::string dsn;
    std::string user;
    std::string password;
    std::vector<std::string> statements;
};

// --dsn NAME [--user U] [--pwd P] --sql FILE
inline DataSource SourceOptions(int argc, char** argv)
{
    return {Option(argc, argv, "--dsn", nullptr), Option(argc, argv, "--user", ""), Option(argc, argv, "--pwd", ""),
            ReadStatements(Option(argc, argv, "--sql", nullptr))};
}

} // namespace odbcfloor
