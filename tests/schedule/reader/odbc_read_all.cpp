// A bare ODBC client: reads every row of each statement given, every column to its last byte (and
// keeps none of it), through the driver manager and the data source named first, then prints the
// largest resident memory the process had, in kilobytes. That is what the driver and the database
// cost any client of those statements, which the photo tests tell apart from the program's own memory.
#include <sql.h>
#include <sqlext.h>

#include <sys/resource.h>

#include <cstdio>
#include <string>

namespace {

bool ok(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

bool readAll(SQLHDBC connection, const char* sql)
{
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement)))
        return false;
    SQLSMALLINT columns = 0;
    bool read = ok(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS)) &&
                ok(SQLNumResultCols(statement, &columns));
    while (read && ok(SQLFetch(statement))) {
        for (SQLUSMALLINT column = 1; column <= columns; ++column) {
            for (;;) {
                char piece[65536];
                SQLLEN length = 0;
                const SQLRETURN rc = SQLGetData(statement, column, SQL_C_BINARY, piece, sizeof piece, &length);
                if (rc == SQL_NO_DATA || !ok(rc) || length == SQL_NULL_DATA)
                    break;
                if (rc == SQL_SUCCESS)
                    break;
            }
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return read;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DSN SQL...\n", argv[0]);
        return 2;
    }
    SQLHENV environment = SQL_NULL_HENV;
    SQLHDBC connection = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment);
    SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection);
    const std::string dsn = std::string("DSN=") + argv[1];
    if (!ok(SQLDriverConnect(connection, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(dsn.c_str())), SQL_NTS,
                             nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT))) {
        std::fprintf(stderr, "cannot connect to %s\n", argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        if (!readAll(connection, argv[i])) {
            std::fprintf(stderr, "cannot read: %s\n", argv[i]);
            return 1;
        }
    }
    SQLDisconnect(connection);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld\n", usage.ru_maxrss);
    return 0;
}
