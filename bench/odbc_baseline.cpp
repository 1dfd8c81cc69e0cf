// The least work an export can do through the same stack as the extractor: connect to the DSN through the
// driver manager and driver the program uses, run each SELECT of a list on a forward-only cursor, and write
// every result as a tab-separated file. The benchmark divides the program's time by this program's time.
//
//   odbc_baseline --dsn NAME [--user U] [--pwd P] --sql FILE --out DIR [--timings FILE]
//
// FILE holds one statement per line (blank lines skipped); result i goes to DIR/NNN.tsv, and --timings gets
// one line "i<TAB>seconds<TAB>rows" per statement, to set beside the program's datasets. Character data is
// fetched as SQL_C_CHAR and written as delivered, binary data as SQL_C_BINARY bytes, NULL as an empty field.

#include "OdbcFloor.h"

#include <sql.h>
#include <sqlext.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace odbcfloor;

bool IsBinary(SQLSMALLINT type)
{
    return type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY;
}

// Appends one column of the current row; long values arrive in pieces. The first piece is small: the
// driver fills the whole buffer it is given (the SQLite driver pads character data with zeros to its
// end), and nearly every value is short.
void AppendValue(SQLHSTMT statement, SQLUSMALLINT column, bool binary, std::string& line)
{
    const SQLSMALLINT target = binary ? SQL_C_BINARY : SQL_C_CHAR;
    const SQLLEN terminator = binary ? 0 : 1;
    char buffer[8192];
    SQLLEN size = 256;
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(statement, column, target, buffer, size, &indicator);
        if (rc == SQL_NO_DATA)
            return;
        Check(rc, "SQLGetData", SQL_HANDLE_STMT, statement);
        if (indicator == SQL_NULL_DATA)
            return;
        const SQLLEN room = size - terminator;
        if (indicator == SQL_NO_TOTAL || indicator > room) {
            line.append(buffer, std::size_t(room));
            size = SQLLEN(sizeof buffer);
            continue; // SQL_SUCCESS_WITH_INFO: more to come
        }
        line.append(buffer, std::size_t(indicator));
        return;
    }
}

std::size_t RunToFile(SQLHDBC connection, const std::string& sql, const std::string& path)
{
    Handle statement(SQL_HANDLE_STMT, connection);
    SQLHSTMT stmt = statement.get();
    Check(SQLExecDirect(stmt, (SQLCHAR*)sql.c_str(), SQL_NTS), ("SQLExecDirect: " + sql).c_str(), SQL_HANDLE_STMT,
          stmt);
    SQLSMALLINT columns = 0;
    Check(SQLNumResultCols(stmt, &columns), "SQLNumResultCols", SQL_HANDLE_STMT, stmt);
    std::vector<bool> binary(std::size_t(columns) + 1, false);
    for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columns); ++c) {
        SQLSMALLINT type = 0;
        Check(SQLDescribeCol(stmt, c, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr), "SQLDescribeCol",
              SQL_HANDLE_STMT, stmt);
        binary[c] = IsBinary(type);
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        throw std::runtime_error("cannot write " + path);
    std::size_t rows = 0;
    std::string line;
    for (;;) {
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA)
            break;
        Check(rc, "SQLFetch", SQL_HANDLE_STMT, stmt);
        line.clear();
        for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columns); ++c) {
            if (c > 1)
                line += '\t';
            AppendValue(stmt, c, binary[c], line);
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), out);
        ++rows;
    }
    if (std::fclose(out) != 0)
        throw std::runtime_error("cannot finish " + path);
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const DataSource database = SourceOptions(argc, argv);
        const std::string outDir = Option(argc, argv, "--out", nullptr);
        const std::string timingsFile = Option(argc, argv, "--timings", "");

        const Connection connection(database.dsn, database.user, database.password);

        std::size_t rows = 0;
        std::string timings;
        for (std::size_t i = 0; i < database.statements.size(); ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/%03zu.tsv", i + 1);
            const auto start = std::chrono::steady_clock::now();
            const std::size_t count = RunToFile(connection.get(), database.statements[i], outDir + name);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            timings += std::to_string(i + 1) + '\t' + std::to_string(seconds) + '\t' + std::to_string(count) + '\n';
            rows += count;
        }
        if (!timingsFile.empty())
            std::ofstream(timingsFile) << timings;
        std::printf("%zu statements, %zu rows\n", database.statements.size(), rows);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "odbc_baseline: %s\n", error.what());
        return 1;
    }
}
