// The least work the attendance cache load can do: insert N rows into a table of the cache's layout in one
// transaction through one prepared statement. The benchmark compares the program's rows per second, for the
// cache load and for the export from the cache, with this program's.
//
//   cache_insert_baseline --db FILE --rows N
//
// FILE is created anew. Rows are ordered as the load delivers them (student, then date) with values shaped
// like the program's (student numbers, ISO dates, reason codes, True/False flags). Prints the seconds spent
// from "begin" to the end of "commit", the rows per second, and the same per second of CPU time (which
// other load on the machine disturbs less).

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

void Check(sqlite3* db, int rc, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// The daily table as the attendance cache creates it.
constexpr const char* CreateTable =
    "CREATE TABLE AttDaily (stdkey VARCHAR(100), attdate DATETIME, timeframe VARCHAR(100), reason VARCHAR(100), "
    "excused VARCHAR(100), absent VARCHAR(100), tardy VARCHAR(100), truant VARCHAR(100), discipline VARCHAR(100), "
    "header VARCHAR(10), oldcode VARCHAR(100), newcode VARCHAR(100), PRIMARY KEY (stdkey, attdate, timeframe, "
    "header))";

constexpr const char* Insert =
    "INSERT INTO AttDaily (stdkey, attdate, reason, excused, absent, tardy, truant, discipline, timeframe, header, "
    "newcode) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

std::string Option(int argc, char** argv, const char* name)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return argv[i + 1];
    throw std::runtime_error(std::string("missing option ") + name);
}

void BindText(sqlite3_stmt* statement, int index, const char* text)
{
    sqlite3_bind_text(statement, index, text, -1, SQLITE_TRANSIENT);
}

} // namespace

int main(int argc, char** argv)
{
    sqlite3* db = nullptr;
    try {
        const std::string file = Option(argc, argv, "--db");
        const long rows = std::stol(Option(argc, argv, "--rows"));
        std::remove(file.c_str());
        std::remove((file + "-journal").c_str());
        if (sqlite3_open(file.c_str(), &db) != SQLITE_OK)
            throw std::runtime_error("cannot open " + file);
        Check(db, sqlite3_exec(db, CreateTable, nullptr, nullptr, nullptr), "create");

        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpuStart = std::clock();
        Check(db, sqlite3_exec(db, "begin transaction", nullptr, nullptr, nullptr), "begin");
        sqlite3_stmt* insert = nullptr;
        Check(db, sqlite3_prepare_v2(db, Insert, -1, &insert, nullptr), "prepare");
        constexpr long daysPerStudent = 12; // a few marks per student and year, spread over the year
        static const char* const codes[] = {"A", "AE", "T", "TE", "ED", "UA"};
        char stdkey[16], date[16], reason[8];
        for (long i = 0; i < rows; ++i) {
            const long student = i / daysPerStudent;
            const long day = (i % daysPerStudent) * 13 + student % 13;
            std::snprintf(stdkey, sizeof stdkey, "%ld", 200000 + student);
            std::snprintf(date, sizeof date, "2025-%02ld-%02ld", 1 + day / 28 % 12, 1 + day % 28);
            std::snprintf(reason, sizeof reason, "%ld", 10 + i % 6);
            const char* code = codes[i % 6];
            BindText(insert, 1, stdkey);
            BindText(insert, 2, date);
            BindText(insert, 3, reason);
            BindText(insert, 4, i % 2 ? "True" : "False");
            BindText(insert, 5, code[0] == 'A' ? "True" : "False");
            BindText(insert, 6, code[0] == 'T' ? "True" : "False");
            BindText(insert, 7, "False");
            BindText(insert, 8, "False");
            BindText(insert, 9, "1");
            BindText(insert, 10, "AttTimeFrameRef");
            BindText(insert, 11, code);
            Check(db, sqlite3_step(insert), "insert");
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        Check(db, sqlite3_exec(db, "commit transaction", nullptr, nullptr, nullptr), "commit");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        sqlite3_close(db);
        std::printf("rows %ld seconds %.6f rows_per_second %.0f cpu_seconds %.6f rows_per_cpu_second %.0f\n", rows,
                    seconds, rows / seconds, cpu, rows / (cpu > 0 ? cpu : 1e-6));
        return 0;
    } catch (const std::exception& error) {
        if (db)
            sqlite3_close(db);
        std::fprintf(stderr, "cache_insert_baseline: %s\n", error.what());
        return 1;
    }
}
