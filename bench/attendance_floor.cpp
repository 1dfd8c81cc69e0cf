// The least work an attendance load can do through the same stack as the extractor: run the load's own
// SELECTs (the program's statements, window by window as it ran them) through the same driver manager
// and driver, and store every row with one prepared upsert into a cache of the program's layout, all in
// one transaction. No value functions, no date formats, no quote removal, no blank, no log.
//
//   attendance_floor --dsn NAME [--user U] [--pwd P] --sql FILE --db CACHE
//
// FILE holds the attendance statements of one update run, one per line. The source table named after
// FROM decides the cache table and the columns, as the program's four source routines lay them out:
//   Student_Absense, Student_LateArrival, Student_EarlyDismissal:
//       student, date, three constant columns, code, reason  -> DAILY_ATT, time frame "Day"
//   Student_Period_Absense:
//       student, date, section, code                        -> PERIOD_ATT
// CACHE is used as it is (a copy of the cache before the run, for a second update) or created. Prints
// the rows read and the seconds and CPU seconds from the first statement to the end of the commit.

#include "OdbcFloor.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace odbcfloor;
using odbcfloor::Check; // beside the SQLite one below

void Check(sqlite3* db, int rc, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// The cache's layout, as the program creates it.
constexpr const char* CreateTable =
    "CREATE TABLE IF NOT EXISTS %s (stdkey VARCHAR(100), attdate DATETIME, %s VARCHAR(100), reason VARCHAR(100), "
    "excused VARCHAR(100), absent VARCHAR(100), tardy VARCHAR(100), truant VARCHAR(100), discipline VARCHAR(100), "
    "header VARCHAR(10), oldcode VARCHAR(100), newcode VARCHAR(100), PRIMARY KEY (stdkey, attdate, %s, header))";

constexpr const char* Upsert =
    "INSERT INTO %s (stdkey, attdate, reason, excused, absent, tardy, truant, discipline, %s, header, newcode) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (stdkey, attdate, %s, header) DO UPDATE SET "
    "newcode=excluded.newcode, excused=excluded.excused, absent=excluded.absent, tardy=excluded.tardy, "
    "truant=excluded.truant, discipline=excluded.discipline";

std::string Filled(const char* format, const char* table, const char* column)
{
    char text[1024];
    std::snprintf(text, sizeof text, format, table, column, column);
    return text;
}

// How one source table's rows become cache rows.
struct Source
{
    const char* name;
    bool daily;
    const char* absent;
    const char* tardy;
    const char* unresolved; // the code of a row without one
};

const Source Sources[] = {
    {"\"Student_Absense\"", true, "1", "0", "Unresolved Abs"},
    {"\"Student_LateArrival\"", true, "0", "1", "Unresolved Tardy"},
    {"\"Student_EarlyDismissal\"", true, "0", "0", "Unresolved ED"},
    {"\"Student_Period_Absense\"", false, nullptr, nullptr, "Unresolved Abs"},
};

const Source& SourceOf(const std::string& sql)
{
    const std::size_t from = sql.find(" FROM ");
    for (const Source& source : Sources)
        if (from != std::string::npos && sql.compare(from + 6, std::strlen(source.name), source.name) == 0)
            return source;
    throw std::runtime_error("not an attendance statement: " + sql);
}

// A short column of the current row as SQL_C_CHAR text; empty for NULL.
void ReadText(SQLHSTMT statement, SQLUSMALLINT column, char (&buffer)[256], SQLLEN& length)
{
    SQLLEN indicator = 0;
    Check(SQLGetData(statement, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator), "SQLGetData",
          SQL_HANDLE_STMT, statement);
    length = indicator == SQL_NULL_DATA ? 0 : std::min<SQLLEN>(indicator, sizeof buffer - 1);
}

class Cache
{
public:
    explicit Cache(const std::string& file)
    {
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK)
            throw std::runtime_error("cannot open " + file);
        for (const char* table : {"DAILY_ATT", "PERIOD_ATT"}) {
            const char* column = std::strcmp(table, "DAILY_ATT") == 0 ? "timeframe" : "perkey";
            Check(db_, sqlite3_exec(db_, Filled(CreateTable, table, column).c_str(), nullptr, nullptr, nullptr),
                  "create");
            sqlite3_stmt*& upsert = std::strcmp(table, "DAILY_ATT") == 0 ? daily_ : period_;
            Check(db_, sqlite3_prepare_v2(db_, Filled(Upsert, table, column).c_str(), -1, &upsert, nullptr), "prepare");
        }
    }
    ~Cache()
    {
        sqlite3_finalize(daily_);
        sqlite3_finalize(period_);
        sqlite3_close(db_);
    }
    void Execute(const char* sql) { Check(db_, sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), sql); }

    // stdkey, date, value, header, code, reason, absent, tardy
    void Store(bool daily, const char* stdkey, int stdkeyLength, const char* date, const char* value, int valueLength,
               const char* header, const char* code, int codeLength, const char* reason, int reasonLength,
               const char* absent, const char* tardy)
    {
        sqlite3_stmt* upsert = daily ? daily_ : period_;
        sqlite3_bind_text(upsert, 1, stdkey, stdkeyLength, SQLITE_STATIC);
        sqlite3_bind_text(upsert, 2, date, 10, SQLITE_STATIC);
        sqlite3_bind_text(upsert, 3, reason, reasonLength, SQLITE_STATIC);
        sqlite3_bind_text(upsert, 4, "", 0, SQLITE_STATIC);
        sqlite3_bind_text(upsert, 5, absent, -1, SQLITE_STATIC);
        sqlite3_bind_text(upsert, 6, tardy, -1, SQLITE_STATIC);
        sqlite3_bind_text(upsert, 7, "", 0, SQLITE_STATIC);
        sqlite3_bind_text(upsert, 8, "", 0, SQLITE_STATIC);
        sqlite3_bind_text(upsert, 9, value, valueLength, SQLITE_STATIC);
        sqlite3_bind_text(upsert, 10, header, -1, SQLITE_STATIC);
        sqlite3_bind_text(upsert, 11, code, codeLength, SQLITE_STATIC);
        Check(db_, sqlite3_step(upsert), "upsert");
        sqlite3_reset(upsert);
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* daily_ = nullptr;
    sqlite3_stmt* period_ = nullptr;
};

std::size_t Load(SQLHDBC connection, const std::string& sql, Cache& cache)
{
    const Source& source = SourceOf(sql);
    Handle statement(SQL_HANDLE_STMT, connection);
    SQLHSTMT stmt = statement.get();
    SQLSetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY), 0);
    Check(SQLExecDirect(stmt, (SQLCHAR*)sql.c_str(), SQL_NTS), ("SQLExecDirect: " + sql).c_str(), SQL_HANDLE_STMT,
          stmt);
    char stdkey[256], date[256], value[256], code[256], reason[256];
    SQLLEN stdkeyLength = 0, dateLength = 0, valueLength = 0, codeLength = 0, reasonLength = 0;
    std::size_t rows = 0;
    for (;;) {
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA)
            break;
        Check(rc, "SQLFetch", SQL_HANDLE_STMT, stmt);
        ReadText(stmt, 1, stdkey, stdkeyLength);
        ReadText(stmt, 2, date, dateLength);
        if (source.daily) {
            ReadText(stmt, 6, code, codeLength);
            ReadText(stmt, 7, reason, reasonLength);
        } else {
            ReadText(stmt, 3, value, valueLength);
            ReadText(stmt, 4, code, codeLength);
            reasonLength = 0;
        }
        const char* codeText = codeLength ? code : source.unresolved;
        cache.Store(source.daily, stdkey, int(stdkeyLength), date, source.daily ? "Day" : value,
                    source.daily ? 3 : int(valueLength), source.daily ? "AttTimeFrameRef" : "AttSecRef", codeText,
                    codeLength ? int(codeLength) : -1, reason, int(reasonLength), source.daily ? source.absent : "",
                    source.daily ? source.tardy : "");
        ++rows;
    }
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const DataSource database = SourceOptions(argc, argv);
        const std::string dbFile = Option(argc, argv, "--db", nullptr);

        const Connection connection(database.dsn, database.user, database.password);
        Cache cache(dbFile);

        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpuStart = std::clock();
        cache.Execute("begin transaction");
        std::size_t rows = 0;
        for (const std::string& sql : database.statements)
            rows += Load(connection.get(), sql, cache);
        cache.Execute("commit transaction");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        std::printf("statements %zu rows %zu seconds %.6f cpu_seconds %.6f\n", database.statements.size(), rows, seconds, cpu);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "attendance_floor: %s\n", error.what());
        return 1;
    }
}
